// The bounded routines against the plain C library routines. Sizes come in
// at run time; range(1) set moves both pointers off their 64-byte alignment.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "vellumc/vellumc.h"

namespace {

constexpr size_t kMax = 4096;

struct Buffers {
  Buffers() {
    dest_mem.reset(static_cast<unsigned char *>(aligned_alloc(64, kMax + 128)));
    src_mem.reset(static_cast<unsigned char *>(aligned_alloc(64, kMax + 128)));
    memset(dest_mem.get(), 0, kMax + 128);
    memset(src_mem.get(), 'a', kMax + 128);
  }
  unsigned char *dest(const benchmark::State &st) { return dest_mem.get() + (st.range(1) ? 1 : 0); }
  unsigned char *src(const benchmark::State &st) { return src_mem.get() + (st.range(1) ? 3 : 0); }
  struct Free {
    void operator()(unsigned char *p) const { free(p); }
  };
  std::unique_ptr<unsigned char, Free> dest_mem, src_mem;
};

// One pair of buffers for every benchmark, so that the plain and the bounded
// routine see the same addresses (the distance between source and
// destination changes the library's copy speed).
Buffers &buffers() {
  static Buffers b;
  return b;
}

// On a shared machine the fastest of several repetitions is the steadiest
// figure; run with --benchmark_repetitions=N to get it.
void Sizes(benchmark::internal::Benchmark *b) {
  for (int64_t n : {8, 64, 112, 4096})
    for (int64_t unaligned : {0, 1}) b->Args({n, unaligned});
  b->ComputeStatistics("min", [](const std::vector<double> &v) {
    return *std::min_element(v.begin(), v.end());
  });
}

template <bool Bounded>
void Memcpy(benchmark::State &st) {
  Buffers &b = buffers();
  auto n = static_cast<size_t>(st.range(0));
  unsigned char *d = b.dest(st), *s = b.src(st);
  for (auto _ : st) {
    if constexpr (Bounded) {
      benchmark::DoNotOptimize(memcpy_s(d, n, s, n));
    } else {
      benchmark::DoNotOptimize(memcpy(d, s, n));
    }
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * st.range(0));
}

template <bool Bounded>
void Memset(benchmark::State &st) {
  Buffers &b = buffers();
  auto n = static_cast<size_t>(st.range(0));
  unsigned char *d = b.dest(st);
  for (auto _ : st) {
    if constexpr (Bounded) {
      benchmark::DoNotOptimize(memset_s(d, n, 0x5a, n));
    } else {
      benchmark::DoNotOptimize(memset(d, 0x5a, n));
    }
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * st.range(0));
}

// A string of n - 1 characters into a destination of n bytes. The bounded
// copy must find the length before it writes; Passes is that bare work
// (strnlen, then memcpy) for comparison.
enum class Copy { Plain, Bounded, Passes };

template <Copy How>
void Strcpy(benchmark::State &st) {
  Buffers &b = buffers();
  auto n = static_cast<size_t>(st.range(0));
  char *d = reinterpret_cast<char *>(b.dest(st));
  char *s = reinterpret_cast<char *>(b.src(st));
  memset(s, 'a', n - 1);
  s[n - 1] = '\0';
  for (auto _ : st) {
    if constexpr (How == Copy::Bounded) {
      benchmark::DoNotOptimize(strcpy_s(d, n, s));
    } else if constexpr (How == Copy::Passes) {
      benchmark::DoNotOptimize(memcpy(d, s, strnlen(s, n) + 1));
    } else {
      benchmark::DoNotOptimize(strcpy(d, s));
    }
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * st.range(0));
}

// Half of n already in the destination, the rest appended, n bytes in all.
template <bool Bounded>
void Strcat(benchmark::State &st) {
  Buffers &b = buffers();
  auto n = static_cast<size_t>(st.range(0));
  size_t half = n / 2;
  char *d = reinterpret_cast<char *>(b.dest(st));
  char *s = reinterpret_cast<char *>(b.src(st));
  memset(d, 'b', half);
  memset(s, 'a', n - half - 1);
  s[n - half - 1] = '\0';
  for (auto _ : st) {
    d[half] = '\0';
    if constexpr (Bounded) {
      benchmark::DoNotOptimize(strcat_s(d, n, s));
    } else {
      benchmark::DoNotOptimize(strcat(d, s));
    }
    benchmark::ClobberMemory();
  }
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * st.range(0));
}

BENCHMARK(Memcpy<false>)->Name("memcpy")->Apply(Sizes);
BENCHMARK(Memcpy<true>)->Name("memcpy_s")->Apply(Sizes);
BENCHMARK(Memset<false>)->Name("memset")->Apply(Sizes);
BENCHMARK(Memset<true>)->Name("memset_s")->Apply(Sizes);
BENCHMARK(Strcpy<Copy::Plain>)->Name("strcpy")->Apply(Sizes);
BENCHMARK(Strcpy<Copy::Bounded>)->Name("strcpy_s")->Apply(Sizes);
BENCHMARK(Strcpy<Copy::Passes>)->Name("strnlen+memcpy")->Apply(Sizes);
BENCHMARK(Strcat<false>)->Name("strcat")->Apply(Sizes);
BENCHMARK(Strcat<true>)->Name("strcat_s")->Apply(Sizes);

}  // namespace

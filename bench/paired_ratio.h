// Paired timing of a routine against its reference in one benchmark: the
// two run in alternating batches of the same iteration, so load from other
// processes falls on both, and the counters report their time ratio.
#ifndef BENCH_PAIRED_RATIO_H
#define BENCH_PAIRED_RATIO_H

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace paired {

constexpr int kBatch = 64;

template <class F>
inline double batch_ns(F &&f) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kBatch; ++i) f();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

// ours / ref as "ratio", and each side's time per call.
template <class Ours, class Ref>
void run(benchmark::State &state, Ours &&ours, Ref &&ref) {
  double t_ours = 0, t_ref = 0;
  bool ours_first = true;
  for (auto _ : state) {
    if (ours_first) {
      t_ours += batch_ns(ours);
      t_ref += batch_ns(ref);
    } else {
      t_ref += batch_ns(ref);
      t_ours += batch_ns(ours);
    }
    ours_first = !ours_first;
  }
  const double calls = static_cast<double>(state.iterations()) * kBatch;
  state.counters["ratio"] = t_ref > 0 ? t_ours / t_ref : 0;
  state.counters["ours_ns"] = t_ours / calls;
  state.counters["ref_ns"] = t_ref / calls;
}

inline double stat_min(const std::vector<double> &v) {
  return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}
inline double stat_max(const std::vector<double> &v) {
  return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// Every paired benchmark also reports min and max over repetitions.
inline benchmark::internal::Benchmark *with_range(benchmark::internal::Benchmark *b) {
  return b->ComputeStatistics("min", stat_min)->ComputeStatistics("max", stat_max);
}

// "--calls ROW ours|ref N" runs one side of one row N times and exits, for
// counting instructions under callgrind (the difference of two N gives the
// cost per call, independent of the machine's load).
template <class Row, size_t K>
bool calls_mode(int argc, char **argv, const Row (&rows)[K], int *status) {
  if (argc != 5 || strcmp(argv[1], "--calls") != 0) return false;
  *status = 2;
  const long n = strtol(argv[4], nullptr, 10);
  for (const Row &r : rows) {
    if (strcmp(r.name, argv[2]) != 0) continue;
    const bool ours = strcmp(argv[3], "ours") == 0;
    if (!ours && strcmp(argv[3], "ref") != 0) return true;
    for (long i = 0; i < n; ++i) ours ? r.ours() : r.ref();
    *status = 0;
    return true;
  }
  return true;
}

// The program of a table of rows: --calls as above, or each row as the
// benchmark prefix/name run by bench.
template <class Row, size_t K>
int main_of(int argc, char **argv, const char *prefix, const Row (&rows)[K],
            void (*bench)(benchmark::State &, const Row *)) {
  int status = 0;
  if (calls_mode(argc, argv, rows, &status)) return status;
  for (const Row &r : rows)
    with_range(benchmark::RegisterBenchmark((std::string(prefix) + "/" + r.name).c_str(), bench, &r));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace paired

#endif

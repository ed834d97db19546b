// sprintf_s against glibc snprintf on formats the tool uses. Both sides are
// built with the project's hardening flags; pairs share one argument set.
#include <benchmark/benchmark.h>
#include <stdio.h>

#include "vellumc/vellumc.h"

namespace {

constexpr size_t kSize = 256;

// Each use defines and registers two benchmarks with the same format and arguments, one through
// sprintf_s and one through snprintf, both bounded by the same 256-byte stack buffer.
#define PRINT_PAIR(name, fmt, ...)                                   \
  void BM_##name##_sprintf_s(benchmark::State &state) {              \
    char buf[kSize];                                                 \
    for (auto _ : state) {                                           \
      benchmark::DoNotOptimize(sprintf_s(buf, sizeof buf, fmt, __VA_ARGS__)); \
      benchmark::ClobberMemory();                                    \
    }                                                                \
  }                                                                  \
  void BM_##name##_glibc(benchmark::State &state) {                  \
    char buf[kSize];                                                 \
    for (auto _ : state) {                                           \
      benchmark::DoNotOptimize(snprintf(buf, sizeof buf, fmt, __VA_ARGS__)); \
      benchmark::ClobberMemory();                                    \
    }                                                                \
  }                                                                  \
  BENCHMARK(BM_##name##_sprintf_s);                                  \
  BENCHMARK(BM_##name##_glibc);

// Volatile globals are read afresh on each call, so the compiler cannot fold the formatting of
// known constants away.
volatile unsigned g_hex = 0x3f2a;
volatile int g_a = 12, g_b = -7, g_c = 123456;
volatile unsigned g_u[4] = {0, 252, 1048576, 4000000000u};
volatile unsigned long long g_addr = 0x00007ffc1234abcdULL;
volatile double g_gb = 3725.4567;
// Here the pointer is volatile, not the characters it points to.
const char *volatile g_name = "pd_list";
const char *volatile g_state = "Online";
const char *volatile g_dir = "/var/log/corvex";
const char *volatile g_file = "operations.log";

// The longest output of these pairs is TableRow's, 10+10+10+11+11+1 = 53 characters, well within
// kSize.
PRINT_PAIR(HexAndInts, "0x%-7x%-8d%-8d%-8d", g_hex, g_a, g_b, g_c)
PRINT_PAIR(TableRow, "%-10s%-10u%-10u%-11u%-11u\n", g_name, g_u[0], g_u[1], g_u[2], g_u[3])
PRINT_PAIR(AddressLine, "0x%016llx:  %s *%s*", g_addr, g_name, g_state)
PRINT_PAIR(Gigabytes, "%.3lfGB", g_gb)
PRINT_PAIR(Path, "%s/%s", g_dir, g_file)
PRINT_PAIR(DumpLine, "%016llx: %08x\n", g_addr, g_hex)

}  // namespace

// BENCHMARK_MAIN supplies main, which runs every pair registered above.
BENCHMARK_MAIN();

// sprintf_s against glibc snprintf on the tool's floating-point, hex and
// timestamp formats, paired in one run: the "ratio" counter is the time of
// sprintf_s over that of snprintf on the same arguments.
#include <stdio.h>
#include <string.h>

#include "bench/paired_ratio.h"
#include "vellumc/vellumc.h"

namespace {

constexpr size_t kSize = 256;
// Each side writes to its own buffer, so bench_row can compare the two outputs after one call of
// each.
char g_ours[kSize];
char g_ref[kSize];

volatile double g_gb = 3725.4567;
volatile double g_col = 1.8194;
const char *volatile g_unit = "TB";
volatile unsigned long long g_addr = 0x00007ffc1234abcdULL;
const char *volatile g_name = "pd_list";
const char *volatile g_state = "Online";
volatile unsigned g_pci[4] = {0x0000, 0x3b, 0x00, 0x1};
// The fields go year, month, day, hour, minute, second, the order log_time's format consumes them.
volatile int g_tm[6] = {2026, 12, 16, 9, 5, 42};

// One row: the same format and arguments through both routines.
#define ROW(id, fmt, ...)                                                        \
  void id##_ours() {                                                             \
    benchmark::DoNotOptimize(sprintf_s(g_ours, kSize, fmt, __VA_ARGS__));        \
    benchmark::ClobberMemory();                                                  \
  }                                                                              \
  void id##_ref() {                                                              \
    benchmark::DoNotOptimize(snprintf(g_ref, kSize, fmt, __VA_ARGS__));          \
    benchmark::ClobberMemory();                                                  \
  }

// ROW only defines the two functions; kRows pairs them under a name.
ROW(gigabytes, "%.3lfGB", g_gb)
ROW(capacity_column, "%8.3lf%-3s", g_col, g_unit)
ROW(address_line, "0x%016llx:  %s *%s*", g_addr, g_name, g_state)
ROW(pci_address, "%04x:%02x:%02x.%x", g_pci[0], g_pci[1], g_pci[2], g_pci[3])
ROW(log_time, "[%d-%02d-%02d %02d:%02d:%02d] ", g_tm[0], g_tm[1], g_tm[2], g_tm[3], g_tm[4],
    g_tm[5])

struct row {
  // The name forms the benchmark name PrintRatio/<name> and is what --calls matches against.
  const char *name;
  void (*ours)();
  void (*ref)();
};

const row kRows[] = {
    {"Gigabytes", gigabytes_ours, gigabytes_ref},
    {"CapacityColumn", capacity_column_ours, capacity_column_ref},
    {"AddressLine", address_line_ours, address_line_ref},
    {"PciAddress", pci_address_ours, pci_address_ref},
    {"LogTime", log_time_ours, log_time_ref},
};

// Each side runs once and the two texts are compared; only when they match does paired::run time
// them, so no ratio is reported for outputs that differ.
void bench_row(benchmark::State &state, const row *r) {
  r->ours();
  r->ref();
  if (strcmp(g_ours, g_ref) != 0) {
    state.SkipWithError("sprintf_s and snprintf disagree");
    return;
  }
  paired::run(state, r->ours, r->ref);
}

}  // namespace

// main_of either runs the --calls mode or registers one benchmark per row of kRows.
int main(int argc, char **argv) { return paired::main_of(argc, argv, "PrintRatio", kRows, bench_row); }

// sscanf_s against glibc sscanf on the tool's hex input formats, paired in
// one run: the "ratio" counter is the time of sscanf_s over that of sscanf
// on the same input.
#include <stdio.h>

#include "bench/paired_ratio.h"
#include "vellumc/vellumc.h"

namespace {

// A PCI function's sysfs name, a hex byte of a dump text, a sysfs id file.
const char *volatile g_pci = "0000:3b:00.1";
const char *volatile g_byte = "a5ff";
const char *volatile g_id = "0x1f3c\n";

struct pci_fields {
  unsigned short dom;
  unsigned char bus, dev, fn;
};
pci_fields g_pci_ours, g_pci_ref;
unsigned g_byte_ours, g_byte_ref, g_id_ours, g_id_ref;

void pci_ours() {
  pci_fields &p = g_pci_ours;
  benchmark::DoNotOptimize(sscanf_s(g_pci, "%hx:%hhx:%hhx.%hhx", &p.dom, &p.bus, &p.dev, &p.fn));
  benchmark::ClobberMemory();
}
void pci_ref() {
  pci_fields &p = g_pci_ref;
  benchmark::DoNotOptimize(sscanf(g_pci, "%hx:%hhx:%hhx.%hhx", &p.dom, &p.bus, &p.dev, &p.fn));
  benchmark::ClobberMemory();
}
void byte_ours() {
  benchmark::DoNotOptimize(sscanf_s(g_byte, "%2x", &g_byte_ours));
  benchmark::ClobberMemory();
}
void byte_ref() {
  benchmark::DoNotOptimize(sscanf(g_byte, "%2x", &g_byte_ref));
  benchmark::ClobberMemory();
}
void id_ours() {
  benchmark::DoNotOptimize(sscanf_s(g_id, "%x", &g_id_ours));
  benchmark::ClobberMemory();
}
void id_ref() {
  benchmark::DoNotOptimize(sscanf(g_id, "%x", &g_id_ref));
  benchmark::ClobberMemory();
}

struct row {
  const char *name;
  void (*ours)();
  void (*ref)();
  bool (*same)();
};

const row kRows[] = {
    {"PciAddress", pci_ours, pci_ref,
     [] {
       return g_pci_ours.dom == g_pci_ref.dom && g_pci_ours.bus == g_pci_ref.bus &&
              g_pci_ours.dev == g_pci_ref.dev && g_pci_ours.fn == g_pci_ref.fn;
     }},
    {"HexByte", byte_ours, byte_ref, [] { return g_byte_ours == g_byte_ref; }},
    {"HexId", id_ours, id_ref, [] { return g_id_ours == g_id_ref; }},
};

void bench_row(benchmark::State &state, const row *r) {
  r->ours();
  r->ref();
  if (!r->same()) {
    state.SkipWithError("sscanf_s and sscanf disagree");
    return;
  }
  paired::run(state, r->ours, r->ref);
}

}  // namespace

int main(int argc, char **argv) { return paired::main_of(argc, argv, "ScanRatio", kRows, bench_row); }

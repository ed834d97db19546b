// sscanf_s against glibc's sscanf on the formats the tool parses most: a
// device node's host number, a PCI address and a two-digit hex byte.
#include <benchmark/benchmark.h>
#include <stdio.h>

#include "vellumc/vellumc.h"

namespace {

using scan_fn = int (*)(const char *, const char *, ...);

// The routine is a template argument, so each instantiation calls it directly; it must match
// scan_fn's signature to compile.
template <scan_fn Scan>
void BM_DevicePath(benchmark::State &state) {
  int host = 0;
  for (auto _ : state) {
    // The input parses to host 12, and the call returns 1.
    benchmark::DoNotOptimize(Scan("/dev/bsg/corvex12", "/dev/bsg/corvex%d", &host));
    benchmark::DoNotOptimize(host);
  }
}

template <scan_fn Scan>
void BM_PciAddress(benchmark::State &state) {
  unsigned short dom = 0;
  unsigned char bus = 0, dev = 0, fn = 0;
  for (auto _ : state) {
    // This gives dom 0, bus 0x3b, dev 0 and fn 1.
    benchmark::DoNotOptimize(Scan("0000:3b:00.1", "%hx:%hhx:%hhx.%hhx", &dom, &bus, &dev, &fn));
    benchmark::DoNotOptimize(dom + bus + dev + fn);
  }
}

template <scan_fn Scan>
void BM_HexByte(benchmark::State &state) {
  unsigned v = 0;
  for (auto _ : state) {
    // %2x reads only "a5", so v is 0xa5 (165) and the "ff" is never read.
    benchmark::DoNotOptimize(Scan("a5ff", "%2x", &v));
    benchmark::DoNotOptimize(v);
  }
}

}  // namespace

// Each routine's benchmark sits under its format's name, with a /sscanf_s or /glibc suffix.
BENCHMARK(BM_DevicePath<sscanf_s>)->Name("DevicePath/sscanf_s");
BENCHMARK(BM_DevicePath<sscanf>)->Name("DevicePath/glibc");
BENCHMARK(BM_PciAddress<sscanf_s>)->Name("PciAddress/sscanf_s");
BENCHMARK(BM_PciAddress<sscanf>)->Name("PciAddress/glibc");
BENCHMARK(BM_HexByte<sscanf_s>)->Name("HexByte/sscanf_s");
BENCHMARK(BM_HexByte<sscanf>)->Name("HexByte/glibc");

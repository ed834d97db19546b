// sscanf_s against glibc's sscanf on the formats the tool parses most: a
// device node's host number, a PCI address and a two-digit hex byte.
#include <benchmark/benchmark.h>
#include <stdio.h>

#include "vellumc/vellumc.h"

namespace {

// The PCI domain is parsed with %hx into an unsigned short and the three later fields with %hhx
// into unsigned chars, so "0000:3b:00.1" gives dom 0, bus 0x3b, dev 0 and fn 1; the sum keeps all
// four stores alive.
void BM_DevicePath_sscanf_s(benchmark::State &state) {
  int host = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sscanf_s("/dev/bsg/corvex12", "/dev/bsg/corvex%d", &host));
    benchmark::DoNotOptimize(host);
  }
}

void BM_DevicePath_glibc(benchmark::State &state) {
  int host = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sscanf("/dev/bsg/corvex12", "/dev/bsg/corvex%d", &host));
    benchmark::DoNotOptimize(host);
  }
}

void BM_PciAddress_sscanf_s(benchmark::State &state) {
  unsigned short dom = 0;
  unsigned char bus = 0, dev = 0, fn = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sscanf_s("0000:3b:00.1", "%hx:%hhx:%hhx.%hhx", &dom, &bus, &dev, &fn));
    benchmark::DoNotOptimize(dom + bus + dev + fn);
  }
}

void BM_PciAddress_glibc(benchmark::State &state) {
  unsigned short dom = 0;
  unsigned char bus = 0, dev = 0, fn = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sscanf("0000:3b:00.1", "%hx:%hhx:%hhx.%hhx", &dom, &bus, &dev, &fn));
    benchmark::DoNotOptimize(dom + bus + dev + fn);
  }
}

void BM_HexByte_sscanf_s(benchmark::State &state) {
  unsigned v = 0;
  for (auto _ : state) {
    // %2x reads at most two hex digits, so "a5ff" stops after "a5" and v becomes 0xa5, with "ff"
    // left unread.
    benchmark::DoNotOptimize(sscanf_s("a5ff", "%2x", &v));
    benchmark::DoNotOptimize(v);
  }
}

void BM_HexByte_glibc(benchmark::State &state) {
  unsigned v = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(sscanf("a5ff", "%2x", &v));
    benchmark::DoNotOptimize(v);
  }
}

}  // namespace

// Each pair scans the same input with the same format, so the two timings of a pair compare like
// for like.
BENCHMARK(BM_DevicePath_sscanf_s);
BENCHMARK(BM_DevicePath_glibc);
BENCHMARK(BM_PciAddress_sscanf_s);
BENCHMARK(BM_PciAddress_glibc);
BENCHMARK(BM_HexByte_sscanf_s);
BENCHMARK(BM_HexByte_glibc);

// One AP log area of 65,000 items looked up in a 20,000-line index text,
// decoded into a file, against writing the same text into a file line by
// line through stdio. Reports items per second and the ratio of the two in
// one run (median and range of the ratios of pairs run back to back).
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "decode/log_item.h"
#include "decode/log_run.h"
#include "tests/decode/log_gen.h"

namespace {

constexpr uint32_t kItems = 65000;
constexpr uint32_t kIndexLines = 20000;

double now(void) {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string read_all(FILE *f) {
  std::string s;
  rewind(f);
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) s.append(buf, n);
  return s;
}

void BM_ApDecodeAgainstWrite(benchmark::State &state) {
  std::string dir = "/tmp/corvex-bench-log-" + std::to_string(getpid());
  std::string mk = "mkdir -p " + dir;
  if (system(mk.c_str()) != 0) abort();
  loggen::index_text idx = loggen::make_index(7, kIndexLines);
  std::string index_path = dir + "/ap_index.txt";
  FILE *f = fopen(index_path.c_str(), "w");
  fwrite(idx.text.data(), 1, idx.text.size(), f);
  fclose(f);
  std::mt19937 rng(8);
  std::vector<log_item> items = loggen::make_items(rng, idx, kItems, false);
  std::string bin = loggen::make_bin(1, 0, {loggen::area_header(0, 0, 0, 0, 0)}, {items}, {});
  std::string bin_path = dir + "/ap.bin";
  f = fopen(bin_path.c_str(), "w");
  fwrite(bin.data(), 1, bin.size(), f);
  fclose(f);
  log_run run;
  run.time_zone = {1, 0, 0, 0};

  FILE *in = fopen(bin_path.c_str(), "rb");
  log_area_ctx ctx = {in, index_path.c_str(), 0, loggen::area_header(0, 0, 0, 0, 0)};
  std::string out_path = dir + "/out.txt";
  auto decode = [&](std::string *text) {
    FILE *out = fopen(out_path.c_str(), "w+");
    double t0 = now();
    if (log_print_item_range(&run, &ctx, 64 + LOG_ITEMS_AFTER_MGMT, kItems * LOG_ITEM_SIZE, out) != 0) {
      abort();
    }
    double t = now() - t0;
    if (text != nullptr) *text = read_all(out);
    fclose(out);
    return t;
  };
  std::string text;
  decode(&text);
  // The reference: the same lines written one by one through stdio.
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    size_t end = nl == std::string::npos ? text.size() : nl + 1;
    lines.push_back(text.substr(at, end - at));
    at = end;
  }
  auto write_ref = [&] {
    FILE *out = fopen(out_path.c_str(), "w");
    double t0 = now();
    for (const std::string &l : lines) fwrite(l.data(), 1, l.size(), out);
    fflush(out);
    double t = now() - t0;
    fclose(out);
    return t;
  };
  std::vector<double> ratios;
  double sum = 0;
  for (auto _ : state) {
    double td = decode(nullptr);
    double tw = write_ref();
    state.SetIterationTime(td);
    sum += td;
    ratios.push_back(td / tw);
  }
  fclose(in);
  std::sort(ratios.begin(), ratios.end());
  state.counters["items_per_s"] = static_cast<double>(kItems) * static_cast<double>(ratios.size()) / sum;
  state.counters["ratio_median"] = ratios[ratios.size() / 2];
  state.counters["ratio_min"] = ratios.front();
  state.counters["ratio_max"] = ratios.back();
  state.counters["out_MB"] = static_cast<double>(text.size()) / 1e6;
  std::string rm = "rm -rf " + dir;
  if (system(rm.c_str()) != 0) abort();
}
BENCHMARK(BM_ApDecodeAgainstWrite)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

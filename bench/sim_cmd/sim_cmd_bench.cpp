// corvexcli-sim commands started as processes, against the same start of a
// program that does nothing (sim_trivial); and the drive list of a
// controller with 512 drives against one with 256 (both list 256, the
// most one list holds). Each reports its ratio over the run, as the median
// and range of the ratios of pairs run back to back, so a loaded machine
// shows as spread rather than as a false ratio.
#include <benchmark/benchmark.h>
#include <json-c/json.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/spawn_quiet.h"
#include "sim/sim.h"

namespace {

// Processor seconds (user and system) one run of the program took: on a
// loaded machine far steadier than the time on the clock, which waits for
// the processor too.
double run_once(const std::vector<std::string> &args) {
  rusage ru{};
  if (!support::spawn_quiet(args, &ru)) {
    fprintf(stderr, "%s failed\n", args[0].c_str());
    abort();
  }
  auto secs = [](const timeval &t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return secs(ru.ru_utime) + secs(ru.ru_stime);
}

// A root with `drives` drives on controller 0, made once per program.
std::string root_with(int drives) {
  std::string root = "/tmp/corvex-bench-sim-" + std::to_string(getpid()) + "-" + std::to_string(drives);
  static std::vector<std::string> made;
  if (std::find(made.begin(), made.end(), root) != made.end()) return root;
  if (sim_root_create(root.c_str(), "default") != 0) abort();
  json_object *st = sim_state_load(root.c_str());
  if (st == nullptr || sim_set_drives(st, 0, drives) != 0 || sim_state_save(root.c_str(), st) != 0) abort();
  json_object_put(st);
  made.push_back(root);
  static bool cleanup = false;
  if (!cleanup) {
    cleanup = true;
    atexit([] {
      std::error_code ec;
      for (const std::string &r : made) std::filesystem::remove_all(r, ec);
    });
  }
  return root;
}

// CORVEX_BENCH_SIM names another corvexcli-sim to measure (an older build).
std::vector<std::string> sim_cmd(const std::string &root, const char *obj, const char *noun) {
  const char *bin = getenv("CORVEX_BENCH_SIM");
  return {bin != nullptr ? bin : CORVEX_SIM_BIN, "--sim-root", root, obj, "show", noun};
}

// Runs a and b back to back each iteration; the time of a is the
// iteration's, and the ratios a/b make the counters.
void pairs(benchmark::State &state, const std::vector<std::string> &a, const std::vector<std::string> &b) {
  run_once(a);  // warm caches and the default root
  run_once(b);
  std::vector<double> ratios;
  double sum_a = 0, sum_b = 0, min_a = 1e9, min_b = 1e9;
  bool a_first = true;
  for (auto _ : state) {
    // Alternating the order keeps either from always running on the
    // other's warm caches.
    double ta = a_first ? run_once(a) : 0;
    double tb = run_once(b);
    if (!a_first) ta = run_once(a);
    a_first = !a_first;
    state.SetIterationTime(ta);
    sum_a += ta;
    sum_b += tb;
    min_a = std::min(min_a, ta);
    min_b = std::min(min_b, tb);
    ratios.push_back(ta / tb);
  }
  std::sort(ratios.begin(), ratios.end());
  state.counters["ratio_median"] = ratios[ratios.size() / 2];
  state.counters["ratio_min"] = ratios.front();
  state.counters["ratio_max"] = ratios.back();
  state.counters["ratio_of_sums"] = sum_a / sum_b;
  // The fastest runs are the ones the machine's load disturbed least.
  state.counters["ratio_of_mins"] = min_a / min_b;
  state.counters["ref_ms"] = sum_b * 1000 / static_cast<double>(ratios.size());
}

void BM_SimAgainstTrivial(benchmark::State &state, const char *obj, const char *noun) {
  pairs(state, sim_cmd(root_with(40), obj, noun), {CORVEX_TRIVIAL_BIN});
}
BENCHMARK_CAPTURE(BM_SimAgainstTrivial, pdlist, "c0", "pdlist")->UseManualTime()->Iterations(200);
BENCHMARK_CAPTURE(BM_SimAgainstTrivial, status, "c0", "status")->UseManualTime()->Iterations(200);
BENCHMARK_CAPTURE(BM_SimAgainstTrivial, info, "c0", "info")->UseManualTime()->Iterations(200);

void BM_Pdlist512Against256(benchmark::State &state) {
  pairs(state, sim_cmd(root_with(512), "c0", "pdlist"), sim_cmd(root_with(256), "c0", "pdlist"));
}
BENCHMARK(BM_Pdlist512Against256)->UseManualTime()->Iterations(100);

void BM_Pdlist256Against128(benchmark::State &state) {
  pairs(state, sim_cmd(root_with(256), "c0", "pdlist"), sim_cmd(root_with(128), "c0", "pdlist"));
}
BENCHMARK(BM_Pdlist256Against128)->UseManualTime()->Iterations(100);

}  // namespace

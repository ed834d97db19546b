// cx update fw of the largest image (32 MiB: ten targets of a little over
// 3 MiB) against the simulated controller, corvexcli-sim started as a
// process each iteration: wall time of the whole run, reported per MiB.
// Each run sends 8192 chunks, every one journaled and reassembled by the
// simulator, so the figure bounds the tool's own cost from above.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/spawn_quiet.h"
#include "sim/sim.h"
#include "tests/support/fw_image_writer.h"

namespace {

constexpr size_t kImage = 33554432;

void BM_UpdateFw32MiB(benchmark::State &state) {
  const std::string dir = "/tmp/corvex-bench-fw-" + std::to_string(getpid());
  const std::string root = dir + "/root";
  const std::string image = dir + "/image.bin";
  std::filesystem::create_directories(dir);
  fwimg::image img;
  img.algo = static_cast<uint32_t>(state.range(0));
  const size_t per = (kImage - fwimg::HEADER_LEN) / 10;
  for (uint32_t t = 0; t < 10; ++t) {
    img.targets.push_back({t, fwimg::component("9.0.0." + std::to_string(t), "2026-12-16 18:00:00", per,
                                               static_cast<uint8_t>(t))});
  }
  img.body_padding = kImage - fwimg::HEADER_LEN - 10 * per;
  fwimg::write_file(image, img.build());
  const std::vector<std::string> cmd = {CORVEX_SIM_BIN, "--sim-root", root, "c0", "update", "fw", "file=" + image};
  for (auto _ : state) {
    state.PauseTiming();
    if (sim_root_create(root.c_str(), "default") != 0) state.SkipWithError("cannot create the root");
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    if (!support::spawn_quiet(cmd)) state.SkipWithError("the upgrade failed");
    auto t1 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  const double mib = static_cast<double>(kImage) / (1024.0 * 1024.0);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kImage));
  state.counters["ms_per_MiB"] =
      benchmark::Counter(mib * 1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace

BENCHMARK(BM_UpdateFw32MiB)->Arg(0)->Arg(1)->ArgName("algo")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

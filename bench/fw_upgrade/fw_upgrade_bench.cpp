// cx update fw of the largest image (32 MiB: ten targets of a little over
// 3 MiB) against the simulated controller, corvexcli-sim started as a
// process each iteration: wall time of the whole run, reported per MiB.
// Each run sends 8192 chunks, every one journaled and reassembled by the
// simulator, so the figure bounds the tool's own cost from above.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/sim.h"
#include "tests/support/fw_image_writer.h"

extern char **environ;

namespace {

constexpr size_t kImage = 33554432;

bool run(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int st = 0;
  bool ok = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0 && waitpid(pid, &st, 0) == pid &&
            WIFEXITED(st) && WEXITSTATUS(st) == 0;
  posix_spawn_file_actions_destroy(&fa);
  return ok;
}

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
    if (!run(cmd)) state.SkipWithError("the upgrade failed");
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

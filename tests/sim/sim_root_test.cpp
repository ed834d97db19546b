// One root shared by several programs: parallel runs keep every change, a
// run that only reads writes nothing back, sequence numbers run on across
// runs and journal clears, and a control program killed half-way leaves a
// usable root.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <random>

#include "tests/support/sim_host.h"
#include "tests/support/spawn_quiet.h"

namespace {

using support::SimHost;
using support::start_quiet;

const std::string kBin = CORVEX_BINARY_DIR;
const std::string kSim = kBin + "/sim/corvexcli-sim";
const std::string kCtl = kBin + "/sim/corvexsim";

int finish(pid_t pid) {
  int st = 0;
  if (pid < 0 || waitpid(pid, &st, 0) != pid) return -1;
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

int run_status(const std::vector<std::string> &args) { return finish(start_quiet(args)); }

std::string run_out(const std::string &cmd) {
  std::string out;
  FILE *p = popen((cmd + " 2>&1").c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

int64_t drive_field(json_object *st, int slot, const char *key) {
  json_object *c0 = json_object_array_get_idx(json_object_object_get(st, "controllers"), 0);
  json_object *d = json_object_array_get_idx(json_object_object_get(c0, "drives"), slot);
  json_object *v = nullptr;
  return json_object_object_get_ex(d, key, &v) ? json_object_get_int64(v) : -1;
}

std::vector<std::string> names_in(const std::string &dir) {
  std::vector<std::string> out;
  DIR *d = opendir(dir.c_str());
  while (d != nullptr) {
    dirent *e = readdir(d);
    if (e == nullptr) break;
    out.push_back(e->d_name);
  }
  if (d != nullptr) closedir(d);
  return out;
}

struct stat stat_of(const std::string &p) {
  struct stat sb {};
  EXPECT_EQ(stat(p.c_str(), &sb), 0) << p;
  return sb;
}

TEST_F(SimHost, ParallelRunsOnOneRootKeepEveryChange) {
  host_set(nullptr);  // only the programs below work on the root
  constexpr int kRuns = 16;
  std::vector<pid_t> pids;
  for (int i = 0; i < kRuns; ++i) {
    pids.push_back(start_quiet({kSim, "--sim-root", root, "c0:e1:s" + std::to_string(i), "set", "led",
                                "type=locate", "sw=on"}));
  }
  for (pid_t p : pids) EXPECT_EQ(finish(p), 0);
  json_object *st = sim_state_load(root.c_str());
  ASSERT_NE(st, nullptr);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(drive_field(st, i, "locate_led"), i < kRuns ? 1 : -1) << "slot " << i;
  json_object_put(st);
  auto j = journal();
  ASSERT_EQ(j.size(), static_cast<size_t>(kRuns));
  // No temporary state file is left behind.
  for (const std::string &n : names_in(root)) EXPECT_EQ(n.find("state.json."), std::string::npos) << n;
}

TEST_F(SimHost, ReadingRunsWriteNoStateAndSequenceNumbersRunOn) {
  host_set(nullptr);
  struct stat before = stat_of(root + "/state.json");
  for (int i = 0; i < 3; ++i) ASSERT_EQ(run_status({kSim, "--sim-root", root, "c0", "show", "pdlist"}), 0);
  struct stat after = stat_of(root + "/state.json");
  EXPECT_EQ(before.st_ino, after.st_ino) << "a run that only reads leaves the state file alone";
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  std::string text = run_out(kCtl + " journal " + root);
  // Two pages of 36 and 4 drives per run.
  for (int seq = 1; seq <= 6; ++seq) {
    EXPECT_NE(text.find("{\"seq\":" + std::to_string(seq) + ","), std::string::npos) << seq << "\n" << text;
  }
  EXPECT_EQ(text.find("{\"seq\":7,"), std::string::npos);
  // A clear keeps the count in the state: numbers never repeat.
  ASSERT_EQ(run_status({kCtl, "journal", root, "clear"}), 0);
  ASSERT_EQ(run_status({kSim, "--sim-root", root, "c0:e1:s2", "set", "led", "type=locate", "sw=on"}), 0);
  auto j = journal();
  ASSERT_EQ(j.size(), 1u);
  text = run_out(kCtl + " journal " + root);
  EXPECT_EQ(text.rfind("{\"seq\":7,", 0), 0u) << text;
  json_object *st = sim_state_load(root.c_str());
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(drive_field(st, 2, "locate_led"), 1);
  EXPECT_EQ(json_object_get_int64(json_object_object_get(st, "seq")), 7);
  json_object_put(st);
}

// Kills the program at random moments of its work, each time checking
// that the root still answers; `tries` runs.
void kill_at_random(const std::string &root, const std::vector<std::string> &args, int tries) {
  timespec t0{}, t1{};
  clock_gettime(CLOCK_MONOTONIC, &t0);
  ASSERT_EQ(run_status(args), 0);
  clock_gettime(CLOCK_MONOTONIC, &t1);
  long span_us = (t1.tv_sec - t0.tv_sec) * 1000000L + (t1.tv_nsec - t0.tv_nsec) / 1000;
  std::mt19937 rng(1234);
  std::uniform_int_distribution<long> when(0, span_us > 0 ? span_us : 1);
  int killed = 0;
  for (int i = 0; i < tries; ++i) {
    pid_t pid = start_quiet(args);
    ASSERT_GT(pid, 0);
    usleep(static_cast<useconds_t>(when(rng)));
    if (kill(pid, SIGKILL) == 0) ++killed;
    finish(pid);
    std::string out = run_out(kSim + " --sim-root " + root + " c0 show pdlist");
    ASSERT_NE(out.find("Total pd number is 40"), std::string::npos) << "try " << i << ":\n" << out;
  }
  EXPECT_GT(killed, 0);
  // What killed syncs left half-made is gone after the next whole one.
  ASSERT_EQ(run_status({kCtl, "sync", root}), 0);
  int trees = 0;
  for (const std::string &n : names_in(root)) trees += n.rfind(".host-", 0) == 0 ? 1 : 0;
  EXPECT_EQ(trees, 1);
}

TEST_F(SimHost, SyncKilledAtRandomPointsLeavesTheRootUsable) {
  host_set(nullptr);
  kill_at_random(root, {kCtl, "sync", root}, 40);
}

TEST_F(SimHost, SetKilledAtRandomPointsLeavesTheRootUsable) {
  host_set(nullptr);
  kill_at_random(root, {kCtl, "set", root, "controllers.0.drives.3.temperature", "51"}, 30);
}

}  // namespace

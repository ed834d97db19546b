// cx get dump, cx get log, cx get nandlog end to end through corvexcli-sim:
// files installed in the simulated controller arrive byte for byte, the
// request sequence of the transfer, the decoded texts, the refusals, and the
// download faults, each a failure that leaves the previous copy in place.
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "commands/ctrl/ctrl_fetch.h"
#include "tests/support/dump_writer.h"
#include "tests/support/file_hooks.h"
#include "tests/support/log_set_writer.h"
#include "tests/support/support.h"

namespace {

using support::entry;
using support::expect_golden;
using support::read_file;
using support::run_result;
using support::write_file;

bool exists(const std::string &p) { return access(p.c_str(), F_OK) == 0; }

std::string random_bytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char &c : s) c = static_cast<char>(gen());
  return s;
}

// Little-endian hex of the 12-byte transfer block {id, flags, seq, offset,
// length}, as the journal shows it.
std::string fetch_param(unsigned id, unsigned flags, unsigned seq, uint32_t offset, uint32_t length) {
  std::vector<unsigned> b = {id, flags, seq & 0xff, seq >> 8};
  for (uint32_t v : {offset, length}) {
    for (int i = 0; i < 4; i++) b.push_back((v >> (8 * i)) & 0xff);
  }
  return support::hex_of(b);
}

std::string dump_image(uint64_t time_ms) {
  dumpw::DumpImage d;
  d.time_ms = time_ms;
  d.regs = {{0x1000, 0x11}, {0x1004, 0x22}, {0x2000, 0xdeadbeef}};
  d.all_macros_valid();
  return d.bytes();
}

std::string nand_copy_area(uint32_t k) {
  return logw::area(logw::mgmt(), {logw::item(2, 1, 10, {k}), logw::item(1, 1, 10, {100 + k})});
}
std::string imu_copy_area(uint32_t k) {
  return logw::area(logw::mgmt(0, 1), {logw::item(3, 4, 40, {200 + k})});
}

class CtrlGet : public support::SimHost {
 protected:
  std::string dir;   // path= of the runs
  std::string src;   // files handed to corvexsim install
  void SetUp() override {
    SimHost::SetUp();
    // Controller times print in the host's zone: the same on every host.
    setenv("TZ", "UTC0", 1);
    dir = support::make_temp_dir();
    src = support::make_temp_dir();
  }
  void TearDown() override {
    support::remove_tree(dir);
    support::remove_tree(src);
    SimHost::TearDown();
  }
  void install_dump(const std::string &bytes, const char *variant = "flash") {
    write_file(src + "/dump.bin", bytes);
    sim("install", {"0", "dump", src + "/dump.bin", variant});
  }
  // ap.bin, imu.bin, both index files and lastword.bin.
  void install_log_set() {
    write_file(src + "/ap.bin", logw::bin_file({{logw::mgmt(), {logw::item(2, 1, 10, {2}), logw::item(1, 1, 10, {1})}},
                                               {logw::mgmt(), {logw::item(3, 2, 20, {3})}}}));
    write_file(src + "/imu.bin", logw::bin_file({{logw::mgmt(1, 2), {logw::item(5, 4, 40, {5}), logw::item(4, 4, 40, {4})}}}));
    write_file(src + "/ap_index.gz", logw::index_file(logw::AP_INDEX_TEXT));
    write_file(src + "/imu_index.gz", logw::index_file(logw::IMU_INDEX_TEXT));
    write_file(src + "/lastword.bin", logw::lastword_svc());
    sim("install", {"0", "log", src});
  }
  std::string nand_image() {
    std::vector<std::string> ap, imu;
    for (uint32_t k = 0; k < 3; k++) {
      ap.push_back(nand_copy_area(k));
      imu.push_back(imu_copy_area(k));
    }
    return logw::nand_image(3, {{0, ap, static_cast<uint32_t>(ap[0].size())},
                                {2, imu, static_cast<uint32_t>(imu[0].size())}});
  }
  void install_nand() {
    install_log_set();
    write_file(src + "/nandlog.bin", nand_image());
    sim("install", {"0", "nandlog", src + "/nandlog.bin"});
  }
  // The run's output with the directory as a fixed word.
  std::string masked(std::string text) const {
    for (size_t at; (at = text.find(dir)) != std::string::npos;) text.replace(at, dir.size(), "DIR");
    return text;
  }
  static mode_t mode_of(const std::string &p) {
    struct stat st{};
    lstat(p.c_str(), &st);
    return st.st_mode;
  }
};

TEST_F(CtrlGet, ChunkSequenceFollowsSizeAndPayload) {
  struct Case {
    uint32_t size;
    uint32_t max_payload;
    std::vector<std::vector<uint32_t>> chunks;  // flags, seq, offset, length
  };
  const Case cases[] = {
      {10000, 4096, {{2, 0, 0, 4076}, {2, 1, 4076, 4076}, {4, 2, 8152, 1848}}},
      {10000, 2048, {{2, 0, 0, 2048}, {2, 1, 2048, 2048}, {2, 2, 4096, 2048}, {2, 3, 6144, 2048}, {4, 4, 8192, 1808}}},
      {4076, 4096, {{4, 0, 0, 4076}}},
      {4077, 9000, {{2, 0, 0, 4076}, {4, 1, 4076, 1}}},
      {0, 4096, {}},
  };
  for (const Case &c : cases) {
    std::string bytes = random_bytes(c.size, c.size);
    install_dump(bytes);
    set("controllers.0.max_payload", std::to_string(c.max_payload));
    clear_journal();
    run_result r = cli({"c0", "get", "dump", "path=" + dir});
    EXPECT_NE(r.out.find("file:dump.bin get finish.\n"), std::string::npos) << c.size;
    EXPECT_EQ(read_file(dir + "/dump.bin"), bytes) << c.size;
    EXPECT_EQ(mode_of(dir + "/dump.bin") & 07777, static_cast<mode_t>(0640));
    std::vector<entry> got = requests(0x53d);
    ASSERT_EQ(got.size(), c.chunks.size() + 1) << c.size;
    EXPECT_EQ(got[0].param, fetch_param(0, 1, 0, 0, 0));
    EXPECT_EQ(got[0].din, 20);
    EXPECT_EQ(got[0].kind, 0xC2);
    uint32_t chunk = std::min(c.max_payload, 4076u);
    for (size_t k = 0; k < c.chunks.size(); k++) {
      const auto &w = c.chunks[k];
      EXPECT_EQ(got[k + 1].param, fetch_param(0, w[0], w[1], w[2], w[3])) << c.size << " chunk " << k;
      EXPECT_EQ(got[k + 1].din, chunk + 20);
      EXPECT_EQ(got[k + 1].status, 0);
    }
  }
}

TEST_F(CtrlGet, DumpDecodedIntoTexts) {
  install_dump(dump_image(1700000000000ull));
  install_dump(dump_image(1800000000000ull), "ram");
  run_result r = cli({"c0", "get", "dump", "path=" + dir});
  ASSERT_EQ(r.status, 0) << r.out;
  expect_golden("get_dump.txt", masked(r.out));
  EXPECT_EQ(read_file(dir + "/dump.bin"), dump_image(1700000000000ull));
  expect_golden("get_dump_regdump.txt", read_file(dir + "/rasfile-regdump.txt"));
  // type=RAM is the RAM dump, file id 1.
  clear_journal();
  r = cli({"c0", "get", "dump", "path=" + dir, "type=RAM"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(read_file(dir + "/dump.bin"), dump_image(1800000000000ull));
  EXPECT_EQ(requests(0x53d).front().param, fetch_param(1, 1, 0, 0, 0));
  // Another type is refused before any request.
  clear_journal();
  r = cli({"c0", "get", "dump", "path=" + dir, "type=disk"});
  EXPECT_EQ(r.status, support::exit_of(-65541));
  EXPECT_TRUE(journal().empty());
}

TEST_F(CtrlGet, LogSetFetchedInOrderAndDecoded) {
  install_log_set();
  run_result r = cli({"c0", "get", "log", "path=" + dir});
  ASSERT_EQ(r.status, 0) << r.out;
  expect_golden("get_log.txt", masked(r.out));
  for (const char *name : {"ap.bin", "imu.bin", "ap_index.gz", "imu_index.gz", "lastword.bin"}) {
    EXPECT_EQ(read_file(dir + "/" + name), read_file(src + "/" + name)) << name;
  }
  std::vector<entry> got = requests(0x67);
  std::vector<unsigned> ids;
  for (const entry &e : got) {
    if (e.byte(1) == 1) ids.push_back(e.byte(0));
  }
  EXPECT_EQ(ids, (std::vector<unsigned>{0, 1, 2, 3, 4}));
  expect_golden("get_log_lastword.txt", read_file(dir + "/log-lastword.txt"));
  expect_golden("get_log_flash.txt", read_file(dir + "/log-flash.txt"));
}

TEST_F(CtrlGet, NandLogEveryCopyOrOne) {
  install_nand();
  run_result r = cli({"c0", "get", "nandlog", "path=" + dir});
  ASSERT_EQ(r.status, 0) << r.out;
  expect_golden("get_nandlog.txt", masked(r.out));
  EXPECT_EQ(read_file(dir + "/nandlog.bin"), nand_image());
  std::vector<entry> all = journal();
  ASSERT_FALSE(all.empty());
  // The copy is chosen first, then both index files, then the NAND log.
  EXPECT_EQ(all[0].code, 0x551);
  EXPECT_EQ(all[0].kind, 0xC0);
  EXPECT_EQ(all[0].param, "ff000000");
  std::vector<std::string> order;
  for (const entry &e : all) {
    if (e.code != 0x551 && e.byte(1) == 1) order.push_back(std::to_string(e.code) + ":" + std::to_string(e.byte(0)));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"103:2", "103:3", "1360:2"}));
  std::string copy1 = read_file(dir + "/1log-nand.txt");
  expect_golden("get_nandlog_copy1.txt", copy1);
  for (const char *n : {"0log-nand.txt", "2log-nand.txt"}) EXPECT_TRUE(exists(dir + "/" + n)) << n;

  // One copy: the controller hands out a file of that copy alone.
  support::remove_tree(dir);
  clear_journal();
  r = cli({"c0", "get", "nandlog", "path=" + dir, "id=1"});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(journal()[0].param, "01000000");
  EXPECT_EQ(read_file(dir + "/1log-nand.txt"), copy1);
  EXPECT_FALSE(exists(dir + "/0log-nand.txt"));

  // A copy the controller does not have: its status, nothing fetched.
  clear_journal();
  r = cli({"c0", "get", "nandlog", "path=" + dir, "id=5"});
  EXPECT_EQ(r.status, support::exit_of(0x32a));
  EXPECT_NE(r.out.find("The specified NAND log does not exist. Set another ID."), std::string::npos);
  EXPECT_EQ(journal().size(), 1u);
}

// In JSON mode the progress and decoder lines leave standard output to the
// document alone.
TEST_F(CtrlGet, JsonModeKeepsOneDocument) {
  install_nand();
  install_dump(dump_image(1700000000000ull));
  for (const char *noun : {"dump", "log", "nandlog"}) {
    run_result r = cli({"c0", "get", noun, "path=" + dir, "j"});
    EXPECT_EQ(r.status, 0) << noun << r.err;
    support::json_doc doc(r.out);
    EXPECT_EQ(doc.code(), 0) << noun;
    EXPECT_NE(r.err.find("get finish"), std::string::npos) << noun;
  }
}

TEST_F(CtrlGet, RefusalsSendNothing) {
  install_nand();
  write_file(src + "/plain", "x");
  struct Case {
    std::vector<std::string> words;
    int code;
  };
  const Case cases[] = {
      {{"c0", "get", "nandlog", "path=" + dir, "id=8"}, -65545},
      // The path is checked before the request that switches the copy.
      {{"c0", "get", "nandlog", "path=/" + std::string(511, 'p')}, -65558},
      {{"c0", "get", "nandlog", "path=" + src + "/plain/sub"}, -65544},
      {{"c0", "get", "dump", "path=" + src + "/plain"}, -65544},
      {{"c0", "get", "log", "path=/" + std::string(600, 'l')}, -65558},
      {{"c0", "get", "log"}, -65540},
  };
  for (const Case &c : cases) {
    clear_journal();
    run_result r = cli(c.words);
    EXPECT_EQ(r.status, support::exit_of(c.code)) << c.words[3];
    EXPECT_TRUE(journal().empty()) << c.words[3];
  }
}

// Each fault of a 10000-byte dump transfer fails the command and leaves the
// copy of an earlier run untouched, with no temporary file left over.
TEST_F(CtrlGet, DownloadFaultsKeepThePreviousCopy) {
  struct Case {
    const char *what;
    std::string setup;  // state value of download_fault, or a key=value
    size_t size;
    int code;
    size_t requests;  // 0x53d requests journaled
  };
  const Case cases[] = {
      {"short chunk", "{\"kind\":\"short\",\"at\":1}", 10000, -65555, 3},
      {"long chunk", "{\"kind\":\"long\",\"at\":0}", 10000, -65555, 2},
      {"wrong crc", "{\"kind\":\"crc\",\"at\":2}", 10000, -65555, 4},
      {"total changes", "{\"kind\":\"total\",\"at\":1}", 10000, -65555, 3},
      {"chunk size changes", "{\"kind\":\"chunk_size\",\"at\":1}", 10000, -65555, 3},
      {"short last chunk", "{\"kind\":\"short\",\"at\":2}", 10000, -65555, 4},
      {"payload 0", "max_payload=0", 10000, -65555, 1},
      {"65536 chunks", "max_payload=1", 65536, -65555, 1},
      {"time-out mid-file", "timeout", 10000, -62, 3},
      {"status mid-file", "status", 10000, 0x31f, 2},
  };
  for (const Case &c : cases) {
    clear_faults();
    set("controllers.0.max_payload", "4096");
    sim("unset", {"controllers.0.download_fault"});
    install_dump(random_bytes(c.size, 7));
    write_file(dir + "/dump.bin", "previous copy");
    std::string s = c.setup;
    if (s.rfind("max_payload=", 0) == 0) {
      set("controllers.0.max_payload", s.substr(12));
    } else if (s == "timeout") {
      sim("fault", {"0x53d", "errno=ETIMEDOUT", "once", "after=2"});
    } else if (s == "status") {
      sim("fault", {"0x53d", "status=0x31f", "once", "after=1"});
    } else {
      set("controllers.0.download_fault", s);
    }
    clear_journal();
    run_result r = cli({"c0", "get", "dump", "path=" + dir});
    EXPECT_EQ(r.status, support::exit_of(c.code)) << c.what;
    EXPECT_EQ(r.out.find("get finish"), std::string::npos) << c.what;
    EXPECT_EQ(read_file(dir + "/dump.bin"), "previous copy") << c.what;
    EXPECT_EQ(support::names_in(dir), std::vector<std::string>{"dump.bin"}) << c.what;
    EXPECT_EQ(requests(0x53d).size(), c.requests) << c.what;
  }
}

// A file system without unnamed files gets hidden named temporaries, as
// before: downloads and decoded texts still land whole under their names,
// and a failed download still leaves the previous copy and nothing else.
TEST_F(CtrlGet, FileSystemWithoutUnnamedFilesGetsNamedTemporaries) {
  const std::string bytes = dump_image(1700000000000ull);
  install_dump(bytes);
  support::file_hooks hooks(support::file_hooks::settings{{"CORVEX_HOOK_NO_TMPFILE", "1"}});
  run_result r = cli({"c0", "get", "dump", "path=" + dir});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(read_file(dir + "/dump.bin"), bytes);
  for (const std::string &name : support::names_in(dir)) {
    EXPECT_NE(name[0], '.') << "a temporary file left: " << name;
    EXPECT_EQ(mode_of(dir + "/" + name) & 07777, 0640u) << name;
  }
  EXPECT_GT(support::names_in(dir).size(), 1u) << "no decoded text";
  support::remove_tree(dir);
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  write_file(dir + "/dump.bin", "previous copy");
  install_dump(random_bytes(10000, 3));
  set("controllers.0.download_fault", "{\"kind\":\"crc\",\"at\":1}");
  r = cli({"c0", "get", "dump", "path=" + dir});
  EXPECT_EQ(r.status, support::exit_of(-65555)) << r.out;
  EXPECT_EQ(support::names_in(dir), std::vector<std::string>{"dump.bin"});
  EXPECT_EQ(read_file(dir + "/dump.bin"), "previous copy");
}

TEST_F(CtrlGet, FailedFileLeavesEarlierFilesWholeAndLaterOnesUnfetched) {
  install_log_set();
  set("controllers.0.download_fault", "{\"kind\":\"crc\",\"at\":0,\"file\":3}");
  run_result r = cli({"c0", "get", "log", "path=" + dir});
  EXPECT_EQ(r.status, support::exit_of(-65555));
  EXPECT_EQ(support::names_in(dir), (std::vector<std::string>{"ap.bin", "ap_index.gz", "imu.bin"}));
  for (const char *name : {"ap.bin", "imu.bin", "ap_index.gz"}) {
    EXPECT_EQ(read_file(dir + "/" + name), read_file(src + "/" + name)) << name;
  }
  for (const entry &e : requests(0x67)) EXPECT_NE(e.byte(0), 4u);
}

TEST_F(CtrlGet, PlantedLinkIsReplacedNotFollowed) {
  std::string victim = src + "/victim";
  write_file(victim, "keep me");
  ASSERT_EQ(symlink(victim.c_str(), (dir + "/dump.bin").c_str()), 0);
  std::string bytes = dump_image(1700000000000ull);
  install_dump(bytes);
  run_result r = cli({"c0", "get", "dump", "path=" + dir});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(read_file(victim), "keep me");
  EXPECT_TRUE(S_ISREG(mode_of(dir + "/dump.bin")));
  EXPECT_EQ(read_file(dir + "/dump.bin"), bytes);
}

TEST_F(CtrlGet, ControllerWithoutTheFileAnswersItsStatus) {
  run_result r = cli({"c1", "get", "dump", "path=" + dir});
  EXPECT_EQ(r.status, support::exit_of(0x322));
  EXPECT_NE(r.out.find("Failed to get the dump information of the controller."), std::string::npos);
  EXPECT_TRUE(support::names_in(dir).empty());
}

// SIGKILL is the one signal that ends the tool. A download killed half way
// through leaves nothing in path=: the file being fetched has no name until
// it is whole. A previous copy stays as it was.
TEST_F(CtrlGet, DownloadKilledHalfWayLeavesNothing) {
  install_dump(random_bytes(200000, 9));
  fault(0x53d, "delay", 40);  // about two seconds for the 50 chunks
  // Size queries and chunks journaled so far (a line being written may be
  // cut, so the raw text is counted).
  auto fetched = [&] {
    const std::string text = read_file(root + "/journal.jsonl");
    size_t n = 0;
    for (size_t at = text.find("\"code\":1341,"); at != std::string::npos; at = text.find("\"code\":1341,", at + 1)) n++;
    return n;
  };
  for (bool previous : {false, true}) {
    SCOPED_TRACE(previous ? "over a previous copy" : "into an empty directory");
    if (previous) write_file(dir + "/dump.bin", "previous copy");
    clear_journal();
    support::pty_run run;
    ASSERT_TRUE(run.start(sim_argv({"c0", "get", "dump", "path=" + dir})));
    // Half a second, and at least until the transfer is under way however
    // slowly this machine starts the run.
    usleep(500 * 1000);
    for (int waited = 0; fetched() < 3 && waited < 20000; waited += 10) usleep(10 * 1000);
    run.signal(SIGKILL);
    EXPECT_EQ(run.finish(), -1) << "not killed: " << run.output();
    EXPECT_GE(fetched(), 3u) << "killed before the transfer";
    EXPECT_LT(fetched(), 50u) << "killed after the transfer";
    const std::vector<std::string> left = support::names_in(dir);
    if (previous) {
      EXPECT_EQ(left, std::vector<std::string>{"dump.bin"});
      EXPECT_EQ(read_file(dir + "/dump.bin"), "previous copy");
    } else {
      EXPECT_TRUE(left.empty()) << left.size() << " left, the first " << (left.empty() ? "" : left[0]);
    }
  }
}

// A run killed while it decodes what it fetched (at the first gzread of the
// index files, with the log texts already open) leaves the whole downloads
// and no partial text.
TEST_F(CtrlGet, DecodeKilledHalfWayLeavesOnlyTheWholeDownloads) {
  install_log_set();
  run_result r;
  {
    support::file_hooks hooks(support::file_hooks::settings{{"CORVEX_HOOK_KILL_AT_GZREAD", "1"}});
    r = cli({"c0", "get", "log", "path=" + dir});
  }
  EXPECT_EQ(r.status, -1) << "not killed: " << r.out;
  const std::vector<std::string> left = support::names_in(dir);
  for (const std::string &name : left) {
    EXPECT_NE(name[0], '.') << "a temporary file left: " << name;
    EXPECT_TRUE(name != "log-flash.txt" && name != "log-ram.txt") << "a partial text left: " << name;
  }
  for (const char *name : {"ap.bin", "imu.bin", "ap_index.gz", "imu_index.gz", "lastword.bin"}) {
    EXPECT_EQ(read_file(dir + "/" + name), read_file(src + "/" + name)) << name;
  }
  EXPECT_FALSE(left.empty());
}

// An output name that a rename could not replace (a directory here) is
// found when its file is opened: the fetch ends with -1 and a line that
// names it before any request for that file, and a decoded text's name is
// refused before the decode. Earlier files of the list arrive whole.
TEST_F(CtrlGet, NameThatCannotBePutInPlaceIsRefusedBeforeItsRequests) {
  install_nand();
  install_dump(dump_image(1700000000000ull));
  struct Case {
    std::string command, blocked;
    int code;
    uint16_t admin;   // requests for the blocked file...
    int file_id;      // ...with this file id (-1: any) must not be sent
    std::vector<std::string> whole;  // fetched before it, byte for byte
  };
  const Case cases[] = {
      {"dump", "dump.bin", -1, 0x53d, -1, {}},
      {"log", "imu.bin", -1, 0x67, 1, {"ap.bin"}},
      {"nandlog", "nandlog.bin", -1, 0x67, -1, {}},  // checked before the index files too
      {"dump", "rasfile-datadump.txt", -65544, 0, 0, {"dump.bin"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.blocked);
    support::remove_tree(dir);
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir + "/" + c.blocked).c_str(), 0700), 0);
    clear_journal();
    run_result r = cli({"c0", "get", c.command, "path=" + dir});
    EXPECT_EQ(r.status, support::exit_of(c.code)) << r.out;
    const std::string shown = c.code == -1 ? c.blocked : dir + "/" + c.blocked;
    EXPECT_NE(r.out.find("The file(" + shown + ") cannot be put in place: Is a directory.\n"), std::string::npos)
        << r.out;
    if (c.admin != 0) {
      for (const entry &e : requests(c.admin)) {
        EXPECT_TRUE(c.file_id >= 0 && e.byte(0) != static_cast<unsigned>(c.file_id)) << "asked for " << e.byte(0);
      }
    }
    EXPECT_EQ(r.out.find(" start."), std::string::npos) << "decoded: " << r.out;
    for (const std::string &name : c.whole) {
      const std::string from = name == "dump.bin" ? src + "/dump.bin" : src + "/" + name;
      EXPECT_EQ(read_file(dir + "/" + name), read_file(from)) << name;
    }
    EXPECT_TRUE(support::names_in(dir + "/" + c.blocked).empty());
  }
}

// get nandlog checks all three of its names before it switches the
// controller to a copy: a name that cannot be put in place ends it with -1
// and the line that names it before any request, and the earlier files
// stay as they were.
TEST_F(CtrlGet, NandLogNameThatCannotBePutInPlaceSendsNothing) {
  install_nand();
  const char *const names[] = {"ap_index.gz", "imu_index.gz", "nandlog.bin"};
  for (const char *blocked : names) {
    SCOPED_TRACE(blocked);
    support::remove_tree(dir);
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    for (const char *name : names) {
      if (strcmp(name, blocked) != 0) write_file(dir + "/" + name, std::string("earlier ") + name);
    }
    ASSERT_EQ(mkdir((dir + "/" + blocked).c_str(), 0700), 0);
    const auto before = support::dir_snapshot(dir);
    clear_journal();
    run_result r = cli({"c0", "get", "nandlog", "path=" + dir, "id=1"});
    EXPECT_EQ(r.status, support::exit_of(-1)) << r.out;
    EXPECT_NE(r.out.find(std::string("The file(") + blocked + ") cannot be put in place: Is a directory.\n"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(journal().empty()) << journal().size() << " requests, the first " << journal()[0].code;
    EXPECT_EQ(support::dir_snapshot(dir), before);
  }
}

// The plan of a transfer from the size query's answer: the 16-bit sequence
// number bounds the chunk count, a payload of 0 plans nothing.
TEST(FetchPlan, ChunkSizeAndCount) {
  struct Case {
    uint32_t total, max_payload;
    int ret;
    uint32_t chunk, count;
  };
  const Case cases[] = {
      {10000, 4096, 0, 4076, 3},
      {10000, 2048, 0, 2048, 5},
      {4076, 4076, 0, 4076, 1},
      {0, 4096, 0, 4076, 0},
      {65535u * 4076u, 0xFFFFFFFF, 0, 4076, 65535},
      {65535u * 4076u + 1, 4096, -65555, 0, 0},
      {65536, 1, -65555, 0, 0},
      {65535, 1, 0, 1, 65535},
      {0xFFFFFFFF, 4096, -65555, 0, 0},
      {10000, 0, -65555, 0, 0},
  };
  for (const Case &c : cases) {
    uint32_t chunk = 0, count = 0;
    EXPECT_EQ(ctrl_fetch_plan(c.total, c.max_payload, &chunk, &count), c.ret) << c.total << "/" << c.max_payload;
    if (c.ret == 0) {
      EXPECT_EQ(chunk, c.chunk) << c.total;
      EXPECT_EQ(count, c.count) << c.total;
    }
  }
}

// Directories that another user (65534 plays it) could change under the
// run: every command that writes into one refuses it before anything is
// fetched or written, and leaves it as it was.
class CtrlGetDirs : public CtrlGet {
 protected:
  static constexpr uid_t OTHER = 65534;
  std::string base;  // root's, 0755: the places of the cases
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "playing another user needs root";
    CtrlGet::SetUp();
    install_nand();
    install_dump(dump_image(1700000000000ull));
    base = support::make_temp_dir();
    ASSERT_EQ(chmod(base.c_str(), 0755), 0);
  }
  void TearDown() override {
    if (!base.empty()) support::remove_tree(base);
    CtrlGet::TearDown();
  }
  std::string made(const std::string &name, uid_t uid, mode_t mode) const {
    std::string d = base + "/" + name;
    EXPECT_EQ(mkdir(d.c_str(), 0700), 0) << d;
    EXPECT_EQ(chown(d.c_str(), uid, uid), 0);
    EXPECT_EQ(chmod(d.c_str(), mode), 0);
    return d;
  }
  // The four commands that write into a directory, with the request code
  // of their transfer (0 for show log, which fetches nothing).
  struct Command {
    const char *name;
    int code;
    std::vector<std::string> words(const std::string &d, const std::string &in) const {
      if (strcmp(name, "show log") == 0) return {"show", "log", "path=" + in, "out_file=" + d + "/log.txt"};
      if (strcmp(name, "get nandlog") == 0) return {"c0", "get", "nandlog", "path=" + d};
      return {"c0", "get", strcmp(name, "get dump") == 0 ? "dump" : "log", "path=" + d};
    }
  };
  static constexpr Command COMMANDS[] = {{"get dump", 0x53d}, {"get log", 0x67}, {"get nandlog", 0x550}, {"show log", 0}};
};

TEST_F(CtrlGetDirs, DirectoryAnotherUserCanChangeIsRefused) {
  struct Place {
    const char *what;
    std::function<std::string()> make;  // the path given
    std::vector<std::string> untouched;  // directories that must stay empty
  };
  const std::string sticky = made("sticky", 0, 01777);
  const std::string secret = made("secret", 0, 0700);
  const std::string theirs = made("theirs", OTHER, 02777);
  const Place places[] = {
      {"2777 of the user", [&] { return theirs; }, {theirs}},
      {"0755 of the user", [&] { return made("user0755", OTHER, 0755); }, {base + "/user0755"}},
      {"0777 of root", [&] { return made("root0777", 0, 0777); }, {base + "/root0777"}},
      {"0775 of root", [&] { return made("root0775", 0, 0775); }, {base + "/root0775"}},
      {"the user's link to a root-only directory",
       [&] {
         std::string l = sticky + "/l";
         EXPECT_EQ(symlink(secret.c_str(), l.c_str()), 0);
         EXPECT_EQ(lchown(l.c_str(), OTHER, OTHER), 0);
         return l;
       },
       {secret}},
      {"a directory to make in the user's", [&] { return theirs + "/new/deeper"; }, {theirs}},
      {"a second name of root's link, in a sticky directory",
       [&] {
         const std::string target = made("lockdir", 0, 0700);
         const std::string own = base + "/own-link";
         EXPECT_EQ(symlink(target.c_str(), own.c_str()), 0);
         // As another user could where hard links are not protected.
         EXPECT_EQ(link(own.c_str(), (sticky + "/second").c_str()), 0);
         return sticky + "/second";
       },
       {base + "/lockdir"}},
  };
  for (const Place &place : places) {
    const std::string path = place.make();
    for (const Command &c : COMMANDS) {
      SCOPED_TRACE(std::string(place.what) + ", " + c.name);
      clear_journal();
      run_result r = cli(c.words(path, src));
      EXPECT_EQ(r.status, support::exit_of(-65544)) << r.out;
      // show log does not make its output directory: a missing one is not there.
      const bool missing = strcmp(c.name, "show log") == 0 && place.untouched[0] == theirs &&
                           path != theirs;
      if (missing) {
        EXPECT_NE(r.out.find("input dir(" + path + "/) is not exist\n"), std::string::npos) << r.out;
      } else {
        EXPECT_NE(r.out.find(", refused.\n"), std::string::npos) << r.out;
      }
      EXPECT_TRUE(journal().empty());
      for (const std::string &d : place.untouched) EXPECT_TRUE(support::names_in(d).empty()) << d;
    }
  }
}

// Root's sticky directory (as /tmp), a directory of root's and one the run
// makes are used as before; a made one is 0750 whatever the umask.
TEST_F(CtrlGetDirs, StickyAndOwnDirectoriesWork) {
  const std::string sticky = made("sticky", 0, 01777);
  for (const Command &c : COMMANDS) {
    SCOPED_TRACE(c.name);
    for (const std::string &d : {sticky + "/" + std::to_string(c.code), base + "/made/" + std::to_string(c.code)}) {
      const bool show = strcmp(c.name, "show log") == 0;
      if (show) {
        ASSERT_EQ(system(("mkdir -p '" + d + "'").c_str()), 0);
      }
      run_result r = cli(c.words(d, src));
      EXPECT_EQ(r.status, 0) << r.out;
      EXPECT_FALSE(support::names_in(d).empty()) << d;
      if (!show && d.find("/made/") != std::string::npos) {
        EXPECT_EQ(mode_of(d) & 07777, 0750u);
      }
      for (const std::string &f : support::names_in(d)) {
        struct stat st{};
        ASSERT_EQ(lstat((d + "/" + f).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << f;
        EXPECT_EQ(st.st_uid, 0u) << f;
        EXPECT_EQ(st.st_mode & 07777, 0640u) << f;
        EXPECT_NE(f[0], '.') << "a temporary file left: " << f;
      }
    }
  }
  run_result r = cli(COMMANDS[3].words(sticky, src));
  EXPECT_EQ(r.status, 0) << r.out;
}

// In a sticky directory another user can still plant files at the names of
// the outputs and downloads: each is replaced by a file of the run, and the
// planted file is never written through.
TEST_F(CtrlGetDirs, PlantedFilesOfAnotherUserAreReplaced) {
  const std::string sticky = made("sticky", 0, 01777);
  const std::string keep = made("keep", 0, 0755);
  struct Case {
    const char *command;
    std::vector<std::string> planted;
  };
  const Case cases[] = {
      {"get log", {"log-flash.txt", "log-lastword.txt", "ap.bin", "lastword.bin"}},
      {"get dump", {"rasfile-regdump.txt", "dump.bin"}},
      {"get nandlog", {"0log-nand.txt", "nandlog.bin"}},
      {"show log", {"rasx-regdump.txt", "x-flash.txt", "x-lastword.txt", "0x-nand.txt"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    const std::string d = sticky + "/" + std::to_string(&c - cases);
    ASSERT_EQ(mkdir(d.c_str(), 01777), 0);
    ASSERT_EQ(chmod(d.c_str(), 01777), 0);
    for (const std::string &name : c.planted) {
      const std::string p = d + "/" + name;
      write_file(p, "planted");
      ASSERT_EQ(chown(p.c_str(), OTHER, OTHER), 0);
      ASSERT_EQ(chmod(p.c_str(), 0666), 0);
      // The user keeps the file open under another name.
      ASSERT_EQ(link(p.c_str(), (keep + "/" + std::to_string(&c - cases) + name).c_str()), 0);
    }
    std::vector<std::string> words;
    for (const Command &k : COMMANDS) {
      if (strcmp(k.name, c.command) == 0) words = k.words(d, src);
    }
    if (strcmp(c.command, "show log") == 0) words.back() = "out_file=" + d + "/x.txt";
    run_result r = cli(words);
    EXPECT_EQ(r.status, 0) << r.out;
    for (const std::string &name : c.planted) {
      const std::string p = d + "/" + name;
      if (name.find(".txt") != std::string::npos) {
        EXPECT_NE(r.out.find("file(" + p + ") will be overwritten!\n"), std::string::npos) << name;
      }
      struct stat st{};
      ASSERT_EQ(lstat(p.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, 0u) << name;
      EXPECT_EQ(st.st_mode & 07777, 0640u) << name;
      EXPECT_NE(read_file(p), "planted") << name;
      EXPECT_EQ(read_file(keep + "/" + std::to_string(&c - cases) + name), "planted") << name;
    }
  }
}

// A link renamed over a fetched file right after it landed (the preloaded
// hook does it at once) is not followed by the decoder: the root-only file
// it points to is not decoded into the directory.
TEST_F(CtrlGetDirs, LinkSwappedOverAFetchedFileIsNotFollowed) {
  const std::string secret = made("secret", 0, 0700) + "/lastword.bin";
  write_file(secret, logw::lastword_svc(7));
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  const std::string d = made("sticky", 0, 01777) + "/dl";
  run_result r;
  {
    support::file_hooks hooks(support::file_hooks::settings{{"CORVEX_HOOK_SWAP_NAME", "lastword.bin"}, {"CORVEX_HOOK_SWAP_TARGET", secret}});
    r = cli({"c0", "get", "log", "path=" + d});
  }
  EXPECT_EQ(r.status, support::exit_of(-65544)) << r.out;
  struct stat st{};
  ASSERT_EQ(lstat((d + "/lastword.bin").c_str(), &st), 0);
  ASSERT_TRUE(S_ISLNK(st.st_mode)) << "the hook did not swap";
  EXPECT_EQ(read_file(d + "/log-lastword.txt").find("max core num:7"), std::string::npos);
}

}  // namespace

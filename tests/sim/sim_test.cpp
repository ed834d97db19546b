// The simulated controller: strict decoding of what the driver receives,
// state kept between invocations, the control program and the binaries.
#include <errno.h>
#include <fcntl.h>
#include <linux/bsg.h>
#include <scsi/sg.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "sim/sim_fw.h"
#include "tests/support/run.h"
#include "tests/support/sim_device.h"
#include "tests/support/sim_host.h"

namespace {

using support::SimHost;

// Without parameters, or a read of the drive list's first three entries.
struct raw_request : support::raw_request {
  explicit raw_request(uint8_t kind, uint16_t code = 0x502)
      : support::raw_request(kind, code, kind == 0xC2 ? std::vector<uint8_t>{0, 0, 3, 0, 0, 0, 0, 0}
                                                      : std::vector<uint8_t>{}) {}
};

class Firmware : public support::SimDevice {
 protected:
  int send(raw_request &r) {
    errno = 0;
    return host_ioctl(fd, SG_IO, &r.hdr);
  }
};

TEST_F(Firmware, WellFormedRequestsAreAnswered) {
  raw_request read(0xC2);
  ASSERT_EQ(send(read), 0);
  EXPECT_EQ(read.hdr.device_status, 0u);
  EXPECT_EQ(read.hdr.transport_status, 0u);
  EXPECT_EQ(read.page[0], 3);
  raw_request nodata(0xC0, 0x7fff);  // no handler has this code
  ASSERT_EQ(send(nodata), 0);
  EXPECT_EQ(nodata.hdr.device_status | nodata.hdr.transport_status << 8, 0x700u) << "unknown code";
  raw_request write(0xC1, 0x37);
  ASSERT_EQ(send(write), 0);
  EXPECT_EQ(journal().size(), 3u);
  EXPECT_EQ(host_ioctl(fd, SG_IO + 1, &read.hdr), -1) << "only SG_IO";
}

TEST_F(Firmware, MalformedRequestsAreRefusedLikeTheDriver) {
  expect_rejects = true;
  using mutate = std::function<void(raw_request &)>;
  const struct {
    const char *what;
    uint8_t kind;
    mutate change;
  } cases[] = {
      {"guard", 0xC2, [](raw_request &r) { r.hdr.guard = 'S'; }},
      {"subprotocol", 0xC2, [](raw_request &r) { r.hdr.subprotocol = 0; }},
      {"request_len", 0xC2, [](raw_request &r) { r.hdr.request_len = 136; }},
      {"max_response_len", 0xC2, [](raw_request &r) { r.hdr.max_response_len = 64; }},
      {"kernel time-out", 0xC2, [](raw_request &r) { r.hdr.timeout = 180000; }},
      {"zero time-out", 0xC0, [](raw_request &r) { r.put32(72, 0); r.hdr.timeout = 600000; }},
      {"flags", 0xC2, [](raw_request &r) { r.hdr.flags = 1; }},
      {"message code", 0xC2, [](raw_request &r) { r.put32(0, 2); }},
      {"reserved after the kind", 0xC2, [](raw_request &r) { r.block[9] = 1; }},
      {"reserved after the code", 0xC2, [](raw_request &r) { r.block[18] = 1; }},
      {"result word", 0xC2, [](raw_request &r) { r.put32(76, 1); }},
      {"tail of the block", 0xC2, [](raw_request &r) { r.block[143] = 1; }},
      {"lengths differ", 0xC2, [](raw_request &r) { r.put32(44, 2048); }},
      {"read with data out", 0xC2, [](raw_request &r) { r.hdr.dout_xfer_len = 4096; }},
      {"read without buffer", 0xC2, [](raw_request &r) { r.hdr.din_xferp = 0; }},
      {"inline past length", 0xC2, [](raw_request &r) { r.block[48 + 8] = 1; }},
      {"read with 25 params", 0xC2, [](raw_request &r) { r.put16(22, 25); }},
      {"no-data with data", 0xC0, [](raw_request &r) { r.put16(20, 8); r.put32(44, 8); }},
      {"no-data with din", 0xC0, [](raw_request &r) { r.hdr.din_xfer_len = 8; }},
      {"write as read", 0xC1, [](raw_request &r) { r.block[8] = 0xC2; }},
      {"unknown kind", 0xC0, [](raw_request &r) { r.block[8] = 0xC5; }},
      {"long params with inline bytes", 0xC1,
       [](raw_request &r) { r.block[8] = 0xC3; r.put16(22, 64); r.block[48] = 1; }},
      {"long params, short data", 0xC1, [](raw_request &r) { r.block[8] = 0xC3; r.put16(22, 60); }},
      {"output field set", 0xC2, [](raw_request &r) { r.hdr.device_status = 1; }},
  };
  for (const auto &c : cases) {
    raw_request r(c.kind);
    c.change(r);
    clear_journal();
    EXPECT_EQ(send(r), -1) << c.what;
    EXPECT_EQ(errno, EINVAL) << c.what;
    auto j = journal();
    ASSERT_EQ(j.size(), 1u) << c.what;
    EXPECT_NE(j[0].reject, "") << c.what;
  }
  // The long-parameter form itself is fine.
  raw_request ok(0xC1);
  ok.block[8] = 0xC3;
  ok.put16(22, 64);
  EXPECT_EQ(send(ok), 0);
}

TEST_F(Firmware, StateIsKeptBetweenRuns) {
  fault(0x502, "status", 0x2c1, nullptr, true);
  raw_request a(0xC2);
  ASSERT_EQ(send(a), 0);
  EXPECT_EQ(a.hdr.device_status | a.hdr.transport_status << 8, 0x2c1u);
  raw_request b(0xC2);
  ASSERT_EQ(send(b), 0);
  EXPECT_EQ(b.hdr.device_status | b.hdr.transport_status << 8, 0u) << "a one-shot fault is consumed";
  fault(-1, "errno", ETIMEDOUT);
  raw_request c(0xC0, 0x815);
  EXPECT_EQ(send(c), -1);
  EXPECT_EQ(errno, ETIMEDOUT);
  auto j = journal();
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[2].err, ETIMEDOUT);

  ASSERT_EQ(sim_advance_clock(root.c_str(), 3600), 0);
  json_object *st = sim_state_load(root.c_str());
  ASSERT_NE(st, nullptr);
  int64_t clock = json_object_get_int64(json_object_object_get(st, "clock"));
  json_object *c0 = json_object_array_get_idx(json_object_object_get(st, "controllers"), 0);
  json_object_object_add(json_object_object_get(c0, "pending"), "jbod", json_object_new_int(1));
  ASSERT_EQ(sim_state_save(root.c_str(), st), 0);
  json_object_put(st);
  ASSERT_EQ(sim_reboot(root.c_str()), 0);
  st = sim_state_load(root.c_str());
  c0 = json_object_array_get_idx(json_object_object_get(st, "controllers"), 0);
  EXPECT_EQ(json_object_get_int64(json_object_object_get(st, "clock")), clock);
  EXPECT_EQ(json_object_get_int(json_object_object_get(json_object_object_get(c0, "settings"), "jbod")), 1);
  EXPECT_EQ(json_object_object_length(json_object_object_get(c0, "pending")), 0);
  EXPECT_EQ(json_object_get_int(json_object_object_get(c0, "boots")), 1);
  json_object_put(st);
}

TEST_F(Firmware, DefaultFixture) {
  json_object *st = sim_state_load(root.c_str());
  ASSERT_NE(st, nullptr);
  json_object *ctrls = json_object_object_get(st, "controllers");
  ASSERT_EQ(json_object_array_length(ctrls), 2u);
  json_object *c0 = json_object_array_get_idx(ctrls, 0);
  json_object *drives = json_object_object_get(c0, "drives");
  ASSERT_EQ(json_object_array_length(drives), 40u);
  std::set<std::pair<int, int>> kinds;
  for (size_t i = 0; i < 40; ++i) {
    json_object *d = json_object_array_get_idx(drives, i);
    EXPECT_EQ(json_object_get_int(json_object_object_get(d, "enc")), 1);
    kinds.insert({json_object_get_int(json_object_object_get(d, "intf")),
                  json_object_get_int(json_object_object_get(d, "media"))});
  }
  // SAS, SATA and NVMe; HDD and SSD.
  EXPECT_TRUE(kinds.count({1, 0}) && kinds.count({1, 1}) && kinds.count({8, 0}) && kinds.count({8, 1}) &&
              kinds.count({10, 1}));
  json_object_put(st);
  // sysfs ids as sysfs writes them.
  std::ifstream v(root + "/sys/bus/pci/devices/0000:81:00.0/device");
  std::string text;
  std::getline(v, text);
  text += "\n";
  char want[16];
  snprintf(want, sizeof(want), "0x%04x\n", CORVEX_PCI_DEVICE1);
  EXPECT_EQ(text, want);
  std::ifstream q(root + "/sys/class/scsi_host/host3/can_queue");
  int can_queue = 0;
  EXPECT_TRUE(q >> can_queue);
  EXPECT_GT(can_queue, 0);
  EXPECT_EQ(std::filesystem::file_size(root + "/sys/block/sda/device/vpd_pg83"), 28u);
  EXPECT_TRUE(std::filesystem::exists(root + "/dev/sda2"));
  EXPECT_TRUE(std::filesystem::is_directory(root + "/var/tmp"));
  EXPECT_TRUE(std::filesystem::is_directory(root + "/opt/corvexcli"));
}

using support::run_prog;
using support::run_result;
using support::run_shell;

// corvexsim with the root after the command word: its exit status.
int corvexsim(const std::string &cmd, const std::string &root, const std::vector<std::string> &args = {}) {
  std::vector<std::string> argv{support::corvexsim_path(), cmd, root};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_prog(argv).status;
}

TEST_F(SimHost, ControlProgram) {
  ASSERT_EQ(corvexsim("create", root, {"single"}), 0);
  ASSERT_EQ(corvexsim("drives", root, {"0", "5"}), 0);
  ASSERT_EQ(corvexsim("fault", root, {"0x502", "reply=over_need", "once"}), 0);
  ASSERT_EQ(corvexsim("fault", root, {"any", "errno=ETIMEDOUT"}), 0);
  ASSERT_EQ(corvexsim("clock", root, {"60"}), 0);
  ASSERT_EQ(corvexsim("reboot", root), 0);
  json_object *s = sim_state_load(root.c_str());
  ASSERT_NE(s, nullptr);
  json_object *faults = json_object_object_get(s, "faults");
  ASSERT_EQ(json_object_array_length(faults), 2u);
  EXPECT_EQ(json_object_get_int(json_object_object_get(json_object_array_get_idx(faults, 0), "code")), 0x502);
  json_object *c0 = json_object_array_get_idx(json_object_object_get(s, "controllers"), 0);
  EXPECT_EQ(json_object_array_length(json_object_object_get(c0, "drives")), 5u);
  json_object_put(s);
  EXPECT_EQ(corvexsim("clear-faults", root), 0);
  run_result journal_run = run_prog({support::corvexsim_path(), "journal", root});
  EXPECT_EQ(journal_run.status, 0);
  EXPECT_EQ(journal_run.out + journal_run.err, "");
  EXPECT_NE(corvexsim("fault", root, {"0x502", "bogus=1"}), 0);
  EXPECT_NE(corvexsim("create", root, {"nosuchfixture"}), 0);
}

TEST(Binaries, SimToolStartsWithItsOwnRootAndRealToolHasNoSimulator) {
  char tmpl[] = "/tmp/corvex-sim-bin-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string root = std::string(tmpl) + "/fresh";
  const std::string created = "corvexcli-sim: " + root + " held no simulated host; created the default one there\n";
  run_result r = run_prog({support::sim_tool_path(), "--sim-root", root, "help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, created) << "the new host is told on standard error";
  EXPECT_TRUE(std::filesystem::exists(root + "/state.json")) << "a default root is made on first use";
  EXPECT_TRUE(std::filesystem::exists(root + "/dev/bsg/corvex3"));
  r = run_prog({support::sim_tool_path(), "--sim-root", root, "help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "") << "an existing host is used silently";
  EXPECT_NE(run_prog({support::sim_tool_path(), "--sim-root"}).status, 0);
  // Anywhere but first the option is refused, and no host is made.
  const std::string first = "corvexcli-sim: --sim-root DIR must come first, before the tool's words\n";
  for (const std::string &words : {"c0 show status --sim-root " + root + "/other", std::string("help --SIM-ROOT x"),
                                   "--sim-root " + root + " c0 --sim-root=" + root + "/other show status"}) {
    r = run_shell(support::sim_tool_path() + " " + words);
    EXPECT_EQ(r.status, 2) << words;
    EXPECT_EQ(r.out + r.err, first) << words;
  }
  EXPECT_FALSE(std::filesystem::exists(root + "/other"));
  std::error_code ec;
  std::filesystem::remove_all(tmpl, ec);
  // corvexcli links no simulator code.
  r = run_shell("nm -C " + support::tool_path() + " | grep -c -E 'sim_fw_ioctl|sim_install|fw_families'");
  EXPECT_EQ(r.out, "0\n");
}

TEST(EndToEnd, RealToolReportsNoController) {
  run_result r = support::run_tool({"c0", "show", "fw_version"});
  std::string out = r.out + r.err;
  EXPECT_NE(out.find("Status Code = -65559"), std::string::npos) << out;
  EXPECT_EQ(r.status, support::exit_of(-65559));
}

TEST_F(SimHost, DriveListThroughTheSimulatedTool) {
  run_result r = cli_line("c0 show pdlist");
  std::string out = r.out + r.err;
  EXPECT_EQ(r.status, 0) << out;
  EXPECT_NE(out.find("Total pd number is 40"), std::string::npos) << out;
  auto j = journal();
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0].u16(0), 0u);
  EXPECT_EQ(j[1].u16(0), 36u);
  EXPECT_EQ(j[1].u16(2), 36u);
}

// The README's examples are commands of today: each runs against a fresh
// root and none is an unsupported one.
TEST(FirstUse, ReadmeExamplesRun) {
  std::ifstream f(std::string(CORVEX_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(f.good());
  char tmpl[] = "/tmp/corvex-readme-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string root = std::string(tmpl) + "/host";
  std::string line;
  int count = 0;
  while (std::getline(f, line)) {
    if (line.rfind("    $S/", 0) != 0) continue;
    std::string cmd = line.substr(4);
    cmd = cmd.substr(0, cmd.find('#'));
    for (size_t at = cmd.find("/tmp/host"); at != std::string::npos; at = cmd.find("/tmp/host", at + 1)) {
      cmd.replace(at, 9, root);
    }
    run_result r = run_shell("S=" + std::string(CORVEX_BINARY_DIR) + "/sim; " + cmd);
    EXPECT_EQ(r.status, 0) << cmd << "\n" << r.out << r.err;
    EXPECT_EQ((r.out + r.err).find("Unsupported command."), std::string::npos) << cmd;
    count++;
  }
  EXPECT_GE(count, 5);
  std::error_code ec;
  std::filesystem::remove_all(tmpl, ec);
}

// The install target puts the tool, the simulator and its control program
// under the prefix, and they run from there.
TEST(FirstUse, InstallUnderAPrefix) {
  char tmpl[] = "/tmp/corvex-install-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string prefix = tmpl;
  run_result r = run_shell(std::string("cmake --install ") + CORVEX_BINARY_DIR + " --prefix " + prefix);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char *prog : {"corvexcli", "corvexcli-sim", "corvexsim"}) {
    EXPECT_EQ(access((prefix + "/bin/" + prog).c_str(), X_OK), 0) << prog;
  }
  r = run_prog({prefix + "/bin/corvexcli-sim", "--sim-root", prefix + "/host", "help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Status Code = 0 "), std::string::npos) << r.out;
  std::error_code ec;
  std::filesystem::remove_all(tmpl, ec);
}

}  // namespace

// The model takes the first handler of a code, so a second one written for
// the same code would never answer: each code has one.
TEST(FirmwareTable, EachAdminCodeHasOneHandler) {
  std::set<uint16_t> seen;
  for (size_t f = 0; f < fw_family_num; ++f) {
    for (size_t i = 0; i < fw_families[f].num; ++i) {
      uint16_t code = fw_families[f].rows[i].code;
      EXPECT_TRUE(seen.insert(code).second) << "admin code 0x" << std::hex << code << " has two handlers";
    }
  }
  EXPECT_GT(seen.size(), 100u);
}

// The simulated controller: strict decoding of what the driver receives,
// state kept between invocations, the control program and the binaries.
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <linux/bsg.h>
#include <scsi/sg.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "sim/fw_util.h"
#include "sim/sim_fw.h"
#include "tests/support/run.h"
#include "tests/support/sim_device.h"
#include "tests/support/sim_host.h"

namespace {

using support::SimHost;

// Without parameters, or a read of the drive list's first three entries.
struct raw_request : support::raw_request {
  // Only a read carries parameters. Its 8 bytes ask for the first three drive-list entries, and
  // 0x502 is the default code.
  explicit raw_request(uint8_t kind, uint16_t code = 0x502)
      : support::raw_request(kind, code, kind == 0xC2 ? std::vector<uint8_t>{0, 0, 3, 0, 0, 0, 0, 0}
                                                      : std::vector<uint8_t>{}) {}
};

class Firmware : public support::SimDevice {
 protected:
  // Clears errno so that the errno checked afterwards can come only from this ioctl.
  int send(support::raw_request &r) {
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
  // The full status is device_status in the low byte and transport_status in the next byte, so
  // 0x700 is transport 7 with device 0.
  EXPECT_EQ(nodata.hdr.device_status | nodata.hdr.transport_status << 8, 0x700u) << "unknown code";
  raw_request write(0xC1, 0x37);
  ASSERT_EQ(send(write), 0);
  // Each of the three requests is journaled, including the one with an unknown code. The ioctl
  // with a wrong request number below is checked only for its return value.
  EXPECT_EQ(journal().size(), 3u);
  EXPECT_EQ(host_ioctl(fd, SG_IO + 1, &read.hdr), -1) << "only SG_IO";
}

TEST_F(Firmware, MalformedRequestsAreRefusedLikeTheDriver) {
  expect_rejects = true;
  using mutate = std::function<void(raw_request &)>;
  // Each case starts from a well-formed request of its kind and changes one field. Within the
  // 144-byte block, byte 0 holds the message code, byte 8 the kind, bytes 20-21 the code, bytes
  // 22-23 the parameter count, bytes 44-47 the data length, inline parameters start at 48, and
  // bytes 72-75 hold the time-out.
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
    // Clearing the journal before each send leaves exactly one entry, the one for this request.
    clear_journal();
    EXPECT_EQ(send(r), -1) << c.what;
    EXPECT_EQ(errno, EINVAL) << c.what;
    auto j = journal();
    ASSERT_EQ(j.size(), 1u) << c.what;
    // A refusal is journaled with a non-empty reject reason.
    EXPECT_NE(j[0].reject, "") << c.what;
  }
  // The long-parameter form itself is fine.
  raw_request ok(0xC1);
  // Kind 0xC3 with 64 parameter bytes, sent as a 0xC1 request, with no inline bytes set.
  ok.block[8] = 0xC3;
  ok.put16(22, 64);
  EXPECT_EQ(send(ok), 0);
}

// Bytes [from, to) of a layout that must be zero.
struct span {
  // A half-open byte range within a layout.
  size_t from, to;
};

// A SCSI pass-through block in place of r's management block: same kind and
// buffers, enclosure 1 slot 0, the response buffer as the sense buffer.
void to_scsi(support::raw_request &r, const std::vector<uint8_t> &cdb) {
  // The kind is saved before the block is zeroed, so it carries over into the SCSI form.
  uint8_t kind = r.block[8];
  std::fill(std::begin(r.block), std::end(r.block), 0);
  // The block is laid out as follows: message code 1 at byte 0, response size at 16, CDB length at
  // 18, and code 0x51e at 20. The data buffer address at 32 and its length at 68 are set only for
  // reads and writes. Byte 48 is 1, the CDB goes at 72, the sense buffer address at 104, and the
  // time-out at 128.
  r.put32(0, 1);
  r.block[8] = kind;
  r.put16(16, sizeof(r.resp));
  r.block[18] = static_cast<uint8_t>(cdb.size());
  r.put16(20, 0x51e);
  if (kind == 0xC2) {
    r.put64(32, reinterpret_cast<uintptr_t>(r.page));
    r.put32(68, sizeof(r.page));
  } else if (kind == 0xC1) {
    r.put64(32, reinterpret_cast<uintptr_t>(r.data));
    r.put32(68, sizeof(r.data));
  }
  r.put16(48, 1);
  std::copy(cdb.begin(), cdb.end(), r.block + 72);
  r.put64(104, reinterpret_cast<uintptr_t>(r.resp));
  r.put32(128, 180000);
}

// A span covering every byte of one sg_io_v4 field, taken from its offset and size.
#define HDR_FIELD(f) span{offsetof(sg_io_v4, f), offsetof(sg_io_v4, f) + sizeof(sg_io_v4::f)}

// Every byte the model must find zero in every layout it decodes: the
// management block of each kind (with the inline bytes past the parameter
// length), the NVMe command form, the SCSI pass-through block of each kind
// (with the CDB bytes past its length) and the SG_IO header's fields. Each
// layout's well-formed request is answered; with any one of those bytes
// set it is refused as the driver refuses it.
TEST_F(Firmware, EveryReservedByteOfEveryLayoutIsRefused) {
  expect_rejects = true;
  // The zero ranges common to every management-block kind. Each layout below adds the inline bytes
  // past its own parameter length.
  const std::vector<span> admin = {{4, 8}, {9, 16}, {18, 20}, {24, 32}, {40, 44}, {76, 144}};
  const std::vector<span> scsi = {{4, 8}, {9, 16}, {19, 20}, {22, 32}, {40, 48}, {55, 68}, {112, 128}, {132, 144}};
  // Takes v by value, so the shared list is copied before the extra spans are appended.
  auto with = [](std::vector<span> v, std::initializer_list<span> more) {
    v.insert(v.end(), more);
    return v;
  };
  const struct {
    const char *what;
    uint8_t kind;
    uint16_t code;
    std::vector<uint8_t> param;
    std::function<void(support::raw_request &)> shape;  // the layout's well-formed request
    bool header;                                        // the bytes are the SG_IO header's
    std::vector<span> zero;
  } layouts[] = {
      {"read, 8 parameter bytes", 0xC2, 0x502, {0, 0, 3, 0, 0, 0, 0, 0}, nullptr, false, with(admin, {{56, 72}})},
      {"no data, 4 parameter bytes", 0xC0, 0x7fff, {1, 2, 3, 4}, nullptr, false, with(admin, {{52, 72}})},
      {"write, no parameters", 0xC1, 0x7fff, {}, nullptr, false, with(admin, {{48, 72}})},
      {"result, 24 parameter bytes", 0xC4, 0x7fff, std::vector<uint8_t>(24, 1), nullptr, false, admin},
      {"long parameters", 0xC1, 0x7fff, {},
       [](support::raw_request &r) {
         r.block[8] = 0xC3;
         r.put16(22, 64);
       },
       false, with(admin, {{48, 72}})},
      {"NVMe command record", 0xC1, 0x51f, std::vector<uint8_t>(8, 0),
       [](support::raw_request &r) {
         // Clears the code, data length, address and outgoing buffer, so that the only data
         // reference left is the record pointer at byte 48.
         r.put16(20, 0);
         r.put32(44, 0);
         r.put64(32, 0);
         r.hdr.dout_xfer_len = 0;
         r.hdr.dout_xferp = 0;
         r.put64(48, reinterpret_cast<uintptr_t>(r.page));  // the 72-byte record
       },
       false, with(admin, {{56, 72}})},
      {"SCSI read", 0xC2, 0x502, {}, [](support::raw_request &r) { to_scsi(r, {0x12, 0, 0, 0, 96, 0}); }, false,
       with(scsi, {{78, 104}})},
      {"SCSI no data", 0xC0, 0x502, {}, [](support::raw_request &r) { to_scsi(r, {0, 0, 0, 0, 0, 0}); }, false,
       with(scsi, {{78, 104}})},
      {"SCSI write, 10-byte CDB", 0xC1, 0x502, {},
       [](support::raw_request &r) { to_scsi(r, {0x55, 0x10, 0, 0, 0, 0, 0, 0, 64, 0}); }, false,
       with(scsi, {{82, 104}})},
      {"SG_IO header", 0xC2, 0x502, {0, 0, 3, 0, 0, 0, 0, 0}, nullptr, true,
       {HDR_FIELD(request_tag), HDR_FIELD(request_attr), HDR_FIELD(request_priority), HDR_FIELD(request_extra),
        HDR_FIELD(dout_iovec_count), HDR_FIELD(din_iovec_count), HDR_FIELD(flags), HDR_FIELD(usr_ptr),
        HDR_FIELD(spare_in), HDR_FIELD(driver_status), HDR_FIELD(transport_status), HDR_FIELD(device_status),
        HDR_FIELD(retry_delay), HDR_FIELD(info), HDR_FIELD(duration), HDR_FIELD(response_len),
        HDR_FIELD(din_resid), HDR_FIELD(dout_resid), HDR_FIELD(generated_tag), HDR_FIELD(spare_out)}},
  };
  size_t refused = 0;
  for (const auto &l : layouts) {
    // Applies the layout's shape if it has one. Otherwise the request stays as the raw_request
    // constructor built it.
    auto make = [&l](support::raw_request &r) {
      if (l.shape) l.shape(r);
    };
    support::raw_request ok(l.kind, l.code, l.param);
    make(ok);
    clear_journal();
    // Each layout's well-formed request must first be answered and journaled without a reject, so
    // that any later refusal comes from the one byte set.
    EXPECT_EQ(send(ok), 0) << l.what << ": the well-formed request";
    auto j = journal();
    ASSERT_EQ(j.size(), 1u) << l.what;
    EXPECT_EQ(j[0].reject, "") << l.what << ": the well-formed request";
    clear_journal();
    size_t cases = 0;
    for (const span &z : l.zero) {
      for (size_t at = z.from; at < z.to; ++at) {
        // Setting 0x01 and 0x80 checks the lowest and highest bit of each byte.
        for (uint8_t value : {0x01, 0x80}) {
          support::raw_request r(l.kind, l.code, l.param);
          make(r);
          uint8_t *bytes = l.header ? reinterpret_cast<uint8_t *>(&r.hdr) : r.block;
          // Guards the span lists themselves: a span that covers a byte the layout uses fails here
          // instead of being counted as a refusal.
          ASSERT_EQ(bytes[at], 0) << l.what << " byte " << at << " is not a zero byte of the layout";
          bytes[at] = value;
          EXPECT_EQ(send(r), -1) << l.what << ": byte " << at << " set to " << +value;
          EXPECT_EQ(errno, EINVAL) << l.what << ": byte " << at;
          ++cases;
        }
      }
    }
    j = journal();
    // One journal entry per mutated request.
    ASSERT_EQ(j.size(), cases) << l.what;
    for (size_t i = 0; i < j.size(); ++i) EXPECT_NE(j[i].reject, "") << l.what << ": case " << i;
    refused += cases;
  }
  // A floor on the number of cases, so that span lists shrinking by mistake would show.
  EXPECT_GT(refused, 2000u);
}

TEST_F(Firmware, StateIsKeptBetweenRuns) {
  // The last argument makes the fault one-shot. It changes the status of the first 0x502 request
  // only.
  fault(0x502, "status", 0x2c1, nullptr, true);
  raw_request a(0xC2);
  ASSERT_EQ(send(a), 0);
  EXPECT_EQ(a.hdr.device_status | a.hdr.transport_status << 8, 0x2c1u);
  raw_request b(0xC2);
  ASSERT_EQ(send(b), 0);
  EXPECT_EQ(b.hdr.device_status | b.hdr.transport_status << 8, 0u) << "a one-shot fault is consumed";
  // A code of -1 targets any request. Here the ioctl itself fails with errno ETIMEDOUT instead of
  // returning a status.
  fault(-1, "errno", ETIMEDOUT);
  raw_request c(0xC0, 0x815);
  EXPECT_EQ(send(c), -1);
  EXPECT_EQ(errno, ETIMEDOUT);
  auto j = journal();
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[2].err, ETIMEDOUT);

  // The test expects the reboot to keep the advanced clock, move the pending jbod value into
  // settings, empty pending and count one boot.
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
  // getline drops the newline, so one is added back to compare with the file's exact "0x%04x\n"
  // form.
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
  // The root follows the command word, then any further arguments.
  std::vector<std::string> argv{support::corvexsim_path(), cmd, root};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_prog(argv).status;
}

TEST_F(SimHost, ControlProgram) {
  ASSERT_EQ(corvexsim("create", root, {"single"}), 0);
  // Sets up 5 drives on controller 0 and two faults, one one-shot and one for any code. The reboot
  // must not drop either fault, since both are counted afterwards.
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
  // After clear-faults, the journal command prints nothing on either stream.
  EXPECT_EQ(journal_run.out + journal_run.err, "");
  // An unknown fault key and an unknown fixture name must both fail.
  EXPECT_NE(corvexsim("fault", root, {"0x502", "bogus=1"}), 0);
  EXPECT_NE(corvexsim("create", root, {"nosuchfixture"}), 0);
}

TEST(Binaries, SimToolStartsWithItsOwnRootAndRealToolHasNoSimulator) {
  char tmpl[] = "/tmp/corvex-sim-bin-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string root = std::string(tmpl) + "/fresh";
  const std::string created = "corvexcli-sim: " + root + " held no simulated host; created the default one there\n";
  // The first run creates the root and says so on standard error. The second run finds the root
  // and prints nothing.
  run_result r = run_prog({support::sim_tool_path(), "--sim-root", root, "help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, created) << "the new host is told on standard error";
  EXPECT_TRUE(std::filesystem::exists(root + "/state.json")) << "a default root is made on first use";
  EXPECT_TRUE(std::filesystem::exists(root + "/dev/bsg/corvex3"));
  r = run_prog({support::sim_tool_path(), "--sim-root", root, "help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "") << "an existing host is used silently";
  // The option without its directory argument fails.
  EXPECT_NE(run_prog({support::sim_tool_path(), "--sim-root"}).status, 0);
  // Anywhere but first the option is refused, and no host is made.
  const std::string first = "corvexcli-sim: --sim-root DIR must come first, before the tool's words\n";
  // Three misplaced forms are tried: the option after the tool's words, the option in another
  // case, and a second option later in the line. Each one exits with 2 and prints the same
  // message.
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
  // The real tool finds no controller and reports status -65559. exit_of maps that status to the
  // expected exit code.
  EXPECT_NE(out.find("Status Code = -65559"), std::string::npos) << out;
  EXPECT_EQ(r.status, support::exit_of(-65559));
}

TEST_F(SimHost, DriveListThroughTheSimulatedTool) {
  run_result r = cli_line("c0 show pdlist");
  std::string out = r.out + r.err;
  EXPECT_EQ(r.status, 0) << out;
  EXPECT_NE(out.find("Total pd number is 40"), std::string::npos) << out;
  auto j = journal();
  // The 40 drives are read in two requests. The second starts at entry 36, after a first page of
  // 36.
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
    // Only README lines indented four spaces and starting with "$S/" count as commands. The indent
    // is stripped and anything after '#' is dropped.
    if (line.rfind("    $S/", 0) != 0) continue;
    std::string cmd = line.substr(4);
    cmd = cmd.substr(0, cmd.find('#'));
    // Each "/tmp/host" (9 characters) is replaced by this test's private root. S is set to the
    // simulator binaries' directory for the shell.
    for (size_t at = cmd.find("/tmp/host"); at != std::string::npos; at = cmd.find("/tmp/host", at + 1)) {
      cmd.replace(at, 9, root);
    }
    run_result r = run_shell("S=" + std::string(CORVEX_BINARY_DIR) + "/sim; " + cmd);
    EXPECT_EQ(r.status, 0) << cmd << "\n" << r.out << r.err;
    EXPECT_EQ((r.out + r.err).find("Unsupported command."), std::string::npos) << cmd;
    count++;
  }
  // At least five commands must have run, so a change to the README's format cannot pass by
  // matching nothing.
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
    // Each of the three programs must be executable under prefix/bin.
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
  // A lower bound on the table's size, so the uniqueness check cannot pass on an empty or
  // truncated table.
  EXPECT_GT(seen.size(), 100u);
}

// A state text of "hex:" and whole bytes stands for those bytes (NUL and
// 0xff among them), cut to the field; anything else for itself.
TEST(StateText, HexFormStandsForRawBytes) {
  struct row {
    const char *text;
    size_t width;
    std::string bytes;
  };
  // An odd digit count, a non-hex digit or an uppercase prefix keeps the text as it is. The width
  // cuts both forms, and "hex:" alone gives zero bytes.
  const row rows[] = {
      {"hex:411b07ff00", 8, std::string("A\x1b\x07\xff\0", 5)},
      {"hex:41FF42", 8, "A\xff" "B"},
      {"hex:41424344", 2, "AB"},
      {"hex:", 8, ""},
      {"hex:4", 8, "hex:4"},
      {"hex:zz", 8, "hex:zz"},
      {"HEX:41", 8, "HEX:41"},
      {"plain", 3, "pla"},
      {"plain", 16, "plain"},
  };
  for (const row &r : rows) {
    uint8_t out[16] = {};
    // The returned count is the number of bytes written, so embedded NUL bytes are compared too.
    size_t n = fw_text_bytes(r.text, out, r.width);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(out), n), r.bytes) << r.text;
  }
}

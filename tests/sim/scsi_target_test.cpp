// The simulated SCSI target: CDBs in, data, status and sense out, checked
// against SPC and SBC; its log pages decoded by sg_logs from sg3-utils.
#include <gtest/gtest.h>
#include <json-c/json.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "sim/scsi_target.h"
#include "tests/support/run.h"

namespace {

// Owns one drive description parsed from JSON, released with json_object_put at the end of the
// test's scope.
struct drive_obj {
  json_object *d;
  explicit drive_obj(const char *json) : d(json_tokener_parse(json)) {}
  ~drive_obj() { json_object_put(d); }
};

// The temperature and media error count here are what the sg_logs test finds in the decoded pages.
constexpr const char *kDisk =
    R"({"enc":1,"slot":0,"did":0,"intf":1,"media":0,"model":"HXS4000S12 SAS 4TB","firmware":"HX04",)"
    R"("temperature":35,"power_on_hours":1200,"media_errors":3})";

struct run {
  uint8_t status;
  std::vector<uint8_t> data;
  std::vector<uint8_t> sense;
};

// The buffer starts filled with 0xA5, but only the first din_done bytes are kept, so filler never
// reaches the checks; a zero length passes no buffer.
run exec(json_object *d, std::vector<uint8_t> cdb, size_t len = 4096) {
  std::vector<uint8_t> buf(len, 0xA5);
  scsi_target_io io = {};
  io.cdb = cdb.data();
  io.cdb_len = cdb.size();
  io.din = len > 0 ? buf.data() : nullptr;
  io.din_len = len;
  run r;
  r.status = scsi_target_exec(d, &io);
  r.data.assign(buf.begin(), buf.begin() + static_cast<long>(io.din_done));
  r.sense.assign(io.sense, io.sense + io.sense_len);
  return r;
}

// Reads a big-endian 16-bit field, the way SCSI lengths are stored.
unsigned be16(const std::vector<uint8_t> &b, size_t off) { return static_cast<unsigned>(b[off] << 8 | b[off + 1]); }

// Commands and what a disk answers: status, sense key and code, bytes.
struct cdb_case {
  const char *what;
  std::vector<uint8_t> cdb;
  uint8_t status;
  uint8_t asc;      // CHECK CONDITION only
  size_t data_len;  // GOOD only; 0 = not checked
};

// A refusal must be CHECK CONDITION (status 2) with 18 bytes of fixed-format sense (0x70), key
// ILLEGAL REQUEST (5) and no data; asc 0x20 marks an invalid opcode, including a CDB length the
// opcode does not have, and 0x24 an invalid CDB field. An allocation length of 0x2000 exceeds the
// 4096-byte buffer and is refused.
TEST(ScsiTarget, CommandsAndRefusals) {
  drive_obj disk(kDisk);
  const cdb_case cases[] = {
      {"inquiry 36", {0x12, 0, 0, 0, 36, 0}, 0, 0, 36},
      {"inquiry 64", {0x12, 0, 0, 0, 64, 0}, 0, 0, 64},
      {"inquiry page code without EVPD", {0x12, 0, 0x80, 0, 36, 0}, 2, 0x24, 0},
      {"vpd 0x86", {0x12, 1, 0x86, 0, 64, 0}, 0, 0, 64},
      {"vpd unknown", {0x12, 1, 0x99, 0, 64, 0}, 2, 0x24, 0},
      {"inquiry as ten bytes", {0x12, 0, 0, 0, 36, 0, 0, 0, 0, 0}, 2, 0x20, 0},
      {"mode sense 6 IEC", {0x1a, 0, 0x1c, 0, 64, 0}, 0, 0, 24},
      {"mode sense 10 control", {0x5a, 0, 0x0a, 0, 0, 0, 0, 0, 64, 0}, 0, 0, 28},
      {"mode sense 6 unknown page", {0x1a, 0, 0x01, 0, 64, 0}, 2, 0x24, 0},
      {"log sense 0", {0x4d, 0, 0x40, 0, 0, 0, 0, 0, 252, 0}, 0, 0, 0},
      {"log sense page not kept", {0x4d, 0, 0x58, 0, 0, 0, 0, 0x10, 0, 0}, 2, 0x24, 0},
      {"log sense parameter pointer", {0x4d, 0, 0x42, 0, 0, 0, 1, 0, 252, 0}, 2, 0x24, 0},
      {"log sense beyond the buffer", {0x4d, 0, 0x42, 0, 0, 0, 0, 0x20, 0, 0}, 2, 0x24, 0},
      {"request sense", {0x03, 0, 0, 0, 18, 0}, 0, 0, 18},
      {"defects (12)", {0xb7, 0x0c, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0}, 0, 0, 8},
      {"defects (10), bits in byte 2", {0x37, 0, 0x0c, 0, 0, 0, 0, 0, 4, 0}, 0, 0, 4},
      {"defects (10), bits in byte 1", {0x37, 0x0c, 0, 0, 0, 0, 0, 0, 4, 0}, 2, 0x24, 0},
      {"control byte set", {0x00, 0, 0, 0, 0, 1}, 2, 0x24, 0},
      {"unknown opcode", {0x4c, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2, 0x20, 0},
  };
  for (const cdb_case &c : cases) {
    SCOPED_TRACE(c.what);
    run r = exec(disk.d, c.cdb);
    ASSERT_EQ(r.status, c.status);
    if (c.status == 2) {
      ASSERT_EQ(r.sense.size(), 18u);
      EXPECT_EQ(r.sense[0], 0x70);
      EXPECT_EQ(r.sense[2], 0x05);
      EXPECT_EQ(r.sense[12], c.asc);
      EXPECT_TRUE(r.data.empty());
    } else {
      EXPECT_TRUE(r.sense.empty());
      // A zero data_len leaves the amount unchecked, as for the log page 0 case, whose length
      // follows the page list.
      if (c.data_len != 0) {
        EXPECT_EQ(r.data.size(), c.data_len);
      }
    }
  }
}

TEST(ScsiTarget, AllocationBeyondBufferRefused) {
  drive_obj disk(kDisk);
  // The CDB asks for 0x1000 = 4096 bytes while the buffer holds 252, so the target refuses instead
  // of returning less.
  run r = exec(disk.d, {0x4d, 0, 0x40, 0, 0, 0, 0, 0x10, 0, 0}, 252);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.sense[12], 0x24);
}

TEST(ScsiTarget, InquiryAndModePages) {
  drive_obj disk(kDisk);
  run inq = exec(disk.d, {0x12, 0, 0, 0, 36, 0});
  EXPECT_EQ(inq.data[0], 0x00);      // direct access
  EXPECT_EQ(inq.data[2] & 7, 6);     // SPC-4
  // Bytes 16-31 are the 16-character product field, so the model is cut to its first 16
  // characters.
  EXPECT_EQ(std::string(inq.data.begin() + 16, inq.data.begin() + 32), "HXS4000S12 SAS 4");
  // MODE SENSE (6): 4-byte header, 8-byte block descriptor, then the page.
  run ms6 = exec(disk.d, {0x1a, 0, 0x1c, 0, 64, 0});
  // The mode data length counts every byte after itself, hence +1; byte 3 announces the 8-byte
  // block descriptor, so the page starts at 4 + 8 = 12.
  EXPECT_EQ(ms6.data[0] + 1u, ms6.data.size());
  EXPECT_EQ(ms6.data[3], 8);
  EXPECT_EQ(ms6.data[12] & 0x3f, 0x1c);
  // MODE SENSE (10) without block descriptors: the page at 8.
  run ms10 = exec(disk.d, {0x5a, 0x08, 0x0a, 0, 0, 0, 0, 0, 64, 0});
  // The 0x08 in CDB byte 1 sets DBD; the length excludes its own two bytes, the descriptor length
  // at 6 is 0, and offset 18 is byte 10 of the control page at 8.
  EXPECT_EQ(be16(ms10.data, 0) + 2u, ms10.data.size());
  EXPECT_EQ(be16(ms10.data, 6), 0u);
  EXPECT_EQ(ms10.data[8], 0x0a);
  EXPECT_EQ(be16(ms10.data, 18), 5400u);  // extended self-test seconds
}

TEST(ScsiTarget, SupportedPagesAndSubpages) {
  drive_obj disk(kDisk);
  run p = exec(disk.d, {0x4d, 0, 0x40, 0, 0, 0, 0, 0, 252, 0});
  ASSERT_GE(p.data.size(), 4u);
  // The page length excludes the 4-byte header.
  EXPECT_EQ(be16(p.data, 2) + 4u, p.data.size());
  std::vector<uint8_t> codes(p.data.begin() + 4, p.data.end());
  EXPECT_EQ(codes, (std::vector<uint8_t>{0x00, 0x02, 0x03, 0x05, 0x06, 0x07, 0x08, 0x0d, 0x0e, 0x10, 0x15, 0x2f,
                                         0x37, 0x3e}));
  run s = exec(disk.d, {0x4d, 0, 0x40, 0xff, 0, 0, 0, 0x10, 0, 0});
  EXPECT_EQ(s.data[0], 0x40);  // SPF
  EXPECT_EQ(s.data[1], 0xff);
  // With subpage 0xff the list holds page/subpage pairs, so its length is even; the scan looks for
  // page 0x15 subpage 1.
  EXPECT_EQ(be16(s.data, 2) % 2, 0u);
  bool pending = false;
  for (size_t i = 4; i + 1 < s.data.size(); i += 2) pending = pending || (s.data[i] == 0x15 && s.data[i + 1] == 1);
  EXPECT_TRUE(pending);
  // A drive that ignores the subpage field answers page 0 itself.
  drive_obj old(R"({"enc":1,"slot":0,"scsi":{"subpages":0}})");
  EXPECT_EQ(exec(old.d, {0x4d, 0, 0x40, 0xff, 0, 0, 0, 0x10, 0, 0}).data,
            exec(old.d, {0x4d, 0, 0x40, 0, 0, 0, 0, 0x10, 0, 0}).data);
}

TEST(ScsiTarget, StateChangesAnswers) {
  // These options change answers: mode_sense6 0 makes the 6-byte MODE SENSE an invalid opcode
  // while the 10-byte one still works, rdd12 0 refuses READ DEFECT DATA (12), page 0x2f set empty
  // is refused, page 0x11 returns the given bytes verbatim, and fail makes REQUEST SENSE (opcode
  // 03) report key 2 with asc 4 and ascq 1 in sense byte 13.
  drive_obj d(R"({"enc":1,"slot":0,"scsi":{"mode_sense6":0,"rdd12":0,"pages":{"2f":"","11":"110000080001030400000000"},)"
              R"("fail":{"03":{"key":2,"asc":4,"ascq":1}}}})");
  EXPECT_EQ(exec(d.d, {0x1a, 0, 0x1c, 0, 64, 0}).sense[12], 0x20);
  EXPECT_EQ(exec(d.d, {0x5a, 0, 0x1c, 0, 0, 0, 0, 0, 64, 0}).status, 0);
  EXPECT_EQ(exec(d.d, {0xb7, 0x0c, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0}).status, 2);
  // CDB byte 2 carries the page control bits above the page code, so 0x6f asks for page 0x2f and
  // 0x51 for page 0x11.
  EXPECT_EQ(exec(d.d, {0x4d, 0, 0x6f, 0, 0, 0, 0, 0, 252, 0}).status, 2);
  run ss = exec(d.d, {0x4d, 0, 0x51, 0, 0, 0, 0, 0x10, 0, 0});
  EXPECT_EQ(ss.data, (std::vector<uint8_t>{0x11, 0, 0, 8, 0, 1, 3, 4, 0, 0, 0, 0}));
  run rs = exec(d.d, {0x03, 0, 0, 0, 18, 0});
  EXPECT_EQ(rs.status, 2);
  EXPECT_EQ(rs.sense[2], 2);
  EXPECT_EQ(rs.sense[13], 1);
}

// sg_logs decodes the target's pages as SPC defines them.
std::string sg_logs_of(json_object *d, uint8_t page, uint8_t subpage) {
  uint8_t buf[4096];
  size_t n = scsi_target_log_page(d, page, subpage, buf, sizeof(buf));
  std::string dir = support::make_temp_dir();
  std::string file = dir + "/page.bin";
  support::write_file(file, std::string(reinterpret_cast<char *>(buf), n));
  support::run_result r = support::run_prog({"/usr/bin/sg_logs", "--raw", "--in=" + file});
  support::remove_tree(dir);
  return r.out;
}

TEST(ScsiTarget, PagesDecodedBySgLogs) {
  // Skips where sg_logs is not executable at that path; the checks search the decoded text for
  // values such as kDisk's 35 C and 3 media errors.
  if (access("/usr/bin/sg_logs", X_OK) != 0) GTEST_SKIP() << "sg_logs (sg3-utils) is not installed";
  drive_obj disk(kDisk);
  EXPECT_NE(sg_logs_of(disk.d, 0x0d, 0).find("Current temperature = 35 C"), std::string::npos)
      << sg_logs_of(disk.d, 0x0d, 0);
  EXPECT_NE(sg_logs_of(disk.d, 0x0d, 0).find("Reference temperature = 68 C"), std::string::npos);
  std::string ss = sg_logs_of(disk.d, 0x0e, 0);
  EXPECT_NE(ss.find("2024"), std::string::npos) << ss;
  EXPECT_NE(ss.find("37"), std::string::npos);
  std::string err = sg_logs_of(disk.d, 0x03, 0);
  EXPECT_NE(err.find("Total uncorrected errors = 3"), std::string::npos) << err;
  std::string bg = sg_logs_of(disk.d, 0x15, 0);
  EXPECT_NE(bg.find("72017"), std::string::npos) << bg;  // power-on minutes
}

}  // namespace

// Message index files: header checks, unpacking against python3's gzip,
// the temporary texts of a run and the grammar of index lines.
#include <fcntl.h>
#include <unistd.h>

#include "cli/cli_util.h"
#include "decode/log_index.h"
#include "tests/support/capture.h"
#include "tests/decode/log_fixture.h"

using support::capture_stdout;

namespace {

// Version parts that write_index puts in each index header; the nandlog test reads them back as 1
// and 4 in the first four slots.
const uint16_t VER[4] = {1, 2, 3, 4};
const char TEXT[] =
    "main.c:1f:0x20:LOG_INFO(\"disk %u ready\\n\");\n"
    "oper.c:5:100:OPER_LOG(INFO, 3, 7U, \"vd %u created\\n\");\n";

class IndexTest : public LogDirTest {};

TEST_F(IndexTest, HeaderChecksAndTheirWarnings) {
  struct Case {
    const char *name;
    std::string bytes;
    int ret;
    const char *message;
  };
  // A valid header is 16 bytes whose first byte is 7, followed by the two gzip magic bytes 0x1f
  // 0x8b; shorter files fail before the magic is checked.
  std::string good(16, '\0');
  good[0] = 7;
  // With the magic bytes swapped, the warning shows the two bytes read as a little-endian value,
  // so "\x1e\x8b" reports 0x8b1e.
  const Case cases[] = {
      {"missing", "", -65544, "[warning] open indexfile(%s) failed\n"},
      {"short", std::string(10, 'a'), -65552, "[error] read indexfile(%s) index header failed\n"},
      {"no_body", std::string(16, 'a'), -65552, "[error] read gzfile(%s) header failed\n"},
      {"bad_magic", std::string(16, 'a') + "\x1e\x8b", -65552,
       "[warning] read gzfile(%s) header(0x8b1e) checkfailed\n"},
      {"good", good + "\x1f\x8b", 0, ""},
  };
  for (const Case &c : cases) {
    std::string p = path(c.name);
    if (strcmp(c.name, "missing") != 0) write_file(p, c.bytes);
    log_index_header hdr{};
    int ret = 1;
    // The run is null here; each message goes to stdout and is compared after its %s is replaced
    // by the file's path.
    std::string out = capture_stdout([&] { ret = log_read_index_header(nullptr, p.c_str(), &hdr); });
    EXPECT_EQ(ret, c.ret) << c.name;
    std::string expect = c.message;
    size_t at = expect.find("%s");
    if (at != std::string::npos) expect.replace(at, 2, p);
    EXPECT_EQ(out, expect) << c.name;
    if (ret == 0) {
      // log_index_version answers the 7 stored in the header's first byte.
      EXPECT_EQ(log_index_version(&hdr), 7u);
    }
  }
}

TEST_F(IndexTest, UnpacksWhatPythonCompressedAndRemovesTheStagingFile) {
  std::string text;
  // Four hundred distinct lines give a body long enough to be cut short at a byte count in the
  // next case.
  for (int i = 0; i < 400; i++) text += "f" + std::to_string(i) + ".c:" + std::to_string(i) + ":1:\"x\"\n";
  write_index(path("ap_index.gz"), VER, text);
  EXPECT_EQ(log_unpack_index_file(path("ap_index.gz").c_str(), path("out.txt").c_str()), 0);
  EXPECT_EQ(read_file(path("out.txt")), text);
  // The unpack stages the gzip body in var/tmp and must remove that file whether the body is whole
  // or not.
  EXPECT_TRUE(var_tmp_files().empty());

  // Cut short: what can be read is kept and counts as success.
  write_index(path("cut_ap_index.gz"), VER, text, 300);
  EXPECT_EQ(log_unpack_index_file(path("cut_ap_index.gz").c_str(), path("cut.txt").c_str()), 0);
  std::string cut = read_file(path("cut.txt"));
  EXPECT_LT(cut.size(), text.size());
  // The truncated output must be an exact prefix of the full text, not merely shorter.
  EXPECT_EQ(text.compare(0, cut.size(), cut), 0);

  // Direct gunzip of a plain gzip file.
  std::string gz = path("plain.gz");
  // Dropping the 16-byte index header leaves a plain gzip stream for log_gunzip_file.
  write_file(gz, read_file(path("ap_index.gz")).substr(16));
  EXPECT_EQ(log_gunzip_file(gz.c_str(), path("g.txt").c_str()), 0);
  EXPECT_EQ(read_file(path("g.txt")), text);
  // A missing input fails with the same code as the unreadable header cases above.
  EXPECT_EQ(log_gunzip_file(path("none.gz").c_str(), path("g2.txt").c_str()), -65552);
}

TEST_F(IndexTest, RefusesBodiesOutOfSize) {
  // A header with no body at all is refused.
  std::string hdr(16, '\0');
  write_file(path("only_header"), hdr);
  capture_stdout([&] {
    EXPECT_EQ(log_unpack_index_file(path("only_header").c_str(), path("o1").c_str()), -65552);
  });
  // Two magic bytes plus LOG_INDEX_BODY_MAX - 1 bytes make a body one byte over the limit, which
  // is refused and leaves no staging file.
  std::string big = hdr + "\x1f\x8b" + std::string(LOG_INDEX_BODY_MAX - 1, 'z');
  write_file(path("big"), big);
  EXPECT_EQ(log_unpack_index_file(path("big").c_str(), path("o2").c_str()), -65552);
  EXPECT_TRUE(var_tmp_files().empty());
}

TEST_F(IndexTest, PreparesBothTextsFromEitherName) {
  write_index(path("x_ap_index.gz"), VER, "ap text\n");
  write_index(path("x_imu_index.gz"), VER, "imu text\n");
  // Given only the imu name, both texts are unpacked, each into the run's own descriptor.
  ASSERT_EQ(log_prepare_index_files(run_.get(), path("x_imu_index.gz").c_str()), 0);
  EXPECT_EQ(read_fd(run_->imu_index_tmp_fd), "imu text\n");
  EXPECT_EQ(read_fd(run_->ap_index_tmp_fd), "ap text\n");
  EXPECT_EQ(std::string(run_->ap_index_tmp_path).find(dir_ + "/var/tmp/ap_index_"), 0u);
  // In use through their descriptors, the texts have no name a killed run
  // could leave behind.
  EXPECT_TRUE(var_tmp_files().empty());
  // The temporary path is already unlinked while its descriptor stays open.
  EXPECT_NE(access(run_->ap_index_tmp_path, F_OK), 0);
  log_remove_index_files(run_.get());
  // Removing the texts also resets each descriptor to -1, so a later prepare starts clean.
  EXPECT_EQ(run_->ap_index_tmp_fd, -1);
  EXPECT_TRUE(var_tmp_files().empty());

  EXPECT_EQ(log_prepare_index_files(run_.get(), path("x_ap_index.gz").c_str()), 0);
  EXPECT_EQ(read_fd(run_->ap_index_tmp_fd), "ap text\n");
  EXPECT_EQ(read_fd(run_->imu_index_tmp_fd), "imu text\n");
  log_remove_index_files(run_.get());

  // A name that is neither an ap nor an imu index is refused.
  EXPECT_EQ(log_prepare_index_files(run_.get(), path("x_log.gz").c_str()), -65544);
  remove(path("x_ap_index.gz").c_str());
  // With the ap index deleted, preparing from the imu name fails because both texts are needed;
  // the warning is captured.
  capture_stdout([&] {
    EXPECT_EQ(log_prepare_index_files(run_.get(), path("x_imu_index.gz").c_str()), -65544);
  });
  // Cleanup after a failed prepare must still leave nothing in var/tmp.
  log_remove_index_files(run_.get());
  EXPECT_TRUE(var_tmp_files().empty());
}

TEST_F(IndexTest, NandlogVersionsOfBothIndexFiles) {
  const uint16_t other[4] = {5, 6, 7, 8};
  write_index(path("ap_index.gz"), VER, "a\n");
  write_index(path("imu_index.gz"), other, "b\n");
  uint8_t versions[32] = {};
  // The 32-byte buffer holds sixteen 16-bit parts: the ap versions land in slots 0 to 3 and the
  // imu versions in slots 8 to 11.
  ASSERT_EQ(nandlog_prepare_index_files(run_.get(), path("nandlog.bin").c_str(), versions), 0);
  uint16_t got[16];
  memcpy(got, versions, sizeof(got));
  EXPECT_EQ(got[0], 1);
  EXPECT_EQ(got[3], 4);
  EXPECT_EQ(got[8], 5);
  EXPECT_EQ(got[11], 8);
  EXPECT_EQ(read_fd(run_->imu_index_tmp_fd), "b\n");
}

// The file id is hex and must fit 16 bits (10000 hex fails); the line number takes C prefixes, so
// 010 is 8 and 0x20 is 32, and must be at most 65535; both fields must end in a colon and carry no
// sign.
TEST(IndexLine, Grammar) {
  struct Case {
    const char *line;
    int ret;
    uint16_t id, num;
  };
  const Case cases[] = {
      {"main.c:1f:0x20:LOG(\"x\")", 0, 31, 32},
      {"a.c:ffff:65535:\"x\"", 0, 0xFFFF, 65535},
      {"a.c:0:010:\"x\"", 0, 0, 8},
      {"a.c:A:9:", 0, 10, 9},
      {"a.c:10000:1:\"x\"", -65552, 0, 0},
      {"a.c:1:65536:\"x\"", -65552, 0, 0},
      {"no colon at all", -65552, 0, 0},
      {"a.c:", -65552, 0, 0},
      {"a.c:zz:1:", -65552, 0, 0},
      {"a.c:1f 2:", -65552, 0, 0},
      {"a.c:1f:2", -65552, 0, 0},
      {"a.c:1f:-2:", -65552, 0, 0},
      {"a.c:-1:2:", -65552, 0, 0},
      {"a.c:1f:99999999999999999999999:", -65552, 0, 0},
  };
  for (const Case &c : cases) {
    uint16_t id = 0, num = 0;
    EXPECT_EQ(log_parse_index_line(c.line, &id, &num), c.ret) << c.line;
    if (c.ret == 0) {
      EXPECT_EQ(id, c.id) << c.line;
      EXPECT_EQ(num, c.num) << c.line;
    }
  }
}

// The third OPER_LOG argument is the operation number: U and L suffixes and hex are read (0x10L is
// 16), it must fit 16 bits, and another argument must follow it.
TEST(IndexLine, OperationNumberAndMessage) {
  struct Case {
    const char *line;
    int ret;
    uint16_t num;
  };
  const Case cases[] = {
      {"o.c:5:100:OPER_LOG(INFO, 3, 7U, \"x\")", 0, 7},
      {"o.c:5:100:OPER_LOG(INFO, 3, 0x10L, \"x\")", 0, 16},
      {"o.c:5:100:OPER_LOG(INFO, 3, 9, \"x\")", 0, 9},
      {"o.c:5:100:OPER_LOG(INFO, 3, 65536U, \"x\")", -65552, 0},
      {"o.c:5:100:OPER_LOG(INFO, 3, 7)", -65552, 0},
      {"o.c:5:100:OPER_LOG(INFO 3)", -65552, 0},
      {"o.c:5:100:OPER_LOG(INFO, 3,", -65552, 0},
      {"o.c:5:100:OPER_LOG(INFO, 3, x, \"x\")", -65552, 0},
  };
  for (const Case &c : cases) {
    uint16_t num = 0;
    EXPECT_EQ(log_parse_oper_num(c.line, &num), c.ret) << c.line;
    if (c.ret == 0) {
      EXPECT_EQ(num, c.num) << c.line;
    }
  }
  const char *start = nullptr;
  size_t len = 0;
  // The message runs from the first quote after the third colon to the last quote, so inner quotes
  // and commas stay in it.
  ASSERT_EQ(log_index_message("a:1:2:P(\"x %u\", \"y\")", &start, &len), 0);
  EXPECT_EQ(std::string(start, len), "x %u\", \"y");
  EXPECT_EQ(log_index_message("\"a:1:2:\"", &start, &len), -22);  // position 0 is not a quote
  // An empty quoted message is refused, as is a single quote with nothing closing it.
  EXPECT_EQ(log_index_message("a:1:2:\"\"", &start, &len), -22);
  EXPECT_EQ(log_index_message("a:1:2:\"", &start, &len), -22);
  EXPECT_EQ(log_index_message("", &start, &len), -22);
}

}  // namespace

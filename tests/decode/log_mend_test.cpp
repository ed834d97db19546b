// Log decoding where it once went wrong: an index text that unpacks past
// its cap is refused and leaves nothing in /var/tmp; an item that fails
// ends its file (no later area, no operation log), while an unreadable area
// header only skips its area.
#include <sys/stat.h>
#include <zlib.h>

#include "cli/cli_util.h"
#include "tests/decode/log_gen.h"
#include "tests/decode/log_items_fixture.h"
#include "tests/support/capture.h"

using support::capture_stdout;

namespace {

// An index file whose text is `size` bytes of repeated index lines: a small
// gzip body, whatever the size.
std::string index_of_size(uint64_t size) {
  std::string out(16, '\0');
  z_stream zs{};
  EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY), Z_OK);
  std::string piece;
  while (piece.size() < 65536) piece += "pad.c:1:1:P(\"padding line of the index\\n\");\n";
  std::string gz;
  char buf[65536];
  uint64_t left = size;
  do {
    size_t n = left < piece.size() ? static_cast<size_t>(left) : piece.size();
    left -= n;
    zs.next_in = reinterpret_cast<Bytef *>(piece.data());
    zs.avail_in = static_cast<uInt>(n);
    int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      zs.next_out = reinterpret_cast<Bytef *>(buf);
      zs.avail_out = sizeof(buf);
      deflate(&zs, flush);
      gz.append(buf, sizeof(buf) - zs.avail_out);
    } while (zs.avail_out == 0);
  } while (left > 0);
  deflateEnd(&zs);
  return out + gz;
}

uint64_t size_of(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : UINT64_MAX;
}

using CapTest = LogRunTest;

TEST_F(CapTest, IndexTextPastTheCapIsRefusedAndLeavesNothingInVarTmp) {
  struct Case {
    uint64_t size;
    int result;
  };
  const Case cases[] = {{LOG_INDEX_TEXT_MAX, 0}, {LOG_INDEX_TEXT_MAX + 1, -65552}};
  write_file(path("imu_index.gz"), loggen::make_index_file("imu.c:4:40:P(\"imu %u\\n\");\n"));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    std::string body = index_of_size(c.size);
    ASSERT_LE(body.size() - 16, LOG_INDEX_BODY_MAX) << "a small body, within the compressed limit";
    write_file(path("ap_index.gz"), body);
    int r = 1;
    std::string out =
        capture_stdout([&] { r = log_prepare_index_files(run_.get(), path("ap_index.gz").c_str()); });
    EXPECT_EQ(r, c.result);
    if (c.result != 0) {
      EXPECT_NE(out.find("unpacks to more than 64 MiB, refused"), std::string::npos) << out;
      // Nothing past the cap was written, and the text written is gone.
      EXPECT_EQ(size_of(run_->ap_index_tmp_fd), 0u);
    } else {
      EXPECT_EQ(size_of(run_->ap_index_tmp_fd), c.size);
    }
    log_remove_index_files(run_.get());
    EXPECT_TRUE(var_tmp_files().empty());
  }
  // Through the decode of a pair: the failure, empty outputs, no text left.
  loggen::index_text imu = loggen::make_index(1, 10);
  loggen::log_pair p = loggen::make_pair_files(2, imu, imu, 50);
  write_file(path("ap.bin"), p.ap_bin);
  write_file(path("imu.bin"), p.imu_bin);
  int r = 1;
  capture_stdout(
      [&] { r = log_parse_ap_imu_files(run_.get(), path("ap.bin").c_str(), "", path("log.txt").c_str()); });
  EXPECT_EQ(r, -65552);
  EXPECT_EQ(read_file(path("log-flash.txt")), "");
  EXPECT_TRUE(var_tmp_files().empty());
}

const char FW[] = "************************AP FIRMWARE LOG**********************\n";
const char OPER[] = "************************AP OPER LOG**************************\n";
const char VERSION_LINE[] = "mgmt_ver[1.2.3.4] == index_ver[1.2.3.4]\n";
const char DATE[] = "[2026-01-01 00:00:00.000]";

log_item at(uint32_t index, uint16_t fid, uint16_t line, uint32_t arg = 0) {
  const uint32_t args[4] = {arg, 0, 0, 0};
  return loggen::item(index, fid, line, 1767225600000ull, 4, 0, 0, args);
}

std::string bracket(uint32_t index) { return std::string(DATE) + "[" + std::to_string(index) + "][COM][INFO]"; }

class EndTest : public LogRunTest {
 protected:
  // ap.bin with area 0 (items), area 1 (one good item) and an operation
  // log with one good item, decoded with this AP index text.
  std::string decode(const std::vector<log_item> &area0, const std::string &ap_text, bool readable_area1 = true) {
    std::vector<mgmt> headers(2, loggen::area_header(0, 0, 1, 0, 0));
    std::string bin = loggen::make_bin(6, 0, headers, {area0, {at(50, 1, 10, 50)}}, {{at(60, 3, 60, 60)}});
    if (!readable_area1) {
      // Area 1 claims a header beyond the file's end: that area is skipped.
      log_bin_header h;
      memcpy(&h, bin.data(), sizeof(h));
      h.offset[1] = static_cast<uint32_t>(bin.size() + 4096);
      bin.replace(0, sizeof(h), loggen::bytes_of(&h, sizeof(h)));
    }
    write_file(path("ap.bin"), bin);
    write_file(path("imu.bin"), std::string(64, '\0'));
    write_file(path("ap_index.gz"), loggen::make_index_file(ap_text));
    write_file(path("imu_index.gz"), loggen::make_index_file("imu.c:4:40:P(\"imu\\n\");\n"));
    int r = 1;
    capture_stdout(
        [&] { r = log_parse_ap_imu_files(run_.get(), path("ap.bin").c_str(), "", path("log.txt").c_str()); });
    EXPECT_EQ(r, 0);
    return read_file(path("log-flash.txt"));
  }
};

const std::string BASE_INDEX =
    "ap.c:1:10:P(\"ap %u\\n\");\n"
    "oper.c:3:30:OPER_LOG(INFO, 1, 60U, \"oper %u\\n\");\n"
    "bad.c:14:1:P(no quotes);\n" +
    std::string(124, 'n') + ":10:20:P(\"name too long with the line\\n\");\n" + std::string(128, 'm') +
    ":11:20:P(\"name too long\\n\");\n";

TEST_F(EndTest, AFailingItemEndsTheFile) {
  struct Case {
    const char *what;
    log_item failing;
    std::string tail;  // what the failing item leaves of its line
  };
  const Case cases[] = {
      {"the bracketed source position passes 127 characters", at(2, 0x10, 20), bracket(2)},
      {"a name over 127 characters", at(2, 0x11, 20), ""},
      {"an index line without a message", at(2, 0x14, 1), bracket(2) + "[bad.c:1]"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    start_run();
    std::string flash = decode({at(1, 1, 10, 1), c.failing, at(3, 1, 10, 3)}, BASE_INDEX);
    // Area 0 up to the failing item, then nothing: no later item, no
    // further area, no operation log.
    EXPECT_EQ(flash, std::string(FW) + VERSION_LINE + bracket(1) + "[ap.c:10]ap 1\n" + c.tail);
  }
}

TEST_F(EndTest, AnUnreadableAreaHeaderOnlySkipsItsArea) {
  std::string flash = decode({at(1, 1, 10, 1)}, BASE_INDEX, false);
  EXPECT_EQ(flash, std::string(FW) + VERSION_LINE + bracket(1) + "[ap.c:10]ap 1\n" + OPER + DATE +
                       "[60][OPER][INFO][oper.c:30]oper 60\n");
  // With every area readable the operation log follows area 1.
  start_run();
  flash = decode({at(1, 1, 10, 1)}, BASE_INDEX);
  EXPECT_NE(flash.find("ap 50\n" + std::string(OPER)), std::string::npos) << flash;
}

}  // namespace

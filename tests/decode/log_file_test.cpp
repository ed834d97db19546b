// AP and IMU log files: a pair decoded with golden flash and ram outputs,
// the once-per-run rule, area counts, a missing index file, and truncated
// or lying headers.
#include "cli/cli_util.h"
#include "tests/support/capture.h"
#include "tests/decode/log_items_fixture.h"

using support::capture_stdout;

namespace {

const uint16_t VER[4] = {1, 2, 3, 4};
const char AP_INDEX[] =
    "ap.c:1:10:P(\"ap fw %u\\n\");\n"
    "key.c:2:20:P(\"key %u\\n\");\n"
    "oper.c:3:30:OPER_LOG(INFO, 1, 5U, \"oper %u\\n\");\n";
const char IMU_INDEX[] = "imu.c:4:40:P(\"imu %u\\n\");\n";
const char DATE[] = "[1970-01-01 00:16:40.123]";
const char VERSION_LINE[] = "mgmt_ver[1.2.3.4] == index_ver[1.2.3.4]\n";

// Lays out a log file: the 64-byte table, then each area's management
// header 2048 bytes before its items, then the operation log blocks.
class BinBuilder {
 public:
  // The first 64 zero bytes are held for the header table, which bytes() writes over them at the
  // end.
  BinBuilder() : data_(64, '\0') {}
  BinBuilder &area(int i, const mgmt &m, const std::vector<log_item> &items) {
    size_t at = data_.size();
    data_.resize(at + LOG_ITEMS_AFTER_MGMT, '\0');
    data_.replace(at, sizeof(m), bytes_of(&m, sizeof(m)));
    // The offset points at the first item, so each area's header lies LOG_ITEMS_AFTER_MGMT bytes
    // before it; the length counts only the items.
    h_.offset[i] = static_cast<uint32_t>(data_.size());
    for (const log_item &it : items) data_ += bytes_of(&it, sizeof(it));
    h_.length[i] = static_cast<uint32_t>(items.size() * LOG_ITEM_SIZE);
    return *this;
  }
  // The operation log is appended after every area added so far, so call it after the last area().
  BinBuilder &oper(const std::vector<std::pair<uint32_t, std::vector<log_item>>> &blocks) {
    h_.offset[5] = static_cast<uint32_t>(data_.size());
    for (const auto &b : blocks) {
      // A UINT32_MAX marker gives an all-0xff block; any other value gives a zeroed block that
      // starts with that 4-byte value.
      std::string block(LOG_OPER_BLOCK_SIZE, b.first == UINT32_MAX ? '\xff' : '\0');
      memcpy(block.data(), &b.first, 4);
      for (size_t k = 0; k < b.second.size(); k++) {
        // Slot 0 of each block holds the block's leading word, so item k goes to byte 32 + 32*k.
        memcpy(block.data() + 32 + k * 32, &b.second[k], 32);
      }
      data_ += block;
    }
    // The block count goes in the upper 16 bits: four blocks give 0x40000.
    h_.length[5] = static_cast<uint32_t>(blocks.size() << 16);
    return *this;
  }
  // Area count and mask are set only here, and the header is laid over a copy of the data, so one
  // builder can yield files that differ in these two fields.
  std::string bytes(uint32_t area_num, uint32_t mask) {
    h_.area_num = area_num;
    h_.out_mask = mask;
    std::string out = data_;
    out.replace(0, sizeof(h_), bytes_of(&h_, sizeof(h_)));
    return out;
  }
  // Public so a test can overwrite offsets and lengths with values that do not fit the file.
  log_bin_header h_{};

 private:
  std::string data_;
};

// One expected output line: the timestamp, the bracketed item index, then the tag, level, source
// and message.
std::string line(uint32_t index, const std::string &rest) {
  return std::string(DATE) + "[" + std::to_string(index) + "]" + rest;
}

log_item ap_item(uint32_t index, uint32_t arg, uint32_t type = 0) {
  return make_item(index, 1, 10, {arg}, type);
}

class FileTest : public LogRunTest {
 protected:
  void write_pair(const std::string &prefix, const std::string &ap, const std::string &imu) {
    write_file(path(prefix + "ap.bin"), ap);
    write_file(path(prefix + "imu.bin"), imu);
    write_index(path(prefix + "ap_index.gz"), VER, AP_INDEX);
    write_index(path(prefix + "imu_index.gz"), VER, IMU_INDEX);
  }
  // Area 0 holds indexes 2 then 1, yet the expected text prints 1 then 2. Area 1 ends up in the
  // ram text and area 2 in flash as the [Old] A area. Area 3's header is reported invalid and its
  // item is never printed. The operation log's erased second block is skipped, and the other three
  // print ordered by index (1, 2, 3).
  static std::string golden_ap(uint32_t area_num = 6) {
    BinBuilder b;
    b.area(0, make_mgmt(), {ap_item(2, 2), ap_item(1, 1)})
        .area(1, make_mgmt(0, 0, 0, 5, LOG_KEY_CNT_VALID), {make_item(3, 2, 20, {5})})
        .area(2, make_mgmt(0, 0, 0, 4, LOG_KEY_CNT_VALID), {make_item(4, 2, 20, {4}, 1)})
        .area(3, make_mgmt(0, 0, 0, 0, 0, 1), {ap_item(5, 5)})
        .area(4, make_mgmt(), {make_item(6, 2, 20, {6}, 3)})
        .oper({{LOG_MGMT_MAGIC, {make_item(3, 3, 5, {1})}},
               {UINT32_MAX, {}},
               {LOG_MGMT_MAGIC, {make_item(1, 3, 5, {3})}},
               {LOG_MGMT_MAGIC, {make_item(2, 3, 5, {4})}}});
    // Mask 0b10 sends area 1 to the ram text, which holds nothing else.
    return b.bytes(area_num, 0b10);
  }
  // The expected text puts item 9 under the reserved title and items 8 and 7 under the normal
  // title, in file order.
  static std::string golden_imu() {
    BinBuilder b;
    b.area(0, make_mgmt(1, 3, 1),
           {make_item(9, 4, 40, {1}), make_item(8, 4, 40, {2}), make_item(7, 4, 40, {3})});
    return b.bytes(1, 0);
  }
  // The output path is passed as log.txt, but with prefix node1_ the texts land in
  // node1_log-flash.txt and node1_log-ram.txt.
  int parse(const std::string &name, const std::string &prefix, std::string *stdout_text = nullptr) {
    int r = 1;
    std::string text = capture_stdout([&] {
      r = log_parse_ap_imu_files(run_.get(), path(name).c_str(), prefix.c_str(), path("log.txt").c_str());
    });
    if (stdout_text != nullptr) *stdout_text = text;
    return r;
  }
};

const char FW[] = "************************AP FIRMWARE LOG**********************\n";
const char KEY[] = "************************AP KEY LOG***************************\n";

TEST_F(FileTest, PairDecodesIntoFlashAndRamOnce) {
  write_pair("node1_", golden_ap(), golden_imu());
  write_pair("node2_", golden_ap(), golden_imu());
  std::string out;
  ASSERT_EQ(parse("node1_imu.bin", "node1_", &out), 0);
  std::string flash = read_file(path("node1_log-flash.txt"));
  std::string ram = read_file(path("node1_log-ram.txt"));
  std::string imu_part =
      std::string("************************IMU RSV LOG**************************\n") +
      VERSION_LINE + line(9, "[COM][INFO][imu.c:40]imu 1\n") +
      "************************IMU NORMAL LOG***********************\n" + VERSION_LINE +
      line(8, "[COM][INFO][imu.c:40]imu 2\n") + line(7, "[COM][INFO][imu.c:40]imu 3\n");
  std::string expect_flash =
      imu_part + FW + VERSION_LINE + line(1, "[COM][INFO][ap.c:10]ap fw 1\n") +
      line(2, "[COM][INFO][ap.c:10]ap fw 2\n") + KEY +
      "mgmt->flash_cnt[4], mgmt->flash_cnt_valid[0x12345678]\n" +
      "AP KEY LOG A, this is [Old] area\n" + VERSION_LINE + line(4, "[KEY][INFO][key.c:20]key 4\n") +
      KEY + "[error] magic(0x1) is invalid\n" + " \n" + VERSION_LINE +
      line(6, "[NA][INFO][key.c:20]key 6\n") +
      "************************AP OPER LOG**************************\n" +
      line(1, "[OPER][INFO][oper.c:30]oper 3\n") + line(2, "[OPER][INFO][oper.c:30]oper 4\n") +
      line(3, "[OPER][INFO][oper.c:30]oper 1\n");
  EXPECT_EQ(flash, expect_flash);
  EXPECT_EQ(ram, std::string(FW) + "mgmt->flash_cnt[5], mgmt->flash_cnt_valid[0x12345678]\n" +
                     "AP KEY LOG B, " + VERSION_LINE + line(3, "[KEY][INFO][key.c:20]key 5\n"));
  // Items read: 3 IMU, plus 5 AP (2+1+1+1, the invalid area 3 not counted), plus every slot of the
  // three non-erased operation blocks.
  uint32_t read = 3 + 5 + 3 * LOG_OPER_BLOCK_ITEMS;
  // Success is 3 + 5 + 3 printed operation items = 11; the empty slots, 3*LOG_OPER_BLOCK_ITEMS -
  // 3, count as not parsed.
  std::string expect_out = "parse " + path("node1_imu.bin") + " start.\nparse " +
                           path("node1_ap.bin") + " start.\nout file1:" +
                           path("node1_log-flash.txt") + "\nout file2:" +
                           path("node1_log-ram.txt") + "\n success log num | 11\nno parse log num | " +
                           std::to_string(3 * LOG_OPER_BLOCK_ITEMS - 3) +
                           "\n   total log num | " + std::to_string(read) + "\n";
  EXPECT_EQ(out, expect_out);
  EXPECT_TRUE(var_tmp_files().empty());

  // The sibling returns at once.
  EXPECT_EQ(parse("node1_ap.bin", "node1_", &out), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(read_file(path("node1_log-flash.txt")), expect_flash);
  // Another controller's pair in the same directory is decoded too, once,
  // into outputs of its own prefix.
  EXPECT_EQ(parse("node2_ap.bin", "node2_", &out), 0);
  EXPECT_EQ(out.find("parse " + path("node2_imu.bin") + " start.\nparse " + path("node2_ap.bin") +
                     " start.\nout file1:" + path("node2_log-flash.txt")),
            0u)
      << out;
  std::string flash2 = read_file(path("node2_log-flash.txt"));
  EXPECT_EQ(flash2.substr(0, imu_part.size()), imu_part);
  EXPECT_NE(flash2.find("ap fw 2"), std::string::npos);
  EXPECT_EQ(parse("node2_imu.bin", "node2_", &out), 0);
  EXPECT_EQ(out, "");
  // Decoding node2's pair left node1's flash text untouched.
  EXPECT_EQ(read_file(path("node1_log-flash.txt")), expect_flash);
  EXPECT_TRUE(var_tmp_files().empty());
}

// Two runs in one process, the second made while the first lives: each
// decodes the pair once, with its own counters, key log counter, time zone,
// index texts and outputs, and the first still knows its pair as done.
TEST_F(FileTest, EachRunKeepsItsOwnState) {
  write_pair("node1_", golden_ap(), golden_imu());
  std::string first_out;
  ASSERT_EQ(parse("node1_imu.bin", "node1_", &first_out), 0);
  const std::string flash = read_file(path("node1_log-flash.txt"));
  const std::string ram = read_file(path("node1_log-ram.txt"));
  ASSERT_NE(flash.find(DATE), std::string::npos);

  // A second run on the stack while run_ still lives; its time zone shifts printed times by an
  // hour, which hour_later checks.
  log_run other;
  other.time_zone = {1, 1, 0, 3600};
  std::string second_out;
  int r = 1;
  second_out = capture_stdout([&] {
    r = log_parse_ap_imu_files(&other, path("node1_ap.bin").c_str(), "node1_", path("log.txt").c_str());
  });
  ASSERT_EQ(r, 0);
  // The same listing and counts, though the pair's other file is named.
  EXPECT_EQ(second_out, "file(" + path("node1_log-flash.txt") + ") will be overwritten!\nfile(" +
                            path("node1_log-ram.txt") + ") will be overwritten!\n" + first_out);
  EXPECT_EQ(other.log_success_num, run_->log_success_num);
  EXPECT_EQ(other.log_total_num, run_->log_total_num);
  // The same text an hour later: no [New] line from the first run's key copies.
  auto hour_later = [](std::string text) {
    // Advancing by 8, the length of the text swapped in, keeps the search from scanning the new
    // text again.
    for (size_t at = 0; (at = text.find("00:16:40", at)) != std::string::npos; at += 8) {
      text.replace(at, 8, "01:16:40");
    }
    return text;
  };
  EXPECT_EQ(read_file(path("node1_log-flash.txt")), hour_later(flash));
  EXPECT_EQ(read_file(path("node1_log-ram.txt")), hour_later(ram));
  EXPECT_TRUE(var_tmp_files().empty());
  // The first run met the pair already.
  EXPECT_EQ(parse("node1_ap.bin", "node1_", &first_out), 0);
  EXPECT_EQ(first_out, "");
}

TEST_F(FileTest, AreaCountDecidesAreasAndOperationLog) {
  struct Case {
    uint32_t area_num;
    size_t titles;
    bool oper;
  };
  // Per the table, area counts 9 and 6 both give three AP titles and the operation log, and 5
  // gives three titles but no operation log. A count of 3 leaves two titles and 0 leaves none.
  const Case cases[] = {{9, 3, true}, {6, 3, true}, {5, 3, false}, {3, 2, false}, {0, 0, false}};
  for (const Case &c : cases) {
    start_run();
    write_pair("", golden_ap(c.area_num), golden_imu());
    ASSERT_EQ(parse("ap.bin", ""), 0);
    std::string flash = read_file(path("log-flash.txt"));
    size_t titles = 0;
    // The flash text opens with the IMU part, so "AP " is never at position 0 and at - 1 stays in
    // range.
    for (size_t at = flash.find("AP "); at != std::string::npos; at = flash.find("AP ", at + 1)) {
      if (flash.compare(at - 1, 1, "*") == 0) titles++;
    }
    // The operation title also matches "*AP ", so it is taken off before comparing.
    EXPECT_EQ(titles - (c.oper ? 1 : 0), c.titles) << c.area_num;
    EXPECT_EQ(flash.find("AP OPER LOG") != std::string::npos, c.oper) << c.area_num;
  }
}

// An index file that is missing or cannot be unpacked fails the pair before
// anything is decoded: no output is made, and the texts of an earlier run
// stay byte for byte. Nothing is left in /var/tmp.
TEST_F(FileTest, IndexThatCannotBeUnpackedLeavesTheEarlierTexts) {
  write_pair("", golden_ap(), golden_imu());
  // Only the IMU index is removed, yet parsing the AP file fails, so both indexes of the pair are
  // needed.
  remove(path("imu_index.gz").c_str());
  EXPECT_EQ(parse("ap.bin", ""), -65544);
  EXPECT_NE(access(path("log-flash.txt").c_str(), F_OK), 0);
  EXPECT_NE(access(path("log-ram.txt").c_str(), F_OK), 0);
  EXPECT_TRUE(var_tmp_files().empty());
  start_run();
  EXPECT_EQ(parse("log.bin", ""), -65544);

  write_index(path("imu_index.gz"), VER, IMU_INDEX);
  start_run();
  ASSERT_EQ(parse("ap.bin", ""), 0);
  const std::string flash = read_file(path("log-flash.txt"));
  const std::string ram = read_file(path("log-ram.txt"));
  ASSERT_FALSE(flash.empty());
  std::string bad = read_file(path("ap_index.gz"));
  // The bad gzip magic must be written at byte 16, so more than 17 bytes are required.
  ASSERT_GT(bad.size(), 17u);
  bad[16] = 'x';  // the gzip magic after the 16-byte header
  const struct {
    const char *what, *name;
    std::string bytes;  // empty: removed
    int code;
  } cases[] = {{"missing", "imu_index.gz", "", -65544}, {"bad gzip magic", "ap_index.gz", bad, -65552}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    write_pair("", golden_ap(), golden_imu());
    if (c.bytes.empty()) {
      remove(path(c.name).c_str());
    } else {
      write_file(path(c.name), c.bytes);
    }
    start_run();
    EXPECT_EQ(parse("ap.bin", ""), c.code);
    EXPECT_EQ(read_file(path("log-flash.txt")), flash);
    EXPECT_EQ(read_file(path("log-ram.txt")), ram);
    EXPECT_TRUE(var_tmp_files().empty());
  }
}

TEST_F(FileTest, LyingCountsReadNoFurtherThanTheFile) {
  // Reserved count times 32 wraps in 32 bits to a single item: that item
  // must not be taken for the area.
  BinBuilder imu;
  // The builder still gives the area one real item, so a decoder that trusted the wrapped count
  // would print imu 1.
  imu.area(0, make_mgmt(0x08000001, 0x08000001), {make_item(1, 4, 40, {1})});
  BinBuilder ap;
  ap.area(0, make_mgmt(), {ap_item(1, 1)});
  // This length reaches far past the end of the file.
  ap.h_.length[0] = 0xFFFFFFFF;
  // This offset starts beyond the end of the file.
  ap.h_.offset[1] = 0xFFFFFFF0;
  ap.h_.length[1] = 0xFFFFFFFF;
  // This offset points into the 64-byte table itself.
  ap.h_.offset[2] = 16;
  ap.h_.offset[5] = 64;
  // The operation log starts right after the table and claims 0xFFFF blocks; its title is still
  // expected, but no [OPER] line.
  ap.h_.length[5] = 0xFFFF0000;
  write_pair("", ap.bytes(6, 0), imu.bytes(1, 0));
  ASSERT_EQ(parse("imu.bin", ""), 0);
  std::string flash = read_file(path("log-flash.txt"));
  EXPECT_EQ(flash.find("imu 1"), std::string::npos);
  EXPECT_EQ(flash.find("ap fw 1"), std::string::npos);
  EXPECT_NE(flash.find("AP OPER LOG"), std::string::npos);
  EXPECT_EQ(flash.find("[OPER]"), std::string::npos);
}

TEST_F(FileTest, TruncatedFilesDecodeWithoutFault) {
  std::string ap = golden_ap();
  std::string imu = golden_imu();
  write_index(path("ap_index.gz"), VER, AP_INDEX);
  write_index(path("imu_index.gz"), VER, IMU_INDEX);
  // Cuts fall inside the table, at its 64-byte edge, inside area 0's header gap (2100 is below 64
  // + 2048), and further into the file. The IMU file is cut at the same length, or kept whole when
  // it is shorter. Each cut must still return 0 and leave /var/tmp empty.
  for (size_t cut : {size_t{0}, size_t{10}, size_t{63}, size_t{64}, size_t{2100}, size_t{4200},
                     ap.size() / 3, ap.size() - 65536 * 3 + 40, ap.size() - 1}) {
    start_run();
    write_file(path("ap.bin"), ap.substr(0, cut));
    write_file(path("imu.bin"), imu.substr(0, std::min(cut, imu.size())));
    EXPECT_EQ(parse("ap.bin", ""), 0) << cut;
    EXPECT_TRUE(var_tmp_files().empty());
  }
}

}  // namespace

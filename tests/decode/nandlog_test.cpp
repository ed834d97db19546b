// nandlog.bin: every area type in several copies with golden texts, the
// header refusals, the area order, and the malformed descriptors and counts
// that must neither read past an area nor overwrite another output.
#include <dirent.h>

#include <algorithm>

#include "cli/cli_util.h"
#include "decode/nandlog.h"
#include "tests/decode/log_items_fixture.h"
#include "tests/support/capture.h"
#include "tests/support/dump_writer.h"
#include "tests/support/golden.h"
#include "tests/support/log_set_writer.h"

using support::capture_stdout;

namespace {

// Each copy gets its own time so the register dump texts of two copies differ, which the test of
// three copies checks on copies 0 and 1. The two registers are the same in every copy.
std::string dump_image(uint64_t time_ms) {
  dumpw::DumpImage d;
  d.time_ms = time_ms;
  d.regs = {{0x1000, 0x11}, {0x1004, 0x22}};
  d.all_macros_valid();
  return d.bytes();
}

// The arguments 100 + k and 200 + k make each copy's IMU text tell which copy it came from. For
// example, copy 2 prints 102 and 202.
std::string imu_area(uint32_t k) {
  return logw::area(logw::mgmt(1, 2), {logw::item(7, 4, 40, {100 + k}), logw::item(5, 4, 40, {200 + k})});
}
// The second item carries 10 + k. So ap_area(7) prints "ap fw 17" and ap_area(5) prints "ap fw
// 15", which are the texts the later tests search for.
std::string ap_area(uint32_t k) {
  return logw::area(logw::mgmt(), {logw::item(2, 1, 10, {k}), logw::item(1, 1, 10, {10 + k})});
}
std::string key_area(uint32_t k) { return logw::area(logw::mgmt(), {logw::item(3, 2, 20, {30 + k})}); }

// The largest copy sets the area size, so the declared size is at least as big as any copy.
uint32_t size_of(const std::vector<std::string> &copies) {
  size_t n = 0;
  for (const std::string &c : copies) n = std::max(n, c.size());
  return static_cast<uint32_t>(n);
}

logw::NandArea area_of(uint32_t type, std::vector<std::string> copies) {
  uint32_t n = size_of(copies);
  return {type, std::move(copies), n};
}

class NandTest : public LogRunTest {
 protected:
  // Both index files are written before every test, so a test that needs a missing index has to
  // remove one itself.
  void SetUp() override {
    LogRunTest::SetUp();
    write_file(path("ap_index.gz"), logw::index_file(logw::AP_INDEX_TEXT));
    write_file(path("imu_index.gz"), logw::index_file(logw::IMU_INDEX_TEXT));
  }
  // r starts at 1, a value no case expects, so a call that never sets it shows as a failure. The
  // stdout text goes through masked() only when the caller asks for it.
  int parse(const std::string &image, uint64_t id, std::string *out = nullptr) {
    write_file(path("nandlog.bin"), image);
    int r = 1;
    std::string text = capture_stdout([&] {
      r = nandlog_parse_file(run_.get(), path("nandlog.bin").c_str(), path("log.txt").c_str(), id);
    });
    if (out != nullptr) *out = masked(text);
    return r;
  }
  // The scratch directory and the temporary names as fixed words.
  std::string masked(std::string text) const {
    // Every occurrence of the scratch directory is replaced by scanning again from the start, so
    // the golden texts do not depend on where the test runs.
    for (size_t at; (at = text.find(dir_)) != std::string::npos;) text.replace(at, dir_.size(), "DIR");
    for (const char *tmp : {"dumpbin_", "lastword_"}) {
      // The six characters after each temporary prefix change from run to run. They are
      // overwritten in place, and the next search starts one past the prefix.
      for (size_t at = text.find(tmp); at != std::string::npos; at = text.find(tmp, at + 1)) {
        text.replace(at + strlen(tmp), 6, "XXXXXX");
      }
    }
    return text;
  }
  // Output files written (every name but the inputs), sorted.
  std::vector<std::string> outputs() const {
    std::vector<std::string> names;
    DIR *d = opendir(dir_.c_str());
    // If opendir fails, the loop body never runs and the list stays empty. Only names containing
    // ".txt" are kept, so the .bin and .gz inputs never count as outputs.
    while (dirent *e = d != nullptr ? readdir(d) : nullptr) {
      std::string n = e->d_name;
      if (n.find(".txt") != std::string::npos) names.push_back(n);
    }
    if (d != nullptr) closedir(d);
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(NandTest, EveryAreaTypeOfThreeCopies) {
  // The AP firmware log comes first in the file; the IMU log is still
  // decoded first.
  std::vector<std::string> ap, imu, key, dump, lw;
  for (uint32_t k = 0; k < 3; k++) {
    ap.push_back(ap_area(k));
    imu.push_back(imu_area(k));
    key.push_back(key_area(k));
    dump.push_back(dump_image(1700000000000ull + k * 1000));
    lw.push_back(logw::lastword_svc(4 + k));
  }
  // The first argument is the number of copies. The areas are listed AP first, but the IMU section
  // must still come first in each output.
  std::string image = logw::nand_image(
      3, {area_of(0, ap), area_of(2, imu), area_of(1, key), area_of(3, dump), area_of(4, lw)});
  std::string out;
  // With NANDLOG_ALL_COPIES each copy's files are prefixed by its index (0, 1, 2). The goldens
  // below are read by those names.
  ASSERT_EQ(parse(image, NANDLOG_ALL_COPIES, &out), 0);
  support::expect_golden("nand_three_copies_stdout.txt", out);
  std::string names;
  for (const std::string &n : outputs()) names += n + "\n";
  support::expect_golden("nand_three_copies_outputs.txt", names);
  for (int k = 0; k < 3; k++) {
    std::string k_s = std::to_string(k);
    support::expect_golden("nand_copy" + k_s + ".txt", read_file(path(k_s + "log-nand.txt")));
    support::expect_golden("nand_copy" + k_s + "_lastword.txt", read_file(path(k_s + "log-lastword.txt")));
  }
  std::string nand0 = read_file(path("0log-nand.txt"));
  EXPECT_LT(nand0.find("IMU RSV LOG"), nand0.find("AP FIRMWARE LOG"));
  EXPECT_LT(nand0.find("AP FIRMWARE LOG"), nand0.find("AP KEY LOG"));
  // The dump times of copy 0 and copy 1 differ by 1000 ms, so equal texts would mean one copy's
  // dump overwrote the other's.
  EXPECT_NE(read_file(path("0raslog-regdump.txt")), read_file(path("1raslog-regdump.txt")));
  EXPECT_TRUE(var_tmp_files().empty());
}

TEST_F(NandTest, OneCopyAskedByIdIsNamedByIt) {
  std::string image = logw::nand_image(1, {area_of(0, {ap_area(7)})});
  // When a single id is requested, that id becomes the file prefix even though the image holds
  // only one copy. Here id 3 gives "3log-nand.txt".
  ASSERT_EQ(parse(image, 3), 0);
  EXPECT_EQ(outputs(), std::vector<std::string>{"3log-nand.txt"});
  EXPECT_NE(read_file(path("3log-nand.txt")).find("ap fw 17"), std::string::npos);
  // No copy in the file: nothing to decode, nothing read past the header.
  std::string none = logw::nand_image(0, {area_of(0, {ap_area(7)})});
  // The output from the first parse is removed, so the empty check after the second parse sees
  // only what that parse wrote.
  remove(path("3log-nand.txt").c_str());
  EXPECT_EQ(parse(none, 3), 0);
  EXPECT_TRUE(outputs().empty());
}

TEST_F(NandTest, BadHeadersAreRefusedBeforeAnyOutput) {
  std::string good = logw::nand_image(2, {area_of(0, {ap_area(0), ap_area(1)})});
  // Descriptor sizes whose sum wraps in 32 bits to the size of the one area
  // present: the sum is taken in 64 bits.
  std::string wrap = logw::nand_image(1, {area_of(0, {ap_area(0)})});
  wrap[7] = 3;
  logw::put(wrap, 16, 1, 4);
  logw::put(wrap, 20, 0x80000000u, 4);
  logw::put(wrap, 24, 1, 4);
  logw::put(wrap, 28, 0x80000000u, 4);
  struct Case {
    const char *what;
    std::string image;
  };
  // Every case must return the same code and leave no output and nothing in /var/tmp. A refused
  // header must stop before any file is opened.
  const Case cases[] = {
      {"one byte more", good + "x"},
      {"one byte less", good.substr(0, good.size() - 1)},
      {"eight descriptors", logw::nand_image(2, {area_of(0, {ap_area(0), ap_area(1)})}, 8)},
      {"magic", logw::nand_image(2, {area_of(0, {ap_area(0), ap_area(1)})}, -1, 0x5A5B5C5E)},
      {"copy size 0", logw::nand_image(3, {{0, {}, 0}})},
      {"header cut", good.substr(0, 40)},
      {"copy size wraps", wrap},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(parse(c.image, NANDLOG_ALL_COPIES), -65556) << c.what;
    EXPECT_TRUE(outputs().empty()) << c.what;
    EXPECT_TRUE(var_tmp_files().empty()) << c.what;
  }
  std::string out;
  // An empty file is not an error: it returns 0 with a warning naming the masked path.
  EXPECT_EQ(parse("", NANDLOG_ALL_COPIES, &out), 0);
  EXPECT_EQ(out, "[warning] file(DIR/nandlog.bin) size(0).\n");
  // With the IMU index gone, a good image fails with a different code and also writes nothing.
  remove(path("imu_index.gz").c_str());
  EXPECT_EQ(parse(good, NANDLOG_ALL_COPIES), -65544);
  EXPECT_TRUE(outputs().empty());
}

TEST_F(NandTest, LyingAreasStayInsideThemselves) {
  // IMU areas: reserved above total (skipped), counts far beyond the area
  // (only its own items), smaller than the item offset (no items); an AP
  // area smaller than the item offset; an unknown type. The next area's
  // items must never be read as the IMU's.
  std::string huge = logw::area(logw::mgmt(1, 1000000), {logw::item(1, 4, 40, {1}), logw::item(2, 4, 40, {2})});
  // Each entry is a type, its copies and a declared size. The third and fourth entries declare 100
  // and 1000 bytes but hold only a header. The last entry has an unknown type 9 and no copies.
  std::vector<logw::NandArea> areas = {
      area_of(2, {logw::area(logw::mgmt(5, 2), {logw::item(1, 4, 40, {99})})}),
      area_of(2, {huge}),
      {2, {logw::mgmt(0, 3)}, 100},
      {0, {logw::mgmt()}, 1000},
      area_of(0, {ap_area(5)}),
      {9, {}, 64},
  };
  std::string out;
  ASSERT_EQ(parse(logw::nand_image(1, areas), NANDLOG_ALL_COPIES, &out), 0);
  std::string nand = read_file(path("0log-nand.txt"));
  support::expect_golden("nand_lying_areas.txt", nand);
  // Item 99 sits in the area whose reserved count is above its total, so it must not appear at
  // all.
  EXPECT_EQ(nand.find("imu 99"), std::string::npos);
  // Only the two real items of the area claiming 1000000 items are printed; "imu 2" is the second
  // one.
  EXPECT_NE(nand.find("imu 2"), std::string::npos);
  EXPECT_NE(nand.find("ap fw 15"), std::string::npos);
  EXPECT_NE(out.find("unsurpported nand log type(9)\n"), std::string::npos);
}

TEST_F(NandTest, TwoImagesOfOneKindGetTheirOwnNames) {
  std::string image = logw::nand_image(
      1, {area_of(3, {dump_image(1700000000000ull)}), area_of(3, {dump_image(1800000000000ull)}),
          area_of(4, {logw::lastword_svc(1)}), area_of(4, {logw::lastword_svc(2)})});
  // A second area of the same type gets "0_" plus its order, so the outputs "0raslog-regdump.txt"
  // and "0_1raslog-regdump.txt" sit side by side.
  ASSERT_EQ(parse(image, NANDLOG_ALL_COPIES), 0);
  std::string names;
  for (const std::string &n : outputs()) names += n + "\n";
  support::expect_golden("nand_two_images_outputs.txt", names);
  EXPECT_NE(read_file(path("0raslog-regdump.txt")), read_file(path("0_1raslog-regdump.txt")));
  EXPECT_NE(read_file(path("0log-lastword.txt")).find("max core num:1"), std::string::npos);
  EXPECT_NE(read_file(path("0_1log-lastword.txt")).find("max core num:2"), std::string::npos);
  EXPECT_TRUE(var_tmp_files().empty());
}

// The source has 10 bytes. Offset 2 with length 5 copies "23456". Length 0 is refused, and so is 8
// + 3 = 11, which passes the end. The last length is one byte over 32 MiB, which also passes the
// end.
TEST_F(NandTest, CopyRangeBounds) {
  write_file(path("src.bin"), "0123456789");
  struct Case {
    uint64_t offset;
    uint32_t len;
    int ret;
    const char *data;
  };
  const Case cases[] = {
      {2, 5, 0, "23456"},     {0, 10, 0, "0123456789"}, {0, 0, -65555, nullptr},
      {8, 3, -65555, nullptr}, {0, (32u << 20) + 1, -65555, nullptr},
  };
  for (const Case &c : cases) {
    // The destination is removed first, so a success can only be judged by what this case wrote.
    remove(path("dst.bin").c_str());
    EXPECT_EQ(log_copy_file_range(path("src.bin").c_str(), path("dst.bin").c_str(), c.offset, c.len), c.ret)
        << c.offset << "+" << c.len;
    if (c.data != nullptr) {
      EXPECT_EQ(read_file(path("dst.bin")), c.data);
    }
  }
}

}  // namespace

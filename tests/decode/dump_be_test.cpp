// Back-end module of dump.bin: the golden text of a full module, the
// section gates by module length, the hardware table walks, the disk and
// event counts at their caps and one past, and PHY error counters. Modules
// sit in exactly-sized heap buffers, so a read past one faults under ASan.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decode/dump_be.h"
#include "tests/decode/dump_golden.h"
#include "tests/support/dump_be_writer.h"

namespace {

using namespace be_writer;

const char START[] = "------>start dump backend table info:\n";
const char END[] = "dump backend table finished.<------\n";

std::string text_of(const std::string &m) { return dump_module_text(be_parse_data_dump, m); }

std::string too_short(uint32_t len) { return "data len is too short, len: " + std::to_string(len / 4); }

// Text between the line starting with from and the next line starting with to.
std::string between(const std::string &text, const std::string &from, const std::string &to) {
  size_t a = text.find("\n" + from);
  if (a == std::string::npos) return "<no " + from + ">";
  size_t b = text.find("\n" + to, a + 1);
  return text.substr(a + 1, b == std::string::npos ? std::string::npos : b - a);
}

int rows(const std::string &text, const std::string &from, const std::string &to) {
  std::string part = between(text, from, to);
  return static_cast<int>(std::count(part.begin(), part.end(), '\n')) - 2;  // title and header
}

TEST(BeDump, GoldenFullModule) {
  int r = -1;
  std::string text = dump_module_text(be_parse_data_dump, full_module(), &r);
  EXPECT_EQ(r, 0);
  expect_golden("be_full.txt", text);
}

TEST(BeDump, GoldenTablesOnly) { expect_golden("be_tables.txt", text_of(full_module(TABLES_LEN))); }

// Each section is decoded only from its module length on; each missing
// section is one "too short" line before the end line.
TEST(BeDump, SectionsByModuleLength) {
  struct Case {
    uint32_t len;
    int too_short;
    const char *last;  // the last section title printed
  };
  const Case cases[] = {
      {TABLES_LEN, 4, "ITCT table:"},  {0x9fff, 4, "ITCT table:"},
      {0xa000, 3, "bde disk number: 3"}, {0xa7ff, 3, "bde disk number: 3"},
      {0xa800, 2, "bde error handle event num: 2"}, {0xb800, 1, "disk led info:"},
      {0xc800, 0, "slow disk info:"}, {0xd7ff, 0, "slow disk info:"},
      {FULL_LEN, 0, "phy all errcode info:"},
  };
  const char *titles[] = {"ITCT table:", "COUNT info:", "bde disk number: 3", "sas phy info:",
                          "bde error handle event num: 2", "disk time info:", "disk led info:",
                          "slow disk info:", "phy all errcode info:"};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.len);
    std::string text = text_of(full_module(c.len));
    EXPECT_EQ(text.substr(0, strlen(START)), START);
    EXPECT_EQ(text.substr(text.size() - strlen(END)), END);
    EXPECT_EQ(count_lines(text, too_short(c.len)), c.too_short);
    bool reached = true;
    for (const char *t : titles) {
      EXPECT_EQ(count_lines(text, t), reached ? 1 : 0) << t;
      if (strcmp(t, c.last) == 0) reached = false;
    }
  }
}

TEST(BeDump, EmptyOrAbsentModule) {
  std::string text;
  be_parse_data_dump(nullptr, 0x10000, &text, dump_text_print);
  EXPECT_EQ(text, std::string(START) + "data is null, len: 16384\n" + END);
  std::string lines;
  for (int i = 0; i < 13; i++) lines += "data len is too short, len: 0\n";
  EXPECT_EQ(text_of(""), START + lines + END);
  EXPECT_EQ(text_of("abc"), START + lines + END);
}

TEST(BeDump, AllPhyMagicOtherThanExpected) {
  std::string m = full_module();
  put32(m, 0xc800, 0x12345678);
  std::string text = text_of(m);
  EXPECT_EQ(count_lines(text, "magic num: 0x12345678"), 1);
  EXPECT_EQ(text.find("phy all errcode info:"), std::string::npos);
}

TEST(BeDump, TableWalks) {
  // A table whose first word is its fill value prints only its title.
  std::string text = text_of(full_module(TABLES_LEN));
  EXPECT_EQ(between(text, "BIO_IOST_1 table:", "BIO_IOST_2 table:"), "BIO_IOST_1 table:\n");
  // The entry with equal first data words is left out; the next follows.
  EXPECT_EQ(between(text, "ITCT table:", "data len"),
            "ITCT table:\n  itct phy_disk_id : 8(0xabcd0008)\n0x00009000\n0x00009001\n0x00009002\n"
            "0x00009003\n0x00009004\n0x00009005\n  itct phy_disk_id : 264(0x12340108)\n0x00012000\n"
            "0x00012001\n0x00012002\n0x00012003\n0x00012004\n0x00012005\n");
}

// Without its fill value a walk runs on past its table's block, up to the
// module's end; an entry that would end past the module is not read.
TEST(BeDump, TableWalkEndsAtTheModule) {
  struct Case {
    uint32_t len;
    unsigned table;
    std::string after;  // what follows the walk
  };
  for (uint32_t len : {0x1000u, 0x1004u, 0x1044u, 0x9000u}) {
    SCOPED_TRACE(len);
    std::string m = blank(len);
    // The last table a module of len bytes holds, filled with entries to its end.
    unsigned k = len / 0x1000 - 1;
    unsigned n = entry_words[k];
    for (size_t at = k * 0x1000; at + 4 <= len; at += 4) put32(m, at, 0x100 + static_cast<uint32_t>(at / 4 % (n + 1)));
    std::string text = text_of(m);
    uint32_t words = len / 4, start = k * 1024;
    uint32_t whole = (words - start) / (n + 1);
    // Each entry's data words differ, so each whole entry is printed.
    std::string label = k == 8 ? "  itct phy_disk_id : " : "  bio_itct phy_disk_id : ";
    int printed = 0;
    for (size_t p = 0; (p = text.find(label, p)) != std::string::npos; p++) printed++;
    EXPECT_EQ(printed, static_cast<int>(whole));
    bool partial = (words - start) % (n + 1) != 0;
    char line[128];
    snprintf(line, sizeof(line), "%s entry at word 0x%x runs past the module, len: %u",
             k == 8 ? "ITCT table:" : "BIO_ITCT table:", start + whole * (n + 1), words);
    EXPECT_EQ(count_lines(text, line), partial ? 1 : 0) << text.substr(text.size() - 400);
  }
}

// At most 54 disks; a count past it prints the count and no disk tables.
TEST(BeDump, DiskCountAtItsCapAndOnePast) {
  struct Case {
    unsigned n;
    int rows;
  };
  for (const Case &c : {Case{0, -1}, Case{1, 1}, Case{54, 54}, Case{55, -1}, Case{255, -1}}) {
    SCOPED_TRACE(c.n);
    std::string m = full_module(FULL_LEN, 0);
    disks(m, c.n);
    if (c.n > 54) {
      for (unsigned i = 0; i < 54; i++) disk(m, i);
    }
    std::string text = text_of(m);
    EXPECT_EQ(count_lines(text, "bde disk number: " + std::to_string(c.n)), 1);
    if (c.rows < 0) {
      EXPECT_EQ(between(text, "bde disk number:", "sas phy info:"),
                "bde disk number: " + std::to_string(c.n) + "\n");
      continue;
    }
    EXPECT_EQ(rows(text, "bde disk number:", "bde disk attrs info:"), c.rows);
    EXPECT_EQ(rows(text, "bde disk attrs info:", "PID TMOUT_CNT"), c.rows);
    EXPECT_EQ(rows(text, "PID TMOUT_CNT", "sas phy info:") + 1, c.rows);
  }
}

// A disk whose byte 70 has bit 0 clear has no error counts; the next has.
TEST(BeDump, DiskWithoutErrorCounts) {
  std::string text = text_of(full_module());
  std::string part = between(text, "PID TMOUT_CNT", "sas phy info:");
  EXPECT_NE(part.find("\n200 52        53      54     55       56       57       51       1          0"),
            std::string::npos)
      << part;
  EXPECT_NE(part.find("\nno more info\n202 "), std::string::npos) << part;
}

// Events: at most 171; at the shortest module with this section only 170
// fit, and the 171st is reported, not read.
TEST(BeDump, EventCountAtItsCapAndOnePast) {
  struct Case {
    uint32_t len;
    unsigned count;
    int rows;  // -1: only the count line
    bool past;
  };
  const Case cases[] = {
      {FULL_LEN, 171, 171, false}, {FULL_LEN, 172, -1, false}, {FULL_LEN, 255, -1, false},
      {FULL_LEN, 0, -1, false},    {0xa800, 170, 170, false},  {0xa800, 171, 170, true},
      {0xa801, 171, 171, false},   {0xa803, 171, 171, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.len) + "/" + std::to_string(c.count));
    std::string m = full_module(c.len);
    uint32_t room = (c.len - 0xa2a9) / 8;
    events(m, c.count, c.count < room ? c.count : room);
    std::string text = text_of(m);
    std::string next = c.len >= 0xb800 ? "disk time info:" : "data len";
    std::string part = between(text, "bde error handle event num:", next);
    if (c.rows < 0) {
      EXPECT_EQ(part, "bde error handle event num: " + std::to_string(c.count) + "\n");
      continue;
    }
    int lines = static_cast<int>(std::count(part.begin(), part.end(), '\n'));
    EXPECT_EQ(lines, 2 + c.rows + (c.past ? 1 : 0));
    char line[96];
    snprintf(line, sizeof(line), "bde error handle event 171 runs past the module, len: %u", c.len / 4);
    EXPECT_EQ(count_lines(text, line), c.past ? 1 : 0);
  }
}

// Fixed record counts: exactly 40 PHYs and 5 hosts, whatever follows them.
TEST(BeDump, PhyAndHostTablesHoldTheirFixedCounts) {
  std::string text = text_of(full_module());
  EXPECT_EQ(rows(text, "sas phy info:", "bde host info:"), 40);
  EXPECT_EQ(rows(text, "bde host info:", "bde error handle"), 5);
  EXPECT_EQ(rows(text, "disk led info:", "slow disk info:"), 2);
}

// The PHY error counters are 64-bit and printed whole.
TEST(BeDump, PhyErrorCountersArePrintedWhole) {
  std::string rec(40 * 40, '\0');
  phy_err(rec, 0, 7, 0xfffffffffffffffcull);
  // Counters whose sum wraps to 0 still show the PHY.
  put8(rec, 40, 8);
  put64(rec, 56, 0x8000000000000000ull);
  put64(rec, 64, 0x8000000000000000ull);
  std::string text;
  be_print_sas_phy_errors(reinterpret_cast<const uint8_t *>(rec.data()), &text, dump_text_print);
  // glibc with the columns' formats, widened to 64 bits.
  char want[512];
  snprintf(want, sizeof(want), "%-7d %-15llu%-18llu %-21llu%-18llu \n%-7d %-15llu%-18llu %-21llu%-18llu \n",
           7, 0xfffffffffffffffcull, 0xfffffffffffffffdull, 0xfffffffffffffffeull,
           0xffffffffffffffffull, 8, 0ull, 0x8000000000000000ull, 0x8000000000000000ull, 0ull);
  EXPECT_EQ(text, std::string("phy_id  invalid_dword  running_disparity  loss_of_dword_sync  "
                              "phy_reset_problem\n") + want);
}

}  // namespace

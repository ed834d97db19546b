// The ATA attribute tables generated from smartmontools' drive database:
// the rows the tool's layout pins, whole-string matching of model and
// firmware patterns, the byte orders and the twenty raw formats.
#include <gtest/gtest.h>
#include <string.h>

#include <set>
#include <string>

#include "commands/pd/smart/smart_db.h"
#include "commands/pd/smart/smart_info.h"

namespace {

std::string text(const char *s) { return s != nullptr ? s : "<none>"; }

const smart_attr_def *def_of(const smart_model_entry &row, uint32_t id) {
  for (uint32_t i = 0; i < row.num; ++i) {
    if (row.defs[i].id == id) return &row.defs[i];
  }
  return nullptr;
}

TEST(SmartDb, DefaultDefinitions) {
  const uint32_t ids[] = {1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  175, 176, 177,
                          178, 179, 180, 181, 182, 183, 184, 187, 188, 189, 190, 191, 192, 193, 194, 195,
                          196, 197, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 220, 221,
                          222, 223, 224, 225, 226, 227, 228, 230, 231, 232, 233, 240, 241, 242, 250, 254};
  ASSERT_EQ(sizeof(ids) / sizeof(ids[0]), size_t{SMART_DEFAULT_ATTR_NUM});
  for (size_t i = 0; i < SMART_DEFAULT_ATTR_NUM; ++i) {
    const smart_attr_def &d = smart_default_attrs[i];
    SCOPED_TRACE(d.id);
    EXPECT_EQ(d.id, ids[i]);
    EXPECT_NE(d.name, nullptr);
    EXPECT_EQ(d.byte_order, nullptr);
    uint32_t want = 3;
    switch (d.id) {
      case 3: want = 10; break;
      case 5: case 196: want = 9; break;
      case 9: case 240: want = 11; break;
      case 190: case 194: want = 18; break;
      default: break;
    }
    EXPECT_EQ(d.raw_format, want);
  }
  EXPECT_STREQ(smart_default_attrs[0].name, "Raw_Read_Error_Rate");
  EXPECT_STREQ(smart_default_attrs[45].name, "Offline_Seek_Performnce");
  EXPECT_STREQ(smart_default_attrs[63].name, "Free_Fall_Sensor");
}

TEST(SmartDb, PinnedRows) {
  // The families in their groups: flash (0-76), helium and extra (77-94),
  // Seagate from 95, WDC last.
  EXPECT_STREQ(smart_model_groups[0].name, "ssd");
  EXPECT_EQ(smart_model_groups[0].first, 0u);
  EXPECT_EQ(smart_model_groups[0].end, 77u);
  EXPECT_EQ(smart_model_groups[1].first, 77u);
  EXPECT_EQ(smart_model_groups[1].end, 95u);
  EXPECT_EQ(smart_model_groups[2].first, 95u);
  EXPECT_EQ(smart_model_groups[3].end, smart_model_db_num);
  EXPECT_EQ(smart_model_groups[3].end - smart_model_groups[3].first, 5u);
  // Debian's smartmontools 7.3 database has one Seagate row fewer than the
  // 125 rows this layout was first drawn from.
  EXPECT_GE(smart_model_db_num, 124u);
  EXPECT_LE(smart_model_db_num, 125u);
  for (size_t i = smart_model_groups[3].first; i < smart_model_db_num; ++i)
    EXPECT_EQ(std::string(smart_model_db[i].model).find("WDC"), 0u) << i;

  const smart_model_entry &r0 = smart_model_db[0];
  EXPECT_STREQ(r0.model, "SFCF(2048|4096|8192|16GB|32GB|64GB)H[0-9]BU[24]TO-(C|I)-(MS|QT|NU)-5[0-9]7-STD");
  EXPECT_EQ(r0.firmware, nullptr);
  ASSERT_EQ(r0.num, 7u);
  struct {
    const char *name;
    uint32_t id, format;
  } const r0_defs[] = {{"Spare_Blocks", 196, 12},      {"Spare_Blocks_Worst_Chip", 213, 12},
                       {"Erase_Count", 229, 3},        {"Total_ECC_Errors", 203, 3},
                       {"Total_Number_of_Reads", 232, 3}, {"Reserved_Attribute", 214, 3},
                       {"Current_TRIM_Percent", 215, 3}};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_STREQ(r0.defs[i].name, r0_defs[i].name);
    EXPECT_EQ(r0.defs[i].id, r0_defs[i].id);
    EXPECT_EQ(r0.defs[i].raw_format, r0_defs[i].format);
  }

  const char *m4 = "C400-MTFDDA[ACK](064|128|256|512)MAM|M4-CT(032|064|128|256|512)M4SSD[123]";
  EXPECT_EQ(text(smart_model_db[8].model), std::string(m4) + "|MTFDDA[AK](064|128|256|512|050|100|200|400)MA[MNR]-1[JKS]1.*");
  EXPECT_STREQ(smart_model_db[8].firmware, "030[9-Z]|03[1-Z].|0[4-Z]..|[1-Z]....*");
  EXPECT_EQ(smart_model_db[8].num, 13u);
  const smart_attr_def *non4k = def_of(smart_model_db[8], 181);
  ASSERT_NE(non4k, nullptr);
  EXPECT_STREQ(non4k ? non4k->name : "", "Non4k_Aligned_Access");
  EXPECT_STREQ(smart_model_db[9].model, m4);
  EXPECT_EQ(smart_model_db[9].firmware, nullptr);
  EXPECT_EQ(smart_model_db[9].num, 10u);
  const smart_attr_def *old = def_of(smart_model_db[9], 181);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old ? old->raw_format : 0u, 2u);

  const smart_model_entry &r54 = smart_model_db[54];
  EXPECT_STREQ(r54.model, "Kingston SSDNow V Series [0-9]*GB|TS(2|4|8|16|32|64|128|192)GSSD(18|25)[MS]?-[MS]");
  EXPECT_STREQ(r54.firmware, "[BVv].*");
  ASSERT_EQ(r54.num, 5u);
  struct {
    const char *name;
    uint32_t id, format;
    const char *order;
  } const r54_defs[] = {{"Halt_System/Flash_ID", 229, 8, "w012345r"},
                        {"Firmware_Version_Info", 232, 8, "w012345r"},
                        {"ECC_Fail_Record", 233, 4, "w01234"},
                        {"Avg/Max_Erase_Count", 234, 12, "w01234"},
                        {"Good/Sys_Block_Count", 235, 12, "w01z23"}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_STREQ(r54.defs[i].name, r54_defs[i].name);
    EXPECT_EQ(r54.defs[i].id, r54_defs[i].id);
    EXPECT_EQ(r54.defs[i].raw_format, r54_defs[i].format);
    EXPECT_STREQ(r54.defs[i].byte_order, r54_defs[i].order);
  }

  EXPECT_STREQ(smart_model_db[77].model, "HGST HDN72(40[34]|60[456]|808)0ALE6(04|1[04]|40)");
  ASSERT_EQ(smart_model_db[77].num, 1u);
  EXPECT_STREQ(smart_model_db[77].defs[0].name, "Helium_Level");
  EXPECT_EQ(smart_model_db[77].defs[0].id, 22u);
  EXPECT_EQ(smart_model_db[77].defs[0].raw_format, 3u);

  const char *st = "ST(1000|1500|2000|2500|3000)DM00[1-3]-9YN16.";
  const char *fw[] = {"CC(4[H-Z]|[5-9A-Z]..*)", "CC4[679CG]", nullptr};
  for (int i = 0; i < 3; ++i) {
    const smart_model_entry &r = smart_model_db[95 + i];
    EXPECT_STREQ(r.model, st);
    EXPECT_EQ(text(r.firmware), text(fw[i]));
    EXPECT_EQ(r.defs, smart_model_db[95].defs) << "one shared override table";
    ASSERT_EQ(r.num, 2u);
  }
  EXPECT_EQ(smart_model_db[95].defs[0].id, 188u);
  EXPECT_EQ(smart_model_db[95].defs[0].raw_format, 2u);
  EXPECT_EQ(smart_model_db[95].defs[0].name, nullptr);
  EXPECT_EQ(smart_model_db[95].defs[1].id, 240u);
  EXPECT_EQ(smart_model_db[95].defs[1].raw_format, 17u);
  EXPECT_EQ(smart_model_db[95].defs[1].name, nullptr);

  // Every row's definitions use the twenty formats; counts add up.
  size_t defs = 0;
  std::set<const smart_attr_def *> tables;
  size_t distinct = 0;
  for (size_t i = 0; i < smart_model_db_num; ++i) {
    defs += smart_model_db[i].num;
    if (tables.insert(smart_model_db[i].defs).second) distinct += smart_model_db[i].num;
    for (uint32_t k = 0; k < smart_model_db[i].num; ++k) EXPECT_LT(smart_model_db[i].defs[k].raw_format, 20u);
  }
  EXPECT_EQ(defs, smart_model_db_defs);
  EXPECT_EQ(distinct, smart_model_db_distinct_defs);
}

// Patterns name the whole text: a model that merely contains a pattern, or
// a firmware that merely contains what its pattern asks for, is no match.
TEST(SmartDb, AnchoredMatching) {
  struct {
    const char *text, *pattern;
    bool match;
  } const cases[] = {
      {"ST2000DM001-9YN164", "ST(1000|1500|2000|2500|3000)DM00[1-3]-9YN16.", true},
      {"ST2000DM001-9YN164X", "ST(1000|1500|2000|2500|3000)DM00[1-3]-9YN16.", false},
      {"XST2000DM001-9YN164", "ST(1000|1500|2000|2500|3000)DM00[1-3]-9YN16.", false},
      {"B090", "[BVv].*", true},
      {"AB12", "[BVv].*", false},
      {"CC4H", "CC(4[H-Z]|[5-9A-Z]..*)", true},
      {"CC4C", "CC(4[H-Z]|[5-9A-Z]..*)", false},
      {"M4-CT256M4SSD2", "C400-MTFDDA[ACK](064|128|256|512)MAM|M4-CT(032|064|128|256|512)M4SSD[123]", true},
      {"anything", "(", false},  // does not compile
      {"", "", true},
  };
  for (const auto &c : cases) EXPECT_EQ(smart_regex_match(c.text, c.pattern), c.match) << c.text << " ~ " << c.pattern;

  struct {
    const char *model, *firmware;
    int row;
  } const rows[] = {
      {"ST2000DM001-9YN164", "CC4H", 95}, {"ST2000DM001-9YN164", "CC4C", 96}, {"ST2000DM001-9YN164", "CC1B", 97},
      {"M4-CT256M4SSD2", "0309", 8},      {"M4-CT256M4SSD2", "0001", 9},      {"Kingston SSDNow V Series 64GB", "B090", 54},
      {"QVS960T6 SATA SSD", "QV1.2", -1}, {"HGST HDN724040ALE640", "MJAOA5E0", 77}, {"NA", "NA", -1},
  };
  for (const auto &r : rows) EXPECT_EQ(smart_find_model_row(r.model, r.firmware), r.row) << r.model << " " << r.firmware;
  // A longer model finds its own row, not the Barracuda 7200.14 rows of
  // the updated and buggy firmware.
  int longer = smart_find_model_row("ST2000DM001-9YN164X", "CC4H");
  EXPECT_GT(longer, 97);
  EXPECT_STREQ(smart_model_db[longer].model, "ST(1000|1500|2000|2500|3000)DM00[0-3]-.*|APPLE HDD ST3000DM001");
  // A firmware that only contains a B is not the JMicron row's.
  EXPECT_NE(smart_find_model_row("Kingston SSDNow V Series 64GB", "AB12"), 54);
}

TEST(SmartDb, ByteOrders) {
  const uint8_t raw[8] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87};
  EXPECT_EQ(smart_assemble_raw(raw, 0x1aa, 0x1bb, "543210"), 0x655443322110ULL);
  EXPECT_EQ(smart_assemble_raw(raw, 0x1aa, 0x1bb, "r543210"), 0x76655443322110ULL);
  EXPECT_EQ(smart_assemble_raw(raw, 0x1aa, 0x1bb, "543210wv"), 0x655443322110bbaaULL);
  EXPECT_EQ(smart_assemble_raw(raw, 0x1aa, 0x1bb, "w01z23"), 0xbb1021003243ULL);
  EXPECT_EQ(smart_assemble_raw(raw, 0x1aa, 0x1bb, ""), 0u);
}

TEST(SmartDb, RawFormats) {
  struct {
    uint32_t format;
    uint64_t raw;
    const char *want;
  } const cases[] = {
      {0, 5, "?"},
      {1, 0x060504030201ULL, "6 5 4 3 2 1"},
      {2, 0x000300020001ULL, "3 2 1"},
      {3, 0xffffffffffffULL, "281474976710655"},
      {4, 0xabcULL, "0x000000000abc"},
      {6, 0xabcULL, "0x00000000000abc"},
      {8, 0xabcULL, "0x0000000000000abc"},
      {9, 0x000000000007ULL, "7"},
      {9, 0x000200010007ULL, "7 (2 1)"},
      {10, 0x0000012c0190ULL, "400 (Average 300)"},
      {10, 0x000000000190ULL, "400"},
      {11, 0x050000002710ULL, "10000 (5 0 0)"},
      {11, 0x000000002710ULL, "10000"},
      {12, 0x000010000020ULL, "16/32"},
      {13, 0x000700000009ULL, "7/9"},
      {14, 3723, "1h+02m+03s"},
      {15, 0x000300000041ULL, "1h+05m (3)"},
      {16, 245, "2h+02m"},
      {17, 0x0001e24000000005ULL, "5h+02m+03.456s"},
      {18, 0x000000000024ULL, "36"},
      {18, 0x003200100024ULL, "36 (Min/Max 16/50)"},
      {18, 0x000032100024ULL, "36 (Min/Max 16/50)"},
      {18, 0x000532100024ULL, "36 (Min/Max 16/50 #5)"},
      {18, 0x00ff00ff0024ULL, "36 (0 255 0 255 0)"},
      {19, 0x000000000173ULL, "37.1"},
      {20, 1, "?"},
  };
  for (const auto &c : cases) {
    char out[128];
    int ret = smart_format_raw(c.format, c.raw, out, sizeof(out));
    EXPECT_STREQ(out, c.want) << "format " << c.format;
    EXPECT_EQ(ret, c.format < 20 ? 0 : -1);
  }
}

}  // namespace

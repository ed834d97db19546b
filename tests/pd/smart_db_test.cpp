// The ATA attribute tables generated from smartmontools' drive database:
// the rows the tool's layout pins, whole-string matching of model and
// firmware patterns, a sample of drive models against smartctl's presets,
// the byte orders and the twenty raw formats.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "commands/pd/smart/smart_db.h"
#include "commands/pd/smart/smart_info.h"
#include "tests/support/capture.h"
#include "tests/support/run.h"

namespace {

std::string text(const char *s) { return s != nullptr ? s : "<none>"; }

// Returns the first of the row's num definitions with this id, or nullptr when the row does not
// define it.
const smart_attr_def *def_of(const smart_model_entry &row, uint32_t id) {
  for (uint32_t i = 0; i < row.num; ++i) {
    if (row.defs[i].id == id) return &row.defs[i];
  }
  return nullptr;
}

// Pins the default table entry by entry: these 64 ids in ascending order, each named, none with a
// byte order, and raw format 3 apart from the ids the switch picks.
TEST(SmartDb, DefaultDefinitions) {
  const uint32_t ids[] = {1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  175, 176, 177,
                          178, 179, 180, 181, 182, 183, 184, 187, 188, 189, 190, 191, 192, 193, 194, 195,
                          196, 197, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 220, 221,
                          222, 223, 224, 225, 226, 227, 228, 230, 231, 232, 233, 240, 241, 242, 250, 254};
  // Asserting the count first keeps the loop from reading past the end of ids if
  // SMART_DEFAULT_ATTR_NUM changes.
  ASSERT_EQ(sizeof(ids) / sizeof(ids[0]), size_t{SMART_DEFAULT_ATTR_NUM});
  for (size_t i = 0; i < SMART_DEFAULT_ATTR_NUM; ++i) {
    const smart_attr_def &d = smart_default_attrs[i];
    SCOPED_TRACE(d.id);
    EXPECT_EQ(d.id, ids[i]);
    EXPECT_NE(d.name, nullptr);
    EXPECT_EQ(d.byte_order, nullptr);
    // Format 3 prints the 48-bit raw value as one decimal number; the exceptions also show upper
    // words, e.g. format 10 prints 0x0000012c0190 as "400 (Average 300)" (see RawFormats).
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

// Pins the generated row layout: group ranges, rows by index with patterns and definitions in
// stored order, one table shared by three rows, and totals matching the exported counters.
TEST(SmartDb, PinnedRows) {
  // The families in their groups: flash (0-76), helium and extra (77-94),
  // Seagate from 95, WDC last. Debian's smartmontools 7.3 database has 26
  // Seagate families with attribute options, the FireCuda drives among
  // them, so the WDC rows are 121-125.
  EXPECT_STREQ(smart_model_groups[0].name, "ssd");
  // Groups are half-open, first inclusive and end exclusive, so each end is the next group's
  // first: 77 + 18 + 26 + 5 rows make the 126 checked below.
  EXPECT_EQ(smart_model_groups[0].first, 0u);
  EXPECT_EQ(smart_model_groups[0].end, 77u);
  EXPECT_EQ(smart_model_groups[1].first, 77u);
  EXPECT_EQ(smart_model_groups[1].end, 95u);
  EXPECT_STREQ(smart_model_groups[2].name, "seagate");
  EXPECT_EQ(smart_model_groups[2].first, 95u);
  EXPECT_EQ(smart_model_groups[2].end, 121u);
  EXPECT_EQ(smart_model_groups[3].first, 121u);
  EXPECT_EQ(smart_model_groups[3].end, smart_model_db_num);
  EXPECT_EQ(smart_model_db_num, 126u);
  // A row that lands in the last group without that model prefix fails here, reported by its
  // index.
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
  // Row 8 repeats row 9's model alternatives plus one more but limits firmware; being earlier, it
  // wins when the firmware matches: "0309" fits 030[9-Z], while "0001" fits no alternative and
  // falls through to row 9.
  EXPECT_EQ(text(smart_model_db[8].model), std::string(m4) + "|MTFDDA[AK](064|128|256|512|050|100|200|400)MA[MNR]-1[JKS]1.*");
  EXPECT_STREQ(smart_model_db[8].firmware, "030[9-Z]|03[1-Z].|0[4-Z]..|[1-Z]....*");
  EXPECT_EQ(smart_model_db[8].num, 13u);
  // The fixed firmware counts unaligned accesses in one 48-bit number (the
  // database has raw16 for both rows).
  const smart_attr_def *non4k = def_of(smart_model_db[8], 181);
  ASSERT_NE(non4k, nullptr);
  EXPECT_STREQ(non4k ? non4k->name : "", "Non4k_Aligned_Access");
  EXPECT_EQ(non4k ? non4k->raw_format : 0u, 3u);
  EXPECT_STREQ(smart_model_db[9].model, m4);
  EXPECT_EQ(smart_model_db[9].firmware, nullptr);
  EXPECT_EQ(smart_model_db[9].num, 10u);
  const smart_attr_def *old = def_of(smart_model_db[9], 181);
  ASSERT_NE(old, nullptr);
  // Format 2 prints three 16-bit words, 0x000300020001 as "3 2 1", where row 8's format 3 prints
  // one 48-bit number.
  EXPECT_EQ(old ? old->raw_format : 0u, 2u);

  const smart_model_entry &r54 = smart_model_db[54];
  EXPECT_STREQ(r54.model, "Kingston SSDNow V Series [0-9]*GB|TS(2|4|8|16|32|64|128|192)GSSD(18|25)[MS]?-[MS]");
  EXPECT_STREQ(r54.firmware, "[BVv].*");
  // Each definition here also pins a byte order, whose letters choose the raw bytes of the value
  // as ByteOrders traces for "w01z23"; the firmware must start with B, V or v.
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
  // Rows 95-97 differ only in firmware and the last takes any, so row order decides: CC4H matches
  // 95; CC4C misses it (C is below H, and 4 is not in [5-9A-Z]) and matches 96; CC1B lands on 97.
  for (int i = 0; i < 3; ++i) {
    const smart_model_entry &r = smart_model_db[95 + i];
    EXPECT_STREQ(r.model, st);
    EXPECT_EQ(text(r.firmware), text(fw[i]));
    EXPECT_EQ(r.defs, smart_model_db[95].defs) << "one shared override table";
    ASSERT_EQ(r.num, 2u);
  }
  // Null names: these entries change only the raw format, 188 to three words and 240 to format 17,
  // hours, minutes and seconds to the millisecond.
  EXPECT_EQ(smart_model_db[95].defs[0].id, 188u);
  EXPECT_EQ(smart_model_db[95].defs[0].raw_format, 2u);
  EXPECT_EQ(smart_model_db[95].defs[0].name, nullptr);
  EXPECT_EQ(smart_model_db[95].defs[1].id, 240u);
  EXPECT_EQ(smart_model_db[95].defs[1].raw_format, 17u);
  EXPECT_EQ(smart_model_db[95].defs[1].name, nullptr);
  // The Seagate families the database lists before the Barracuda 7200.14
  // rows follow the pinned rows: the FireCuda drives.
  EXPECT_STREQ(smart_model_db[98].model, "ST(500|1000|2000)LX0(01|15|25)-.*");
  EXPECT_STREQ(smart_model_db[99].model, "ST[12]000DX002-.*");
  for (int i : {98, 99}) {
    EXPECT_EQ(smart_model_db[i].firmware, nullptr);
    ASSERT_EQ(smart_model_db[i].num, 1u);
    EXPECT_EQ(smart_model_db[i].defs[0].id, 240u);
    EXPECT_EQ(smart_model_db[i].defs[0].raw_format, 17u);
    EXPECT_EQ(smart_model_db[i].defs[0].name, nullptr);
  }

  // Every row's definitions use the twenty formats; counts add up.
  size_t defs = 0;
  std::set<const smart_attr_def *> tables;
  size_t distinct = 0;
  for (size_t i = 0; i < smart_model_db_num; ++i) {
    defs += smart_model_db[i].num;
    // defs adds num for every row, distinct only when insert first sees the table pointer: rows
    // 95-97 add 6 to the one and 2 to the other.
    if (tables.insert(smart_model_db[i].defs).second) distinct += smart_model_db[i].num;
    for (uint32_t k = 0; k < smart_model_db[i].num; ++k) EXPECT_LT(smart_model_db[i].defs[k].raw_format, 20u);
  }
  EXPECT_EQ(defs, smart_model_db_defs);
  EXPECT_EQ(distinct, smart_model_db_distinct_defs);
}

// Patterns name the whole text: a model that merely contains a pattern, or
// a firmware that merely contains what its pattern asks for, is no match.
TEST(SmartDb, AnchoredMatching) {
  // Whole-text matching: an extra character at either end breaks a match a substring search would
  // find, a pattern that fails to compile yields false, and the empty pattern matches the empty
  // text.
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

  // -1 means no row; the expected rows show that the first row whose model and firmware patterns
  // both match is taken, so a firmware-limited row must come before its catch-all.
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
  // The trailing X breaks the 9YN16. pattern of rows 95-97, so the search goes on to a later row
  // whose model pattern ends in .*.
  EXPECT_GT(longer, 97);
  EXPECT_STREQ(smart_model_db[longer].model, "ST(1000|1500|2000|2500|3000)DM00[0-3]-.*|APPLE HDD ST3000DM001");
  // A firmware that only contains a B is not the JMicron row's.
  EXPECT_NE(smart_find_model_row("Kingston SSDNow V Series 64GB", "AB12"), 54);
}

// Drive models across the groups, each with the raw formats its row gives
// other than raw48, as drivedb.h defines them (the m4 with fixed firmware
// keeps raw48 for 181 where the database has raw16).
struct sample {
  // formats lists (id, raw format) for the ids whose format is not 3; every other id the row
  // defines must use 3.
  const char *model, *firmware;
  const char *group;  // nullptr: no row
  std::vector<std::pair<uint32_t, uint32_t>> formats;
};

const sample kSamples[] = {
    {"SFCF4096H1BU4TO-I-MS-527-STD", "", "ssd", {{196, 12}, {213, 12}}},
    {"M4-CT256M4SSD2", "0309", "ssd", {}},
    {"M4-CT256M4SSD2", "0002", "ssd", {{181, 2}}},
    {"Kingston SSDNow V Series 64GB", "B090", "ssd", {{229, 8}, {232, 8}, {233, 4}, {234, 12}, {235, 12}}},
    {"Samsung SSD 850 EVO 500GB", "EMT02B6Q", "ssd", {}},
    {"SK hynix SC311 SATA 512GB", "70000P10", "ssd", {}},
    {"HGST HDN724040ALE640", "MJAOA5E0", "helium", {}},
    {"WDC WUH721414ALE6L4", "LDGNW07G", "helium", {}},
    {"TOSHIBA MG07ACA14TE", "0101", "helium", {}},
    {"ST2000DM001-9YN164", "CC4H", "seagate", {{188, 2}, {240, 17}}},
    {"ST2000DM001-9YN164", "CC1B", "seagate", {{188, 2}, {240, 17}}},
    {"ST2000LX001-1RG174", "SDM1", "seagate", {{240, 17}}},  // FireCuda 2.5
    {"ST1000LX015-1U7172", "SDM1", "seagate", {{240, 17}}},
    {"ST500LX025-1U717D", "SDM1", "seagate", {{240, 17}}},
    {"ST2000DX002-2DV164", "CC41", "seagate", {{240, 17}}},  // FireCuda 3.5
    {"ST1000DX002-2DV162", "CC41", "seagate", {{240, 17}}},
    {"ST2000DX001-1CM164", "CC43", "seagate", {{188, 2}, {240, 17}}},  // Desktop SSHD
    {"ST2000DM008-2FR102", "0001", "seagate", {{9, 17}, {188, 2}, {240, 17}}},
    {"ST4000VN008-2DR166", "SC60", "seagate", {{240, 17}}},
    {"ST16000NM001G-2KK103", "SN03", "seagate", {{240, 17}}},
    {"WDC WD40EFRX-68N32N0", "82.00A82", "wdc", {}},
    {"WDC WDS500G2B0A-00SM50", "X61190WD", "wdc", {{230, 4}}},
    {"QVS960T6 SATA SSD", "QV1.2", nullptr, {}},
};

// The first definition of each id in a row's table.
std::map<uint32_t, const smart_attr_def *> overrides_of(int row) {
  // emplace keeps an existing key, so a repeated id keeps its first definition; the map orders
  // ids, which the smartctl cross-check relies on when comparing id lists.
  std::map<uint32_t, const smart_attr_def *> out;
  if (row < 0) return out;
  for (uint32_t k = 0; k < smart_model_db[row].num; ++k) out.emplace(smart_model_db[row].defs[k].id, &smart_model_db[row].defs[k]);
  return out;
}

// The names the full table prints for a drive reporting these ids.
std::map<uint32_t, std::string> printed_names(const char *model, const char *firmware, const std::vector<uint32_t> &ids) {
  // A SATA record zeroed by value initialization, with only the ids set and at most
  // SMART_MAX_ENTRIES of them.
  smart_info info{};
  info.drive_type = SMART_DRIVE_SATA;
  info.validity = SMART_OPT_FIELDS_VALID;
  info.count = static_cast<uint16_t>(ids.size() < SMART_MAX_ENTRIES ? ids.size() : SMART_MAX_ENTRIES);
  for (size_t i = 0; i < info.count; ++i) info.body.ata.attrs[i].id = static_cast<uint16_t>(ids[i]);
  // Copying at most size - 1 bytes into the zeroed field leaves its last byte zero, so an overlong
  // model is cut but stays terminated.
  strncpy(info.body.ata.model, model, sizeof(info.body.ata.model) - 1);
  strncpy(info.body.ata.firmware, firmware, sizeof(info.body.ata.firmware) - 1);
  std::string out = support::capture_stdout([&] { smart_print_ata_attributes(&info); });
  std::map<uint32_t, std::string> names;
  bool rows = false;
  for (const std::string &line : support::split_lines(out)) {
    // Rows follow the header line; only lines over 31 characters hold the full 25-character name
    // field at columns 6-30, and the id is the leading decimal number. The flag is set after this
    // check, so the header itself is not parsed as a row.
    if (rows && line.size() > 31) {
      std::string name = line.substr(6, 25);
      // On an all-blank field find_last_not_of gives npos, which plus 1 wraps to 0 and leaves an
      // empty name.
      name.erase(name.find_last_not_of(' ') + 1);
      names[static_cast<uint32_t>(strtoul(line.c_str(), nullptr, 10))] = name;
    }
    rows = rows || line.rfind("ID    ATTRIBUTE_NAME", 0) == 0;
  }
  return names;
}

// For each sample the row found must lie in the named group's range, every definition of that row
// must carry the listed format or 3, and every listed id must be defined.
TEST(SmartDb, SampleModelsTakeTheirRowsFormats) {
  for (const sample &s : kSamples) {
    SCOPED_TRACE(std::string(s.model) + " " + s.firmware);
    int row = smart_find_model_row(s.model, s.firmware);
    if (s.group == nullptr) {
      EXPECT_EQ(row, -1);
      continue;
    }
    ASSERT_GE(row, 0);
    const smart_model_group *g = nullptr;
    for (const smart_model_group &x : smart_model_groups) {
      if (static_cast<uint32_t>(row) >= x.first && static_cast<uint32_t>(row) < x.end) g = &x;
    }
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->name, s.group) << "row " << row;
    std::map<uint32_t, uint32_t> want(s.formats.begin(), s.formats.end());
    for (const auto &[id, def] : overrides_of(row)) {
      auto w = want.find(id);
      EXPECT_EQ(def->raw_format, w != want.end() ? w->second : 3u) << "attribute " << id;
    }
    // The loop above visits only ids the row defines; this catches a listed id the row lacks.
    for (const auto &[id, format] : s.formats) EXPECT_EQ(overrides_of(row).count(id), 1u) << "attribute " << id;
  }
}

// ---- smartctl -P showall on the same model and firmware

constexpr const char *kSmartctl = "/usr/sbin/smartctl";

// The first database entry smartctl matches: its patterns and the names of
// its attribute options.
struct presets {
  bool found = false;
  std::string model, firmware;
  std::map<uint32_t, std::string> names;
};

// Reads only the first entry block of smartctl -P showall: it starts after the header line and
// ends at the first empty line; attribute options run from their 18-character label over the
// following indented lines.
presets smartctl_presets(const char *model, const char *firmware) {
  presets p;
  support::run_result r = support::run_prog({kSmartctl, "-P", "showall", model, firmware});
  bool entry = false, options = false;
  auto after = [](const std::string &line, size_t at) {
    size_t b = line.find_first_not_of(' ', at);
    return b == std::string::npos ? std::string() : line.substr(b);
  };
  for (const std::string &line : support::split_lines(r.out)) {
    if (line.rfind("match smartmontools Drive Database entry:", 0) == 0) {
      p.found = entry = true;
      continue;
    }
    if (!entry) continue;
    if (line.empty()) break;  // the additional entries follow
    if (line.rfind("MODEL REGEXP:", 0) == 0) p.model = after(line, 13);
    if (line.rfind("FIRMWARE REGEXP:", 0) == 0) p.firmware = after(line, 16);
    if (line.rfind("ATTRIBUTE OPTIONS:", 0) == 0) options = true;
    else if (line[0] != ' ') options = false;
    if (!options) continue;
    std::string opt = after(line, line[0] == ' ' ? 0 : 18);
    char *end = nullptr;
    unsigned long id = strtoul(opt.c_str(), &end, 10);
    // Kept only when a decimal id is followed by a blank; the name is what follows after blanks,
    // and a repeated id overwrites it.
    if (end != opt.c_str() && *end == ' ') p.names[static_cast<uint32_t>(id)] = after(opt, static_cast<size_t>(end - opt.c_str()));
  }
  return p;
}

class SmartctlCrossCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access(kSmartctl, X_OK) != 0) GTEST_SKIP() << "smartctl (smartmontools) is not installed";
  }
};

// The row each model finds is the entry smartctl finds first, and the
// table prints the names smartctl gives the entry's attribute options.
TEST_F(SmartctlCrossCheck, SampleModels) {
  for (const sample &s : kSamples) {
    SCOPED_TRACE(std::string(s.model) + " " + s.firmware);
    presets p = smartctl_presets(s.model, s.firmware);
    int row = smart_find_model_row(s.model, s.firmware);
    // A row exists exactly when smartctl reports an entry; the sample with no group checks the
    // absent case, and a null row firmware stands for smartctl's ".*".
    EXPECT_EQ(p.found, row >= 0);
    if (row < 0 || !p.found) continue;
    EXPECT_EQ(p.model, smart_model_db[row].model);
    EXPECT_EQ(p.firmware, smart_model_db[row].firmware != nullptr ? smart_model_db[row].firmware : ".*");
    std::vector<uint32_t> ids;
    for (const auto &[id, def] : overrides_of(row)) ids.push_back(id);
    std::vector<uint32_t> theirs;
    for (const auto &[id, name] : p.names) theirs.push_back(id);
    // Both vectors come from std::map iteration and are ascending, so equality means the same ids.
    EXPECT_EQ(ids, theirs);
    std::map<uint32_t, std::string> printed = printed_names(s.model, s.firmware, theirs);
    // Names are cut to 25 characters, the printed column width; operator[] gives an empty string
    // for an id the table did not print, so that shows as a mismatch.
    for (const auto &[id, name] : p.names) EXPECT_EQ(printed[id], name.substr(0, 25)) << "attribute " << id;
  }
}

// By the expectations, the leftmost letter is the most significant byte: a digit takes that raw
// byte, r takes raw[6], w and v the low byte of the third and second argument, z a zero byte.
// "w01z23" builds bb 10 21 00 32 43; an empty order gives 0.
TEST(SmartDb, ByteOrders) {
  const uint8_t raw[8] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87};
  EXPECT_EQ(smart_assemble_raw(raw, 0x1aa, 0x1bb, "543210"), 0x655443322110ULL);
  EXPECT_EQ(smart_assemble_raw(raw, 0x1aa, 0x1bb, "r543210"), 0x76655443322110ULL);
  EXPECT_EQ(smart_assemble_raw(raw, 0x1aa, 0x1bb, "543210wv"), 0x655443322110bbaaULL);
  EXPECT_EQ(smart_assemble_raw(raw, 0x1aa, 0x1bb, "w01z23"), 0xbb1021003243ULL);
  EXPECT_EQ(smart_assemble_raw(raw, 0x1aa, 0x1bb, ""), 0u);
}

// Formats 0-19 return 0 and 20 returns -1, and both 0 and 20 print "?". Format 10 splits
// 0x0000012c0190 into 0x190 = 400 and 0x12c = 300; format 14 turns 3723 s into 1h+02m+03s; format
// 17 takes 5 hours from the low 32 bits and 0x1e240 = 123456 ms from the upper ones; format 19
// prints 371 as 37.1.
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

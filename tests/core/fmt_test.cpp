// Value formatters: every coded cell with its width, the JSON values, the
// capacity stepping edges, and the printf-style texts against glibc.
#include <gtest/gtest.h>
#include <json-c/json.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <initializer_list>
#include <limits>
#include <random>
#include <string>

#include "cli/cli_fmt.h"
#include "lib/lib_disk.h"
#include "tests/support/capture.h"

using support::capture_stdout;

namespace {

// JSON value as plain text; "<null>" when the formatter gave no value.
std::string json_text(json_object *v) {
  // A null result maps to a marker that no formatter can produce, so a refused value is told apart
  // from a real "NA" string.
  if (v == nullptr) return "<null>";
  // Plain output has no spacing, and the no-slash-escape flag keeps texts such as 12Gb/s from
  // being written as 12Gb\/s, which the tables spell out literally.
  std::string s = json_object_to_json_string_ext(v, JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE);
  // The returned char pointer belongs to the object, so it is copied into s before the reference
  // the formatter handed back is released; reversing these two lines would read freed memory.
  json_object_put(v);
  return s;
}

// One table row: a label for failure messages, the printing formatter, the code it is given, the
// exact text expected on standard output, and that text's byte count.
struct cell_case {
  const char *what;
  void (*fn)(uint32_t);
  uint32_t code;
  const char *cell;
  // Width is checked on its own so that a row whose expected cell and width disagree fails instead
  // of passing silently.
  size_t width;
};

// The label stringizes the tokens as written, so CELL(fmt_link_speed, 0x10b, ...) reports
// "fmt_link_speed(0x10b)" rather than the decimal value.
#define CELL(fn, code, cell, width) {#fn "(" #code ")", fn, code, cell, width}
// Codes outside each formatter's known set print NA padded to that formatter's usual width;
// fmt_vd_type is the exception, with a 10-wide NA, while fmt_rotation_rate's rpm cells and
// fmt_learn_status are not padded.
const cell_case cell_cases[] = {
    CELL(fmt_link_speed, 0, "No_link ", 8),
    CELL(fmt_link_speed, 8, "1.5Gb/s ", 8),
    CELL(fmt_link_speed, 9, "3.0Gb/s ", 8),
    CELL(fmt_link_speed, 10, "6.0Gb/s ", 8),
    CELL(fmt_link_speed, 11, "12Gb/s  ", 8),
    CELL(fmt_link_speed, 12, "24Gb/s  ", 8),
    CELL(fmt_link_speed, 7, "NA      ", 8),
    CELL(fmt_link_speed, 255, "NA      ", 8),
    CELL(fmt_link_speed, 0x10b, "12Gb/s  ", 8),  // low 8 bits carry the code
    CELL(fmt_rotation_rate, 0, "NA                  ", 20),
    CELL(fmt_rotation_rate, 1, "Non-rotating Medium ", 20),
    CELL(fmt_rotation_rate, 7200, "7200rpm", 7),
    CELL(fmt_rotation_rate, 0xffff, "65535rpm", 8),
    CELL(fmt_rotation_rate, 0x10001, "Non-rotating Medium ", 20),  // 16-bit
    CELL(fmt_raid_level, 0, "0      ", 7),
    CELL(fmt_raid_level, 1, "1      ", 7),
    CELL(fmt_raid_level, 2, "5      ", 7),
    CELL(fmt_raid_level, 3, "6      ", 7),
    CELL(fmt_raid_level, 4, "10     ", 7),
    CELL(fmt_raid_level, 5, "50     ", 7),
    CELL(fmt_raid_level, 6, "60     ", 7),
    CELL(fmt_raid_level, 7, "NA     ", 7),
    CELL(fmt_raid_level, 255, "NA     ", 7),
    CELL(fmt_rg_status, 1, "normal  ", 8),
    CELL(fmt_rg_status, 2, "fault   ", 8),
    CELL(fmt_rg_status, 3, "degrade ", 8),
    CELL(fmt_rg_status, 0, "NA      ", 8),
    CELL(fmt_task_rate, 1, "low    ", 7),
    CELL(fmt_task_rate, 2, "medium ", 7),
    CELL(fmt_task_rate, 3, "high   ", 7),
    CELL(fmt_task_rate, 0, "NA     ", 7),
    CELL(fmt_intf_type, 1, "SAS   ", 6),
    CELL(fmt_intf_type, 2, "EXP   ", 6),
    CELL(fmt_intf_type, 8, "SATA  ", 6),
    CELL(fmt_intf_type, 9, "PLANE ", 6),
    CELL(fmt_intf_type, 10, "NVMe  ", 6),
    CELL(fmt_intf_type, 11, "UNKNOW", 6),
    CELL(fmt_intf_type, 12, "BUTT  ", 6),
    CELL(fmt_intf_type, 3, "NA    ", 6),
    CELL(fmt_media_type, 0, "HDD   ", 6),
    CELL(fmt_media_type, 1, "SSD   ", 6),
    CELL(fmt_media_type, 255, "NA    ", 6),
    CELL(fmt_drive_role, 1, "free     ", 9),
    CELL(fmt_drive_role, 2, "member   ", 9),
    CELL(fmt_drive_role, 3, "spare    ", 9),
    CELL(fmt_drive_role, 4, "NA       ", 9),
    CELL(fmt_drive_role, 5, "passthru ", 9),
    CELL(fmt_drive_role, 6, "SMR      ", 9),
    CELL(fmt_drive_role, 7, "rawdrive ", 9),
    CELL(fmt_drive_role, 8, "SED      ", 9),
    CELL(fmt_yes_no, 0, "No      ", 8),
    CELL(fmt_yes_no, 1, "Yes     ", 8),
    CELL(fmt_yes_no, 2, "NA      ", 8),
    CELL(fmt_spin_state, 1, "UP   ", 5),
    CELL(fmt_spin_state, 2, "DOWN ", 5),
    CELL(fmt_spin_state, 0, "NA   ", 5),
    CELL(fmt_pd_state, 0, "NA             ", 15),
    CELL(fmt_pd_state, 1, "online         ", 15),
    CELL(fmt_pd_state, 4, "ucfggood       ", 15),
    CELL(fmt_pd_state, 9, "reconstructing ", 15),
    CELL(fmt_pd_state, 13, "unknown        ", 15),
    CELL(fmt_pd_state, 14, "NA             ", 15),
    CELL(fmt_pd_state, 255, "NA             ", 15),
    CELL(fmt_vd_state, 1, "normal         ", 15),
    CELL(fmt_vd_state, 8, "initialize_fail", 15),
    CELL(fmt_vd_state, 11, "write_protect  ", 15),
    CELL(fmt_vd_state, 0, "NA             ", 15),
    CELL(fmt_vd_state, 12, "NA             ", 15),
    CELL(fmt_write_cache, 1, "WB     ", 7),
    CELL(fmt_write_cache, 2, "WT     ", 7),
    CELL(fmt_write_cache, 3, "WBE    ", 7),
    CELL(fmt_write_cache, 0, "NA     ", 7),
    CELL(fmt_read_cache, 0, "No_Ahead ", 9),
    CELL(fmt_read_cache, 1, "Ahead    ", 9),
    CELL(fmt_read_cache, 2, "NA       ", 9),
    CELL(fmt_sector_format, 0, "512N      ", 10),
    CELL(fmt_sector_format, 2, "4KN       ", 10),
    CELL(fmt_sector_format, 6, "4096_8_56 ", 10),
    CELL(fmt_sector_format, 7, "4096_56_8 ", 10),
    CELL(fmt_sector_format, 8, "NA        ", 10),
    CELL(fmt_vd_type, 0, "normal  ", 8),
    CELL(fmt_vd_type, 2, "expand  ", 8),
    CELL(fmt_vd_type, 1, "NA        ", 10),  // the NA cell is wider
    CELL(fmt_access_policy, 0, "RW     ", 7),
    CELL(fmt_access_policy, 1, "RO     ", 7),
    CELL(fmt_access_policy, 2, "NA     ", 7),
    CELL(fmt_learn_status, 0, "UNDO", 4),
    CELL(fmt_learn_status, 1, "Doing", 5),
    CELL(fmt_learn_status, 2, "OK", 2),
    CELL(fmt_learn_status, 4, "Failed", 6),
    CELL(fmt_learn_status, 8, "OverTime", 8),
    CELL(fmt_learn_status, 3, "NA", 2),
};
#undef CELL

// Each row runs separately, so one wrong cell does not hide the others.
TEST(FmtCells, EveryCodedCellHasItsTextAndWidth) {
  for (const cell_case &c : cell_cases) {
    // The lambda captures the row by reference, and the result is whatever the formatter wrote to
    // standard output during that call.
    std::string out = capture_stdout([&] { c.fn(c.code); });
    EXPECT_EQ(out, c.cell) << c.what;
    EXPECT_EQ(out.size(), c.width) << c.what;
  }
}

// Same row shape as cell_case, but the formatter returns a JSON value that json_text takes over
// and releases.
struct json_case {
  const char *what;
  json_object *(*fn)(uint32_t);
  uint32_t code;
  const char *json;
};

// Labels are built exactly as in CELL.
#define JS(fn, code, json) {#fn "(" #code ")", fn, code, json}
// Traced examples: 0x12710 masked to 16 bits is 0x2710, which is 10000; 0x13 masked to 4 bits is
// 3, giving Type3. fmt_raid_level_json yields a JSON integer for known levels but the string "NA"
// otherwise. fmt_dif_size_json gives "0" only for 0x01 and 0x0f here; 0x00, 0x11 and 0xff give
// "NA".
const json_case json_cases[] = {
    JS(fmt_link_speed_json, 0, "\"No_link\""),
    JS(fmt_link_speed_json, 11, "\"12Gb/s\""),
    JS(fmt_link_speed_json, 7, "\"NA\""),
    JS(fmt_rotation_rate_json, 0, "\"NA\""),
    JS(fmt_rotation_rate_json, 1, "\"Non-rotating Medium\""),
    JS(fmt_rotation_rate_json, 15000, "\"15000rpm\""),
    JS(fmt_rotation_rate_json, 0x12710, "\"10000rpm\""),  // 16-bit field
    JS(fmt_raid_level_json, 0, "0"),
    JS(fmt_raid_level_json, 4, "10"),  // an integer, not a string
    JS(fmt_raid_level_json, 6, "60"),
    JS(fmt_raid_level_json, 7, "\"NA\""),
    JS(fmt_raid_level_json, 255, "\"NA\""),
    JS(fmt_task_rate_json, 2, "\"medium\""),
    JS(fmt_task_rate_json, 0, "\"NA\""),
    JS(fmt_intf_type_json, 10, "\"NVMe\""),
    JS(fmt_intf_type_json, 0, "\"NA\""),
    JS(fmt_media_type_json, 1, "\"SSD\""),
    JS(fmt_media_type_json, 255, "\"NA\""),
    JS(fmt_drive_role_json, 8, "\"SED\""),
    JS(fmt_drive_role_json, 4, "\"NA\""),
    JS(fmt_spin_state_json, 2, "\"DOWN\""),
    JS(fmt_spin_state_json, 3, "\"NA\""),
    JS(fmt_pd_state_json, 10, "\"copybacking\""),
    JS(fmt_pd_state_json, 14, "\"NA\""),
    JS(fmt_vd_state_json, 4, "\"not_formatted\""),
    JS(fmt_vd_state_json, 0, "\"NA\""),
    JS(fmt_write_cache_json, 3, "\"WBE\""),
    JS(fmt_write_cache_json, 4, "\"NA\""),
    JS(fmt_read_cache_json, 0, "\"No_Ahead\""),
    JS(fmt_read_cache_json, 255, "\"NA\""),
    JS(fmt_vd_type_json, 2, "\"expand\""),
    JS(fmt_vd_type_json, 1, "\"NA\""),
    JS(fmt_access_policy_json, 1, "\"RO\""),
    JS(fmt_access_policy_json, 9, "\"NA\""),
    JS(fmt_dif_type_json, 1, "\"Type1\""),
    JS(fmt_dif_type_json, 0x13, "\"Type3\""),  // low 4 bits
    JS(fmt_dif_type_json, 0, "\"NA\""),
    JS(fmt_dif_type_json, 4, "\"NA\""),
    JS(fmt_dif_size_json, 0x01, "\"0\""),
    JS(fmt_dif_size_json, 0x0f, "\"0\""),
    JS(fmt_dif_size_json, 0x11, "\"NA\""),
    JS(fmt_dif_size_json, 0x00, "\"NA\""),
    JS(fmt_dif_size_json, 0xff, "\"NA\""),
};
#undef JS

// json_text releases each returned value, so the loop leaks nothing even when a row fails.
TEST(FmtJson, EveryCodedValue) {
  for (const json_case &c : json_cases) EXPECT_EQ(json_text(c.fn(c.code)), c.json) << c.what;
}

// Only 0 and 1 have words; every other code tried, including all ones, reads NA.
TEST(FmtJson, YesNoWords) {
  EXPECT_STREQ(fmt_yes_no_str(0), "No");
  EXPECT_STREQ(fmt_yes_no_str(1), "Yes");
  EXPECT_STREQ(fmt_yes_no_str(2), "NA");
  EXPECT_STREQ(fmt_yes_no_str(0xffffffffU), "NA");
}

// Argument order is prefix, value, limit, format, suffix. A limit of 0 disables the limit check,
// and a null format prints the value as unsigned decimal, as the first two rows show.
TEST(FmtNumJson, PiecesLimitsAndFailures) {
  const uint64_t ones = UINT64_MAX;
  struct {
    const char *prefix;
    uint64_t value, limit;
    const char *format, *suffix, *want;
  } cases[] = {
      {nullptr, 5, 0, nullptr, nullptr, "\"5\""},
      {nullptr, ones, 0, nullptr, nullptr, "\"18446744073709551615\""},
      {"0x", 0x5000c500a1b2c3d4ULL, ones, "%.16llx", nullptr, "\"0x5000c500a1b2c3d4\""},
      {"0x", 0x1234, ones, "%.16llx", nullptr, "\"0x0000000000001234\""},
      {"0x", ones, ones, "%.16llx", nullptr, "\"NA\""},
      {nullptr, 40, 255, "%lld", "c", "\"40c\""},
      {nullptr, 255, 255, "%lld", "c", "\"NA\""},
      {nullptr, 300, 255, "%lld", "c", "\"NA\""},  // at or above the limit
      {nullptr, 254, 255, nullptr, "%", "\"254%\""},
      {nullptr, 0xfffe, 0xffff, nullptr, " min", "\"65534 min\""},
      {nullptr, 0, 0xffff, nullptr, " h", "\"0 h\""},
      {nullptr, 0x100000005ULL, 0, "%u", "rpm", "\"5rpm\""},  // %u takes 32 bits
      {nullptr, ones, 0, "%lld", nullptr, "\"-1\""},
      {"", 1, 0, nullptr, nullptr, "<null>"},  // empty pieces print nothing
      {nullptr, 1, 0, nullptr, "", "<null>"},
      {nullptr, 1, 0, "%s", nullptr, "<null>"},  // not a number conversion
      {nullptr, 1, 0, "%n", nullptr, "<null>"},
      // 39 characters fit the 40-byte buffer, 40 do not.
      {"prefix-of-nineteen-", ones, 0, nullptr, nullptr, "\"prefix-of-nineteen-18446744073709551615\""},
      {"prefix-of-nineteen-", ones, 0, nullptr, "!", "<null>"},
  };
  // A null format is reported as "default" so the failure message stays readable.
  for (const auto &c : cases) {
    EXPECT_EQ(json_text(fmt_num_json(c.prefix, c.value, c.limit, c.format, c.suffix)), c.want)
        << (c.format ? c.format : "default") << " " << c.value;
  }
}

// Each accepted conversion prints as glibc prints it with the right width.
TEST(FmtNumJson, MatchesGlibcForEveryFormat) {
  // A fixed seed makes every run draw the same values, so a failure can be reproduced.
  std::mt19937_64 rng(20261216);
  // Each format with the argument type glibc takes for it.
  struct {
    // Each conversion string is paired with a reference that prints it through snprintf.
    const char *f;
    // The macro's lambda captures nothing, so it converts to this plain function pointer; it casts
    // v to the type the conversion expects, so snprintf always gets a matching argument.
    int (*ref)(char *, size_t, uint64_t);
  } formats[] = {
#define REF(f, T) {f, [](char *b, size_t n, uint64_t v) { return snprintf(b, n, f, (T)v); }}
      REF("%llu", unsigned long long), REF("%lld", long long),  REF("%u", unsigned),
      REF("%d", int),                  REF("%llx", unsigned long long), REF("%x", unsigned),
      REF("%.16llx", unsigned long long), REF("%.8llx", unsigned long long),
      REF("%.4llx", unsigned long long),  REF("%.2llx", unsigned long long),
      REF("%.8x", unsigned),              REF("%.4x", unsigned),
#undef REF
  };
  // 2000 draws times 12 formats gives 24000 comparisons.
  for (int i = 0; i < 2000; i++) {
    // Shifting by a random 0 to 63 bits spreads the magnitudes; for example, a shift of 60 leaves
    // at most 4 significant bits, so small values are tested as often as huge ones.
    uint64_t v = rng() >> (rng() % 64);
    for (const auto &[f, ref] : formats) {
      // 64 bytes is enough for any of these conversions: at most 20 decimal digits with a sign, or
      // 16 hex digits.
      char want[64];
      ref(want, sizeof(want), v);
      // Without a prefix, suffix or limit, only the conversion is compared. ASSERT stops at the
      // first mismatch instead of flooding the log with thousands of failures.
      ASSERT_EQ(json_text(fmt_num_json(nullptr, v, 0, f, nullptr)), "\"" + std::string(want) + "\"")
          << f << " " << v;
    }
  }
}

// A 512 logical size over 4096 physical gives 512E, and 512 over 512 gives 512N. Any other pair
// prints the logical size right-aligned in four characters plus B, padded to eight.
TEST(FmtSector, TypeAndSize) {
  EXPECT_EQ(capture_stdout([] { fmt_sector_type(512, 4096); }), " 512E   ");
  EXPECT_EQ(capture_stdout([] { fmt_sector_type(512, 512); }), " 512N   ");
  EXPECT_EQ(capture_stdout([] { fmt_sector_type(4096, 4096); }), "4096B   ");
  EXPECT_EQ(capture_stdout([] { fmt_sector_type(520, 520); }), " 520B   ");
  EXPECT_EQ(capture_stdout([] { fmt_sector_type(4096, 512); }), "4096B   ");
  EXPECT_EQ(json_text(fmt_sector_type_json(512, 4096)), "\"512E\"");
  EXPECT_EQ(json_text(fmt_sector_type_json(512, 512)), "\"512N\"");
  // The JSON form of the plain-size case puts a space before B ("4096 B"), unlike the column cell
  // "4096B   ".
  EXPECT_EQ(json_text(fmt_sector_type_json(4096, 4096)), "\"4096 B\"");
  EXPECT_EQ(json_text(fmt_sector_size_json(512)), "\"512B\"");
  // The full 32-bit range prints unsigned, with no NA cut-off.
  EXPECT_EQ(json_text(fmt_sector_size_json(0xffffffffU)), "\"4294967295B\"");
}

// The mode argument selects the output: 0 prints a compact text and 1 prints an 11-wide column;
// any other mode, including -1, prints the 11-wide NA. Units step when the value reaches 1024:
// 1025 / 1024 = 1.00098, which rounds to 1.001KB.
TEST(FmtCapacity, TextSteppingEdges) {
  const uint64_t ones = UINT64_MAX;
  struct {
    // When mb is true, the value is already in megabytes and goes to fmt_capacity_mb.
    bool mb;
    uint64_t v;
    int mode;
    const char *want;
  } cases[] = {
      {false, 0, 0, "0.000B"},
      {false, 1023, 0, "1023.000B"},
      {false, 1024, 0, "1.000KB"},
      {false, 1025, 0, "1.001KB"},
      {false, 1048575, 0, "1023.999KB"},
      {false, 1048576, 0, "1.000MB"},
      {false, 1ULL << 50, 0, "1.000PB"},
      {false, 1ULL << 60, 0, "NA         "},  // beyond PB
      {false, ones, 0, "NA         "},
      {false, ones - 1, 1, "NA         "},
      {false, 1024, 1, "   1.000KB "},
      {false, 1000, 1, "1000.000B  "},
      {false, 1024, 2, "NA         "},  // unknown mode
      {false, 1024, -1, "NA         "},
      {true, 0, 0, "0.000MB"},
      {true, 1024, 0, "1.000GB"},
      {true, 1048575, 0, "1023.999GB"},
      {true, 1ULL << 39, 0, "512.000PB"},
      {true, 1ULL << 40, 0, "NA         "},
      {true, ones, 1, "NA         "},
      {true, 3 * 1048576ULL / 2, 1, "   1.500TB "},
  };
  // The expected results are compared after capture, so a formatter that writes nothing yields an
  // empty string and fails the comparison.
  for (const auto &c : cases) {
    std::string out = capture_stdout([&] {
      if (c.mb) {
        fmt_capacity_mb(c.v, c.mode);
      } else {
        fmt_capacity_bytes(c.v, c.mode);
      }
    });
    EXPECT_EQ(out, c.want) << (c.mb ? "MB " : "B ") << c.v << " mode " << c.mode;
    // Column mode must stay 11 characters for numbers and NA alike, so table columns line up.
    if (c.mode == 1) {
      EXPECT_EQ(out.size(), 11u);
    }
  }
}

// The column cell against glibc with the unit found by integer arithmetic.
TEST(FmtCapacity, ColumnMatchesGlibc) {
  // Index k in this array is the number of times the value was divided by 1024.
  const char *units[] = {"B", "KB", "MB", "GB", "TB", "PB"};
  std::mt19937_64 rng(7);
  for (int i = 0; i < 3000; i++) {
    // Dropping 11 bits leaves at most 53, so the value converts to double exactly, and the extra
    // random shift spreads the magnitudes.
    uint64_t v = (rng() >> 11) >> (rng() % 53);  // below 2^53: exact in a double
    unsigned k = 0;
    uint64_t p = 1;
    // Integer division picks the unit without floating-point rounding. For values below 2^53 the
    // loop stops at k of at most 5, since 2^53 / 2^50 = 8, so the units index stays in range.
    while (v / p >= 1024) {
      p *= 1024;
      k++;
    }
    char want[64];
    // "%8.3lf%-3s" is 8 plus 3 characters, which is the 11-wide column cell expected of
    // FMT_CAP_COLUMN.
    snprintf(want, sizeof(want), "%8.3lf%-3s", (double)v / (double)p, units[k]);
    ASSERT_EQ(capture_stdout([&] { fmt_capacity_bytes(v, FMT_CAP_COLUMN); }), want) << v;
  }
}

// JSON steps to the next unit only when the value is strictly above 1024, so 1024 stays
// "1024.000B" and 2^50 bytes reads "1024.000TB".
TEST(FmtCapacity, JsonStepsOnlyAbove1024) {
  const uint64_t ones = UINT64_MAX;
  EXPECT_EQ(json_text(fmt_capacity_bytes_json(0)), "\"0.000B\"");
  EXPECT_EQ(json_text(fmt_capacity_bytes_json(1024)), "\"1024.000B\"");
  EXPECT_EQ(json_text(fmt_capacity_bytes_json(1025)), "\"1.001KB\"");
  EXPECT_EQ(json_text(fmt_capacity_bytes_json(1ULL << 50)), "\"1024.000TB\"");
  // (2^50 + 2^41) / 2^50 = 1 + 1/512 = 1.00195, which rounds to 1.002PB.
  EXPECT_EQ(json_text(fmt_capacity_bytes_json((1ULL << 50) + (1ULL << 41))), "\"1.002PB\"");
  EXPECT_EQ(json_text(fmt_capacity_bytes_json(ones)), "\"NA\"");
  EXPECT_EQ(json_text(fmt_capacity_bytes_json(ones - 1)), "\"NA\"");
  EXPECT_EQ(json_text(fmt_capacity_mb_json(1024)), "\"1024.000MB\"");
  EXPECT_EQ(json_text(fmt_capacity_mb_json(1025)), "\"1.001GB\"");
  EXPECT_EQ(json_text(fmt_capacity_mb_json(1ULL << 60)), "\"NA\"");
  EXPECT_EQ(json_text(fmt_capacity_mb_json(ones)), "\"NA\"");
}

// The sector count is the byte count divided by the sector size, rounded down and printed in hex,
// so 4095 / 512 gives 0x7. A sector size of 0, or an all-ones byte count, gives NA.
TEST(FmtSectors, CountsNaAndNoOverflow) {
  const uint64_t ones = UINT64_MAX;
  struct {
    bool mb;
    uint64_t v;
    uint32_t sector;
    const char *want;
  } cases[] = {
      {false, 4096, 512, " [0x8 Sectors]"},
      {false, 4095, 512, " [0x7 Sectors]"},
      {false, 0, 512, " [0x0 Sectors]"},
      {false, 4096, 0, "NA"},
      {false, ones, 512, "NA"},
      {false, ones - 1, 1, " [0xfffffffffffffffe Sectors]"},
      {true, 1, 512, " [0x800 Sectors]"},
      {true, 1, 4096, " [0x100 Sectors]"},
      {true, 5, 0, "NA"},
      {true, ones, 512, "NA"},
      // From 2^44 MB the byte count no longer fits 64 bits.
      {true, 1ULL << 50, 512, " [0x2000000000000000 Sectors]"},
      {true, (1ULL << 55) - 1, 4096, " [0x7fffffffffffff00 Sectors]"},
      {true, 1ULL << 63, 1, "NA"},  // the sector count itself is too big
  };
  // Rows at or above 2^44 MB expect exact counts, so the sector count must be found without the
  // 64-bit byte product wrapping.
  for (const auto &c : cases) {
    std::string out = capture_stdout([&] {
      if (c.mb) {
        fmt_sectors_of_mb(c.v, c.sector);
      } else {
        fmt_sectors_of_bytes(c.v, c.sector);
      }
    });
    EXPECT_EQ(out, c.want) << c.v << "/" << c.sector;
  }
}

// For minutes, values up to 60 stay in minutes, up to 1440 in hours, and beyond that in days, each
// rounded down: 4319 / 1440 = 2.999, which prints 2 day. All ones prints NA.
TEST(FmtSmallCells, MinutesEncSlotPercentCentred) {
  struct {
    // Every call runs while the array is built, before any comparison is made.
    std::string got, want;
  } cases[] = {
      {capture_stdout([] { fmt_minutes(UINT64_MAX); }), "NA\n"},
      {capture_stdout([] { fmt_minutes(0); }), "0 min\n"},
      {capture_stdout([] { fmt_minutes(60); }), "60 min\n"},
      {capture_stdout([] { fmt_minutes(61); }), "1 hour\n"},
      {capture_stdout([] { fmt_minutes(1440); }), "24 hour\n"},
      {capture_stdout([] { fmt_minutes(1441); }), "1 day\n"},
      {capture_stdout([] { fmt_minutes(4319); }), "2 day\n"},
      {capture_stdout([] { fmt_minutes(UINT64_MAX - 1); }), "12810238940076077 day\n"},
      {capture_stdout([] { fmt_enc_slot(1, 2); }), "    1:2    "},
      {capture_stdout([] { fmt_enc_slot(65534, 12345); }), "65534:12345"},
      {capture_stdout([] { fmt_enc_slot(0xffff, 0); }), "   NA:0    "},
      {capture_stdout([] { fmt_enc_slot(0, 0xffff); }), "    0:NA   "},
      {capture_stdout([] { fmt_percent(255); }), "NA       "},
      {capture_stdout([] { fmt_percent(0); }), "0%       "},
      {capture_stdout([] { fmt_percent(9); }), "9%       "},
      {capture_stdout([] { fmt_percent(10); }), "10%      "},
      {capture_stdout([] { fmt_percent(99); }), "99%      "},
      {capture_stdout([] { fmt_percent(100); }), "100%      "},
      {capture_stdout([] { fmt_centered("abc", 3, 9); }), "   abc   "},
      {capture_stdout([] { fmt_centered("ab", 2, 5); }), "  ab "},
      {capture_stdout([] { fmt_centered("abcdef", 6, 4); }), "abcd"},
      {capture_stdout([] { fmt_centered("abcdef", 2, 4); }), " ab "},
      {capture_stdout([] { fmt_centered("ab", 10, 6); }), "  ab  "},  // len past the text
      {capture_stdout([] { fmt_centered("", 0, 3); }), "   "},
      {capture_stdout([] { fmt_centered(nullptr, 3, 3); }), ""},
  };
  // The got and want texts were fixed when the array was built, so this loop only compares.
  for (const auto &c : cases) EXPECT_EQ(c.got, c.want);
}

// EXPECT_EQ on two char pointers compares addresses, so the first check requires that the caller's
// own buffer be returned when a terminator lies within the given size.
TEST(FmtText, StrOrNaAndLocalTime) {
  const char ok[4] = {'a', 'b', 'c', '\0'};
  const char full[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(fmt_str_or_na(ok, sizeof(ok)), ok);
  EXPECT_STREQ(fmt_str_or_na(full, sizeof(full)), "NA");
  EXPECT_STREQ(fmt_str_or_na(ok, 0), "NA");
  EXPECT_STREQ(fmt_str_or_na(nullptr, 4), "NA");

  // Forcing UTC and calling tzset makes the expected local-time texts independent of the host's
  // zone.
  setenv("TZ", "UTC", 1);
  tzset();
  char buf[32];
  // The text has 19 characters, so it needs 20 bytes with its terminator; a 19-byte buffer or a
  // null buffer returns the error code and a 20-byte buffer succeeds.
  EXPECT_EQ(fmt_local_time(0, buf, sizeof(buf)), 0);
  EXPECT_STREQ(buf, "1970-01-01 00:00:00");
  EXPECT_EQ(fmt_local_time(1796860800, buf, sizeof(buf)), 0);
  EXPECT_STREQ(buf, "2026-12-10 00:00:00");
  EXPECT_EQ(fmt_local_time(0, buf, 19), -65555);  // no room for the terminator
  EXPECT_EQ(fmt_local_time(0, buf, 20), 0);
  EXPECT_EQ(fmt_local_time(0, nullptr, 20), -65555);
}

// One of the texts, as the clock may tick during the call.
bool one_of(const std::string &got, std::initializer_list<const char *> wants) {
  // Any match among the wanted texts is accepted.
  for (const char *w : wants) {
    if (got == w) return true;
  }
  return false;
}

// The line is the prefix, "done, duration: ", the elapsed time, fifteen spaces and a newline. A
// null or empty prefix prints nothing before "done".
TEST(FmtText, DoneDuration) {
  const std::string pad(15, ' ');
  // The formatter reads the clock again itself, so a second may pass between this call and its
  // own.
  time_t now = time(nullptr);
  int r = 1;
  std::string out = capture_stdout([&] { r = fmt_done_duration(now, "Update drive firmware "); });
  EXPECT_EQ(r, 0);
  EXPECT_TRUE(one_of(out, {"Update drive firmware done, duration: 0s               \n",
                           "Update drive firmware done, duration: 1s               \n"}))
      << out;
  out = capture_stdout([&] { r = fmt_done_duration(now - 125, nullptr); });
  EXPECT_TRUE(one_of(out, {"done, duration: 2min5s               \n",
                           "done, duration: 2min6s               \n"}))
      << out;
  // Either 7200 or 7201 seconds rounds to 2.000hour, so this row needs no alternative.
  out = capture_stdout([&] { r = fmt_done_duration(now - 7200, ""); });
  EXPECT_EQ(out, "done, duration: 2.000hour" + pad + "\n");
  // A start far in the past neither traps nor wraps.
  out = capture_stdout([&] { r = fmt_done_duration(std::numeric_limits<time_t>::min(), ""); });
  EXPECT_EQ(r, 0);
  EXPECT_EQ(out.rfind("done, duration: 25620477885", 0), 0u) << out;
  // A start in the future is refused with -22 and prints nothing.
  out = capture_stdout([&] { r = fmt_done_duration(now + 1000, "x "); });
  EXPECT_EQ(r, -22);
  EXPECT_EQ(out, "");
}

// The form that is given the time: exact durations at the unit edges, and a
// time before the start refused with nothing printed, on the stream given.
TEST(FmtText, DoneDurationAtAGivenTime) {
  // This form takes the current time as an argument and writes to the given stream, so the edges
  // are exact: 60 stays seconds, 61 becomes 1min1s, 3600 is 60min0s, and 3601 switches to hours.
  const std::string pad(15, ' ');
  const time_t start = 1796860800;
  struct {
    time_t now;
    int ret;
    std::string line;
  } cases[] = {
      {start, 0, "x done, duration: 0s" + pad + "\n"},
      {start + 60, 0, "x done, duration: 60s" + pad + "\n"},
      {start + 61, 0, "x done, duration: 1min1s" + pad + "\n"},
      {start + 3600, 0, "x done, duration: 60min0s" + pad + "\n"},
      {start + 3601, 0, "x done, duration: 1.000hour" + pad + "\n"},
      {start - 1, -22, ""},
      {std::numeric_limits<time_t>::min(), -22, ""},
  };
  for (const auto &c : cases) {
    // Each row gets a fresh temporary stream, so the text from one row cannot leak into the next.
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    int r = 1;
    std::string out = capture_stdout([&] { r = fmt_done_duration_at(f, start, c.now, "x "); });
    EXPECT_EQ(r, c.ret) << c.now - start;
    EXPECT_EQ(out, "") << "standard output untouched";
    // The write position is at the end after the call, so rewind is needed before reading the text
    // back.
    rewind(f);
    // Zeroing the buffer and reading at most 127 bytes keeps it terminated, though the comparison
    // uses n anyway.
    char buf[128] = {};
    size_t n = fread(buf, 1, sizeof(buf) - 1, f);
    fclose(f);
    EXPECT_EQ(std::string(buf, n), c.line) << c.now - start;
  }
  // A null stream is refused with -22 before anything is written.
  EXPECT_EQ(fmt_done_duration_at(nullptr, start, start, "x "), -22);
}

TEST(FmtOsDrive, RolesWithoutAHostDisk) {
  char name[64] = "";
  // A null name buffer returns -22.
  EXPECT_EQ(util_find_os_drive(nullptr, 64, 5, 8, 1), -22);
  // These roles fall outside the codes 5 to 8, and each returns -1.
  for (uint32_t role : {0u, 1u, 2u, 3u, 4u, 9u, 255u}) {
    EXPECT_EQ(util_find_os_drive(name, sizeof(name), role, 8, 0x5000c500a1b2c3d4ULL), -1) << role;
  }
  // No host-disk lookup yet: exposed drives show "NA".
  for (uint32_t role : {5u, 6u, 7u, 8u}) {
    EXPECT_NE(util_find_os_drive(name, sizeof(name), role, 1, 0x5000c500a1b2c3d4ULL), 0) << role;
  }
}

}  // namespace

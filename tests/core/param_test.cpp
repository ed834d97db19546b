// Parameter rows: matching, defaults, the store functions of every kind
// and the value parsers.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "cli/cli_param.h"

namespace {

// Attribute table for the enum cases. Matching ignores case ("BIG", "On") but must be exact ("onn"
// and "o" fail), and big shows that ENUM32 stores a value wider than a byte.
const param_attr k_onoff[] = {{"off", 0}, {"on", 1}, {"big", 0x12345678}};

// Sets only name, default text and kind; every other field stays zeroed for the test to fill in.
cli_param make_row(const char *name, uint32_t kind, const char *def = nullptr) {
  cli_param r{};
  r.name = name;
  r.default_value = def;
  r.op_type = kind;
  return r;
}

// Copies n bytes starting at from, to compare what a store wrote at a row's offset.
std::vector<uint8_t> block_bytes(const uint8_t *b, size_t from, size_t n) {
  return std::vector<uint8_t>(b + from, b + from + n);
}

}  // namespace

// Each kind's store function, chosen by param_attach_table, writes the parsed value at offset 2 of
// a 16-byte block. The expected bytes assume a little-endian host, and on refusal the compared
// bytes stay zero.
TEST(ParamStore, EveryKind) {
  struct Case {
    uint32_t kind;
    const char *value;
    int32_t width;
    int64_t min, max;
    uint8_t given;
    int want;
    std::vector<uint8_t> bytes;  // at offset 2
  } cases[] = {
      {PARAM_OP_STRING, "abc", 4, 0, 0, 1, 0, {'a', 'b', 'c', 0, 0}},
      {PARAM_OP_STRING, "abcd", 4, 0, 0, 1, 0, {'a', 'b', 'c', 'd', 0}},  // no terminator
      {PARAM_OP_STRING, "abcde", 4, 0, 0, 1, -65541, {0, 0, 0, 0, 0}},
      {PARAM_OP_INT64, "9223372036854775807", 8, 0, 0, 1, 0, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f}},
      {PARAM_OP_INT64, "9223372036854775808", 8, 0, 0, 1, -65545, {0}},
      {PARAM_OP_INT64, "18446744073709551616", 8, 0, 0, 1, -65558, {0}},
      {PARAM_OP_INT64, "-1", 8, 0, 0, 1, -65541, {0}},
      {PARAM_OP_UINT32, "4294967295", 4, 0, 0, 1, 0, {0xff, 0xff, 0xff, 0xff, 0}},
      {PARAM_OP_UINT32, "4294967296", 4, 0, 0, 1, -65545, {0, 0, 0, 0}},
      {PARAM_OP_UINT32, "59", 4, 60, 4294967295, 1, -65545, {0}},
      {PARAM_OP_UINT32, "59", 4, 60, 4294967295, 0, 0, {59, 0, 0, 0}},  // defaults skip bounds
      {PARAM_OP_UINT32, "60", 4, 60, 4294967295, 1, 0, {60, 0, 0, 0}},
      {PARAM_OP_UINT8, "255", 1, 0, 0, 1, 0, {0xff, 0}},
      {PARAM_OP_UINT8, "256", 1, 0, 0, 1, -65545, {0}},
      {PARAM_OP_UINT8, "+1", 1, 0, 0, 1, -65541, {0}},
      {PARAM_OP_UINT16, "65535", 2, 0, 0, 1, 0, {0xff, 0xff, 0}},
      {PARAM_OP_UINT16, "65536", 2, 0, 0, 1, -65545, {0}},
      {PARAM_OP_UINT16, "5", 2, 1, 4, 1, -65545, {0}},
      {PARAM_OP_HEX64, "0x", 8, 0, 0, 1, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {PARAM_OP_HEX64, "0X1234ABcd", 8, 0, 0, 1, 0, {0xcd, 0xab, 0x34, 0x12, 0, 0, 0, 0}},
      {PARAM_OP_HEX64, "0xffffffffffffffff", 8, 0, 0, 1, 0, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},
      {PARAM_OP_HEX64, "0x1ffffffffffffffff", 8, 0, 0, 1, -65558, {0}},
      {PARAM_OP_HEX64, "12", 8, 0, 0, 1, -65541, {0}},
      // Bounds of a 64-bit mask compare unsigned: max all ones is no -1.
      {PARAM_OP_HEX64, "0x10", 8, 1, -1, 1, 0, {0x10, 0}},
      {PARAM_OP_HEX64, "0xffffffffffffffff", 8, 1, -1, 1, 0, {0xff, 0xff}},
      {PARAM_OP_HEX64, "0x0", 8, 1, -1, 1, -65545, {0}},
      {PARAM_OP_HEX64, "0x8000000000000000", 8, 1, 0x7fffffffffffffff, 1, -65545, {0}},
      {PARAM_OP_ENUM32, "BIG", 4, 0, 0, 1, 0, {0x78, 0x56, 0x34, 0x12, 0}},
      {PARAM_OP_ENUM8, "On", 1, 0, 0, 1, 0, {1, 0}},
      {PARAM_OP_ENUM16, "off", 2, 0, 0, 1, 0, {0, 0, 0}},
      {PARAM_OP_ENUM8, "onn", 1, 0, 0, 1, -65541, {0}},
      {PARAM_OP_ENUM8, "o", 1, 0, 0, 1, -65541, {0}},
  };
  // STRING fills up to width bytes, so "abcd" in width 4 has no terminator and "abcde" is refused.
  // UINT32 with min 60 refuses a typed 59 but stores it when given is 0, because defaults skip the
  // bounds.
  for (const auto &c : cases) {
    // HEX64 needs the 0x or 0X prefix ("12" fails), and a bare "0x" stores 0. One digit past 64
    // bits gives -65558 instead of the range code.
    cli_param row = make_row("x", c.kind);
    std::string value = c.value;
    row.value = value.data();
    row.width = c.width;
    row.offset = 2;
    row.min = c.min;
    row.max = c.max;
    row.given = c.given;
    row.attr = k_onoff;
    row.attr_num = 3;
    uint8_t count = 0;
    cli_param *head = nullptr;
    // Attaching a single row is what fills parse from op_type; the test then calls that function
    // directly.
    ASSERT_EQ(param_attach_table(&count, &head, &row, 1), 0);
    ASSERT_NE(row.parse, nullptr);
    uint8_t block[16] = {};
    EXPECT_EQ(row.parse(&row, block), c.want) << c.kind << " " << c.value;
    EXPECT_EQ(block_bytes(block, 2, c.bytes.size()), c.bytes) << c.kind << " " << c.value;
    // Bytes 0 and 1 must stay zero, so a store has to honour offset and not write at the block
    // start.
    EXPECT_EQ(block[0] | block[1], 0) << "nothing before the offset";
  }
}

// param_attach_table appends tables to the list in order across calls and adds their rows to
// count. It fills parse from op_type only when the row has none, so a custom row keeps its own
// function.
TEST(ParamStore, AttachTable) {
  cli_param rows[3] = {make_row("a", PARAM_OP_UINT8), make_row("b", PARAM_OP_CUSTOM),
                       make_row("c", PARAM_OP_ENUM8)};
  param_parse_fn own = [](cli_param *, void *) { return 7; };
  rows[1].parse = own;
  uint8_t count = 0;
  cli_param *head = nullptr;
  // A null table with a nonzero count gives -12. With a count of zero it does nothing and returns
  // 0.
  EXPECT_EQ(param_attach_table(&count, &head, nullptr, 1), -12);
  EXPECT_EQ(param_attach_table(&count, &head, nullptr, 0), 0);
  ASSERT_EQ(param_attach_table(&count, &head, rows, 2), 0);
  ASSERT_EQ(param_attach_table(&count, &head, rows + 2, 1), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(head, &rows[0]);
  EXPECT_EQ(rows[0].next, &rows[1]);
  EXPECT_EQ(rows[1].next, &rows[2]);
  EXPECT_EQ(rows[2].next, nullptr);
  EXPECT_EQ(rows[0].parse, param_store_u8);
  EXPECT_EQ(rows[1].parse, own);
  EXPECT_EQ(rows[2].parse, param_store_enum_u8);
  EXPECT_EQ(param_find("b", head, count), &rows[1]);
  // param_find looks only at the first count rows of the list, so a count of 2 hides c.
  EXPECT_EQ(param_find("c", head, 2), nullptr);
  EXPECT_EQ(param_find("z", head, count), nullptr);
  // A table already in the list is not linked twice.
  EXPECT_EQ(param_attach_table(&count, &head, rows + 1, 1), -22);
  // An op_type of 10 is refused with -3, and the head stays null.
  cli_param bad = make_row("bad", 10);
  cli_param *head2 = nullptr;
  uint8_t count2 = 0;
  EXPECT_EQ(param_attach_table(&count2, &head2, &bad, 1), -3);
  EXPECT_EQ(head2, nullptr);
}

namespace {

// Rows of a command with every special name.
struct MatchFixture : ::testing::Test {
  // Rows of one command: raid has no default, size a text default, noprompt a custom parse and a
  // prompt default, then default, a hidden implicit row, an empty-default name and pd, whose name
  // is a prefix of pdcache.
  cli_param rows[7];
  cli_param *head = nullptr;
  uint8_t count = 0;
  // head and count are reset because Refusals calls SetUp again for each case and re-attaches the
  // same rows.
  void SetUp() override {
    head = nullptr;
    count = 0;
    rows[0] = make_row("raid", PARAM_OP_UINT8);
    rows[1] = make_row("size", PARAM_OP_STRING, "max_left");
    rows[2] = make_row("noprompt", PARAM_OP_CUSTOM, "delete?\n[Warning] ...");
    rows[2].parse = [](cli_param *, void *) { return -65546; };
    rows[3] = make_row("default", PARAM_OP_UINT8, "3");
    rows[4] = make_row(PARAM_IMPLICIT_NAME, PARAM_OP_ENUM8, "wcache");
    rows[5] = make_row("name", PARAM_OP_STRING, "");
    rows[6] = make_row("pd", PARAM_OP_UINT8, "0");
    ASSERT_EQ(param_attach_table(&count, &head, rows, 7), 0);
  }
  // Builds an argv from the words' own buffers and runs param_match_args over the fixture's list.
  int match(std::vector<std::string> &words) {
    std::vector<char *> argv;
    for (auto &w : words) argv.push_back(w.data());
    return param_match_args(head, count, static_cast<int>(argv.size()), argv.data());
  }
};

}  // namespace

TEST_F(MatchFixture, SpecialForms) {
  std::vector<std::string> words = {"size=10GB", "raid5", "noprompt", "default", "name=MyVd"};
  // raid5 matches raid with value "5", name directly followed by its value. A bare noprompt marks
  // its row given and clears parse. A bare default marks its row given but leaves value null for
  // the default to be stored later.
  ASSERT_EQ(match(words), 0);
  EXPECT_STREQ(rows[0].value, "5");
  EXPECT_STREQ(rows[1].value, "10GB");  // values keep their case
  EXPECT_EQ(rows[2].given, 1);
  EXPECT_EQ(rows[2].parse, nullptr);    // no question asked
  EXPECT_EQ(rows[3].given, 1);
  EXPECT_EQ(rows[3].value, nullptr);    // stores its default later
  EXPECT_STREQ(rows[5].value, "MyVd");
  // Rows not named on the line stay ungiven, including the hidden implicit row.
  EXPECT_EQ(rows[6].given, 0);
  EXPECT_EQ(rows[4].given, 0);
  // param_apply_default copies the default text into an ungiven row's value.
  EXPECT_EQ(param_apply_default(&rows[4]), 0);
  EXPECT_STREQ(rows[4].value, "wcache");
}

TEST_F(MatchFixture, Refusals) {
  struct Case {
    std::vector<std::string> words;
    int want;
  } cases[] = {
      {{}, -65540},                                       // raid is required
      {{"raid=1"}, 0},
      {{"raid1", "size="}, -65539},                       // empty value is no match
      {{"raid1", "size=1", "size=2"}, -65539},            // repeated
      {{"raid1", "extra=1"}, -65539},
      {{"raid1", "pdcache=1"}, -65539},                   // "pd" is no prefix match
      {{"raid1", std::string(PARAM_IMPLICIT_NAME) + "=name"}, -65539},  // hidden row
      {{"raid1", "noprompt=yes"}, -65539},                // the question is not typed
      {{"raid1", "size=" + std::string(2100, '1')}, -65558},
      {{"raidx"}, -65540},
  };
  for (auto &c : cases) {
    SetUp();
    // Only raid is required, so an empty line and raidx both give -65540. Empty values, repeats,
    // unknown names, prefixes, the hidden name and a typed noprompt value give -65539, and a
    // 2100-character value gives -65558.
    EXPECT_EQ(match(c.words), c.want) << (c.words.empty() ? "" : c.words.back());
  }
  // A null list with no words does not succeed; it gives -65539.
  EXPECT_EQ(param_match_args(nullptr, 0, 0, nullptr), -65539);
}

// Length is checked before matching. A word of exactly PARAM_MAX_WORD characters is only unmatched
// (-65539), and one character more gives -65558, even when it follows noprompt= or the hidden
// name.
TEST(ParamMatch, RowsThatTakeNoNameValueStillRefuseOverLongWords) {
  struct Case {
    std::vector<std::string> words;
    int want;
  } cases[] = {
      {{"noprompt"}, 0},
      {{std::string(PARAM_MAX_WORD, 'n')}, -65539},
      {{std::string(PARAM_MAX_WORD + 1, 'n')}, -65558},
      {{"noprompt=" + std::string(PARAM_MAX_WORD, 'q')}, -65558},
      {{std::string(PARAM_IMPLICIT_NAME) + "=" + std::string(PARAM_MAX_WORD, 'x')}, -65558},
  };
  for (auto &c : cases) {
    cli_param rows[2] = {make_row("noprompt", PARAM_OP_CUSTOM, "delete?"),
                         make_row(PARAM_IMPLICIT_NAME, PARAM_OP_UINT8, "1")};
    uint8_t count = 0;
    cli_param *head = nullptr;
    ASSERT_EQ(param_attach_table(&count, &head, rows, 2), 0);
    std::vector<char *> argv;
    for (auto &w : c.words) argv.push_back(w.data());
    EXPECT_EQ(param_match_args(head, count, static_cast<int>(argv.size()), argv.data()), c.want)
        << c.words[0].substr(0, 12) << " of " << c.words[0].size();
  }
}

TEST(ParamDefaults, ApplyAndCopy) {
  cli_param r = make_row("file", PARAM_OP_CUSTOM);
  // With no default and no value, -14 is returned. A value already typed is never replaced by the
  // default.
  EXPECT_EQ(param_apply_default(&r), -14);
  r.default_value = "d";
  EXPECT_EQ(param_apply_default(&r), 0);
  EXPECT_STREQ(r.value, "d");
  std::string v = "typed";
  r.value = v.data();
  EXPECT_EQ(param_apply_default(&r), 0);
  EXPECT_EQ(r.value, v.data());

  cli_param rows[2] = {make_row("file", PARAM_OP_CUSTOM), make_row("opt", PARAM_OP_CUSTOM, "dflt")};
  cli_minor_node node{};
  ASSERT_EQ(param_attach_table(&node.param_num, &node.params, rows, 2), 0);
  char dest[16] = {};
  EXPECT_EQ(param_copy_value(&node, "file", dest, sizeof dest), -65540);  // no value, no default
  // A 16-byte dest holds 15 characters plus the terminator. Sixteen characters are refused, not
  // truncated.
  std::string fifteen(15, 'a'), sixteen(16, 'b');
  rows[0].value = fifteen.data();
  EXPECT_EQ(param_copy_value(&node, "file", dest, sizeof dest), 0);
  EXPECT_EQ(std::string(dest), fifteen);
  rows[0].value = sixteen.data();
  EXPECT_EQ(param_copy_value(&node, "file", dest, sizeof dest), -65558);  // never a driver code
  memset(dest, 0, sizeof dest);
  // With no typed value, the default is copied to dest and also left in the row's value.
  EXPECT_EQ(param_copy_value(&node, "opt", dest, sizeof dest), 0);
  EXPECT_STREQ(dest, "dflt");
  EXPECT_STREQ(rows[1].value, "dflt");
  // An unknown name, a null dest or a null major node all give -65555.
  EXPECT_EQ(param_copy_value(&node, "none", dest, sizeof dest), -65555);
  EXPECT_EQ(param_copy_value(&node, "file", nullptr, 4), -65555);
  EXPECT_EQ(param_copy_value(static_cast<cli_major_node *>(nullptr), "file", dest, 4), -65555);
}

// Only plain decimal digits are accepted, with no sign and no spaces. Values past INT64_MAX give
// -65545, but texts of 20 or more characters give -65558 first: "9999999999999999999" (19) is out
// of range, "00000000000000000001" (20) is too long.
TEST(ParamParsers, I64) {
  struct Case {
    const char *text;
    int64_t want;
  } cases[] = {
      {"0", 0},
      {"007", 7},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", -65545},
      {"9999999999999999999", -65545},
      {"10000000000000000000", -65558},
      {"00000000000000000001", -65558},
      {"", -65541},
      {"-1", -65541},
      {"+1", -65541},
      {"1 ", -65541},
  };
  for (const auto &c : cases) EXPECT_EQ(param_parse_i64(c.text), c.want) << c.text;
  EXPECT_EQ(param_parse_i64(nullptr), -65541);
}

// Unsigned kinds refuse a minus sign with -65541, and signed kinds accept one. Out-of-range values
// give -65545 instead of wrapping. Here the length refusal -65558 starts at 21 characters, so the
// 20-character "18446744073709551616" is only out of range. Kind 6 is refused with -65555.
TEST(ParamParsers, Num) {
  struct Case {
    const char *text;
    int kind;
    int want;
    int64_t value;
  } cases[] = {
      {"255", PARAM_NUM_U8, 0, 255},
      {"256", PARAM_NUM_U8, -65545, 0},
      {"65535", PARAM_NUM_U16, 0, 65535},
      {"65536", PARAM_NUM_U16, -65545, 0},
      {"4294967295", PARAM_NUM_U32, 0, 4294967295},
      {"4294967296", PARAM_NUM_U32, -65545, 0},
      {"18446744073709551616", PARAM_NUM_U32, -65545, 0},  // never wraps to 0
      {"99999999999999999999", PARAM_NUM_U8, -65545, 0},
      {"-1", PARAM_NUM_U8, -65541, 0},
      {"-128", PARAM_NUM_S8, 0, -128},
      {"127", PARAM_NUM_S8, 0, 127},
      {"128", PARAM_NUM_S8, -65545, 0},
      {"-129", PARAM_NUM_S8, -65545, 0},
      {"-32768", PARAM_NUM_S16, 0, -32768},
      {"32768", PARAM_NUM_S16, -65545, 0},
      {"-2147483648", PARAM_NUM_S32, 0, INT32_MIN},
      {"2147483648", PARAM_NUM_S32, -65545, 0},
      {"-18446744073709551617", PARAM_NUM_S32, -65558, 0},
      {"-9999999999999999999", PARAM_NUM_S32, -65545, 0},
      {"-", PARAM_NUM_S8, -65541, 0},
      {"1-", PARAM_NUM_S8, -65541, 0},
      {"123456789012345678901", PARAM_NUM_U32, -65558, 0},
      {"1", 6, -65555, 0},
  };
  for (const auto &c : cases) {
    uint8_t out[8];
    // Filling out with 0xab lets the later check show that no byte past the kind's width was
    // written.
    memset(out, 0xab, sizeof out);
    EXPECT_EQ(param_parse_num(c.text, static_cast<uint32_t>(strlen(c.text)), c.kind, out), c.want)
        << c.text;
    if (c.want != 0) continue;
    int64_t got = 0;
    switch (c.kind) {
      case PARAM_NUM_U8: got = out[0]; break;
      case PARAM_NUM_S8: got = static_cast<int8_t>(out[0]); break;
      case PARAM_NUM_U16: { uint16_t x; memcpy(&x, out, 2); got = x; break; }
      case PARAM_NUM_S16: { int16_t x; memcpy(&x, out, 2); got = x; break; }
      case PARAM_NUM_U32: { uint32_t x; memcpy(&x, out, 4); got = x; break; }
      default: { int32_t x; memcpy(&x, out, 4); got = x; break; }
    }
    EXPECT_EQ(got, c.value) << c.text;
    // Kinds up to 1 are one byte wide, 2 and 3 two bytes, the rest four, so this index is the
    // first byte after the value.
    EXPECT_EQ(out[c.kind <= 1 ? 1 : c.kind <= 3 ? 2 : 4], 0xab) << "written beyond the width";
  }
  uint8_t o;
  // A null text, a zero length or a null out are refused with -65555.
  EXPECT_EQ(param_parse_num(nullptr, 1, PARAM_NUM_U8, &o), -65555);
  EXPECT_EQ(param_parse_num("1", 0, PARAM_NUM_U8, &o), -65555);
  EXPECT_EQ(param_parse_num("1", 1, PARAM_NUM_U8, nullptr), -65555);
}

// Comma-separated enc:slot pairs. Empty items, three parts, a missing slot, a single number, more
// pairs than max or a 12-digit part give -22; a part above 65535 gives -65545; a non-digit gives
// -1.
TEST(ParamParsers, EncSlotList) {
  struct Case {
    const char *text;
    uint32_t max;
    int want;
    std::vector<uint16_t> pairs;
  } cases[] = {
      {"1:0,1:1", 80, 0, {1, 0, 1, 1}},
      {"65535:65535", 80, 0, {65535, 65535}},
      {"1:0,,1:1", 80, -22, {}},
      {"1:2:3", 80, -22, {}},
      {"1:", 80, -22, {}},
      {"1", 80, -22, {}},
      {"1:65536", 80, -65545, {}},
      {"1:x", 80, -1, {}},
      {"1:0,1:1", 1, -22, {}},
      {"123456789012:1", 80, -22, {}},
  };
  for (const auto &c : cases) {
    cli_param row = make_row("drives", PARAM_OP_CUSTOM);
    std::string v = c.text;
    row.value = v.data();
    enc_slot list[80] = {};
    uint8_t n = 0xee;
    EXPECT_EQ(param_parse_enc_slot_list(&row, list, c.max, &n), c.want) << c.text;
    if (c.want != 0) continue;
    ASSERT_EQ(n, c.pairs.size() / 2);
    for (size_t i = 0; i < n; i++) {
      EXPECT_EQ(list[i].enc_id, c.pairs[2 * i]);
      EXPECT_EQ(list[i].slot_id, c.pairs[2 * i + 1]);
    }
  }
  // 80 pairs pass, 81 do not.
  std::string many;
  // 81 pairs are refused even with max 81. Cutting at the last comma leaves 80 pairs, which pass
  // with n set to 80.
  for (int i = 0; i < 81; i++) many += (i ? "," : "") + std::to_string(i) + ":1";
  cli_param row = make_row("drives", PARAM_OP_CUSTOM);
  enc_slot list[81];
  uint8_t n = 0;
  row.value = many.data();
  EXPECT_EQ(param_parse_enc_slot_list(&row, list, 81, &n), -22);
  many.resize(many.rfind(','));
  row.value = many.data();
  EXPECT_EQ(param_parse_enc_slot_list(&row, list, 81, &n), 0);
  EXPECT_EQ(n, 80);
}

// Comma-separated ids up to 65535, kept in the order typed. Bad or empty items, or more ids than
// max (any id when max is 0), give -22.
TEST(ParamParsers, DidList) {
  struct Case {
    const char *text;
    uint32_t max;
    int want;
    std::vector<uint16_t> ids;
  } cases[] = {
      {"3,1,2", 80, 0, {3, 1, 2}},
      {"65535", 80, 0, {65535}},
      {"65536", 80, -65545, {}},
      {"99999999999", 80, -65545, {}},
      {"1,a", 80, -22, {}},
      {"1,,2", 80, -22, {}},
      {"1,2", 1, -22, {}},
      {"1", 0, -22, {}},
  };
  for (const auto &c : cases) {
    cli_param row = make_row("drives", PARAM_OP_CUSTOM);
    std::string v = c.text;
    row.value = v.data();
    uint16_t ids[80] = {};
    uint8_t n = 0;
    EXPECT_EQ(param_parse_did_list(&row, ids, c.max, &n), c.want) << c.text;
    if (c.want == 0) {
      EXPECT_EQ(std::vector<uint16_t>(ids, ids + n), c.ids);
    }
  }
}

// Period takes 1..60 when typed, so 0 and 61 are refused, but a default (given 0) skips the range,
// and a refusal zeroes its output. Drivenum accepts 0, 60 and 61 but not 256. Signs, spaces and
// empty text give -65541 for both.
TEST(ParamParsers, Bounded) {
  struct Case {
    const char *text;
    uint8_t given;
    int period_want;
    int drivenum_want;
  } cases[] = {
      {"61", 1, -65545, 0},
      {"0", 1, -65545, 0},
      {"61", 0, 0, 0},  // a default is not range-tested
      {"60", 1, 0, 0},
      {"256", 1, -65545, -65545},
      {"+5", 1, -65541, -65541},
      {" 5", 1, -65541, -65541},
      {"", 1, -65541, -65541},
      {"18446744073709551617", 1, -65545, -65545},  // never wraps to 1
  };
  for (const auto &c : cases) {
    cli_param row = make_row("period", PARAM_OP_CUSTOM);
    std::string v = c.text;
    row.value = v.data();
    row.given = c.given;
    uint8_t p = 0xee, d = 0xee;
    EXPECT_EQ(param_parse_period(&row, &p), c.period_want) << c.text;
    if (c.period_want != 0) {
      EXPECT_EQ(p, 0);
    }
    EXPECT_EQ(param_parse_drivenum(&row, &d), c.drivenum_want) << c.text;
  }
  // The row has no typed value, so param_parse_delay reads its default of 24.
  cli_param row = make_row("delay", PARAM_OP_CUSTOM, "24");
  uint32_t delay = 0;
  EXPECT_EQ(param_parse_delay(&row, &delay), 0);
  EXPECT_EQ(delay, 24u);
  int64_t out = 0;
  // Bounds given as {5, 1} are refused with -22.
  EXPECT_EQ(param_parse_bounded(&row, {5, 1}, &out), -22);
}

// Stores megabytes as a uint64 at the row's offset. MAX_LEFT in any case gives UINT64_MAX; g or gb
// multiplies by 1024, t or tb by 1048576, and m, mb or no unit keeps the number. Fractions are
// truncated: 1.5g is 1536 and 0.5 is 0.
TEST(ParamParsers, Capacity) {
  struct Case {
    const char *text;
    int want;
    uint64_t mb;
  } cases[] = {
      {"MAX_LEFT", 0, UINT64_MAX},
      {"max_left", 0, UINT64_MAX},
      {"10GB", 0, 10240},
      {"10g", 0, 10240},
      {"2t", 0, 2097152},
      {"2TB", 0, 2097152},
      {"100", 0, 100},
      {"100mb", 0, 100},
      {"7M", 0, 7},
      {"1.5g", 0, 1536},
      {"0.5", 0, 0},
      {"1.", 0, 1},
      {".5t", 0, 524288},
      {"18446744073709551614", 0, 18446744073709551614ull},
      // binary128: 0.99999 T is 1048565.51 MB, not rounded up to 1048566
      {"17592186044415.99999t", 0, 18446744073709551605ull},
      {"0.00000000000000001t", 0, 0},
      {"gb", -65541, 0},
      {".", -65541, 0},
      {"1.2.3", -65541, 0},
      {"-1", -65541, 0},
      {"1e3", -65541, 0},
      {"1 g", -65541, 0},
      {"5mgb", -65541, 0},
      {"1kb", -65541, 0},
      {"123456789012345678901", -65558, 0},
      {"123456789012345678901gb", -65558, 0},
      {"18446744073709551615", -65545, 0},
      {"20000000000000tb", -65545, 0},
      {"17592186044416t", -65545, 0},
  };
  // The 8 bytes at offset 8 must stay zero on any refusal. 18446744073709551615 (UINT64_MAX) is
  // refused, and 17592186044416t is 2^44 × 2^20 = 2^64 MB, which overflows.
  for (const auto &c : cases) {
    cli_param row = make_row("size", PARAM_OP_CUSTOM);
    std::string v = c.text;
    row.value = v.data();
    row.offset = 8;
    uint8_t block[24] = {};
    EXPECT_EQ(param_parse_capacity(&row, block), c.want) << c.text;
    uint64_t got = 0;
    memcpy(&got, block + 8, 8);
    EXPECT_EQ(got, c.want == 0 ? c.mb : 0) << c.text;
  }
  // A default text is read-only: it is never lower-cased in place.
  static const char k_default[] = "MAX_LEFT";
  cli_param row = make_row("size", PARAM_OP_CUSTOM, k_default);
  ASSERT_EQ(param_apply_default(&row), 0);
  uint8_t block[8] = {};
  EXPECT_EQ(param_parse_capacity(&row, block), 0);
  EXPECT_STREQ(k_default, "MAX_LEFT");
}

TEST(ParamPublic, ChannelRow) {
  cli_root root{};
  root.channel = 7;
  for (const char *v : {"pf1", "PF1"}) {
    std::string s = v;
    // The public row reads pf0 or pf1 in either case into root.channel, replacing its 7; pf2 is
    // refused with -65541.
    cli_public_param.value = s.data();
    EXPECT_EQ(cli_public_param.parse(&cli_public_param, &root), 0);
    EXPECT_EQ(root.channel, 1);
  }
  std::string s = "pf0";
  cli_public_param.value = s.data();
  EXPECT_EQ(cli_public_param.parse(&cli_public_param, &root), 0);
  EXPECT_EQ(root.channel, 0);
  s = "pf2";
  cli_public_param.value = s.data();
  EXPECT_EQ(cli_public_param.parse(&cli_public_param, &root), -65541);
  // cli_public_param is a shared global, so its value is reset to null rather than left pointing
  // at the local string s.
  cli_public_param.value = nullptr;
  EXPECT_STREQ(cli_public_param.default_value, "pf0");
}

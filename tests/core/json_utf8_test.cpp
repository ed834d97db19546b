// The UTF-8 repair of the printed JSON document against Python's decoder
// (bytes.decode('utf-8', errors='replace'), one U+FFFD per maximal invalid
// subpart), and the printed document against json-c's validating parser.
#include <gtest/gtest.h>
#include <json-c/json.h>
#include <string.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "cli/cli_json.h"
#include "tests/support/support.h"

namespace {

// Reference decoder; the Python-based tests skip when this path is not executable.
constexpr char kPython[] = "/usr/bin/python3";

// Two lowercase digits per byte, high nibble first, e.g. 0xc3 gives "c3". This matches Python's
// bytes.hex(), so hex lines compare directly, and keeps NULs and newlines out of the line-based
// file.
std::string hex_of(const std::string &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 0xf];
  }
  return out;
}

std::string repaired(const std::string &bytes) { return out_utf8_repair(bytes.data(), bytes.size()); }

struct utf8_case {
  const char *what;
  std::string bytes;
};

const std::vector<utf8_case> &cases() {
  // Strings with a NUL are built with an explicit length, so the constructor does not stop at the
  // NUL. Literals are split, as in "a\xfe" "b", because a hex escape would otherwise absorb the
  // following hex letters.
  static const std::vector<utf8_case> table = {
      {"empty", ""},
      {"ascii and controls", std::string("A\x1b[0m\x07\x7f\t", 8)},
      {"a NUL", std::string("A\0B", 3)},
      {"0xff alone", "\xff"},
      {"0xfe, 0xff among ascii", "a\xfe" "b\xff" "c"},
      {"lone continuation bytes", "\x80\xbf\x80"},
      {"C0 and C1 never lead", "\xc0\x80\xc1\xbf"},
      {"overlong slash", "\xc0\xaf"},
      {"overlong three bytes", "\xe0\x80\xaf"},
      {"overlong four bytes", "\xf0\x80\x80\xaf"},
      {"E0 with 0x9f", "\xe0\x9f\x80"},
      {"smallest three bytes", "\xe0\xa0\x80"},
      {"two bytes", "\xc2\xa9\xc3\xa9\xdf\xbf"},
      {"three bytes", "\xe2\x82\xac\xef\xbf\xbd"},
      {"four bytes", "\xf0\x90\x80\x80\xf0\x9f\x98\x80"},
      {"highest code point", "\xf4\x8f\xbf\xbf"},
      {"above U+10FFFF", "\xf4\x90\x80\x80"},
      {"F5 and above", "\xf5\x80\x80\x80\xf7\xbf\xbf\xbf\xf8\x88\x80\x80\x80\xfc\x84\x80\x80\x80\x80"},
      {"high surrogate", "\xed\xa0\x80"},
      {"low surrogate", "\xed\xbf\xbf"},
      {"last before the surrogates", "\xed\x9f\xbf"},
      {"first after the surrogates", "\xee\x80\x80"},
      {"surrogate pair in CESU form", "\xed\xa0\xbd\xed\xb8\x80"},
      {"cut two bytes", "\xc3"},
      {"cut three bytes", "\xe2\x82"},
      {"cut four bytes", "\xf0\x9f\x98"},
      {"cut, then ascii", "\xe2\x82" "A\xf0\x9f" "B"},
      {"cut, then a lead", "\xe2\xc3\xa9"},
      {"cut at the end of the text", "ok \xf0\x9f"},
      {"two leads", "\xc2\xc2\xa9"},
      {"an invalid third byte", "\xe2\x82\x41"},
      {"an invalid fourth byte", "\xf0\x9f\x98\x41"},
      {"five-byte form", "\xf8\x88\x80\x80\x80"},
      {"mixed", "A\xff\xc3\xa9\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xf0\x9f\x98\x80\x80\xe2\x82" "B"},
  };
  return table;
}

// Byte strings drawn mostly from the bytes that matter: leads, the edges of
// the continuation ranges and ascii.
std::vector<std::string> random_cases() {
  static const unsigned char pool[] = {0x00, 0x20, 0x41, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf, 0xc0, 0xc1,
                                       0xc2, 0xdf, 0xe0, 0xe1, 0xec, 0xed, 0xee, 0xef, 0xf0, 0xf1, 0xf3, 0xf4,
                                       0xf5, 0xfe, 0xff};
  // A fixed seed makes every run check the same 400 strings, so a failure repeats.
  std::mt19937 rng(20260317);
  std::vector<std::string> out;
  for (int i = 0; i < 400; ++i) {
    // Lengths run from 0 to 11 bytes.
    std::string s(rng() % 12, '\0');
    // About one byte in four is drawn uniformly from 0 to 255; the rest come from the pool.
    for (char &c : s) c = static_cast<char>(rng() % 4 == 0 ? rng() % 256 : pool[rng() % sizeof(pool)]);
    out.push_back(s);
  }
  return out;
}

// Python's replacement of each byte string, or an empty list without python.
std::vector<std::string> python_repairs(const std::vector<std::string> &inputs) {
  // Inputs go to a temporary file, one hex line each. The script decodes each line with
  // replacement, re-encodes it and prints it as hex, one line per input. The directory is removed
  // before any checks.
  std::string dir = support::make_temp_dir();
  std::string list = dir + "/in.txt";
  std::string text;
  for (const std::string &s : inputs) text += hex_of(s) + "\n";
  support::write_file(list, text);
  static const char kScript[] =
      "import sys\n"
      "for line in open(sys.argv[1]):\n"
      "    print(bytes.fromhex(line.strip()).decode('utf-8', errors='replace').encode('utf-8').hex())\n";
  support::run_result r = support::run_prog({kPython, "-c", kScript, list});
  support::remove_tree(dir);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> out = support::split_lines(r.out);
  // A short result means Python stopped partway; callers assert the size before indexing.
  EXPECT_EQ(out.size(), inputs.size());
  return out;
}

json_object *validating_parse(const std::string &text) {
  json_tokener *tok = json_tokener_new();
  // With strict mode and UTF-8 validation, json_tokener_parse_ex returns nullptr for text holding
  // invalid UTF-8. The tokener is freed on both paths.
  json_tokener_set_flags(tok, JSON_TOKENER_STRICT | JSON_TOKENER_VALIDATE_UTF8);
  json_object *o = json_tokener_parse_ex(tok, text.c_str(), static_cast<int>(text.size()));
  json_tokener_free(tok);
  return o;
}

}  // namespace

TEST(Utf8Repair, MatchesPythonOnTable) {
  if (access(kPython, X_OK) != 0) GTEST_SKIP() << kPython << " is missing: no reference decoder";
  std::vector<std::string> inputs;
  for (const utf8_case &c : cases()) inputs.push_back(c.bytes);
  std::vector<std::string> want = python_repairs(inputs);
  ASSERT_EQ(want.size(), inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i)
    EXPECT_EQ(hex_of(repaired(inputs[i])), want[i]) << cases()[i].what << ": " << hex_of(inputs[i]);
}

TEST(Utf8Repair, MatchesPythonOnRandomBytes) {
  if (access(kPython, X_OK) != 0) GTEST_SKIP() << kPython << " is missing: no reference decoder";
  std::vector<std::string> inputs = random_cases();
  std::vector<std::string> want = python_repairs(inputs);
  ASSERT_EQ(want.size(), inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(hex_of(repaired(inputs[i])), want[i]) << hex_of(inputs[i]);
}

// Known answers, so that the rule holds without python too.
TEST(Utf8Repair, KnownAnswers) {
  // U+FFFD encoded as UTF-8.
  const std::string fffd = "\xef\xbf\xbd";
  EXPECT_EQ(repaired("\xff"), fffd);
  // The cut prefix E2 82 is one maximal invalid subpart, so it becomes a single U+FFFD and the A
  // is kept.
  EXPECT_EQ(repaired("\xe2\x82" "A"), fffd + "A");
  // ED followed by A0 cannot start a valid sequence, so each of the three bytes is its own subpart
  // and gives its own replacement.
  EXPECT_EQ(repaired("\xed\xa0\x80"), fffd + fffd + fffd);
  EXPECT_EQ(repaired("\xf0\x9f\x98\x80"), "\xf0\x9f\x98\x80");
  // The length is passed, so the NUL passes through and the byte after it is still repaired.
  EXPECT_EQ(repaired(std::string("\0\xff", 2)), std::string("\0", 1) + fffd);
  // A null pointer gives an empty result even with a nonzero length.
  EXPECT_EQ(out_utf8_repair(nullptr, 3), "");
}

// Bytes of 0x80 and above in a key and in values, as json-c writes them, and
// the printed document: valid for json-c's own UTF-8 check, escapes kept.
TEST(Utf8Repair, PrintedDocumentIsValid) {
  json_object *doc = json_object_new_object();
  json_object *inner = json_object_new_object();
  json_object_object_add(inner, "Model", json_object_new_string("M\xff\x1b\xc3\xa9\"\xe2\x82"));
  json_object_object_add(doc, "Key\xc0\xaf", inner);
  json_object_object_add(doc, "Fine", json_object_new_string("\xf0\x9f\x98\x80"));
  const char *raw = json_object_to_json_string_ext(doc, JSON_PRINT_FLAGS);
  // json-c's serializer leaves bytes of 0x80 and above as they came, so the validating parse
  // refuses its text.
  json_object *refused = validating_parse(raw);
  EXPECT_EQ(refused, nullptr) << "json-c's own text holds the bytes as they came";
  json_object_put(refused);

  testing::internal::CaptureStdout();
  out_json_print(doc);
  fflush(stdout);
  std::string printed = testing::internal::GetCapturedStdout();
  // out_json_print prints exactly the repaired serialization plus a newline. Repair works on the
  // escaped text, so escapes such as \" and the one json-c writes for ESC survive.
  EXPECT_EQ(printed, out_utf8_repair(raw, strlen(raw)) + "\n");
  json_object *back = validating_parse(printed);
  ASSERT_NE(back, nullptr) << printed;
  json_object *key = nullptr;
  // In the key, C0 never leads and AF is a lone continuation byte, so each becomes its own U+FFFD.
  ASSERT_TRUE(json_object_object_get_ex(back, "Key\xef\xbf\xbd\xef\xbf\xbd", &key));
  json_object *model = nullptr;
  ASSERT_TRUE(json_object_object_get_ex(key, "Model", &model));
  // FF becomes U+FFFD, ESC and the quote come back from their escapes, é is kept, and the cut E2
  // 82 at the end becomes one U+FFFD.
  EXPECT_STREQ(json_object_get_string(model), "M\xef\xbf\xbd\x1b\xc3\xa9\"\xef\xbf\xbd");
  json_object *fine = nullptr;
  ASSERT_TRUE(json_object_object_get_ex(back, "Fine", &fine));
  EXPECT_STREQ(json_object_get_string(fine), "\xf0\x9f\x98\x80");
  json_object_put(back);
  json_object_put(doc);
}

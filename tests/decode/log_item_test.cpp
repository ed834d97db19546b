// Log items and their lines: golden lines against a small index text in all
// print modes, TAG items, ordering, counters, safe message formatting, time
// zones, and truncated or malformed input.
#include <string.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>

#include "tests/support/capture.h"
#include "tests/decode/log_items_fixture.h"
#include "vellumc/vellumc.h"

using support::capture_stdout;

namespace {

const char INDEX_TEXT[] =
    "disk.c:10:20:LOG_INFO(\"disk %u ready\\n\");\n"
    "lost.c:11:5:LOG_WARN(\"%s lost after %u ms\\n\");\n"
    "six.c:12:6:P(\"%u %u %u %u %u %u\\n\");\n"
    "raw.c:13:7:P(\"raw text\\n\");\n"
    "fe.c:7e01:99:P(\"seventh %u\\n\");\n"
    "other.c:5:7:P(\"not oper\\n\");\n"
    "oper.c:5:100:OPER_LOG(INFO, 3, 7U, \"vd %u created\\n\");\n"
    "bad.c:14:1:P(no quotes);\n";
// The time prefix every expected line carries: 00:16:40.123 is 1000 seconds and 123 ms past the
// epoch.
const char DATE[] = "[1970-01-01 00:16:40.123]";

class ItemTest : public LogRunTest {
 protected:
  // The index text is rewritten for each test, so tests that overwrite index_ leave the others
  // unaffected.
  void SetUp() override {
    LogRunTest::SetUp();
    index_ = path("index.txt");
    write_file(index_, INDEX_TEXT);
  }
  // Prints the items into a file and answers its text.
  std::string print(std::vector<log_item> items, uint8_t sorted = 1, int *ret = nullptr) {
    std::string out_path = path("out.txt");
    FILE *out = fopen(out_path.c_str(), "w");
    int r = log_print_items(run_.get(), sorted, items.data(), static_cast<uint32_t>(items.size()),
                            index_.c_str(), out);
    fclose(out);
    if (ret != nullptr) *ret = r;
    return read_file(out_path);
  }
  std::string index_;
};

// Builds the date and bracketed sequence prefix that each expected line starts with.
std::string line(uint32_t index, const char *rest) {
  return std::string(DATE) + "[" + std::to_string(index) + "]" + rest;
}

TEST_F(ItemTest, GoldenLinesOfTheNormalMode) {
  // Each version is passed as two 32-bit arguments, low part first: ver_lo holds 1.2 and ver_hi
  // holds 3.4; ver_hi + 1 raises the third part, giving 1.2.4.4.
  uint32_t ver_lo = 1 | (2u << 16), ver_hi = 3 | (4u << 16);
  run_->g_index_ver = log_version_value(std::array<uint16_t, 4>{1, 2, 3, 4}.data());
  std::string got = print({
      make_item(1, 0x10, 20, {7}),
      make_item(2, 0x11, 5, {5, 200}, 1, 2),
      make_item(3, 0x12, 6, {1, 2, 3, 4}, 5, 7),
      make_item(4, 0x13, 7, {}, 0, 0, 1000123, 1),
      make_item(5, 0x7E01, 3, {(99u << 16) | 5}),
      make_item(6, 0x7FFF, 0, {0, 1, 0xabc}),
      make_item(7, 0x7FFF, 0, {1, 2, ver_lo, ver_hi}),
      make_item(8, 0x7FFF, 0, {1, 0, ver_lo, ver_hi + 1}),
      make_item(9, 0x7FFF, 0, {7, 9}),
      make_item(10, 0x10, 21, {7}),  // no index line: nothing
  });
  // Item 4 prints the bare message without a prefix, and item 3 has only four arguments, so its
  // last two %u stay as written.
  std::string expect = line(1, "[COM][INFO][disk.c:20]disk 7 ready\n") +
                       line(2, "[RSV][WARN][lost.c:5]%s lost after 5 ms\n") +
                       line(3, "[NA][NA][six.c:6]1 2 3 4 %u %u\n") + "raw text\n" +
                       line(5, "[COM][INFO][fe.c:3]seventh 6488069\n") +
                       line(6, "[TAG][APFW]magic[0xabc]\n") +
                       line(7, "[TAG][APKEY]mgmt_ver[1.2.3.4] == index_ver[1.2.3.4]\n") +
                       line(8, "[TAG][IMU][warning] mgmt_ver[1.2.4.4] != index_ver[1.2.3.4]\n") +
                       line(9, "[TAG][UNKNOW]unkonw tag type[0x7]\n");
  EXPECT_EQ(got, expect);
  EXPECT_EQ(run_->log_success_num, 5u);  // TAG items and the unmatched item not counted
}

TEST_F(ItemTest, KeyAndOperationModes) {
  run_->log_print_mode = LOG_MODE_KEY;
  // The fifth make_item argument changes the first bracket: 1 prints KEY, while 2 with 5 prints NA
  // and DEBUG.
  EXPECT_EQ(print({make_item(1, 0x10, 20, {7}, 1), make_item(2, 0x10, 20, {8}, 2, 5)}),
            line(1, "[KEY][INFO][disk.c:20]disk 7 ready\n") +
                line(2, "[NA][DEBUG][disk.c:20]disk 8 ready\n"));
  // Mode 0 takes the first line of file 5 line 7; the operation log only
  // OPER_LOG lines, matched by operation number, printed with their line.
  run_->log_print_mode = LOG_MODE_NORMAL;
  EXPECT_EQ(print({make_item(3, 5, 7)}), line(3, "[COM][INFO][other.c:7]not oper\n"));
  run_->log_print_mode = LOG_MODE_OPER;
  EXPECT_EQ(print({make_item(4, 5, 7, {9}), make_item(5, 5, 100)}),
            line(4, "[OPER][INFO][oper.c:100]vd 9 created\n"));
}

TEST_F(ItemTest, OrderingBySequenceUnlessSorted) {
  std::vector<log_item> items = {make_item(3, 0x10, 20, {3}), make_item(1, 0x10, 20, {1}),
                                 make_item(2, 0x10, 20, {2})};
  const char *rest = "[COM][INFO][disk.c:20]disk %u ready\n";
  auto one = [&](uint32_t n) {
    std::string r = rest;
    r.replace(r.find("%u"), 2, std::to_string(n));
    return line(n, r.c_str());
  };
  // A sorted flag of 0 makes the printer order items by sequence number, while 1 keeps them as
  // given.
  EXPECT_EQ(print(items, 0), one(1) + one(2) + one(3));
  EXPECT_EQ(print(items, 1), one(3) + one(1) + one(2));
  // Many items, few sequence numbers across the whole 24-bit range: the
  // order is std::stable_sort's, equal numbers in the file's order.
  std::mt19937 rng(5);
  std::vector<log_item> many;
  for (uint32_t i = 0; i < 5000; i++) {
    // About a third of the sequence numbers are below 40; the rest set bits 12 to 17, 0 to 5 and
    // bit 23, so with 5000 items many are equal and the values span the 24-bit range.
    uint32_t seq = rng() % 3 == 0 ? (rng() % 40) : ((rng() % 40) << 12) | (rng() % 40) | ((rng() % 2) << 23);
    many.push_back(make_item(seq, 0x10, 20, {i}));
  }
  std::vector<log_item> want = many;
  std::stable_sort(want.begin(), want.end(),
                   [](const log_item &a, const log_item &b) { return log_item_index(&a) < log_item_index(&b); });
  // The printer's own sort must give the same text as std::stable_sort on log_item_index, which
  // keeps equal numbers in file order.
  EXPECT_EQ(print(many, 0), print(want, 1));
  EXPECT_EQ(print(want, 0), print(want, 1));  // already in order
}

TEST_F(ItemTest, FailuresEndTheList) {
  int ret = 0;
  // A bracketed source position over 127 characters cannot be written.
  std::string long_name(124, 'n');
  write_file(index_, long_name + ":10:20:P(\"x\\n\");\n");
  // The bracket "[" + 124 names + ":20]" is 129 characters, so the first line stops after its
  // level and the second item is never printed.
  EXPECT_EQ(print({make_item(1, 0x10, 20), make_item(2, 0x10, 20)}, 1, &ret),
            line(1, "[COM][INFO]"));
  EXPECT_EQ(ret, -1);
  // A name over 127 characters, and an index line without a message.
  write_file(index_, std::string(128, 'n') + ":10:20:P(\"x\\n\");\nbad.c:14:1:P(no quotes);\n");
  // A 128-character name prints nothing at all.
  EXPECT_EQ(print({make_item(1, 0x10, 20)}, 1, &ret), "");
  EXPECT_EQ(ret, -65555);
  EXPECT_EQ(print({make_item(1, 0x14, 1)}, 1, &ret), line(1, "[COM][INFO][bad.c:1]"));
  EXPECT_EQ(ret, -22);
  remove(index_.c_str());
  // A missing index text ends the list before anything is printed.
  EXPECT_EQ(print({make_item(1, 0x10, 20)}, 1, &ret), "");
  EXPECT_EQ(ret, -65544);
}

TEST_F(ItemTest, OverlongIndexLineIsNotTakenForTwo) {
  std::string tail = "t.c:10:20:P(\"tail\\n\");\n";
  write_file(index_, std::string(1023, 'x') + tail + INDEX_TEXT);
  EXPECT_EQ(print({make_item(1, 0x10, 20, {7})}), line(1, "[COM][INFO][disk.c:20]disk 7 ready\n"));
  // A line of exactly 1023 characters is whole.
  std::string exact = "e.c:10:20:P(\"" + std::string(1023 - 18, 'y') + "\\n\");";
  ASSERT_EQ(exact.size(), 1023u);
  write_file(index_, exact + "\n");
  EXPECT_EQ(print({make_item(1, 0x10, 20)}).size(), line(1, "[COM][INFO][e.c:20]").size() + 1005 + 1);
}

TEST_F(ItemTest, ItemRangesCountAndBoundTheirReads) {
  log_item zero{};
  log_item ones;
  memset(&ones, 0xFF, sizeof(ones));
  log_item good = make_item(1, 0x10, 20, {7});
  std::string bin = bytes_of(&good, 32) + bytes_of(&ones, 32) + bytes_of(&zero, 32);
  write_file(path("items.bin"), bin);
  FILE *in = fopen(path("items.bin").c_str(), "rb");
  log_area_ctx ctx = {in, index_.c_str(), 0, make_mgmt()};
  FILE *out = fopen(path("range.txt").c_str(), "w");
  // Offset 0 and length 127 cover 127 / 32 = 3 whole items; the all-zero and all-0xFF items count
  // as not parsed.
  EXPECT_EQ(log_print_item_range(run_.get(), &ctx, 0, 96 + 31, out), 0);
  EXPECT_EQ(run_->log_total_num, 3u);
  EXPECT_EQ(run_->log_no_parse_num, 2u);
  EXPECT_EQ(run_->log_success_num, 1u);
  // A 31-byte range holds no whole item and prints nothing.
  EXPECT_EQ(log_print_item_range(run_.get(), &ctx, 0, 31, out), 0);
  // Lengths and offsets beyond the file: a short read, nothing printed, and
  // no memory for four billion bytes of items.
  EXPECT_EQ(log_print_item_range(run_.get(), &ctx, 0, 0xFFFFFFFFull, out), -65556);
  EXPECT_EQ(log_print_item_range(run_.get(), &ctx, 0xFFFFFF00ull, 64, out), -65556);
  EXPECT_EQ(log_print_item_range(run_.get(), &ctx, 64, 64, out), -65556);
  fclose(out);
  EXPECT_EQ(read_file(path("range.txt")), line(1, "[COM][INFO][disk.c:20]disk 7 ready\n"));
  mgmt hdr;
  EXPECT_EQ(log_read_area_header(in, 0, &hdr), 0);
  // A header that fits when read from 0 runs past the 96 bytes from offset 8, and the read fails.
  EXPECT_EQ(log_read_area_header(in, 8, &hdr), -65556);
  log_item items[1];
  uint32_t count = 0;
  EXPECT_EQ(log_read_item(run_.get(), in, 0, items, &count, 1), 0);
  EXPECT_EQ(log_read_item(run_.get(), in, 0, items, &count, 1), -65556);  // full
  // At offset 80 only 16 bytes remain, less than one 32-byte item.
  EXPECT_EQ(log_read_item(run_.get(), in, 80, items, &count, 1), -65556);
  fclose(in);
}

// Only integer conversions take arguments; %s, %n, %f, a * width, %lc and %lp stay as written, and
// conversions after the four arguments run out are also left as text.
TEST(ItemMessage, RenderingTakesOnlyIntegerConversions) {
  struct Case {
    const char *format;
    std::vector<uint32_t> args;
    const char *expect;
  };
  const Case cases[] = {
      {"%s lost after %u ms", {5, 200}, "%s lost after 5 ms"},
      {"%u %u %u %u %u %u", {1, 2, 3, 4}, "1 2 3 4 %u %u"},
      {"%d|%ld|%i", {0xFFFFFFFF, 0xFFFFFFFF, 7}, "-1|4294967295|7"},
      {"%08x|%#X|%-4u|%+d", {0xab, 0xcd, 3, 4}, "000000ab|0XCD|3   |+4"},
      {"%o|% d|%5c", {8, 3, 'z'}, "10| 3|    z"},
      {"%hhu|%hd|%llx|%c", {0x1FF, 0xFFFF, 0xFFFFFFFF, 'A'}, "255|-1|ffffffff|A"},
      {"%.3u|%5.2x", {7, 1}, "007|   01"},
      {"%10s %-5s %n %f %*d %lc %lp", {1, 2, 3, 4}, "%10s %-5s %n %f %*d %lc %lp"},
      {"100%% done %u", {9}, "100% done 9"},
      {"%%u %u", {9}, "%u 9"},
      {"50% left", {}, "50% left"},
      {"end %", {}, "end %"},
      {"%99999u", {1}, "%99999u"},
  };
  for (const Case &c : cases) {
    uint32_t args[4] = {};
    for (size_t i = 0; i < c.args.size(); i++) args[i] = c.args[i];
    char out[LOG_MSG_SIZE];
    EXPECT_EQ(log_render_message(c.format, args, out, sizeof(out)), 0) << c.format;
    EXPECT_STREQ(out, c.expect) << c.format;
  }
  uint32_t args[4] = {};
  char small[8];
  // Three zeros fit the 8-byte buffer; the nine plain characters do not, and the whole call fails.
  EXPECT_EQ(log_render_message("%u%u%u", args, small, sizeof(small)), 0);
  EXPECT_EQ(log_render_message("123456789", args, small, sizeof(small)), -1);
  char out[LOG_MSG_SIZE];
  // One 999-wide number fits LOG_MSG_SIZE, but two do not.
  EXPECT_EQ(log_render_message("%999u", args, out, sizeof(out)), 0);
  EXPECT_EQ(strlen(out), 999u);
  EXPECT_EQ(log_render_message("%999u%999u", args, out, sizeof(out)), -1);
}

TEST(ItemMessage, PointerConversionsTakeTheirArgumentAndPrintAsTheEngineDoes) {
  struct Case {
    const char *format;
    std::vector<uint32_t> args;
    const char *expect;
  };
  // The value as glibc prints a pointer of it; nothing is read through it.
  auto ptr = [](const char *conv, uint32_t v) {
    char buf[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    snprintf(buf, sizeof(buf), conv, reinterpret_cast<void *>(static_cast<uintptr_t>(v)));
#pragma GCC diagnostic pop
    return std::string(buf);
  };
  // A %p takes one argument; the fifth %p finds none left and stays, %s takes nothing so 0xdead
  // goes to %p, and %lp and %hp take nothing, leaving 5 for %u.
  const Case cases[] = {
      {"ptr %p len %u", {0x8000, 16}, "ptr 0x8000 len 16"},
      {"null %p then %u", {0, 7}, "null (nil) then 7"},
      {"%p %p %p %p %p", {1, 2, 3, 0xFFFFFFFF}, "0x1 0x2 0x3 0xffffffff %p"},
      {"%s at %p", {0xdead}, "%s at 0xdead"},
      {"%lp %hp %u", {5}, "%lp %hp 5"},
  };
  for (const Case &c : cases) {
    uint32_t args[4] = {};
    for (size_t i = 0; i < c.args.size(); i++) args[i] = c.args[i];
    char out[LOG_MSG_SIZE];
    EXPECT_EQ(log_render_message(c.format, args, out, sizeof(out)), 0) << c.format;
    EXPECT_STREQ(out, c.expect) << c.format;
  }
  // Where glibc and the engine agree, glibc is the reference; sign flags
  // and a precision are the engine's own (the format of a log message goes
  // to the engine as it stands).
  auto engine = [](const char *conv, uint32_t v) {
    char buf[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    sprintf_s(buf, sizeof(buf), conv, reinterpret_cast<void *>(static_cast<uintptr_t>(v)));
#pragma GCC diagnostic pop
    return std::string(buf);
  };
  for (const char *conv : {"%p", "%18p", "%-12p", "%#p", "%020p", "%+p", "% p", "%.5p"}) {
    // glibc is the reference only for conversions without a plus, space or precision; those go to
    // the engine instead.
    bool glibc_agrees = strpbrk(conv, "+ .") == nullptr;
    for (uint32_t v : {0u, 1u, 0x8000u, 0xFFFFFFFFu}) {
      uint32_t args[4] = {v, 0, 0, 0};
      char out[LOG_MSG_SIZE];
      ASSERT_EQ(log_render_message(conv, args, out, sizeof(out)), 0) << conv;
      EXPECT_EQ(out, glibc_agrees ? ptr(conv, v) : engine(conv, v)) << conv << " " << v;
    }
  }
}

// Integer conversions are rendered without the engine: every flag set,
// width, precision, length and edge value renders as the engine renders
// the widened value, and (where glibc takes the same conversion) as glibc.
TEST(ItemMessage, IntegerConversionsRenderAsTheEngineAndGlibc) {
  const char *const flag_sets[] = {"", "-", "+", " ", "#", "0", "-0", "+0", "#0", "+ ", "-#", "0-+ #", "00"};
  const char *const widths[] = {"", "1", "5", "12", "25"};
  const char *const precisions[] = {"", ".", ".0", ".1", ".3", ".12", ".21"};
  const char *const lengths[] = {"", "hh", "h", "l", "ll", "j", "z", "t", "q"};
  const char convs[] = "diuxXo";
  const uint32_t values[] = {0, 1, 7, 8, 9, 10, 99, 100, 127, 128, 255, 256, 0x7FFF, 0x8000, 0xFFFF, 0x10000,
                             999999, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
  size_t cases = 0;
  for (const char *f : flag_sets) {
    for (const char *w : widths) {
      for (const char *p : precisions) {
        for (const char *l : lengths) {
          for (const char *c = convs; *c != '\0'; c++) {
            std::string conv = std::string("%") + f + w + p + l + *c;
            // The engine reference uses the ll length, so each value is printed after widening to
            // 64 bits.
            std::string engine_conv = std::string("%") + f + w + p + "ll" + *c;
            bool is_signed = *c == 'd' || *c == 'i';
            bool wide = l[0] == 'l' || l[0] == 'j' || l[0] == 'z' || l[0] == 't' || l[0] == 'q';
            for (uint32_t v : values) {
              // Without a wide length, the value is narrowed as C promotes it: hh to 8 bits, h to
              // 16, otherwise 32; wide lengths take the 32-bit value zero-extended.
              long long sv = wide ? static_cast<long long>(v)
                             : strcmp(l, "hh") == 0 ? static_cast<int8_t>(v)
                             : l[0] == 'h' ? static_cast<int16_t>(v)
                                           : static_cast<int32_t>(v);
              unsigned long long uv = wide ? v
                                      : strcmp(l, "hh") == 0 ? static_cast<uint8_t>(v)
                                      : l[0] == 'h' ? static_cast<uint16_t>(v)
                                                    : v;
              char want[128];
              char glibc[128];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
              if (is_signed) {
                ASSERT_GE(sprintf_s(want, sizeof(want), engine_conv.c_str(), sv), 0) << engine_conv;
                snprintf(glibc, sizeof(glibc), engine_conv.c_str(), sv);
              } else {
                ASSERT_GE(sprintf_s(want, sizeof(want), engine_conv.c_str(), uv), 0) << engine_conv;
                snprintf(glibc, sizeof(glibc), engine_conv.c_str(), uv);
              }
#pragma GCC diagnostic pop
              uint32_t args[4] = {v, 0, 0, 0};
              char out[LOG_MSG_SIZE];
              // The trailing bar shows that the conversion wrote no more and no less than the
              // reference.
              ASSERT_EQ(log_render_message((conv + "|").c_str(), args, out, sizeof(out)), 0) << conv;
              ASSERT_EQ(std::string(out), std::string(want) + "|") << conv << " " << v;
              ASSERT_STREQ(want, glibc) << engine_conv << " " << v;
              cases++;
            }
          }
        }
      }
    }
  }
  // 13 flag sets, 5 widths, 7 precisions, 9 lengths, 6 conversions and 21 values give 515970
  // cases.
  EXPECT_GT(cases, 200000u);
  // A conversion that does not fit fails the whole text, at every edge.
  uint32_t args[4] = {123, 0, 0, 0};
  for (size_t size = 1; size < 12; size++) {
    char out[16];
    // "ab  123" is 7 characters plus the terminator, so every size below 8 fails.
    int r = log_render_message("ab%5u", args, out, size);
    EXPECT_EQ(r, size >= 8 ? 0 : -1) << size;
    if (r == 0) {
      EXPECT_STREQ(out, "ab  123");
    }
  }
}

TEST(ItemMessage, Unescaping) {
  struct Case {
    std::string quoted;
    std::string expect;
  };
  // \n and \r are decoded, \t becomes four spaces, \" becomes a quote, a doubled quote disappears,
  // and any other backslash, a trailing backslash and a final lone quote are kept.
  const Case cases[] = {
      {"a\\nb\\rc", "a\nb\rc"},
      {"x\\ty", "x    y"},
      {"say \\\"hi\\\"", "say \"hi\""},
      {"one\"\"two", "onetwo"},
      {"keep \\x and \\\\", "keep \\x and \\\\"},
      {"ends\\", "ends\\"},
      {"q\"", "q\""},
  };
  for (const Case &c : cases) {
    char out[LOG_MSG_SIZE];
    log_unescape_message(c.quoted.data(), c.quoted.size(), out, sizeof(out));
    EXPECT_EQ(std::string(out), c.expect) << c.quoted;
  }
  // Three hundred \t pairs would expand to 1200 characters; the output is cut at LOG_MSG_SIZE - 1.
  std::string tabs(600, 't');
  for (size_t i = 0; i < tabs.size(); i += 2) tabs[i] = '\\';
  char out[LOG_MSG_SIZE];
  log_unescape_message(tabs.data(), tabs.size(), out, sizeof(out));
  EXPECT_EQ(strlen(out), LOG_MSG_SIZE - 1);
}

TEST(ItemTime, ZonesAndFailures) {
  struct Case {
    input_time_zone tz;
    uint64_t seconds;
    int ret;
    const char *expect;
  };
  // Zone kind 1 adds the offset and kind 2 subtracts it, so 86400 seconds minus 5 h 30 min is
  // 18:30 on the first day; kind 3 and a time of 2^56 seconds fail and leave the buffer empty.
  const Case cases[] = {
      {{1, 8, 0, 8 * 3600}, 0, 0, "1970-01-01 08:00:00"},
      {{2, 5, 30, 5 * 3600 + 30 * 60}, 86400, 0, "1970-01-01 18:30:00"},
      {{1, 0, 0, 0}, 1700000000, 0, "2023-11-14 22:13:20"},
      {{2, 12, 0, 12 * 3600}, 0, 0, "1969-12-31 12:00:00"},
      {{3, 0, 0, 0}, 0, -65555, ""},
      {{1, 0, 0, 0}, 1ull << 56, -65555, ""},
  };
  for (const Case &c : cases) {
    char buf[64] = "x";
    EXPECT_EQ(get_time_format(c.seconds, buf, sizeof(buf), &c.tz), c.ret) << c.expect;
    EXPECT_STREQ(buf, c.expect);
  }
  // Kind 0 uses the local zone through localtime_r.
  input_time_zone local = {0, 0, 0, 0};
  char buf[64];
  ASSERT_EQ(get_time_format(1700000000, buf, sizeof(buf), &local), 0);
  time_t t = 1700000000;
  struct tm tm_val;
  char want[64];
  strftime(want, sizeof(want), "%Y-%m-%d %H:%M:%S", localtime_r(&t, &tm_val));
  EXPECT_STREQ(buf, want);
  char tiny[4];
  EXPECT_EQ(get_time_format(0, tiny, sizeof(tiny), &local), 0);  // formatting failure
  EXPECT_STREQ(tiny, "");
}

TEST(ItemOutput, BoundedWritesAndVersionText) {
  FILE *out = tmpfile();
  // 127 characters are written and 128 are refused.
  EXPECT_EQ(log_fprintf(out, "%s", std::string(127, 'a').c_str()), 0);
  EXPECT_EQ(log_fprintf(out, "%s", std::string(128, 'a').c_str()), -1);
  fclose(out);
  std::string text = capture_stdout([] {
    log_print_version_compare(0x0004000300020001ull, 0x0004000300020001ull, stdout);
    printf("|");
    log_print_version_compare(0x0001000000000000ull, 0xFFFF, stdout);
  });
  EXPECT_EQ(text, "mgmt_ver[1.2.3.4] == index_ver[1.2.3.4]|[warning] mgmt_ver[0.0.0.1] != "
                  "index_ver[65535.0.0.0]");
}

}  // namespace

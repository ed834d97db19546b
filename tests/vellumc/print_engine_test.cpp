// Conversions, flags, sizes and refusals of the formatted-output engine.
#include <gtest/gtest.h>
#include <limits.h>
#include <locale.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <cfenv>
#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

#include "vellumc/print_engine.h"

namespace {

// Buffer size for run_cases and the threshold tests: large enough for 512-digit integers and the
// 4980-wide long double text, yet small enough that a width of 214748369 fills it and gives -2.
constexpr size_t kBufSize = 8192;

// The engine and terminator through the core, without the entry points'
// argument checks: -2 tells a full output from a refused format (-1).
int core(char *dest, size_t size, const char *format, ...) {
  // The list is started here and handed to vsnprintf_core, which reads the arguments itself, so
  // va_end may only come after it returns.
  va_list ap;
  va_start(ap, format);
  int r = vsnprintf_core(dest, size, format, ap);
  va_end(ap);
  return r;
}

// Wide counterpart of core: size and result count wchar_t elements, so a size of 4 leaves room for
// three characters and the terminator.
int wcore(wchar_t *dest, size_t size, const wchar_t *format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = vswprintf_core(dest, size, format, ap);
  va_end(ap);
  return r;
}

// call is the stringified argument list shown by SCOPED_TRACE, result the expected return and text
// the expected output; run is a capture-free lambda, which is what lets it convert to a plain
// function pointer.
struct Case {
  const char *call;
  int result;
  std::string text;
  int (*run)(char *, size_t);
};

// OK: the text (which may hold a NUL) and its length; BAD: a refusal.
#define OK(text, ...) \
  Case{#__VA_ARGS__, static_cast<int>(sizeof(text) - 1), std::string(text, sizeof(text) - 1), \
       [](char *b, size_t n) { return core(b, n, __VA_ARGS__); }}
// A refusal expects -1 and no text; run_cases then also checks that the first byte was set to NUL.
#define BAD(...) Case{#__VA_ARGS__, -1, "", [](char *b, size_t n) { return core(b, n, __VA_ARGS__); }}
// An output that does not fit expects -2; its text is not compared here, only the result.
#define FULL(...) \
  Case{#__VA_ARGS__, -2, "", [](char *b, size_t n) { return core(b, n, __VA_ARGS__); }}

// Every case writes into the same 8192-byte buffer. ASSERT_EQ stops the list at the first wrong
// result, so later cases are never checked against a stale buffer. The text is compared over
// exactly r bytes, which is how OK("\0", "%c", 0) sees its one NUL: sizeof("\0") - 1 is 1.
void run_cases(const std::vector<Case> &cases) {
  std::vector<char> buf(kBufSize);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.call);
    int r = c.run(buf.data(), buf.size());
    ASSERT_EQ(r, c.result);
    if (r >= 0) {
      EXPECT_EQ(std::string(buf.data(), static_cast<size_t>(r)), c.text);
    }
    if (r == -1) {
      EXPECT_EQ(buf[0], '\0');
    }
  }
}

// Size letters truncate before printing: 255 as %hhd is -1, 256 as %hhu is 0, 65536 as %hu is 0
// and 32768 as %hd is -32768. A zero precision prints nothing for 0 except under %#o, which keeps
// its "0". A negative star width such as -4 left-justifies in 4 columns, and a null %p prints
// "(nil)" padded with spaces even under the 0 flag.
TEST(PrintEngine, Integers) {
  run_cases({
      OK("-2147483648", "%d", INT_MIN),
      OK("-9223372036854775808", "%lld", LLONG_MIN),
      OK("9223372036854775807", "%lld", LLONG_MAX),
      OK("18446744073709551615", "%llu", ULLONG_MAX),
      OK("4294967295 -1 0", "%u %i %d", UINT_MAX, -1, 0),
      OK("   42|42   |-0042", "%5d|%-5d|%05d", 42, 42, -42),
      OK("007|     007|-007", "%.3d|%08.3d|%.3d", 7, 7, -7),
      OK("0xff 0XFF 0 010 0", "%#x %#X %#x %#o %#.0o", 255, 255, 0, 8, 0),
      OK("||     |0", "|%.0d|%5.0d|%d", 0, 0, 0),
      OK("+5  5 -5 +5 5", "%+d % d %+d %+ d %+u", 5, 5, -5, 5, 5u),
      OK("0x00ff|0xff  |  0xff", "%#06x|%-#6x|%#6x", 255, 255, 255),
      OK("-1 0 0 -32768 255", "%hhd %hhu %hu %hd %hhu", 255, 256, 65536, 32768, -1),
      OK("ffffffffffffffff 1777777777777777777777", "%lx %llo", -1L, ULLONG_MAX),
      OK("1099511627776 1099511627776 -1 ffffffffff", "%I64d %Id %I32d %I64x", 1LL << 40,
         1LL << 40, -1, 0xffffffffffULL),
      OK("1099511627776 1099511627776 1099511627776 1099511627776", "%zd %jd %td %Zu",
         static_cast<size_t>(1) << 40, static_cast<intmax_t>(1) << 40,
         static_cast<ptrdiff_t>(1) << 40, static_cast<size_t>(1) << 40),
      OK("-1099511627776 1099511627776", "%qd %Lu", -(1LL << 40), 1ULL << 40),
      OK("1 2", "%Nd %wd", 1, 2),
      OK("  7|7   |  7", "%*d|%*d|%*5d", 3, 7, -4, 7, 3, 7),
      OK("007|7|00007|7   ", "%.*d|%.*d|%0*d|%-*d", 3, 7, -3, 7, 5, 7, -4, 7),
      OK("0x1234 (nil)", "%p %p", reinterpret_cast<void *>(0x1234), nullptr),
      OK("     (nil)|0x00001234|0x1234", "%010p|%010p|%.10p", nullptr,
         reinterpret_cast<void *>(0x1234), reinterpret_cast<void *>(0x1234)),
  });
}

// Radix, digit table and text kind start clean for every conversion.
TEST(PrintEngine, EachConversionStartsClean) {
  // Each case follows a conversion that sets hex, octal, upper case, a sign or wide text with one
  // that needs none of these, so a setting carried over would show in the second field: "%x %u" of
  // 255 would print "ff ff".
  run_cases({
      OK("ff 255", "%x %u", 255, 255),
      OK("ff 377 255 ff", "%x %o %d %x", 255, 255, 255, 255),
      OK("FF ff 0xa 10", "%X %x %#x %d", 255, 255, 10, 10),
      OK("ab5 a7", "%ls%d %lc%d", L"ab", 5, L'a', 7),
      OK("ab|cd", "%ls|%s", L"ab", "cd"),
      OK("+5 5", "%+d %u", 5, 5u),
  });
}

TEST(PrintEngine, CharactersAndStrings) {
  run_cases({
      OK("a", "%c", 'a'),
      OK("\0", "%c", 0),
      OK("    x|x  ", "%05c|%-3c", 'x', 'x'),
      OK("abc|   ab|ab   |ab||  abc", "%s|%05s|%-5s|%.2s|%.0s|%*s", "abc", "ab", "ab", "abcdef",
         "abc", 5, "abc"),
      OK("(null)|(nu|(null)", "%s|%.3s|%ls", static_cast<char *>(nullptr),
         static_cast<char *>(nullptr), static_cast<wchar_t *>(nullptr)),
      OK("wide|wide|narrow|wide|wi", "%ls|%S|%hS|%ws|%.2ls", L"wide", L"wide", "narrow", L"wide",
         L"wide"),
      OK("W n w", "%C %hC %wc", L'W', 'n', L'w'),
      OK("Is I Ilx", "%Is %I %Ilx"),
      OK("x%y %", "x%%y %%"),
      OK("a long literal run of text", "a long literal run of text"),
  });
}

// A star precision of -1 counts as no precision, so six decimals follow; %#.0f keeps the point and
// prints "1.".
TEST(PrintEngine, FloatingPoint) {
  run_cases({
      OK("1.500000 1.500000 1.500000", "%f %Lf %qf", 1.5, 1.5L, 1.5L),
      // The size letters that do not mean long double pass a double.
      OK("1.500000 7|1.500000 7|1.500000 7|1.500000 7", "%llf %d|%I64f %d|%wf %d|%Nf %d", 1.5, 7,
         1.5, 7, 1.5, 7, 1.5, 7),
      OK("  +1.50|1.50   |0001.50|1.50e+00|1.5E+10|1.", "%+7.2f|%-7.2f|%07.2f|%.2e|%G|%#.0f", 1.5,
         1.5, 1.5, 1.5, 1.5e10, 1.0),
      OK("INF -inf nan", "%F %f %f", INFINITY, -INFINITY, NAN),
      OK("   1.5|1.5   |1.500000", "%*.*f|%*.*f|%.*f", 6, 1, 1.5, -6, 1, 1.5, -1, 1.5),
      // A text that cannot be produced is left out, its argument consumed.
      OK(" 7", "%.214748012f %d", 1.0, 7),
      OK(" 7", "%.214743389Lf %d", 1.0L, 7),
      OK("2.0 7", "%.1f%.214748012f %d", 2.0, 1.0, 7),
  });
}

// Conversions of the usual shape are parsed in straight-line code and
// the others by the state table; both must read every shape the same way.
TEST(PrintEngine, ConversionShapes) {
  // Size letters repeated past two act as two: %hhhd of 257 prints 1 and %hhhhu of 65535 prints
  // 255. "%05.d" of 0 gives five spaces, because a precision drops the 0 flag and a zero precision
  // prints no digit for 0.
  run_cases({
      // A flag after a width goes back to the flags and the next digit starts a new width.
      OK("7  |7    |7    |00007|+0007", "%5-3d|%0-5d|%-05d|%00005d|%+ 05d", 7, 7, 7, 7, 7),
      OK("     ||000000abcd|  -0012", "%05.d|%.0x|%.10x|%7.4d", 0, 0, 0xabcd, -12),
      OK("1 ffffffffffffffff 255", "%hhhd %lllx %hhhhu", 257, -1LL, 65535),
      OK("0x%016llx", "0x%%016llx"),
      OK("0x00007ffc1234abcd:  pd_list *Online*", "0x%016llx:  %s *%s*", 0x00007ffc1234abcdULL,
         "pd_list", "Online"),
      OK("0000:3b:00.1", "%04x:%02x:%02x.%x", 0, 0x3b, 0, 1),
      OK("[2026-12-16 09:05:42] ", "[%d-%02d-%02d %02d:%02d:%02d] ", 2026, 12, 16, 9, 5, 42),
      OK("   1.819TB |3725.457GB", "%8.3lf%-3s|%.3lfGB", 1.8194, "TB", 3725.4567),
      OK("  ab|ab  |a|(null)", "%4s|%-4s|%.1s|%s", "ab", "ab", "abc", static_cast<char *>(nullptr)),
      OK("ab 6", "%Ix %d", 0xabULL, 6),
  });
}

// Floating-point texts the engine builds itself (fixed and exponent forms)
// against the C library, also where it must leave them to the C library:
// another rounding mode, or a locale whose decimal point is not ".".
std::vector<std::string> float_mismatches() {
  // Formats mixing widths, precisions up to 40, left and sign flags, and the f, F, e and E forms.
  static const char *const kFormats[] = {"%.3f", "%8.3lf", "%-9.2f|", "%+08.2f", "% .0f", "%.0f",
                                         "%.3e", "%010.3E", "%-+12.4e|", "%f", "%.19f", "%.20f",
                                         "%.40f", "%e", "%F", "%5.1f"};
  // Values where rounding is decided: exact binary halves (0.5, 1.5, 2.5, 0.125, 0.0625), decimals
  // with no exact binary form (0.1, 9.995, 99.95), the smallest subnormal, 1e308, signed zero, and
  // 18446744073709551615.0, which as a double is 2^64.
  static const double kValues[] = {0.0,    -0.0,    0.5,   1.5,       2.5,   -2.5,   0.125,
                                   0.0625, 1.8194,  9.995, 3725.4567, 1e19,  -1e-7,  123456789.125,
                                   5e-324, 1e308,   0.1,   2.0 / 3.0, 1e-20, 99.95, 18446744073709551615.0};
  std::vector<std::string> bad;
  char ref[512], out[512];
  for (const char *f : kFormats) {
    for (double v : kValues) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
      // The C library text is taken under the same rounding mode and locale as the engine call, so
      // the comparison holds in whatever state the calling test has set up.
      snprintf(ref, sizeof ref, f, v);
      const int r = core(out, sizeof out, f, v);
#pragma GCC diagnostic pop
      // A refused or full engine call counts as a mismatch just as differing text does; each entry
      // records the format, the C library text and the engine text.
      if (r < 0 || strcmp(ref, out) != 0) bad.push_back(std::string(f) + ": " + ref + " / " + out);
    }
  }
  return bad;
}

// Comparing with an empty vector makes a failure print every mismatching format with both texts.
TEST(PrintEngine, FloatFormsMatchTheCLibrary) {
  EXPECT_EQ(float_mismatches(), std::vector<std::string>{});
}

TEST(PrintEngine, FloatFormsFollowTheRoundingMode) {
  for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    // fesetround returns 0 once the mode is set; round-to-nearest is restored before the
    // expectation, so a failure does not leave later tests rounding differently.
    ASSERT_EQ(fesetround(mode), 0);
    const std::vector<std::string> bad = float_mismatches();
    fesetround(FE_TONEAREST);
    EXPECT_EQ(bad, std::vector<std::string>{}) << "rounding mode " << mode;
  }
}

// A locale with a decimal comma, built with localedef when it is there.
TEST(PrintEngine, FloatFormsFollowTheDecimalPoint) {
  namespace fs = std::filesystem;
  // mkdtemp replaces the XXXXXX in place, which is why the template is a writable array.
  char tmpl[] = "/tmp/vellumc_locale_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir(tmpl);
  {
    // A numeric locale with "," as decimal point and "." as thousands separator; the inner scope
    // closes the stream so the file is complete before localedef reads it.
    std::ofstream src(dir / "comma.src");
    src << "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n";
  }
  // localedef -c writes the locale even when it warns; its output is discarded, and success is
  // judged by the files it leaves.
  const std::string cmd = "localedef -c -i " + (dir / "comma.src").string() + " -f UTF-8 " +
                          (dir / "comma").string() + " >/dev/null 2>&1";
  const int built = system(cmd.c_str());
  // LOCPATH makes setlocale look for "comma" in the temporary directory; the old value is copied
  // before setenv changes it, so it can be put back or removed afterwards.
  const char *old_path = getenv("LOCPATH");
  const std::string saved = old_path != nullptr ? old_path : "";
  setenv("LOCPATH", dir.c_str(), 1);
  // All three must hold: the command could run, the compiled LC_NUMERIC exists, and setlocale
  // accepts the name.
  const bool have = built != -1 && fs::exists(dir / "comma" / "LC_NUMERIC") &&
                    setlocale(LC_NUMERIC, "comma") != nullptr;
  std::vector<std::string> bad;
  char text[32];
  if (have) {
    bad = float_mismatches();
    // The sample text is taken while the locale is active but checked only after cleanup, so
    // locale, LOCPATH and directory are restored whatever the outcome.
    core(text, sizeof text, "%.3f", 1.5);
    setlocale(LC_NUMERIC, "C");
  }
  if (old_path != nullptr) {
    setenv("LOCPATH", saved.c_str(), 1);
  } else {
    unsetenv("LOCPATH");
  }
  fs::remove_all(dir);
  // The skip comes after cleanup, so a missing localedef leaves no directory or environment change
  // behind.
  if (!have) GTEST_SKIP() << "no localedef to build a decimal-comma locale";
  EXPECT_STREQ(text, "1,500");
  EXPECT_EQ(bad, std::vector<std::string>{});
}

// Bounds sit next to accepted limits: a width or precision of 214748370 is refused while 214748369
// passes, and a star width of 214748361, -214748361 or INT_MIN is refused while 214748360 passes.
// A percent sign with flags or width, a second precision, a doubled star, %n, %a and the wide
// character 0x100 in narrow output are refused as well.
TEST(PrintEngine, Refusals) {
  run_cases({
      BAD("%n", static_cast<int *>(nullptr)),
      BAD("%a", 1.0),
      BAD("%A", 1.0),
      BAD("abc%y"),
      BAD("%m"),
      BAD("%"),
      BAD("%-"),
      BAD("ab%5"),
      BAD("%.3"),
      BAD("%5%"),
      BAD("%-%"),
      BAD("%ll5d", 1),
      BAD("%.5.3d", 1),
      BAD("%**d", 1, 2, 3),
      BAD("%.**d", 1, 2, 3),
      BAD("%.-d", 1),
      BAD("%hd%", 1),
      BAD("%214748370d", 1),
      BAD("%.214748370d", 1),
      BAD("%*d", 214748361, 1),
      BAD("%*d", -214748361, 1),
      BAD("%*d", INT_MIN, 1),
      BAD("%.*d", 214748361, 1),
      BAD("%ls", L"\x100"),
      BAD("%lc", 0x100),
  });
}

// These pass the parser: the two widths overrun the 8192-byte buffer and give -2, and an INT_MIN
// star precision counts as no precision, so 7 prints as "7".
TEST(PrintEngine, LimitsThatAreAccepted) {
  run_cases({
      FULL("%214748369d", 1),
      FULL("%*d", 214748360, 1),
      FULL("%-*d", -214748360, 1),
      OK("7", "%.*d", INT_MIN, 7),
  });
  std::vector<char> buf(kBufSize);
  // An integer precision above 512 gives 512 digits.
  std::string digits(511, '0');
  digits += '1';
  // The 1000-digit precision is held to 512: 511 zeros and the 1, with the buffer terminated right
  // after.
  ASSERT_EQ(core(buf.data(), buf.size(), "%.1000d", 1), 512);
  EXPECT_EQ(std::string(buf.data()), digits);
  ASSERT_EQ(core(buf.data(), buf.size(), "%.214748369d", 1), 512);
  // With # and a precision of 600, octal 1 gives the same 512 digits and no extra leading 0, since
  // the precision already supplies zeros.
  ASSERT_EQ(core(buf.data(), buf.size(), "%#.600o", 1), 512);
  EXPECT_EQ(std::string(buf.data()), digits);
}

// A width at the text buffer's size threshold still gives the text.
TEST(PrintEngine, FloatWidthAtBufferThreshold) {
  std::vector<char> buf(kBufSize);
  std::vector<char> ref(kBufSize);
  struct W {
    const char *format;
    bool ld;
    int width;
  };
  // Widths either side of 357 for double and 4980 for long double; 1.25 with six decimals is 8
  // characters, so each result is the width itself and the rest is padding.
  for (const W &w : {W{"%*.6f", false, 357}, W{"%*.6f", false, 356}, W{"%*.6f", false, 358},
                     W{"%*.6Lf", true, 4980}, W{"%*.6Lf", true, 4979}, W{"%-*.6f", false, 600}}) {
    SCOPED_TRACE(w.width);
    int r = w.ld ? core(buf.data(), buf.size(), w.format, w.width, 1.25L)
                 : core(buf.data(), buf.size(), w.format, w.width, 1.25);
    ASSERT_EQ(r, w.width);
    if (w.ld) {
      snprintf(ref.data(), ref.size(), "%*.6Lf", w.width, 1.25L);
    } else if (w.format[1] == '-') {
      snprintf(ref.data(), ref.size(), "%-*.6f", w.width, 1.25);
    } else {
      snprintf(ref.data(), ref.size(), "%*.6f", w.width, 1.25);
    }
    EXPECT_STREQ(buf.data(), ref.data());
  }
  // Long texts through the heap block.
  ASSERT_EQ(core(buf.data(), buf.size(), "%.600f", 1.0), 602);
  // 1e308 has 309 integer digits; with the point and six decimals that is 316.
  ASSERT_EQ(core(buf.data(), buf.size(), "%f", 1e308), 316);
  snprintf(ref.data(), ref.size(), "%f", 1e308);
  EXPECT_STREQ(buf.data(), ref.data());
}

// Output full in the middle of every kind of text: the first size - 1
// characters stay and nothing is written beyond the size.
TEST(PrintEngine, FullOutputCutsExactly) {
  // The full text, where "%6.4d" of -42 pads "-0042" to " -0042".
  const char *text = "ab -0042xyz0x1f(null)1.50wide";
  // Sizes run from 1 to one past the text length: only the last fits with its terminator and
  // returns the length, every smaller size returns -2.
  for (size_t size = 1; size <= strlen(text) + 1; ++size) {
    SCOPED_TRACE(size);
    char buf[64];
    // The '#' fill shows any byte written at or past the size.
    memset(buf, '#', sizeof buf);
    int r = core(buf, size, "ab%6.4d%s%#x%s%.2f%ls", -42, "xyz", 31, static_cast<char *>(nullptr),
                 1.5, L"wide");
    if (size > strlen(text)) {
      EXPECT_EQ(r, static_cast<int>(strlen(text)));
    } else {
      EXPECT_EQ(r, -2);
    }
    // std::string(buf) stops at the terminator, so this also checks that it sits at size - 1; at
    // size 4 the buffer reads "ab ".
    EXPECT_EQ(std::string(buf), std::string(text, size - 1));
    for (size_t i = size; i < sizeof buf; ++i) ASSERT_EQ(buf[i], '#') << i;
  }
  // Padded integers, strings and fixed forms.
  const char *padded = "00003b2f|-12   |   1.819TB |   ab|+1.5e+00";
  for (size_t size = 1; size <= strlen(padded) + 1; ++size) {
    SCOPED_TRACE(size);
    char buf[64];
    memset(buf, '#', sizeof buf);
    // "%8.3f%-3s" of 1.8194 and "TB" gives "   1.819TB ", and "%+.1e" of 1.5 gives "+1.5e+00".
    int r = core(buf, size, "%08x|%-6d|%8.3f%-3s|%5s|%+.1e", 0x3b2f, -12, 1.8194, "TB", "ab", 1.5);
    EXPECT_EQ(r, size > strlen(padded) ? static_cast<int>(strlen(padded)) : -2);
    EXPECT_EQ(std::string(buf), std::string(padded, size - 1));
    for (size_t i = size; i < sizeof buf; ++i) ASSERT_EQ(buf[i], '#') << i;
  }
}

class Utf8Locale : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old name is copied into a std::string because a later setlocale call may overwrite the
    // text it returned; it is saved before a possible skip, so TearDown always has a name to
    // restore.
    old_ = setlocale(LC_ALL, nullptr);
    if (setlocale(LC_ALL, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  }
  void TearDown() override { setlocale(LC_ALL, old_.c_str()); }
  std::string old_;
};

TEST_F(Utf8Locale, WideTextInNarrowOutput) {
  char buf[32];
  // é takes two bytes and € three, so "é|€x" is 2 + 1 + 3 + 1 = 7 bytes.
  EXPECT_EQ(core(buf, sizeof buf, "%lc|%ls", L'\u00e9', L"\u20acx"), 7);
  EXPECT_STREQ(buf, "\xc3\xa9|\xe2\x82\xacx");
  // The width counts wide characters, not the bytes they become.
  EXPECT_EQ(core(buf, sizeof buf, "%5ls|", L"\u00e9"), 7);
  EXPECT_STREQ(buf, "    \xc3\xa9|");
  // A character whose bytes do not fit is never written past the size.
  for (size_t size = 1; size <= 4; ++size) {
    // "a" and € need 5 bytes with the terminator; at sizes 1 to 4 the character is left out whole,
    // never split, and the terminator goes at size - 1.
    SCOPED_TRACE(size);
    memset(buf, '#', sizeof buf);
    EXPECT_EQ(core(buf, size, "a%lc", L'\u20ac'), -2);
    for (size_t i = size; i < sizeof buf; ++i) ASSERT_EQ(buf[i], '#') << i;
    EXPECT_EQ(buf[size - 1], '\0');
  }
  // At size 5 the text fits exactly, so 4 bytes are returned.
  EXPECT_EQ(core(buf, 5, "a%lc", L'\u20ac'), 4);
  EXPECT_STREQ(buf, "a\xe2\x82\xac");
  // sprintf_s at size 4 returns -1 and empties the buffer, where core gave -2 and kept "a".
  EXPECT_EQ(sprintf_s(buf, 4, "a%lc", L'\u20ac'), -1);
  EXPECT_STREQ(buf, "");
}

TEST_F(Utf8Locale, NarrowTextInWideOutput) {
  wchar_t buf[32];
  // "\xc3\xa9x" decodes to é and x, so the wide text "éx|a|b" has 6 elements.
  EXPECT_EQ(swprintf_s(buf, 32, L"%s|%hc|%C", "\xc3\xa9x", 'a', 'b'), 6);
  EXPECT_STREQ(buf, L"\u00e9x|a|b");
  // An invalid lead byte is refused, and so is a UTF-8 sequence cut short on the next line.
  EXPECT_EQ(swprintf_s(buf, 32, L"%s", "\xff"), -1);
  EXPECT_EQ(swprintf_s(buf, 32, L"%s", "\xc3"), -1);  // cut sequence
}

struct WCase {
  const char *call;
  int result;
  std::wstring text;
  int (*run)(wchar_t *, size_t);
};
// The count divides by sizeof(wchar_t): L"ff 255" holds 7 elements, so 6 is expected.
#define WOK(text, ...) \
  WCase{#__VA_ARGS__, static_cast<int>(sizeof(text) / sizeof(wchar_t) - 1), text, \
        [](wchar_t *b, size_t n) { return wcore(b, n, __VA_ARGS__); }}
#define WBAD(...) \
  WCase{#__VA_ARGS__, -1, L"", [](wchar_t *b, size_t n) { return wcore(b, n, __VA_ARGS__); }}

TEST(PrintEngineWide, Conversions) {
  // In wide output %s, %S and %ws take narrow strings, %ls and %lS wide ones. A non-ASCII
  // character inside a conversion, here é between % and d, is refused, while é as plain format
  // text is copied.
  const WCase cases[] = {
      WOK(L"abc|abc|abc|abc|ab", L"%s|%ls|%S|%lS|%ws", "abc", L"abc", "abc", L"abc", "ab"),
      WOK(L"x|x|x|x", L"%c|%hc|%C|%lC", L'x', 'x', 'x', L'x'),
      WOK(L"(null)|(null)|(nil)", L"%s|%ls|%p", static_cast<char *>(nullptr),
          static_cast<wchar_t *>(nullptr), nullptr),
      WOK(L"  -42|0x1f|1.50|ab   |+7", L"%5d|%#x|%.2f|%-5ls|%+d", -42, 31, 1.5, L"ab", 7),
      WOK(L"ff 255", L"%x %u", 255, 255),
      WOK(L"abcdefghijklmnop|\u00e9", L"%ls|\u00e9", L"abcdefghijklmnop"),
      WOK(L"-2147483648 -9223372036854775808", L"%d %lld", INT_MIN, LLONG_MIN),
      WOK(L"Is %", L"%Is %%"),
      WOK(L" 7", L"%.214748012f %d", 1.0, 7),
      WBAD(L"%n", static_cast<int *>(nullptr)),
      WBAD(L"%\u00e9d", 1),
      WBAD(L"%5%"),
      WBAD(L"%"),
      WBAD(L"%*d", INT_MIN, 1),
  };
  wchar_t buf[256];
  for (const WCase &c : cases) {
    SCOPED_TRACE(c.call);
    int r = c.run(buf, 256);
    ASSERT_EQ(r, c.result);
    if (r >= 0) {
      EXPECT_EQ(std::wstring(buf, static_cast<size_t>(r)), c.text);
    }
  }
  // Full output: first size - 1 elements, terminated.
  wmemset(buf, L'#', 256);
  // At size 4 three elements and the terminator are written, and buf[4] keeps its '#'.
  EXPECT_EQ(wcore(buf, 4, L"%ls", L"abcdefghijklmnop"), -2);
  EXPECT_STREQ(buf, L"abc");
  EXPECT_EQ(buf[4], L'#');
  // "ab12" needs five elements with the terminator; swprintf_s refuses it with -1 and an empty
  // buffer rather than a cut text.
  EXPECT_EQ(swprintf_s(buf, 4, L"ab%d", 12), -1);
  EXPECT_STREQ(buf, L"");
}

}  // namespace

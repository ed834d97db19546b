// Conversion rules of sscanf_s and swscanf_s as tables of cases. Every
// table runs through the narrow engine and, with the texts widened, through
// the wide one: both must give the same results.
#include <gtest/gtest.h>
#include <locale.h>
#include <string.h>

#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <random>
#include <string>

#include "vellumc/vellumc.h"

namespace {

// Copies each byte into one wide element of the same value, with no multibyte decoding. Each input
// byte therefore becomes exactly one wide character, so a count of characters consumed in the wide
// engine is also a byte offset into the narrow text.
std::wstring widen(const char *s) {
  std::wstring w;
  for (; *s; ++s) w.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*s)));
  return w;
}

// Runs one call with up to four pointer/size arguments in the narrow or the
// wide engine.
template <class... A>
int scan(bool wide, const char *in, const std::string &fmt, A... args) {
  // Only the input and the format are widened. The destination pointers and sizes are passed
  // unchanged, so a narrow %s still writes into the same char buffer in both engines, and the
  // tables can expect identical bytes.
  if (!wide) return sscanf_s(in, fmt.c_str(), args...);
  std::wstring win = widen(in), wfmt = widen(fmt.c_str());
  return swscanf_s(win.c_str(), wfmt.c_str(), args...);
}

// Every destination is filled with this byte before a call. Any byte that still holds it
// afterwards was not written.
constexpr uint8_t PATTERN = 0xaa;

// One row: the text, the format, the expected return, and the expected value read from the first
// `bytes` bytes of the destination. When value is 0, ret is not positive and rest is null, the
// destination must be left untouched.
struct IntCase {
  const char *in;
  const char *fmt;
  int ret;
  uint64_t value;    // stored value, cut to `bytes`
  int bytes;         // width of the destination
  const char *rest;  // input left after the field, checked when set
};

// Worked rows: "-4294967297" with %u is 0xFFFFFFFEFFFFFFFF in 64 bits, and its low 32 bits give
// 0xffffffff. "-4294967296" gives 0xFFFFFFFF00000000, which is cut to 0. "99999999999999999999"
// exceeds 64 bits, so it clamps to all ones. "0x5" with %1i reads only "0" and leaves "x5". With
// %2i the width ends inside the prefix, so the field fails. "09" with %i is octal and stops at
// '9'. Rows with ret -1 and a nonzero value check that a field stored before the call ended keeps
// its value.
const IntCase kIntCases[] = {
    // 32-bit %d: cut to 32 bits within 64, clamped beyond.
    {"4294967296", "%d", 1, 0, 4, ""},
    {"99999999999999999999", "%d", 1, 0xffffffff, 4, ""},
    {"-99999999999999999999", "%d", 1, 0, 4, ""},
    {"-2147483648", "%d", 1, 0x80000000, 4, ""},
    {"-9223372036854775809", "%d", 1, 0, 4, ""},
    {"9223372036854775808", "%d", 1, 0xffffffff, 4, ""},
    {"-5", "%u", 1, 0xfffffffb, 4, ""},
    {"-4294967296", "%u", 1, 0, 4, ""},
    {"-4294967297", "%u", 1, 0xffffffff, 4, ""},
    {"99999999999999999999", "%u", 1, 0xffffffff, 4, ""},
    // 64-bit clamping.
    {"9223372036854775808", "%lld", 1, 0x7fffffffffffffff, 8, ""},
    {"9223372036854775807", "%lld", 1, 0x7fffffffffffffff, 8, ""},
    {"-9223372036854775808", "%lld", 1, 0x8000000000000000, 8, ""},
    {"-9223372036854775809", "%lld", 1, 0x8000000000000000, 8, ""},
    {"18446744073709551615", "%llu", 1, UINT64_MAX, 8, ""},
    {"18446744073709551616", "%llu", 1, UINT64_MAX, 8, ""},
    {"-1", "%llu", 1, UINT64_MAX, 8, ""},
    {"-99999999999999999999", "%llu", 1, UINT64_MAX, 8, ""},
    {"10000000000000000", "%llx", 1, UINT64_MAX, 8, ""},
    {"2000000000000000000000", "%llo", 1, UINT64_MAX, 8, ""},
    {"1777777777777777777777", "%llo", 1, UINT64_MAX, 8, ""},
    // Short and char widths.
    {"70000", "%hd", 1, 70000 & 0xffff, 2, ""},
    {"99999999999999999999", "%hd", 1, 0xffff, 2, ""},
    {"-99999999999999999999", "%hd", 1, 0, 2, ""},
    {"300", "%hhu", 1, 300 & 0xff, 1, ""},
    {"-1", "%hhd", 1, 0xff, 1, ""},
    {"-1", "%hu", 1, 0xffff, 2, ""},
    {"3b", "%hhx", 1, 0x3b, 1, ""},
    // Size letters.
    {"123", "%ld", 1, 123, 8, ""},
    {"123", "%zu", 1, 123, 8, ""},
    {"123", "%jd", 1, 123, 8, ""},
    {"123", "%qd", 1, 123, 8, ""},
    {"123", "%I64d", 1, 123, 8, ""},
    {"123", "%I32d", 1, 123, 4, ""},
    {"123", "%Iu", 1, 123, 8, ""},
    {"1f", "%Ix", 1, 0x1f, 8, ""},
    {"17", "%I", 1, 17, 8, ""},
    {"12", "%Nd", 1, 12, 4, ""},
    // Prefixes and bases.
    {"0x1A", "%i", 1, 26, 4, ""},
    {"017", "%i", 1, 15, 4, ""},
    {"0", "%i", 1, 0, 4, ""},
    {"-0x10", "%i", 1, static_cast<uint32_t>(-16), 4, ""},
    {"0X1f", "%x", 1, 0x1f, 4, ""},
    {"0x ", "%x", 0, 0, 4, nullptr},
    {"0x10", "%p", 1, 0, 8, "x10"},
    {"1f", "%p", 1, 0x1f, 8, ""},
    {"0x5", "%1i", 1, 0, 4, "x5"},
    {"0x5", "%2i", 0, 0, 4, nullptr},
    {"09", "%i", 1, 0, 4, "9"},
    {"78", "%o", 1, 7, 4, "8"},
    {"ff", "%X", 1, 255, 4, ""},
    {"7", "%D", 1, 7, 4, ""},
    {"7", "%U", 1, 7, 4, ""},
    {"17", "%O", 1, 15, 4, ""},
    // Signs, widths and white space.
    {"-5", "%1d", 0, 0, 4, nullptr},
    {"+7", "%d", 1, 7, 4, ""},
    {"12345", "%3d", 1, 123, 4, "45"},
    {"  \t\n42 ", "%d", 1, 42, 4, " "},
    {"abc", "%d", 0, 0, 4, nullptr},
    {"   ", "%d", -1, 0, 4, nullptr},
    {"-", "%d", -1, 0, 4, nullptr},
    {"x5", "x%d", 1, 5, 4, ""},
    {"y5", "x%d", 0, 0, 4, nullptr},
    {"1 2", "%*d %d", 1, 2, 4, ""},
    // Ends of the call: width 0, format errors, literal conversions.
    {"5", "%0d", 0, 0, 4, nullptr},
    {"5", "%99999999999d", -1, 0, 4, nullptr},
    {"5 x", "%d%", -1, 5, 4, nullptr},
    {"5x", "%d%%", -1, 5, 4, nullptr},
    {"5%", "%d%%", 1, 5, 4, ""},
    {"5 %", "%d%%", 1, 5, 4, ""},
    {"5", "%d%", 1, 5, 4, nullptr},
    {"5!", "%d%!", 1, 5, 4, ""},
    {"5?", "%d%!", -1, 5, 4, nullptr},
};

// The 16-byte buffer is wider than any destination in the table, which is at most 8 bytes. Any
// write past c.bytes therefore shows up in the trailing check.
void check_int(bool wide, const IntCase &c) {
  // Each row runs twice, so the trace names the engine as well as the text and format.
  SCOPED_TRACE(std::string(wide ? "wide " : "narrow ") + "'" + c.in + "' with '" + c.fmt + "'");
  uint8_t dest[16];
  memset(dest, PATTERN, sizeof dest);
  int n = -1;
  int r;
  // Appending %n records how many characters the field consumed. Because widen keeps one element
  // per byte, c.in + n is the unread rest in either engine.
  if (c.rest != nullptr)
    r = scan(wide, c.in, std::string(c.fmt) + "%n", dest, &n);
  else
    r = scan(wide, c.in, c.fmt, dest);
  EXPECT_EQ(r, c.ret);
  // The stored value is checked whenever something should have been written. Otherwise the
  // untouched-destination check below applies.
  if (c.value != 0 || c.ret > 0 || c.rest != nullptr) {
    uint64_t v = 0;
    // Only c.bytes bytes are copied into a zeroed 64-bit value, so the upper bytes of v stay zero.
    // A 2-byte destination holding 0xffff therefore compares as 0xffff.
    memcpy(&v, dest, static_cast<size_t>(c.bytes));
    EXPECT_EQ(v, c.value);
  } else {
    for (int i = 0; i < c.bytes; ++i) EXPECT_EQ(dest[i], PATTERN) << "byte " << i;
  }
  for (size_t i = static_cast<size_t>(c.bytes); i < sizeof dest; ++i)
    EXPECT_EQ(dest[i], PATTERN) << "beyond the destination at " << i;
  if (c.rest != nullptr) {
    // n starts at -1. If %n was never stored, this stops the test before c.in is indexed with a
    // negative offset.
    ASSERT_GE(n, 0);
    EXPECT_STREQ(c.in + n, c.rest);
  }
}

TEST(ScanInteger, Table) {
  for (const IntCase &c : kIntCases) {
    check_int(false, c);
    check_int(true, c);
  }
}

// size is the room passed right after the destination pointer. stored_len bytes from the start of
// the buffer must equal stored exactly, and every later byte must keep the fill.
struct StrCase {
  const char *in;
  const char *fmt;
  unsigned size;
  int ret;
  const char *stored;  // bytes expected at the start of the destination; NULL: untouched
  size_t stored_len;   // bytes compared (includes the terminator when there is one)
  const char *rest;
};

// Worked rows: "abc" needs 4 bytes with its terminator. With room 3 the call returns 0, and the
// buffer holds "\0b": the first byte is cleared while 'b' shows that bytes were written first. %c
// adds no terminator and does not skip white space. A reversed range such as z-a matches only 'z',
// '-' and 'a'. In a-c-e, 'e' is a member but 'd' is not. An empty input clears the first string
// destination unless that conversion is suppressed, has no room, or has an unterminated set.
const StrCase kStrCases[] = {
    {"abc", "%s", 4, 1, "abc", 4, ""},
    {"abc", "%s", 3, 0, "\0b", 2, nullptr},
    {"abc def", "%s", 16, 1, "abc", 4, " def"},
    {"  abc", "%s", 16, 1, "abc", 4, ""},
    {"hello world", "%5s", 16, 1, "hello", 6, " world"},
    {"a\vb", "%s", 16, 1, "a", 2, "\vb"},
    {"abc", "%c", 1, 1, "a\xaa", 2, "bc"},
    {" abc", "%c", 1, 1, " \xaa", 2, "abc"},
    {"ab", "%3c", 3, 1, "ab\xaa", 3, ""},
    {"abcd", "%3c", 3, 1, "abc\xaa", 4, "d"},
    {"abcd", "%3c", 2, 0, "\0b", 2, nullptr},
    {"abcd", "%[a-c]", 8, 1, "abc", 4, "d"},
    {"ab,c", "%[^,]", 8, 1, "ab", 3, ",c"},
    {",c", "%[^,]", 8, 0, "\xaa", 1, nullptr},
    {"z-ay", "%[z-a]", 8, 1, "z-a", 4, "y"},
    {"]]x", "%[]]", 8, 1, "]]", 3, "x"},
    {"a]x", "%[^]]", 8, 1, "a", 2, "]x"},
    {"b-d", "%[a-c-]", 8, 1, "b-", 3, "d"},
    {"c-e", "%[a-c-e]", 8, 1, "c-e", 4, ""},
    {"d", "%[a-c-e]", 8, 0, "\xaa", 1, nullptr},
    {"ab-", "%[ab-]", 8, 1, "ab-", 4, ""},
    {"abc", "%[abc", 8, 0, "", 1, nullptr},
    {"abc", "%2[abc]", 8, 1, "ab", 3, "c"},
    {" x", "%[ x]", 8, 1, " x", 3, ""},
    {"abc", "%s", 0, 0, "\xaa", 1, nullptr},
    {"abc", "%0s", 8, 0, "\xaa", 1, nullptr},
    {"abc", "%{", 8, 0, "\xaa", 1, nullptr},
    {"abc", "%hs", 8, 1, "abc", 4, ""},
    // An empty input string clears the first string destination.
    {"", "%s", 16, -1, "", 1, nullptr},
    {"", "%c", 16, -1, "", 1, nullptr},
    {"", "%[a]", 16, -1, "", 1, nullptr},
    {"", "%[]]", 16, -1, "", 1, nullptr},
    {"", "%[a", 16, -1, "\xaa", 1, nullptr},
    {"", "%*s", 16, -1, "\xaa", 1, nullptr},
    {"", "%s", 0, -1, "\xaa", 1, nullptr},
    {"", "x%s", 16, -1, "", 1, nullptr},
    {"", "%d", 16, -1, "\xaa", 1, nullptr},
};

void check_str(bool wide, const StrCase &c) {
  SCOPED_TRACE(std::string(wide ? "wide " : "narrow ") + "'" + c.in + "' with '" + c.fmt + "'");
  char dest[32];
  memset(dest, PATTERN, sizeof dest);
  int n = -1;
  int r;
  if (c.rest != nullptr)
    r = scan(wide, c.in, std::string(c.fmt) + "%n", dest, c.size, &n);
  else
    r = scan(wide, c.in, c.fmt, dest, c.size);
  EXPECT_EQ(r, c.ret);
  // The length-taking string constructors compare embedded NUL bytes too, so an expected "\0b"
  // checks both bytes.
  EXPECT_EQ(std::string(dest, c.stored_len), std::string(c.stored, c.stored_len));
  for (size_t i = c.stored_len; i < sizeof dest; ++i)
    if (static_cast<uint8_t>(dest[i]) != PATTERN) ADD_FAILURE() << "byte " << i << " written";
  if (c.rest != nullptr) {
    ASSERT_GE(n, 0);
    EXPECT_STREQ(c.in + n, c.rest);
  }
}

TEST(ScanString, Table) {
  for (const StrCase &c : kStrCases) {
    check_str(false, c);
    check_str(true, c);
  }
}

TEST(ScanString, SuppressedFieldsTakeNoArguments) {
  for (bool wide : {false, true}) {
    char a[8], b[8];
    // Suppressed fields consume no pointer or size. "xx" is skipped and "yy" goes to a. The blank
    // skips a space, %*c takes the first 'z', and %s reads the second 'z' into b. Two assignments
    // are made.
    EXPECT_EQ(scan(wide, "xx yy zz", "%*s %s %*c%s", a, 8u, b, 8u), 2);
    EXPECT_STREQ(a, "yy");
    EXPECT_STREQ(b, "z");
    EXPECT_EQ(scan(wide, "abc", "%*[abc]%s", a, 8u), 0);  // done, not assigned
    // Here the set matches nothing in "xyz", which is a matching failure and returns 0.
    EXPECT_EQ(scan(wide, "xyz", "%*[abc]%s", a, 8u), 0);
  }
}

TEST(ScanString, NullDestinationIsAnError) {
  for (bool wide : {false, true}) {
    int v = 0;
    // A null string destination makes the whole call return -1.
    EXPECT_EQ(scan(wide, "abc 5", "%s", static_cast<char *>(nullptr), 8u), -1);
    EXPECT_EQ(scan(wide, "5 6 ", "%d %d", &v, static_cast<int *>(nullptr)), -1);
    // The first %d was stored before the null second pointer ended the call with -1, so v keeps
    // its value.
    EXPECT_EQ(v, 5);
    EXPECT_EQ(scan(wide, "5 6", "%d%n", static_cast<int *>(nullptr)), -1);
    // The input had ended: the count stands.
    EXPECT_EQ(scan(wide, "5", "%d %d", &v, static_cast<int *>(nullptr)), 1);
  }
}

// A null input, a null format or a null stream gives -1 from every entry point, narrow or wide.
TEST(ScanArguments, NullInputOrFormat) {
  int v;
  EXPECT_EQ(sscanf_s(nullptr, "%d", &v), -1);
  EXPECT_EQ(sscanf_s("1", nullptr), -1);
  EXPECT_EQ(swscanf_s(nullptr, L"%d", &v), -1);
  EXPECT_EQ(swscanf_s(L"1", nullptr), -1);
  EXPECT_EQ(fscanf_s(nullptr, "%d", &v), -1);
  EXPECT_EQ(fwscanf_s(nullptr, L"%d", &v), -1);
  EXPECT_EQ(scanf_s(nullptr), -1);
  EXPECT_EQ(wscanf_s(nullptr), -1);
}

// F80 is long double and writes across the whole union, so only F32 and F64 get the trailing-byte
// check.
enum FloatKind { F32, F64, F80 };

struct FloatCase {
  const char *in;
  const char *fmt;
  FloatKind kind;
  int ret;
  // Held as long double so that one field can carry the expected result for any kind. It is cast
  // to the destination type before comparing.
  long double value;
  const char *rest;
};

// The halfway row: the floats on either side of the text are 1+2^-23 and 1+2^-22, and the midpoint
// between them is 1.000000178813934326171875. The text lies 1e-26 below that midpoint, which is
// far below double precision near 1. Rounding to double first would land exactly on the midpoint,
// and ties-to-even would then pick 1+2^-22. A single rounding gives 1+2^-23. In other rows, "12.5"
// with %3f consumes "12." and leaves "5", and "0x1p3" reads only the "0".
const FloatCase kFloatCases[] = {
    {"1.5e3", "%f", F32, 1, 1500, ""},
    {".5", "%f", F32, 1, 0.5, ""},
    {"e5", "%f", F32, 0, 0, nullptr},
    {".x", "%f", F32, 0, 0, nullptr},
    {".", "%f", F32, -1, 0, nullptr},
    {"-.25x", "%f", F32, 1, -0.25, "x"},
    {"+2", "%g", F32, 1, 2, ""},
    {"1.5e3", "%lf", F64, 1, 1500, ""},
    {"2.5E-1", "%le", F64, 1, 0.25, ""},
    {"1.5", "%Lf", F80, 1, 1.5L, ""},
    {"1.5", "%llf", F80, 1, 1.5L, ""},
    {"-2.25", "%F", F32, 1, -2.25, ""},
    {"-2.25", "%lF", F64, 1, -2.25, ""},
    {"7", "%E", F32, 1, 7, ""},
    {"12.5", "%3f", F32, 1, 12, "5"},
    {"1e5", "%2lf", F64, 1, 1, "5"},
    {"1e", "%lf", F64, 1, 1, ""},
    {"1e+", "%lf", F64, 1, 1, ""},
    {"1e+2x", "%lf", F64, 1, 100, "x"},
    {"3.", "%lf", F64, 1, 3, ""},
    {"inf", "%lf", F64, 0, 0, nullptr},
    {"nan", "%lf", F64, 0, 0, nullptr},
    {"0x1p3", "%lf", F64, 1, 0, "x1p3"},
    {"1,5", "%lf", F64, 1, 1, ",5"},
    // Halfway between two floats after rounding to double: a float is
    // rounded once, from the text.
    {"1.00000017881393432617187499", "%f", F32, 1, 1.00000011920928955078125L, ""},
    {"1e400", "%lf", F64, 1, HUGE_VAL, ""},
};

// The union gives room for the largest kind. The same pointer &dest is passed whatever the
// format's size letter says.
void check_float(bool wide, const FloatCase &c) {
  SCOPED_TRACE(std::string(wide ? "wide " : "narrow ") + "'" + c.in + "' with '" + c.fmt + "'");
  union {
    float f;
    double d;
    long double ld;
    uint8_t bytes[sizeof(long double)];
  } dest;
  memset(dest.bytes, PATTERN, sizeof dest.bytes);
  int n = -1;
  int r;
  if (c.rest != nullptr)
    r = scan(wide, c.in, std::string(c.fmt) + "%n", &dest, &n);
  else
    r = scan(wide, c.in, c.fmt, &dest);
  EXPECT_EQ(r, c.ret);
  if (c.ret > 0) {
    switch (c.kind) {
      case F32: EXPECT_EQ(dest.f, static_cast<float>(c.value)); break;
      case F64: EXPECT_EQ(dest.d, static_cast<double>(c.value)); break;
      case F80: EXPECT_EQ(dest.ld, c.value); break;
    }
    // float fills 4 bytes and double 8. The bytes after those must keep the fill.
    size_t used = c.kind == F32 ? 4 : 8;
    if (c.kind != F80) {
      for (size_t i = used; i < sizeof dest.bytes; ++i) EXPECT_EQ(dest.bytes[i], PATTERN);
    }
  } else {
    // A failed field must leave every byte of the union untouched.
    for (uint8_t b : dest.bytes) EXPECT_EQ(b, PATTERN);
  }
  if (c.rest != nullptr) {
    ASSERT_GE(n, 0);
    EXPECT_STREQ(c.in + n, c.rest);
  }
}

TEST(ScanFloat, Table) {
  for (const FloatCase &c : kFloatCases) {
    check_float(false, c);
    check_float(true, c);
  }
}

TEST(ScanFloat, LongTextGrowsTheBuffer) {
  // Both lengths near 350 and far beyond it are tried. Every text must still be read in full as
  // 1.5, with %n landing on " rest".
  for (size_t zeros : {340u, 349u, 350u, 351u, 701u, 5000u}) {
    // For 340 zeros the text is 340 zeros, "1.5", 340 zeros, "e0 rest": 690 characters, of which
    // the field must consume 685.
    std::string text = std::string(zeros, '0') + "1.5" + std::string(zeros, '0') + "e0 rest";
    for (bool wide : {false, true}) {
      double d = 0;
      int n = 0;
      EXPECT_EQ(scan(wide, text.c_str(), "%lf%n", &d, &n), 1) << zeros;
      EXPECT_EQ(d, 1.5);
      EXPECT_EQ(text.substr(static_cast<size_t>(n)), " rest");
    }
  }
}

TEST(ScanFloat, DecimalPointIsAlwaysADot) {
  // A German numeric locale uses a comma as its decimal point. If the locale is missing on the
  // host, the test is skipped rather than failed.
  const char *loc = setlocale(LC_NUMERIC, "de_DE.UTF-8");
  if (loc == nullptr) GTEST_SKIP() << "no de_DE locale";
  double d = 0;
  int r = sscanf_s("2.5", "%lf", &d);
  // The locale is restored before the checks, so later tests run under "C" whatever the results
  // are.
  setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(r, 1);
  EXPECT_EQ(d, 2.5);
}

struct CountCase {
  const char *in;
  const char *fmt;
  int ret;
  long long count;
};

// %n stores the characters consumed: given-back characters and the end of
// the input are not counted.
const CountCase kCountCases[] = {
    {"abc", "abc%n", 0, 3},
    {"12 x", "%*d%n", 0, 2},
    {"12", "%*d%n", 0, 2},
    {"  12  x", "%*d %n", 0, 6},
    {"abc", "%*s%n", 0, 3},
    {"0x1g", "%*x%n", 0, 3},
    {"1.5e+", "%*f%n", 0, 5},
    {"ab", "%*c%n", 0, 1},
    {"xy", "%n", 0, 0},
};

// Worked rows: "0x1g" with %*x consumes "0x1" and gives back 'g', so the count is 3. "1.5e+"
// counts all 5 characters. In "  12  x" with "%*d %n", the blank in the format consumes the spaces
// after 12, which gives 6. None of these rows assigns anything, so each returns 0.
TEST(ScanCount, Table) {
  for (bool wide : {false, true}) {
    for (const CountCase &c : kCountCases) {
      SCOPED_TRACE(std::string(c.in) + " with " + c.fmt);
      int n = -1;
      EXPECT_EQ(scan(wide, c.in, c.fmt, &n), c.ret);
      EXPECT_EQ(n, c.count);
    }
    // The size letters decide the width of the count.
    uint8_t b[8];
    memset(b, PATTERN, sizeof b);
    EXPECT_EQ(scan(wide, "abcd", "abcd%hhn", b), 0);
    EXPECT_EQ(b[0], 4);
    EXPECT_EQ(b[1], PATTERN);
    memset(b, PATTERN, sizeof b);
    EXPECT_EQ(scan(wide, "abcd", "abcd%hn", b), 0);
    // %hn writes two bytes. They are joined low byte first, and the third byte must keep the fill.
    EXPECT_EQ(b[0] | b[1] << 8, 4);
    EXPECT_EQ(b[2], PATTERN);
    long long ll = -1;
    EXPECT_EQ(scan(wide, "abcd", "abcd%lln", &ll), 0);
    EXPECT_EQ(ll, 4);
    int n = -1, v = 0;
    EXPECT_EQ(scan(wide, "5", "%d%n", &v, &n), 1);
    EXPECT_EQ(n, 1);
    // %n stores 0 but is not counted as an assignment. %d then meets the end, and the result is
    // still 0 rather than -1.
    EXPECT_EQ(scan(wide, " ", "%n%d", &n, &v), 0);  // %n counts as done, not assigned
    // A suppressed %n takes no pointer, so &v goes to %d.
    EXPECT_EQ(scan(wide, "7", "%*n%d", &v), 1);
    EXPECT_EQ(v, 7);
  }
}

// "1" with "%d %d" returns 1 because the input ended after one assignment. A lone blank gives -1
// because the end came before any conversion. "ab" against the literal "abc" gives -1 because the
// end came inside the literal, while "abd" gives 0 because of a mismatch.
TEST(ScanResult, Rules) {
  for (bool wide : {false, true}) {
    int a = 0, b = 0;
    EXPECT_EQ(scan(wide, "1", "%d %d", &a, &b), 1);
    EXPECT_EQ(scan(wide, "1 x", "%d %d", &a, &b), 1);
    EXPECT_EQ(scan(wide, " ", "%d", &a), -1);
    EXPECT_EQ(scan(wide, "x", "%d", &a), 0);
    EXPECT_EQ(scan(wide, "abc", "abc"), 0);
    EXPECT_EQ(scan(wide, "ab", "abc"), -1);
    EXPECT_EQ(scan(wide, "abd", "abc"), 0);
    EXPECT_EQ(scan(wide, "  1", " %d", &a), 1);
    EXPECT_EQ(scan(wide, "1 2", "%d%d", &a, &b), 2);
    EXPECT_EQ(b, 2);
  }
}

// \U0001F600 is listed in the set, yet reading stops after "a". The negated set %l[^a] does not
// match it either.
TEST(ScanWide, CharactersBeyondThePlaneNeverMatchASet) {
  wchar_t w[8];
  EXPECT_EQ(swscanf_s(L"a\U0001F600", L"%l[a\U0001F600]", w, 8u), 1);
  EXPECT_STREQ(w, L"a");
  EXPECT_EQ(swscanf_s(L"\U0001F600", L"%l[^a]", w, 8u), 0);
  // A range reaching beyond the plane sets members up to its end only.
  EXPECT_EQ(swscanf_s(L"\uFFF5\uFFFF\U00010000", L"%l[\uFFF0-\U0010FFFF]", w, 8u), 1);
  EXPECT_STREQ(w, L"\uFFF5\uFFFF");
  EXPECT_EQ(swscanf_s(L"\U00020000", L"%l[\U00010000-\U0010FFFF]", w, 8u), 0);
  EXPECT_EQ(swscanf_s(L"\u4e2d\u6587,x", L"%l[^,]", w, 8u), 1);
  EXPECT_STREQ(w, L"\u4e2d\u6587");
  // %lc and %C both read one wide character into a destination of room 1.
  EXPECT_EQ(swscanf_s(L"\u4e2dx", L"%lc", w, 1u), 1);
  EXPECT_EQ(w[0], L'\u4e2d');
  EXPECT_EQ(swscanf_s(L"\u4e2dx", L"%C", w, 1u), 1);
  EXPECT_EQ(w[0], L'\u4e2d');
}

TEST(ScanWide, ConversionsBetweenWidths) {
  // Without a UTF-8 locale the multibyte expectations cannot hold, so the test is skipped.
  const char *loc = setlocale(LC_CTYPE, "C.UTF-8");
  if (loc == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  char s[8];
  wchar_t w[8];
  // Wide engine, narrow destination: multibyte text, room counted in bytes.
  EXPECT_EQ(swscanf_s(L"h\u00e9 x", L"%s", s, 8u), 1);
  // "hé" needs 3 bytes for the text plus 1 for the terminator, which fits in 8. With room 3 the
  // next call fails and clears s[0].
  EXPECT_STREQ(s, "h\xc3\xa9");
  memset(s, PATTERN, sizeof s);
  EXPECT_EQ(swscanf_s(L"h\u00e9", L"%s", s, 3u), 0);
  EXPECT_EQ(s[0], '\0');
  // Narrow engine, wide destination: multibyte sequences become one element.
  EXPECT_EQ(sscanf_s("h\xc3\xa9 x", "%ls", w, 8u), 1);
  EXPECT_STREQ(w, L"h\u00e9");
  EXPECT_EQ(sscanf_s("\xe4\xb8\xad", "%S", w, 8u), 1);
  EXPECT_STREQ(w, L"\u4e2d");
  // The literal is split because "\xffa" would be read as a single hex escape. The byte 0xff is
  // not valid UTF-8 and is stored as '?'.
  EXPECT_EQ(sscanf_s("\xff" "a", "%ls", w, 8u), 1);
  EXPECT_EQ(w[0], L'?');
  // A lone lead byte 0xc3 with nothing after it also becomes '?'.
  EXPECT_EQ(sscanf_s("\xc3", "%lc", w, 1u), 1);
  EXPECT_EQ(w[0], L'?');
  setlocale(LC_CTYPE, "C");
  // In the "C" locale each of the two high bytes is decoded on its own, and each becomes '?'.
  EXPECT_EQ(sscanf_s("\xc3\xa9", "%ls", w, 8u), 1);
  EXPECT_STREQ(w, L"??");
}

TEST(ScanWide, SizeLimitsOfDestinations) {
  char s[4];
  wchar_t w[4];
  memset(s, PATTERN, sizeof s);
  // A room of 0x80000000 chars, and 0x20000000 four-byte wide elements on the next line, both come
  // to 2^31 bytes. Each is refused with 0 and nothing written.
  EXPECT_EQ(sscanf_s("abc", "%s", s, 0x80000000u), 0);
  EXPECT_EQ(static_cast<uint8_t>(s[0]), PATTERN);
  EXPECT_EQ(sscanf_s("abc", "%ls", w, 0x20000000u), 0);
  EXPECT_EQ(sscanf_s("abc", "%ls", w, 4u), 1);
  EXPECT_STREQ(w, L"abc");
  EXPECT_EQ(sscanf_s("", "%ls", w, 4u), -1);
  EXPECT_EQ(w[0], L'\0');
  memset(w, PATTERN, sizeof w);
  EXPECT_EQ(swscanf_s(L"", L"%S", w, 4u), -1);
  EXPECT_EQ(w[0], L'\0');
  // Only w[0] is cleared. Byte 4, where w[1] begins, keeps the fill.
  EXPECT_EQ(static_cast<uint8_t>(reinterpret_cast<uint8_t *>(w)[4]), PATTERN);
}

TEST(ScanEntry, VaListFormsMatchTheVarargsForms) {
  // These lambdas collect their own variadic arguments into a va_list, so the v-forms see exactly
  // what the varargs forms would.
  auto vs = [](const char *in, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int r = vsscanf_s(in, fmt, ap);
    va_end(ap);
    return r;
  };
  auto vws = [](const wchar_t *in, const wchar_t *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    int r = vswscanf_s(in, fmt, ap);
    va_end(ap);
    return r;
  };
  int a = 0, b = 0;
  char s[8];
  EXPECT_EQ(vs("7 word 9", "%d %s %d", &a, s, 8u, &b), 3);
  EXPECT_EQ(a + b, 16);
  EXPECT_STREQ(s, "word");
  // The wide engine with a narrow %s writes the same char buffer s.
  EXPECT_EQ(vws(L"7 word 9", L"%d %s %d", &a, s, 8u, &b), 3);
  EXPECT_STREQ(s, "word");
  EXPECT_EQ(vs("", "%s", s, 8u), -1);
  EXPECT_STREQ(s, "");
}

TEST(ScanEntry, DevicePathsAndPciAddresses) {
  int host = -1;
  EXPECT_EQ(sscanf_s("/dev/bsg/corvex12", "/dev/bsg/corvex%d", &host), 1);
  EXPECT_EQ(host, 12);
  EXPECT_EQ(sscanf_s("/dev/bsg/other3", "/dev/bsg/corvex%d", &host), 0);
  unsigned short dom = 0;
  unsigned char bus = 0, dev = 0, fn = 0;
  // %hx stores into unsigned short and %hhx into unsigned char, so each field fills only its own
  // variable.
  EXPECT_EQ(sscanf_s("0001:3b:1f.7", "%hx:%hhx:%hhx.%hhx", &dom, &bus, &dev, &fn), 4);
  EXPECT_EQ(dom, 1);
  EXPECT_EQ(bus, 0x3b);
  EXPECT_EQ(dev, 0x1f);
  EXPECT_EQ(fn, 7);
  unsigned byte = 0;
  // The width 2 stops after "a5" and leaves "ff" unread.
  EXPECT_EQ(sscanf_s("a5ff", "%2x", &byte), 1);
  EXPECT_EQ(byte, 0xa5u);
}

}  // namespace

namespace {

// A string is read in place with its own field steps, a stream through the
// character source: random integer formats and inputs must give the same
// result, the same stored bytes and the same counts both ways.
std::string random_int_format(std::mt19937_64 &gen, int *pointers) {
  // The empty size appears twice, which makes the plain size more likely. "hhh" and "L" are
  // included as well.
  static const char *const kSizes[] = {"", "", "h", "hh", "l", "ll", "hhh", "L", "z"};
  // 'd' and 'x' appear twice in the list, so they are drawn more often.
  static const char kLetters[] = "diouxXpdx";
  static const char kLiterals[] = ":.-x0 a%";
  std::string f;
  *pointers = 0;
  const int parts = 1 + static_cast<int>(gen() % 5);
  for (int i = 0; i < parts; ++i) {
    switch (gen() % 6) {
      case 0: {
        const char lit = kLiterals[gen() % (sizeof kLiterals - 1)];
        // A literal '%' must be written as "%%" so that it is not read as the start of a
        // conversion.
        f += lit == '%' ? std::string("%%") : std::string(1, lit);
        break;
      }
      case 1:
        f += gen() % 2 ? " " : "\t ";
        break;
      case 2:
        // At most 6 destinations are used, because the callers pass exactly six pointers.
        if (*pointers < 6) {
          f += "%n";
          ++*pointers;
        }
        break;
      default: {
        f += '%';
        const bool suppress = gen() % 8 == 0;
        if (suppress) f += '*';
        // Half the time a width is added. One in five of those widths is 0, and the rest are 1 to
        // 4.
        if (gen() % 2) f += std::to_string(gen() % 5 == 0 ? 0 : 1 + gen() % 4);
        f += kSizes[gen() % (sizeof kSizes / sizeof kSizes[0])];
        f += kLetters[gen() % (sizeof kLetters - 1)];
        if (!suppress) ++*pointers;
        break;
      }
    }
    // Stopping at six destinations keeps every destination within the arguments actually passed.
    if (*pointers >= 6) break;
  }
  return f;
}

std::string random_int_input(std::mt19937_64 &gen) {
  static const char *const kPieces[] = {"0",  "7",   "3b", "ff", "0x",  "0X1f", "-",  "+", " ",
                                        ":",  ".",   "9",  "a5", "\t",  "00",   "x",  "z", "18446744073709551616",
                                        "-9223372036854775809", "4294967296", "777", "8"};
  std::string s;
  // 0 to 6 pieces are joined, so an empty input is possible.
  const int n = static_cast<int>(gen() % 7);
  for (int i = 0; i < n; ++i) s += kPieces[gen() % (sizeof kPieces / sizeof kPieces[0])];
  return s;
}

TEST(ScanEntry, StringsAndStreamsAgree) {
  // A fixed seed makes every run draw the same cases. The loop stops early after 10 failures to
  // keep the output short.
  std::mt19937_64 gen(20261216);
  int failures = 0;
  for (int i = 0; i < 40000 && failures < 10; ++i) {
    int pointers = 0;
    const std::string fmt = random_int_format(gen, &pointers);
    const std::string in = random_int_input(gen);
    // Each destination is a 64-bit slot, so any size letter writes within its own slot, and whole
    // slots can be compared with memcmp.
    uint64_t a[6], b[6];
    memset(a, PATTERN, sizeof a);
    memset(b, PATTERN, sizeof b);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int ra = sscanf_s(in.c_str(), fmt.c_str(), &a[0], &a[1], &a[2], &a[3], &a[4], &a[5]);
    int rb = -1;
    if (in.empty()) {
      rb = -1;  // an empty string is refused before the engine; compared below
    } else {
      // The stream covers exactly in.size() bytes and excludes the terminator. It therefore ends
      // where the string ends.
      FILE *f = fmemopen(const_cast<char *>(in.data()), in.size(), "r");
      ASSERT_NE(f, nullptr);
      rb = fscanf_s(f, fmt.c_str(), &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
      fclose(f);
    }
#pragma GCC diagnostic pop
    if (in.empty()) {
      // With no stream run, b still holds only the fill. Comparing a against it checks that the
      // string call wrote nothing.
      if (ra != -1 || memcmp(a, b, sizeof a) != 0) {
        ADD_FAILURE() << "empty input, format \"" << fmt << "\": " << ra;
        ++failures;
      }
      continue;
    }
    if (ra != rb || memcmp(a, b, sizeof a) != 0) {
      std::string da, db;
      for (int k = 0; k < 6; ++k) {
        da += std::to_string(a[k]) + " ";
        db += std::to_string(b[k]) + " ";
      }
      ADD_FAILURE() << "format \"" << fmt << "\" input \"" << in << "\": string " << ra << " [" << da
                    << "], stream " << rb << " [" << db << "]";
      ++failures;
    }
  }
}

}  // namespace

namespace {

// An input string of more than 2^31 - 1 bytes, made of one block of
// digits mapped again and again, its last page ending in a terminator.
class HugeString {
 public:
  // kBlock is 2 MiB (2 << 20 = 2097152 bytes). One memfd block of this size backs every view of
  // the string.
  static constexpr size_t kBlock = size_t{2} << 20;
  // Enough blocks to cover VELLUMC_MAX_BYTES + 1 bytes when that sum is a multiple of kBlock. One
  // writable page follows to hold the terminator.
  static constexpr size_t kBlocks = (size_t{VELLUMC_MAX_BYTES} + 1) / kBlock;

  HugeString() {
    const size_t total = kBlocks * kBlock + kPage;
    // The whole range is reserved first with no access and no swap reservation. The later
    // MAP_FIXED views then land in one contiguous span.
    void *base = mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) return;
    base_ = static_cast<char *>(base);
    size_ = total;
    const int fd = memfd_create("vellumc_huge", 0);
    // Any failure returns with ok_ false. The destructor still unmaps whatever range was reserved.
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(kBlock)) != 0) {
      if (fd >= 0) close(fd);
      return;
    }
    void *first = mmap(base_, kBlock, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0);
    if (first == MAP_FAILED) {
      close(fd);
      return;
    }
    // Only this first view is written. All later views share the memfd's pages, so they read the
    // same digits, and memory use stays near one block.
    memset(base_, '1', kBlock);
    for (size_t i = 1; i < kBlocks; ++i) {
      // MAP_FIXED replaces the reservation at each block with a read-only view of the same file.
      // MAP_POPULATE faults the pages in up front.
      if (mmap(base_ + i * kBlock, kBlock, PROT_READ, MAP_SHARED | MAP_FIXED | MAP_POPULATE, fd, 0) ==
          MAP_FAILED) {
        close(fd);
        return;
      }
    }
    close(fd);
    char *tail = base_ + kBlocks * kBlock;
    // The tail is page-aligned because kBlocks * kBlock is a multiple of 4096. The page stays an
    // anonymous private mapping, now made writable.
    if (mprotect(tail, kPage, PROT_READ | PROT_WRITE) != 0) return;
    memset(tail, '1', kPage - 1);
    // The string holds kBlocks * kBlock + kPage - 1 digits in total. text() + 4096 leaves kBlocks
    // * kBlock - 1 of them.
    tail[kPage - 1] = '\0';
    ok_ = true;
  }
  ~HugeString() {
    // One munmap over the whole range removes the reservation, every block view and the tail
    // together.
    if (base_ != nullptr) munmap(base_, size_);
  }
  bool ok() const { return ok_; }
  const char *text() const { return base_; }

 private:
  static constexpr size_t kPage = 4096;
  char *base_ = nullptr;
  size_t size_ = 0;
  bool ok_ = false;
};

// Found over-long only after a field has been read, the input still ends
// the call as one measured up front: -1, nothing stored, the first string
// destination emptied.
TEST(ScanEntry, OverLongStringIsRefusedBeforeAnythingIsStored) {
  HugeString huge;
  if (!huge.ok()) GTEST_SKIP() << "no room to map a 2 GiB string";
  int v = -7;
  // "%2d" could read "11" from the start, but the length check ends the call with -1, and v keeps
  // -7.
  EXPECT_EQ(sscanf_s(huge.text(), "%2d", &v), -1);
  EXPECT_EQ(v, -7);
  char s[8] = "keep";
  EXPECT_EQ(sscanf_s(huge.text(), "%3s", s, 8u), -1);
  EXPECT_STREQ(s, "");
  // 2^31 - 1 bytes are within the limit and read as usual.
  EXPECT_EQ(sscanf_s(huge.text() + 4096, "%2d", &v), 1);
  EXPECT_EQ(v, 11);
}

}  // namespace

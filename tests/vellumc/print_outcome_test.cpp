// Results and destination contents of the formatted-output entry points.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "vellumc/vellumc.h"

// The cases pass their formats through a table.
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

namespace {

// call invokes the three variadic routines directly; the three v-forms go through call_v, which
// builds the va_list they need.
enum class Routine { Sprintf, Snprintf, Clipped, Vsprintf, Vsnprintf, Vclipped };

int call_v(Routine r, char *dest, size_t size, size_t count, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  // call sends only the three v-forms here, so -100 is never returned through call.
  int n = -100;
  switch (r) {
    case Routine::Vsprintf: n = vsprintf_s(dest, size, format, ap); break;
    case Routine::Vsnprintf: n = vsnprintf_s(dest, size, count, format, ap); break;
    case Routine::Vclipped: n = vsnprintf_clipped(dest, size, format, ap); break;
    default: break;
  }
  va_end(ap);
  return n;
}

// Formats text (through "%s") with the routine.
int call(Routine r, char *dest, size_t size, size_t count, const char *format, const char *text) {
  // count reaches only the snprintf_s forms; the other routines ignore that field.
  switch (r) {
    case Routine::Sprintf: return sprintf_s(dest, size, format, text);
    case Routine::Snprintf: return snprintf_s(dest, size, count, format, text);
    case Routine::Clipped: return snprintf_clipped(dest, size, format, text);
    default: return call_v(r, dest, size, count, format, text);
  }
}

// The routine, the size and count passed, the format with its single string argument, and the
// expected return and destination text.
struct OutcomeCase {
  const char *what;
  Routine routine;
  size_t dest_size;
  size_t count;
  const char *format;
  const char *text;
  int result;
  const char *dest;  // nullptr: destination untouched
};

// Just over VELLUMC_MAX_BYTES, so the size check is reached while the 32-byte buffer would show
// any write.
constexpr size_t kBig = VELLUMC_MAX_BYTES + 1;

// sprintf_s and vsprintf_s give -1 and an empty destination whenever text and terminator do not
// fit. snprintf_s with a count below the size cuts to count characters and returns -1, so count 3
// of "abcde" leaves "abc"; count 0 with text gives "", and a count at or above the size acts like
// sprintf_s. A count of 0x7ffffffe is accepted and 0x7fffffff refused. The clipped routines cut to
// size - 1 and return what they wrote, giving -1 only for a format error, NULL format or size 0.
const OutcomeCase kOutcomes[] = {
    {"fits with terminator", Routine::Sprintf, 6, 0, "%s", "abcde", 5, "abcde"},
    {"no room for terminator", Routine::Sprintf, 5, 0, "%s", "abcde", -1, ""},
    {"too long", Routine::Sprintf, 4, 0, "x%sy", "abcde", -1, ""},
    {"format error after text", Routine::Sprintf, 16, 0, "abc%y", "", -1, ""},
    {"empty format", Routine::Sprintf, 16, 0, "", "", 0, ""},
    {"NULL format", Routine::Sprintf, 16, 0, nullptr, "", -1, ""},
    {"size 0", Routine::Sprintf, 0, 0, "%s", "a", -1, nullptr},
    {"size above limit", Routine::Sprintf, kBig, 0, "%s", "a", -1, nullptr},
    {"v fits", Routine::Vsprintf, 6, 0, "%s", "abcde", 5, "abcde"},
    {"v too long", Routine::Vsprintf, 5, 0, "%s", "abcde", -1, ""},
    {"v NULL format", Routine::Vsprintf, 16, 0, nullptr, "", -1, ""},
    {"v size 0", Routine::Vsprintf, 0, 0, "%s", "a", -1, nullptr},

    {"count below size, fits", Routine::Snprintf, 10, 5, "%s", "abcde", 5, "abcde"},
    {"count below size, cut", Routine::Snprintf, 10, 3, "%s", "abcde", -1, "abc"},
    {"count size-1, cut", Routine::Snprintf, 10, 9, "%s", "0123456789", -1, "012345678"},
    {"count 0, text", Routine::Snprintf, 8, 0, "%s", "abc", -1, ""},
    {"count 0, empty text", Routine::Snprintf, 8, 0, "%s", "", 0, ""},
    {"count at size, too long", Routine::Snprintf, 10, 10, "%s", "0123456789a", -1, ""},
    {"count above size, fits", Routine::Snprintf, 10, 100, "%s", "012345678", 9, "012345678"},
    {"count above size, no terminator room", Routine::Snprintf, 10, 100, "%s", "0123456789", -1,
     ""},
    {"count above limit", Routine::Snprintf, 10, 0x7fffffffUL, "%s", "a", -1, ""},
    {"count at limit", Routine::Snprintf, 10, 0x7ffffffeUL, "%s", "a", 1, "a"},
    {"count below size, format error", Routine::Snprintf, 10, 3, "ab%n", "", -1, ""},
    {"snprintf NULL format", Routine::Snprintf, 10, 3, nullptr, "", -1, ""},
    {"snprintf size 0", Routine::Snprintf, 0, 3, "%s", "a", -1, nullptr},
    {"snprintf size above limit", Routine::Snprintf, kBig, 3, "%s", "a", -1, nullptr},
    {"v count below size, cut", Routine::Vsnprintf, 10, 3, "%s", "abcde", -1, "abc"},
    {"v count at size, too long", Routine::Vsnprintf, 10, 10, "%s", "0123456789a", -1, ""},

    {"clipped fits", Routine::Clipped, 4, 0, "%s", "abc", 3, "abc"},
    {"clipped cut", Routine::Clipped, 4, 0, "%s", "abcdefghi", 3, "abc"},
    {"clipped size 1", Routine::Clipped, 1, 0, "%s", "abc", 0, ""},
    {"clipped format error", Routine::Clipped, 16, 0, "ab%", "", -1, ""},
    {"clipped NULL format", Routine::Clipped, 16, 0, nullptr, "", -1, ""},
    {"clipped size 0", Routine::Clipped, 0, 0, "%s", "a", -1, nullptr},
    {"v clipped cut", Routine::Vclipped, 4, 0, "%s", "abcdefghi", 3, "abc"},
    {"v clipped format error", Routine::Vclipped, 16, 0, "%5%", "", -1, ""},
};

TEST(PrintOutcome, Table) {
  for (const OutcomeCase &c : kOutcomes) {
    SCOPED_TRACE(c.what);
    // Every destination size except kBig is at most the 32 bytes filled here.
    char buf[32];
    memset(buf, '#', sizeof buf);
    // Sizes above the buffer are refused before anything is written.
    int r = call(c.routine, buf, c.dest_size, c.count, c.format, c.text);
    EXPECT_EQ(r, c.result);
    if (c.dest == nullptr) {
      for (char ch : buf) ASSERT_EQ(ch, '#');
    } else {
      EXPECT_STREQ(buf, c.dest);
      // The expected text and terminator must fit in the declared size, and every byte from that
      // size on must still be '#'.
      size_t used = strlen(c.dest) + 1;
      size_t limit = c.dest_size < sizeof buf ? c.dest_size : sizeof buf;
      // Nothing beyond the destination size is written.
      for (size_t i = limit; i < sizeof buf; ++i) ASSERT_EQ(buf[i], '#') << i;
      ASSERT_LE(used, limit);
    }
  }
}

TEST(PrintOutcome, NullDestination) {
  // Each routine returns -1 for a null destination even with a valid size and format.
  EXPECT_EQ(sprintf_s(nullptr, 16, "%d", 1), -1);
  EXPECT_EQ(snprintf_s(nullptr, 16, 4, "%d", 1), -1);
  EXPECT_EQ(snprintf_clipped(nullptr, 16, "%d", 1), -1);
  EXPECT_EQ(swprintf_s(nullptr, 16, L"%d", 1), -1);
}

// Sizes here count wchar_t elements, and only swprintf_s is exercised.
struct WideCase {
  const char *what;
  size_t dest_size;
  const wchar_t *format;
  const wchar_t *text;
  int result;
  const wchar_t *dest;
};

const WideCase kWide[] = {
    {"fits", 6, L"%ls", L"abcde", 5, L"abcde"},
    {"no room for terminator", 5, L"%ls", L"abcde", -1, L""},
    {"format error", 16, L"ab%n", L"", -1, L""},
    {"NULL format", 16, nullptr, L"", -1, L""},
    {"empty format", 16, L"", L"", 0, L""},
    {"size 0", 0, L"%ls", L"a", -1, nullptr},
    {"size above wide limit", VELLUMC_MAX_WIDE + 1, L"%ls", L"a", -1, nullptr},
};

TEST(PrintOutcome, WideTable) {
  for (const WideCase &c : kWide) {
    SCOPED_TRACE(c.what);
    // 16 elements cover the largest size in kWide apart from the one over the wide limit, which
    // must leave the buffer untouched.
    wchar_t buf[16];
    wmemset(buf, L'#', 16);
    EXPECT_EQ(swprintf_s(buf, c.dest_size, c.format, c.text), c.result);
    if (c.dest == nullptr) {
      for (wchar_t ch : buf) ASSERT_EQ(ch, L'#');
    } else {
      EXPECT_STREQ(buf, c.dest);
    }
  }
}

}  // namespace

namespace {

// The engine's own sizes and conversions through the checked entry point.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
TEST(PrintOutcome, OwnSizesThroughSprintfS) {
  char buf[64];
  // 36 is the length of "1099511627776|7|abcdef012|w|C|S|5|Is": 13 digits, then 23 characters for
  // the remaining fields and bars.
  EXPECT_EQ(sprintf_s(buf, sizeof buf, "%I64d|%I32u|%Ix|%wc|%C|%S|%Nd|%Is", 1LL << 40, 7u,
                      0xabcdef012ULL, L'w', L'C', L"S", 5),
            36);
  EXPECT_STREQ(buf, "1099511627776|7|abcdef012|w|C|S|5|Is");
  // %n is refused after "ab" was already formatted, and the destination is left empty.
  EXPECT_EQ(sprintf_s(buf, sizeof buf, "ab%n", static_cast<int *>(nullptr)), -1);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(sprintf_s(buf, sizeof buf, "%a", 1.0), -1);
  // A percent sign with a width is refused by snprintf_clipped as well, rather than clipped.
  EXPECT_EQ(snprintf_clipped(buf, sizeof buf, "%5%"), -1);
}
#pragma GCC diagnostic pop

}  // namespace

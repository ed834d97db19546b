// Result codes and effects of the string routines. Each case runs on an
// arena whose picture ('.' for a terminator) is compared whole afterwards, for
// the narrow routine and, unless marked, its wide twin.
#include <gtest/gtest.h>
#include <string.h>
#include <wchar.h>

#include <string>
#include <vector>

#include "vellumc/vellumc.h"

namespace {

// Fn chooses which routine Ops::call dispatches to. Form exists because narrow and wide strncpy_s
// differ when copying onto themselves: the narrow one writes a terminator after count characters,
// while the wide one leaves the string as it was.
enum class Fn { Cpy, NCpy, Cat, NCat };
enum class Form { Both, Narrow, Wide };

// The sentinels are negative, so they cannot collide with arena offsets, which are always 0 or
// more.
constexpr int kNull = -1;
constexpr int kLit = -2;                    // the source is the case's literal
// run replaces this value with Ops<C>::limit + 1 before the call, so one table row tests the byte
// limit and the wide limit alike.
constexpr size_t kOverLimit = SIZE_MAX - 1;  // the type's limit + 1
// Every image is padded with '#' to this length, so any write past the expected image shows up in
// the comparison.
constexpr size_t kArena = 96;

struct StrCase {
  const char *what;
  Form form;
  Fn fn;
  const char *setup;  // arena contents from offset 0, '.' a terminator
  int dest;           // arena offset or kNull
  size_t dest_size;
  int src;  // arena offset, kLit or kNull
  const char *lit;
  // Read only by the NCpy and NCat cases; the other rows pass 0.
  size_t count;
  int rc;
  const char *image;  // arena afterwards, the rest unchanged '#'
};

// With their terminators, these strings need 41 and 32 elements, the sizes used by the "long" and
// "32 with terminator" rows.
const char k40[] = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
const char k31[] = "0123456789abcdefghijklmnopqrstu";

// In every row with a non-null dest and a size in 1..limit, a failing call zeroes dest[0] and
// returns a *_CLEARED code. With a null dest, size 0, or a size over the limit, the arena stays as
// set up. For example, "one short" needs 4 elements but has 3, so the image is ".". Windows that
// only meet, as in "touching" (src 0..3, dest 4..7), are not overlap.
const StrCase kCases[] = {
    // strcpy_s
    {"fits", Form::Both, Fn::Cpy, "", 0, 4, kLit, "abc", 0, VELLUMC_OK, "abc."},
    {"one short", Form::Both, Fn::Cpy, "", 0, 3, kLit, "abc", 0, VELLUMC_ERANGE_CLEARED, "."},
    {"size 0", Form::Both, Fn::Cpy, "", 0, 0, kLit, "abc", 0, VELLUMC_ERANGE, ""},
    {"size above limit", Form::Both, Fn::Cpy, "", 0, kOverLimit, kLit, "a", 0, VELLUMC_ERANGE, ""},
    {"NULL dest", Form::Both, Fn::Cpy, "", kNull, 8, kLit, "a", 0, VELLUMC_EINVAL, ""},
    {"NULL src", Form::Both, Fn::Cpy, "xy", 0, 8, kNull, nullptr, 0, VELLUMC_EINVAL_CLEARED, ".y"},
    {"onto itself", Form::Both, Fn::Cpy, "abc.", 0, 8, 0, nullptr, 0, VELLUMC_OK, "abc."},
    {"onto itself, no terminator", Form::Both, Fn::Cpy, "abcdefgh", 0, 8, 0, nullptr, 0,
     VELLUMC_ERANGE_CLEARED, ".bcdefgh"},
    {"from inside dest", Form::Both, Fn::Cpy, "abcde.", 0, 8, 1, nullptr, 0,
     VELLUMC_EOVERLAP_CLEARED, ".bcde."},
    {"dest inside src", Form::Both, Fn::Cpy, "abcde.", 1, 8, 0, nullptr, 0,
     VELLUMC_EOVERLAP_CLEARED, "a.cde."},
    {"touching", Form::Both, Fn::Cpy, "abc.", 4, 4, 0, nullptr, 0, VELLUMC_OK, "abc.abc."},
    {"32 with terminator", Form::Both, Fn::Cpy, "", 1, 32, kLit, k31, 0, VELLUMC_OK,
     "#0123456789abcdefghijklmnopqrstu."},
    {"long", Form::Both, Fn::Cpy, "", 0, 41, kLit, k40, 0, VELLUMC_OK,
     "0123456789abcdefghijklmnopqrstuvwxyzABCD."},
    {"long, one short", Form::Both, Fn::Cpy, "", 0, 40, kLit, k40, 0, VELLUMC_ERANGE_CLEARED, "."},
    // strncpy_s
    {"n: cut", Form::Both, Fn::NCpy, "", 0, 8, kLit, "abcdef", 3, VELLUMC_OK, "abc."},
    {"n: count 0", Form::Both, Fn::NCpy, "xyz.", 0, 8, kLit, "abc", 0, VELLUMC_OK, ".yz."},
    {"n: count above size, no room", Form::Both, Fn::NCpy, "", 0, 3, kLit, "abc", 5,
     VELLUMC_ERANGE_CLEARED, "."},
    {"n: count above size, fits", Form::Both, Fn::NCpy, "", 0, 4, kLit, "abc", 5, VELLUMC_OK,
     "abc."},
    {"n: count below size, shorter src", Form::Both, Fn::NCpy, "", 0, 8, kLit, "abcdef", 7,
     VELLUMC_OK, "abcdef."},
    {"n: count equals size, no terminator", Form::Both, Fn::NCpy, "", 0, 8, kLit, "abcdefgh", 8,
     VELLUMC_ERANGE_CLEARED, "."},
    {"n: count above limit", Form::Both, Fn::NCpy, "xy", 0, 8, kLit, "a", kOverLimit,
     VELLUMC_ERANGE_CLEARED, ".y"},
    {"n: NULL src", Form::Both, Fn::NCpy, "xy", 0, 8, kNull, nullptr, 2, VELLUMC_EINVAL_CLEARED,
     ".y"},
    {"n: size 0", Form::Both, Fn::NCpy, "xy", 0, 0, kLit, "a", 2, VELLUMC_ERANGE, "xy"},
    {"n: overlap", Form::Both, Fn::NCpy, "abcdef.", 0, 8, 2, nullptr, 3,
     VELLUMC_EOVERLAP_CLEARED, ".bcdef."},
    {"n: touching", Form::Both, Fn::NCpy, "abcdefg.", 0, 8, 4, nullptr, 3, VELLUMC_OK,
     "efg.efg."},
    {"n: onto itself cuts", Form::Narrow, Fn::NCpy, "abcd.", 0, 8, 0, nullptr, 2, VELLUMC_OK,
     "ab.d."},
    {"n: onto itself, wide keeps", Form::Wide, Fn::NCpy, "abcd.", 0, 8, 0, nullptr, 2, VELLUMC_OK,
     "abcd."},
    {"n: onto itself count 0", Form::Narrow, Fn::NCpy, "abcd.", 0, 8, 0, nullptr, 0, VELLUMC_OK,
     ".bcd."},
    {"n: onto itself count 0, wide keeps", Form::Wide, Fn::NCpy, "abcd.", 0, 8, 0, nullptr, 0,
     VELLUMC_OK, "abcd."},
    // The length tests hold for a string copied onto itself too.
    {"n: onto itself, no terminator", Form::Both, Fn::NCpy, "abcdefgh", 0, 8, 0, nullptr, 8,
     VELLUMC_ERANGE_CLEARED, ".bcdefgh"},
    {"n: onto itself, count above limit", Form::Both, Fn::NCpy, "abc.", 0, 8, 0, nullptr,
     kOverLimit, VELLUMC_ERANGE_CLEARED, ".bc."},
    // strcat_s
    {"cat", Form::Both, Fn::Cat, "abcd.", 0, 8, kLit, "xyz", 0, VELLUMC_OK, "abcdxyz."},
    {"cat: no room", Form::Both, Fn::Cat, "abcde.", 0, 8, kLit, "xyz", 0, VELLUMC_ERANGE_CLEARED,
     ".bcde."},
    {"cat: dest unterminated", Form::Both, Fn::Cat, "abcdefgh", 0, 8, kLit, "x", 0,
     VELLUMC_EINVAL_CLEARED, ".bcdefgh"},
    {"cat: NULL src", Form::Both, Fn::Cat, "ab.", 0, 8, kNull, nullptr, 0, VELLUMC_EINVAL_CLEARED,
     ".b."},
    {"cat: NULL dest", Form::Both, Fn::Cat, "ab.", kNull, 8, kLit, "x", 0, VELLUMC_EINVAL, "ab."},
    {"cat: size above", Form::Both, Fn::Cat, "ab.", 0, kOverLimit, kLit, "x", 0, VELLUMC_ERANGE,
     "ab."},
    {"cat: onto itself", Form::Both, Fn::Cat, "ab.", 0, 8, 0, nullptr, 0, VELLUMC_ERANGE_CLEARED,
     ".b."},
    {"cat: src in the written part", Form::Both, Fn::Cat, "abcd.xy.", 0, 8, 5, nullptr, 0,
     VELLUMC_EOVERLAP_CLEARED, ".bcd.xy."},
    {"cat: src past the written part", Form::Both, Fn::Cat, "ab.#####xy.", 0, 16, 8, nullptr, 0,
     VELLUMC_OK, "abxy.###xy."},
    {"cat: src just past unterminated dest", Form::Both, Fn::Cat, "abcdefghxy.", 0, 8, 8,
     nullptr, 0, VELLUMC_EINVAL_CLEARED, ".bcdefghxy."},
    {"cat: src below reaching dest", Form::Both, Fn::Cat, "abcdef.", 4, 8, 0, nullptr, 0,
     VELLUMC_EOVERLAP_CLEARED, "abcd.f."},
    {"cat: src below, touching dest", Form::Both, Fn::Cat, "xyz.ab.", 4, 8, 0, nullptr, 0,
     VELLUMC_OK, "xyz.abxyz."},
    {"cat: src below, clear of dest", Form::Both, Fn::Cat, "xy.#ab.", 4, 8, 0, nullptr, 0,
     VELLUMC_OK, "xy.#abxy."},
    {"cat: long src", Form::Both, Fn::Cat, "ab.", 0, 16, kLit, "cdefghijkl", 0, VELLUMC_OK,
     "abcdefghijkl."},
    {"cat: long src, one short", Form::Both, Fn::Cat, "ab.", 0, 12, kLit, "cdefghijkl", 0,
     VELLUMC_ERANGE_CLEARED, ".b."},
    {"cat: little room, fits", Form::Both, Fn::Cat, "abcde.", 0, 8, kLit, "xy", 0, VELLUMC_OK,
     "abcdexy."},
    {"cat: little room, too long", Form::Both, Fn::Cat, "abcde.", 0, 8, kLit, "xyz", 0,
     VELLUMC_ERANGE_CLEARED, ".bcde."},
    {"cat: onto empty, long", Form::Both, Fn::Cat, ".", 0, 41, kLit, k40, 0, VELLUMC_OK,
     "0123456789abcdefghijklmnopqrstuvwxyzABCD."},
    // strncat_s
    {"ncat: cut", Form::Both, Fn::NCat, "ab.", 0, 8, kLit, "xyz", 1, VELLUMC_OK, "abx."},
    {"ncat: count 0", Form::Both, Fn::NCat, "ab.", 0, 8, kLit, "xyz", 0, VELLUMC_OK, "ab."},
    {"ncat: count above src", Form::Both, Fn::NCat, "abcd.", 0, 8, kLit, "xyz", 5, VELLUMC_OK,
     "abcdxyz."},
    {"ncat: no room", Form::Both, Fn::NCat, "abcd.", 0, 7, kLit, "xyz", 5, VELLUMC_ERANGE_CLEARED,
     ".bcd."},
    {"ncat: cut to fit", Form::Both, Fn::NCat, "abcde.", 0, 8, kLit, "xyz", 2, VELLUMC_OK,
     "abcdexy."},
    {"ncat: count above limit", Form::Both, Fn::NCat, "abcdefgh", 0, 8, kLit, "x", kOverLimit,
     VELLUMC_ERANGE_CLEARED, ".bcdefgh"},
    {"ncat: dest unterminated", Form::Both, Fn::NCat, "abcdefgh", 0, 8, kLit, "x", 1,
     VELLUMC_EINVAL_CLEARED, ".bcdefgh"},
    {"ncat: overlap", Form::Both, Fn::NCat, "abcd.xy.", 0, 8, 5, nullptr, 2,
     VELLUMC_EOVERLAP_CLEARED, ".bcd.xy."},
};

// Maps each Fn to the narrow or wide routine and supplies that width's size limit. The trailing
// return -1 is reached only for a value outside the enum.
template <typename C>
struct Ops;

template <>
struct Ops<char> {
  static constexpr size_t limit = VELLUMC_MAX_BYTES;
  static int call(Fn f, char *d, size_t ds, const char *s, size_t n) {
    switch (f) {
      case Fn::Cpy: return strcpy_s(d, ds, s);
      case Fn::NCpy: return strncpy_s(d, ds, s, n);
      case Fn::Cat: return strcat_s(d, ds, s);
      case Fn::NCat: return strncat_s(d, ds, s, n);
    }
    return -1;
  }
};

template <>
struct Ops<wchar_t> {
  static constexpr size_t limit = VELLUMC_MAX_WIDE;
  static int call(Fn f, wchar_t *d, size_t ds, const wchar_t *s, size_t n) {
    switch (f) {
      case Fn::Cpy: return wcscpy_s(d, ds, s);
      case Fn::NCpy: return wcsncpy_s(d, ds, s, n);
      case Fn::Cat: return wcscat_s(d, ds, s);
      case Fn::NCat: return wcsncat_s(d, ds, s, n);
    }
    return -1;
  }
};

// Writes the picture into C elements, turning '.' into 0. It adds no terminator of its own, so
// elements past the picture keep their '#'.
template <typename C>
void put(C *at, const char *picture) {
  for (size_t i = 0; picture[i] != '\0'; ++i) at[i] = picture[i] == '.' ? 0 : picture[i];
}

// Renders n elements with 0 shown as '.', narrowing each to char, so narrow and wide arenas are
// checked against the same image string.
template <typename C>
std::string picture(const C *at, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += at[i] == 0 ? '.' : static_cast<char>(at[i]);
  return out;
}

// Fills a 96-element arena with '#' and then the setup. A literal source goes into a separate
// 64-element buffer, terminated explicitly, so it can never overlap the arena.
template <typename C>
void run(const StrCase &c) {
  std::vector<C> arena(kArena, '#');
  std::vector<C> other(64, '#');
  put(arena.data(), c.setup);
  if (c.lit != nullptr) {
    put(other.data(), c.lit);
    other[strlen(c.lit)] = 0;
  }
  C *dest = c.dest == kNull ? nullptr : arena.data() + c.dest;
  // Offsets are resolved against the arena. For example, "cat: src past the written part" appends
  // from offset 8 to "ab" at offset 0 and gives "abxy.###xy.".
  const C *src = c.src == kNull ? nullptr : c.src == kLit ? other.data() : arena.data() + c.src;
  size_t size = c.dest_size == kOverLimit ? Ops<C>::limit + 1 : c.dest_size;
  size_t count = c.count == kOverLimit ? Ops<C>::limit + 1 : c.count;
  EXPECT_EQ(Ops<C>::call(c.fn, dest, size, src, count), c.rc);
  std::string want = c.image;
  // Padding with '#' means the untouched tail must still be '#' after the call.
  want.resize(kArena, '#');
  EXPECT_EQ(picture(arena.data(), kArena), want);
}

// Each row runs narrow unless it is marked Wide, and wide unless it is marked Narrow. The trace
// names both the width and the row.
TEST(VellumcStr, ContractTable) {
  for (const StrCase &c : kCases) {
    if (c.form != Form::Wide) {
      SCOPED_TRACE(std::string("narrow: ") + c.what);
      run<char>(c);
    }
    if (c.form != Form::Narrow) {
      SCOPED_TRACE(std::string("wide: ") + c.what);
      run<wchar_t>(c);
    }
  }
}

// Every short length and alignment of the in-line copy: the destination
// changes exactly over the string and its terminator.
TEST(VellumcStr, ShortCopiesStayInBounds) {
  // Covers 16 destination offsets, 3 source offsets and lengths 0..40, 1968 copies in all.
  // dest_size is exactly len + 1, and the expected buffer comes from plain strcpy on an identical
  // '#' buffer. The 80-byte memcmp therefore catches any byte written outside the string and its
  // terminator.
  for (size_t doff = 0; doff < 16; ++doff) {
    for (size_t soff : {0, 3, 8}) {
      for (size_t len = 0; len <= 40; ++len) {
        alignas(16) char src[64], got[80], want[80];
        memset(src, 'q', sizeof src);
        for (size_t i = 0; i < len; ++i) src[soff + i] = static_cast<char>('a' + i % 26);
        src[soff + len] = '\0';
        memset(got, '#', sizeof got);
        memcpy(want, got, sizeof want);
        strcpy(want + doff, src + soff);
        ASSERT_EQ(strcpy_s(got + doff, len + 1, src + soff), VELLUMC_OK);
        ASSERT_EQ(memcmp(got, want, sizeof got), 0) << doff << " " << soff << " " << len;
      }
    }
  }
}

// tokens lists the expected tokens in order; rest is the offset the context holds after the
// tokenizer returns NULL.
struct TokCase {
  const char *text;
  const char *delims;
  std::vector<std::string> tokens;
  size_t rest;  // offset the context holds at the end
};

// Runs of delimiters, whether leading, repeated or trailing, yield no empty tokens. An empty
// delimiter set returns the whole text as one token. In every row, rest equals the text's length,
// so the context ends on the terminating zero.
const TokCase kTokCases[] = {
    {",,a,b", ",", {"a", "b"}, 5},
    {",;,", ",;", {}, 3},
    {"", ",", {}, 0},
    {"one two", "", {"one two"}, 7},
    {"a b  ", " ", {"a", "b"}, 5},
    {"  ab cd ef", " ", {"ab", "cd", "ef"}, 10},
    {"x=1;y=2", "=;", {"x", "1", "y", "2"}, 7},
};

// Builds the text and delimiters in width C. The first call passes the buffer and later calls pass
// nullptr, so they continue from the context. The ASSERT_LE stops the loop if NULL never comes.
template <typename C>
void tokenize_case(const TokCase &c) {
  std::vector<C> buf(strlen(c.text) + 1);
  put(buf.data(), c.text);
  std::vector<C> delims(strlen(c.delims) + 1);
  put(delims.data(), c.delims);
  C *context = nullptr;
  std::vector<std::string> got;
  C *p = buf.data();
  C *t;
  while (true) {
    if constexpr (sizeof(C) == 1) {
      t = strtok_s(p, delims.data(), &context);
    } else {
      t = wcstok_s(p, delims.data(), &context);
    }
    if (t == nullptr) break;
    // Counted by hand because C may be wide, where strlen does not apply.
    size_t n = 0;
    while (t[n] != 0) ++n;
    got.push_back(picture(t, n));
    p = nullptr;
    ASSERT_LE(got.size(), 8u);
  }
  EXPECT_EQ(got, c.tokens);
  EXPECT_EQ(context, buf.data() + c.rest);
  // Once at the end it keeps returning NULL and stays put.
  if constexpr (sizeof(C) == 1) {
    EXPECT_EQ(strtok_s(nullptr, delims.data(), &context), nullptr);
  } else {
    EXPECT_EQ(wcstok_s(nullptr, delims.data(), &context), nullptr);
  }
  EXPECT_EQ(context, buf.data() + c.rest);
}

TEST(VellumcStr, Tokenize) {
  for (const TokCase &c : kTokCases) {
    SCOPED_TRACE(c.text);
    tokenize_case<char>(c);
    tokenize_case<wchar_t>(c);
  }
}

// Null delimiters or a null context pointer make the call return NULL and leave both the text and
// the context untouched. A null string with a null context returns NULL and keeps the context
// null.
TEST(VellumcStr, TokenizeArguments) {
  char text[] = "a,b";
  char *context = text + 1;
  EXPECT_EQ(strtok_s(text, nullptr, &context), nullptr);
  EXPECT_EQ(context, text + 1);
  EXPECT_EQ(strtok_s(text, ",", nullptr), nullptr);
  EXPECT_STREQ(text, "a,b");
  context = nullptr;
  EXPECT_EQ(strtok_s(nullptr, ",", &context), nullptr);
  EXPECT_EQ(context, nullptr);
  wchar_t *wcontext = nullptr;
  EXPECT_EQ(wcstok_s(nullptr, L",", &wcontext), nullptr);
  EXPECT_EQ(wcstok_s(nullptr, nullptr, &wcontext), nullptr);
  // Independent contexts interleave.
  char one[] = "a b";
  char two[] = "x,y";
  char *c1 = nullptr;
  char *c2 = nullptr;
  EXPECT_STREQ(strtok_s(one, " ", &c1), "a");
  EXPECT_STREQ(strtok_s(two, ",", &c2), "x");
  EXPECT_STREQ(strtok_s(nullptr, " ", &c1), "b");
  EXPECT_STREQ(strtok_s(nullptr, ",", &c2), "y");
  // The delimiters may change from call to call.
  char three[] = "k=v;w";
  char *c3 = nullptr;
  EXPECT_STREQ(strtok_s(three, "=", &c3), "k");
  EXPECT_STREQ(strtok_s(nullptr, ";", &c3), "v");
  EXPECT_STREQ(strtok_s(nullptr, ";", &c3), "w");
}

}  // namespace

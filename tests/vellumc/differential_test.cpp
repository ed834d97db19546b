// Randomised comparison with the C library over sizes, alignments and
// overlaps. Destinations sit between guard bytes that must survive; sources
// are allocated to their exact length so that the sanitizer build reports any
// read past them. Fixed seeds keep failures reproducible.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>
#include <wchar.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "vellumc/vellumc.h"

namespace {

// Guard elements on each side of every destination. A Guarded buffer puts the destination at
// kGuard + offset, so at least 24 elements come before it and exactly 24 come after it, and all of
// them take part in the comparison.
constexpr size_t kGuard = 24;
// Rounds per test. Each test seeds its own Rng with a fixed value, so round k always sees the same
// sizes and bytes.
constexpr int kRounds = 3000;

class Rng {
 public:
  explicit Rng(uint64_t seed) : gen_(seed) {}
  // Uniform in [0, n - 1]. Every caller in this file passes n of at least 1.
  size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(gen_); }
  // Mostly short, sometimes long: the in-line paths and the library calls.
  size_t length() { return below(4) == 0 ? below(300) : below(70); }
  unsigned char byte() { return static_cast<unsigned char>(below(256)); }

 private:
  std::mt19937_64 gen_;
};

// A destination of `size` elements at an offset, between random guard bytes,
// with a reference copy for the expected result.
template <typename T>
struct Guarded {
  // For example, size 10 and offset 3 give off = 27 and 61 elements: the destination is [27, 37)
  // and the guard after it is [37, 61).
  Guarded(Rng &rng, size_t size, size_t offset) : off(kGuard + offset) {
    got.resize(off + size + kGuard);
    // The `| 1` makes every element odd and nonzero. A zero written by a routine therefore always
    // shows as a difference, and the bytes never form an early string terminator.
    for (T &e : got) e = static_cast<T>(rng.byte() | 1);
    // The reference starts equal to the live buffer. Each test applies only the expected effect
    // through ref(), so any other write by the routine breaks same().
    want = got;
  }
  T *dest() { return got.data() + off; }
  T *ref() { return want.data() + off; }
  // Compares the whole vectors, guards and offset padding included, not just the destination.
  bool same() const { return got == want; }
  size_t off;
  std::vector<T> got, want;
};

// A source of exactly n elements (plus the offset) on the heap.
template <typename T>
struct Exact {
  // Exactly offset + n elements are allocated and `at` starts at the offset, so at[n - 1] is the
  // last allocated element and any read of at[n] runs off the heap block.
  Exact(Rng &rng, size_t n, size_t offset) : buf(new T[offset + n]), at(buf.get() + offset) {
    for (size_t i = 0; i < n; ++i) at[i] = static_cast<T>(rng.byte() | 1);
  }
  std::unique_ptr<T[]> buf;
  T *at;
};

using copy_fn = int (*)(void *, size_t, const void *, size_t);

TEST(VellumcDifferential, CopyDisjoint) {
  Rng rng(1);
  // All four copy routines share one signature and must agree on in-range disjoint copies.
  const copy_fn fns[] = {memcpy_s, memmove_s, memcpy_inline_checked, memcpy_inline};
  for (int round = 0; round < kRounds; ++round) {
    size_t n = rng.length();
    size_t dest_size = n + rng.below(9);
    // A zero-sized destination is refused with plain ERANGE, so this check forces 1 to keep the OK
    // path. For example, n = 0 with below(9) = 0 gives 1.
    if (dest_size == 0) dest_size = 1;
    // One source per round, shared by every routine, at a random misalignment of 0 to 15.
    Exact<unsigned char> src(rng, n, rng.below(16));
    for (copy_fn fn : fns) {
      Guarded<unsigned char> g(rng, dest_size, rng.below(16));
      memcpy(g.ref(), src.at, n);
      ASSERT_EQ(fn(g.dest(), dest_size, src.at, n), VELLUMC_OK);
      ASSERT_TRUE(g.same()) << "round " << round << " n " << n;
      // One more than fits: the whole destination is zeroed, nothing beyond.
      Guarded<unsigned char> over(rng, n, rng.below(16));
      memset(over.ref(), 0, n);
      // The count asks for n + 1 elements while the source holds only n, so the routine must
      // refuse before reading. For n = 0 the destination size is 0, which fails the size check
      // with nothing written; otherwise all n destination bytes are zeroed.
      ASSERT_EQ(fn(over.dest(), n, src.at, n + 1), n == 0 ? VELLUMC_ERANGE : VELLUMC_ERANGE_CLEARED);
      ASSERT_TRUE(over.same()) << "round " << round;
    }
  }
}

// Copies and moves within one buffer: memmove_s always matches memmove;
// memcpy_s copies only disjoint regions and zeroes the destination otherwise.
TEST(VellumcDifferential, CopyOverlapping) {
  Rng rng(2);
  for (int round = 0; round < kRounds; ++round) {
    // At least 1, so that overlapping placements can occur.
    size_t n = rng.length() + 1;
    // Room for two regions of n plus slack. For example, n = 5 gives span 42, and d and s each
    // fall in 0..36.
    size_t span = 2 * n + 32;
    size_t d = rng.below(span - n), s = rng.below(span - n);
    // Keeps d + dest_size within the span. For d = 36 and n = 5, below(2) gives a dest_size of 5
    // or 6, ending at most at 42.
    size_t dest_size = n + rng.below(span - n - d + 1);
    for (copy_fn fn : {memmove_s, memcpy_s, memcpy_inline_checked}) {
      // Offset 0 and size span: source and destination both point into this one guarded buffer.
      Guarded<unsigned char> g(rng, span, 0);
      unsigned char *base = g.dest(), *ref = g.ref();
      // The regions share a byte when their starts are closer than n. For d = 3, s = 5 and n = 4,
      // the gap of 2 is below 4. Equal starts count as disjoint: copying a region onto itself
      // changes nothing.
      bool overlap = d != s && (d < s ? s - d < n : d - s < n);
      int rc = VELLUMC_OK;
      if (fn == memmove_s || !overlap) {
        memmove(ref + d, ref + s, n);
      } else {
        // On overlap the whole destination of dest_size bytes is zeroed, not just n.
        memset(ref + d, 0, dest_size);
        rc = VELLUMC_EOVERLAP_CLEARED;
      }
      ASSERT_EQ(fn(base + d, dest_size, base + s, n), rc) << "round " << round;
      ASSERT_TRUE(g.same()) << "round " << round << " d " << d << " s " << s << " n " << n;
    }
  }
}

TEST(VellumcDifferential, Fill) {
  Rng rng(3);
  using fill_fn = int (*)(void *, size_t, int, size_t);
  const fill_fn fns[] = {memset_s, memset_inline_checked, memset_inline};
  for (int round = 0; round < kRounds; ++round) {
    size_t n = rng.length();
    size_t dest_size = n + rng.below(9);
    // memset converts the value to unsigned char, so 0xff and -1 give the same byte, and the
    // random value in -512..511 checks that the routines do the same conversion.
    const int values[] = {0, 0xff, -1, static_cast<int>(rng.below(1024)) - 512};
    int value = values[rng.below(4)];
    for (fill_fn fn : fns) {
      Guarded<unsigned char> g(rng, dest_size, rng.below(16));
      memset(g.ref(), value, n);
      ASSERT_EQ(fn(g.dest(), dest_size, value, n), VELLUMC_OK);
      ASSERT_TRUE(g.same()) << "round " << round << " n " << n << " value " << value;
      // A zero-sized destination cannot take the over-long case: as in the contract table, size 0
      // with count 1 is plain ERANGE, not a cleared result.
      if (dest_size == 0) continue;
      Guarded<unsigned char> over(rng, dest_size, rng.below(16));
      memset(over.ref(), value, dest_size);
      // Counts of 1 to 4 past the size fill the whole destination with the value rather than
      // zeroing it.
      ASSERT_EQ(fn(over.dest(), dest_size, value, dest_size + 1 + rng.below(4)),
                VELLUMC_ERANGE_CLEARED);
      ASSERT_TRUE(over.same()) << "round " << round;
    }
  }
}

template <typename C>
struct Lib;

// Pairs each routine under test with its C library reference. Tokens are compared against
// strtok_r, the reentrant form with an explicit context.
template <>
struct Lib<char> {
  static int cpy(char *d, size_t n, const char *s) { return strcpy_s(d, n, s); }
  static int cat(char *d, size_t n, const char *s) { return strcat_s(d, n, s); }
  static int ncat(char *d, size_t n, const char *s, size_t c) { return strncat_s(d, n, s, c); }
  static void ref_cpy(char *d, const char *s) { strcpy(d, s); }
  static void ref_cat(char *d, const char *s) { strcat(d, s); }
  static void ref_ncat(char *d, const char *s, size_t c) { strncat(d, s, c); }
  static char *tok(char *s, const char *delims, char **ctx) { return strtok_s(s, delims, ctx); }
  static char *ref_tok(char *s, const char *delims, char **ctx) { return strtok_r(s, delims, ctx); }
};

template <>
struct Lib<wchar_t> {
  // Same pairing for wchar_t; wcstok here is the three-argument form with a context pointer.
  static int cpy(wchar_t *d, size_t n, const wchar_t *s) { return wcscpy_s(d, n, s); }
  static int cat(wchar_t *d, size_t n, const wchar_t *s) { return wcscat_s(d, n, s); }
  static int ncat(wchar_t *d, size_t n, const wchar_t *s, size_t c) {
    return wcsncat_s(d, n, s, c);
  }
  static void ref_cpy(wchar_t *d, const wchar_t *s) { wcscpy(d, s); }
  static void ref_cat(wchar_t *d, const wchar_t *s) { wcscat(d, s); }
  static void ref_ncat(wchar_t *d, const wchar_t *s, size_t c) { wcsncat(d, s, c); }
  static wchar_t *tok(wchar_t *s, const wchar_t *delims, wchar_t **ctx) {
    return wcstok_s(s, delims, ctx);
  }
  static wchar_t *ref_tok(wchar_t *s, const wchar_t *delims, wchar_t **ctx) {
    return wcstok(s, delims, ctx);
  }
};

// A terminated string of `len` characters in an allocation of exactly len + 1.
template <typename C>
Exact<C> exact_string(Rng &rng, size_t len) {
  // The terminator sits in the last allocated element. Because every other element is nonzero, the
  // string is exactly len long, and reading past the terminator leaves the allocation.
  Exact<C> s(rng, len + 1, rng.below(16));
  s.at[len] = 0;
  return s;
}

template <typename C>
void strings_against_library(uint64_t seed) {
  Rng rng(seed);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    size_t slen = rng.length();
    auto src = exact_string<C>(rng, slen);
    // Copy: fits with room to spare, or one or two elements short.
    size_t size = slen + 1 + rng.below(6);
    // In one round in three the size becomes an exact fit, or one or two short. For slen = 10 it
    // is 11, 10 or 9; for slen = 0 it can only be 1.
    if (rng.below(3) == 0) size = slen + 1 - rng.below(slen + 1 < 3 ? slen + 1 : 3);
    {
      Guarded<C> g(rng, size, rng.below(16));
      int rc = VELLUMC_OK;
      // A copy fits only with room for the terminator. On failure just the first element becomes
      // 0; the rest of the destination keeps its old contents.
      if (slen < size) {
        Lib<C>::ref_cpy(g.ref(), src.at);
      } else {
        g.ref()[0] = 0;
        rc = VELLUMC_ERANGE_CLEARED;
      }
      ASSERT_EQ(Lib<C>::cpy(g.dest(), size, src.at), rc);
      ASSERT_TRUE(g.same()) << "copy " << slen << " into " << size;
    }
    // Append onto a prefix; sometimes the prefix leaves no terminator.
    size_t plen = rng.length();
    size_t total = plen + slen + 1;
    // Between total - 3 and total + 3, clamped below by the next line. For plen = 4 and slen = 3,
    // total is 8 and dsize falls in 5..11.
    size_t dsize = total + rng.below(4) - (rng.below(3) == 0 ? rng.below(total < 4 ? total : 4) : 0);
    if (dsize == 0) dsize = 1;
    // Ranges up to slen + 2, so the counted append sometimes stops early and sometimes asks for
    // more than the source holds.
    size_t count = rng.below(slen + 3);
    for (int counted = 0; counted < 2; ++counted) {
      Guarded<C> g(rng, dsize, rng.below(16));
      // When plen >= dsize the prefix fills the destination with no terminator inside it.
      size_t fill = plen < dsize ? plen : dsize;
      for (size_t i = 0; i < fill; ++i) g.dest()[i] = g.ref()[i] = static_cast<C>('a' + i % 26);
      if (plen < dsize) g.dest()[plen] = g.ref()[plen] = 0;
      size_t add = counted ? (count < slen ? count : slen) : slen;
      int rc = VELLUMC_OK;
      // The missing-terminator check comes before the range check. Both failures set only element
      // 0.
      if (plen >= dsize) {
        g.ref()[0] = 0;
        rc = VELLUMC_EINVAL_CLEARED;
      } else if (plen + add >= dsize) {
        g.ref()[0] = 0;
        rc = VELLUMC_ERANGE_CLEARED;
      } else if (counted) {
        Lib<C>::ref_ncat(g.ref(), src.at, count);
      } else {
        Lib<C>::ref_cat(g.ref(), src.at);
      }
      int got = counted ? Lib<C>::ncat(g.dest(), dsize, src.at, count)
                        : Lib<C>::cat(g.dest(), dsize, src.at);
      ASSERT_EQ(got, rc) << "append " << slen << " onto " << plen << " in " << dsize;
      ASSERT_TRUE(g.same()) << "append " << slen << " onto " << plen << " in " << dsize
                            << " count " << count << " counted " << counted;
    }
  }
}

TEST(VellumcDifferential, NarrowStrings) { strings_against_library<char>(4); }
TEST(VellumcDifferential, WideStrings) { strings_against_library<wchar_t>(5); }

template <typename C>
void tokens_against_library(uint64_t seed) {
  Rng rng(seed);
  // Two letters and four delimiters; below(6) never picks the trailing NUL.
  const char alphabet[] = "ab,; .";
  for (int round = 0; round < kRounds; ++round) {
    ptrdiff_t len = static_cast<ptrdiff_t>(rng.below(24));
    std::vector<C> mine(len + 1), theirs(len + 1);
    for (ptrdiff_t i = 0; i < len; ++i) mine[i] = theirs[i] = alphabet[rng.below(6)];
    mine[len] = theirs[len] = 0;
    C *ctx_mine = nullptr, *ctx_theirs = nullptr;
    C *p_mine = mine.data(), *p_theirs = theirs.data();
    for (int call = 0; call < 16; ++call) {
      // A fresh delimiter set each call, sometimes empty.
      C delims[4] = {};
      size_t nd = rng.below(4);
      for (size_t i = 0; i < nd; ++i) delims[i] = ",; ."[rng.below(4)];
      C *a = Lib<C>::tok(p_mine, delims, &ctx_mine);
      C *b = Lib<C>::ref_tok(p_theirs, delims, &ctx_theirs);
      ASSERT_EQ(a == nullptr, b == nullptr) << "round " << round;
      if (a != nullptr) {
        ASSERT_EQ(a - mine.data(), b - theirs.data());
      }
      // glibc's wcstok leaves NULL where the others point at the terminator.
      ptrdiff_t theirs_at = ctx_theirs != nullptr ? ctx_theirs - theirs.data() : len;
      ASSERT_EQ(ctx_mine - mine.data(), theirs_at);
      // Both sides must have written terminators at the same positions.
      ASSERT_EQ(mine, theirs);
      if (a == nullptr) break;
      // Later calls continue from the saved context.
      p_mine = nullptr;
      p_theirs = nullptr;
    }
  }
}

TEST(VellumcDifferential, Tokens) {
  tokens_against_library<char>(6);
  tokens_against_library<wchar_t>(7);
}

// gets_s against fgets over the same file, with the line ends stripped from
// the fgets text by hand.
TEST(VellumcDifferential, Lines) {
  Rng rng(8);
  char name[] = "/tmp/vellumc_lines_XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  std::string text;
  while (text.size() < 6000) {
    size_t n = rng.length();
    // One character in eight is drawn from all seven, including space, tab, CR and LF; the others
    // come from "abc ". This puts CR and LF inside lines, not just at their ends.
    for (size_t i = 0; i < n; ++i) text += "abc \t\r\n"[rng.below(rng.below(8) == 0 ? 7 : 4)];
    text += rng.below(3) == 0 ? "\r\n" : "\n";
  }
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  // gets_s reads only stdin, so stdin is pointed at the file; a second FILE gives fgets its own
  // position in the same text.
  ASSERT_NE(freopen(name, "r", stdin), nullptr);
  FILE *ref = fopen(name, "r");
  ASSERT_NE(ref, nullptr);
  for (int line = 0;; ++line) {
    // Sizes from 1 to 40 split longer lines into pieces, just as fgets does.
    size_t size = 1 + rng.below(40);
    // Both buffers start as '#' with kGuard spare bytes. The bytes past each written text must
    // match as well.
    std::vector<char> got(size + kGuard, '#'), want(size + kGuard, '#');
    char *a = gets_s(got.data(), size);
    char *b = fgets(want.data(), static_cast<int>(size), ref);
    ASSERT_EQ(a == nullptr, b == nullptr) << "line " << line;
    if (b == nullptr) break;
    size_t n = strlen(want.data());
    while (n > 0 && (want[n - 1] == '\n' || want[n - 1] == '\r')) want[--n] = '\0';
    ASSERT_EQ(got, want) << "line " << line;
  }
  fclose(ref);
  unlink(name);
}

}  // namespace

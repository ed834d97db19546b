// Result codes and effects of the memory routines, each case checked over a
// whole arena so that a byte written outside the promised range shows up.
#include <gtest/gtest.h>
#include <string.h>

#include <array>

#include "vellumc/vellumc.h"

namespace {

// Routine under each table row, dispatched by call().
enum class Fn { Cpy, Move, Set, CpyInlChk, CpyInl, SetInlChk, SetInl, WCpy, WMove };
// Expected change to the arena; see the effect field for how many units each kind covers.
enum class Effect { None, Zero, Fill, Copy, Set };

// Offset value meaning a null pointer, for dest or src.
constexpr int kNull = -1;
// Arena offsets in the table stay far below 1000, so the two ranges never collide.
constexpr int kOther = 1000;  // source in a separate buffer, at this offset + n
// The first size past the limit. Checked routines refuse it, while the in-line unchecked ones
// accept it when the count is in range.
constexpr size_t kOver = VELLUMC_MAX_BYTES + 1;

struct MemCase {
  const char *what;
  Fn fn;
  int dest;  // offset into the arena, or kNull
  size_t dest_size;
  int src;  // offset into the arena, kOther + offset in the source buffer, or kNull
  size_t count;
  int rc;
  Effect effect;  // Zero/Fill: dest_size units; Copy/Set: count units
};

// Byte written by every set routine. It differs from both the arena pattern and zero.
constexpr int kValue = 0x78;

// For these routines, sizes, counts and offsets are in wchar_t units.
bool wide(Fn f) { return f == Fn::WCpy || f == Fn::WMove; }

// Set routines ignore s and always pass kValue; wide routines receive the same pointers cast to
// wchar_t.
int call(Fn f, void *d, size_t ds, const void *s, size_t n) {
  switch (f) {
    case Fn::Cpy: return memcpy_s(d, ds, s, n);
    case Fn::Move: return memmove_s(d, ds, s, n);
    case Fn::Set: return memset_s(d, ds, kValue, n);
    case Fn::CpyInlChk: return memcpy_inline_checked(d, ds, s, n);
    case Fn::CpyInl: return memcpy_inline(d, ds, s, n);
    case Fn::SetInlChk: return memset_inline_checked(d, ds, kValue, n);
    case Fn::SetInl: return memset_inline(d, ds, kValue, n);
    case Fn::WCpy:
      return wmemcpy_s(static_cast<wchar_t *>(d), ds, static_cast<const wchar_t *>(s), n);
    case Fn::WMove:
      return wmemmove_s(static_cast<wchar_t *>(d), ds, static_cast<const wchar_t *>(s), n);
  }
  // Reached only for a value outside the enum.
  return -1;
}

// Row order carries meaning: for example, size 0 with a null dest gives ERANGE, so the size is
// checked before the pointer. Zero and Fill rows write dest_size units, so their dest_size stays
// small enough to fit the 144 bytes after base. Rows with kOver or the limit rely on only count
// units being touched.
const MemCase kCases[] = {
    // memcpy_s: the order of the checks
    {"size 0", Fn::Cpy, 0, 0, kOther, 0, VELLUMC_ERANGE, Effect::None},
    {"size test before NULL dest", Fn::Cpy, kNull, 0, kOther, 1, VELLUMC_ERANGE, Effect::None},
    {"size above limit", Fn::Cpy, 0, kOver, kOther, 4, VELLUMC_ERANGE, Effect::None},
    {"size at limit", Fn::Cpy, 0, VELLUMC_MAX_BYTES, kOther, 4, VELLUMC_OK, Effect::Copy},
    {"NULL dest", Fn::Cpy, kNull, 8, kOther, 1, VELLUMC_EINVAL, Effect::None},
    {"NULL src zeroes", Fn::Cpy, 0, 8, kNull, 4, VELLUMC_EINVAL_CLEARED, Effect::Zero},
    {"NULL src before count 0", Fn::Cpy, 0, 8, kNull, 0, VELLUMC_EINVAL_CLEARED, Effect::Zero},
    {"NULL dest and src", Fn::Cpy, kNull, 8, kNull, 4, VELLUMC_EINVAL, Effect::None},
    {"count above size", Fn::Cpy, 0, 8, kOther, 9, VELLUMC_ERANGE_CLEARED, Effect::Zero},
    {"src inside dest", Fn::Cpy, 0, 8, 2, 4, VELLUMC_EOVERLAP_CLEARED, Effect::Zero},
    {"dest inside src", Fn::Cpy, 2, 8, 0, 4, VELLUMC_EOVERLAP_CLEARED, Effect::Zero},
    {"touching above", Fn::Cpy, 0, 8, 4, 4, VELLUMC_OK, Effect::Copy},
    {"touching below", Fn::Cpy, 4, 8, 0, 4, VELLUMC_OK, Effect::Copy},
    {"dest equals src", Fn::Cpy, 0, 8, 0, 4, VELLUMC_OK, Effect::None},
    {"count 0", Fn::Cpy, 0, 8, kOther, 0, VELLUMC_OK, Effect::None},
    {"count equals size", Fn::Cpy, 0, 8, kOther, 8, VELLUMC_OK, Effect::Copy},
    // memmove_s
    {"move overlap up", Fn::Move, 0, 8, 2, 4, VELLUMC_OK, Effect::Copy},
    {"move overlap down", Fn::Move, 2, 8, 0, 6, VELLUMC_OK, Effect::Copy},
    {"move size 0", Fn::Move, 0, 0, 2, 0, VELLUMC_ERANGE, Effect::None},
    {"move NULL dest", Fn::Move, kNull, 8, 2, 4, VELLUMC_EINVAL, Effect::None},
    {"move NULL src", Fn::Move, 0, 8, kNull, 4, VELLUMC_EINVAL_CLEARED, Effect::Zero},
    {"move count above", Fn::Move, 0, 8, 2, 9, VELLUMC_ERANGE_CLEARED, Effect::Zero},
    {"move NULL src, count 0", Fn::Move, 0, 8, kNull, 0, VELLUMC_EINVAL_CLEARED, Effect::Zero},
    {"move touching", Fn::Move, 0, 4, 4, 4, VELLUMC_OK, Effect::Copy},
    {"move same", Fn::Move, 0, 8, 0, 8, VELLUMC_OK, Effect::None},
    // memset_s
    {"set", Fn::Set, 1, 8, kNull, 5, VELLUMC_OK, Effect::Set},
    {"set count above fills size", Fn::Set, 0, 4, kNull, 9, VELLUMC_ERANGE_CLEARED, Effect::Fill},
    {"set size 0 count 0", Fn::Set, 0, 0, kNull, 0, VELLUMC_OK, Effect::None},
    {"set size 0 count 1", Fn::Set, 0, 0, kNull, 1, VELLUMC_ERANGE, Effect::None},
    {"set size above limit", Fn::Set, 0, kOver, kNull, 4, VELLUMC_ERANGE, Effect::None},
    {"set NULL dest", Fn::Set, kNull, 8, kNull, 4, VELLUMC_EINVAL, Effect::None},
    {"set NULL dest size 0", Fn::Set, kNull, 0, kNull, 0, VELLUMC_ERANGE, Effect::None},
    // in-line variants: memcpy_s / memset_s contracts, with the size exception
    {"inline chk small", Fn::CpyInlChk, 0, 64, kOther, 13, VELLUMC_OK, Effect::Copy},
    {"inline chk big", Fn::CpyInlChk, 0, 100, kOther, 65, VELLUMC_OK, Effect::Copy},
    {"inline chk size above", Fn::CpyInlChk, 0, kOver, kOther, 4, VELLUMC_ERANGE, Effect::None},
    {"inline chk overlap", Fn::CpyInlChk, 0, 8, 3, 4, VELLUMC_EOVERLAP_CLEARED, Effect::Zero},
    {"inline size above trusted", Fn::CpyInl, 0, kOver, kOther, 7, VELLUMC_OK, Effect::Copy},
    {"inline size above, NULL src", Fn::CpyInl, 0, kOver, kNull, 7, VELLUMC_ERANGE, Effect::None},
    {"inline size above, count 0", Fn::CpyInl, 0, kOver, kOther, 0, VELLUMC_ERANGE, Effect::None},
    {"inline count above", Fn::CpyInl, 0, 8, kOther, 9, VELLUMC_ERANGE_CLEARED, Effect::Zero},
    {"set inline chk odd", Fn::SetInlChk, 0, 64, kNull, 13, VELLUMC_OK, Effect::Set},
    {"set inline chk above", Fn::SetInlChk, 0, kOver, kNull, 4, VELLUMC_ERANGE, Effect::None},
    {"set inline size above trusted", Fn::SetInl, 1, kOver, kNull, 5, VELLUMC_OK, Effect::Set},
    {"set inline count above", Fn::SetInl, 0, 4, kNull, 9, VELLUMC_ERANGE_CLEARED, Effect::Fill},
    {"set inline NULL", Fn::SetInl, kNull, 4, kNull, 1, VELLUMC_EINVAL, Effect::None},
    // wide forms: sizes in elements
    {"wide NULL dest, count above", Fn::WCpy, kNull, 4, kOther, 5, VELLUMC_ERANGE, Effect::None},
    {"wide NULL dest", Fn::WCpy, kNull, 4, kOther, 2, VELLUMC_EINVAL, Effect::None},
    {"wide count above zeroes", Fn::WCpy, 0, 4, kOther, 5, VELLUMC_ERANGE_CLEARED, Effect::Zero},
    {"wide size above limit", Fn::WCpy, 0, VELLUMC_MAX_WIDE + 1, kOther, 1, VELLUMC_ERANGE,
     Effect::None},
    {"wide size 0", Fn::WCpy, 0, 0, kOther, 0, VELLUMC_ERANGE, Effect::None},
    {"wide copy", Fn::WCpy, 0, 4, kOther, 3, VELLUMC_OK, Effect::Copy},
    {"wide NULL src", Fn::WCpy, 0, 3, kNull, 2, VELLUMC_EINVAL_CLEARED, Effect::Zero},
    {"wide overlap", Fn::WCpy, 0, 4, 1, 2, VELLUMC_EOVERLAP_CLEARED, Effect::Zero},
    {"wide move overlap", Fn::WMove, 0, 4, 1, 3, VELLUMC_OK, Effect::Copy},
    {"wide move count above", Fn::WMove, 0, 2, 8, 3, VELLUMC_ERANGE_CLEARED, Effect::Zero},
};

TEST(VellumcMem, ContractTable) {
  for (const MemCase &c : kCases) {
    SCOPED_TRACE(c.what);
    // base sits 16 bytes into the arena, and the whole arena is compared, so writes just before or
    // far after the destination are caught.
    alignas(16) std::array<unsigned char, 160> arena, expect;
    alignas(16) std::array<unsigned char, 160> other;
    for (size_t i = 0; i < arena.size(); ++i) {
      // Arena bytes cycle through 0xA0..0xA6 and are never 0 or kValue. Source bytes are 1..160,
      // so any zero, fill or copy is distinguishable from untouched bytes.
      arena[i] = static_cast<unsigned char>(0xA0 + i % 7);
      other[i] = static_cast<unsigned char>(i + 1);
    }
    expect = arena;
    size_t unit = wide(c.fn) ? sizeof(wchar_t) : 1;
    unsigned char *base = arena.data() + 16;
    void *d = c.dest == kNull ? nullptr : base + c.dest * unit;
    const void *s = c.src == kNull    ? nullptr
                    : c.src >= kOther ? other.data() + (c.src - kOther) * unit
                                      : base + c.src * unit;
    // Every row with a null dest has Effect::None, so ed is not used in those rows.
    unsigned char *ed = expect.data() + 16 + (c.dest == kNull ? 0 : c.dest * unit);
    switch (c.effect) {
      case Effect::None: break;
      // The whole destination, not the count, as the cleared result codes require.
      case Effect::Zero: memset(ed, 0, c.dest_size * unit); break;
      case Effect::Fill: memset(ed, kValue, c.dest_size * unit); break;
      case Effect::Copy: {
        // In-arena sources are read from expect, which still equals the untouched arena. memmove
        // then yields the overlapping result that memmove_s must match.
        const unsigned char *es = c.src >= kOther ? static_cast<const unsigned char *>(s)
                                                  : expect.data() + 16 + c.src * unit;
        memmove(ed, es, c.count * unit);
        break;
      }
      // Set rows are all narrow, so count is in bytes.
      case Effect::Set: memset(ed, kValue, c.count); break;
    }
    EXPECT_EQ(call(c.fn, d, c.dest_size, s, c.count), c.rc);
    EXPECT_EQ(arena, expect);
  }
}

// Small fills and copies at every length and alignment the in-line paths
// handle: exactly the counted bytes change, for the word paths too.
TEST(VellumcMem, InlinePathsStayInBounds) {
  for (int value : {0, 0xff, -1, 0x5a}) {
    for (size_t off = 0; off < 16; ++off) {
      for (size_t n = 0; n <= 40; ++n) {
        // 64 bytes cover the largest off + n, which is 15 + 40 = 55.
        alignas(16) unsigned char got[64], want[64];
        memset(got, 0xC3, sizeof got);
        memcpy(want, got, sizeof want);
        // Only [off, off + n) may change; the destination size equals n, and n = 0 must still
        // return OK.
        memset(want + off, value, n);
        ASSERT_EQ(memset_inline_checked(got + off, n, value, n), VELLUMC_OK);
        ASSERT_EQ(memcmp(got, want, sizeof got), 0) << "fill " << value << " off " << off << " n " << n;
        // Reset before the unchecked variant, which must produce the same want.
        memset(got, 0xC3, sizeof got);
        ASSERT_EQ(memset_inline(got + off, n, value, n), VELLUMC_OK);
        ASSERT_EQ(memcmp(got, want, sizeof got), 0);
      }
    }
  }
  // Starts of 0, 3 and 8 on 16-aligned buffers mix aligned and unaligned source and destination
  // pairs.
  for (size_t doff : {0, 3, 8}) {
    for (size_t soff : {0, 5, 8}) {
      // doff + n stays at most 78 and soff + n at most 78, both within 96.
      for (size_t n = 1; n <= 70; ++n) {
        alignas(16) unsigned char src[96], got[96], want[96];
        // Source bytes i * 7 + 1 form a varying pattern that differs from the 0xC3 background
        // bytes.
        for (size_t i = 0; i < sizeof src; ++i) src[i] = static_cast<unsigned char>(i * 7 + 1);
        memset(got, 0xC3, sizeof got);
        memcpy(want, got, sizeof want);
        memcpy(want + doff, src + soff, n);
        ASSERT_EQ(memcpy_inline_checked(got + doff, n, src + soff, n), VELLUMC_OK);
        ASSERT_EQ(memcmp(got, want, sizeof got), 0) << doff << " " << soff << " " << n;
        memset(got, 0xC3, sizeof got);
        ASSERT_EQ(memcpy_inline(got + doff, n, src + soff, n), VELLUMC_OK);
        ASSERT_EQ(memcmp(got, want, sizeof got), 0);
      }
    }
  }
}

TEST(VellumcMem, Version) {
  const char *text = vellumc_version(nullptr);
  ASSERT_NE(text, nullptr);
  // The first 16 characters are the fixed name prefix, and some text must follow it.
  EXPECT_EQ(strncmp(text, "Tavrel Vellum C ", 16), 0) << text;
  EXPECT_GT(strlen(text), 16u);
  uint16_t v = 0;
  // The same pointer comes back whether or not a place for the number is given.
  EXPECT_EQ(vellumc_version(&v), text);
  EXPECT_EQ(v, 0x050B);
}

}  // namespace

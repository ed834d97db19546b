// Bounded string routines, narrow and wide from one set of templates.
#include <string.h>
#include <wchar.h>

#include <array>
#include <utility>

#include "vellumc/internal.h"
#include "vellumc/vellumc.h"

using vellumc_detail::addr;
using vellumc_detail::overlap;
using vellumc_detail::size_ok;

namespace {

// Per-element traits giving the size limit, the wide flag and the bounded length and span
// routines. Only char and wchar_t are defined, so any other element type fails to compile.
template <typename C>
struct text;

template <>
struct text<char> {
  static constexpr size_t limit = VELLUMC_MAX_BYTES;
  static constexpr bool wide = false;
  static size_t len(const char *s, size_t bound) { return strnlen(s, bound); }
  static size_t span(const char *s, const char *set) { return strspn(s, set); }
  static size_t cspan(const char *s, const char *set) { return strcspn(s, set); }
};

template <>
struct text<wchar_t> {
  static constexpr size_t limit = VELLUMC_MAX_WIDE;
  static constexpr bool wide = true;
  static size_t len(const wchar_t *s, size_t bound) { return wcsnlen(s, bound); }
  static size_t span(const wchar_t *s, const wchar_t *set) { return wcsspn(s, set); }
  static size_t cspan(const wchar_t *s, const wchar_t *set) { return wcscspn(s, set); }
};

// Windows of n elements of C.
template <typename C>
bool overlap_elems(const C *a, const C *b, size_t n) {
  // Turns an element count into bytes for overlap, so a window of n wide elements covers 4n bytes.
  return overlap(a, b, n * sizeof(C));
}

// Short narrow copies (at most 32 bytes with the terminator): one entry per
// length. Aligned blocks go in whole words as far as they fit, then the tail
// byte by byte, so neither side is touched past n bytes.
constexpr size_t kInlineStrMax = 32;
using fixed_str_fn = void (*)(char *, const char *);

template <size_t N>
void copy_str_fixed(char *dest, const char *src) {
  // When both addresses are multiples of 8, N = 13 copies one word (bytes 0-7) and then bytes 8-12
  // singly. Otherwise every byte is copied singly.
  if (((addr(dest) | addr(src)) & 7) == 0) {
    for (size_t i = 0; i < N / 8; ++i) {
      uint64_t word;
      __builtin_memcpy(&word, src + 8 * i, 8);
      __builtin_memcpy(dest + 8 * i, &word, 8);
    }
    for (size_t i = N / 8 * 8; i < N; ++i) dest[i] = src[i];
    return;
  }
  for (size_t i = 0; i < N; ++i) dest[i] = src[i];
}

template <size_t... I>
constexpr std::array<fixed_str_fn, sizeof...(I) + 1> make_str_table(std::index_sequence<I...>) {
  // Entry n copies n bytes. Entry 0 stays null because callers always pass len + 1, which is at
  // least 1.
  return {nullptr, &copy_str_fixed<I + 1>...};
}

// Holds kInlineStrMax + 1 = 33 entries, so any n from 1 to 32 is a valid index.
constexpr auto kStrTable = make_str_table(std::make_index_sequence<kInlineStrMax>{});

// Copies n elements between regions already known to be disjoint.
template <typename C>
void copy_elems(C *dest, const C *src, size_t n) {
  memcpy(dest, src, n * sizeof(C));
}

// The whole-string copy of strcpy_s takes short narrow strings in line.
template <typename C>
void copy_whole(C *dest, const C *src, size_t n) {
  if constexpr (!text<C>::wide) {
    if (n <= kInlineStrMax) {
      // n is at most 32 here and at least 1, so this lookup never reaches the null entry.
      kStrTable[n](dest, src);
      return;
    }
  }
  copy_elems(dest, src, n);
}

template <typename C>
int copy_str(C *dest, size_t dest_size, const C *src) {
  // A bad size or a null dest returns before anything is written. Once dest is known usable, every
  // later failure empties it.
  if (!size_ok(dest_size, text<C>::limit)) return VELLUMC_ERANGE;
  if (dest == nullptr) return VELLUMC_EINVAL;
  if (src == nullptr) {
    dest[0] = 0;
    return VELLUMC_EINVAL_CLEARED;
  }
  // The scan is bounded by dest_size. With dest_size 4, "abc" gives len 3 and copies 4 elements,
  // while "abcd" gives len 4: no room for the terminator, so the result is ERANGE_CLEARED.
  size_t len = text<C>::len(src, dest_size);
  if (len == dest_size) {
    dest[0] = 0;
    return VELLUMC_ERANGE_CLEARED;
  }
  // A string copied onto itself returns OK at once, without the overlap test or any copy.
  if (dest == src) return VELLUMC_OK;
  // len + 1 counts the terminator, since it is copied too.
  if (overlap_elems(dest, src, len + 1)) {
    dest[0] = 0;
    return VELLUMC_EOVERLAP_CLEARED;
  }
  copy_whole(dest, src, len + 1);
  return VELLUMC_OK;
}

template <typename C>
int copy_str_n(C *dest, size_t dest_size, const C *src, size_t count) {
  if (!size_ok(dest_size, text<C>::limit)) return VELLUMC_ERANGE;
  if (dest == nullptr) return VELLUMC_EINVAL;
  if (src == nullptr) {
    dest[0] = 0;
    return VELLUMC_EINVAL_CLEARED;
  }
  if (count > text<C>::limit) {
    dest[0] = 0;
    return VELLUMC_ERANGE_CLEARED;
  }
  // The wide form leaves a string copied onto itself uncut, even at count 0;
  // the length tests below still apply to it.
  bool in_place = dest == src;
  // Count 0 yields the empty string, except for a wide string copied onto itself, which is left
  // unchanged.
  if (count == 0 && !(text<C>::wide && in_place)) {
    dest[0] = 0;
    return VELLUMC_OK;
  }
  size_t len;
  // When count < dest_size, at most count elements are taken and always fit. With dest_size 5,
  // count 3 and "abcdef", dest becomes "abc".
  if (count < dest_size) {
    len = text<C>::len(src, count);
  } else {
    // When count >= dest_size, the whole source must fit. With dest_size 4 and count 10, "abc" is
    // copied but "abcd" gives ERANGE_CLEARED.
    len = text<C>::len(src, dest_size);
    if (len == dest_size) {
      dest[0] = 0;
      return VELLUMC_ERANGE_CLEARED;
    }
  }
  if (in_place) {
    // A narrow in-place copy falls through to the terminator store, cutting the string at len.
    // "abcdef" with count 3 becomes "abc".
    if constexpr (text<C>::wide) return VELLUMC_OK;
  } else if (overlap_elems(dest, src, len + 1)) {
    dest[0] = 0;
    return VELLUMC_EOVERLAP_CLEARED;
  } else {
    // Only len elements are copied, because src need not hold a terminator within count. The
    // terminator is stored on its own just below.
    copy_elems(dest, src, len);
  }
  dest[len] = 0;
  return VELLUMC_OK;
}

// Length of the narrow source of an append: the first characters in line,
// the library's strnlen for the rest when more room remains.
size_t append_len(const char *src, size_t room) {
  constexpr size_t kInline = 8;
  // The result never exceeds room. With room 20 and an 11-character src, the loop stops at k = 8,
  // and strnlen(src + 8, 12) adds 3 to give 11.
  size_t first = room < kInline ? room : kInline;
  size_t k = 0;
  while (k < first && src[k] != '\0') ++k;
  if (k == first && first < room) k += strnlen(src + k, room - k);
  return k;
}

// strcat_s and strncat_s (counted) and their wide twins.
template <typename C, bool Counted>
int append_str(C *dest, size_t dest_size, const C *src, size_t count) {
  if (!size_ok(dest_size, text<C>::limit)) return VELLUMC_ERANGE;
  if (dest == nullptr) return VELLUMC_EINVAL;
  if (src == nullptr) {
    dest[0] = 0;
    return VELLUMC_EINVAL_CLEARED;
  }
  if (Counted && count > text<C>::limit) {
    dest[0] = 0;
    return VELLUMC_ERANGE_CLEARED;
  }
  // dlen equals dest_size only when dest holds no terminator within its size.
  size_t dlen = text<C>::len(dest, dest_size);
  size_t slen;
  if constexpr (Counted) {
    slen = text<C>::len(src, count);
  } else if constexpr (text<C>::wide) {
    // Bounding the scan by the room left is enough, because any slen that reaches the room fails
    // the fit test below.
    slen = text<C>::len(src, dest_size - dlen);
  } else {
    slen = append_len(src, dest_size - dlen);
  }
  uintptr_t d = addr(dest), s = addr(src);
  uintptr_t tail = d + dlen * sizeof(C);
  // This is a byte-address test with inclusive ends. It catches a src starting inside dest up to
  // the end of the joined text, or a dest starting inside src's counted length. dest == src
  // matches neither side.
  if ((d < s && s <= tail + slen * sizeof(C)) || (s < d && d <= s + slen * sizeof(C))) {
    dest[0] = 0;
    return s >= tail && dlen == dest_size ? VELLUMC_EINVAL_CLEARED : VELLUMC_EOVERLAP_CLEARED;
  }
  // There must be room for the terminator. With dest_size 8 and dest "abc", appending "defg" (3 +
  // 4 = 7) fits, but "defgh" (8) gives ERANGE_CLEARED.
  if (dest == src || dlen + slen >= dest_size) {
    dest[0] = 0;
    return dlen == dest_size ? VELLUMC_EINVAL_CLEARED : VELLUMC_ERANGE_CLEARED;
  }
  copy_elems(dest + dlen, src, slen);
  dest[dlen + slen] = 0;
  return VELLUMC_OK;
}

template <typename C>
C *tokenize(C *str, const C *delimiters, C **context) {
  // With a null delimiters or context pointer, nothing is read or written.
  if (delimiters == nullptr || context == nullptr) return nullptr;
  C *p = str != nullptr ? str : *context;
  if (p == nullptr) return nullptr;
  p += text<C>::span(p, delimiters);
  // Only delimiters remain, so context is left on the terminator and every later call also returns
  // null.
  if (*p == 0) {
    *context = p;
    return nullptr;
  }
  C *token = p;
  p += text<C>::cspan(p, delimiters);
  // The first delimiter after the token becomes a terminator and context moves past it. For "a,,b"
  // split on ",", the calls return "a" and then "b".
  if (*p != 0) {
    *p = 0;
    ++p;
  }
  *context = p;
  return token;
}

}  // namespace

int strcpy_s(char *dest, size_t dest_size, const char *src) {
  return copy_str(dest, dest_size, src);
}

int strncpy_s(char *dest, size_t dest_size, const char *src, size_t count) {
  return copy_str_n(dest, dest_size, src, count);
}

int strcat_s(char *dest, size_t dest_size, const char *src) {
  return append_str<char, false>(dest, dest_size, src, 0);
}

int strncat_s(char *dest, size_t dest_size, const char *src, size_t count) {
  return append_str<char, true>(dest, dest_size, src, count);
}

char *strtok_s(char *str, const char *delimiters, char **context) {
  return tokenize(str, delimiters, context);
}

char *gets_s(char *buffer, size_t dest_size) {
  if (buffer == nullptr || !size_ok(dest_size, VELLUMC_MAX_BYTES)) return nullptr;
  // fgets stores at most dest_size - 1 characters; the rest of a longer line stays on stdin.
  if (fgets(buffer, static_cast<int>(dest_size), stdin) == nullptr) return nullptr;
  // An empty text (a cut line, a leading NUL) has nothing to strip.
  size_t n = strnlen(buffer, dest_size);
  while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r')) buffer[--n] = '\0';
  return buffer;
}

int wcscpy_s(wchar_t *dest, size_t dest_size, const wchar_t *src) {
  return copy_str(dest, dest_size, src);
}

int wcsncpy_s(wchar_t *dest, size_t dest_size, const wchar_t *src, size_t count) {
  return copy_str_n(dest, dest_size, src, count);
}

int wcscat_s(wchar_t *dest, size_t dest_size, const wchar_t *src) {
  return append_str<wchar_t, false>(dest, dest_size, src, 0);
}

int wcsncat_s(wchar_t *dest, size_t dest_size, const wchar_t *src, size_t count) {
  return append_str<wchar_t, true>(dest, dest_size, src, count);
}

wchar_t *wcstok_s(wchar_t *str, const wchar_t *delimiters, wchar_t **context) {
  return tokenize(str, delimiters, context);
}

// Formatted-output engine: one template serves the narrow and the wide forms.
// The format is parsed by a table-driven state machine, with the usual shape
// of a conversion read in straight-line code to the same effect;
// integers, characters and strings are converted here, the fixed and
// exponent forms of doubles from their exact digits, other floating-point
// numbers by the C library.
#include "vellumc/print_engine.h"

#include <langinfo.h>
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <array>
#include <cfenv>
#include <charconv>
#include <memory>
#include <string_view>
#include <type_traits>

namespace {

enum : uint8_t {
  CL_ORDINARY, CL_PERCENT, CL_DOT, CL_STAR, CL_ZERO, CL_DIGIT, CL_FLAG, CL_SIZE, CL_TYPE,
  CL_COUNT
};

enum : uint8_t {
  ST_NORMAL, ST_PERCENT, ST_FLAG, ST_WIDTH, ST_DOT, ST_PRECISION, ST_SIZE, ST_TYPE, ST_INVALID,
  ST_COUNT
};

constexpr std::array<uint8_t, 256> make_classes() {
  std::array<uint8_t, 256> t{};
  t['%'] = CL_PERCENT;
  t['.'] = CL_DOT;
  t['*'] = CL_STAR;
  t['0'] = CL_ZERO;
  for (int c = '1'; c <= '9'; ++c) t[c] = CL_DIGIT;
  for (char c : std::string_view(" #+-")) t[static_cast<unsigned char>(c)] = CL_FLAG;
  for (char c : std::string_view("ILNZhjlqtwz")) t[static_cast<unsigned char>(c)] = CL_SIZE;
  for (char c : std::string_view("CEFGSXcdefgiopsux"))
    t[static_cast<unsigned char>(c)] = CL_TYPE;
  return t;
}
constexpr std::array<uint8_t, 256> kClass = make_classes();

// Next state by class (rows) and previous state (columns).
constexpr uint8_t kNext[CL_COUNT][ST_COUNT] = {
    //          NORMAL      PERCENT      FLAG        WIDTH       DOT           PRECISION     SIZE        TYPE        INVALID
    /* ord  */ {ST_NORMAL, ST_INVALID, ST_INVALID, ST_INVALID, ST_INVALID, ST_INVALID, ST_INVALID, ST_NORMAL, ST_NORMAL},
    /* %    */ {ST_PERCENT, ST_NORMAL, ST_INVALID, ST_INVALID, ST_INVALID, ST_INVALID, ST_INVALID, ST_PERCENT, ST_NORMAL},
    /* .    */ {ST_NORMAL, ST_DOT, ST_DOT, ST_DOT, ST_INVALID, ST_INVALID, ST_INVALID, ST_NORMAL, ST_NORMAL},
    /* *    */ {ST_NORMAL, ST_WIDTH, ST_WIDTH, ST_INVALID, ST_PRECISION, ST_INVALID, ST_INVALID, ST_NORMAL, ST_NORMAL},
    /* 0    */ {ST_NORMAL, ST_FLAG, ST_FLAG, ST_WIDTH, ST_PRECISION, ST_PRECISION, ST_INVALID, ST_NORMAL, ST_NORMAL},
    /* 1-9  */ {ST_NORMAL, ST_WIDTH, ST_WIDTH, ST_WIDTH, ST_PRECISION, ST_PRECISION, ST_INVALID, ST_NORMAL, ST_NORMAL},
    /* flag */ {ST_NORMAL, ST_FLAG, ST_FLAG, ST_FLAG, ST_INVALID, ST_INVALID, ST_INVALID, ST_NORMAL, ST_NORMAL},
    /* size */ {ST_NORMAL, ST_SIZE, ST_SIZE, ST_SIZE, ST_SIZE, ST_SIZE, ST_SIZE, ST_NORMAL, ST_NORMAL},
    /* type */ {ST_NORMAL, ST_TYPE, ST_TYPE, ST_TYPE, ST_TYPE, ST_TYPE, ST_TYPE, ST_NORMAL, ST_NORMAL},
};

enum : uint32_t {
  F_PLUS = 1u << 0,
  F_SPACE = 1u << 1,
  F_LEFT = 1u << 2,
  F_ZERO = 1u << 3,
  F_LONG = 1u << 4,
  F_SHORT = 1u << 5,
  F_SIGNED = 1u << 6,
  F_ALT = 1u << 7,
  F_NEGATIVE = 1u << 8,
  F_FORCE_OCTAL = 1u << 9,
  F_LONG_DOUBLE = 1u << 10,
  F_WIDE = 1u << 11,
  F_64 = 1u << 12,
  F_CHAR = 1u << 13,
  F_POINTER = 1u << 14,
  F_INT64 = 1u << 15,
  F_PTRDIFF = 1u << 16,
  F_SIZE = 1u << 17,
  F_INTMAX = 1u << 18,
};

// Flag bits of the flag characters and of the sizes that set one bit.
constexpr std::array<uint32_t, 256> make_flag_bits() {
  std::array<uint32_t, 256> t{};
  t['+'] = F_PLUS;
  t[' '] = F_SPACE;
  t['-'] = F_LEFT;
  t['#'] = F_ALT;
  t['0'] = F_ZERO;
  t['L'] = F_LONG_DOUBLE | F_64;
  t['q'] = F_LONG_DOUBLE | F_64;
  t['j'] = F_INTMAX;
  t['z'] = F_SIZE;
  t['Z'] = F_SIZE;
  t['t'] = F_PTRDIFF;
  t['w'] = F_WIDE;
  return t;
}
constexpr std::array<uint32_t, 256> kFlagBits = make_flag_bits();

enum : uint8_t { KIND_INTEGER, KIND_TEXT, KIND_FLOAT };
constexpr std::array<uint8_t, 256> make_kinds() {
  std::array<uint8_t, 256> t{};
  for (char c : std::string_view("cCsS")) t[static_cast<unsigned char>(c)] = KIND_TEXT;
  for (char c : std::string_view("eEfFgG")) t[static_cast<unsigned char>(c)] = KIND_FLOAT;
  return t;
}
constexpr std::array<uint8_t, 256> kKinds = make_kinds();

constexpr int32_t kMaxStarValue = 214748360;  // a "*" width or precision above it fails
constexpr int32_t kMaxDigitsSoFar = 21474836; // one more digit would pass the limit
constexpr int32_t kMaxDoublePrecision = 214748011;
constexpr int32_t kMaxLongDoublePrecision = 214743388;
constexpr uint64_t kDoubleRoom = 351;       // beyond the precision, any double text
constexpr uint64_t kLongDoubleRoom = 4974;  // beyond the precision, any long double text
constexpr int32_t kBufferSize = 512;
constexpr int32_t kMaxNarrowLength = 0x7fffffff;
constexpr size_t kMaxWideLength = 0x20000000;

constexpr const char kLowerDigits[] = "0123456789abcdefx";
constexpr const char kUpperDigits[] = "0123456789ABCDEFX";
constexpr const char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Two hexadecimal digits of each byte value, so digits go out two at a time.
struct hex_pairs {
  char lower[512];
  char upper[512];
};
constexpr hex_pairs make_hex_pairs() {
  hex_pairs t{};
  for (int i = 0; i < 256; ++i) {
    t.lower[2 * i] = kLowerDigits[i >> 4];
    t.lower[2 * i + 1] = kLowerDigits[i & 15];
    t.upper[2 * i] = kUpperDigits[i >> 4];
    t.upper[2 * i + 1] = kUpperDigits[i & 15];
  }
  return t;
}
constexpr hex_pairs kHexPairs = make_hex_pairs();

// One conversion; reset on every "%".
struct conversion {
  const char *digits;
  const void *text;
  int32_t text_length;
  uint32_t text_wide;
  int32_t radix;
  uint32_t flags;
  int32_t width;
  int32_t precision;
  uint32_t width_from_arg;
  uint32_t precision_from_arg;
  int32_t padding;
  int32_t prefix_length;
  char prefix[2];
  wchar_t wide_char;
  char buffer[kBufferSize];
};

// Every field but the buffer, whose used part is always written before it
// is read. Radix, digit table and text kind start clean for each conversion.
inline void reset(conversion &c) {
  c.digits = kLowerDigits;
  c.text = nullptr;
  c.text_length = 0;
  c.text_wide = 0;
  c.radix = 10;
  c.flags = 0;
  c.width = 0;
  c.precision = -1;
  c.width_from_arg = 0;
  c.precision_from_arg = 0;
  c.padding = 0;
  c.prefix_length = 0;
}

template <class C>
inline unsigned class_of(C ch) {
  if constexpr (std::is_same_v<C, char>) {
    return kClass[static_cast<unsigned char>(ch)];
  } else {
    auto u = static_cast<uint32_t>(ch);
    return u > 126 ? unsigned{CL_ORDINARY} : kClass[u];
  }
}

// A character as an unsigned code: switches on it then need no
// overflow-checked arithmetic.
inline uint32_t code(char ch) { return static_cast<unsigned char>(ch); }
inline uint32_t code(wchar_t ch) { return static_cast<uint32_t>(ch); }

// ---- output stream -------------------------------------------------------

// The engine's view of a print_stream: the room left is kept unsigned so the
// hot path needs no overflow-checked arithmetic; "full" stands for a count
// below zero.
template <class C>
struct writer {
  C *pos;
  uint32_t room;
  bool full;
};

// Stores n elements, or as many as fit and then marks the output full.
// n elements from src to dst: short runs without a library call.
template <class C>
inline void copy_short(C *dst, const C *src, size_t n) {
  if constexpr (std::is_same_v<C, char>) {
    if (n >= 8 && n <= 16) {
      // two copies of 8 that overlap in the middle
      memcpy(dst, src, 8);
      memcpy(dst + n - 8, src + n - 8, 8);
      return;
    }
    if (n >= 4 && n < 8) {
      memcpy(dst, src, 4);
      memcpy(dst + n - 4, src + n - 4, 4);
      return;
    }
  }
  if (n <= 8) {
    for (size_t i = 0; i < n; ++i) dst[i] = src[i];
  } else {
    memcpy(dst, src, n * sizeof(C));
  }
}

template <class C>
inline bool put_run(writer<C> &w, const C *src, size_t n) {
  if (n <= w.room) {
    copy_short(w.pos, src, n);
    w.pos += n;
    w.room -= static_cast<uint32_t>(n);
    return true;
  }
  memcpy(w.pos, src, w.room * sizeof(C));
  w.pos += w.room;
  w.room = 0;
  w.full = true;
  return false;
}

template <class C>
inline bool put_one(writer<C> &w, C ch) {
  if (w.room == 0) {
    w.full = true;
    return false;
  }
  --w.room;
  *w.pos++ = ch;
  return true;
}

// Room for n elements: how many of them to store; marks the output full
// when that is fewer than n.
template <class C>
inline uint32_t reserve(writer<C> &w, uint32_t n) {
  if (n <= w.room) {
    w.room -= n;
    return n;
  }
  uint32_t k = w.room;
  w.room = 0;
  w.full = true;
  return k;
}

template <class C>
inline bool put_fill(writer<C> &w, C ch, uint32_t n) {
  uint32_t k = reserve(w, n);
  if constexpr (std::is_same_v<C, char>) {
    if (k <= 16) {
      for (uint32_t i = 0; i < k; ++i) w.pos[i] = ch;
    } else {
      memset(w.pos, ch, k);
    }
  } else {
    wmemset(w.pos, ch, k);
  }
  w.pos += k;
  return k == n;
}

// Narrow text of n bytes. The wide output converts it character by
// character with the restartable mbrtowc.
template <class C>
bool put_narrow(writer<C> &w, const char *text, size_t n) {
  if constexpr (std::is_same_v<C, char>) {
    return put_run(w, text, n);
  } else {
    mbstate_t state{};
    const size_t most = MB_CUR_MAX;
    while (n > 0) {
      wchar_t wc = 0;
      size_t r = mbrtowc(&wc, text, n < most ? n : most, &state);
      if (r == static_cast<size_t>(-1) || r == static_cast<size_t>(-2)) return false;
      if (r == 0) r = 1;  // an embedded NUL is one byte
      if (!put_one(w, wc)) return false;
      text += r;
      n -= r;
    }
    return true;
  }
}

// Text known to be ASCII (digits, "(nil)"): widened directly.
template <class C>
inline bool put_ascii(writer<C> &w, const char *text, uint32_t n) {
  if constexpr (std::is_same_v<C, char>) {
    return put_run(w, text, n);
  } else {
    uint32_t k = reserve(w, n);
    for (uint32_t i = 0; i < k; ++i) w.pos[i] = static_cast<unsigned char>(text[i]);
    w.pos += k;
    return k == n;
  }
}

// Wide text of n elements. The narrow output converts each character into
// a local buffer first and stores only what fits.
template <class C>
bool put_wide(writer<C> &w, const wchar_t *text, size_t n) {
  if constexpr (std::is_same_v<C, wchar_t>) {
    return put_run(w, text, n);
  } else {
    mbstate_t state{};
    char mb[MB_LEN_MAX];
    for (size_t i = 0; i < n; ++i) {
      size_t r = wcrtomb(mb, text[i], &state);
      if (r == static_cast<size_t>(-1) || r < 1 || r > sizeof mb) return false;
      if (!put_run(w, mb, r)) return false;
    }
    return true;
  }
}

// Padding, prefix and text of a character, string or integer conversion.
template <class C>
inline C *fill_short(C *d, C ch, uint32_t n) {
  if constexpr (std::is_same_v<C, char>) {
    if (n > 16) {
      memset(d, ch, n);
      return d + n;
    }
  }
  for (uint32_t i = 0; i < n; ++i) d[i] = ch;
  return d + n;
}

template <class C>
bool put_converted(writer<C> &w, conversion &c, bool ascii) {
  const auto length = static_cast<uint32_t>(c.text_length);
  const uint32_t used = length + static_cast<uint32_t>(c.prefix_length);
  const auto width = static_cast<uint32_t>(c.width);
  const uint32_t pad = width > used ? width - used : 0;
  c.padding = static_cast<int32_t>(pad);
  const uint32_t f = c.flags;
  if (ascii && !c.text_wide && used + pad <= w.room) {
    // All of it fits: one pass with the position in a register.
    const auto *text = static_cast<const char *>(c.text);
    const int32_t prefix_length = c.prefix_length;
    const C p0 = static_cast<C>(c.prefix[0]), p1 = static_cast<C>(c.prefix[1]);
    C *d = w.pos;
    if (!(f & (F_LEFT | F_ZERO))) d = fill_short(d, C(' '), pad);
    if (prefix_length > 0) {
      *d++ = p0;
      if (prefix_length > 1) *d++ = p1;
    }
    if ((f & F_ZERO) && !(f & F_LEFT)) d = fill_short(d, C('0'), pad);
    if constexpr (std::is_same_v<C, char>) {
      copy_short(d, text, length);
    } else {
      for (uint32_t i = 0; i < length; ++i) d[i] = static_cast<unsigned char>(text[i]);
    }
    d += length;
    if (f & F_LEFT) d = fill_short(d, C(' '), pad);
    w.pos = d;
    w.room -= used + pad;
    return true;
  }
  if (!(f & (F_LEFT | F_ZERO)) && pad > 0 && !put_fill(w, C(' '), pad)) return false;
  if (c.prefix_length > 0) {
    if (!put_one(w, static_cast<C>(c.prefix[0]))) return false;
    if (c.prefix_length > 1 && !put_one(w, static_cast<C>(c.prefix[1]))) return false;
  }
  if ((f & F_ZERO) && !(f & F_LEFT) && pad > 0 && !put_fill(w, C('0'), pad)) return false;
  bool ok;
  if (c.text_wide) {
    ok = put_wide(w, static_cast<const wchar_t *>(c.text), length);
  } else if (ascii) {
    ok = put_ascii(w, static_cast<const char *>(c.text), length);
  } else {
    ok = put_narrow(w, static_cast<const char *>(c.text), length);
  }
  if (!ok) return false;
  if ((f & F_LEFT) && pad > 0 && !put_fill(w, C(' '), pad)) return false;
  return true;
}

// ---- conversions ---------------------------------------------------------

// Digits of v (not 0) in front of end; returns the first digit.
inline char *decimal_digits(char *end, uint64_t v) {
  char *p = end;
  while (v >= 100000000ULL) {
    auto low = static_cast<uint32_t>(v % 100000000ULL);
    v /= 100000000ULL;
    for (int i = 0; i < 4; ++i) {
      p -= 2;
      memcpy(p, kDigitPairs + (low % 100) * 2, 2);
      low /= 100;
    }
  }
  auto x = static_cast<uint32_t>(v);
  while (x >= 100) {
    p -= 2;
    memcpy(p, kDigitPairs + (x % 100) * 2, 2);
    x /= 100;
  }
  if (x >= 10) {
    p -= 2;
    memcpy(p, kDigitPairs + x * 2, 2);
  } else if (x != 0) {
    *--p = static_cast<char>('0' + x);
  }
  return p;
}

uint64_t integer_argument(uint32_t f, va_list *ap) {
  int bits;
  if (f & (F_64 | F_INT64 | F_LONG)) {
    bits = 64;
  } else if (f & F_CHAR) {
    bits = 8;
  } else if (f & F_SHORT) {
    bits = 16;
  } else if (f & (F_PTRDIFF | F_SIZE | F_INTMAX)) {
    bits = 64;
  } else {
    bits = 32;
  }
  const bool is_signed = (f & F_SIGNED) != 0;
  if (bits == 64) return static_cast<uint64_t>(va_arg(*ap, unsigned long long));
  const int v = va_arg(*ap, int);
  if (is_signed) {
    int64_t s = bits == 8 ? static_cast<signed char>(v) : bits == 16 ? static_cast<short>(v) : v;
    return static_cast<uint64_t>(s);
  }
  return bits == 8 ? static_cast<unsigned char>(v)
                   : bits == 16 ? static_cast<unsigned short>(v) : static_cast<unsigned>(v);
}

void convert_integer(conversion &c, char letter, va_list *ap) {
  // Worked on in locals and stored once: the digit stores are char stores,
  // which the compiler must otherwise assume change the record.
  const uint32_t type = code(letter);
  uint32_t f = c.flags;
  int32_t precision = c.precision;
  const char *digits = kLowerDigits;
  int32_t prefix_length = 0;
  char prefix0 = '0';
  char prefix1 = 'x';
  int32_t radix = 10;
  if (type == 'd' || type == 'i') {
    f |= F_SIGNED;
  } else if (type == 'o') {
    radix = 8;
    if (f & F_ALT) f |= F_FORCE_OCTAL;
  } else if (type == 'x' || type == 'X' || type == 'p') {
    if (type == 'p') {
      f |= F_POINTER | F_INT64 | F_ALT;
      precision = 0;
    }
    if (type == 'X') digits = kUpperDigits;
    radix = 16;
    if (f & F_ALT) {
      prefix1 = digits[16];
      prefix_length = 2;
    }
  }
  uint64_t v = type == 'p' ? reinterpret_cast<uintptr_t>(va_arg(*ap, void *))
                           : integer_argument(f, ap);
  if ((f & F_SIGNED) && static_cast<int64_t>(v) < 0) {
    f |= F_NEGATIVE;
    v = 0 - v;  // unsigned: the most negative value has no signed magnitude
  }
  char *const end = c.buffer + kBufferSize;
  char *p = end;
  if (v == 0) {
    prefix_length = 0;
  } else if (radix == 10) {
    p = decimal_digits(end, v);
  } else if (radix == 16) {
    const char *pairs = digits == kUpperDigits ? kHexPairs.upper : kHexPairs.lower;
    for (; v > 0xff; v >>= 8) {
      p -= 2;
      memcpy(p, pairs + (v & 0xff) * 2, 2);
    }
    if (v > 0xf) {
      p -= 2;
      memcpy(p, pairs + v * 2, 2);
    } else {
      *--p = digits[v];
    }
  } else {
    for (; v != 0; v >>= 3) *--p = static_cast<char>('0' + (v & 7));
  }
  if (precision >= 0) {
    if (!(f & F_POINTER)) f &= ~F_ZERO;
    if (precision > kBufferSize) precision = kBufferSize;
  } else {
    precision = 1;
  }
  auto length = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(end) - reinterpret_cast<uintptr_t>(p));
  if (length < static_cast<uint32_t>(precision)) {
    const uint32_t zeros = static_cast<uint32_t>(precision) - length;
    p -= zeros;
    memset(p, '0', zeros);
    length += zeros;
  }
  if ((f & F_FORCE_OCTAL) && (length == 0 || *p != '0') && length < kBufferSize) {
    *--p = '0';
    ++length;
  }
  if (f & F_SIGNED) {
    char sign = (f & F_NEGATIVE) ? '-' : (f & F_PLUS) ? '+' : (f & F_SPACE) ? ' ' : '\0';
    if (sign != '\0') {
      prefix0 = sign;
      prefix_length = 1;
    }
  }
  const char *text = p;
  if ((f & F_POINTER) && length == 0) {
    text = "(nil)";
    length = 5;
    f &= ~F_ZERO;
  }
  c.flags = f;
  c.precision = precision;
  c.digits = digits;
  c.radix = radix;
  c.prefix[0] = prefix0;
  c.prefix[1] = prefix1;
  c.prefix_length = prefix_length;
  c.text = text;
  c.text_length = static_cast<int32_t>(length);
}

size_t bounded_length(const char *s, int32_t precision) {
  if (precision >= 0) return strnlen(s, static_cast<size_t>(precision));
  size_t n = strlen(s);
  return n > static_cast<size_t>(kMaxNarrowLength) ? 0 : n;
}

size_t bounded_length(const wchar_t *s, int32_t precision) {
  size_t n = precision >= 0 ? wcsnlen(s, static_cast<size_t>(precision)) : wcslen(s);
  return n >= kMaxWideLength ? 0 : n;
}

// Which of "c", "C", "s", "S" take wide text, by engine.
template <class C>
bool takes_wide(char type, uint32_t f) {
  const bool lw = (f & (F_LONG | F_WIDE)) != 0;
  if constexpr (std::is_same_v<C, char>) {
    if (type == 'c' || type == 's') return lw;
    return lw || !(f & F_SHORT);  // "C", "S"
  } else {
    if (type == 'c') return !(f & F_SHORT);
    if (type == 'C') return lw;
    return (f & F_LONG) && !(f & F_SHORT);  // "s", "S"
  }
}

void convert_text(conversion &c, bool wide, bool string, va_list *ap) {
  c.flags &= ~F_ZERO;
  c.text_wide = wide;
  if (!string) {
    if (wide) {
      c.wide_char = static_cast<wchar_t>(va_arg(*ap, wint_t));
      c.text = &c.wide_char;
    } else {
      c.buffer[0] = static_cast<char>(va_arg(*ap, int));
      c.text = c.buffer;
    }
    c.text_length = 1;
    return;
  }
  if (wide) {
    const wchar_t *s = va_arg(*ap, const wchar_t *);
    if (s == nullptr) s = L"(null)";
    c.text = s;
    c.text_length = static_cast<int32_t>(bounded_length(s, c.precision));
  } else {
    const char *s = va_arg(*ap, const char *);
    if (s == nullptr) s = "(null)";
    c.text = s;
    c.text_length = static_cast<int32_t>(bounded_length(s, c.precision));
  }
}

struct free_delete {
  void operator()(char *p) const { free(p); }
};

// "%" with the flags, "*.*", "L" for long double and the conversion: the
// C library reads exactly the arguments the engine passes.
void float_conv(char (&conv_text)[16], uint32_t f, bool ld, char type) {
  size_t n = 0;
  conv_text[n++] = '%';
  if (f & F_LEFT) conv_text[n++] = '-';
  if (f & F_PLUS) conv_text[n++] = '+';
  if (f & F_SPACE) conv_text[n++] = ' ';
  if (f & F_ALT) conv_text[n++] = '#';
  if (f & F_ZERO) conv_text[n++] = '0';
  conv_text[n++] = '*';
  conv_text[n++] = '.';
  conv_text[n++] = '*';
  if (ld) conv_text[n++] = 'L';
  conv_text[n++] = type;
  conv_text[n] = '\0';
}

// "%.<precision><type>" for strfromd.
void plain_conv(char (&conv_text)[16], int32_t precision, char type) {
  conv_text[0] = '%';
  conv_text[1] = '.';
  if (precision < 10) {
    conv_text[2] = static_cast<char>('0' + precision);
    conv_text[3] = type;
    conv_text[4] = '\0';
    return;
  }
  char digits[12];
  char *const end = digits + sizeof digits;
  char *first = decimal_digits(end, static_cast<uint64_t>(precision));
  const auto count = static_cast<size_t>(reinterpret_cast<uintptr_t>(end) - reinterpret_cast<uintptr_t>(first));
  memcpy(conv_text + 2, first, count);
  conv_text[2 + count] = type;
  conv_text[3 + count] = '\0';
}

// Only a precision: strfromd gives the same text as the C library's printf
// without going through its printf parser.
inline bool plain_double(const conversion &c, bool ld) {
  return !ld && c.width == 0 &&
         !(c.flags & (F_LEFT | F_PLUS | F_SPACE | F_ALT | F_ZERO));
}

// Longest text of a plain double conversion of v. strfromd is only ever
// given room for its whole text: it can write past a shorter bound.
uint64_t plain_bound(double v, int32_t precision, char type) {
  const uint64_t p = static_cast<uint32_t>(precision);
  if (type == 'f' || type == 'F') {
    // sign, up to 17 digits before the point, the point; nan and inf are shorter
    if (!isfinite(v) || fabs(v) < 1e17) return p + 20;
    return p + kDoubleRoom;
  }
  return (p == 0 ? 1 : p) + 9;  // sign, digit, point, "e+308"
}

// One value into buf, at most size bytes with the terminator; the C
// library's result. Plain doubles only when size holds the whole text.
inline int format_float(char *buf, size_t size, const conversion &c, char type,
                        int32_t precision, bool plain, bool ld, double dv, long double lv) {
  char conv_text[16];
  if (plain) {
    plain_conv(conv_text, precision, type);
    return strfromd(buf, size, conv_text, dv);
  }
  float_conv(conv_text, c.flags, ld, type);
  return ld ? print_float(buf, size, conv_text, c.width, precision, lv)
            : print_float(buf, size, conv_text, c.width, precision, dv);
}

// Fixed and exponent forms of a finite double with a precision, no "#":
// std::to_chars gives the C library's digits for them as long as its
// printf would round to nearest and write "." for the decimal point (the
// C locale's, which the tool never changes). The engine adds sign and
// padding as the C library would.
constexpr int32_t kCharsMaxPrecision = 160;  // with 309 integer digits, fits the buffer

inline bool chars_double(uint32_t f, int32_t precision, char type, double v) {
  if (!(type == 'f' || type == 'e' || type == 'F' || type == 'E')) return false;
  if ((f & F_ALT) || precision > kCharsMaxPrecision || !isfinite(v)) return false;
  if (fegetround() != FE_TONEAREST) return false;
  const char *point = nl_langinfo(RADIXCHAR);
  return point != nullptr && point[0] == '.' && point[1] == '\0';
}

// Powers of ten up to 10^19, the most that times a 53-bit mantissa stays
// within 128 bits.
constexpr uint32_t kSmallFixedMaxPrecision = 19;
constexpr std::array<uint64_t, kSmallFixedMaxPrecision + 1> make_pow10() {
  std::array<uint64_t, kSmallFixedMaxPrecision + 1> t{};
  uint64_t v = 1;
  for (auto &x : t) {
    x = v;
    v *= 10;
  }
  return t;
}
constexpr std::array<uint64_t, kSmallFixedMaxPrecision + 1> kPow10 = make_pow10();

// The fixed form of a finite double whose scaled value v * 10^precision
// stays below 2^64, worked out exactly in 128-bit integers: the binary
// value times 10^precision, rounded to nearest with ties to even, as the
// C library (and std::to_chars) round. Writes sign, digits and point into
// out (room for 64) and returns the length; 0 when it does not apply.
inline uint32_t small_fixed(char *out, double v, uint32_t precision) {
  if (precision > kSmallFixedMaxPrecision) return 0;
  uint64_t bits;
  memcpy(&bits, &v, sizeof bits);
  const auto biased = static_cast<uint32_t>((bits >> 52) & 0x7ff);
  uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
  if (biased != 0) mantissa |= uint64_t{1} << 52;
  const unsigned __int128 scaled = static_cast<unsigned __int128>(mantissa) * kPow10[precision];
  uint64_t q;
  if (biased >= 1075) {  // an integer: mantissa * 2^(biased - 1075)
    const uint32_t shift = biased - 1075;
    if (shift > 11) return 0;
    const unsigned __int128 n = scaled << shift;
    if ((n >> 64) != 0) return 0;
    q = static_cast<uint64_t>(n);
  } else {
    const uint32_t shift = biased == 0 ? 1074 : 1075 - biased;
    if (shift >= 128) {
      q = 0;  // scaled < 2^117, below half of 2^shift
    } else {
      unsigned __int128 n = scaled >> shift;
      const unsigned __int128 rest = scaled - (n << shift);
      const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
      if (rest > half || (rest == half && (n & 1) != 0)) ++n;
      if ((n >> 64) != 0) return 0;
      q = static_cast<uint64_t>(n);
    }
  }
  char digits[24];
  char *const end = digits + sizeof digits;
  char *p = decimal_digits(end, q);
  auto count = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(end) - reinterpret_cast<uintptr_t>(p));
  while (count < precision + 1) {
    *--p = '0';
    ++count;
  }
  char *d = out;
  if ((bits >> 63) != 0) *d++ = '-';
  const uint32_t whole = count - precision;
  memcpy(d, p, whole);
  d += whole;
  if (precision != 0) {
    *d++ = '.';
    memcpy(d, p + whole, precision);
    d += precision;
  }
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(d) - reinterpret_cast<uintptr_t>(out));
}

template <class C>
bool put_chars_double(writer<C> &w, conversion &c, char type, int32_t precision, double v) {
  static_assert(kBufferSize >= kCharsMaxPrecision + 320, "room for the longest fixed text");
  const bool fixed = type == 'f' || type == 'F';
  char *const first = c.buffer;
  auto length = fixed ? small_fixed(first, v, static_cast<uint32_t>(precision)) : 0u;
  if (length == 0) {
    const std::to_chars_result r =
        std::to_chars(first, first + kBufferSize, v,
                      fixed ? std::chars_format::fixed : std::chars_format::scientific, precision);
    if (r.ec != std::errc()) return true;  // cannot happen with the room above: nothing, as the C path
    length = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(r.ptr) - reinterpret_cast<uintptr_t>(first));
  }
  char *text = first;
  const uint32_t f = c.flags;
  c.prefix_length = 0;
  if (*text == '-') {
    c.prefix[0] = '-';
    c.prefix_length = 1;
    ++text;
    --length;
  } else if (f & (F_PLUS | F_SPACE)) {
    c.prefix[0] = (f & F_PLUS) ? '+' : ' ';
    c.prefix_length = 1;
  }
  if (type == 'E') {
    for (uint32_t i = length; i-- > 0;) {
      if (text[i] == 'e') {
        text[i] = 'E';
        break;
      }
    }
  }
  c.text = text;
  c.text_length = static_cast<int32_t>(length);
  return put_converted(w, c, true);
}

// The C library formats the value with a conversion rebuilt from the
// parsed fields, so the length it reads always matches the argument taken.
// The argument is always consumed; a text that cannot be produced (longer
// than its buffer would be) is left out and the call goes on.
template <class C>
bool convert_float(writer<C> &w, conversion &c, char type, va_list *ap) {
  const bool ld = (c.flags & F_LONG_DOUBLE) != 0;
  long double lv = 0;
  double dv = 0;
  if (ld) {
    lv = va_arg(*ap, long double);
  } else {
    dv = va_arg(*ap, double);
  }
  const int32_t precision = c.precision < 0 ? 6 : c.precision;
  if (!ld && chars_double(c.flags, precision, type, dv)) return put_chars_double(w, c, type, precision, dv);
  if (precision > (ld ? kMaxLongDoublePrecision : kMaxDoublePrecision)) return true;
  const auto unsigned_precision = static_cast<uint32_t>(precision);
  uint64_t size = (ld ? kLongDoubleRoom : kDoubleRoom) + unsigned_precision;
  const bool plain = plain_double(c, ld);
  // A width at or above the room must still leave space for the terminator.
  const uint64_t width_room = static_cast<uint64_t>(c.width) + 2;
  if (width_room > size) size = width_room;

  if constexpr (std::is_same_v<C, char>) {
    // Straight into the output when that is safe: printf bounded by the
    // room left, strfromd only with room for its whole text. A text that
    // does not fit leaves its first room - 1 characters and the last
    // element of the destination takes the terminator: the same cut as
    // storing it one by one.
    size_t bound = 0;
    if (!plain) {
      bound = w.room < size ? w.room : static_cast<size_t>(size);
    } else {
      const uint64_t whole = plain_bound(dv, precision, type) + 1;
      if (whole <= w.room) bound = static_cast<size_t>(whole);
    }
    if (bound > 0) {
      int r = format_float(w.pos, bound, c, type, precision, plain, ld, dv, lv);
      if (r < 0 || static_cast<uint64_t>(r) >= size) return true;
      if (static_cast<uint32_t>(r) < w.room) {
        w.pos += r;
        w.room -= static_cast<uint32_t>(r);
        return true;
      }
      w.pos += w.room;
      w.room = 0;
      w.full = true;
      return false;
    }
  }
  std::unique_ptr<char, free_delete> heap;
  char *buf = c.buffer;
  if (size > kBufferSize) {
    heap.reset(static_cast<char *>(malloc(static_cast<size_t>(size))));
    if (!heap) return true;
    buf = heap.get();
  }
  int r = format_float(buf, static_cast<size_t>(size), c, type, precision, plain, ld, dv, lv);
  if (r < 0 || static_cast<uint64_t>(r) >= size) return true;
  return put_narrow(w, buf, static_cast<size_t>(r));
}

template <class C>
bool convert(writer<C> &s, conversion &c, char type, va_list *ap) {
  const uint8_t kind = kKinds[code(type)];
  if (kind == KIND_TEXT) {
    convert_text(c, takes_wide<C>(type, c.flags), type == 's' || type == 'S', ap);
    return put_converted(s, c, false);
  }
  if (kind == KIND_FLOAT) return convert_float(s, c, type, ap);
  convert_integer(c, type, ap);
  return put_converted(s, c, true);
}

// A "*" value: the next int argument. Returns false above the limit.
inline bool star_value(va_list *ap, bool negative_is_left, conversion &c, int32_t &out) {
  const int v = va_arg(*ap, int);
  if (v < 0 && !negative_is_left) {
    out = -1;
    return true;
  }
  uint32_t magnitude = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  if (v < 0) c.flags |= F_LEFT;
  if (magnitude > static_cast<uint32_t>(kMaxStarValue)) return false;
  out = static_cast<int32_t>(magnitude);
  return true;
}

// Size letters but "I", which the table decides.
inline void apply_size(conversion &c, uint32_t k) {
  if (k == 'h') {
    c.flags |= (c.flags & F_SHORT) ? F_CHAR : F_SHORT;
  } else if (k == 'l') {
    c.flags |= (c.flags & F_LONG) ? F_64 : F_LONG;
  } else {
    c.flags |= kFlagBits[k];  // "N" sets nothing
  }
}

// The usual shape of a conversion, after its "%", in straight-line
// code: flags, a width of digits, "." and digits, size letters but "I",
// and the conversion letter. Every step is one the state table allows, to
// the same effect. Returns the conversion letter's position, or nullptr
// for anything else ("*", "I", "%%", a limit passed, an invalid
// character), which the table then decides from the "%".
// What parse_conv reads: the fields of the record a conversion sets.
struct conv_fields {
  uint32_t flags;
  uint32_t width;
  int32_t precision;
};

template <class C>
inline const C *parse_conv(const C *p, conv_fields &sf) {
  uint32_t f = 0;
  for (;; ++p) {
    const uint32_t k = code(*p);
    if (k == '-') {
      f |= F_LEFT;
    } else if (k == '0') {
      f |= F_ZERO;
    } else if (k == '+') {
      f |= F_PLUS;
    } else if (k == ' ') {
      f |= F_SPACE;
    } else if (k == '#') {
      f |= F_ALT;
    } else {
      break;
    }
  }
  uint32_t k = code(*p);
  uint32_t width = 0;
  if (k - '1' < 9) {
    width = k - '0';
    for (++p; (k = code(*p)) - '0' < 10; ++p) {
      if (width > static_cast<uint32_t>(kMaxDigitsSoFar)) return nullptr;
      width = width * 10 + (k - '0');
    }
  }
  int32_t precision = -1;
  if (k == '.') {
    uint32_t digits = 0;
    for (++p; (k = code(*p)) - '0' < 10; ++p) {
      if (digits > static_cast<uint32_t>(kMaxDigitsSoFar)) return nullptr;
      digits = digits * 10 + (k - '0');
    }
    precision = static_cast<int32_t>(digits);
  }
  unsigned cls;
  while ((cls = class_of(*p)) == CL_SIZE) {
    k = code(*p);
    if (k == 'h') {
      f |= (f & F_SHORT) ? F_CHAR : F_SHORT;
    } else if (k == 'l') {
      f |= (f & F_LONG) ? F_64 : F_LONG;
    } else if (k == 'I') {
      return nullptr;
    } else {
      f |= kFlagBits[k];
    }
    ++p;
  }
  sf.flags = f;
  sf.width = width;
  sf.precision = precision;
  return cls == CL_TYPE ? p : nullptr;
}

// "d", "i", "u", "x", "X" without "#" and with a precision up to
// kFastDigits: the same text as convert_integer and put_converted, in
// locals and a small buffer.
constexpr int32_t kFastDigits = 32;

inline bool fast_integer_kind(uint32_t type, const conv_fields &sf) {
  return (type == 'd' || type == 'x' || type == 'u' || type == 'X' || type == 'i') &&
         !(sf.flags & F_ALT) && sf.precision <= kFastDigits;
}

template <class C>
bool fast_integer(writer<C> &w, conversion &c, const conv_fields &sf, uint32_t type,
                  va_list *ap) {
  uint32_t f = sf.flags;
  if (type == 'd' || type == 'i') f |= F_SIGNED;
  uint64_t v = integer_argument(f, ap);
  if ((f & F_SIGNED) && static_cast<int64_t>(v) < 0) {
    f |= F_NEGATIVE;
    v = 0 - v;
  }
  char buf[kFastDigits + 8];
  char *const end = buf + sizeof buf;
  char *p = end;
  if (v == 0) {
    // no digits; the precision decides
  } else if (type == 'd' || type == 'i' || type == 'u') {
    p = decimal_digits(end, v);
  } else {
    const char *pairs = type == 'X' ? kHexPairs.upper : kHexPairs.lower;
    for (; v > 0xff; v >>= 8) {
      p -= 2;
      memcpy(p, pairs + (v & 0xff) * 2, 2);
    }
    if (v > 0xf) {
      p -= 2;
      memcpy(p, pairs + v * 2, 2);
    } else {
      *--p = pairs[v * 2 + 1];
    }
  }
  uint32_t least = 1;
  if (sf.precision >= 0) {
    f &= ~F_ZERO;
    least = static_cast<uint32_t>(sf.precision);
  }
  auto length = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(end) - reinterpret_cast<uintptr_t>(p));
  while (length < least) {
    *--p = '0';
    ++length;
  }
  char sign = 0;
  uint32_t prefix_length = 0;
  if (f & F_SIGNED) {
    sign = (f & F_NEGATIVE) ? '-' : (f & F_PLUS) ? '+' : (f & F_SPACE) ? ' ' : '\0';
    prefix_length = sign != '\0';
  }
  const uint32_t used = length + prefix_length;
  const uint32_t pad = sf.width > used ? sf.width - used : 0;
  if (used + pad > w.room) {
    // Does not fit: the general output stores what fits.
    reset(c);
    c.flags = f;
    c.width = static_cast<int32_t>(sf.width);
    c.precision = sf.precision;
    c.prefix[0] = sign;
    c.prefix_length = static_cast<int32_t>(prefix_length);
    c.text = p;
    c.text_length = static_cast<int32_t>(length);
    return put_converted(w, c, true);
  }
  C *d = w.pos;
  if (!(f & (F_LEFT | F_ZERO))) d = fill_short(d, C(' '), pad);
  if (prefix_length != 0) *d++ = static_cast<C>(sign);
  if ((f & F_ZERO) && !(f & F_LEFT)) d = fill_short(d, C('0'), pad);
  if constexpr (std::is_same_v<C, char>) {
    copy_short(d, p, length);
  } else {
    for (uint32_t i = 0; i < length; ++i) d[i] = static_cast<unsigned char>(p[i]);
  }
  d += length;
  if (f & F_LEFT) d = fill_short(d, C(' '), pad);
  w.pos = d;
  w.room -= used + pad;
  return true;
}

// One conversion through the state table, from its "%": the engine's
// own rules for everything parse_conv leaves to it. Returns the position
// after the last character it took, or nullptr for -1.
template <class C>
const C *table_conv(writer<C> &w, conversion &c, const C *format, va_list *ap) {
  uint8_t state = ST_NORMAL;
  for (;;) {
    const C ch = *format;
    if (ch == 0) return nullptr;  // the format ends inside the conversion
    ++format;
    const uint8_t previous = state;
    state = kNext[class_of(ch)][previous];
    switch (static_cast<unsigned>(state)) {
      case ST_NORMAL:
        // "%%": the second "%" is text; the rest of a literal run follows.
        return put_one(w, ch) ? format : nullptr;
      case ST_PERCENT:
        reset(c);
        break;
      case ST_FLAG:
        c.flags |= kFlagBits[code(ch)];  // ASCII: its class says so
        break;
      case ST_WIDTH:
        if (ch == C('*')) {
          c.width_from_arg = 1;
          if (!star_value(ap, true, c, c.width)) return nullptr;
        } else if (!c.width_from_arg) {
          const auto digit = static_cast<uint32_t>(ch) - '0';
          if (previous != ST_WIDTH) {
            c.width = static_cast<int32_t>(digit);
          } else {
            if (c.width > kMaxDigitsSoFar) return nullptr;
            c.width = static_cast<int32_t>(static_cast<uint32_t>(c.width) * 10 + digit);
          }
        }
        break;
      case ST_DOT:
        c.precision = 0;
        break;
      case ST_PRECISION:
        if (ch == C('*')) {
          c.precision_from_arg = 1;
          if (!star_value(ap, false, c, c.precision)) return nullptr;
        } else if (!c.precision_from_arg) {
          if (c.precision > kMaxDigitsSoFar) return nullptr;
          const auto digit = static_cast<uint32_t>(ch) - '0';
          c.precision = static_cast<int32_t>(static_cast<uint32_t>(c.precision) * 10 + digit);
        }
        break;
      case ST_SIZE: {
        const uint32_t k = code(ch);  // ASCII: its class says so
        if (k != 'I') {
          apply_size(c, k);
          break;
        }
        c.flags |= F_INT64;
        const C n0 = format[0];
        if (n0 == C('6') && format[1] == C('4')) {
          format += 2;
        } else if (n0 == C('3') && format[1] == C('2')) {
          format += 2;
          c.flags &= ~F_INT64;
        } else if (n0 == C('d') || n0 == C('i') || n0 == C('o') || n0 == C('u') ||
                   n0 == C('x') || n0 == C('X')) {
          // left for the conversion
        } else {
          // Not a size after all: "I" is text, and so is what follows.
          return put_one(w, ch) ? format : nullptr;
        }
        break;
      }
      case ST_TYPE:
        return convert(w, c, static_cast<char>(ch), ap) ? format : nullptr;
      default:
        return nullptr;
    }
  }
}

// A narrow "s" into narrow output: no conversion of its bytes, so the
// padding and the text are stored straight.
inline bool fast_string_kind(uint32_t type, const conv_fields &sf) {
  return type == 's' && !(sf.flags & (F_LONG | F_WIDE));
}

bool fast_string(writer<char> &w, const conv_fields &sf, va_list *ap) {
  const char *s = va_arg(*ap, const char *);
  if (s == nullptr) s = "(null)";
  const auto length = static_cast<uint32_t>(bounded_length(s, sf.precision));
  const uint32_t pad = sf.width > length ? sf.width - length : 0;
  const bool left = (sf.flags & F_LEFT) != 0;  // the zero flag is dropped for text
  if (!left && pad != 0 && !put_fill(w, ' ', pad)) return false;
  if (!put_run(w, s, length)) return false;
  return !left || pad == 0 || put_fill(w, ' ', pad);
}

// Literal runs are stored whole; a conversion of the usual shape is parsed
// in straight-line code, any other by the state table. After a conversion
// the table's TYPE state acts as NORMAL, so both go on with a literal run.
template <class C>
int print_engine(writer<C> &w, const C *format, va_list *ap) {
  const uint32_t start = w.room;
  conversion c;
  for (;;) {
    const C *run = format;
    while (*format != 0 && *format != C('%')) ++format;
    const size_t n = (reinterpret_cast<uintptr_t>(format) - reinterpret_cast<uintptr_t>(run)) / sizeof(C);
    if (n != 0 && !put_run(w, run, n)) return -1;
    if (*format == 0) break;
    conv_fields sf;
    if (const C *type = parse_conv(format + 1, sf); type != nullptr) {
      const uint32_t letter = code(*type);
      bool ok;
      if (fast_integer_kind(letter, sf)) {
        ok = fast_integer(w, c, sf, letter, ap);
      } else {
        ok = false;
        bool done = false;
        if constexpr (std::is_same_v<C, char>) {
          if (fast_string_kind(letter, sf)) {
            ok = fast_string(w, sf, ap);
            done = true;
          }
        }
        if (!done) {
          reset(c);
          c.flags = sf.flags;
          c.width = static_cast<int32_t>(sf.width);
          c.precision = sf.precision;
          ok = convert(w, c, static_cast<char>(letter), ap);
        }
      }
      if (!ok) return -1;
      format = type + 1;
    } else {
      format = table_conv(w, c, format, ap);
      if (format == nullptr) return -1;
    }
  }
  return static_cast<int>(start - w.room);
}

template <class C>
int run_engine(basic_print_stream<C> *stream, const C *format, va_list args) {
  if (*format == 0) return 0;
  writer<C> w{stream->pos, stream->count > 0 ? static_cast<uint32_t>(stream->count) : 0u, false};
  va_list ap;
  va_copy(ap, args);
  int r = print_engine(w, format, &ap);
  va_end(ap);
  stream->pos = w.pos;
  stream->count = w.full ? -1 : static_cast<int32_t>(w.room);
  return r;
}

template <class C>
int core(C *dest, size_t dest_size, const C *format, va_list args) {
  writer<C> w{dest, static_cast<uint32_t>(dest_size), false};
  int r = 0;
  if (*format != 0) {
    va_list ap;
    va_copy(ap, args);
    r = print_engine(w, format, &ap);
    va_end(ap);
  }
  if (r < 0) {
    if (w.full) {
      dest[dest_size - 1] = 0;
      return -2;
    }
    dest[0] = 0;
    return -1;
  }
  if (w.room == 0) {  // no room left for the terminator
    dest[dest_size - 1] = 0;
    return -2;
  }
  *w.pos = 0;
  return r;
}

}  // namespace

int print_core(print_stream *stream, const char *format, va_list args) {
  return run_engine(stream, format, args);
}

int wprint_core(wprint_stream *stream, const wchar_t *format, va_list args) {
  return run_engine(stream, format, args);
}

// The conversion text comes from convert_float, built from parsed fields only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
int print_float(char *buffer, size_t size, const char *conv_text, ...) {
  va_list ap;
  va_start(ap, conv_text);
  int r = vsnprintf(buffer, size, conv_text, ap);
  va_end(ap);
  return r;
}
#pragma GCC diagnostic pop

int vsnprintf_core(char *dest, size_t dest_size, const char *format, va_list args) {
  return core(dest, dest_size, format, args);
}

int vswprintf_core(wchar_t *dest, size_t dest_size, const wchar_t *format, va_list args) {
  return core(dest, dest_size, format, args);
}

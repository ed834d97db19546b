// Formatted-output engine: one template serves the narrow and the wide forms.
// The format is parsed by a table-driven state machine; integers, characters
// and strings are converted here, floating-point numbers by the C library.
#include "vellumc/print_engine.h"

#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <array>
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
template <class C>
inline bool put_run(writer<C> &w, const C *src, size_t n) {
  if (n <= w.room) {
    if (n <= 8) {
      for (size_t i = 0; i < n; ++i) w.pos[i] = src[i];
    } else {
      memcpy(w.pos, src, n * sizeof(C));
    }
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
    memset(w.pos, ch, k);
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
bool put_converted(writer<C> &w, conversion &c, bool ascii) {
  const auto length = static_cast<uint32_t>(c.text_length);
  const uint32_t used = length + static_cast<uint32_t>(c.prefix_length);
  const auto width = static_cast<uint32_t>(c.width);
  const uint32_t pad = width > used ? width - used : 0;
  c.padding = static_cast<int32_t>(pad);
  const uint32_t f = c.flags;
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
  const uint32_t type = code(letter);
  uint32_t &f = c.flags;
  if (type == 'd' || type == 'i') {
    f |= F_SIGNED;
  } else if (type == 'o') {
    c.radix = 8;
    if (f & F_ALT) f |= F_FORCE_OCTAL;
  } else if (type == 'x' || type == 'X' || type == 'p') {
    if (type == 'p') {
      f |= F_POINTER | F_INT64 | F_ALT;
      c.precision = 0;
    }
    c.digits = type == 'X' ? kUpperDigits : kLowerDigits;
    c.radix = 16;
    if (f & F_ALT) {
      c.prefix[0] = '0';
      c.prefix[1] = c.digits[16];
      c.prefix_length = 2;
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
    c.prefix_length = 0;
  } else if (c.radix == 10) {
    p = decimal_digits(end, v);
  } else if (c.radix == 16) {
    for (; v != 0; v >>= 4) *--p = c.digits[v & 15];
  } else {
    for (; v != 0; v >>= 3) *--p = static_cast<char>('0' + (v & 7));
  }
  int32_t precision = c.precision;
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
      c.prefix[0] = sign;
      c.prefix_length = 1;
    }
  }
  c.text = p;
  c.text_length = static_cast<int32_t>(length);
  if ((f & F_POINTER) && length == 0) {
    c.text = "(nil)";
    c.text_length = 5;
    f &= ~F_ZERO;
  }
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

template <class C>
int print_engine(writer<C> &w, const C *format, va_list *ap) {
  const uint32_t start = w.room;
  conversion c;
  reset(c);
  uint8_t state = ST_NORMAL;
  for (;;) {
    const C ch = *format;
    if (ch == 0) break;
    ++format;
    const uint8_t previous = state;
    state = kNext[class_of(ch)][previous];
    switch (static_cast<unsigned>(state)) {
      case ST_NORMAL: {
        // Once in NORMAL, everything up to the next "%" is literal text.
        const C *run = format - 1;
        size_t n = 1;
        for (; *format != 0 && *format != C('%'); ++format) ++n;
        if (!put_run(w, run, n)) return -1;
        break;
      }
      case ST_PERCENT:
        reset(c);
        break;
      case ST_FLAG:
        c.flags |= kFlagBits[code(ch)];  // ASCII: its class says so
        break;
      case ST_WIDTH:
        if (ch == C('*')) {
          c.width_from_arg = 1;
          if (!star_value(ap, true, c, c.width)) return -1;
        } else if (!c.width_from_arg) {
          const auto digit = static_cast<uint32_t>(ch) - '0';
          if (previous != ST_WIDTH) {
            c.width = static_cast<int32_t>(digit);
          } else {
            if (c.width > kMaxDigitsSoFar) return -1;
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
          if (!star_value(ap, false, c, c.precision)) return -1;
        } else if (!c.precision_from_arg) {
          if (c.precision > kMaxDigitsSoFar) return -1;
          const auto digit = static_cast<uint32_t>(ch) - '0';
          c.precision = static_cast<int32_t>(static_cast<uint32_t>(c.precision) * 10 + digit);
        }
        break;
      case ST_SIZE:
        {
          const uint32_t k = code(ch);  // ASCII: its class says so
          if (k == 'h') {
            c.flags |= (c.flags & F_SHORT) ? F_CHAR : F_SHORT;
          } else if (k == 'l') {
            c.flags |= (c.flags & F_LONG) ? F_64 : F_LONG;
          } else if (k == 'I') {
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
              // Not a size after all: "I" is text.
              if (!put_one(w, ch)) return -1;
              state = ST_NORMAL;
            }
          } else {
            c.flags |= kFlagBits[k];  // "N" sets nothing
          }
        }
        break;
      case ST_TYPE:
        if (!convert(w, c, static_cast<char>(ch), ap)) return -1;
        break;
      default:
        return -1;
    }
  }
  if (state != ST_NORMAL && state != ST_TYPE) return -1;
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

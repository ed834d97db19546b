// The formatted-input engine: one template over the character type runs a
// scanf-style format over a scan_stream. Narrow and wide differ only in the
// traits below and in how a character is stored into the other width.
#include "vellumc/scan_internal.h"
#include "vellumc/vellumc.h"

#include <ctype.h>
#include <limits.h>
#include <locale.h>
#include <stdlib.h>
#include <wctype.h>

#include <array>

namespace {

// Longest float text kept on the stack, and the most the heap may hold.
constexpr size_t SCAN_FLOAT_AREA = 350;
constexpr uint64_t SCAN_FLOAT_MAX_BYTES = 214748360;
constexpr uint32_t SCAN_WIDTH_LIMIT = 21474836;  // one more digit would overflow
constexpr size_t WSCAN_SET_BYTES = 65536 / 8;

struct scan_spec {
  int32_t ch;           // last character read, SCAN_EOF at end of input
  uint64_t char_count;  // characters consumed in the call (stored by %n)
  void *dest;
  uint64_t room;       // elements still free in a string destination
  uint64_t number64;   // accumulator of the 64-bit path
  uint64_t number;     // accumulator of the narrow path
  int32_t num_width;   // -1 hh, 0 h, 1 none, 2 l, 3 ll L j q t z
  uint32_t int64_arg;
  uint32_t negative;
  uint32_t beyond_max;
  uint32_t digits_seen;
  uint32_t width;  // never below 0: tested before every decrement
  uint32_t width_given;
  uint32_t conversion;
  uint32_t written_conversion;
  int8_t wide;         // -1 narrow destination, 1 wide, 0 not decided
  uint8_t suppress;
};

template <class Ch>
struct scan_float_buf {
  uint64_t capacity;  // elements
  uint64_t length;
  Ch *buf;
  Ch *heap;
};

template <class Ch>
struct scan_traits;

// The locale decides white space beyond ASCII only; the ASCII test is
// inline because every literal of a format goes through it.
bool ascii_space(int32_t c) { return c == ' ' || (c >= 9 && c <= 13); }

template <>
struct scan_traits<char> {
  static int32_t fmt(const char *f) { return static_cast<unsigned char>(*f); }
  static bool is_space(int32_t c) { return c < 0x80 ? ascii_space(c) : isspace(c) != 0; }
  static constexpr bool wide_engine = false;
};

template <>
struct scan_traits<wchar_t> {
  static int32_t fmt(const wchar_t *f) { return static_cast<int32_t>(*f); }
  static bool is_space(int32_t c) {
    if (c >= 0 && c < 0x80) return ascii_space(c);
    return c != SCAN_EOF && iswspace(static_cast<wint_t>(c)) != 0;
  }
  static constexpr bool wide_engine = true;
};

bool is_dec(int32_t c) { return c >= '0' && c <= '9'; }
bool is_hex(int32_t c) { return is_dec(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }
unsigned hex_value(int32_t c) {
  return is_dec(c) ? static_cast<unsigned>(c - '0') : static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

// Digit steps: overflow of 64 bits sets beyond_max, the value goes on
// modulo 2^64 (unsigned arithmetic, no trap).
template <unsigned Base, bool Wide64>
void scan_digit(scan_spec *sp, unsigned digit) {
  uint64_t &v = Wide64 ? sp->number64 : sp->number;
  constexpr uint64_t limit = UINT64_MAX / Base;
  if (v > limit || (Base == 10 && v == limit && digit > 5)) sp->beyond_max = 1;
  v = v * Base + digit;
}

constexpr uint64_t TOP_BIT = 0x8000000000000000ULL;

bool scan_signed(const scan_spec *sp) {
  return sp->written_conversion == 'd' || sp->written_conversion == 'i';
}

void scan_finish_num64(scan_spec *sp, unsigned) {
  uint64_t m = sp->number64;
  if (scan_signed(sp)) {
    if (sp->negative)
      sp->number64 = (m > TOP_BIT || sp->beyond_max) ? TOP_BIT : 0 - m;
    else
      sp->number64 = (m >= TOP_BIT || sp->beyond_max) ? TOP_BIT - 1 : m;
  } else if (sp->beyond_max) {
    sp->number64 = UINT64_MAX;
  } else if (sp->negative) {
    sp->number64 = 0 - m;
  }
}

void scan_finish_num(scan_spec *sp, unsigned) {
  uint64_t m = sp->number;
  uint64_t r;
  bool sgn = scan_signed(sp);
  if (sp->num_width >= 1) {  // int
    uint32_t low_neg = 0U - static_cast<uint32_t>(m);
    if (sgn && sp->negative)
      r = sp->beyond_max ? 0 : (m <= TOP_BIT ? low_neg : 0);
    else if (sgn)
      r = (sp->beyond_max || m >= TOP_BIT) ? UINT64_MAX : m;
    else if (sp->negative)
      r = sp->beyond_max ? UINT64_MAX : (m <= 0x100000000ULL ? low_neg : 0xffffffffULL);
    else
      r = sp->beyond_max ? 0xffffffffULL : m;
  } else {  // short, char
    if (sgn && sp->negative)
      r = sp->beyond_max ? 0 : (m > TOP_BIT ? TOP_BIT : 0 - m);
    else if (sgn)
      r = sp->beyond_max ? UINT64_MAX : (m >= TOP_BIT ? TOP_BIT - 1 : m);
    else if (sp->negative)
      r = sp->beyond_max ? UINT64_MAX : 0 - m;
    else
      r = sp->beyond_max ? UINT64_MAX : m;
  }
  sp->number = r;
}

using scan_num_op = void (*)(scan_spec *, unsigned);
// Slot = base slot + int64 argument: hex 0, octal 2, decimal 4, finish 6.
constexpr scan_num_op scan_num_ops[8] = {
    scan_digit<16, false>, scan_digit<16, true>, scan_digit<8, false>, scan_digit<8, true>,
    scan_digit<10, false>, scan_digit<10, true>, scan_finish_num,      scan_finish_num64};
constexpr unsigned SLOT_HEX = 0, SLOT_OCT = 2, SLOT_DEC = 4, SLOT_FINISH = 6;

locale_t scan_c_locale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

template <class Ch>
struct scan_call {
  scan_stream *in;
  scan_spec sp;
  va_list ap;
  unsigned assigned;  // bounded by the format's length; unsigned: no trap check
  unsigned done;
  bool format_error;
  bool arg_error;
  bool too_long;  // an unmeasured input string turned out over-long
  scan_float_buf<Ch> fb;
  uint8_t *wide_set;  // wide engine scan set, taken at the first %[
  Ch area[SCAN_FLOAT_AREA];
};

template <class Ch>
int32_t next(scan_call<Ch> &c) {
  c.sp.ch = scan_get_char<Ch>(c.in, &c.sp.char_count);
  return c.sp.ch;
}

template <class Ch>
void back(scan_call<Ch> &c, int32_t ch) {
  scan_unget_char_fast<Ch>(ch, c.in, &c.sp.char_count);
}

// Field by field: a whole-record clear costs more than the conversion of a
// short field.
void scan_reset_spec(scan_spec &sp) {
  sp.dest = nullptr;
  sp.room = 0;
  sp.number64 = 0;
  sp.number = 0;
  sp.num_width = 1;
  sp.int64_arg = 0;
  sp.negative = 0;
  sp.beyond_max = 0;
  sp.digits_seen = 0;
  sp.width = 0;
  sp.width_given = 0;
  sp.conversion = 0;
  sp.written_conversion = 0;
  sp.wide = 0;
  sp.suppress = 0;
}

bool width_left(const scan_spec &sp) { return !sp.width_given || sp.width > 0; }
void use_width(scan_spec &sp) {
  if (sp.width_given) --sp.width;
}

template <class Ch>
int scan_parse_qualifiers(const Ch **fp, scan_spec *sp) {
  const Ch *f = *fp;
  for (;;) {
    while (*f >= '0' && *f <= '9') {
      if (sp->width > SCAN_WIDTH_LIMIT) {
        *fp = f;
        return -1;
      }
      sp->width = sp->width * 10 + static_cast<uint32_t>(*f - '0');
      sp->width_given = 1;
      ++f;
    }
    switch (*f) {
      case '*':
        sp->suppress = 1;
        break;
      case 'N':
        break;
      case 'h':
        // -1 and below all mean char; the step is done unsigned, without
        // a trap check.
        if (sp->num_width > -1)
          sp->num_width = static_cast<int32_t>(static_cast<uint32_t>(sp->num_width) - 1U);
        sp->wide = -1;
        break;
      case 'l':
        sp->int64_arg = 1;
        if (f[1] == 'l') {
          ++f;
          sp->num_width = 3;
        } else {
          sp->num_width = 2;
          sp->wide = 1;
        }
        break;
      case 'L':
      case 'j':
      case 'q':
      case 't':
      case 'z':
        sp->num_width = 3;
        sp->int64_arg = 1;
        break;
      case 'w':
        sp->wide = 1;
        break;
      case 'I':
        if (f[1] == '6' && f[2] == '4') {
          f += 2;
          sp->int64_arg = 1;
          break;
        }
        if (f[1] == '3' && f[2] == '2') {
          f += 2;
          break;
        }
        sp->int64_arg = 1;
        if (f[1] == 'd' || f[1] == 'i' || f[1] == 'o' || f[1] == 'u' || f[1] == 'x' ||
            f[1] == 'X')
          break;
        *fp = f;  // a lone I converts as i
        return 0;
      default:
        *fp = f;
        return 0;
    }
    ++f;
  }
}

// Stores a value of the width the size letters asked for.
void store_int(void *dest, uint64_t v, int32_t num_width, bool as64) {
  if (as64 || num_width >= 2)
    *static_cast<uint64_t *>(dest) = v;
  else if (num_width == 1)
    *static_cast<uint32_t *>(dest) = static_cast<uint32_t>(v);
  else if (num_width == 0)
    *static_cast<uint16_t *>(dest) = static_cast<uint16_t>(v);
  else
    *static_cast<uint8_t *>(dest) = static_cast<uint8_t>(v);
}

// Field results: keep going, or end the call.
enum { FIELD_NEXT = 0, FIELD_END = 1, FIELD_STORE = 2 };

// A suppressed field is done; a stored one takes its pointer first.
template <class Ch>
int scan_take_dest(scan_call<Ch> &c, void **dest) {
  if (c.sp.suppress) {
    ++c.done;
    return FIELD_NEXT;
  }
  *dest = va_arg(c.ap, void *);
  if (*dest == nullptr) {
    c.arg_error = true;
    return FIELD_END;
  }
  if (!scan_string_fits(c.in)) {
    c.too_long = true;
    return FIELD_END;
  }
  return FIELD_STORE;
}

template <class Ch>
int scan_percent_n(scan_call<Ch> &c) {
  void *dest = nullptr;
  if (int t = scan_take_dest(c, &dest); t != FIELD_STORE) return t;
  store_int(dest, c.sp.char_count, c.sp.num_width, false);
  ++c.done;
  return FIELD_NEXT;
}

// A string read in place: the position, the characters taken and the last
// character seen are locals of the field and go back to the stream once.
// look() is reading a character and giving it back, look() then take() is
// reading it; the last character seen is what the engine keeps as ch.
template <class Ch>
struct string_cursor {
  const unsigned char *pos;
  uint64_t left;
  uint64_t taken;
  int32_t last;
  bool end_found;

  int32_t look() {
    int32_t ch = SCAN_EOF;
    if (left >= sizeof(Ch)) {
      if constexpr (sizeof(Ch) == 1) {
        ch = *pos;
      } else {
        wchar_t w;
        memcpy(&w, pos, sizeof w);
        ch = static_cast<int32_t>(w);
      }
      if (ch == 0) {
        end_found = true;  // the terminator
        ch = SCAN_EOF;
      }
    }
    last = ch;
    return ch;
  }
  void take() {
    pos += sizeof(Ch);
    left -= sizeof(Ch);
    ++taken;
  }
};

template <class Ch>
string_cursor<Ch> open_cursor(const scan_call<Ch> &c) {
  return {c.in->position, c.in->count, 0, c.sp.ch, false};
}

template <class Ch>
void close_cursor(scan_call<Ch> &c, const string_cursor<Ch> &k) {
  scan_stream *in = c.in;
  in->position = k.pos;
  in->count = k.left;
  in->consumed += k.taken * sizeof(Ch);
  if (k.end_found) in->kind &= ~SCAN_KIND_UNMEASURED;
  c.sp.char_count += k.taken;
  c.sp.ch = k.last;
}

// The value of each character as a digit of any base up to 16; 0xff for
// characters that are no digit.
constexpr std::array<uint8_t, 256> make_digit_values() {
  std::array<uint8_t, 256> t{};
  for (auto &x : t) x = 0xff;
  for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<uint8_t>(i);
  for (int i = 0; i < 6; ++i) {
    t['a' + i] = static_cast<uint8_t>(10 + i);
    t['A' + i] = static_cast<uint8_t>(10 + i);
  }
  return t;
}
constexpr std::array<uint8_t, 256> kDigitValues = make_digit_values();

// Digits of one base into v, with the digit operations' overflow rule.
template <unsigned Base, class Ch>
void string_digits(string_cursor<Ch> &k, scan_spec &sp, uint64_t &v) {
  constexpr uint64_t limit = UINT64_MAX / Base;
  uint32_t width = sp.width;
  const bool given = sp.width_given != 0;
  uint32_t beyond = sp.beyond_max;
  const uint64_t before = k.taken;
  while (!given || width > 0) {
    const auto u = static_cast<uint32_t>(k.look());  // end of input: above 255
    if (u > 255) break;
    const unsigned digit = kDigitValues[u];
    if (digit >= Base) break;
    if (v > limit || (Base == 10 && v == limit && digit > 5)) beyond = 1;
    v = v * Base + digit;
    k.take();
    if (given) --width;
  }
  sp.width = width;
  sp.beyond_max = beyond;
  if (k.taken != before) sp.digits_seen = 1;
}

// An integer field on the cursor, after the main loop has skipped white
// space before it and found input: the steps of scan_integer.
template <class Ch>
int string_integer(scan_call<Ch> &c, string_cursor<Ch> &k) {
  scan_spec &sp = c.sp;
  int32_t ch = k.last;  // the field's first character, looked at
  if (ch == '+' || ch == '-') {
    sp.negative = ch == '-';
    k.take();
    use_width(sp);
  }
  const bool was_i = sp.conversion == 'i';
  if (was_i) sp.conversion = 'd';
  bool complete = false;
  if ((was_i || sp.conversion == 'x') && width_left(sp)) {
    if (k.look() == '0') {
      k.take();
      use_width(sp);
      if (!width_left(sp)) {
        complete = true;  // "0" filled the width
      } else {
        ch = k.look();
        if (ch == 'x' || ch == 'X') {
          sp.conversion = 'x';
          k.take();
          use_width(sp);
        } else {
          sp.digits_seen = 1;
          if (was_i) sp.conversion = 'o';
        }
      }
    }
  }
  if (!complete) {
    uint64_t value = 0;  // the accumulators start at 0 and the "0" prefix adds nothing
    if (sp.conversion == 'x')
      string_digits<16>(k, sp, value);
    else if (sp.conversion == 'o')
      string_digits<8>(k, sp, value);
    else
      string_digits<10>(k, sp, value);
    if (sp.int64_arg)
      sp.number64 = value;
    else
      sp.number = value;
  }
  // Neither negative nor past the limits: every finish rule keeps the value.
  const uint64_t m = sp.int64_arg ? sp.number64 : sp.number;
  if (sp.negative || sp.beyond_max || m >= TOP_BIT) {
    if (sp.int64_arg)
      scan_finish_num64(&sp, 0);
    else
      scan_finish_num(&sp, 0);
  }
  if (!sp.digits_seen && !complete) return FIELD_END;
  void *dest = va_arg(c.ap, void *);
  if (dest == nullptr) {
    c.arg_error = true;
    return FIELD_END;
  }
  if (!scan_string_fits_at(c.in, k.pos, k.left, k.end_found)) {
    c.too_long = true;
    return FIELD_END;
  }
  if (sp.int64_arg)
    store_int(dest, sp.number64, 3, true);
  else
    store_int(dest, sp.number, sp.num_width, false);
  ++c.assigned;
  ++c.done;
  return FIELD_NEXT;
}

enum { LANE_GENERAL = 0, LANE_END = 1 };

// A string input in one pass with the position in locals: literal
// characters, white space, and integer conversions of the usual shape
// ("d", "i", "o", "u", "x" with a width and h, hh, l or ll), each by the
// same steps as the main loop, scan_parse_qualifiers and scan_integer.
// Anything else is left to the main loop from its "%" (LANE_GENERAL, also
// at the end of the format); LANE_END: the call ends here.
template <class Ch>
int string_lane(scan_call<Ch> &c, const Ch *&f) {
  using T = scan_traits<Ch>;
  string_cursor<Ch> k = open_cursor(c);
  int result = LANE_GENERAL;
  for (;;) {
    const int32_t fc = T::fmt(f);
    if (fc == 0) break;
    if (T::is_space(fc)) {
      while (T::is_space(k.look())) k.take();
      while (T::is_space(T::fmt(f))) ++f;
      continue;
    }
    if (fc != '%') {
      if (k.look() != fc) {
        result = LANE_END;
        break;
      }
      k.take();
      ++f;
      continue;
    }
    const Ch *g = f + 1;
    uint32_t width = 0;
    bool given = false;
    for (int32_t d; (d = T::fmt(g)) >= '0' && d <= '9'; ++g) {
      if (width > SCAN_WIDTH_LIMIT) break;  // the main loop reports it
      width = width * 10 + static_cast<uint32_t>(d - '0');
      given = true;
    }
    int32_t num_width = 1;
    uint32_t int64_arg = 0;
    int8_t wide = -1;
    if (T::fmt(g) == 'h') {
      ++g;
      num_width = 0;
      if (T::fmt(g) == 'h') {
        ++g;
        num_width = -1;
      }
    } else if (T::fmt(g) == 'l') {
      ++g;
      int64_arg = 1;
      if (T::fmt(g) == 'l') {
        ++g;
        num_width = 3;
      } else {
        num_width = 2;
        wide = 1;
      }
    }
    const int32_t letter = T::fmt(g);
    if (!(letter == 'x' || letter == 'd' || letter == 'u' || letter == 'o' || letter == 'i') ||
        (given && width == 0))
      break;
    f = g + 1;
    scan_reset_spec(c.sp);
    scan_spec &sp = c.sp;
    sp.width = width;
    sp.width_given = given;
    sp.num_width = num_width;
    sp.int64_arg = int64_arg;
    sp.wide = wide;
    sp.conversion = sp.written_conversion = static_cast<uint32_t>(letter);
    int32_t first = k.look();
    while (T::is_space(first)) {
      k.take();
      first = k.look();
    }
    if (first == SCAN_EOF || string_integer(c, k) != FIELD_NEXT) {
      result = LANE_END;
      break;
    }
  }
  close_cursor(c, k);
  return result;
}

template <class Ch>
int scan_integer(scan_call<Ch> &c, int32_t first) {
  scan_spec &sp = c.sp;
  back(c, first);
  if (sp.conversion == 'p') {
    sp.num_width = 1;
    sp.int64_arg = 1;
  }
  int32_t ch = next(c);
  if (ch == '+' || ch == '-') {
    sp.negative = ch == '-';
    use_width(sp);
  } else {
    back(c, ch);
  }
  bool was_i = sp.conversion == 'i';
  if (was_i) sp.conversion = 'd';
  bool complete = false;
  if ((was_i || sp.conversion == 'x') && width_left(sp)) {
    ch = next(c);
    if (ch == '0') {
      use_width(sp);
      if (!width_left(sp)) {
        complete = true;  // "0" filled the width
      } else {
        ch = next(c);
        if (ch == 'x' || ch == 'X') {
          sp.conversion = 'x';
          use_width(sp);
        } else {
          back(c, ch);
          sp.digits_seen = 1;
          if (was_i) sp.conversion = 'o';
        }
      }
    } else {
      back(c, ch);
    }
  }
  if (!complete) {
    bool hex = sp.conversion == 'x' || sp.conversion == 'p';
    unsigned slot = hex ? SLOT_HEX : (sp.conversion == 'o' ? SLOT_OCT : SLOT_DEC);
    scan_num_op op = scan_num_ops[slot + sp.int64_arg];
    while (width_left(sp)) {
      ch = next(c);
      bool fits = hex ? is_hex(ch) : (is_dec(ch) && (slot != SLOT_OCT || ch <= '7'));
      if (!fits) {
        back(c, ch);
        break;
      }
      op(&sp, hex_value(ch));
      use_width(sp);
      sp.digits_seen = 1;
    }
  }
  scan_num_ops[SLOT_FINISH + sp.int64_arg](&sp, 0);
  if (!sp.digits_seen && !complete) return FIELD_END;
  void *dest = nullptr;
  if (int t = scan_take_dest(c, &dest); t != FIELD_STORE) return t;
  if (sp.int64_arg)
    store_int(dest, sp.number64, 3, true);
  else
    store_int(dest, sp.number, sp.num_width, false);
  ++c.assigned;
  ++c.done;
  return FIELD_NEXT;
}

// Builds the scan set from the format after "[" into bits (one per
// character below `limit`); returns false when the set is not closed.
template <class Ch>
bool scan_build_set(const Ch **fp, uint8_t *bits, uint32_t limit, bool *reverse) {
  const Ch *f = *fp;
  auto add = [&](uint32_t v) {
    if (v < limit) bits[v >> 3] = static_cast<uint8_t>(bits[v >> 3] | (1U << (v & 7)));
  };
  auto val = [](Ch x) {
    if constexpr (sizeof(Ch) == 1)
      return static_cast<uint32_t>(static_cast<unsigned char>(x));
    else
      return static_cast<uint32_t>(x);
  };
  *reverse = false;
  if (*f == '^') {
    *reverse = true;
    ++f;
  }
  bool have_prev = false;
  uint32_t prev = 0;
  if (*f == ']') {
    add(']');
    have_prev = true;
    prev = ']';
    ++f;
  }
  for (;;) {
    if (*f == 0) {
      *fp = f;
      return false;
    }
    if (*f == ']') {
      *fp = f + 1;
      return true;
    }
    if (*f == '-' && have_prev && f[1] != ']' && f[1] != 0) {
      uint32_t hi = val(f[1]);
      if (hi >= prev) {
        // Members beyond the set's block are left out.
        uint32_t top = hi < limit ? hi : limit - 1;
        for (uint32_t v = prev; v <= top && prev < limit; ++v) add(v);
      } else {
        add('-');
        add(hi);
      }
      have_prev = false;
      f += 2;
      continue;
    }
    prev = val(*f);
    have_prev = true;
    add(prev);
    ++f;
  }
}

// Narrow engine, wide destination: one (possibly multibyte) character.
wchar_t scan_widen(scan_call<char> &c, int32_t first) {
  char bytes[8];
  bytes[0] = static_cast<char>(first);
  size_t n = 1;
  size_t limit = MB_CUR_MAX < 6 ? MB_CUR_MAX : 6;
  for (;;) {
    mbstate_t st{};
    wchar_t wc = 0;
    size_t r = mbrtowc(&wc, bytes, n, &st);
    if (r <= n) return r == 0 ? L'\0' : wc;
    if (first < 0x80 || n >= limit) return L'?';
    int32_t more = next(c);
    if (more == SCAN_EOF) return L'?';
    bytes[n++] = static_cast<char>(more);
  }
}

template <class Ch>
void terminate_first(const scan_spec &sp, void *dest) {
  if (sp.wide > 0)
    *static_cast<wchar_t *>(dest) = L'\0';
  else
    *static_cast<char *>(dest) = '\0';
}

template <class Ch>
int scan_string(scan_call<Ch> &c, int32_t first, const Ch **fp) {
  scan_spec &sp = c.sp;
  back(c, first);
  if (!scan_string_fits(c.in)) {
    c.too_long = true;
    return FIELD_END;
  }
  if (!sp.suppress) {
    sp.dest = va_arg(c.ap, void *);
    unsigned size = va_arg(c.ap, unsigned);
    if (sp.dest == nullptr) {
      c.arg_error = true;
      return FIELD_END;
    }
    if (size == 0 || (sp.wide < 0 && size > 0x7fffffffU) || (sp.wide > 0 && (size & 0xe0000000U)))
      return FIELD_END;
    sp.room = sp.conversion == 'c' ? size : size - 1;
  }
  uint8_t narrow_set[32];
  uint8_t *set = narrow_set;
  uint32_t set_limit = 256;
  bool reverse = false;
  if (sp.conversion == '{') {
    if (scan_traits<Ch>::fmt(*fp - 1) == '{') return FIELD_END;
    if constexpr (scan_traits<Ch>::wide_engine) {
      if (c.wide_set == nullptr) {
        c.wide_set = static_cast<uint8_t *>(malloc(WSCAN_SET_BYTES));
        if (c.wide_set == nullptr) return FIELD_END;
      }
      set = c.wide_set;
      set_limit = 65536;
    }
    memset(set, 0, set_limit / 8);
    if (!scan_build_set(fp, set, set_limit, &reverse)) {
      if (!sp.suppress) terminate_first<Ch>(sp, sp.dest);
      return FIELD_END;
    }
  }
  uint64_t stored = 0;
  bool took = false;
  for (;;) {
    if (sp.width_given) {
      if (sp.width == 0) break;
      --sp.width;
    }
    int32_t ch = next(c);
    if (ch == SCAN_EOF) break;
    bool accept;
    if (sp.conversion == 'c') {
      accept = true;
    } else if (sp.conversion == 's') {
      accept = !(ch == ' ' || (ch >= 9 && ch <= 13));
    } else {
      uint32_t u = static_cast<uint32_t>(ch);
      accept = u < set_limit && (((set[u >> 3] >> (u & 7)) & 1) != 0) != reverse;
    }
    if (!accept) {
      back(c, ch);
      break;
    }
    if (sp.suppress) {
      took = true;
      continue;
    }
    if (sp.room == 0) {
      terminate_first<Ch>(sp, sp.dest);
      return FIELD_END;
    }
    if (sp.wide > 0) {
      wchar_t wc;
      if constexpr (scan_traits<Ch>::wide_engine)
        wc = static_cast<wchar_t>(ch);
      else
        wc = scan_widen(c, ch);
      static_cast<wchar_t *>(sp.dest)[stored++] = wc;
      --sp.room;
    } else if constexpr (scan_traits<Ch>::wide_engine) {
      char mb[32];
      mbstate_t st{};
      size_t r = wcrtomb(mb, static_cast<wchar_t>(ch), &st);
      if (r == static_cast<size_t>(-1) || r < 1 || r > 17) continue;  // dropped
      if (r > sp.room) {
        terminate_first<Ch>(sp, sp.dest);
        return FIELD_END;
      }
      char *d = static_cast<char *>(sp.dest) + stored;
      if (memcpy_s(d, static_cast<size_t>(sp.room), mb, r) != VELLUMC_OK) return FIELD_END;
      stored += r;
      sp.room -= r;
    } else {
      static_cast<char *>(sp.dest)[stored++] = static_cast<char>(ch);
      --sp.room;
    }
  }
  if (sp.suppress) {
    if (!took) return FIELD_END;
    ++c.done;
    return FIELD_NEXT;
  }
  if (stored == 0) return FIELD_END;
  if (sp.conversion != 'c') {
    if (sp.wide > 0)
      static_cast<wchar_t *>(sp.dest)[stored] = L'\0';
    else
      static_cast<char *>(sp.dest)[stored] = '\0';
  }
  ++c.assigned;
  ++c.done;
  return FIELD_NEXT;
}

// Doubles the float text buffer once it is full; -1 when it cannot grow.
template <class Ch>
int scan_grow_float_buf(scan_float_buf<Ch> &fb) {
  if (fb.length < fb.capacity) return 0;
  uint64_t cap = 2 * fb.capacity + 1;
  if (cap * sizeof(Ch) > SCAN_FLOAT_MAX_BYTES) return -1;
  size_t bytes = static_cast<size_t>(cap * sizeof(Ch));
  Ch *nb = static_cast<Ch *>(malloc(bytes));
  if (nb == nullptr) return -1;
  size_t old_bytes = static_cast<size_t>(fb.capacity * sizeof(Ch));
  if (memcpy_s(nb, bytes, fb.buf, static_cast<size_t>(fb.length * sizeof(Ch))) != VELLUMC_OK ||
      memset_s(fb.buf, old_bytes, 0, old_bytes) != VELLUMC_OK) {
    free(nb);
    return -1;
  }
  free(fb.heap);
  fb.heap = nb;
  fb.buf = nb;
  fb.capacity = cap;
  return 0;
}

template <class Ch>
bool float_append(scan_call<Ch> &c, char v) {
  c.fb.buf[c.fb.length++] = static_cast<Ch>(v);
  return scan_grow_float_buf(c.fb) == 0;
}

// Optional sign; false when the text buffer could not grow.
template <class Ch>
bool scan_float_sign(scan_call<Ch> &c) {
  if (!width_left(c.sp)) return true;
  int32_t ch = next(c);
  if (ch == '+' || ch == '-') {
    use_width(c.sp);
    return ch == '+' || float_append(c, '-');
  }
  back(c, ch);
  return true;
}

template <class Ch>
bool scan_float_digits(scan_call<Ch> &c) {
  while (width_left(c.sp)) {
    int32_t ch = next(c);
    if (!is_dec(ch)) {
      back(c, ch);
      break;
    }
    c.sp.digits_seen = 1;
    use_width(c.sp);
    if (!float_append(c, static_cast<char>(ch))) return false;
  }
  return true;
}

template <class Ch>
bool scan_float_text(scan_call<Ch> &c) {
  if (!scan_float_sign(c) || !scan_float_digits(c)) return false;
  if (width_left(c.sp)) {
    int32_t ch = next(c);
    if (ch == '.') {
      use_width(c.sp);
      if (!float_append(c, '.') || !scan_float_digits(c)) return false;
    } else {
      back(c, ch);
    }
  }
  if (c.sp.digits_seen && width_left(c.sp)) {
    int32_t ch = next(c);
    if (ch == 'e' || ch == 'E') {
      use_width(c.sp);
      if (!float_append(c, 'e') || !scan_float_sign(c) || !scan_float_digits(c)) return false;
    } else {
      back(c, ch);
    }
  }
  c.fb.buf[c.fb.length] = 0;
  return true;
}

// Converts the collected text; false when no character converts. A float
// is read with strtof so that it is rounded once.
bool scan_convert_float(const char *text, void *dest, int32_t num_width) {
  locale_t loc = scan_c_locale();
  char *end = nullptr;
  if (num_width >= 3) {
    long double v = loc ? strtold_l(text, &end, loc) : strtold(text, &end);
    if (end == text) return false;
    *static_cast<long double *>(dest) = v;
  } else if (num_width == 2) {
    double v = loc ? strtod_l(text, &end, loc) : strtod(text, &end);
    if (end == text) return false;
    *static_cast<double *>(dest) = v;
  } else {
    float v = loc ? strtof_l(text, &end, loc) : strtof(text, &end);
    if (end == text) return false;
    *static_cast<float *>(dest) = v;
  }
  return true;
}

template <class Ch>
int scan_float(scan_call<Ch> &c, int32_t first) {
  back(c, first);
  c.fb.length = 0;
  if (!scan_float_text(c) || !c.sp.digits_seen) return FIELD_END;
  void *dest = nullptr;
  if (int t = scan_take_dest(c, &dest); t != FIELD_STORE) return t;
  bool ok;
  if constexpr (scan_traits<Ch>::wide_engine) {
    // The text holds only ASCII digits, '.', 'e' and '-'.
    size_t n = static_cast<size_t>(c.fb.length);
    char *text = static_cast<char *>(malloc(n + 1));
    if (text == nullptr) return FIELD_END;
    for (size_t i = 0; i <= n; ++i) text[i] = static_cast<char>(c.fb.buf[i]);
    ok = scan_convert_float(text, dest, c.sp.num_width);
    free(text);
  } else {
    ok = scan_convert_float(c.fb.buf, dest, c.sp.num_width);
  }
  if (!ok) return FIELD_END;
  ++c.assigned;
  ++c.done;
  return FIELD_NEXT;
}

template <class Ch>
int scan_finish(scan_call<Ch> &c, bool float_used) {
  if (float_used) {
    if (memset_s(c.area, sizeof c.area, 0, sizeof c.area) != VELLUMC_OK) c.assigned = 0;
  }
  if (c.fb.heap != nullptr) {
    size_t bytes = static_cast<size_t>(c.fb.capacity * sizeof(Ch));
    if (memset_s(c.fb.heap, bytes, 0, bytes) != VELLUMC_OK) c.assigned = 0;
    free(c.fb.heap);
    c.fb.heap = nullptr;
  }
  if (c.wide_set != nullptr) {
    free(c.wide_set);
    c.wide_set = nullptr;
  }
  if (c.in->buffer != nullptr) scan_stream_end(c.in);
  va_end(c.ap);
  if (c.too_long || !scan_string_fits(c.in)) return SCAN_TOO_LONG;
  int assigned = static_cast<int>(c.assigned);
  if (c.sp.ch == SCAN_EOF) return (c.assigned != 0 || c.done != 0) ? assigned : -1;
  if (c.format_error || c.arg_error) return -2;
  return assigned;
}

template <class Ch>
int scan_core_t(scan_stream *stream, const Ch *format, va_list args) {
  using T = scan_traits<Ch>;
  scan_call<Ch> c;
  c.in = stream;
  c.sp.ch = 0;
  c.sp.char_count = 0;
  scan_reset_spec(c.sp);  // field by field: a block clear starts slowly
  c.assigned = 0;
  c.done = 0;
  c.format_error = false;
  c.arg_error = false;
  c.too_long = false;
  c.fb.capacity = SCAN_FLOAT_AREA;
  c.fb.length = 0;
  c.fb.buf = c.area;
  c.fb.heap = nullptr;
  c.wide_set = nullptr;
  va_copy(c.ap, args);
  bool float_used = false;
  const Ch *f = format;
  const bool lane = (c.in->kind & SCAN_KIND_STRING) != 0;
  for (;;) {
    if (lane && string_lane(c, f) == LANE_END) break;
    int32_t fc = T::fmt(f);
    if (fc == 0) break;
    if (T::is_space(fc)) {
      for (;;) {
        int32_t ch = next(c);
        if (ch == SCAN_EOF) break;
        if (!T::is_space(ch)) {
          back(c, ch);
          break;
        }
      }
      while (T::is_space(T::fmt(f))) ++f;
      continue;
    }
    if (fc != '%') {
      if constexpr (sizeof(Ch) == 1) {
        // A run of literals against a string, byte by byte: most formats
        // of the tool are mostly literal text.
        if (c.in->kind & SCAN_KIND_STRING) {
          const unsigned char *p = c.in->position;
          uint64_t left = c.in->count;
          while (left != 0 && *p == static_cast<unsigned char>(*f) && *f != '\0' && *f != '%' &&
                 !T::is_space(T::fmt(f))) {
            ++p;
            ++f;
            --left;
          }
          uint64_t used = c.in->count - left;
          if (used != 0) {
            c.in->position = p;
            c.in->count = left;
            c.in->consumed += used;
            c.sp.char_count += used;
            c.sp.ch = p[-1];
            continue;
          }
        }
      }
      int32_t ch = next(c);
      if (ch != fc) {
        back(c, ch);
        break;
      }
      ++f;
      continue;
    }
    ++f;
    scan_reset_spec(c.sp);
    if (scan_parse_qualifiers(&f, &c.sp) != 0) {
      c.format_error = true;
      break;
    }
    if (c.sp.width_given && c.sp.width == 0) break;
    int32_t letter = T::fmt(f);
    if (letter == 0) {
      c.format_error = true;
      break;
    }
    ++f;
    if (c.sp.wide == 0) c.sp.wide = (letter == 'C' || letter == 'S') ? 1 : -1;
    uint32_t conv = static_cast<uint32_t>(letter) | 0x20;
    if (letter == 'I') conv = 'i';
    c.sp.conversion = c.sp.written_conversion = conv;
    if (conv == 'n') {
      if (scan_percent_n(c) != FIELD_NEXT) break;
      continue;
    }
    int32_t first;
    if (conv == 'c' || conv == '{') {
      first = next(c);
    } else {
      do first = next(c);
      while (T::is_space(first));
    }
    if (first == SCAN_EOF) break;
    int r;
    switch (conv) {
      case 'c':
        if (!c.sp.width_given) {
          c.sp.width = 1;
          c.sp.width_given = 1;
        }
        r = scan_string(c, first, &f);
        break;
      case 's':
      case '{':
        r = scan_string(c, first, &f);
        break;
      case 'd':
      case 'i':
      case 'o':
      case 'u':
      case 'x':
      case 'p':
        r = scan_integer(c, first);
        break;
      case 'e':
      case 'f':
      case 'g':
        float_used = true;
        r = scan_float(c, first);
        break;
      default:
        if (first != letter) {
          back(c, first);
          c.format_error = true;
          r = FIELD_END;
        } else {
          r = FIELD_NEXT;
        }
        break;
    }
    if (r != FIELD_NEXT) break;
  }
  return scan_finish(c, float_used);
}

}  // namespace

int scan_core(scan_stream *stream, const char *format, va_list args) {
  return scan_core_t<char>(stream, format, args);
}

int wscan_core(scan_stream *stream, const wchar_t *format, va_list args) {
  return scan_core_t<wchar_t>(stream, format, args);
}

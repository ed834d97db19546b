// Random conversions compared between the bounded routines and glibc's
// snprintf/swprintf. Shared by the differential test and the fuzz target.
//
// The cases come from the subset on which the two must agree. Deliberate
// differences, kept out of the generated cases:
// - an integer precision above 512 (the engine stops at 512 digits);
// - a NULL string with a precision below 6 (the engine cuts "(null)",
//   glibc prints nothing);
// - "%p" with a precision or with the "+" or " " flag (the engine ignores
//   them, glibc applies them);
// - "%%" with flags, width or precision ("%5%" is refused);
// - sizes other than l on c and s, and any size on C and S (glibc reads
//   some of them as wide);
// - h and hh on c, s and the floating-point conversions (glibc hands the
//   whole format to its positional parser, which then reads "L" and "q"
//   integers as 32 bits and pads "%-0" with zeros on the right);
// - "%llf" (glibc reads a long double, the engine the double it was given);
// - in the wide comparison, C and S (narrow text in the wide engine, wide
//   in glibc);
// - characters and strings outside ASCII (their conversion depends on the
//   locale and counts differently);
// - the engine's own sizes I, I32, I64, w, N and glibc's conversions n, a,
//   A, m and the "'" and "I" flags.
#ifndef TESTS_VELLUMC_PRINT_PRINT_DIFF_H
#define TESTS_VELLUMC_PRINT_PRINT_DIFF_H

#include <limits.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <string>
#include <variant>
#include <vector>

#include "vellumc/vellumc.h"

// Formats are built at run time on both sides.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

namespace printdiff {

// Source of random choices.
class Source {
 public:
  virtual ~Source() = default;
  virtual uint64_t bits() = 0;
  uint64_t below(uint64_t n) { return n == 0 ? 0 : bits() % n; }
  int range(int lo, int hi) { return lo + static_cast<int>(below(static_cast<uint64_t>(hi - lo + 1))); }
  bool chance(int percent) { return below(100) < static_cast<uint64_t>(percent); }
  template <class T, size_t N>
  const T &pick(const T (&items)[N]) {
    return items[below(N)];
  }
};

using Arg = std::variant<int, long long, double, long double, const char *, const wchar_t *, void *>;

struct Conversion {
  bool width_star = false;
  bool precision_star = false;
  int width = 0;
  int precision = 0;
  Arg value;
};

struct Case {
  std::string format;
  std::vector<Conversion> conversions;  // only the last one may take "*" values
  int cut = 0;                          // small destination: text length + 1 + cut
  bool wide = true;                     // also compared with swprintf
};

inline const char *const kStrings[] = {
    "", "a", "abc", "hello world", "0123456789abcdefghij", "%d %s literal",
    "a string long enough to go over the short copy limit of the engine and beyond it",
};
inline const wchar_t *const kWideStrings[] = {
    L"", L"w", L"wide", L"wide text, long enough for one block copy", L"%ls",
};

inline long long integer_value(Source &src, bool wide_int) {
  switch (src.below(8)) {
    case 0: return 0;
    case 1: return src.chance(50) ? 1 : -1;
    case 2: return wide_int ? LLONG_MIN : INT_MIN;
    case 3: return wide_int ? LLONG_MAX : INT_MAX;
    case 4: return wide_int ? static_cast<long long>(src.bits()) : static_cast<int>(src.bits());
    default: {
      uint64_t v = src.bits() >> src.below(64);
      long long s = static_cast<long long>(v);
      if (!wide_int) s = static_cast<int>(s);
      return s;
    }
  }
}

inline double double_value(Source &src) {
  static const double kSpecial[] = {0.0, -0.0, 1.0, -1.0, 0.5, 1.5, 2.5, 0.125, 9.5, 99.95,
                                    1e-5, 123456.789, 1e15, 1e16, 1e22, 1e100, 1e308, 1e-308,
                                    5e-324, INFINITY, -INFINITY, NAN, -NAN, 0.1, 2.0 / 3.0};
  switch (src.below(4)) {
    case 0: return src.pick(kSpecial);
    case 1: {
      uint64_t b = src.bits();
      double d;
      memcpy(&d, &b, sizeof d);
      return d;
    }
    case 2: return static_cast<double>(static_cast<int>(src.bits() % 2000001) - 1000000) / 1000.0;
    default: return ldexp(static_cast<double>(src.bits() >> 11), src.range(-80, 80) - 53);
  }
}

inline long double long_double_value(Source &src) {
  long double v = double_value(src);
  if (src.chance(30)) v *= src.chance(50) ? 1e400L : 1e-400L;
  if (src.chance(30)) v += static_cast<long double>(src.bits()) * 0x1p-64L;
  return v;
}

inline std::string literal(Source &src) {
  std::string s;
  int n = src.range(0, 6);
  for (int i = 0; i < n; ++i) {
    if (src.chance(8)) {
      s += "%%";
    } else {
      char c = static_cast<char>(src.range(32, 126));
      s += c == '%' ? '_' : c;
    }
  }
  return s;
}

// One conversion and its arguments; star: may take "*" values.
inline Conversion conversion(Source &src, bool star, bool &wide, std::string &conv_text) {
  static const char kTypes[] = {'d', 'i', 'u', 'o', 'x', 'X', 'c', 's', 'e', 'E',
                                'f', 'F', 'g', 'G', 'p', 'C', 'S', 'd', 'x', 's', 'f'};
  static const char *const kIntSizes[] = {"", "hh", "h", "l", "ll", "L", "q", "j", "z", "Z", "t"};
  static const char *const kTextSizes[] = {"", "l"};
  static const char *const kFloatSizes[] = {"", "l", "L", "q", "j", "z", "Z", "t"};
  Conversion c;
  const char type = src.pick(kTypes);
  const bool integer = strchr("diuoxX", type) != nullptr;
  const bool floating = strchr("eEfFgG", type) != nullptr;
  conv_text = "%";
  for (char f : std::string("-+ #0")) {
    if (type == 'p' && (f == '+' || f == ' ')) continue;
    if (src.chance(22)) conv_text += f;
  }
  if (conv_text.size() > 2 && src.chance(50)) std::swap(conv_text[1], conv_text[conv_text.size() - 1]);
  // Width.
  int w = static_cast<int>(src.below(100));
  if (w < 40) {
  } else if (w < 80) {
    conv_text += std::to_string(src.range(1, 40));
  } else if (w < 88) {
    conv_text += std::to_string(src.range(1, 700));
  } else if (star) {
    c.width_star = true;
    c.width = src.range(-40, 40);
    conv_text += '*';
  }
  // Precision.
  int p = static_cast<int>(src.below(100));
  int precision = -1;
  if (type == 'p' || p < 40) {
  } else if (p < 50) {
    conv_text += '.';
    precision = 0;
  } else if (p < 85) {
    precision = src.range(0, 40);
    conv_text += "." + std::to_string(precision);
  } else if (p < 92) {
    precision = src.range(0, floating ? 700 : 512);
    conv_text += "." + std::to_string(precision);
  } else if (star) {
    c.precision_star = true;
    c.precision = src.range(-10, 40);
    precision = c.precision < 0 ? -1 : c.precision;
    conv_text += ".*";
  }
  // Size and value.
  std::string size;
  if (integer) {
    size = src.pick(kIntSizes);
    bool wide_int = !(size.empty() || size == "h" || size == "hh");
    long long v = integer_value(src, wide_int);
    if (wide_int) {
      c.value = v;
    } else {
      c.value = static_cast<int>(v);
    }
  } else if (floating) {
    size = src.pick(kFloatSizes);
    if (size == "L" || size == "q") {
      c.value = long_double_value(src);
    } else {
      c.value = double_value(src);
    }
  } else if (type == 'p') {
    c.value = src.chance(20) ? nullptr : reinterpret_cast<void *>(static_cast<uintptr_t>(src.bits() >> src.below(48)));
  } else if (type == 'c' || type == 'C') {
    if (type == 'c') size = src.pick(kTextSizes);
    c.value = src.range(0, 127);
  } else {
    if (type == 's') size = src.pick(kTextSizes);
    const bool wide_text = type == 'S' || size == "l";
    const bool null_ok = precision < 0 || precision >= 6;
    if (null_ok && src.chance(10)) {
      if (wide_text) {
        c.value = static_cast<const wchar_t *>(nullptr);
      } else {
        c.value = static_cast<const char *>(nullptr);
      }
    } else if (wide_text) {
      c.value = src.pick(kWideStrings);
    } else {
      c.value = src.pick(kStrings);
    }
  }
  if (type == 'C' || type == 'S') wide = false;
  conv_text += size;
  conv_text += type;
  return c;
}

inline Case generate(Source &src) {
  Case k;
  k.format = literal(src);
  int n = src.range(1, 2);
  for (int i = 0; i < n; ++i) {
    std::string conv_text;
    k.conversions.push_back(conversion(src, i == n - 1, k.wide, conv_text));
    k.format += conv_text;
    k.format += literal(src);
  }
  k.cut = src.range(-3, 1);
  return k;
}

// Calls f with the arguments of the case's conversions, in order.
template <class F>
int call_last(F &f, const Conversion &c) {
  return std::visit(
      [&](auto v) {
        if (c.width_star && c.precision_star) return f(c.width, c.precision, v);
        if (c.width_star) return f(c.width, v);
        if (c.precision_star) return f(c.precision, v);
        return f(v);
      },
      c.value);
}

template <class F>
int call(F &&f, const Case &k) {
  if (k.conversions.size() == 1) return call_last(f, k.conversions[0]);
  return std::visit(
      [&](auto first) {
        auto g = [&](auto... rest) { return f(first, rest...); };
        return call_last(g, k.conversions[1]);
      },
      k.conversions[0].value);
}

constexpr size_t kBig = 16384;
constexpr char kCanary = '#';

inline std::string show(const Case &k) { return "format \"" + k.format + "\""; }

// Empty when the bounded routines agree with glibc on the case.
inline std::string compare(const Case &k) {
  static thread_local std::vector<char> ref(kBig), out(kBig);
  static thread_local std::vector<wchar_t> wref(kBig), wout(kBig);
  const char *fmt = k.format.c_str();
  int n = call([&](auto... a) { return snprintf(ref.data(), kBig, fmt, a...); }, k);
  if (n < 0 || static_cast<size_t>(n) >= kBig - 16) return show(k) + ": reference failed";
  int r = call([&](auto... a) { return sprintf_s(out.data(), kBig, fmt, a...); }, k);
  if (r != n || memcmp(out.data(), ref.data(), static_cast<size_t>(n) + 1) != 0) {
    return show(k) + ": glibc " + std::to_string(n) + " \"" + std::string(ref.data(), static_cast<size_t>(n)) +
           "\", sprintf_s " + std::to_string(r) + " \"" + std::string(out.data(), r > 0 ? static_cast<size_t>(r) : 0) + "\"";
  }
  // A destination around the text's size: cut, exact fit and one to spare.
  long long want = static_cast<long long>(n) + 1 + k.cut;
  const size_t size = want < 1 ? 1 : static_cast<size_t>(want);
  const bool fits = static_cast<size_t>(n) < size;
  auto canary_intact = [&](size_t from) {
    for (size_t i = from; i < from + 8; ++i) {
      if (out[i] != kCanary) return false;
    }
    return true;
  };
  memset(out.data(), kCanary, size + 8);
  r = call([&](auto... a) { return sprintf_s(out.data(), size, fmt, a...); }, k);
  if (r != (fits ? n : -1) || strcmp(out.data(), fits ? ref.data() : "") != 0 || !canary_intact(size))
    return show(k) + ": sprintf_s into " + std::to_string(size) + " gave " + std::to_string(r);
  memset(out.data(), kCanary, size + 8);
  r = call([&](auto... a) { return snprintf_clipped(out.data(), size, fmt, a...); }, k);
  const size_t kept = fits ? static_cast<size_t>(n) : size - 1;
  if (r != static_cast<int>(kept) || memcmp(out.data(), ref.data(), kept) != 0 || out[kept] != '\0' ||
      !canary_intact(size))
    return show(k) + ": snprintf_clipped into " + std::to_string(size) + " gave " + std::to_string(r);
  memset(out.data(), kCanary, size + 8);
  r = call([&](auto... a) { return snprintf_s(out.data(), kBig, size - 1, fmt, a...); }, k);
  if (r != (fits ? n : -1) || memcmp(out.data(), ref.data(), kept) != 0 || out[kept] != '\0' ||
      !canary_intact(size))
    return show(k) + ": snprintf_s with count " + std::to_string(size - 1) + " gave " + std::to_string(r);

  if (!k.wide) return "";
  std::wstring wfmt(k.format.begin(), k.format.end());
  const wchar_t *wf = wfmt.c_str();
  int wn = call([&](auto... a) { return swprintf(wref.data(), kBig, wf, a...); }, k);
  if (wn < 0) return show(k) + ": wide reference failed";
  int wr = call([&](auto... a) { return swprintf_s(wout.data(), kBig, wf, a...); }, k);
  if (wr != wn || wmemcmp(wout.data(), wref.data(), static_cast<size_t>(wn) + 1) != 0)
    return show(k) + ": swprintf " + std::to_string(wn) + ", swprintf_s " + std::to_string(wr);
  return "";
}

}  // namespace printdiff

#pragma GCC diagnostic pop

#endif

// Differential run: sscanf_s and swscanf_s against glibc's sscanf and
// swscanf on random formats and inputs from the subset where the two must
// agree: every integer size with overflow, decimal floats, %s and %[ with a
// width below the size, %c, scan sets, literals, white space, %% and %n.
//
// Deliberate differences, kept out of the generated cases or accepted by the
// comparison (one list, the only place they are excused):
//  1. "0x" not followed by a hexadecimal digit fails the field here; glibc
//     converts the "0". Inputs holding such a prefix are skipped, and %x/%i
//     get no width 2 or 3 (a width that ends inside "-0x").
//  2. A negative text for a plain unsigned int (%u, %o, %x) whose magnitude
//     exceeds 2^32 is clamped to 0xffffffff here; glibc cuts its 64-bit
//     wrap. Inputs with a negative digit run of 9 or more are skipped when
//     the format has such a conversion.
//  3. An exponent marker without digits ("1e", "1e+") converts the mantissa
//     here; glibc fails the field. Skipped for float formats.
//  4. No "inf", "nan" or hexadecimal floats here: float formats get no input
//     holding x, i or n.
//  5. %p takes no "0x" prefix here; never generated. Nor are width 0, wide
//     destinations, a "%" at the end, or a "-" right after a set's range,
//     reversed or not (a member here, the start of another range in glibc).
//  6. The result when the input ended and nothing was assigned: -1 here
//     whenever the last read met the end, glibc tells input failures from
//     matching failures. -1 against 0 is accepted.
//  7. A "%%" that does not match the input is a format error here (-1);
//     for glibc it is a matching failure (the count so far). -1 is accepted
//     for formats with "%%".
//  8. glibc's swscanf writes a second zero byte after a narrow %s or %[
//     string; in the wide run bytes after a string's terminator are not
//     compared.
// The destinations must agree in every case that is compared.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "vellumc/vellumc.h"

#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

namespace {

constexpr size_t kDirs = 4;
constexpr size_t kDestBytes = 64;

struct Slot {
  bool is_size;
  void *ptr;
  unsigned size;
};

struct Case {
  std::string fmt;
  bool is_string[kDirs] = {};
  std::string in;
  std::vector<Slot> ours;  // pointers with their sizes
  size_t dests = 0;
  bool has_float = false, has_hex_prefix_conv = false, has_plain_unsigned = false;
};

using Rng = std::mt19937_64;

size_t pick(Rng &r, size_t n) { return static_cast<size_t>(r() % n); }
bool chance(Rng &r, int percent) { return static_cast<int>(r() % 100) < percent; }
char from(Rng &r, const char *set) { return set[pick(r, strlen(set))]; }

std::string digits(Rng &r, const char *set, size_t max) {
  std::string s;
  size_t n = 1 + pick(r, max);
  for (size_t i = 0; i < n; ++i) s.push_back(from(r, set));
  return s;
}

// A scan set in which no "-" follows a range.
std::string scan_set(Rng &r) {
  static const char *members = "abcdefg,.:0123456789";
  std::string s;
  if (chance(r, 25)) s += '^';
  if (chance(r, 10)) s += ']';
  size_t n = 1 + pick(r, 4);
  bool after_range = false;
  for (size_t i = 0; i < n; ++i) {
    if (chance(r, 30)) {
      char a = from(r, members), b = from(r, members);
      s += a;
      s += '-';
      s += b;
      after_range = true;
    } else {
      char c = chance(r, 15) ? '-' : from(r, members);
      if (c == '-' && after_range) c = 'z';
      s += c;
      after_range = false;
    }
  }
  // Two "-" in a row, or one right after a range, fall under difference 5.
  for (size_t i = 1; i < s.size(); ++i)
    if (s[i] == '-' && (s[i - 1] == '-' || (i >= 2 && s[i - 2] == '-'))) return "abc]";
  return s + ']';
}

void add_dest(Case &c, std::vector<std::vector<uint8_t>> &bufs, unsigned size, bool sized,
              bool string = false) {
  c.is_string[c.dests] = string;
  void *p = bufs[c.dests++].data();
  c.ours.push_back({false, p, 0});
  if (sized) c.ours.push_back({true, nullptr, size});
}

std::string ws(Rng &r) {
  std::string s;
  size_t n = pick(r, 3);
  for (size_t i = 0; i < n; ++i) s += from(r, " \t\n");
  return s;
}

Case make_case(Rng &r, std::vector<std::vector<uint8_t>> &bufs) {
  Case c;
  size_t n = 1 + pick(r, kDirs);
  for (size_t d = 0; d < n; ++d) {
    std::string tok;
    bool suppress = chance(r, 12);
    std::string star = suppress ? "*" : "";
    switch (pick(r, 9)) {
      case 0:
      case 1: {  // integer
        static const char *sizes[] = {"hh", "h", "", "l", "ll", "j", "z"};
        char conv = from(r, "diuoxX");
        const char *sz = sizes[pick(r, 7)];
        std::string width;
        if (chance(r, 40)) {
          bool hexish = conv == 'i' || conv == 'x' || conv == 'X';
          size_t w = hexish ? (chance(r, 20) ? 1 : 4 + pick(r, 20)) : 1 + pick(r, 23);
          width = std::to_string(w);
        }
        c.fmt += "%" + star + width + sz + conv;
        if (conv == 'i' || conv == 'x' || conv == 'X') c.has_hex_prefix_conv = true;
        if (*sz == 0 && conv != 'd' && conv != 'i') c.has_plain_unsigned = true;
        if (chance(r, 20)) tok += '-';
        else if (chance(r, 10)) tok += '+';
        if ((conv == 'i' || conv == 'x' || conv == 'X') && chance(r, 30)) tok += chance(r, 50) ? "0x" : "0X";
        else if (chance(r, 15)) tok += '0';
        const char *set = (conv == 'x' || conv == 'X' || conv == 'i') ? "0123456789abcdefABCDEF" : "0123456789";
        tok += digits(r, set, 24);
        if (!suppress) add_dest(c, bufs, 0, false);
        break;
      }
      case 2: {  // float
        static const char *sizes[] = {"", "l", "L"};
        char conv = from(r, "efgEFG");
        std::string width = chance(r, 30) ? std::to_string(1 + pick(r, 30)) : "";
        c.fmt += "%" + star + width + sizes[pick(r, 3)] + conv;
        c.has_float = true;
        if (chance(r, 20)) tok += '-';
        if (chance(r, 85)) tok += digits(r, "0123456789", 30);
        if (chance(r, 50)) tok += "." + (chance(r, 80) ? digits(r, "0123456789", 30) : "");
        if (chance(r, 30)) {
          tok += from(r, "eE");
          if (chance(r, 40)) tok += from(r, "+-");
          tok += digits(r, "0123456789", 3);
        }
        if (!suppress) add_dest(c, bufs, 0, false);
        break;
      }
      case 3: {  // %s
        unsigned w = static_cast<unsigned>(1 + pick(r, 16));
        c.fmt += "%" + star + std::to_string(w) + "s";
        tok += digits(r, "abcdefgkmz-,.:_0123456789", 20);
        if (!suppress) add_dest(c, bufs, w + 1 + static_cast<unsigned>(pick(r, 20)), true, true);
        break;
      }
      case 4: {  // %c
        unsigned w = chance(r, 40) ? 0 : static_cast<unsigned>(1 + pick(r, 6));
        c.fmt += "%" + star + (w ? std::to_string(w) : "") + "c";
        tok += digits(r, "ab -,\t", 6);
        if (!suppress) add_dest(c, bufs, w ? w : 1, true);
        break;
      }
      case 5: {  // %[
        unsigned w = static_cast<unsigned>(1 + pick(r, 16));
        c.fmt += "%" + star + std::to_string(w) + "[" + scan_set(r);
        tok += digits(r, "abcdefg,.:0123456789-] ", 12);
        if (!suppress) add_dest(c, bufs, w + 1 + static_cast<unsigned>(pick(r, 20)), true, true);
        break;
      }
      case 6: {  // literal or white space
        if (chance(r, 50)) {
          char l = from(r, ",.:;/abz-");
          c.fmt += l;
          tok += l;
        } else {
          c.fmt += from(r, " \t\n");
          tok += ws(r);
        }
        break;
      }
      case 7:
        c.fmt += "%%";
        tok += '%';
        break;
      default: {  // %n
        static const char *sizes[] = {"", "hh", "h", "l", "ll"};
        c.fmt += std::string("%") + sizes[pick(r, 5)] + "n";
        add_dest(c, bufs, 0, false);
        break;
      }
    }
    c.in += tok;
    if (chance(r, 50)) c.in += ws(r);
  }
  size_t muts = chance(r, 30) ? 1 + pick(r, 2) : 0;
  for (size_t m = 0; m < muts && !c.in.empty(); ++m) {
    size_t at = pick(r, c.in.size());
    switch (pick(r, 4)) {
      case 0: c.in.erase(at, 1); break;
      case 1: c.in.insert(at, 1, from(r, "0123456789abcdefx+-.e ,%]")); break;
      case 2: c.in[at] = from(r, "0123456789abcdefx+-.e ,%]"); break;
      default: c.in.resize(at); break;
    }
  }
  return c;
}

bool is_hex(char ch) { return isxdigit(static_cast<unsigned char>(ch)) != 0; }

// True when the case falls into one of the listed deliberate differences.
bool excused(const Case &c) {
  const std::string &s = c.in;
  if (c.has_float && s.find_first_of("xXiInN") != std::string::npos) return true;  // 4
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    if (c.has_hex_prefix_conv && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X') &&
        (i + 2 >= s.size() || !is_hex(s[i + 2])))
      return true;  // 1
    if (c.has_float && (s[i] == 'e' || s[i] == 'E')) {
      size_t j = i + 1;
      if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
      if (j >= s.size() || !isdigit(static_cast<unsigned char>(s[j]))) return true;  // 3
    }
    if (c.has_plain_unsigned && s[i] == '-') {
      size_t j = i + 1, run = 0;
      while (j < s.size() && (is_hex(s[j]) || s[j] == 'x' || s[j] == 'X')) ++j, ++run;
      if (run >= 9) return true;  // 2
    }
  }
  if (c.has_float && !s.empty() && (s.back() == 'e' || s.back() == 'E')) return true;  // 3
  return false;
}

// Calls the bounded routine with the case's slots as real arguments.
template <class Ch, class... A>
int call_ours(const Ch *in, const Ch *fmt, const std::vector<Slot> &slots, size_t i, A... a) {
  if constexpr (sizeof...(A) >= 2 * kDirs) {
    if constexpr (sizeof(Ch) == 1)
      return sscanf_s(in, fmt, a...);
    else
      return swscanf_s(in, fmt, a...);
  } else {
    if (i == slots.size()) {
      if constexpr (sizeof(Ch) == 1)
        return sscanf_s(in, fmt, a...);
      else
        return swscanf_s(in, fmt, a...);
    }
    if (slots[i].is_size) return call_ours(in, fmt, slots, i + 1, a..., slots[i].size);
    return call_ours(in, fmt, slots, i + 1, a..., slots[i].ptr);
  }
}

std::wstring widen(const std::string &s) {
  std::wstring w;
  for (char ch : s) w.push_back(static_cast<wchar_t>(static_cast<unsigned char>(ch)));
  return w;
}

std::string show(const std::string &s) {
  std::string o;
  for (char ch : s) {
    if (ch == '\n') o += "\\n";
    else if (ch == '\t') o += "\\t";
    else o += ch;
  }
  return o;
}

void run_differential(bool wide) {
  uint64_t seed = 20261216;
  if (const char *e = getenv("CORVEX_SCAN_DIFF_SEED")) seed = strtoull(e, nullptr, 0);
  Rng rng(seed + (wide ? 1 : 0));
  std::vector<std::vector<uint8_t>> ours(kDirs, std::vector<uint8_t>(kDestBytes));
  std::vector<std::vector<uint8_t>> theirs(kDirs, std::vector<uint8_t>(kDestBytes));
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  size_t compared = 0, skipped = 0, failures = 0;
  for (size_t iter = 0; iter < 200000 && std::chrono::steady_clock::now() < until; ++iter) {
    for (auto &b : ours) memset(b.data(), 0xaa, kDestBytes);
    for (auto &b : theirs) memset(b.data(), 0xaa, kDestBytes);
    Case c = make_case(rng, ours);
    if (c.in.empty() || excused(c)) {
      ++skipped;
      continue;
    }
    void *p[kDirs];
    for (size_t i = 0; i < kDirs; ++i) p[i] = theirs[i].data();
    int mine, ref;
    if (!wide) {
      mine = call_ours<char>(c.in.c_str(), c.fmt.c_str(), c.ours, 0);
      ref = sscanf(c.in.c_str(), c.fmt.c_str(), p[0], p[1], p[2], p[3]);
    } else {
      std::wstring win = widen(c.in), wfmt = widen(c.fmt);
      mine = call_ours<wchar_t>(win.c_str(), wfmt.c_str(), c.ours, 0);
      ref = swscanf(win.c_str(), wfmt.c_str(), p[0], p[1], p[2], p[3]);
    }
    ++compared;
    bool same_result = mine == ref || (mine <= 0 && ref <= 0) ||              // 6
                       (mine == -1 && c.fmt.find("%%") != std::string::npos);  // 7
    if (wide) {  // 8
      for (size_t i = 0; i < c.dests; ++i) {
        if (!c.is_string[i]) continue;
        auto nul = std::find(ours[i].begin(), ours[i].end(), 0);
        if (nul != ours[i].end()) std::copy(nul, ours[i].end(), theirs[i].begin() + (nul - ours[i].begin()));
      }
    }
    bool same_dest = ours == theirs;
    if (!same_result || !same_dest) {
      size_t bad = 0;
      while (bad < kDirs && ours[bad] == theirs[bad]) ++bad;
      ADD_FAILURE() << (wide ? "wide" : "narrow") << " format '" << show(c.fmt) << "' input '"
                    << show(c.in) << "': ours " << mine << ", glibc " << ref
                    << (same_dest ? "" : ", destination " + std::to_string(bad) + " differs");
      if (++failures >= 10) break;
    }
  }
  EXPECT_GT(compared, 1000u) << "skipped " << skipped;
}

TEST(ScanDifferential, NarrowAgainstGlibc) { run_differential(false); }
TEST(ScanDifferential, WideAgainstGlibc) { run_differential(true); }

}  // namespace

// Random conversions against glibc: the bounded routines must give the same
// text and result, and cut it as their outcome rules say.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <math.h>
#include <string.h>

#include <cmath>
#include <ios>
#include <random>

#include "tests/vellumc/print_diff.h"

namespace {

class Mt : public printdiff::Source {
 public:
  explicit Mt(uint64_t seed) : gen_(seed) {}
  uint64_t bits() override { return gen_(); }

 private:
  std::mt19937_64 gen_;
};

uint64_t env_number(const char *name, uint64_t fallback) {
  const char *v = getenv(name);
  return v != nullptr && *v != '\0' ? strtoull(v, nullptr, 0) : fallback;
}

// CORVEX_PRINT_DIFF_CASES and CORVEX_PRINT_DIFF_SEED widen a local run.
TEST(PrintDiff, AgreesWithGlibc) {
  const uint64_t seed = env_number("CORVEX_PRINT_DIFF_SEED", 20261216);
  const uint64_t cases = env_number("CORVEX_PRINT_DIFF_CASES", 40000);
  Mt src(seed);
  int failures = 0;
  for (uint64_t i = 0; i < cases && failures < 20; ++i) {
    printdiff::Case k = printdiff::generate(src);
    std::string diff = printdiff::compare(k);
    if (!diff.empty()) {
      ADD_FAILURE() << "case " << i << " (seed " << seed << "): " << diff;
      ++failures;
    }
  }
}

}  // namespace

// Formats are built at run time on both sides.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"

namespace {

// Fixed and exponent forms of doubles where rounding is decided: exact
// binary ties (n / 2^k printed at or near k decimals), scaled values near
// the end of the exact 64-bit range, capacities in binary units, tiny and
// negative values that round to zero, and random bit patterns, with and
// without sign flags, zero padding and widths.
TEST(PrintDiff, FixedAndExponentFormsAgreeWithGlibc) {
  std::mt19937_64 gen(env_number("CORVEX_PRINT_DIFF_SEED", 20261216));
  const uint64_t cases = env_number("CORVEX_PRINT_DIFF_CASES", 40000) * 5;
  static const char *const kFlags[] = {"", "", "-", "+", " ", "0", "-0", "+0", " 0", "+-"};
  static const char kTypes[] = {'f', 'f', 'F', 'e', 'E'};
  char fmt[64], ref[1024], out[1024];
  int failures = 0;
  for (uint64_t i = 0; i < cases && failures < 20; ++i) {
    const uint64_t r = gen();
    double v;
    int precision = static_cast<int>(gen() % 23);
    switch (r % 6) {
      case 0: {  // n / 2^k: exact ties at k decimals
        const int k = static_cast<int>(gen() % 24) + 1;
        v = ldexp(static_cast<double>(gen() >> (11 + gen() % 40)), -k);
        precision = k - static_cast<int>(gen() % 3);
        if (precision < 0) precision = 0;
        break;
      }
      case 1: {  // around 2^64 / 10^precision
        const double edge = ldexp(1.0, 64) / pow(10.0, precision);
        v = edge * (0.999 + static_cast<double>(gen() % 2000) / 1e6);
        break;
      }
      case 2:  // a capacity in binary units
        v = static_cast<double>(gen() >> (gen() % 64)) / pow(1024.0, static_cast<double>(gen() % 7));
        break;
      case 3:  // rounds to zero, either sign
        v = ldexp(static_cast<double>(gen() >> 11), -60 - static_cast<int>(gen() % 1000));
        break;
      case 4: {
        const uint64_t b = gen();
        memcpy(&v, &b, sizeof v);
        if (!std::isfinite(v)) v = 0.0;
        precision = static_cast<int>(gen() % 170);
        break;
      }
      default:
        v = static_cast<double>(static_cast<int64_t>(gen() % 2000001) - 1000000) / 1000.0;
        break;
    }
    if (gen() % 2 == 0) v = -v;
    const char type = kTypes[gen() % 5];
    const int width = gen() % 3 == 0 ? static_cast<int>(gen() % 30) : 0;
    snprintf(fmt, sizeof fmt, "%%%s%.0d.%d%c", kFlags[gen() % 10], width, precision, type);
    const int n = snprintf(ref, sizeof ref, fmt, v);
    const int m = sprintf_s(out, sizeof out, fmt, v);
    if (n != m || strcmp(ref, out) != 0) {
      ADD_FAILURE() << "format \"" << fmt << "\" of " << std::hexfloat << v << ": glibc \"" << ref
                    << "\", sprintf_s \"" << out << "\"";
      ++failures;
    }
  }
}

}  // namespace

#pragma GCC diagnostic pop

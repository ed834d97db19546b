// Random conversions against glibc: the bounded routines must give the same
// text and result, and cut it as their outcome rules say.
#include <gtest/gtest.h>
#include <stdlib.h>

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

// Golden texts of the module decoders (golden/ here) and a line count.
#ifndef CORVEX_TESTS_DECODE_DUMP_GOLDEN_H
#define CORVEX_TESTS_DECODE_DUMP_GOLDEN_H

#include <sstream>
#include <string>

#include "tests/support/golden.h"

using support::expect_golden;

// How many times line (a whole line, without its end) stands in text.
inline int count_lines(const std::string &text, const std::string &line) {
  int n = 0;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) n += l == line;
  return n;
}

#endif

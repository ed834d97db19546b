// Golden texts of the module decoders, under tests/decode/golden/.
#ifndef CORVEX_TESTS_DECODE_DUMP_GOLDEN_H
#define CORVEX_TESTS_DECODE_DUMP_GOLDEN_H

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

inline void expect_dump_golden(const std::string &name, const std::string &text) {
  std::string path = std::string(CORVEX_SOURCE_DIR) + "/tests/decode/golden/" + name;
  if (getenv("CORVEX_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(text, ss.str()) << "golden file tests/decode/golden/" << name
                            << " differs; if the change is intended, rerun with "
                               "CORVEX_UPDATE_GOLDEN=1 and review the diff";
}

// How many times line (a whole line, without its end) stands in text.
inline int count_lines(const std::string &text, const std::string &line) {
  int n = 0;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) n += l == line;
  return n;
}

#endif

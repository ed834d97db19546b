/*
 * Compares a test's text, with its build time masked, against a file under CORVEX_SOURCE_DIR. In
 * update mode it writes the file instead.
 */
#include "tests/support/golden.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>

#include "tests/support/run.h"

namespace support {

bool update_golden() {
  const char *v = getenv("CORVEX_UPDATE_GOLDEN");
  return v != nullptr && strcmp(v, "1") == 0;
}

void expect_golden_file(const std::string &path, const std::string &text) {
  std::string masked = mask_build_time(text);
  std::string full = std::string(CORVEX_SOURCE_DIR) + "/" + path;
  // The masked text is what is stored, so a later compare matches. Missing folders are created,
  // and the test passes without comparing.
  if (update_golden()) {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path(), ec);
    write_file(full, masked);
    return;
  }
  EXPECT_TRUE(std::filesystem::exists(full)) << "golden file " << path << " is missing";
  EXPECT_EQ(masked, read_file(full))
      << "golden file " << path
      << " differs; if the change is intended, rerun with CORVEX_UPDATE_GOLDEN=1 and review the diff";
}

}  // namespace support

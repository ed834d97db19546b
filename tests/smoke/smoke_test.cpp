// The tool binary builds and starts.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

TEST(Smoke, BinaryRuns) {
  std::string cmd = std::string(CORVEX_BINARY_DIR) + "/corvexcli help >/dev/null";
  EXPECT_EQ(system(cmd.c_str()), 0);
}

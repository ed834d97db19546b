// The tool binary builds and starts.
#include <gtest/gtest.h>

#include "tests/support/run.h"

TEST(Smoke, BinaryRuns) {
  // A private /opt keeps the run's operation log off the machine.
  support::run_opts o;
  o.private_opt = true;
  EXPECT_EQ(support::run_prog({support::tool_path(), "help"}, o).status, 0);
}

// The tool binary builds and starts.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

TEST(Smoke, BinaryRuns) {
  // A private /opt keeps the run's operation log off the machine.
  std::string cmd = "unshare -m sh -c 'mount -t tmpfs tmpfs /opt && exec " +
                    std::string(CORVEX_BINARY_DIR) + "/corvexcli help' >/dev/null";
  EXPECT_EQ(system(cmd.c_str()), 0);
}

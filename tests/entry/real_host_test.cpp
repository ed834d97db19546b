// The real corvexcli on this machine, which has no corvex controller: every
// command reports that cleanly. A private /opt keeps its operation log off
// the machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_main.h"
#include "tests/support/run.h"

using namespace support;

namespace {

TEST(RealHost, ControllerCommandsSayNoControllerIsPresent) {
  // The controller-not-found description every noun must print; it is matched as a substring, so
  // surrounding text may vary.
  const std::string desc =
      "Description = Command execution error. The controller with the entered ID is not found. Make sure the "
      "controller is present.\n";
  for (const char *noun : {"status", "info", "error", "repair_process", "pdlist"}) {
    SCOPED_TRACE(noun);
    run_result r = run_tool({"c0", "show", noun});
    // The exit status comes from cli_exit_status applied to the result code, not from a literal.
    EXPECT_EQ(r.status, cli_exit_status(-65559));
    // The failure is reported only on standard output; standard error stays empty.
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("Status Code = -65559 \n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(desc), std::string::npos);
    std::vector<std::string> lines = split_lines(r.out);
    ASSERT_FALSE(lines.empty());
    // The text report ends with a rule of 110 equals signs, so the status block is the last thing
    // printed.
    EXPECT_EQ(lines.back(), std::string(110, '=')) << "nothing follows the status";
    // A trailing j selects JSON, where the same code appears as StatusCode.
    r = run_tool({"c0", "show", noun, "j"});
    EXPECT_EQ(r.status, cli_exit_status(-65559));
    EXPECT_NE(r.out.find("\"StatusCode\":-65559"), std::string::npos);
  }
}

// Commands that need no controller succeed and count zero.
TEST(RealHost, HostCommandsCountNoController) {
  run_result r = run_tool({"show", "ctrlcount"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Status Code = 0 \n"), std::string::npos);
  EXPECT_NE(r.out.find("ctrlcount:0\n"), std::string::npos);
  r = run_tool({"show", "allctrl"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Controllers Number = 0\n"), std::string::npos);
  r = run_tool({"show", "allctrl", "j"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\"ControllersNumber\":0"), std::string::npos);
  // An empty list still prints the array, closing on a tab-indented line.
  EXPECT_NE(r.out.find("\"Controllers\":[\n\t\t]"), std::string::npos) << r.out;
}

}  // namespace

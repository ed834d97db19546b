// The drive-cache report that follows a failed cx:rgx/cx:vdx set pdcache,
// run through the core's executor: the report is printed, the failure stays
// the command's result whatever the text function answers.
#include <string>

#include "cli/cli_dispatch.h"
#include "commands/array/array_cmds.h"
#include "tests/support/capture.h"
#include "tests/support/sim_host.h"

namespace {

int g_exec_ret = 0;
int g_print_ret = 0;

int fake_exec(struct cli_minor_node *node, struct cli_type_node *) {
  node->print_anyway = g_exec_ret != 0 ? 1 : 0;
  node->result0 = 12;
  return g_exec_ret;
}

int fake_print(struct cli_minor_node *) {
  printf("report\n");
  return g_print_ret;
}

TEST(PdcacheReport, AFailureStaysTheResultAfterItsReport) {
  const struct {
    int exec_ret, print_ret, result;
    bool printed;
  } cases[] = {
      {2042, 0, 2042, true},   // the text function answers success
      {1946, -22, 1946, true}, // or fails itself: the command's failure is kept
      {0, 0, 0, true},
      {0, -22, -22, true},     // after a success its failure is the result
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.exec_ret);
    support::command cmd(CLI_TYPE_VD);
    cmd.noun.exec = fake_exec;
    cmd.noun.print = fake_print;
    g_exec_ret = c.exec_ret;
    g_print_ret = c.print_ret;
    int ret = 1;
    std::string out = support::capture_stdout([&] { ret = cli_exec_minor_once(&cmd.noun); });
    EXPECT_EQ(ret, c.result);
    EXPECT_EQ(out.find("report\n") != std::string::npos, c.printed) << out;
  }
}

// The command's own text function names the drive and keeps the result.
TEST(PdcacheReport, TextNamesTheDrive) {
  const struct {
    int ret;
    uint32_t result0;
    const char *text;
  } cases[] = {
      {2042, 12, "the drive did is 12\n"},
      {1946, 0, "the drive did is 0\n"},
      {1946, 0xffffffffu, ""},
      {0, 0xffffffffu, ""},
  };
  for (const auto &c : cases) {
    support::command cmd(CLI_TYPE_VD);
    cmd.noun.ret = c.ret;
    cmd.noun.result0 = c.result0;
    int ret = 1;
    std::string out = support::capture_stdout([&] { ret = rgvd_set_pdcache_print(&cmd.noun); });
    EXPECT_EQ(out, c.text);
    EXPECT_EQ(ret, c.ret);
  }
}

}  // namespace

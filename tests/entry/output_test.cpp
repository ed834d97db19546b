// Standard output that cannot be written: a full device, a file-size limit.
// The run fails with -65555 (exit status 237) after saying so on standard
// error, and the operation log's result line records the failure; a
// command that failed already keeps its own code. Runs of corvexcli-sim.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/support.h"

using namespace support;

namespace {

class StdoutFailure : public SimHost {};

constexpr const char *k_lost = "Standard output could not be written";

TEST_F(StdoutFailure, FullDeviceOrFileSizeLimitFailsTheRunInTextAndJsonMode) {
  const std::string file = root + "/out.txt";
  const output_target full{"/dev/full", -1};
  const output_target null{"/dev/null", -1};
  // Far below the help text and the drive list's document, far above the
  // two lines of one run's log and the journal of one drive list (the limit
  // holds for every file of the run).
  const output_target limited{file, 2048};
  struct {
    std::vector<std::string> words;
    output_target target;
    int code;
  } cases[] = {
      {{"c0", "show", "pdlist"}, full, CLI_ERR_OS},
      {{"c0", "show", "status", "j"}, full, CLI_ERR_OS},
      {{"help"}, full, CLI_ERR_OS},
      {{"help", "j"}, full, CLI_ERR_OS},
      {{"help"}, limited, CLI_ERR_OS},
      {{"c0", "show", "pdlist", "j"}, limited, CLI_ERR_OS},
      // A refused command keeps its code.
      {{"c0", "bogus"}, full, -65539},
      {{"c0", "bogus", "j"}, full, -65539},
      // Output that arrives: nothing changes.
      {{"c0", "show", "pdlist"}, null, 0},
      {{"c0", "show", "status", "j"}, null, 0},
  };
  for (const auto &c : cases) {
    std::string name;
    for (const std::string &w : c.words) name += w + " ";
    name += "> " + c.target.path;
    // A fresh log and journal each time, so that the limit leaves room for
    // their lines.
    unlink(log_path().c_str());
    clear_journal();
    run_result r = cli_to(c.words, c.target);
    EXPECT_EQ(r.status, exit_of(c.code)) << name << "\n" << r.err;
    EXPECT_EQ(r.err.find(k_lost) != std::string::npos, c.target.path != "/dev/null") << name << "\n" << r.err;
    const std::string outcome = c.code == 0 ? "[SUCCEED]." : "[FAILED<" + std::to_string(c.code) + ">].";
    EXPECT_TRUE(last_log_line().ends_with(outcome)) << name << ": " << last_log_line();
  }
  EXPECT_EQ(read_file(file).size(), 2048u) << "the limited output is cut at the limit";
  EXPECT_EQ(read_file(file).find("{\n"), 0u) << "the last limited run printed a document";
}

}  // namespace

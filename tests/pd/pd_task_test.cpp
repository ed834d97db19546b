// Drive background tasks end to end: patrol read, erase and sanitize
// started, followed on the simulated clock and stopped; the write-cache
// switch; the bytes of every request of the drive tasks, link views and
// bad-sector list; the tool's and the controller's refusals.
#include <gtest/gtest.h>

#include "base/diag.h"
#include "cli/cli_main.h"
#include "tests/pd/pd_sim.h"
#include "tests/support/capture.h"

namespace {

using support::expect_golden;
using support::json_doc;
using support::run_result;

// One request and every byte of its parameter block.
struct request_case {
  const char *line;
  int code;
  int kind;
  int param_len;
  std::vector<unsigned> param;
};

// Slots of drive_edges: 0 SAS HDD, 1 SATA SSD, 4 SATA HDD, 12 and 22 NVMe.
const request_case k_requests[] = {
    // Bad-sector list: slba at 8 (64-bit), num at 16, first entry at 20, 126 asked at 22.
    {"c0:e1:s0 show bst", 0x516, 0xC2, 24,
     {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 126, 0}},
    {"c0:e1:s4 show bst slba=4660 num=70000", 0x516, 0xC2, 24,
     {1, 0, 4, 0, 0, 0, 0, 0, 0x34, 0x12, 0, 0, 0, 0, 0, 0, 0x70, 0x11, 0x01, 0, 0, 0, 126, 0}},
    {"c0:e1:s1 show bst slba=1099511627776", 0x516, 0xC2, 24,
     {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 126, 0}},
    // Patrol read: start at 8, delay in hours at 12.
    {"c0:e1:s0 start patrolread", 0x807, 0xC0, 16, {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"c0:e1:s1 start patrolread delay=24", 0x807, 0xC0, 16, {1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 24, 0, 0, 0}},
    {"c0:e1:s1 stop patrolread", 0x807, 0xC0, 16, {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"c0:e1:s0 show patrolread", 0x808, 0xC2, 8, {1, 0, 0, 0, 0, 0, 0, 0}},
    // Erase: operation at 8, passes at 9, patterns at 10 and 11.
    {"c0:e1:s4 start erase mode=normal", 0x810, 0xC0, 24,
     {1, 0, 4, 0, 0, 0, 0, 0, 1, 3, 0xE0, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"c0:e1:s14 start erase mode=simple pa=1 pb=0", 0x810, 0xC0, 24,
     {1, 0, 14, 0, 0, 0, 0, 0, 1, 1, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    // Only the last eight characters are bits: no shift past the byte.
    {"c0:e1:s19 start erase mode=thorough pa=1111111111111111111111111111111111111111111111111111111111111111111111111010 pb=10000000000000000000000000000000000000000001",
     0x810, 0xC0, 24, {1, 0, 19, 0, 0, 0, 0, 0, 1, 9, 0xFA, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"c0:e1:s4 stop erase", 0x810, 0xC0, 24,
     {1, 0, 4, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"c0:e1:s4 show erase", 0x812, 0xC4, 8, {1, 0, 4, 0, 0, 0, 0, 0}},
    // Sanitize: the method at 8.
    {"c0:e1:s0 start sanitize mode=overwrite", 0x80f, 0xC0, 16, {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
    {"c0:e1:s1 start sanitize mode=BlockErase", 0x80f, 0xC0, 16, {1, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
    {"c0:e1:s22 start sanitize mode=cryptoerase", 0x80f, 0xC0, 16,
     {1, 0, 22, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}},
    {"c0:e1:s22 show sanitize", 0x811, 0xC2, 8, {1, 0, 22, 0, 0, 0, 0, 0}},
    {"c0:e1:s1 show pdcache", 0x814, 0xC4, 8, {1, 0, 1, 0, 0, 0, 0, 0}},
    // Link views.
    {"c0:e1:s0 show phyerror", 0x80b, 0xC2, 8, {1, 0, 0, 0, 0, 0, 0, 0}},
    {"c0:e1:s1 show driveerror", 0x80c, 0xC2, 8, {1, 0, 1, 0, 0, 0, 0, 0}},
    {"c0:e1:s12 show iocnt", 0x80e, 0xC2, 8, {1, 0, 12, 0, 0, 0, 0, 0}},
    {"c0:e1 show phy", 0x8f0, 0xC2, 4, {1, 0, 0, 0}},
    {"c0 show phy_cfg", 0x52d, 0xC2, 0, {}},
};

TEST_F(PdSim, EveryTaskAndViewSendsItsBytes) {
  for (const request_case &c : k_requests) {
    SCOPED_TRACE(c.line);
    clear_journal();
    run_result r = cli_line(c.line);
    auto j = journal();
    ASSERT_EQ(j.size(), 1u) << r.out;
    EXPECT_EQ(j[0].code, c.code);
    EXPECT_EQ(j[0].kind, c.kind);
    EXPECT_EQ(j[0].param_len, c.param_len);
    EXPECT_EQ(j[0].data_len, c.kind == 0xC2 ? 4096 : 0);
    EXPECT_EQ(j[0].timeout, 180000);
    EXPECT_EQ(j[0].param, support::hex_of(c.param));
    EXPECT_EQ(r.status, support::exit_of(static_cast<int>(j[0].status))) << r.out;
  }
}

// Runs each line and gathers "$ line" and its output, banner lines dropped.
class PdTask : public PdSim {
 protected:
  std::string script(const std::vector<std::string> &lines) {
    std::string out;
    for (const std::string &line : lines) {
      if (line.rfind("clock ", 0) == 0) {
        sim("clock", {line.substr(6)});
        out += "# " + line + "\n";
        continue;
      }
      run_result r = cli_line(line);
      out += "$ " + line + " (exit " + std::to_string(r.status) + ")\n" + r.out;
    }
    return out;
  }
};

TEST_F(PdTask, IdleTasksOnEachInterface) {
  std::vector<std::string> lines;
  for (const char *slot : {"c0:e1:s0", "c0:e1:s1", "c0:e1:s22"}) {
    for (const char *words : {"show patrolread", "show sanitize", "show erase", "show pdcache"}) {
      lines.push_back(std::string(slot) + " " + words);
    }
  }
  expect_golden("tasks_idle.txt", script(lines));
}

TEST_F(PdTask, PatrolReadStartShowStopOnTheClock) {
  expect_golden("patrolread_sequence.txt",
                script({"c0:e1:s0 start patrolread delay=2", "c0:e1:s0 show patrolread", "clock 7200",
                        "c0:e1:s0 show patrolread", "clock 6000", "c0:e1:s0 show patrolread",
                        "c0:e1:s0 start patrolread", "c0:e1:s0 stop patrolread", "c0:e1:s0 show patrolread",
                        "c0:e1:s22 start patrolread", "clock 3000", "c0:e1:s22 show patrolread",
                        "clock 100000", "c0:e1:s22 show patrolread", "c0:e1:s1 start patrolread",
                        "clock 600", "c0:e1:s1 show patrolread"}));
}

TEST_F(PdTask, EraseStartShowStopOnTheClock) {
  expect_golden("erase_sequence.txt",
                script({"c0:e1:s1 start erase mode=thorough", "c0:e1:s1 show erase", "clock 3600",
                        "c0:e1:s1 show erase", "c0:e1:s1 start erase mode=simple", "c0:e1:s1 stop erase",
                        "c0:e1:s1 show erase", "c0:e1:s1 stop erase", "c0:e1:s22 start erase mode=simple",
                        "clock 20000", "c0:e1:s22 show erase", "c0:e1:s22 stop erase",
                        "c0:e1:s0 start erase mode=normal pa=10101010 pb=01010101", "clock 600",
                        "c0:e1:s0 show erase"}));
}

TEST_F(PdTask, SanitizeStartShowOnTheClock) {
  expect_golden("sanitize_sequence.txt",
                script({"c0:e1:s22 start sanitize mode=cryptoerase", "c0:e1:s22 show sanitize",
                        "clock 30", "c0:e1:s22 show sanitize", "c0:e1:s22 start sanitize mode=overwrite",
                        "clock 30", "c0:e1:s22 show sanitize", "c0:e1:s4 start sanitize mode=overwrite",
                        "clock 12000", "c0:e1:s4 show sanitize", "c0:e1:s4 start erase mode=simple",
                        "clock 40000", "c0:e1:s4 show sanitize", "c0:e1:s10 start sanitize mode=cryptoerase",
                        "clock 15", "c0:e1:s10 show sanitize"}));
}

// The drive information names the task its start command began, with the
// progress its own show gives, until the task ends.
TEST_F(PdTask, DriveInformationShowsTheRunningTask) {
  ASSERT_EQ(cli_line("c0:e1:s4 start sanitize mode=overwrite").status, 0);
  ASSERT_EQ(cli_line("c0:e1:s0 start patrolread").status, 0);
  sim("clock", {"600"});
  struct {
    const char *slot;
    const char *task;
  } const cases[] = {{"c0:e1:s4", "Sanitizing     "}, {"c0:e1:s0", "Patrolreading  "}, {"c0:e1:s1", "NA             "}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.slot);
    run_result info = cli_line(std::string(c.slot) + " show");
    ASSERT_EQ(info.status, 0) << info.out;
    EXPECT_NE(info.out.find(std::string("Current Task            | ") + c.task), std::string::npos) << info.out;
  }
  // The percent matches the sanitize show's.
  run_result own = cli_line("c0:e1:s4 show sanitize");
  size_t at = own.out.find("Sanitize Progress         | ");
  ASSERT_NE(at, std::string::npos) << own.out;
  std::string percent = own.out.substr(at + 28, own.out.find('%', at) - at - 28);
  EXPECT_NE(cli_line("c0:e1:s4 show").out.find("Task Progress           | " + percent + "%"), std::string::npos);
  sim("clock", {"1000000"});
  EXPECT_NE(cli_line("c0:e1:s4 show").out.find("Current Task            | NA"), std::string::npos);
}

// JSON of the two shows that have it: the numbers with their units, "NA"
// at or above the limits.
TEST_F(PdTask, EraseAndSanitizeJson) {
  ASSERT_EQ(cli_line("c0:e1:s1 start erase mode=simple").status, 0);
  sim("clock", {"1200"});
  json_object_put(json_golden({"c0:e1:s1", "show", "erase", "j"}, "show_erase.json"));
  ASSERT_EQ(cli_line("c0:e1:s22 start sanitize mode=cryptoerase").status, 0);
  json_object_put(json_golden({"c0:e1:s22", "show", "sanitize", "j"}, "show_sanitize.json"));
  json_doc idle(cli_line("c0:e1:s0 show sanitize j").out);
  EXPECT_EQ(idle.str("CommandData.SanitizeProgress"), "NA");
  EXPECT_EQ(idle.str("CommandData.EstimatedTime"), "NA");
  // No erase: NA in both.
  json_doc none(cli_line("c0:e1:s0 show erase j").out);
  EXPECT_EQ(none.str("CommandData.EraseProgress"), "NA");
  EXPECT_EQ(none.str("CommandData.EstimatedTime"), "NA");
  // The text shows the low byte of a percent of 300; JSON knows it is no percent.
  set("controllers.0.drives.1.erase_result0", "300");
  set("controllers.0.drives.1.erase_result1", "65535");
  std::string text = cli_line("c0:e1:s1 show erase").out;
  EXPECT_NE(text.find("Erase Progress         | 44%      \nEstimated Time         | NA\n"), std::string::npos) << text;
  json_doc odd(cli_line("c0:e1:s1 show erase j").out);
  EXPECT_EQ(odd.str("CommandData.EraseProgress"), "NA");
  EXPECT_EQ(odd.str("CommandData.EstimatedTime"), "NA");
  // Commands without JSON show only their status.
  for (const char *line : {"c0:e1:s0 show patrolread j", "c0:e1:s0 show pdcache j"}) {
    json_doc doc(cli_line(line).out);
    EXPECT_EQ(doc.code(), 0) << line;
    EXPECT_TRUE(support::keys_of(doc.data()).empty()) << line;
  }
}

TEST_F(PdTask, PatrolReadDelayRowFollowsTheValidityWord) {
  // Without a task the delay is NA; a controller that leaves the word unset omits the row.
  std::string with = cli_line("c0:e1:s0 show patrolread").out;
  EXPECT_NE(with.find("Patrolread Delay        | NA\n"), std::string::npos) << with;
  set("controllers.0.drives.0.patrolread_validity", "0");
  std::string without = cli_line("c0:e1:s0 show patrolread").out;
  EXPECT_EQ(without.find("Patrolread Delay"), std::string::npos) << without;
  EXPECT_NE(without.find("Run Status              | stop\nPatrolread Rate         | "), std::string::npos);
  // The controller's rate shows.
  set("controllers.0.settings.patrolread_rate", "3");
  EXPECT_NE(cli_line("c0:e1:s0 show patrolread").out.find("Patrolread Rate         | high   \n"),
            std::string::npos);
}

TEST_F(PdTask, PdcacheFollowsSetPdcache) {
  EXPECT_NE(cli_line("c0:e1:s0 show pdcache").out.find("Drive Cache switch = Off\n"), std::string::npos);
  ASSERT_EQ(cli_line("c0:e1:s0 set pdcache sw=on").status, 0);
  EXPECT_NE(cli_line("c0:e1:s0 show pdcache").out.find("Drive Cache switch = On\n"), std::string::npos);
}

// The tool's refusals: nothing is sent.
TEST_F(PdTask, ParameterRefusalsSendNothing) {
  const struct {
    const char *line;
    int code;
  } cases[] = {
      {"c0:e1:s0 start patrolread delay=0", -65545},
      {"c0:e1:s0 start patrolread delay=25", -65545},
      {"c0:e1:s0 start patrolread delay=x", -65541},
      {"c0:e1:s0 start erase", -65540},
      {"c0:e1:s0 start erase mode=fast", -65541},
      {"c0:e1:s0 start erase mode=simple pa=12", -65541},
      {"c0:e1:s0 start erase mode=simple pb=1o1", -65541},
      {"c0:e1:s0 start sanitize", -65540},
      {"c0:e1:s0 start sanitize mode=shred", -65541},
      {"c0:e1:s0 show bst slba=x", -65541},
      {"c0:e1:s0 show bst num=-1", -65541},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    clear_journal();
    run_result r = cli_line(c.line);
    EXPECT_EQ(r.status, support::exit_of(c.code)) << r.out;
    EXPECT_NE(r.out.find("Status Code = " + std::to_string(c.code) + " "), std::string::npos) << r.out;
    EXPECT_TRUE(journal().empty());
  }
  run_result bad = cli_line("c0:e1:s0 start erase pa=1");
  EXPECT_NE(bad.out.find("corvexcli cx:ex:sx start erase mode={simple|normal|thorough} [pa=11100000 pb=11110000]\n"),
            std::string::npos)
      << bad.out;
}

// The controller's refusals are the result; its state stays as it was.
TEST_F(PdTask, ControllerRefusalsAreTheResult) {
  ASSERT_EQ(cli_line("c0:e1:s4 start erase mode=simple").status, 0);
  ASSERT_EQ(cli_line("c0:e1:s14 start patrolread").status, 0);
  const struct {
    const char *line;
    int status;
  } cases[] = {
      {"c0:e1:s3 start erase mode=simple", 0x784},     // a RAID member
      {"c0:e1:s4 start erase mode=normal", 0x799},     // already erasing
      {"c0:e1:s4 start sanitize mode=overwrite", 0x784},
      {"c0:e1:s4 start patrolread", 0x784},
      {"c0:e1:s14 start patrolread", 0x7e5},           // already reading
      {"c0:e1:s0 stop erase", 0x797},                  // nothing to stop
      {"c0:e1:s0 start sanitize mode=blockerase", 0x796},   // an HDD
      {"c0:e1:s1 start sanitize mode=cryptoerase", 0x796},  // not self-encrypting
      {"c0:e1:s7 start patrolread", 0x7e5},            // a failed drive
      {"c0:e1:s7 show patrolread", 0x7e9},
      {"c0:e1:s9 show pdcache", 0x788},                // no drive cache
      {"c0:e1:s99 show patrolread", 0x781},
      {"c0:e1:s99 show erase", 0x781},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    run_result r = cli_line(c.line);
    EXPECT_EQ(r.status, support::exit_of(c.status)) << r.out;
    EXPECT_NE(r.out.find("Status Code = " + std::to_string(c.status) + " "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Progress"), std::string::npos) << r.out;
  }
  // A self-encrypting drive and a drive whose last erase failed.
  EXPECT_EQ(cli_line("c0:e1:s10 start sanitize mode=cryptoerase").status, 0);
  set("controllers.0.drives.0.erase_failed", "1");
  EXPECT_EQ(cli_line("c0:e1:s0 show erase").status, support::exit_of(0x798));
}

// Every command of the tasks, link views and bad-sector list fails with
// the controller's status or the transport's error, never with success.
TEST_F(PdTask, FaultRunsNeverReportSuccess) {
  const struct {
    const char *line;
    int code;
  } cmds[] = {
      {"c0:e1:s0 start patrolread", 0x807}, {"c0:e1:s0 stop patrolread", 0x807},
      {"c0:e1:s0 show patrolread", 0x808},  {"c0:e1:s1 start erase mode=simple", 0x810},
      {"c0:e1:s1 stop erase", 0x810},       {"c0:e1:s1 show erase", 0x812},
      {"c0:e1:s22 start sanitize mode=cryptoerase", 0x80f},
      {"c0:e1:s22 show sanitize", 0x811},   {"c0:e1:s0 show pdcache", 0x814},
      {"c0:e1:s0 show phyerror", 0x80b},    {"c0:e1:s1 show driveerror", 0x80c},
      {"c0:e1:s0 show iocnt", 0x80e},       {"c0:e1 show phy", 0x8f0},
      {"c0 show phy_cfg", 0x52d},           {"c0:e1:s0 show bst", 0x516},
  };
  const struct {
    const char *kind;
    int64_t value;
  } faults[] = {{"status", 2}, {"status", 0x700}, {"errno", 110 /* ETIMEDOUT */}};
  for (const auto &c : cmds) {
    for (const auto &f : faults) {
      SCOPED_TRACE(std::string(c.line) + " " + f.kind + "=" + std::to_string(f.value));
      fault(c.code, f.kind, f.value, nullptr, true);
      for (const std::string &line : {std::string(c.line), std::string(c.line) + " j"}) {
        // The one-shot fault is spent by the text run; the JSON run gets another.
        if (line.back() == 'j') fault(c.code, f.kind, f.value, nullptr, true);
        run_result r = cli_line(line);
        EXPECT_NE(r.status, 0) << r.out;
        EXPECT_EQ(r.out.find("Status Code = 0 "), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("\"StatusCode\":0,"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("-----"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Total "), std::string::npos) << r.out;
      }
    }
  }
}

}  // namespace

namespace {

// The store function of the patterns names what it refuses (a diagnostic,
// shown above level 0), and the refusal sends nothing.
TEST_F(PdSim, NonBinaryPatternIsNamed) {
  std::vector<std::string> words = {"corvexcli", "c0:e1:s0", "start", "erase", "mode=simple", "pb=10x"};
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  clear_journal();
  diag_set_level(1);
  int ret = 0;
  std::string out = support::capture_stdout([&] { ret = cli_main(static_cast<int>(words.size()), argv.data()); });
  diag_set_level(0);
  EXPECT_EQ(ret, support::exit_of(-65541));
  EXPECT_NE(out.find("This string is not binary 0&1\n"), std::string::npos) << out;
  EXPECT_TRUE(journal().empty());
}

}  // namespace

// cx show adc, patrolread, bootwithpinnedcache, bst, pinnedcache and config
// end to end through corvexcli-sim.
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

using support::expect_golden;
using support::json_doc;
using support::run_result;
using support::after_status;
using support::report_value;
using support::split_lines;

// Fixture for the tests below: it gives them the simulator commands (sim, set) and the CLI runner
// cli_quiet, and the patrol-read test relies on its clock.
class CtrlState : public support::SimHost {
 protected:
  // Passes "0", the list name and the count to the simulator's fill command; PinnedCacheCounts
  // uses it to set the pinned-cache list length before each show.
  void fill(const std::string &what, int count) { sim("fill", {"0", what, std::to_string(count)}); }
};

// Each noun is checked against a golden file named noun + ".txt", so adding a noun here needs a
// matching golden file.
const char *const k_reports[] = {"adc", "patrolread", "bootwithpinnedcache", "bst", "pinnedcache", "config"};

// Text only: in JSON mode the document carries the status alone.
TEST_F(CtrlState, DefaultsAndJsonStatusOnly) {
  for (const char *noun : k_reports) {
    SCOPED_TRACE(noun);
    run_result r = cli_quiet({"c0", "show", noun});
    EXPECT_EQ(r.status, 0);
    expect_golden(std::string(noun) + ".txt", r.out);
    r = cli_quiet({"c0", "show", noun, "j"});
    EXPECT_EQ(r.status, 0);
    json_doc doc(r.out);
    EXPECT_EQ(doc.code(), 0);
    // The JSON data object must have no keys at all; only the code field carries anything.
    EXPECT_EQ(json_object_object_length(doc.data()), 0);
  }
}

TEST_F(CtrlState, Adc) {
  set("controllers.0.adc", "[-1,0,2147483647,77,-2147483648]");
  // The int32 extremes print unchanged. 77 on channel3 prints NA, and channel4 alone carries the
  // mW unit, so the expected text pins both the position and the value rules.
  EXPECT_EQ(after_status(cli_quiet({"c0", "show", "adc"}).out),
            "channel0 :-1mV\nchannel1 :0mV\nchannel2 :2147483647mV\nchannel3 :NA\nchannel4 :-2147483648mW\n");
}

TEST_F(CtrlState, PatrolRead) {
  // Without the validity word there is no delay line; with it, 255 is NA.
  set("controllers.0.settings.patrolread",
      "{\"period\":255,\"sw\":2,\"rate\":9,\"drivenum\":255,\"run\":7,\"finished\":255,\"running\":255,"
      "\"delay\":255,\"validity\":0}");
  // In this first set, every 255 field and the out-of-range sw 2 and rate 9 must read NA or Off.
  // Validity 0 must drop the delay line entirely.
  run_result r = cli_quiet({"c0", "show", "patrolread"});
  EXPECT_EQ(r.status, 0);
  expect_golden("patrolread_na.txt", r.out);
  EXPECT_EQ(report_value(r.out, "Patrolread Delay"), "<none>");
  EXPECT_EQ(report_value(r.out, "Patrolread Switch"), "Off");
  EXPECT_EQ(report_value(r.out, "Patrolread Period"), "NA");
  // Rate values are padded to seven characters, and report_value keeps the trailing spaces, so "NA
  // " must match exactly.
  EXPECT_EQ(report_value(r.out, "Patrolread Rate"), "NA     ");
  EXPECT_EQ(report_value(r.out, "Drive Parall Num"), "NA");
  EXPECT_EQ(report_value(r.out, "Run Status"), "run");
  EXPECT_EQ(report_value(r.out, "Finish Drive Sum"), "NA");
  EXPECT_EQ(report_value(r.out, "Running Drive Sum"), "NA");
  set("controllers.0.settings.patrolread.validity", "0xaabb");
  r = cli_quiet({"c0", "show", "patrolread"});
  // With the validity word set to 0xaabb the delay line appears. The earlier delay of 255 now
  // reads NA.
  EXPECT_EQ(report_value(r.out, "Patrolread Delay"), "NA");
  set("controllers.0.settings.patrolread",
      "{\"period\":254,\"sw\":1,\"rate\":3,\"drivenum\":0,\"run\":0,\"finished\":12,\"running\":3,"
      "\"delay\":24,\"validity\":43707}");
  // 43707 is 0xaabb in decimal, so the delay is valid here. Delay 24 gives "24 h", and period 254
  // still prints as days.
  r = cli_quiet({"c0", "show", "patrolread"});
  EXPECT_EQ(report_value(r.out, "Patrolread Delay"), "24 h");
  EXPECT_EQ(report_value(r.out, "Patrolread Period"), "254 day");
  EXPECT_EQ(report_value(r.out, "Patrolread Rate"), "high   ");
  EXPECT_EQ(report_value(r.out, "Drive Parall Num"), "0");
  // run 0 maps to "stop", while run 7 in the first set read "run".
  EXPECT_EQ(report_value(r.out, "Run Status"), "stop");
  EXPECT_EQ(report_value(r.out, "Finish Drive Sum"), "12");
  EXPECT_EQ(report_value(r.out, "Running Drive Sum"), "3");
}

// Finished and running drives are the patrol-read tasks that have run
// through and that run now on the simulated clock; a task still waiting
// for its delay is neither.
TEST_F(CtrlState, PatrolReadProgressOnTheClock) {
  // Task start times are built from this value. If the fixture's clock differs, the three windows
  // no longer fall before, around and after now.
  const int64_t now = 1767225600;  // the fixture's clock
  set("controllers.0.settings.patrolread", "{\"sw\":1,\"run\":1,\"period\":7,\"rate\":2,\"drivenum\":2}");
  set("controllers.0.tasks",
      "[{\"type\":8,\"obj_id\":0,\"start\":" + std::to_string(now - 7200) + ",\"seconds\":3600},"
      "{\"type\":8,\"obj_id\":1,\"start\":" + std::to_string(now - 60) + ",\"seconds\":3600},"
      "{\"type\":8,\"obj_id\":2,\"start\":" + std::to_string(now + 100) + ",\"seconds\":3600},"
      "{\"type\":7,\"obj_id\":0,\"start\":" + std::to_string(now - 60) + ",\"seconds\":3600}]");
  // Obj 0 started 7200 s ago for 3600 s and counts as finished. Obj 1 started 60 s ago and counts
  // as running. Obj 2 starts in 100 s and counts as neither. The type 7 task does not count.
  run_result r = cli_quiet({"c0", "show", "patrolread"});
  EXPECT_EQ(report_value(r.out, "Run Status"), "run");
  EXPECT_EQ(report_value(r.out, "Finish Drive Sum"), "1");
  EXPECT_EQ(report_value(r.out, "Running Drive Sum"), "1");
  expect_golden("patrolread_running.txt", r.out);
  // Moving the clock on 7200 s ends obj 1 (7260 s elapsed) and obj 2 (7100 s elapsed). All three
  // then count as finished, and Run Status turns to stop even though run is 1.
  sim("clock", {"7200"});
  r = cli_quiet({"c0", "show", "patrolread"});
  EXPECT_EQ(report_value(r.out, "Run Status"), "stop");
  EXPECT_EQ(report_value(r.out, "Finish Drive Sum"), "3");
  EXPECT_EQ(report_value(r.out, "Running Drive Sum"), "0");
}

TEST_F(CtrlState, BootWithPinnedCache) {
  const struct {
    const char *value;
    const char *word;
  } cases[] = {{"0", "Off"}, {"1", "On"}, {"2", "On"}, {"0xffffffff", "On"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    set("controllers.0.settings.bootwithpinnedcache", c.value);
    EXPECT_EQ(after_status(cli_quiet({"c0", "show", "bootwithpinnedcache"}).out),
              std::string("Boot With Pinned Cache Switch = ") + c.word + "\n");
  }
}

TEST_F(CtrlState, Config) {
  set("controllers.0.settings",
      "{\"precopy\":0,\"precopy_rate\":1,\"copyback\":2,\"copyback_rate\":0,\"ehsp\":1,"
      "\"ccheck\":{\"sw\":1,\"repair\":1,\"rate\":3,\"period\":255},\"bginit_rate\":255,"
      "\"rebuild_rate\":1,\"sanitize_rate\":2,\"patrolread\":{\"sw\":0,\"rate\":1,\"drivenum\":255,\"period\":255}}");
  run_result r = cli_quiet({"c0", "show", "config"});
  EXPECT_EQ(r.status, 0);
  expect_golden("config_edges.txt", r.out);
  EXPECT_EQ(report_value(r.out, "Precopy Switch"), "Off");
  EXPECT_EQ(report_value(r.out, "Emergency Hotspare Switch"), "On");
  EXPECT_EQ(report_value(r.out, "CopyBack Switch"), "Off");
  // A copyback rate of 0 and a bginit rate of 255 both print as NA, with the same seven-character
  // padding as rates in the patrol-read report.
  EXPECT_EQ(report_value(r.out, "CopyBack Rate"), "NA     ");
  EXPECT_EQ(report_value(r.out, "Bginit Rate"), "NA     ");
  EXPECT_EQ(report_value(r.out, "CCheck Period"), "255 day") << "no NA rule for the consistency-check period";
  // The repair value 1 reads Off here, so this switch does not follow the 0/1 rule of the other
  // switches.
  EXPECT_EQ(report_value(r.out, "CCheck Repair Switch"), "Off");
  EXPECT_EQ(report_value(r.out, "Patrolread Period"), "NA");
  // In this report a drivenum of 255 prints as a number, whereas show patrolread prints NA for it.
  EXPECT_EQ(report_value(r.out, "Drive Parall Num"), "255");
}

TEST_F(CtrlState, PinnedCache) {
  // Sets up virtual drive 3. The bare 3 in the pinned list carries no state of its own, yet its
  // row reads degrade, matching the state 3 set just after.
  sim("vd", {"0", "3"});
  set("controllers.0.virtual_drives.0.state", "3");
  set("controllers.0.pinned_cache", "[3,{\"vd\":9,\"state\":99},{\"vd\":255,\"state\":2}]");
  run_result r = cli_quiet({"c0", "show", "pinnedcache"});
  EXPECT_EQ(r.status, 0);
  expect_golden("pinnedcache_three.txt", r.out);
  std::vector<std::string> lines = split_lines(after_status(r.out));
  // Three rows plus four framing lines, the same overhead that PinnedCacheCounts assumes for 126
  // rows.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[1], "VDID   Status");
  EXPECT_EQ(lines[3], "3      degrade        ");
  EXPECT_EQ(lines[4], "9      NA             ");
  // An unknown state (99) prints NA and state 2 prints fault. VD id 255 is shown as a plain
  // number.
  EXPECT_EQ(lines[5], "255    fault          ");
}

// 126 entries is a full list; a count above it is a broken answer: the
// command fails and says why, it does not succeed.
TEST_F(CtrlState, PinnedCacheCounts) {
  fill("pinned", 126);
  run_result r = cli_quiet({"c0", "show", "pinnedcache"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(split_lines(after_status(r.out)).size(), 126u + 4u);
  // Both counts above 126 must fail the same way: exit status 255, status code -1, and a message
  // naming the count. JSON mode must report code -1 too.
  for (int count : {127, 1000}) {
    SCOPED_TRACE(count);
    fill("pinned", count);
    r = cli_quiet({"c0", "show", "pinnedcache"});
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.out.find("Status Code = -1 "), std::string::npos) << r.out;
    EXPECT_EQ(after_status(r.out), "pinnedcache vd num(" + std::to_string(count) + ") is error\n");
    json_doc doc(cli_quiet({"c0", "show", "pinnedcache", "j"}).out);
    EXPECT_EQ(doc.code(), -1);
  }
  fill("pinned", 127);
  expect_golden("pinnedcache_127.txt", cli_quiet({"c0", "show", "pinnedcache"}).out);
  set("controllers.0.pinned_count", "0xffffffff");
  EXPECT_EQ(cli_quiet({"c0", "show", "pinnedcache"}).status, 255);
}

// Every drive's ranges, drive after drive, two to a row.
TEST_F(CtrlState, BadSectorTable) {
  const struct {
    std::vector<int> counts;  // ranges of drives 0, 1, ...
    std::string tail;         // the text after the heading
  } cases[] = {
      {{1}, "0      0    1000       8        Logical \n"},
      {{2}, "0      0    1000       8        Logical  | 1      0    5096       9        Physical\n"},
      {{2, 1}, "0      0    1000       8        Logical  | 1      0    5096       9        Physical\n"
               "2      1    1000       8        Logical \n"},
      {{0, 0, 3}, "0      2    1000       8        Logical  | 1      2    5096       9        Physical\n"
                  "2      2    9192       10       Physical\n"},
  };
  // The 110-dash rule frames the table above the heading, below it and after the last row.
  const std::string rule(110, '-');
  for (const auto &c : cases) {
    int total = 0;
    // All three drives are rewritten in every case, so a count left by an earlier case is reset to
    // 0.
    for (size_t d = 0; d < 3; ++d) {
      int n = d < c.counts.size() ? c.counts[d] : 0;
      set("controllers.0.drives." + std::to_string(d) + ".bst_count", std::to_string(n));
      total += n;
    }
    SCOPED_TRACE(total);
    run_result r = cli_quiet({"c0", "show", "bst"});
    EXPECT_EQ(r.status, 0);
    // Indices run on across drives, while start LBA (1000, 5096, 9192, stepping by 4096) and
    // length (8, 9, 10) restart for each drive. An odd total leaves a lone last entry ending in
    // "Logical ".
    EXPECT_EQ(after_status(r.out), "Total drivebst number is " + std::to_string(total) + "\n" + rule +
                                       "\nIndex  Did  Start_lba  Lba_len  Type       Index  Did  Start_lba  Lba_len  Type\n" +
                                       rule + "\n" + c.tail + rule + "\n");
  }
  // The index column is the controller's own numbering; an absent drive is NA.
  set("controllers.0.drives.1.bst", "[{\"did\":65535,\"start\":-1,\"len\":4294967295,\"type\":0}]");
  // Drive 1's entry shows did 65535 as NA and start -1 as 18446744073709551615. These wide values
  // fill their columns, so no spaces separate start, length and type.
  run_result r = cli_quiet({"c0", "show", "bst"});
  expect_golden("bst_three.txt", r.out);
  EXPECT_NE(r.out.find("\n0      NA   184467440737095516154294967295Physical | 1      2    1000"), std::string::npos)
      << r.out;
}

// The longest list the controller may report, on one drive. (The pages
// of the list are tested with the other paged lists.)
TEST_F(CtrlState, BadSectorListOfTheMostEntries) {
  set("controllers.0.drives.0.bst_count", "8192");
  set("controllers.0.drives.5.bst_count", "0");
  // Drive 0 carries all 8192 ranges, and drive 5 is set to 0 so that it adds none to the total.
  expect_golden("bst_8192.txt", cli_quiet({"c0", "show", "bst"}).out);
}

}  // namespace

// cx show fw_version, inactivefw, elabel, scaplearn and backupcap end to end
// through corvexcli-sim.
#include <errno.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

using support::after_status;
using support::expect_golden;
using support::json_doc;
using support::member;
using support::of_code;
using support::run_result;
using support::split_lines;

// Fixture for the five single-read controller reports; it adds nothing to SimHost.
class CtrlReports : public support::SimHost {};

// A JSON array of {"version", "time"} entries.
std::string entries(const std::vector<std::pair<std::string, std::string>> &list) {
  // A comma is added only once out holds more than the opening "[", so the first entry has none
  // before it.
  std::string out = "[";
  for (const auto &e : list) {
    if (out.size() > 1) out += ",";
    out += "{\"version\":\"" + e.first + "\",\"time\":\"" + e.second + "\"}";
  }
  return out + "]";
}

std::vector<std::string> lines_of(const std::string &text) { return split_lines(text); }

// Lines that start with a component name, in order.
std::vector<std::string> component_lines(const std::string &text) {
  // Ten component names. A line counts only if one of them starts it and is followed by a space,
  // so "boot" does not match a longer word such as "bootx".
  static const char *const names[] = {"l0fw",   "l1fw",      "imudict", "boot",   "cfgfile",
                                      "qxlane", "microcode", "apfw",    "apdict", "optionrom"};
  std::vector<std::string> out;
  for (const std::string &line : lines_of(text)) {
    for (const char *n : names) {
      if (line.rfind(std::string(n) + " ", 0) == 0) out.push_back(line);
    }
  }
  return out;
}

struct report_case {
  const char *noun;
  int64_t code;
};

// Each report noun paired with the request code the CLI must send for it.
const report_case k_reports[] = {
    {"fw_version", 0x66}, {"inactivefw", 0x55e}, {"elabel", 0x70}, {"scaplearn", 0x543}, {"backupcap", 0x53c},
};

// Each report is one read of the controller without parameters.
TEST_F(CtrlReports, OneReadWithoutParameters) {
  // Runs on both c0 and c1 to show that the controller number in the request follows the command's
  // argument.
  for (const report_case &c : k_reports) {
    SCOPED_TRACE(c.noun);
    for (int ctrl : {0, 1}) {
      clear_journal();
      run_result r = cli_quiet({"c" + std::to_string(ctrl), "show", c.noun});
      EXPECT_EQ(r.status, 0);
      std::vector<support::entry> all = journal();
      ASSERT_EQ(all.size(), 1u);
      const support::entry &e = all[0];
      EXPECT_EQ(e.code, c.code);
      EXPECT_EQ(e.ctrl, ctrl);
      EXPECT_EQ(e.pf, 0);
      EXPECT_EQ(e.kind, 0xC2);
      EXPECT_EQ(e.param_len, 0);
      // The request reads a 4096-byte reply, uses a 180000 timeout, and sends no parameter bytes.
      EXPECT_EQ(e.data_len, 4096);
      EXPECT_EQ(e.timeout, 180000);
    }
  }
}

TEST_F(CtrlReports, FwVersionDefault) {
  run_result r = cli_quiet({"c0", "show", "fw_version"});
  EXPECT_EQ(r.status, 0);
  expect_golden("fw_version.txt", r.out);
  std::vector<std::string> comps = component_lines(r.out);
  // The default firmware list gives 20 component lines: the ten names once with 'm' at offset 16,
  // then once more with 's'.
  ASSERT_EQ(comps.size(), 20u);
  for (size_t i = 0; i < comps.size(); ++i) EXPECT_EQ(comps[i].substr(16, 1), i < 10 ? "m" : "s") << comps[i];
  // Index 5 and index 15 are the same component in the two halves, so the order repeats.
  EXPECT_EQ(comps[5].substr(0, 7), "qxlane ");
  EXPECT_EQ(comps[15].substr(0, 7), "qxlane ");
}

// No JSON function: the document's data object stays empty.
TEST_F(CtrlReports, JsonStatusOnly) {
  for (const report_case &c : k_reports) {
    SCOPED_TRACE(c.noun);
    run_result r = cli_quiet({"c0", "show", c.noun, "j"});
    EXPECT_EQ(r.status, 0);
    expect_golden(std::string(c.noun) + ".json", r.out);
    json_doc doc(r.out);
    ASSERT_NE(doc.doc, nullptr);
    EXPECT_EQ(doc.code(), 0);
    json_object *data = member(doc.doc, "CommandData");
    ASSERT_TRUE(json_object_is_type(data, json_type_object));
    EXPECT_EQ(json_object_object_length(data), 0);
    // The document ends the output with "}\n"; no text report is printed after it.
    EXPECT_EQ(r.out.substr(r.out.size() - 2), "}\n") << "nothing follows the document";
  }
}

// Texts that fill their field without a NUL are shown as NA.
TEST_F(CtrlReports, FwVersionFullFields) {
  // 16 and 20 are the sizes the version and time fields fill with no NUL, so they show NA; 15 and
  // 19 bytes still fit and are shown.
  const std::string v16(16, 'V'), v15(15, 'v'), t20(20, 'T'), t19(19, 't');
  std::vector<std::pair<std::string, std::string>> list(20, {"1.0", "2026-01-01 00:00:00"});
  list[0] = {v16, t19};
  list[1] = {v15, t20};
  list[2] = {"", ""};
  // Entry 10 is the first line of the 's' half, with both fields full.
  list[10] = {v16, t20};
  set("controllers.0.fw_versions", entries(list));
  run_result r = cli_quiet({"c0", "show", "fw_version"});
  EXPECT_EQ(r.status, 0);
  expect_golden("fw_version_full.txt", r.out);
  std::vector<std::string> comps = component_lines(r.out);
  ASSERT_EQ(comps.size(), 20u);
  EXPECT_EQ(comps[0], "l0fw            m               NA             " + t19);
  // The 15-byte version fills its 15-wide column with no gap, so the time's "NA" follows it
  // directly.
  EXPECT_EQ(comps[1], "l1fw            m               " + v15 + "NA");
  // Empty strings print as blank cells, not NA.
  EXPECT_EQ(comps[2], "imudict         m                              ");
  EXPECT_EQ(comps[10], "l0fw            s               NA             NA");
}

TEST_F(CtrlReports, InactiveFwLoaded) {
  // Both 1 and all-ones count as loaded, so the entries are shown and the same golden file applies
  // to both.
  for (int64_t loaded : {1LL, 0xffffffffLL}) {
    SCOPED_TRACE(loaded);
    std::vector<std::pair<std::string, std::string>> list(10, {"4.0.0", "2026-12-01 09:30:00"});
    // Entry 3 gets a 16-byte version, which has no room for a NUL and therefore shows as NA.
    list[3] = {std::string(16, 'X'), "2026-12-01 09:31:00"};
    set("controllers.0.loaded_fw", "{\"loaded\":" + std::to_string(loaded) + ",\"entries\":" + entries(list) + "}");
    run_result r = cli_quiet({"c0", "show", "inactivefw"});
    EXPECT_EQ(r.status, 0);
    expect_golden("inactivefw_loaded.txt", r.out);
    EXPECT_EQ(r.out.find("activated"), std::string::npos);
    std::vector<std::string> comps = component_lines(r.out);
    ASSERT_EQ(comps.size(), 10u);
    EXPECT_EQ(comps[3], "boot            NA             2026-12-01 09:31:00");
  }
}

// Once activated, the entries are not shown whatever they hold.
TEST_F(CtrlReports, InactiveFwActivated) {
  std::vector<std::pair<std::string, std::string>> list(10, {"4.0.0", "2026-12-01 09:30:00"});
  set("controllers.0.loaded_fw", "{\"loaded\":0,\"entries\":" + entries(list) + "}");
  run_result r = cli_quiet({"c0", "show", "inactivefw"});
  EXPECT_EQ(r.status, 0);
  expect_golden("inactivefw_active.txt", r.out);
  std::vector<std::string> comps = component_lines(r.out);
  ASSERT_EQ(comps.size(), 10u);
  for (const std::string &line : comps) EXPECT_EQ(line.substr(16), "NA             NA") << line;
}

// A failed request ends with its code and prints no report.
TEST_F(CtrlReports, FailedRequest) {
  struct fail_case {
    const char *kind;
    int64_t value;
    int status;
    const char *line;
  } cases[] = {
      {"status", 0x2c1, 0xc1, "Status Code = 705"},
      {"errno", ETIMEDOUT, 194, "Status Code = -62"},
  };
  for (const report_case &c : k_reports) {
    for (const fail_case &f : cases) {
      SCOPED_TRACE(std::string(c.noun) + " " + f.kind);
      clear_faults();
      // Each case first clears earlier faults, so only one fault is armed, on the report's own
      // request code.
      fault(static_cast<int>(c.code), f.kind, f.value);
      run_result r = cli_quiet({"c0", "show", c.noun});
      EXPECT_EQ(r.status, f.status);
      EXPECT_NE(r.out.find(f.line), std::string::npos) << r.out;
      EXPECT_EQ(after_status(r.out), "");
    }
  }
}

TEST_F(CtrlReports, ElabelDefault) {
  run_result r = cli_quiet({"c0", "show", "elabel"});
  EXPECT_EQ(r.status, 0);
  expect_golden("elabel.txt", r.out);
}

// A field filled to its size without a NUL is NA; one byte less is shown.
TEST_F(CtrlReports, ElabelFullFields) {
  // Description fills 300 bytes and PCB 32, which leave no room for a NUL; 299 and 31 still fit.
  const std::string d300(300, 'D'), d299(299, 'd'), p32(32, 'P'), b31(31, 'b');
  struct label_case {
    std::string json;
    std::vector<std::string> lines;
  } cases[] = {
      {"{\"Description\":\"" + d300 + "\",\"PCB\":\"" + p32 + "\",\"BoardType\":\"" + b31 + "\"}",
       {"BoardType=" + b31, "Description=NA", "PCB=NA"}},
      {"{\"Description\":\"" + d299 + "\",\"CLEICode\":\"\"}", {"Description=" + d299, "CLEICode="}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const label_case &c = cases[i];
    set("controllers.0.elabel", c.json);
    run_result r = cli_quiet({"c0", "show", "elabel"});
    EXPECT_EQ(r.status, 0);
    expect_golden("elabel_full" + std::to_string(i) + ".txt", r.out);
    std::vector<std::string> lines = lines_of(r.out);
    for (const std::string &want : c.lines) {
      // The failure message is cut to 40 characters so that the 299-byte line does not flood the
      // log.
      EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << want.substr(0, 40);
    }
  }
}

// The readings after the status block, line by line.
TEST_F(CtrlReports, ScapLearnReadings) {
  struct learn_case {
    const char *state;
    const char *text;
  } cases[] = {
      {"{\"esr\":1234,\"cf\":5,\"status\":2,\"high_cap_mv\":9600}",
       "Learn Status  | OK\nSuper Cap Esr | 12.34\nSuper Cap Cf  | 0.05\nHigh Cap Vol  | 9600 mV\n"},
      {"{\"esr\":0,\"cf\":100,\"status\":3,\"high_cap_mv\":65535}",
       "Learn Status  | NA\nSuper Cap Esr | 0.00\nSuper Cap Cf  | 1.00\nHigh Cap Vol  | 65535 mV\n"},
      {"{\"esr\":99,\"cf\":123456789,\"status\":8,\"high_cap_mv\":0}",
       "Learn Status  | OverTime\nSuper Cap Esr | 0.99\nSuper Cap Cf  | 1234567.89\nHigh Cap Vol  | 0 mV\n"},
      {"{\"esr\":7,\"cf\":7,\"status\":255,\"high_cap_mv\":1}",
       "Learn Status  | NA\nSuper Cap Esr | 0.07\nSuper Cap Cf  | 0.07\nHigh Cap Vol  | 1 mV\n"},
  };
  expect_golden("scaplearn.txt", cli_quiet({"c0", "show", "scaplearn"}).out);
  for (const learn_case &c : cases) {
    SCOPED_TRACE(c.state);
    set("controllers.0.scap_learn", c.state);
    run_result r = cli_quiet({"c0", "show", "scaplearn"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(after_status(r.out), c.text);
  }
}

TEST_F(CtrlReports, BackupCap) {
  struct cap_case {
    const char *value;
    const char *text;
  } cases[] = {
      {nullptr, "Backup Cap Cf  | 4700uF\n"},
      {"0", "Backup Cap Cf  | 0uF\n"},
      {"9223372036854775807", "Backup Cap Cf  | 9223372036854775807uF\n"},
  };
  for (const cap_case &c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "default");
    // The default case sets nothing, so it must run first to see the simulator's own value of
    // 4700.
    if (c.value != nullptr) set("controllers.0.backup_cap_uf", c.value);
    run_result r = cli_quiet({"c0", "show", "backupcap"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(after_status(r.out), c.text);
  }
  // This runs after the loop, with the last case's int64 maximum still set, so the golden records
  // that value.
  expect_golden("backupcap.txt", cli_quiet({"c0", "show", "backupcap"}).out);
}

}  // namespace

// Drive settings end to end: the bytes of each request, the state the
// next invocation sees, the controller's refusals and the tool's own.
#include <gtest/gtest.h>

#include "tests/pd/pd_sim.h"

namespace {

using support::expect_golden;
using support::json_doc;
using support::run_result;

// Request bytes after the drive address and the four zero bytes.
struct request_case {
  int slot;
  const char *words;
  int code;
  int param_len;
  std::vector<unsigned> values;  // from offset 8; the rest must be zero
};

// Slots of the drive_edges fixture: 0 SAS HDD, 1 SATA SSD, 3 RAID member
// (online), 4 free, 10 with firmware to activate; all in enclosure 1.
const request_case k_requests[] = {
    {0, "set jbod", 0x801, 12, {}},
    {3, "set boot sw=off", 0x802, 12, {0}},
    {3, "set boot sw=ON", 0x802, 12, {1}},
    {1, "set hotspare", 0x803, 12, {1, 0}},  // global spare
    {4, "set hotspare rg=0", 0x803, 12, {0, 0}},  // dedicated to group 0
    {3, "set offline", 0x804, 12, {0}},
    {3, "set online", 0x804, 12, {1}},
    {1, "set free", 0x805, 8, {}},
    {0, "set phy func=speed", 0x80a, 16, {5, 0}},
    {0, "set phy func=enable sp=1.5G", 0x80a, 16, {4, 8}},
    {0, "set phy func=disableloop sp=1.5g", 0x80a, 16, {7, 8}},
    {0, "set phy func=HardReset sp=6g", 0x80a, 16, {1, 10}},
    {0, "set pdcache sw=on", 0x813, 12, {1}},
    {0, "set led type=locate sw=on", 0x815, 12, {1, 1}},
    {0, "set led type=err sw=off", 0x815, 12, {0, 0}},
    {10, "active fw", 0x816, 12, {}},
    {0, "clear phyerror", 0x81a, 8, {}},
    {0, "set phy_cfg sw=on", 0x81e, 16, {1, 11}},
    {0, "set phy_cfg sw=off speed=3G", 0x81e, 16, {0, 9}},
    {0, "set hspslot sw=on", 0x820, 16, {1}},
};

TEST_F(PdSim, EachSettingSendsItsBytes) {
  for (const request_case &c : k_requests) {
    SCOPED_TRACE(c.words);
    clear_journal();
    run_result r = cli_line("c0:e1:s" + std::to_string(c.slot) + " " + c.words);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Status Code = 0"), std::string::npos) << r.out;
    auto j = journal();
    ASSERT_EQ(j.size(), 1u);
    std::vector<unsigned> want(static_cast<size_t>(c.param_len), 0);
    want[0] = 1;
    want[2] = static_cast<unsigned>(c.slot);
    for (size_t i = 0; i < c.values.size(); ++i) want[8 + i] = c.values[i];
    EXPECT_EQ(j[0].kind, 0xC0);
    EXPECT_EQ(j[0].code, c.code);
    EXPECT_EQ(j[0].param_len, c.param_len);
    EXPECT_EQ(j[0].data_len, 0);
    EXPECT_EQ(j[0].timeout, 180000);
    EXPECT_EQ(j[0].param, support::hex_of(want));
  }
}

// Only these three echo their parameters, between two rules.
TEST_F(PdSim, ParameterEchoOfPdcachePhyCfgAndFree) {
  std::string out;
  for (const char *words : {"c0:e1:s0 set pdcache sw=off", "c0:e1:s0 set phy_cfg sw=on",
                            "c0:e1:s0 set phy_cfg sw=off speed=1.5G", "c0:e1:s0 set hotspare",
                            "c0:e1:s0 set free", "c0:e1:s0 set led type=err sw=on"}) {
    out += std::string("$ ") + words + "\n" + cli_line(words).out;
  }
  expect_golden("set_echo.txt", out);
}

TEST_F(PdSim, SettingsChangeWhatTheNextInvocationShows) {
  // In order: each step works on the state the steps before left.
  const struct {
    int slot;
    const char *words;
    const char *label;  // 24 characters and "| "
    const char *row;    // the value, with its padding
  } steps[] = {
      {1, "set hotspare", "Type                    | ", "spare    "},
      {1, nullptr, "Status                  | ", "spare          "},
      {1, nullptr, "Is Hotspare Drive       | ", "True"},
      {1, nullptr, "RAID Group ID           | ", "NA"},
      {4, "set hotspare rg=0", "RAID Group ID           | ", "0"},
      {3, "set offline", "Status                  | ", "offline        "},
      {3, "set online", "Status                  | ", "online         "},
      {1, "set free", "Type                    | ", "free     "},
      {1, nullptr, "Is Hotspare Drive       | ", "False"},
      {0, "set jbod", "Type                    | ", "passthru "},
      {0, "set boot sw=on", "Is Boot Drive           | ", "True"},
      {0, "set led type=locate sw=on", "Locate Led Status       | ", "On"},
      {0, "set pdcache sw=on", "Drive Cache Switch      | ", "On"},
      {10, "active fw", "Firmware Version        | ", "HX05"},
  };
  for (const auto &s : steps) {
    std::string path = "c0:e1:s" + std::to_string(s.slot);
    SCOPED_TRACE(path + " " + (s.words != nullptr ? s.words : "") + " / " + s.label);
    if (s.words != nullptr) {
      ASSERT_EQ(cli_line(path + " " + s.words).status, 0);
    }
    std::string out = cli_line(path + " show").out;
    EXPECT_NE(out.find("\n" + std::string(s.label) + s.row + "\n"), std::string::npos) << out;
  }
  json_doc spare(cli_line("c0:e1:s4 show j").out);
  EXPECT_EQ(spare.str("CommandData.DriveLogicalInfomation.Type"), "spare");
  EXPECT_EQ(spare.str("CommandData.DriveLogicalInfomation.IsHotspareDrive"), "True");
  EXPECT_EQ(spare.str("CommandData.DriveLogicalInfomation.RAIDGroupID"), "0");
}

// The drive list reads the same state as the drive report.
TEST_F(PdSim, DriveListShowsTheChangedRoles) {
  ASSERT_EQ(cli_line("c0:e1:s1 set hotspare").status, 0);
  ASSERT_EQ(cli_line("c0:e1:s3 set offline").status, 0);
  ASSERT_EQ(cli_line("c0:e1:s0 set jbod").status, 0);
  run_result list = cli_line("c0 show pdlist j");
  EXPECT_EQ(list.status, 0) << list.out;
  json_doc doc(list.out);
  ASSERT_NE(doc.at("CommandData.Drives"), nullptr) << list.out;
  EXPECT_EQ(doc.str("CommandData.Drives.0.Type"), "passthru");
  EXPECT_EQ(doc.str("CommandData.Drives.1.Type"), "spare");
  EXPECT_EQ(doc.str("CommandData.Drives.1.Status"), "spare");
  EXPECT_EQ(doc.str("CommandData.Drives.3.Status"), "offline");
}

// Refused settings change nothing; their status is the command's result.
TEST_F(PdSim, ControllerRefusalsAreTheResult) {
  const struct {
    int slot;
    const char *words;
    int status;
  } cases[] = {
      {6, "set hotspare", 0x7b7},         // predictive failure
      {7, "set hotspare", 0x7b8},         // failed drive
      {5, "set hotspare", 0x7b9},         // not free
      {0, "set hotspare rg=5", 0x7b4},    // no such group
      {0, "set online", 0x7ba},           // not offline
      {1, "set offline", 0x784},          // not online
      {3, "set free", 0x784},             // a member
      {3, "set jbod", 0x784},             // not free
      {1, "set boot sw=on", 0x784},       // a free drive does not boot
      {9, "set pdcache sw=on", 0x79a},    // no drive cache
      {0, "active fw", 0x794},            // nothing downloaded
      {12, "clear phyerror", 0x783},      // NVMe has no SAS PHY
      {99, "set jbod", 0x781},            // no drive in that slot
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.words);
    run_result r = cli_line("c0:e1:s" + std::to_string(c.slot) + " " + c.words);
    EXPECT_EQ(r.status, support::exit_of(c.status)) << r.out;
    EXPECT_NE(r.out.find("Status Code = " + std::to_string(c.status) + " "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("User assign"), std::string::npos) << r.out;
  }
  std::string out = cli_line("c0:e1:s6 show").out;
  EXPECT_NE(out.find("Type                    | free     \n"), std::string::npos) << out;
  EXPECT_NE(out.find("Is Hotspare Drive       | False\n"), std::string::npos) << out;
}

// A busy port fails the command with its status and says why.
TEST_F(PdSim, BusyPhyPrintsTheNoteAndKeepsTheFailure) {
  run_result busy = cli_line("c0:e1:s8 set phy func=linkreset");
  EXPECT_EQ(busy.status, 16) << busy.out;
  expect_golden("set_phy_busy.txt", busy.out);

  fault(0x80a, "status", 2, nullptr, true);
  run_result two = cli_line("c0:e1:s0 set phy func=hardreset");
  EXPECT_EQ(two.status, 2) << two.out;
  EXPECT_NE(two.out.find("Status Code = 2 "), std::string::npos) << two.out;
  EXPECT_NE(two.out.find("The Physical Port Is Busy.\n"), std::string::npos) << two.out;

  // Another failure and success print no note; JSON mode prints only the document.
  fault(0x80a, "status", 0x780, nullptr, true);
  EXPECT_EQ(cli_line("c0:e1:s0 set phy func=hardreset").out.find("Busy"), std::string::npos);
  EXPECT_EQ(cli_line("c0:e1:s0 set phy func=hardreset").out.find("Busy"), std::string::npos);
  run_result j = cli_line("c0:e1:s8 set phy func=linkreset j");
  EXPECT_EQ(j.status, 16);
  json_doc doc(j.out);
  EXPECT_EQ(doc.str("CommandStatus.StatusCode"), "16");
}

// Words the tool refuses itself never reach the controller.
TEST_F(PdSim, ParameterRefusalsSendNothing) {
  const struct {
    const char *words;
    int code;
    const char *help;  // usage line printed with the refusal, or NULL
  } cases[] = {
      {"set boot", -65540, "corvexcli cx:ex:sx set boot sw={on|off}\n"},
      {"set led type=locate", -65540, "corvexcli cx:ex:sx set led type={err|locate} sw={on|off}\n"},
      {"set phy sp=6g", -65540, nullptr},
      {"set led type=blink sw=on", -65541, nullptr},
      {"set phy func=speed sp=24g", -65541, nullptr},
      {"set phy_cfg sw=maybe", -65541, nullptr},
      {"set hotspare rg=256", -65545, nullptr},
      {"set hotspare rg=abc", -65541, nullptr},
      {"set hotspare rg=000000000000000000001", -65558, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.words);
    run_result r = cli_line(std::string("c0:e1:s0 ") + c.words);
    EXPECT_EQ(r.status, support::exit_of(c.code)) << r.out;
    EXPECT_NE(r.out.find("Status Code = " + std::to_string(c.code)), std::string::npos) << r.out;
    if (c.help != nullptr) {
      EXPECT_NE(r.out.find(c.help), std::string::npos) << r.out;
    }
  }
  EXPECT_TRUE(journal().empty());
}

// One request per slot, in the order of the path.
TEST_F(PdSim, SeveralSlotsOneRequestEach) {
  run_result r = cli_line("c0:e1:s4,0-2 set led type=locate sw=on");
  EXPECT_EQ(r.status, 0) << r.out;
  auto j = journal();
  ASSERT_EQ(j.size(), 4u);
  const unsigned slots[] = {4, 0, 1, 2};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(j[i].code, 0x815);
    EXPECT_EQ(j[i].u16(2), slots[i]);
  }
  for (unsigned s : slots) {
    json_doc doc(cli_line("c0:e1:s" + std::to_string(s) + " show j").out);
    EXPECT_EQ(doc.str("CommandData.DriveHealthStatus.LocateLedStatus"), "On") << s;
  }
}

}  // namespace

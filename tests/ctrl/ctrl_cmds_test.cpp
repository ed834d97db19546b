// cx show status, info, error, repair_process, pdlist and the host's show
// ctrlcount and show allctrl, end to end through corvexcli-sim.
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/cli_main.h"
#include "tests/support/support.h"

namespace {

using support::expect_golden;
using support::json_doc;
using support::keys_of;
using support::member;
using support::of_code;
using support::remove_tree;
using support::run_result;
using support::split_lines;
using support::text_of;

// A fixture that adds nothing to SimHost; tests use its helpers to run the command, change the
// simulated state, inject faults and read the request journal.
class CtrlCmds : public support::SimHost {};

// The data keys of the status JSON in the order they are expected; keys_of keeps document order,
// so order, count (42) and spelling are all checked.
const std::vector<std::string> k_status_keys = {
    "SasAddress",         "FwVersion0",         "FwVersion1",        "VendorId",         "DeviceId",
    "SubVendorId",        "SubDeviceId",        "PcieBusDomain",     "BusNumber",        "DeviceNumber",
    "FunctionNumber",     "BoardSN",            "PF0",               "PF1",              "EP_PCIeWidth",
    "EP_PCIeSpeed",       "ChipName",           "ChipVersion",       "DieID",            "CurrentFW",
    "Tempature",          "PD_Number",          "VD_Number",         "VD_DegradeNumber", "VD_FaultNumber",
    "RaidNumber",         "PreFailNumber",      "FailNumber",        "DDR_Size",         "DDR_ECC_Count",
    "DDR_ECC_BucketSize", "DDR_CE_Count",       "DDR_UCE_Count",     "SRAM_ECC_Count",   "SRAM_UCE_Count",
    "CachePinned",        "BoardError",         "BoardClockError",   "BoardPowerError",  "BoardCapacityError",
    "BoardFlashError",    "Board Name"};

// The 20 keys that each drive object must carry, in this order.
const std::vector<std::string> k_drive_keys = {"Index",    "Enc",       "Slot",      "DID",     "Intf",
                                               "MediaType", "Type",     "Status",    "Prefail", "SlowDrive",
                                               "LinkSpeed", "Capacity", "SecType",   "DifType", "DifSize",
                                               "FuaSupport", "SED",     "Spin",      "Firmware", "Model"};

// The lines of text from the first line that starts with `from`.
std::string from_line(const std::string &text, const std::string &from) {
  // The search includes a leading newline, so only a line after the first can match; the result
  // drops that newline and runs to the end of the text.
  size_t at = text.find("\n" + from);
  return at == std::string::npos ? std::string() : text.substr(at + 1);
}

TEST_F(CtrlCmds, DriveListOfFortyInTwoRequests) {
  run_result r = cli_quiet({"c0", "show", "pdlist"});
  EXPECT_EQ(r.status, 0);
  expect_golden("pdlist_40.txt", r.out);
  // 40 drives come back in two 0x502 requests of up to 36 entries each: the first starts at 0, the
  // second at 36 (36 + 4 = 40).
  std::vector<support::entry> reqs = of_code(journal(), 0x502);
  ASSERT_EQ(reqs.size(), 2u);
  const unsigned starts[] = {0, 36};
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(reqs[i].ctrl, 0);
    EXPECT_EQ(reqs[i].pf, 0);
    EXPECT_EQ(reqs[i].kind, 0xC2);
    EXPECT_EQ(reqs[i].param_len, 8);
    EXPECT_EQ(reqs[i].data_len, 4096);
    EXPECT_EQ(reqs[i].u16(0), starts[i]);
    EXPECT_EQ(reqs[i].u16(2), 36u);
    // param holds the parameter bytes as hex text, so the text from character 8 on covers bytes 4
    // to 7, after the two 16-bit fields, and all of them must be zero.
    EXPECT_EQ(reqs[i].param.substr(8), "00000000");
  }

  clear_journal();
  r = cli_quiet({"c0", "show", "pdlist", "j"});
  EXPECT_EQ(r.status, 0);
  expect_golden("pdlist_40.json", r.out);
  json_doc doc(r.out);
  ASSERT_NE(doc.doc, nullptr);
  EXPECT_EQ(doc.code(), 0);
  EXPECT_EQ(keys_of(doc.data()), (std::vector<std::string>{"NumberOfDrives", "Drives"}));
  EXPECT_EQ(json_object_get_int64(member(doc.data(), "NumberOfDrives")), 40);
  json_object *drives = member(doc.data(), "Drives");
  ASSERT_EQ(json_object_array_length(drives), 40u);
  for (size_t i = 0; i < 40; ++i) {
    json_object *d = json_object_array_get_idx(drives, i);
    EXPECT_EQ(keys_of(d), k_drive_keys);
    // In the default simulated host, drive i has index i and slot i.
    EXPECT_EQ(json_object_get_int64(member(d, "Index")), static_cast<int64_t>(i));
    EXPECT_EQ(json_object_get_int64(member(d, "Slot")), static_cast<int64_t>(i));
  }
  EXPECT_EQ(of_code(journal(), 0x502).size(), 2u);
}

TEST_F(CtrlCmds, EmptyDriveList) {
  set_drives(0, 0);
  run_result r = cli_quiet({"c0", "show", "pdlist"});
  EXPECT_EQ(r.status, 0);
  expect_golden("pdlist_empty.txt", r.out);
  // With no drives, one request is still made; in JSON, Drives must be an empty array and not
  // missing.
  EXPECT_EQ(of_code(journal(), 0x502).size(), 1u);
  r = cli_quiet({"c0", "show", "pdlist", "j"});
  json_doc doc(r.out);
  ASSERT_NE(doc.doc, nullptr);
  EXPECT_EQ(json_object_get_int64(member(doc.data(), "NumberOfDrives")), 0);
  json_object *drives = member(doc.data(), "Drives");
  ASSERT_TRUE(json_object_is_type(drives, json_type_array));
  EXPECT_EQ(json_object_array_length(drives), 0u);
}

// Absent ids, codes without a word, texts that fill their field.
TEST_F(CtrlCmds, DriveListAwkwardEntries) {
  set_drives(0, 3);
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"enc", "0xffff"},
      {"slot", "0xffff"},
      {"did", "0xffff"},
      {"intf", "99"},
      {"media", "7"},
      {"role", "4"},
      {"state", "14"},
      {"prefail", "2"},
      {"link_speed", "99"},
      {"capacity", "0xffffffffffffffff"},
      {"logical_sector", "520"},
      {"physical_sector", "4096"},
      {"spin", "0"},
      {"flags", "3"},
      {"sed", "7"},
      {"dif", "0x01"},
      {"model", "\"M123456789M123456789M123456789M123456789X\""},
      {"firmware", "\"F1234567F1234567F1234567F1234567\""},
  };
  // Every listed field of drive 0 is set to the end of its range or a code the output has no word
  // for. The model and firmware fill their fields exactly.
  for (const auto &f : fields) set("controllers.0.drives.0." + f.first, f.second);
  set("controllers.0.drives.1.model", "\"ENDS WITH A NEWLINE\\n\"");
  set("controllers.0.drives.1.dif", "0x13");
  set("controllers.0.drives.2.capacity", "1024");
  run_result r = cli_quiet({"c0", "show", "pdlist"});
  EXPECT_EQ(r.status, 0);
  expect_golden("pdlist_awkward.txt", r.out);
  r = cli_quiet({"c0", "show", "pdlist", "j"});
  EXPECT_EQ(r.status, 0);
  expect_golden("pdlist_awkward.json", r.out);
  json_doc doc(r.out);
  json_object *d0 = json_object_array_get_idx(member(doc.data(), "Drives"), 0);
  // Each listed field must read "NA"; Prefail and the flag, SED and DIF fields instead show the
  // words checked after this.
  for (const char *key : {"Enc", "Slot", "DID", "Intf", "MediaType", "Type", "Status", "LinkSpeed", "Capacity",
                          "Spin", "Model", "Firmware"})
    EXPECT_EQ(text_of(d0, key), "NA") << key;
  EXPECT_EQ(text_of(d0, "Prefail"), "Yes");
  EXPECT_EQ(text_of(d0, "SlowDrive"), "Yes");
  EXPECT_EQ(text_of(d0, "FuaSupport"), "Yes");
  EXPECT_EQ(text_of(d0, "SED"), "Yes");
  EXPECT_EQ(text_of(d0, "DifType"), "Type1");
  EXPECT_EQ(text_of(d0, "DifSize"), "0");
  EXPECT_EQ(text_of(d0, "SecType"), "520 B");
}

TEST_F(CtrlCmds, ControllerStatus) {
  run_result r = cli_quiet({"c0", "show", "status"});
  EXPECT_EQ(r.status, 0);
  expect_golden("status_c0.txt", r.out);
  r = cli_quiet({"c0", "show", "status", "j"});
  EXPECT_EQ(r.status, 0);
  expect_golden("status_c0.json", r.out);
  json_doc doc(r.out);
  ASSERT_NE(doc.doc, nullptr);
  EXPECT_EQ(keys_of(doc.data()), k_status_keys);
  EXPECT_EQ(text_of(doc.data(), "PD_Number"), "40");
  // The die id is shown as text of exactly 45 characters.
  EXPECT_EQ(text_of(doc.data(), "DieID").size(), 45u);
  std::vector<support::entry> reqs = of_code(journal(), 0x520);
  // The status is read with two 0x520 requests over the text and JSON runs, the first with no
  // parameters.
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].kind, 0xC2);
  EXPECT_EQ(reqs[0].param_len, 0);
}

// Controller 1 is the second controller, although controller 0 shows two
// PCI functions: its request goes there and its PCI lines describe it.
TEST_F(CtrlCmds, SecondControllerAddressed) {
  run_result r = cli_quiet({"c1", "show", "status"});
  EXPECT_EQ(r.status, 0);
  expect_golden("status_c1.txt", r.out);
  EXPECT_NE(r.out.find("Bus Number          | 81\nDevice Number       | 00\nFunction Number     | 00\n"),
            std::string::npos);
  r = cli_quiet({"c1", "show", "status", "j"});
  json_doc doc(r.out);
  EXPECT_EQ(text_of(doc.data(), "BusNumber"), "81");
  EXPECT_EQ(text_of(doc.data(), "FunctionNumber"), "00");
  EXPECT_EQ(text_of(doc.data(), "DeviceId"), "2101");
  r = cli_quiet({"c1", "show", "pdlist"});
  EXPECT_NE(r.out.find("Total pd number is 0\n"), std::string::npos);
  // The journal is not cleared in this test, so every request made up to here, including those for
  // status and pdlist, must have gone to controller 1.
  for (const support::entry &e : journal()) EXPECT_EQ(e.ctrl, 1);
  r = cli_quiet({"c2", "show", "status"});
  // c2 does not exist on this host; the command's status goes through cli_exit_status to the exit
  // code, and no status body is printed.
  EXPECT_EQ(r.status, cli_exit_status(-65559));
  EXPECT_NE(r.out.find("Status Code = -65559 \n"), std::string::npos);
  EXPECT_EQ(r.out.find("SAS Address"), std::string::npos);
}

TEST_F(CtrlCmds, StatusAwkwardFields) {
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"ep_pcie_width", "255"},
      {"ep_pcie_speed", "0"},
      {"sas_address", "0xffffffffffffffff"},
      {"chip_name", "\"CHIPNAMEFILLS16B\""},
      {"chip_version", "\"V1234567\""},
      {"board_sn", "\"SERIAL-NUMBER-FILLS-32-BYTES-XXX\""},
      {"fw_version0", "\"FWVERSIONFILL16B\""},
      {"board_name", "\"BOARD-NAME-FILLS-24-BYTE\""},
      {"current_fw", "255"},
      {"temperature", "-12"},
      {"pd_number", "0xffff"},
      {"vd_number", "0xffff"},
      {"ddr_ecc_count", "0xffff"},
      {"sram_uce_count", "0xffff"},
      {"cache_pinned", "255"},
      {"hw_err", "0xffff"},
      {"clk_err", "255"},
      {"flash_err", "255"},
      {"pf0_enable", "0"},
      {"die_id0", "0xffffffff"},
  };
  // Each status field is set to a fill or end value so that the golden files fix how each is
  // shown.
  for (const auto &f : fields) set("controllers.0.status." + f.first, f.second);
  run_result r = cli_quiet({"c0", "show", "status"});
  EXPECT_EQ(r.status, 0);
  expect_golden("status_awkward.txt", r.out);
  r = cli_quiet({"c0", "show", "status", "j"});
  EXPECT_EQ(r.status, 0);
  expect_golden("status_awkward.json", r.out);
  json_doc doc(r.out);
  for (const char *key : {"SasAddress", "EP_PCIeWidth", "EP_PCIeSpeed", "ChipName", "BoardSN", "FwVersion0",
                          "Board Name", "CurrentFW", "PD_Number", "VD_Number", "DDR_ECC_Count", "SRAM_UCE_Count",
                          "CachePinned", "BoardError", "BoardClockError", "BoardFlashError"})
    EXPECT_EQ(text_of(doc.data(), key), "NA") << key;
  EXPECT_EQ(text_of(doc.data(), "ChipVersion"), "NA");
  // A negative temperature is shown with its sign and a "c" suffix.
  EXPECT_EQ(text_of(doc.data(), "Tempature"), "-12c");
  // Speed code 5 is no speed either.
  set("controllers.0.status.ep_pcie_speed", "5");
  r = cli_quiet({"c0", "show", "status"});
  EXPECT_NE(r.out.find("EP PCIe Speed       | NA\n"), std::string::npos);
}

// The PCI lines are read before the status is shown: a controller gone by
// then fails the command instead of printing "Success" and nothing else.
TEST_F(CtrlCmds, StatusScanFailureIsTheStatus) {
  // The host is loaded again and the fault set again before the JSON run, so both runs start from
  // the same state.
  use("single");
  fault(0x520, "reply", 0, "unplug", true);
  run_result r = cli_quiet({"c0", "show", "status"});
  EXPECT_EQ(r.status, cli_exit_status(-65559));
  expect_golden("status_unplugged.txt", r.out);
  use("single");
  fault(0x520, "reply", 0, "unplug", true);
  r = cli_quiet({"c0", "show", "status", "j"});
  json_doc doc(r.out);
  EXPECT_EQ(doc.code(), -65559);
  // A failed status in JSON gives the error code with an empty data object.
  EXPECT_EQ(keys_of(doc.data()).size(), 0u);
}

// On the two-controller host the list closes up when c0 leaves the bus:
// its status must never be shown with c1's PCI identity. A controller that
// stays shows its own address.
TEST_F(CtrlCmds, StatusIdentityIsTheDeviceAsked) {
  use("default");
  // First a run without faults confirms c1's bus number, 81, so the searches below have a real
  // value to look for.
  run_result r = cli_quiet({"c1", "show", "status"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Bus Number          | 81\n"), std::string::npos) << r.out;
  for (const char *last : {"", "j"}) {
    SCOPED_TRACE(last);
    use("default");
    fault(0x520, "reply", 0, "unplug", true);
    std::vector<std::string> words = {"c0", "show", "status"};
    if (*last != '\0') words.push_back(last);
    r = cli_quiet(words);
    EXPECT_EQ(r.status, cli_exit_status(-65559));
    // Neither the text form "| 81" nor the JSON form "\"81\"" may appear, so c1's PCI identity is
    // never shown for c0.
    EXPECT_EQ(r.out.find("| 81\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("\"81\""), std::string::npos) << r.out;
    if (*last == '\0') {
      expect_golden("status_unplugged.txt", r.out);
    } else {
      json_doc doc(r.out);
      EXPECT_EQ(doc.code(), -65559);
      EXPECT_EQ(keys_of(doc.data()).size(), 0u);
    }
  }
}

TEST_F(CtrlCmds, FailedRequestPrintsOnlyTheStatus) {
  for (const char *noun : {"status", "info", "error", "repair_process", "pdlist"}) {
    SCOPED_TRACE(noun);
    // A fault on every request returns device status 0x2c3; the output is 707 in decimal, and it
    // must end on the 110-character rule line with no body.
    fault(-1, "status", 0x2c3, nullptr, true);
    run_result r = cli_quiet({"c0", "show", noun});
    EXPECT_EQ(r.status, cli_exit_status(0x2c3));
    std::vector<std::string> lines = split_lines(r.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), std::string(110, '='));
    EXPECT_NE(r.out.find("Status Code = 707 "), std::string::npos);
  }
}

TEST_F(CtrlCmds, ErrorForEachFaultState) {
  std::string all;
  // States 0 to 7 are run in turn; only the text from the Description line on is kept for each,
  // and all of it goes into one golden file.
  for (int state = 0; state <= 7; ++state) {
    // The advice names the controller asked; error bits show with every
    // state but 0.
    set("controllers.1.status.fault_state", std::to_string(state));
    set("controllers.1.status.hw_err", state == 0 || state == 7 ? "1" : "0");
    run_result r = cli_quiet({"c1", "show", "error"});
    EXPECT_EQ(r.status, 0);
    all += "## fault_state " + std::to_string(state) + "\n" + from_line(r.out, "    Description") + "\n";
  }
  expect_golden("error_states.txt", all);
  run_result j = cli_quiet({"c0", "show", "error", "j"});
  json_doc doc(j.out);
  ASSERT_NE(doc.doc, nullptr);
  EXPECT_EQ(doc.code(), 0);
  // In JSON, show error gives status 0 with an empty data object.
  EXPECT_EQ(keys_of(doc.data()).size(), 0u);
}

TEST_F(CtrlCmds, ErrorBits) {
  struct bits_case {
    const char *name;
    const char *hw, *clk, *power, *capacity, *flash;
  };
  const bits_case cases[] = {
      {"every named bit", "0x7ff", "7", "7", "0x7f", "7"},
      {"clock bits", "0", "7", "0", "0", "0"},
      {"power bits", "0", "0", "7", "0", "0"},
      {"capacity bits", "0", "0", "0", "0x7f", "0"},
      {"hw 0, 1 and flash 2", "3", "0", "0", "0", "4"},
      {"hw bit 12 alone", "0x1000", "0", "0", "0", "0"},
      {"unnamed bits only", "0xf800", "0xf8", "0xf8", "0x80", "0xf8"},
      {"no bits", "0", "0", "0", "0", "0"},
  };
  std::string all;
  set("controllers.0.status.fault_state", "5");
  for (const bits_case &c : cases) {
    set("controllers.0.status.hw_err", c.hw);
    set("controllers.0.status.clk_err", c.clk);
    set("controllers.0.status.power_err", c.power);
    set("controllers.0.status.capacity_err", c.capacity);
    set("controllers.0.status.flash_err", c.flash);
    run_result r = cli_quiet({"c0", "show", "error"});
    EXPECT_EQ(r.status, 0);
    all += std::string("## ") + c.name + "\n" + from_line(r.out, "    Description") + "\n";
  }
  expect_golden("error_bits.txt", all);
}

// Pinned cache in the state shows in the status record and as fault state 2.
TEST_F(CtrlCmds, PinnedCacheStaysConsistent) {
  set("controllers.0.pinned_cache.0", "3");
  run_result r = cli_quiet({"c0", "show", "status"});
  // Setting pinned cache in the controller state must show in both commands: the status field is 1
  // and the error advice speaks of pinned cache.
  EXPECT_NE(r.out.find("Cache Pinned        | 1\n"), std::string::npos);
  r = cli_quiet({"c0", "show", "error"});
  EXPECT_NE(r.out.find("Pinned cache exists in the virtual drive. Run the following command"), std::string::npos);
}

TEST_F(CtrlCmds, RepairProgress) {
  std::string all;
  // 0 and 100 are the ends of the range; 101 and 0xffffffff lie beyond it, and the golden file
  // records how each is shown.
  for (const char *progress : {"0", "100", "101", "0xffffffff"}) {
    set("controllers.0.repair_progress", progress);
    // The journal is cleared on each pass so that exactly one 0x548 request per run can be
    // checked, with no parameters and no data.
    clear_journal();
    run_result r = cli_quiet({"c0", "show", "repair_process"});
    EXPECT_EQ(r.status, 0);
    all += from_line(r.out, "    Description");
    std::vector<support::entry> reqs = of_code(journal(), 0x548);
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].kind, 0xC4);
    EXPECT_EQ(reqs[0].param_len, 0);
    EXPECT_EQ(reqs[0].data_len, 0);
  }
  expect_golden("repair_process.txt", all);
  run_result j = cli_quiet({"c0", "show", "repair_process", "j"});
  json_doc doc(j.out);
  EXPECT_EQ(doc.code(), 0);
  EXPECT_EQ(keys_of(doc.data()).size(), 0u);
}

TEST_F(CtrlCmds, ControllerInfo) {
  run_result r = cli_quiet({"c0", "show", "info"});
  EXPECT_EQ(r.status, 0);
  expect_golden("info_default.txt", r.out);
  r = cli_quiet({"c0", "show", "info", "j"});
  EXPECT_EQ(r.status, 0);
  expect_golden("info_default.json", r.out);
  json_doc doc(r.out);
  // 7 + 3 rows, 4 for each of RAID 0, 1, 5, 6 and 6 for 10, 50, 60, 23 limits.
  EXPECT_EQ(keys_of(doc.data()).size(), 7u + 3u + 4u * 4u + 6u * 3u + 23u);
  // Two 0x517 requests over the text and JSON runs together, as the journal is not cleared between
  // them.
  EXPECT_EQ(of_code(journal(), 0x517).size(), 2u);
}

TEST_F(CtrlCmds, InfoWithoutCapabilities) {
  for (const char *f : {"rg_task_support", "mode_support", "raid_level_support", "vd_op_support", "pd_op_support",
                        "spare_support", "drive_support", "bp_support"})
    set(std::string("controllers.0.info.") + f, "0");
  set("controllers.0.info.ctrl_mode", "5");
  set("controllers.0.info.ep_pcie_width", "0");
  set("controllers.0.info.ep_pcie_speed", "0");
  set("controllers.0.info.max_hdd_stripe", "0");
  set("controllers.0.info.foreign_import", "2");
  set("controllers.0.info.pf_type", "0xf3");
  run_result r = cli_quiet({"c0", "show", "info"});
  expect_golden("info_none.txt", r.out);
  r = cli_quiet({"c0", "show", "info", "j"});
  expect_golden("info_none.json", r.out);
  json_doc doc(r.out);
  // With no capability bits, only the 7 + 3 + 23 rows remain and every RAID-level row is gone.
  EXPECT_EQ(keys_of(doc.data()).size(), 7u + 3u + 23u);
  EXPECT_EQ(text_of(doc.data(), "EP_PCIeSpeed"), "0GT/s");
  EXPECT_EQ(text_of(doc.data(), "MaxHDDStripeSize"), "0KB");
}

TEST_F(CtrlCmds, InfoOnlyRaid60) {
  set("controllers.0.info.raid_level_support", "0x40");
  set("controllers.0.info.raid60_hdd_max", "255");
  run_result r = cli_quiet({"c0", "show", "info"});
  expect_golden("info_raid60.txt", r.out);
  r = cli_quiet({"c0", "show", "info", "j"});
  json_doc doc(r.out);
  std::vector<std::string> keys = keys_of(doc.data());
  auto at = std::find(keys.begin(), keys.end(), "MaxSSDNumber");
  ASSERT_NE(at, keys.end());
  // The seven keys right after MaxSSDNumber must be the six RAID 60 rows followed by
  // MaxVDExpandTimes.
  EXPECT_EQ(std::vector<std::string>(at + 1, at + 8),
            (std::vector<std::string>{"MinHDDNumberRaid60", "MaxHDDNumberRaid60", "MaxHDDSubRgNumberRaid60",
                                      "MinSSDNumberRaid60", "MaxSSDNumberRaid60", "MaxSSDSubRgNumberRaid60",
                                      "MaxVDExpandTimes"}));
  EXPECT_EQ(text_of(doc.data(), "MaxHDDNumberRaid60"), "NA");
}

TEST_F(CtrlCmds, HostControllerList) {
  run_result r = cli_quiet({"show", "ctrlcount"});
  EXPECT_EQ(r.status, 0);
  expect_golden("ctrlcount.txt", r.out);
  r = cli_quiet({"show", "allctrl"});
  EXPECT_EQ(r.status, 0);
  expect_golden("allctrl.txt", r.out);
  r = cli_quiet({"show", "allctrl", "j"});
  EXPECT_EQ(r.status, 0);
  expect_golden("allctrl.json", r.out);
  json_doc doc(r.out);
  EXPECT_EQ(keys_of(doc.data()), (std::vector<std::string>{"ControllersNumber", "Controllers"}));
  EXPECT_EQ(json_object_get_int64(member(doc.data(), "ControllersNumber")), 3);
  json_object *list = member(doc.data(), "Controllers");
  ASSERT_EQ(json_object_array_length(list), 3u);
  // Host controllers come in PCI address order; controller 0's two functions count as two entries.
  const char *addrs[] = {"0000:03:00.0", "0000:03:00.1", "0000:81:00.0"};
  for (size_t i = 0; i < 3; ++i) {
    json_object *c = json_object_array_get_idx(list, i);
    EXPECT_EQ(keys_of(c), (std::vector<std::string>{"ControllerId", "DeviceName", "PcieBusDomain", "BusNumber",
                                                    "DeviceNumber", "FunctionNumber", "PCIAddress"}));
    EXPECT_EQ(text_of(c, "PCIAddress"), addrs[i]);
    EXPECT_TRUE(json_object_is_type(member(c, "BusNumber"), json_type_int));
  }
  // A controller added later with a lower address is listed first.
  set("controllers.2",
      "{\"functions\":[{\"addr\":\"0000:01:00.0\",\"host\":9,\"vendor\":7996,\"device\":8448,"
      "\"subsystem_vendor\":7996,\"subsystem_device\":2585}]}");
  r = cli_quiet({"show", "allctrl", "j"});
  json_doc four(r.out);
  list = member(four.data(), "Controllers");
  ASSERT_EQ(json_object_array_length(list), 4u);
  const char *sorted[] = {"0000:01:00.0", "0000:03:00.0", "0000:03:00.1", "0000:81:00.0"};
  for (size_t i = 0; i < 4; ++i) {
    json_object *c = json_object_array_get_idx(list, i);
    EXPECT_EQ(text_of(c, "PCIAddress"), sorted[i]);
    EXPECT_EQ(json_object_get_int64(member(c, "ControllerId")), static_cast<int64_t>(i));
  }
  // The device name for the new controller is built from its host number, 9.
  EXPECT_EQ(text_of(json_object_array_get_idx(list, 0), "DeviceName"), "/dev/bsg/corvex9");
  r = cli_quiet({"show", "ctrlcount", "j"});
  json_doc count(r.out);
  EXPECT_EQ(count.code(), 0);
  EXPECT_EQ(keys_of(count.data()).size(), 0u);
  // The host commands read only the bus, so no request may appear in the journal.
  EXPECT_EQ(journal().size(), 0u) << "no request reaches a controller";
}

TEST_F(CtrlCmds, HostWithoutControllers) {
  use("empty");
  run_result r = cli_quiet({"show", "ctrlcount"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("ctrlcount:0\n" + std::string(110, '=') + "\n"), std::string::npos);
  r = cli_quiet({"show", "allctrl"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(from_line(r.out, "Controllers"), "Controllers Number = 0\n");
  r = cli_quiet({"show", "allctrl", "j"});
  json_doc doc(r.out);
  EXPECT_EQ(json_object_get_int64(member(doc.data(), "ControllersNumber")), 0);
  EXPECT_EQ(json_object_array_length(member(doc.data(), "Controllers")), 0u);
  // Of 18 controllers the scan sees 16.
  use("many");
  r = cli_quiet({"show", "ctrlcount"});
  EXPECT_NE(r.out.find("ctrlcount:16\n"), std::string::npos);
}

// A scan that cannot read the bus fails both commands; no count is shown.
TEST_F(CtrlCmds, HostScanFailure) {
  // With the sysfs PCI device directory removed under the simulated root, both host commands fail
  // with -2 and print no count.
  remove_tree(root + "/sys/bus/pci/devices");
  for (const char *noun : {"ctrlcount", "allctrl"}) {
    SCOPED_TRACE(noun);
    run_result r = cli_quiet({"show", noun});
    EXPECT_EQ(r.status, cli_exit_status(-2));
    EXPECT_NE(r.out.find("Status Code = -2 \n"), std::string::npos);
    EXPECT_EQ(r.out.find("ctrlcount:"), std::string::npos);
    EXPECT_EQ(r.out.find("Controllers Number"), std::string::npos);
  }
}

// Refusals followed by help or usage text: in JSON mode standard output is
// one document that json-c reads to its end, and the help goes to standard
// error; in text mode the help stays on standard output.
TEST_F(CtrlCmds, JsonRefusalsKeepOneDocument) {
  struct {
    std::vector<std::string> words;
    int64_t code;
    const char *help;  // a piece of the help text
  } cases[] = {
      {{"c0:e1,2", "show"}, 0, "cx:ex show phy"},  // one status per id inside the document
      {{"c0", "show"}, -65539, "cx show status"},
      {{"c0", "bogus"}, -65539, "Run corvexcli help"},
      {{"bogus"}, -65539, "Run corvexcli help"},
      {{"c0"}, -65539, "type supports the following operations"},
      {{"c0", "show", "pdlist", "x=1"}, -65539, "cx show pdlist"},
      {{"c0:e1:s3", "set", "led"}, -65540, "cx:ex:sx set led type="},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.words[0] + " " + (c.words.size() > 1 ? c.words[1] : ""));
    // In text mode the help or usage text must appear on standard output.
    run_result text = cli(c.words);
    EXPECT_NE(text.out.find(c.help), std::string::npos) << text.out;
    std::vector<std::string> words = c.words;
    words.push_back("j");
    run_result r = cli(words);
    json_tokener *tok = json_tokener_new();
    // json_tokener_parse_ex parses one document, and the tokener reports where it stopped, so any
    // trailing text can be found.
    json_object *doc = json_tokener_parse_ex(tok, r.out.c_str(), static_cast<int>(r.out.size()));
    ASSERT_NE(doc, nullptr) << r.out;
    size_t used = json_tokener_get_parse_end(tok);
    json_tokener_free(tok);
    // After the document only whitespace may follow; a second document or leftover help text would
    // fail here.
    EXPECT_EQ(r.out.find_first_not_of(" \t\n", used), std::string::npos) << "after the document: " << r.out.substr(used);
    json_object *status = member(doc, "CommandStatus");
    EXPECT_EQ(json_object_get_int64(member(status, "StatusCode")), c.code);
    json_object_put(doc);
    // In JSON mode the same help text must go to standard error.
    EXPECT_NE(r.err.find(c.help), std::string::npos) << r.err;
  }
}

}  // namespace

// cx:ex:sx show smart end to end through corvexcli-sim: the request, the
// reports of SAS, SATA and NVMe drives (golden), the SCSI commands of the
// SAS report, failures before the report, refusals and fault runs.
#include <errno.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

using support::expect_golden;
using support::run_result;

class PdSmart : public support::SimHost {
 protected:
  void SetUp() override { make("smart"); }
  run_result smart(int slot) { return cli_line("c0:e1:s" + std::to_string(slot) + " show smart"); }
  // The CDBs of the pass-through requests, one per line.
  std::string cdbs() {
    std::string out;
    for (const support::entry &e : requests(0x51e)) out += e.cdb + "\n";
    return out;
  }
};

// Each interface and each kind of database row, as a golden report.
TEST_F(PdSmart, ReportsByInterfaceAndModelRow) {
  struct {
    int slot;
    const char *golden;
  } const cases[] = {
      {0, "smart_sas_hdd.txt"},            // SAS disk: the log-page report
      {3, "smart_sas_ssd.txt"},            // SAS SSD: with the solid-state page
      {1, "smart_sata_no_row.txt"},        // no model row: the defaults
      {6, "smart_sata_seagate.txt"},       // raw16 and msec24hour32 without names
      {21, "smart_sata_firecuda.txt"},     // a Seagate family listed before the Barracuda's
      {9, "smart_sata_helium.txt"},        // an extra attribute, tempminmax
      {11, "smart_sata_m4.txt"},           // firmware pattern, raw16
      {16, "smart_sata_jmicron.txt"},      // byte orders, hex64, raw24/raw24
      {19, "smart_sata_jmicron_fw.txt"},   // firmware that only contains a B
      {2, "smart_nvme.txt"},               // health log, 128-bit counters
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.golden);
    clear_journal();
    run_result r = smart(c.slot);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.err.empty()) << r.err;
    expect_golden(c.golden, r.out);
    auto j = requests(0x817);
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0].kind, 0xC2);
    EXPECT_EQ(j[0].param_len, 8);
    EXPECT_EQ(j[0].data_len, 4096);
    EXPECT_EQ(j[0].timeout, 180000);
    EXPECT_EQ(j[0].param, support::hex_of({1, 0, static_cast<unsigned>(c.slot), 0, 0, 0, 0, 0}));
  }
}

// Both FireCuda families give 240 in hours and milliseconds; 188, which
// their rows leave alone, is the default 48-bit count.
TEST_F(PdSmart, FireCudaHeadFlyingHours) {
  for (int slot : {21, 22}) {
    SCOPED_TRACE(slot);
    run_result r = smart(slot);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("240   Head_Flying_Hours        0x0000   100    253    000     Old age   Offline   8723h+02m+17.870s\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("188   Command_Timeout          0x0032   100    100    000     Old age   Always    12885032961\n"),
              std::string::npos)
        << r.out;
  }
}

// The SAS report's SCSI commands, their order and their bytes.
TEST_F(PdSmart, SasReportSendsTheStandardCommands) {
  run_result r = smart(0);
  ASSERT_EQ(r.status, 0);
  expect_golden("smart_sas_hdd_cdbs.txt", cdbs());
  for (const support::entry &e : requests(0x51e)) {
    EXPECT_EQ(e.msg, 1);
    EXPECT_EQ(e.kind, 0xC2);
    EXPECT_EQ(e.enc, 1);
    EXPECT_EQ(e.slot, 0);
    EXPECT_EQ(e.sense_len, 96);
    EXPECT_EQ(e.din, e.data_len);  // the data length is the allocation length
  }
}

// SMART answers what the drive's own state holds: the hours, temperature
// and media errors the drive information and the SCSI pages report.
TEST_F(PdSmart, ReportAgreesWithTheDriveState) {
  struct {
    int slot;
    std::vector<std::string> lines;
  } const cases[] = {
      {0, {"Accumulated power on time, hours:minutes 4321:", "Current Drive Temperature:     47 C"}},
      {1, {"Always    4321 (0 0 5)", "Always    47 (Min/Max 16/50)"}},
      {2, {"Power On Hours(h)                         4321 ", "Media and Data Integrity Errors           6 ",
           "Composite Temperature(K/C)                320/47 "}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.slot);
    const std::string d = "controllers.0.drives." + std::to_string(c.slot) + ".";
    set(d + "power_on_hours", "4321");
    set(d + "temperature", "47");
    set(d + "media_errors", "6");
    run_result r = smart(c.slot);
    EXPECT_EQ(r.status, 0) << r.out;
    for (const std::string &line : c.lines) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  }
}

TEST_F(PdSmart, JsonShowsOnlyTheStatus) {
  for (int slot : {0, 1, 2}) {
    support::json_doc doc(cli_line("c0:e1:s" + std::to_string(slot) + " show smart j").out);
    EXPECT_EQ(doc.code(), 0);
    EXPECT_TRUE(support::keys_of(doc.data()).empty());
  }
}

// SAS without the full form: the summary, FRU all ones as NA.
TEST_F(PdSmart, SasSummaryWithoutTheFullForm) {
  set("controllers.0.drives.0.smart", R"({"validity":0,"asc":93,"ascq":16})");
  clear_journal();
  run_result r = smart(0);
  EXPECT_EQ(r.status, 0);
  expect_golden("smart_sas_summary.txt", r.out);
  EXPECT_TRUE(requests(0x51e).empty());
  set("controllers.0.drives.0.smart", R"({"validity":0,"fru":7})");
  EXPECT_NE(smart(0).out.find("FRU                     | 7\n"), std::string::npos);
}

// The short SATA table: title by heading, at most 64 rows, flag texts.
TEST_F(PdSmart, SataShortTable) {
  set("controllers.0.drives.1.smart", R"({"validity":0,"repeat":70,"heading":1})");
  run_result r = smart(1);
  EXPECT_EQ(r.status, 0);
  expect_golden("smart_sata_short.txt", r.out);
  size_t rows = 0;
  for (const std::string &line : support::split_lines(r.out)) rows += line.rfind("194   ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(rows, 8u);  // 64 rows of the 8-entry table
  EXPECT_NE(r.out.find("235   Unknown Attribute"), std::string::npos);
  EXPECT_NE(r.out.find("Pre fail  Always"), std::string::npos);
  EXPECT_NE(r.out.find("Old age   NA"), std::string::npos);  // online 1
  set("controllers.0.drives.1.smart", R"({"validity":0,"heading":7})");
  EXPECT_EQ(smart(1).out.find("SMART Attributes with Thresholds"), std::string::npos);
}

TEST_F(PdSmart, CountsAndDriveTypes) {
  // A count above 64 shows 64 entries in the full table too.
  set("controllers.0.drives.1.smart", R"({"repeat":70})");
  run_result full = smart(1);
  size_t rows = 0;
  for (const std::string &line : support::split_lines(full.out)) rows += line.rfind("12    ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(rows, 8u);
  // No entries.
  set("controllers.0.drives.2.smart", R"({"count":0})");
  EXPECT_NE(smart(2).out.find("Smart info num is zero\n"), std::string::npos);
  // NVMe ids beyond the log: "NA" as name and value.
  set("controllers.0.drives.2.smart", R"({"count":31})");
  EXPECT_NE(smart(2).out.find("70        NA                                        NA\n"), std::string::npos);
  // An unknown drive type is the command's failure, before any success.
  set("controllers.0.drives.1.smart", R"({"drive_type":5})");
  run_result bad = smart(1);
  EXPECT_EQ(bad.status, 234);
  expect_golden("smart_bad_type.txt", bad.out);
  EXPECT_EQ(bad.out.find("Success"), std::string::npos);
  support::json_doc doc(cli_line("c0:e1:s1 show smart j").out);
  EXPECT_EQ(doc.code(), -22);
}

// Failures before the report's first line are the command's result.
TEST_F(PdSmart, FailureBeforeTheReportIsAFailure) {
  fault(0x51e, "errno", ETIMEDOUT);
  run_result r = smart(0);
  EXPECT_EQ(r.status, 256 - 62);
  EXPECT_EQ(r.out.find("Success"), std::string::npos);
  EXPECT_EQ(r.out.find("=== START"), std::string::npos);
  clear_faults();
  // A drive listing no log page gives no report and fails.
  set("controllers.0.drives.0.scsi", R"({"pages":{"00":"00000000"},"version":5})");
  run_result none = smart(0);
  EXPECT_NE(none.status, 0);
  EXPECT_EQ(none.out.find("=== START"), std::string::npos);
  // The IEC mode page refused by both forms.
  set("controllers.0.drives.0.scsi", R"({"mode_sense6":0,"mode_sense10":0})");
  run_result iec = smart(0);
  EXPECT_EQ(iec.status, 2);
  EXPECT_EQ(iec.out.find("=== START"), std::string::npos);
  // The controller refuses the SMART request: only the status block.
  fault(0x817, "status", 0x781, nullptr, true);
  run_result ctl = smart(1);
  EXPECT_EQ(ctl.status, 0x81);
  EXPECT_EQ(ctl.out.find("ATTRIBUTE_NAME"), std::string::npos);
}

// One failed INQUIRY is retried with 64 bytes; the report goes on.
TEST_F(PdSmart, InquiryRetriedWithSixtyFourBytes) {
  fault(0x51e, "status", 2, nullptr, true);
  run_result r = smart(0);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("=== START OF READ SMART DATA SECTION ==="), std::string::npos);
  auto j = requests(0x51e);
  ASSERT_GE(j.size(), 2u);
  EXPECT_EQ(j[0].cdb, "120000002400");
  EXPECT_EQ(j[1].cdb, "120000004000");
}

// A drive that refuses MODE SENSE (6) is probed with the ten-byte form, and
// so are the later drives of the run.
TEST_F(PdSmart, ModeSenseTenRememberedForTheRun) {
  set("controllers.0.drives.0.scsi", R"({"mode_sense6":0})");
  run_result r = cli_line("c0:e1:s0,5 show smart");
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> mode;
  for (const support::entry &e : requests(0x51e)) {
    if (e.cdb.rfind("1a", 0) == 0 || e.cdb.rfind("5a", 0) == 0) mode.push_back(std::to_string(e.slot) + ":" + e.cdb);
  }
  std::vector<std::string> want = {
      "0:1a001c004000",            "0:5a001c00000000004000", "0:5a005c00000000004000",
      "0:5a000a00000000004000",    "0:5a000a00000000004000",  // GLTSD, self-test duration
      "5:5a001c00000000004000",    "5:5a005c00000000004000", "5:5a000a00000000004000",
      "5:5a000a00000000004000",
  };
  EXPECT_EQ(mode, want);
}

// READ DEFECT DATA (12) refused: the ten-byte form with the list bits in
// byte 2.
TEST_F(PdSmart, DefectListFallsBackToTenByteCdb) {
  set("controllers.0.drives.0.scsi", R"({"rdd12":0,"grown_defects":5})");
  run_result r = smart(0);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Elements in grown defect list: 5\n\n"), std::string::npos) << r.out;
  std::vector<std::string> rdd;
  for (const support::entry &e : requests(0x51e)) {
    if (e.cdb.rfind("b7", 0) == 0 || e.cdb.rfind("37", 0) == 0) rdd.push_back(e.cdb);
  }
  EXPECT_EQ(rdd, (std::vector<std::string>{"b70c00000000000000080000", "37000c00000000000400"}));
}

// An older drive lists no subpages: the pending-defects row never runs.
TEST_F(PdSmart, OlderDriveHasNoSubpages) {
  set("controllers.0.drives.0.scsi", R"({"version":5})");
  run_result r = smart(0);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("Pending defect"), std::string::npos);
  for (const support::entry &e : requests(0x51e)) {
    EXPECT_NE(e.cdb.substr(0, 8), "4d0040ff");
    EXPECT_NE(e.cdb.substr(0, 8), "4d005501");
  }
  // A drive that ignores the subpage field keeps only its pages.
  set("controllers.0.drives.0.scsi", R"({"subpages":0})");
  EXPECT_EQ(smart(0).out.find("Pending defect"), std::string::npos);
}

// Health from the informational exceptions page; temperatures from the
// temperature page only when it is listed.
TEST_F(PdSmart, HealthStatusAndTemperatures) {
  struct {
    const char *scsi;
    const char *want;
  } const cases[] = {
      {R"({"ie_asc":93,"ie_ascq":16})",
       "SMART Health Status: HARDWARE IMPENDING FAILURE GENERAL HARD DRIVE FAILURE [asc=5d, ascq=10]\n"},
      {R"({"ie_asc":93,"ie_ascq":255})", "SMART Health Status: FAILURE PREDICTION THRESHOLD EXCEEDED (FALSE) [asc=5d, ascq=ff]\n"},
      {R"({"ie_asc":93,"ie_ascq":112})", "SMART Health Status: FAILURE PREDICTION THRESHOLD EXCEEDED: ascq=0x70 [asc=5d, ascq=70]\n"},
      {R"({"ie_asc":11,"ie_ascq":1})", "SMART Health Status: WARNING - SPECIFIED TEMPERATURE EXCEEDED [asc=b, ascq=1]\n"},
      {R"({"ie_asc":11,"ie_ascq":9})", "SMART Health Status: WARNING: ascq=0x9 [asc=b, ascq=9]\n"},
      {R"({"ie_asc":4,"ie_ascq":0})", "SMART Health Status: OK\n"},
      // Neither page: health from REQUEST SENSE, no temperatures.
      {R"({"pages":{"2f":"","0d":""},"ie_asc":93,"ie_ascq":1})",
       "SMART Health Status: MEDIA FAILURE PREDICTION THRESHOLD EXCEEDED [asc=5d, ascq=1]\n"
       "Current Drive Temperature:     <not available>\nDrive Trip Temperature:        <not available>\n"},
      // No temperature page: the IE page's temperatures.
      {R"({"pages":{"0d":""},"trip":70})",
       "SMART Health Status: OK\nCurrent Drive Temperature:     31 C\nDrive Trip Temperature:        70 C\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.scsi);
    set("controllers.0.drives.0.scsi", c.scsi);
    run_result r = smart(0);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(c.want), std::string::npos) << r.out;
  }
}

// Self-test entries, durations from the control page or VPD page 0x86.
TEST_F(PdSmart, SelfTestLogAndDuration) {
  set("controllers.0.drives.0.scsi",
      R"({"self_tests":[{"code":6,"result":7,"segment":3,"hours":4711,"lba":123456,"sk":3,"asc":17,"ascq":1},)"
      R"({"code":5,"result":15,"hours":0},{"code":1,"result":0,"hours":40}],"st_seconds":65535,"vpd86_minutes":300})");
  run_result r = smart(0);
  EXPECT_EQ(r.status, 0);
  expect_golden("smart_sas_selftests.txt", r.out);
  set("controllers.0.drives.0.scsi", R"({"st_seconds":65535,"vpd86_len":8})");
  EXPECT_EQ(smart(0).out.find("Long (extended)"), std::string::npos);
  set("controllers.0.drives.0.scsi", R"({"self_tests":[],"gltsd":1})");
  run_result none = smart(0);
  EXPECT_NE(none.out.find("No Self Tests have been logged\n"), std::string::npos);
  EXPECT_NE(none.out.find("\n[GLTSD (Global Logging Target Save Disable) set.]\n"), std::string::npos);
}

// Drive text reaches the terminal as printable bytes only.
TEST_F(PdSmart, DriveTextIsPrintable) {
  // An ASCII error event with an escape sequence and a bell in it.
  set("controllers.0.drives.0.scsi", R"({"pages":{"07":"0700000d00010109411b5b324a07420d0a"}})");
  run_result r = smart(0);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("    A.[2J.B..\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.out.find('\x07'), std::string::npos);
}

// Refusals: a drive the controller does not have, a parameter the command
// does not take; nothing reaches the drive.
TEST_F(PdSmart, Refusals) {
  run_result none = cli_line("c0:e1:s99 show smart");
  EXPECT_EQ(none.status, 0x81);
  EXPECT_EQ(none.out.find("Success"), std::string::npos);
  EXPECT_TRUE(requests(0x51e).empty());
  clear_journal();
  run_result extra = cli_line("c0:e1:s0 show smart page=1");
  EXPECT_NE(extra.status, 0);
  EXPECT_TRUE(journal().empty());
}

// A page whose length claims more than the drive sent: the decoders stop
// at what came back (the driver's residual count), never at the claim.
TEST_F(PdSmart, PagesLongerThanTheAnswer) {
  set("controllers.0.drives.0.scsi", R"({"pages":{"07":"070000ff0001010548656c6c6f","0e":"0e0000f000040204000000140003"}})");
  run_result r = smart(0);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\nLast n error events log page\n  Error event 1:\n    Hello\n\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Error event 2"), std::string::npos);
  EXPECT_NE(r.out.find("Accumulated start-stop cycles:  20\nStartStop short\n"), std::string::npos) << r.out;
}

}  // namespace

// cx:ex:sx show end to end: the request, the text and JSON reports of a
// healthy drive, a drive full of NA sentinels and a rebuilding RAID member,
// failures, and several slots in one path.
#include <errno.h>
#include <gtest/gtest.h>

#include "tests/pd/pd_sim.h"

namespace {

using support::expect_golden;
using support::json_doc;
using support::run_result;

// Status for a slot without a drive; reports print it in decimal, 0x781 = 1921.
constexpr int k_no_drive = 0x781;

// For each slot, the text and JSON reports are compared against golden files.
TEST_F(PdSim, ShowSendsTheDriveAddressAndPrintsTheFourGroups) {
  struct {
    int slot;
    const char *golden;
  } const cases[] = {{0, "show_s0"}, {2, "show_s2_na"}, {3, "show_s3_member"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.golden);
    // Cleared per slot so the two journal entries are this slot's text run and JSON run.
    clear_journal();
    run_result text = cli_line("c0:e1:s" + std::to_string(c.slot) + " show");
    EXPECT_EQ(text.status, 0) << text.out;
    expect_golden(std::string(c.golden) + ".txt", text.out);
    run_result json = cli_line("c0:e1:s" + std::to_string(c.slot) + " show j");
    EXPECT_EQ(json.status, 0) << json.out;
    expect_golden(std::string(c.golden) + ".json", json.out);
    json_doc doc(json.out);
    EXPECT_EQ(doc.str("CommandStatus.StatusCode"), "0");
    EXPECT_EQ(doc.str("CommandData.DriveMajorInformation.Slot"), std::to_string(c.slot));

    auto j = journal();
    ASSERT_EQ(j.size(), 2u);
    for (const support::entry &e : j) {
      EXPECT_EQ(e.kind, 0xC2);
      EXPECT_EQ(e.code, 0x806);
      EXPECT_EQ(e.param_len, 8);
      EXPECT_EQ(e.data_len, 4096);
      EXPECT_EQ(e.timeout, 180000);
      // The 8-byte parameter carries 1 in byte 0 and the slot in byte 2; the rest is zero.
      EXPECT_EQ(e.param, support::hex_of({1, 0, static_cast<unsigned>(c.slot), 0, 0, 0, 0, 0}));
    }
  }
}

// The NA rules differ between the text and the JSON form.
TEST_F(PdSim, SentinelsPrintNaWhereTheReportTestsThem) {
  // Slot 2 holds sentinel values. The same field can print a number in text and NA in JSON, as
  // Media Error Count does.
  run_result text = cli_line("c0:e1:s2 show");
  for (const char *line : {
           "Asso Enc                | NA\n", "RAID Group ID           | NA\n",
           "Media Error Count       | 255\n",  // no NA rule in the text
           "Other Error Count       | 255\n", "Connected Port Id       | 255\n",
           "Hibernated Status       | Spin Up\n",  // only 1 is spun down
           "Ncq Enable              | NA\n",       // 0 is not "Disable"
           "Model                   | NA\n",       // no terminator in 41 bytes
           "Vendor                  | NA\n",
           "Serial Number           | S012345678901234567890123456789\n",  // 31 characters fit
           "Drive WWN               | ffffffffffffffff\n", "Drive size              | UNKNOW\n",
           "Power On Time           | NA\n", "Task Remaining Time     | NA\n",
           "Current Task            | NA             \n",
       }) {
    // Each expected line includes the padded label, so a match covers the whole row.
    EXPECT_NE(text.out.find(line), std::string::npos) << line << text.out;
  }
  json_doc doc(cli_line("c0:e1:s2 show j").out);
  const struct {
    const char *path;
    const char *value;
  } rows[] = {
      {"CommandData.DriveLogicalInfomation.AssoEnc", "NA"},
      {"CommandData.DriveLogicalInfomation.RAIDGroupID", "NA"},
      {"CommandData.DriveHealthStatus.MediaErrorCount", "NA"},
      {"CommandData.DriveHealthStatus.OtherErrorCount", "NA"},
      {"CommandData.DriveDetailInformation.ConnectedPortId", "NA"},
      {"CommandData.DriveDetailInformation.ResidualWearout", "NA"},
      {"CommandData.DriveDetailInformation.SasAddress", "NA"},
      {"CommandData.DriveDetailInformation.DriveWWN", "NA"},
      {"CommandData.DriveDetailInformation.DriveTemperature", "NA"},
      {"CommandData.DriveDetailInformation.LogicalSectorSize", "NA"},
      {"CommandData.DriveDetailInformation.PhysicalSectorSize", "NA"},
      {"CommandData.DriveDetailInformation.PowerOnTime", "NA"},
      {"CommandData.DriveDetailInformation.TaskRemainingTime", "NA"},
      {"CommandData.DriveDetailInformation.TaskProgress", "NA"},
      {"CommandData.DriveDetailInformation.CurrentTask", "NA"},
      {"CommandData.DriveDetailInformation.Drivesize", "UNKNOW"},
      {"CommandData.DriveDetailInformation.NcqEnable", "NA"},
      {"CommandData.DriveMajorInformation.Model", "NA"},
      {"CommandData.DriveMajorInformation.HibernatedStatus", "Spin Up"},
  };
  // Paths are dotted keys into the JSON document.
  for (const auto &r : rows) EXPECT_EQ(doc.str(r.path), r.value) << r.path;

  // Without a sector size the capacity has no sector count.
  text = cli_line("c0:e1:s13 show");
  // With no sector size the sector count is replaced by NA right after the size.
  EXPECT_NE(text.out.find("Capacity                | 1.455TBNA\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Logical Sector Size     | NA\n"), std::string::npos) << text.out;

  // A healthy SAS drive: the WWN has no "0x" in the text, 16 digits with
  // it in JSON; the SAS address has "0x" in both.
  text = cli_line("c0:e1:s0 show");
  // The WWN appears without "0x" in text and with "0x" in JSON; the SAS address has "0x" in both.
  EXPECT_NE(text.out.find("Drive WWN               | 5000c500a0000000\n"), std::string::npos);
  EXPECT_NE(text.out.find("SAS Address             | 0x5000c50012340000\n"), std::string::npos);
  json_doc sas(cli_line("c0:e1:s0 show j").out);
  EXPECT_EQ(sas.str("CommandData.DriveDetailInformation.DriveWWN"), "0x5000c500a0000000");
  EXPECT_EQ(sas.str("CommandData.DriveDetailInformation.SasAddress"), "0x5000c50012340000");
  EXPECT_EQ(sas.str("CommandData.DriveDetailInformation.OSDriveLetter"), "NA");
}

// The text cell is padded to 15 characters, while the JSON word is not.
TEST_F(PdSim, TaskWordsOfEveryTaskCode) {
  const struct {
    int slot;
    const char *cell;
    const char *word;
  } cases[] = {{3, "Reconstructing ", "Reconstructing"},
               {11, "Patrolreading  ", "Patrolreading"},
               {12, "Copybacking    ", "Copybacking"},
               {13, "Sanitizing     ", "Sanitizing"}};
  for (const auto &c : cases) {
    std::string path = "c0:e1:s" + std::to_string(c.slot) + " show";
    // The expected row is the label plus the padded cell.
    EXPECT_NE(cli_line(path).out.find(std::string("Current Task            | ") + c.cell + "\n"),
              std::string::npos)
        << c.slot;
    json_doc doc(cli_line(path + " j").out);
    EXPECT_EQ(doc.str("CommandData.DriveDetailInformation.CurrentTask"), c.word);
  }
}

// A pass-through drive is looked up on the host; without a host disk the
// row shows "NA" in both forms.
TEST_F(PdSim, ExposedDriveWithoutHostDiskShowsNa) {
  run_result text = cli_line("c0:e1:s5 show");
  EXPECT_EQ(text.status, 0);
  // The type cell keeps its trailing space.
  EXPECT_NE(text.out.find("Type                    | passthru \n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("OS Drive Letter         | NA\n"), std::string::npos) << text.out;
  json_doc doc(cli_line("c0:e1:s5 show j").out);
  EXPECT_EQ(doc.str("CommandData.DriveDetailInformation.OSDriveLetter"), "NA");
}

// exit_of maps a status to the process exit status. On failure only the status and its message are
// printed, with no drive groups in either form.
TEST_F(PdSim, FailedRequestPrintsOnlyTheStatus) {
  run_result text = cli_line("c0:e1:s99 show");
  EXPECT_EQ(text.status, support::exit_of(k_no_drive));
  EXPECT_NE(text.out.find("Status Code = 1921"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("The specified drive does not exist."), std::string::npos);
  EXPECT_EQ(text.out.find("Drive Major Information"), std::string::npos) << text.out;

  run_result json = cli_line("c0:e1:s99 show j");
  EXPECT_EQ(json.status, support::exit_of(k_no_drive));
  json_doc doc(json.out);
  EXPECT_EQ(doc.str("CommandStatus.StatusCode"), "1921");
  // at returns nullptr when the path is absent.
  EXPECT_EQ(doc.at("CommandData.DriveMajorInformation"), nullptr) << json.out;

  // The ioctl itself fails: the driver's code is the result.
  fault(-1, "errno", ETIMEDOUT, nullptr, true);
  text = cli_line("c0:e1:s0 show");
  // The driver's errno comes back negated as the status, as in the transport tests.
  EXPECT_EQ(text.status, support::exit_of(-62));
  EXPECT_NE(text.out.find("Status Code = -62"), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find("Drive Major Information"), std::string::npos);
}

TEST_F(PdSim, SeveralSlotsEachWithItsOwnStatusAndGroups) {
  // Slots are sent in the order written, so 3 comes before 0, as the u16 at parameter offset 2
  // shows.
  run_result text = cli_line("c0:e1:s3,0 show");
  EXPECT_EQ(text.status, 0);
  expect_golden("show_s3_s0.txt", text.out);
  auto j = journal();
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0].u16(2), 3u);
  EXPECT_EQ(j[1].u16(2), 0u);

  // A failing slot in the middle: the others still report.
  run_result json = cli_line("c0:e1:s0,99,1 show j");
  // The run's exit status is the failing slot's status, while the other slots still report their
  // own data.
  EXPECT_EQ(json.status, support::exit_of(k_no_drive));
  json_doc doc(json.out);
  ASSERT_TRUE(json_object_is_type(doc.at("CommandList"), json_type_array)) << json.out;
  // In JSON, several slots give a CommandList array with one entry per slot, each with its own
  // CommandStatus.
  ASSERT_EQ(json_object_array_length(doc.at("CommandList")), 3u);
  EXPECT_EQ(doc.str("CommandList.0.CommandData.DriveMajorInformation.Slot"), "0");
  EXPECT_EQ(doc.str("CommandList.1.CommandStatus.StatusCode"), "1921");
  EXPECT_EQ(doc.at("CommandList.1.CommandData.DriveMajorInformation"), nullptr);
  EXPECT_EQ(doc.str("CommandList.2.CommandData.DriveMajorInformation.Slot"), "1");
}

}  // namespace

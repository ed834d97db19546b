// Link views and bad-sector lists end to end: the PHY of a drive, the
// drive's own error counters by interface, I/O totals, the expander's PHYs,
// the controller's PHY configuration, and the paged bad-sector list.
#include <gtest/gtest.h>

#include "base/diag.h"
#include "lib/lib_list.h"
#include "tests/pd/pd_sim.h"
#include "tests/support/capture.h"

namespace {

using support::expect_golden;
using support::json_doc;
using support::run_result;

class PdLink : public PdSim {
 protected:
  std::string script(const std::vector<std::string> &lines) {
    std::string out;
    for (const std::string &line : lines) {
      run_result r = cli_line(line);
      out += "$ " + line + " (exit " + std::to_string(r.status) + ")\n" + r.out;
    }
    return out;
  }
  size_t rows_of(const std::string &out, const std::string &prefix) {
    size_t n = 0;
    for (size_t at = out.find("\n" + prefix); at != std::string::npos; at = out.find("\n" + prefix, at + 1)) ++n;
    return n;
  }
};

// SAS, SATA and NVMe drives, and slot 2 with its odd interface code (read
// as SATA): NVMe has neither PHY nor link counters, the controller says so.
TEST_F(PdLink, DriveViewsOnEachInterface) {
  std::vector<std::string> lines;
  for (const char *slot : {"c0:e1:s0", "c0:e1:s1", "c0:e1:s12"}) {
    for (const char *words : {"show phyerror", "show driveerror", "show iocnt"}) {
      lines.push_back(std::string(slot) + " " + words);
    }
  }
  lines.push_back("c0:e1:s2 show driveerror");
  expect_golden("drive_link_views.txt", script(lines));
  for (const char *line : {"c0:e1:s0 show phyerror j", "c0:e1:s1 show driveerror j", "c0:e1:s0 show iocnt j"}) {
    json_doc doc(cli_line(line).out);
    EXPECT_EQ(doc.code(), 0) << line;
    EXPECT_TRUE(support::keys_of(doc.data()).empty()) << line;
  }
}

TEST_F(PdLink, CountersEdges) {
  // A missing SAS drive says "Not"; SATA counters of all ones are NA, SAS ones are not.
  set("controllers.0.drives.0.present", "0");
  set("controllers.0.drives.0.drive_errors", "[-1, 0, 5, 9]");
  set("controllers.0.drives.1.drive_errors", "[-1, 7, -1]");
  expect_golden("driveerror_edges.txt", script({"c0:e1:s0 show driveerror", "c0:e1:s1 show driveerror"}));
  // NVMe keeps no link counters; a reply that succeeds anyway is not read
  // as SATA counters (its counter bytes are the controller's old bytes).
  ASSERT_EQ(cli_line("c0:e1:s12 show driveerror").status, support::exit_of(0x783));
  set("controllers.0.drives.12.driveerror_status", "0");
  std::string nvme = cli_line("c0:e1:s12 show driveerror").out;
  EXPECT_NE(nvme.find("---\nDevice Present            | Yes\nDrive Type                | NVMe  \n"
                      "Link Speed                | 24Gb/s  \n---"),
            std::string::npos)
      << nvme;
  EXPECT_EQ(nvme.find("R_ERRP"), std::string::npos) << nvme;
  EXPECT_EQ(nvme.find("Count"), std::string::npos) << nvme;
  // Clearing the PHY errors zeroes what the next show reads; a disabled PHY shows.
  ASSERT_EQ(cli_line("c0:e1:s5 clear phyerror").status, 0);
  ASSERT_EQ(cli_line("c0:e1:s5 set phy func=disable").status, 0);
  std::string phy = cli_line("c0:e1:s5 show phyerror").out;
  EXPECT_NE(phy.find("Phy enable              | disable\n"), std::string::npos) << phy;
  EXPECT_NE(phy.find("Invalid Dword Count     | 0\nRun Disparity Err Count | 0\n"), std::string::npos) << phy;
  std::string exp = cli_line("c0:e1 show phy").out;
  EXPECT_NE(exp.find("\n5   disable  12Gb/s  SAS      0x5000c50012340005 0       0       0       0      \n"),
            std::string::npos)
      << exp;
}

TEST_F(PdLink, ExpanderPhys) {
  expect_golden("enc_phy.txt", cli_line("c0:e1 show phy").out);
  // 60 PHYs list 50 rows; a count byte of 255 is read no further; 0 lists nothing.
  const struct {
    const char *key;
    const char *value;
    const char *total;
    size_t rows;
  } cases[] = {
      {"phy_count", "60", "Total phy number is 60\n", 50},
      {"phy_count_reported", "255", "Total phy number is 255\n", 50},
      {"phy_count_reported", "0", "Total phy number is 0\n", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    set(std::string("controllers.0.enclosures.0.") + c.key, c.value);
    run_result r = cli_line("c0:e1 show phy");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find(c.total), std::string::npos) << r.out;
    size_t rows = 0;
    for (int id = 0; id < 72; ++id) {
      std::string cell = std::to_string(id);
      cell.resize(4, ' ');
      rows += r.out.find("\n" + cell + "enable") != std::string::npos ||
              r.out.find("\n" + cell + "disable") != std::string::npos;
    }
    EXPECT_EQ(rows, c.rows) << r.out;
    EXPECT_NE(r.out.find("\nIDC=Invalid Dword Count,       RDEC=Run Disparity Error Count\n"
                         "LDSC=Loss Of Dword Sync Count,   PRPC=Phy Reset Problem Count\n"),
              std::string::npos);
  }
  set("controllers.0.enclosures.0.phy_count_reported", "0");
  expect_golden("enc_phy_none.txt", cli_line("c0:e1 show phy").out);
  run_result none = cli_line("c0:e2 show phy");
  EXPECT_EQ(none.status, support::exit_of(0x712)) << none.out;
}

TEST_F(PdLink, PhyConfigurationFollowsSetPhyCfg) {
  std::string script_out = script({"c0 show phy_cfg", "c0:e1:s20 set phy_cfg sw=on speed=6g",
                                   "c0:e1:s3 set phy_cfg sw=off", "c0:e1:s7 set phy_cfg sw=on speed=1.5G",
                                   "c0 show phy_cfg"});
  expect_golden("phy_cfg.txt", script_out);
  // Rows are numbered in entry order whatever the positions; valid 2 is no configuration.
  set("controllers.0.drives.7.phy_cfg_valid", "2");
  std::string out = cli_line("c0 show phy_cfg").out;
  EXPECT_NE(out.find("\n0      3     Off      12Gb/s  \n1      20    On       6.0Gb/s \n---"), std::string::npos)
      << out;
  json_doc doc(cli_line("c0 show phy_cfg j").out);
  EXPECT_TRUE(support::keys_of(doc.data()).empty());
}

// The two-per-row layout: none, one, three (odd), a drive id of NA, and a
// list that spans pages with the controller's own entry numbers.
TEST_F(PdLink, BadSectorListLayouts) {
  set("controllers.0.drives.0.bst_count", "1");
  set("controllers.0.drives.1.bst",
      "[{\"start\": 0, \"len\": 1}, {\"start\": 123456789012, \"len\": 4294967295, \"type\": 1},"
      " {\"start\": 77, \"len\": 3, \"did\": 65535, \"type\": 0}]");
  set("controllers.0.drives.4.bst_count", "130");
  expect_golden("bst_layouts.txt", script({"c0:e1:s12 show bst", "c0:e1:s0 show bst", "c0:e1:s1 show bst",
                                           "c0:e1:s4 show bst", "c0:e1:s4 show bst slba=500000 num=3"}));
  // Pages of 126: the second starts at 126; entries number on from the drives before.
  clear_journal();
  ASSERT_EQ(cli_line("c0:e1:s4 show bst").status, 0);
  auto pages = requests(0x516);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[1].u16(20), 126u);
  EXPECT_EQ(pages[1].u16(22), 126u);
  json_doc doc(cli_line("c0:e1:s4 show bst j").out);
  EXPECT_EQ(doc.code(), 0);
  EXPECT_TRUE(support::keys_of(doc.data()).empty());
}

TEST_F(PdLink, BadSectorListLimitsAndFaults) {
  // At most 8192 entries, in 66 pages; the surplus of the last page is dropped.
  set("controllers.0.drives.0.bst_count", "8300");
  clear_journal();
  run_result big = cli_line("c0:e1:s0 show bst");
  EXPECT_EQ(big.status, 0);
  EXPECT_NE(big.out.find("Total drivebst number is 8192\n"), std::string::npos);
  EXPECT_NE(big.out.find("\n8190   0    33547240   8        Logical  | 8191   0    33551336   9        Physical\n---"),
            std::string::npos);
  auto pages = requests(0x516);
  ASSERT_EQ(pages.size(), 66u);
  EXPECT_EQ(pages.back().u16(20), 8190u);
  EXPECT_EQ(pages.back().u16(22), 126u);

  // A page with more entries than asked fails the command, also after good
  // pages, and nothing is listed. (126 entries fill the page exactly, so a
  // count past the page is always one past the count asked.)
  set("controllers.0.drives.4.bst_count", "300");
  for (const char *what : {"over_need"}) {
    SCOPED_TRACE(what);
    fault(0x516, "reply", 0, what, true);
    run_result r = cli_line("c0:e1:s4 show bst");
    EXPECT_EQ(r.status, support::exit_of(-1)) << r.out;
    EXPECT_NE(r.out.find("Status Code = -1 "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Total drivebst"), std::string::npos) << r.out;
  }
  // A first LBA past the drive's end, and a slot without a drive.
  run_result past = cli_line("c0:e1:s0 show bst slba=7814037168");
  EXPECT_EQ(past.status, support::exit_of(0x7d2)) << past.out;
  EXPECT_NE(past.out.find("the start LBA exceeds the drive capacity."), std::string::npos) << past.out;
  EXPECT_EQ(cli_line("c0:e1:s0 show bst slba=7814037167").status, 0);
  EXPECT_EQ(cli_line("c0:e1:s99 show bst").status, support::exit_of(0x781));
}

// The fetch of the list keeps no entry past its end, and says so.
TEST_F(PdLink, SurplusOfTheLastPageIsNoticed) {
  set("controllers.0.drives.0.bst_count", "8300");
  support::command cmd(CLI_TYPE_SLOT);
  cmd.cur(CLI_TYPE_ENCL) = 1;
  cmd.cur(CLI_TYPE_SLOT) = 0;
  lib_param req{};
  req.opcode = LIB_OPCODE_READ;
  req.subopcode = ADM_CMD_SHOW_BST;
  req.param_len = 24;
  ctrl_param desc = {126, 8192, 32, 0, 20, 22, 0, 64, CMD_OBJ_DRIVE};
  diag_set_level(1);
  int ret = -99;
  std::string said = support::capture_stdout([&] { ret = cmd_get_paged_list(&cmd.noun, &req, &desc); });
  diag_set_level(0);
  ASSERT_EQ(ret, 0);
  EXPECT_EQ(desc.had, 8192u);
  EXPECT_NE(said.find("108 of 110 returned items dropped"), std::string::npos) << said;
  const auto *last = static_cast<const uint8_t *>(cmd.noun.data) + 8191 * 32;
  EXPECT_EQ(last[0x18] | last[0x19] << 8, 8191);
}

}  // namespace

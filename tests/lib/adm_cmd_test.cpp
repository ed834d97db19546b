// The user command table: 209 rows, first match wins.
#include <gtest/gtest.h>
#include <string.h>

#include <map>
#include <set>
#include <string>

#include "lib/adm_cmd.h"

namespace {

// The table reports its row count through the out parameter. Each row must have a name with the
// ADM_CMD_ prefix, and a code that appears again must keep the name it first had.
TEST(AdmCmdTable, RowsAndDuplicates) {
  uint32_t n = 0;
  const fe_user_cmd_name *t = fe_get_user_cmd_table(&n);
  ASSERT_EQ(n, 209u);
  std::set<uint16_t> codes;
  std::map<uint16_t, std::string> name_of;
  for (uint32_t i = 0; i < n; ++i) {
    ASSERT_NE(t[i].name, nullptr);
    EXPECT_EQ(strncmp(t[i].name, "ADM_CMD_", 8), 0) << t[i].name;
    // name_of holds the name last stored for each code, so a repeated code is checked against its
    // earlier row's name.
    auto it = name_of.find(t[i].code);
    if (it != name_of.end()) {
      EXPECT_EQ(it->second, t[i].name) << "a code twice keeps its name";
    }
    name_of[t[i].code] = t[i].name;
    codes.insert(t[i].code);
  }
  // 209 rows minus the three codes that appear twice leaves 206 distinct codes.
  EXPECT_EQ(codes.size(), 206u);
  // Rows are numbered from 1; the three codes that stand twice.
  const struct {
    int first, second;
    uint16_t code;
  } twice[] = {{87, 110, 0x810}, {90, 111, 0x812}, {91, 107, 0x815}};
  // Row numbers start at 1, so row 87 is t[86].
  for (const auto &d : twice) {
    EXPECT_EQ(t[d.first - 1].code, d.code);
    EXPECT_EQ(t[d.second - 1].code, d.code);
  }
  EXPECT_EQ(t[0].code, ADM_CMD_CREATE_VD);
  EXPECT_EQ(t[208].code, ADM_CMD_SHOW_LOAD_FW_VERSION);
}

// Lookup gives the table name for a listed code and nullptr for a code with no row, including 0.
TEST(AdmCmdTable, Lookup) {
  const struct {
    uint16_t code;
    const char *name;
  } cases[] = {
      {0x37, "ADM_CMD_UPDATE_FW"},          {0x53c, "ADM_CMD_SET_BACKUPCAP"},
      {0x810, "ADM_CMD_SET_DISK_ERASE"},    {0x812, "ADM_CMD_SHOW_DISK_ERASE"},
      {0x815, "ADM_CMD_SET_DISK_LED"},      {0x502, "ADM_CMD_SHOW_PDLIST"},
      {0x520, "ADM_CMD_GET_CTRL_STATUS"},   {0x700, "ADM_CMD_CREATE_VD"},
      {0x51e, nullptr},                     {0x51f, nullptr},
      {0x54e, nullptr},                     {0x557, nullptr},
      {0x0, nullptr},
  };
  for (const auto &c : cases) {
    const char *got = adm_cmd_name(c.code);
    if (c.name == nullptr) {
      EXPECT_EQ(got, nullptr) << std::hex << c.code;
    } else {
      ASSERT_NE(got, nullptr) << std::hex << c.code;
      EXPECT_STREQ(got, c.name);
    }
  }
  // These named constants exist, yet the cases above expect no table row for 0x51e, 0x51f, 0x54e
  // or 0x557.
  static_assert(ADM_CMD_SCSI_PASSTHRU == 0x51e && ADM_CMD_NVME_PASSTHRU == 0x51f &&
                ADM_CMD_SET_DPH_START_MODE == 0x54e && ADM_CMD_SHOW_DPH_START_MODE == 0x54f &&
                ADM_CMD_SHOW_MERGE == 0x557 && ADM_CMD_SHOW_VD_MERGE == 0x55d);
}

}  // namespace

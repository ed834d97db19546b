// cx:rgx show and the member-drive lists of RAID groups and virtual
// drives: golden text and JSON for groups with and without spans, with hot
// spares, at the page boundaries of the member list; records that announce
// more than they hold.
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/diag.h"
#include "commands/array/array_cmds.h"
#include "tests/support/capture.h"
#include "tests/support/support.h"
#include "tests/vd/array_host.h"

namespace {

using support::exit_of;
using support::run_result;

size_t count_of(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

using support::drive_list;

class RgShow : public array_test::ArrayHost {};

// RAID 5 without spans, two virtual drives, two dedicated hot spares, one
// member paired with another drive.
TEST_F(RgShow, Raid5WithHotSpares) {
  ASSERT_EQ(cli({"c0:e1:s15", "set", "hotspare", "rg=0"}).status, 0);
  ASSERT_EQ(cli({"c0:e1:s20", "set", "hotspare", "rg=0"}).status, 0);
  ASSERT_EQ(cli({"c0:e1:s25", "set", "hotspare"}).status, 0) << "a global spare belongs to no group";
  set("controllers.0.drives.10.asso_enc", "1");
  set("controllers.0.drives.10.asso_slot", "20");
  set("controllers.0.drives.10.asso_did", "20");
  // Without a partner the firmware still reports a state: JSON shows it, text does not.
  set("controllers.0.drives.5.asso_state", "4");
  set("controllers.0.raid_groups.0.name", "\"rg_data\"");
  run_result r = cli_quiet({"c0:rg0", "show"});
  EXPECT_EQ(r.status, 0) << r.out;
  support::expect_golden("rg_raid5.txt", r.out);
  json_object *none = json_golden({"c0:rg0", "show", "j"}, "rg_raid5.json");
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(support::keys_of(support::member(none, "CommandData")).size(), 0u) << "no JSON form of the record";
  json_object_put(none);

  run_result pd = cli_quiet({"c0:rg0", "show", "pdarray"});
  EXPECT_EQ(pd.status, 0);
  support::expect_golden("pdarray_raid5.txt", pd.out);
  json_object *doc = json_golden({"c0:rg0", "show", "pdarray", "j"}, "pdarray_raid5.json");
  ASSERT_NE(doc, nullptr);
  json_object *list = support::at(doc, {"CommandData", "MemberDrives"});
  ASSERT_EQ(json_object_array_length(list), 3u);
  EXPECT_EQ(support::str_at(json_object_array_get_idx(list, 1), {"AssoStatus"}), "ucfggood");
  EXPECT_EQ(support::str_at(json_object_array_get_idx(list, 2), {"AssoStatus"}), "spare");
  json_object_put(doc);
  EXPECT_NE(pd.out.find("NA             "), std::string::npos);

  // The virtual drive's list is the same drives, asked with kind 1.
  clear_journal();
  run_result vd = cli({"c0:vd1", "show", "pdarray"});
  EXPECT_EQ(vd.out, pd.out);
  std::vector<support::entry> sent = requests(0x607);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].byte(2), 1u);
}

// RAID 50: two spans of three, their subgroup numbers, the free space of one span.
TEST_F(RgShow, Raid50WithSpans) {
  ASSERT_EQ(cli({"c0", "create", "vd", "raid50", "drives=1:15,1:20,1:25,1:4,1:9,1:14", "pdpersg=3", "size=300000", "name=spans"})
                .status,
            0);
  run_result r = cli_quiet({"c0:rg1", "show"});
  EXPECT_EQ(r.status, 0) << r.out;
  support::expect_golden("rg_raid50.txt", r.out);
  EXPECT_NE(r.out.find("Sub Group Number        | 2\n"), std::string::npos);
  json_object *doc = json_golden({"c0:rg1", "show", "pdarray", "j"}, "pdarray_raid50.json");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(support::str_at(doc, {"CommandData", "NumberOfMemberDrives"}), "6");
  json_object_put(doc);
}

class RgLists : public support::SimHost {
 protected:
  void SetUp() override {
    support::SimHost::SetUp();
    set_drives(0, 400);
    // Every fifth slot holds the same kind of drive: SAS disks from slot 100
    // (group 0, fifty members), SATA disks from slot 4 (group 1, eighty).
    ASSERT_EQ(cli({"c0", "create", "vd", "raid0", drive_list(50, 100, 5), "size=1000", "name=fifty"}).status, 0);
    ASSERT_EQ(cli({"c0", "create", "vd", "raid0", drive_list(80, 4, 5), "size=1000", "name=eighty"}).status, 0);
  }
};

// The group of eighty: nine groups of drives, the last of eight. (The
// member lists' pages are tested with the other paged lists.)
TEST_F(RgLists, GroupOfEightyShowsNineDriveGroups) {
  run_result rg = cli_quiet({"c0:rg1", "show"});
  EXPECT_EQ(rg.status, 0);
  support::expect_golden("rg_raid0_80.txt", rg.out);
  EXPECT_EQ(count_of(rg.out, "Index     "), 9u);
}

// A record that announces more members, spares, blocks and virtual drives
// than it has room for shows what its room holds.
TEST_F(RgLists, CountsBeyondTheRecordAreKeptToItsRoom) {
  ASSERT_EQ(cli({"c0:e1:s8", "set", "hotspare", "rg=1"}).status, 0);
  sim("rg", {"0", "1", "member_num=90", "spare_num=12", "vd_num=40", "blocks=40"});
  run_result r = cli_quiet({"c0:rg1", "show"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Member Drive Number is 80\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Hotspare Drive Number 8\n"), std::string::npos);
  EXPECT_EQ(count_of(r.out, "Index     "), 10u) << "nine groups of members, one of spares";
  EXPECT_NE(r.out.find("Virtual Drive Number    | 40\n"), std::string::npos);
  size_t list = r.out.find("Member VD List          | ");
  ASSERT_NE(list, std::string::npos);
  list += strlen("Member VD List          | ");
  std::string ids = r.out.substr(list, r.out.find('\n', list) - list);
  EXPECT_EQ(count_of(ids, " "), 32u) << "one number and a blank each: " << ids;
  EXPECT_NE(r.out.find("Total Block Number      | 40\n"), std::string::npos);
  EXPECT_EQ(count_of(r.out, "  No    NA   ") + count_of(r.out, "  Yes   "), 36u) << "36 block rows";
  // Not a word of it at the default diagnostic level.
  EXPECT_EQ(r.out.find("exceeds"), std::string::npos);
  // No blocks: the three count lines and no table.
  sim("rg", {"0", "1", "blocks=0"});
  run_result none = cli_quiet({"c0:rg1", "show"});
  EXPECT_NE(none.out.find("Total Block Number      | 0\nFree Block Number       | 0\nRAID Group Block Number 0\n"),
            std::string::npos)
      << none.out;
  EXPECT_EQ(none.out.find("Index  Capacity"), std::string::npos);
}

// A reply page of cx:rgx show as a test writes it.
struct rg_page {
  std::vector<uint8_t> b = std::vector<uint8_t>(4096, 0);
  rg_page &u8(size_t off, uint8_t v) {
    b[off] = v;
    return *this;
  }
  rg_page &u16(size_t off, uint16_t v) {
    b[off] = static_cast<uint8_t>(v);
    b[off + 1] = static_cast<uint8_t>(v >> 8);
    return *this;
  }
  // n drives from 1:0 with drive ids 100 + i.
  rg_page &members(size_t at, unsigned n) {
    for (unsigned i = 0; i < n; ++i) u16(at + 8 * i, 1).u16(at + 8 * i + 2, static_cast<uint16_t>(i)).u16(at + 8 * i + 4, static_cast<uint16_t>(100 + i));
    return *this;
  }
};

std::string print_page(const rg_page &page) {
  support::command cmd(CLI_TYPE_RG);
  cmd.verb.data = malloc(page.b.size());
  memcpy(cmd.verb.data, page.b.data(), page.b.size());
  return support::capture_stdout([&] { EXPECT_EQ(rg_show_print(&cmd.verb), 0); });
}

TEST(RgShowPrint, DriveGroupsOfNine) {
  const struct {
    unsigned members;
    size_t groups;
    const char *last_index;  // the Index line of the last group
  } cases[] = {
      {20, 3, "Index          19         20    \n"},
      {9, 1, "Index          1          2          3          4          5          6          7          8          9     \n"},
      {0, 0, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.members);
    std::string out = print_page(rg_page().u8(5, static_cast<uint8_t>(c.members)).members(144, c.members));
    EXPECT_NE(out.find("Member Drive Number is " + std::to_string(c.members) + "\n"), std::string::npos);
    size_t members = out.find("Member Drive Number is");
    size_t spares = out.find("Hotspare Drive Number");
    std::string part = out.substr(members, spares - members);
    EXPECT_EQ(count_of(part, "Index     "), c.groups) << part;
    if (c.last_index != nullptr) {
      EXPECT_NE(part.rfind(c.last_index), std::string::npos) << part;
    }
  }
}

// Counts of all ones: every list stops at its room, and a raised
// diagnostic level says so.
TEST(RgShowPrint, AnnouncedCountsAboveTheRoom) {
  rg_page page;
  page.u8(5, 255).u8(142, 255).u16(78, 0xffff).u8(849, 255).members(144, 80).members(784, 8);
  std::string quiet = print_page(page);
  EXPECT_NE(quiet.find("Member Drive Number is 80\n"), std::string::npos) << quiet;
  EXPECT_NE(quiet.find("Hotspare Drive Number 8\n"), std::string::npos);
  EXPECT_EQ(quiet.find("exceeds"), std::string::npos);
  EXPECT_EQ(count_of(quiet, "\n0x") + count_of(quiet, " 0x0                0x0"), 36u);
  diag_set_level(1);
  std::string loud = print_page(page);
  diag_set_level(0);
  EXPECT_NE(loud.find("[warning] member drive number 255 exceeds 80, only 80 are shown\n"), std::string::npos) << loud;
  EXPECT_NE(loud.find("[warning] hot spare drive number 255 exceeds 8, only 8 are shown\n"), std::string::npos);
  // The member drives are the record's, and the spares its own eight.
  EXPECT_NE(loud.find("  1:79   "), std::string::npos);
}

}  // namespace

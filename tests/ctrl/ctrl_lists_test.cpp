// cx show vdlist, ehsp, jbod, rglist, fncfg, hspslot and boot, and cx
// import/clear fncfg, end to end through corvexcli-sim.
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

using support::expect_golden;
using support::json_doc;
using support::keys_of;
using support::member;
using support::run_result;
using support::after_status;
using support::split_lines;
using support::text_of;

// Fixture for the list-style "show" commands and the foreign-configuration verbs; each test
// changes the simulated controller 0 through sim() and set() and then reads the CLI's text and
// JSON output.
class CtrlLists : public support::SimHost {
 protected:
  // Asks the simulator to fill controller "0" with count generated entries of the named kind.
  // Later tests depend on what that generated data holds, such as the guids in
  // ImportAndClearForeign.
  void fill(const std::string &what, int count) { sim("fill", {"0", what, std::to_string(count)}); }
  // Start index of each request of one code.
  std::vector<unsigned> starts(int64_t code) {
    std::vector<unsigned> out;
    for (const support::entry &e : requests(code)) out.push_back(e.u16(0));
    return out;
  }
};

// The expected key order of one entry in the JSON VirtualDrives array, 13 keys in all. An entry
// with no Access has the other 12.
const std::vector<std::string> k_vd_keys = {"Index",    "VDID",           "RGID",       "Name",      "Type",
                                            "Status",   "Capacity",       "StripeUnitSize", "SectorSize",
                                            "ReadCache", "WriteCache",    "RealWriteCache", "Access"};

// With no virtual drives, the text report ends on a zero count and exactly one request of code
// 0x703 is sent. The JSON still carries the count and an array of length zero rather than leaving
// them out.
TEST_F(CtrlLists, VdListEmpty) {
  run_result r = cli_quiet({"c0", "show", "vdlist"});
  EXPECT_EQ(r.status, 0);
  expect_golden("vdlist_empty.txt", r.out);
  EXPECT_EQ(after_status(r.out), "Total vd number is 0\n");
  EXPECT_EQ(requests(0x703).size(), 1u);
  json_doc doc(cli_quiet({"c0", "show", "vdlist", "j"}).out);
  EXPECT_EQ(json_object_get_int64(member(doc.data(), "NumberOfVirtualDrives")), 0);
  json_object *list = member(doc.data(), "VirtualDrives");
  ASSERT_TRUE(json_object_is_type(list, json_type_array));
  EXPECT_EQ(json_object_array_length(list), 0u);
}

// The two creates give drives 0 and 1; index 1 is the raid1 drive created with name=mirror, which
// is why v1's Name is checked.
TEST_F(CtrlLists, VdListCreated) {
  ASSERT_EQ(cli({"c0", "create", "vd", "raid5", "drives=1:0,1:5,1:15", "size=max_left"}).status, 0);
  ASSERT_EQ(cli({"c0", "create", "vd", "raid1", "drives=1:1,1:2", "size=1000", "name=mirror"}).status, 0);
  run_result r = cli_quiet({"c0", "show", "vdlist"});
  EXPECT_EQ(r.status, 0);
  expect_golden("vdlist_created.txt", r.out);
  json_object *doc = json_golden({"c0", "show", "vdlist", "j"}, "vdlist_created.json");
  json_object *data = member(doc, "CommandData");
  EXPECT_EQ(keys_of(data), (std::vector<std::string>{"NumberOfVirtualDrives", "VirtualDrives"}));
  json_object *v1 = json_object_array_get_idx(member(data, "VirtualDrives"), 1);
  EXPECT_EQ(keys_of(v1), k_vd_keys);
  EXPECT_EQ(text_of(v1, "Name"), "mirror");
  json_object_put(doc);
}

// Absent values, codes without a word, and the access column: shown in the
// header when any drive reports it, in a row only where that drive does.
TEST_F(CtrlLists, VdListAwkward) {
  // Three drives with names of length 1, 2 and 3. The longest is shorter than the header "Name",
  // so that column is as wide as its header.
  sim("vd", {"0", "0", "name=a"});
  sim("vd", {"0", "1", "name=bc"});
  sim("vd", {"0", "2", "name=def"});
  // Drive 0 loses its validity word, drive 1 gets all-ones or out-of-range values in every field,
  // and drive 2 alone reports access.
  const char *base = "controllers.0.virtual_drives.";
  set(std::string(base) + "0.opt_valid", "0");
  for (const auto &f : std::vector<std::pair<std::string, std::string>>{
           {"reported_id", "0xffff"}, {"rg", "255"}, {"strip_kb", "0xffff"}, {"sector_size", "0xffffffff"},
           {"type", "99"}, {"state", "99"}, {"rcache", "9"}, {"wcache", "9"}, {"real_wcache", "0"},
           {"access", "9"}, {"capacity", "0xffffffffffffffff"}})
    set(std::string(base) + "1." + f.first, f.second);
  set(std::string(base) + "2.access", "1");
  run_result r = cli_quiet({"c0", "show", "vdlist"});
  EXPECT_EQ(r.status, 0);
  expect_golden("vdlist_awkward.txt", r.out);
  // After the status block, lines[2] is the column header and rows start at lines[4], one per
  // drive in index order.
  std::vector<std::string> lines = split_lines(after_status(r.out));
  ASSERT_GE(lines.size(), 7u);
  // "Name" plus a two-space gap: the names at most 3 bytes long do not widen the column past the
  // header's 4.
  EXPECT_EQ(lines[2].substr(0, 16), "VDID RGID Name  ");
  // The header gets an Access column because drive 2 reports one, even though drives 0 and 1 have
  // none.
  EXPECT_EQ(lines[2].substr(lines[2].size() - 7), "Access ");
  EXPECT_EQ(lines[4].substr(lines[4].size() - 4), "    ") << "no access cell without the validity word";
  // Drive 1's id 0xffff and rg 255 print as NA, while its name "bc" is still shown.
  EXPECT_EQ(lines[5].substr(0, 16), "NA   NA   bc    ");
  json_object *doc = json_golden({"c0", "show", "vdlist", "j"}, "vdlist_awkward.json");
  json_object *list = member(member(doc, "CommandData"), "VirtualDrives");
  json_object *v0 = json_object_array_get_idx(list, 0);
  // 13 keys in k_vd_keys minus Access gives 12.
  EXPECT_EQ(keys_of(v0).size(), 12u) << "no Access without the validity word";
  json_object *v1 = json_object_array_get_idx(list, 1);
  for (const char *key : {"VDID", "RGID", "Type", "Status", "Capacity", "StripeUnitSize", "SectorSize", "ReadCache",
                          "WriteCache", "RealWriteCache", "Access"})
    EXPECT_EQ(text_of(v1, key), "NA") << key;
  json_object_put(doc);
}

// A name without a NUL widens the column to its 32 bytes and prints them;
// bytes that are not printable reach the terminal as '?'.
TEST_F(CtrlLists, VdListNames) {
  // 32 bytes fills the name field with no room for a terminating NUL.
  const std::string full(32, 'N');
  sim("vd", {"0", "0", "name=x"});
  sim("vd", {"0", "1", "name=" + full});
  set("controllers.0.virtual_drives.2", "{\"id\":2,\"rg\":0,\"name\":\"esc\\u001b[2Jbell\\u0007\\u00ff\"}");
  run_result r = cli_quiet({"c0", "show", "vdlist"});
  EXPECT_EQ(r.status, 0);
  expect_golden("vdlist_names.txt", r.out);
  std::vector<std::string> lines = split_lines(after_status(r.out));
  ASSERT_GE(lines.size(), 8u);
  // The Name column starts at offset 10 and is 32 wide plus a two-space gap, because the
  // full-length name sets its width.
  EXPECT_EQ(lines[2].substr(10, 34), "Name" + std::string(28, ' ') + "  ");
  EXPECT_EQ(lines[4].substr(10, 34), "x" + std::string(33, ' '));
  EXPECT_EQ(lines[5].substr(10, 34), full + "  ");
  EXPECT_EQ(lines[6].substr(10, 34), "esc?[2Jbell???" + std::string(20, ' '));
  // Checks every output byte, not just the name cells: only newlines and printable ASCII may reach
  // the terminal.
  for (unsigned char c : r.out) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7e)) << static_cast<int>(c);
  json_doc doc(cli_quiet({"c0", "show", "vdlist", "j"}).out);
  // The same full-length name the text report prints is NA in JSON.
  EXPECT_EQ(doc.str("CommandData.VirtualDrives.1.Name"), "NA");
  EXPECT_EQ(doc.str("CommandData.VirtualDrives.0.Name"), "x");
}

// The same raw value goes into both settings. ehsp is On only for 1 and Off for anything else.
// jbod maps 0, 1 and 2 to words and shows NA for other values, including all-ones.
TEST_F(CtrlLists, EhspAndJbod) {
  const struct {
    const char *value;
    const char *ehsp;
    const char *jbod;
  } cases[] = {{"0", "Off", "off"}, {"1", "On", "passthru"}, {"2", "Off", "rawdrive"}, {"3", "Off", "NA"},
               {"0xffffffff", "Off", "NA"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    set("controllers.0.settings.ehsp", c.value);
    set("controllers.0.settings.jbod", c.value);
    run_result r = cli_quiet({"c0", "show", "ehsp"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(after_status(r.out), std::string("Ehsp Switch = ") + c.ehsp + "\n");
    r = cli_quiet({"c0", "show", "jbod"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(after_status(r.out), std::string("Jbod = ") + c.jbod + "\n");
    json_doc doc(cli_quiet({"c0", "show", "jbod", "j"}).out);
    EXPECT_EQ(keys_of(doc.data()), std::vector<std::string>{"Jbod"});
    EXPECT_EQ(doc.str("CommandData.Jbod"), c.jbod);
    json_doc ehsp(cli_quiet({"c0", "show", "ehsp", "j"}).out);
    // ehsp has no JSON form: its data object stays empty, while jbod's holds exactly one key.
    EXPECT_EQ(json_object_object_length(ehsp.data()), 0);
  }
  set("controllers.0.settings.jbod", "1");
  expect_golden("jbod.json", cli_quiet({"c0", "show", "jbod", "j"}).out);
  expect_golden("ehsp.txt", cli_quiet({"c0", "show", "ehsp"}).out);
}

// The count line appears even with no raid groups.
TEST_F(CtrlLists, RgList) {
  EXPECT_EQ(after_status(cli_quiet({"c0", "show", "rglist"}).out), "Total raid group number is 0\n");
  ASSERT_EQ(cli({"c0", "create", "vd", "raid5", "drives=1:0,1:5,1:15", "size=1000"}).status, 0);
  ASSERT_EQ(cli({"c0", "create", "vd", "raid1", "drives=1:1,1:2", "size=max_left"}).status, 0);
  set("controllers.0.raid_groups.0.name", "\"" + std::string(32, 'R') + "\"");
  set("controllers.0.raid_groups.1.name", "\"mirror\"");
  set("controllers.0.raid_groups.2", "{\"id\":255,\"level\":9,\"status\":7,\"member_num\":255,"
                                     "\"capacity\":-1,\"free\":-1,\"name\":\"\"}");
  // Bytes the terminal would act on reach it as '?', one for one.
  set("controllers.0.raid_groups.3", "{\"id\":3,\"level\":0,\"status\":0,\"member_num\":1,"
                                     "\"capacity\":1,\"free\":0,\"name\":\"\\u001b[31mred\\u0007\\u00ff\"}");
  run_result r = cli_quiet({"c0", "show", "rglist"});
  EXPECT_EQ(r.status, 0);
  expect_golden("rglist.txt", r.out);
  std::vector<std::string> lines = split_lines(after_status(r.out));
  ASSERT_GE(lines.size(), 9u);
  // Unlike vdlist, a name that fills its 32 bytes is shown as NA here and does not widen the
  // column. The Name column starts at offset 5.
  EXPECT_EQ(lines[4].substr(0, 20), "0    NA             ");
  EXPECT_EQ(lines[5].substr(0, 20), "1    mirror         ");
  // Raid group 2's id 255 prints as NA in the index column.
  EXPECT_EQ(lines[6].substr(0, 5), "NA   ");
  // ESC, BEL and the two UTF-8 bytes of U+00FF each become one '?', so the name keeps its printed
  // length.
  EXPECT_EQ(lines[7].substr(0, 20), "3    ?[31mred???    ");
  for (unsigned char c : r.out) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7e)) << static_cast<int>(c);
  // No JSON function.
  json_doc doc(cli_quiet({"c0", "show", "rglist", "j"}).out);
  EXPECT_EQ(json_object_object_length(doc.data()), 0);
}

// Entry 5 of the six filled foreign configurations is replaced with all-ones or out-of-range
// values in every field.
TEST_F(CtrlLists, ForeignConfigs) {
  EXPECT_EQ(after_status(cli_quiet({"c0", "show", "fncfg"}).out), "Foreign Config number is 0\n");
  fill("fncfg", 6);
  set("controllers.0.foreign_configs.5", "{\"enc\":65535,\"slot\":65535,\"role\":9,\"rg\":255,\"level\":99,"
                                         "\"status\":0,\"guid\":-1,\"vd_num\":65535,\"pd_num\":65535}");
  run_result r = cli_quiet({"c0", "show", "fncfg"});
  EXPECT_EQ(r.status, 0);
  expect_golden("fncfg.txt", r.out);
  std::vector<std::string> lines = split_lines(after_status(r.out));
  ASSERT_GE(lines.size(), 11u);
  // Here the column header is lines[4], so rows for entries 0 to 5 are lines[5] to lines[10].
  EXPECT_EQ(lines[4], "Index Enc  Slot Type     RGID RGLevel RGStatus VDs  PDs  RGGUID");
  // The generated guid is printed as 0x plus 16 lowercase hex digits.
  EXPECT_EQ(lines[5].substr(lines[5].size() - 18), "0x5a00000000000000");
  // A guid of -1 is shown as NA in the last column.
  EXPECT_EQ(lines[10].substr(lines[10].size() - 2), "NA");
  EXPECT_EQ(lines[10].substr(0, 16), "5     NA   NA   ");
  json_doc doc(cli_quiet({"c0", "show", "fncfg", "j"}).out);
  EXPECT_EQ(json_object_object_length(doc.data()), 0);
}

// Import and clear take foreign configurations by guid, all of them without one.
TEST_F(CtrlLists, ImportAndClearForeign) {
  // After this fill, each guid covers four of the eight configurations.
  fill("fncfg", 8);  // guids 0x5a00000000000000 (slots 0-3) and ...01 (slots 4-7)
  // Upper-case hex digits are accepted, and the status line echoes the guid as the user typed it.
  run_result r = cli_quiet({"c0", "import", "fncfg", "guid=0x5A00000000000001"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_status(r.out), "Import Foreign Config : 0x5A00000000000001\n");
  // The guid is sent as 16 hex digits in reversed byte order, followed by 32 zeros. For example,
  // 0x5A00000000000001 gives "01", six "00" pairs, then "5a".
  EXPECT_EQ(last_request().param, "010000000000005a" + std::string(32, '0'));
  // Importing one guid removes its four configurations from the list: 8 - 4 = 4.
  EXPECT_NE(cli_quiet({"c0", "show", "fncfg"}).out.find("Foreign Config number is 4\n"), std::string::npos);
  // The same guid again: nothing left to import.
  r = cli_quiet({"c0", "import", "fncfg", "guid=0x5a00000000000001"});
  // The failure prints its status code but nothing after the status block.
  EXPECT_NE(r.out.find("Status Code = 1962 "), std::string::npos) << r.out;
  EXPECT_EQ(r.status, support::exit_of(1962));
  EXPECT_EQ(after_status(r.out), "");
  // Without a guid, clear acts on all configurations and sends a guid of 16 'f' digits.
  r = cli_quiet({"c0", "clear", "fncfg"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_status(r.out), "Clear Foreign Config : All\n");
  EXPECT_EQ(last_request().param, std::string(16, 'f') + std::string(32, '0'));
  EXPECT_NE(cli_quiet({"c0", "show", "fncfg"}).out.find("Foreign Config number is 0\n"), std::string::npos);
  // Import without a guid also sends the all-'f' guid, under code 0x513. With nothing left, it
  // fails with 1962 just as the repeated import did.
  r = cli_quiet({"c0", "import", "fncfg"});
  EXPECT_EQ(r.status, support::exit_of(1962));
  EXPECT_EQ(last_request().code, 0x513);
  EXPECT_EQ(last_request().param, std::string(16, 'f') + std::string(32, '0'));
  fill("fncfg", 4);
  r = cli_quiet({"c0", "import", "fncfg"});
  EXPECT_EQ(r.status, 0);
  expect_golden("import_fncfg.txt", r.out);
}

// A guid that is not "0x" and at most 16 hexadecimal digits is refused
// before anything is sent.
TEST_F(CtrlLists, ForeignGuidRefused) {
  // Each malformed guid maps to the status code the CLI prints. Too many digits and an empty value
  // each get their own code; every other malformed form shares one.
  const struct {
    const char *word;
    int code;
  } cases[] = {{"guid=12", -65541},   {"guid=0xzz", -65541}, {"guid=0x12g", -65541}, {"guid=-0x1", -65541},
               {"guid=0x1ffffffffffffffff", -65558}, {"guid=", -65539}};
  for (const char *verb : {"import", "clear"}) {
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(verb) + " " + c.word);
      // The journal is cleared first so that journal().empty() proves this command sent nothing.
      clear_journal();
      run_result r = cli({"c0", verb, "fncfg", c.word});
      EXPECT_NE(r.out.find("Status Code = " + std::to_string(c.code) + " "), std::string::npos) << r.out;
      EXPECT_EQ(r.status, support::exit_of(c.code));
      EXPECT_TRUE(journal().empty());
    }
  }
}

// Hot-spare slot 1 is given all-ones enclosure and slot values.
TEST_F(CtrlLists, HotSpareSlots) {
  EXPECT_EQ(after_status(cli_quiet({"c0", "show", "hspslot"}).out), "hot spare slot num is 0\n");
  fill("hspslot", 3);
  set("controllers.0.hotspare_slots.1", "{\"enc\":65535,\"slot\":65535}");
  run_result r = cli_quiet({"c0", "show", "hspslot"});
  EXPECT_EQ(r.status, 0);
  expect_golden("hspslot.txt", r.out);
  // Row 2 is the last row; the table ends with a newline and then an empty line rather than a
  // rule.
  EXPECT_EQ(r.out.substr(r.out.size() - 17), "2    1    2    \n\n") << "an empty line, no closing rule";
  // Refilling with 255 slots gives a count of 255 and a last row with index 254.
  fill("hspslot", 255);
  r = cli_quiet({"c0", "show", "hspslot"});
  EXPECT_NE(r.out.find("hot spare slot num is 255\n"), std::string::npos);
  EXPECT_NE(r.out.find("\n254  1    254  \n\n"), std::string::npos);
  // hspslot has no JSON form, so its data object is empty.
  json_doc doc(cli_quiet({"c0", "show", "hspslot", "j"}).out);
  EXPECT_EQ(json_object_object_length(doc.data()), 0);
}

// Before any fill, the text shows a zero count and the JSON holds a zero count and an empty
// BootDrives array.
TEST_F(CtrlLists, BootDevices) {
  run_result r = cli_quiet({"c0", "show", "boot"});
  EXPECT_EQ(after_status(r.out), "BootDrive Num Is 0\n");
  json_doc empty(cli_quiet({"c0", "show", "boot", "j"}).out);
  EXPECT_EQ(json_object_get_int64(member(empty.data(), "NumberOfBootDrives")), 0);
  EXPECT_EQ(json_object_array_length(member(empty.data(), "BootDrives")), 0u);
  fill("boot", 3);
  set("controllers.0.boot_drives.2.id", "0xffff");
  r = cli_quiet({"c0", "show", "boot"});
  EXPECT_EQ(r.status, 0);
  expect_golden("boot.txt", r.out);
  json_object *doc = json_golden({"c0", "show", "boot", "j"}, "boot.json");
  json_object *list = member(member(doc, "CommandData"), "BootDrives");
  ASSERT_EQ(json_object_array_length(list), 3u);
  EXPECT_EQ(keys_of(json_object_array_get_idx(list, 0)),
            (std::vector<std::string>{"Index", "Type", "VID/DID", "Enc", "Slot"}));
  // Entry 0 of the generated boot data has an enclosure shown as NA.
  EXPECT_EQ(text_of(json_object_array_get_idx(list, 0), "Enc"), "NA");
  EXPECT_EQ(text_of(json_object_array_get_idx(list, 2), "VID/DID"), "NA");
  json_object_put(doc);
}

// At most 20 boot devices are shown, whatever count the reply gives.
TEST_F(CtrlLists, BootCountBeyondTwenty) {
  // 25 entries exist, more than the 20 that are shown. The reply's count is set both to 25 and to
  // 0xffff.
  fill("boot", 25);
  for (const char *count : {"25", "0xffff"}) {
    SCOPED_TRACE(count);
    set("controllers.0.boot_count", count);
    run_result r = cli_quiet({"c0", "show", "boot"});
    EXPECT_EQ(r.status, 0);
    expect_golden(std::string("boot_count_") + count + ".txt", r.out);
    // Row 19 is the 20th and last row printed, and no row with index 20 follows.
    EXPECT_NE(r.out.find("\n19    PD    19       1    19\n"), std::string::npos);
    EXPECT_EQ(r.out.find("\n20    "), std::string::npos);
    json_doc doc(cli_quiet({"c0", "show", "boot", "j"}).out);
    EXPECT_EQ(json_object_array_length(member(doc.data(), "BootDrives")), 20u);
    if (std::string(count) == "0xffff") {
      // A count of 0xffff is reported as NA in JSON, while 25 is reported as given. In both cases
      // the array is cut to 20.
      EXPECT_EQ(doc.str("CommandData.NumberOfBootDrives"), "NA");
    } else {
      EXPECT_EQ(json_object_get_int64(member(doc.data(), "NumberOfBootDrives")), 25);
    }
  }
}

}  // namespace

// cx:vdx show and its nouns end to end on records set through corvexsim:
// the NA rules, the validity word, the bounds of the block map and the
// stripe list, JSON parsed, and the requests in the journal.
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

using support::exit_of;
using support::run_result;
using support::split_lines;

// Exercises the show commands for virtual drives on records planted through sim(), where the first
// two words pick controller 0 and the drive id and the rest set fields. Each test plants one or
// more records, runs the CLI in text and JSON modes, and checks the exit status and the rendered
// fields, either against golden files or field by field through json-c lookups. One test also
// reads the request journal to check the code, kind, parameter and reply length of each query.
// Documents from parse_json and json_golden are released with json_object_put before the test
// ends.
class VdShow : public support::SimHost {};

// A record full of awkward values: a name without a NUL, absent ids and
// sizes, an unknown level, no validity word, more blocks than the map holds.
const std::vector<std::string> k_awkward_vd = {"0", "5", "name=ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "reported_id=0xffff", "rg=255", "level=9",
           "state=3", "type=2", "sg_num=255", "pdpersg=255", "stripe_kb=0xffff", "strip_kb=0xffff",
           "capacity=0xffffffffffffffff", "sector_size=0xffffffff", "sector_type=1", "opt_valid=0",
           "dirty=4", "boot=2", "init_progress=7", "sanitize_progress=100", "wwn_high=0x1", "wwn_low=0xab",
           "blocks=20", "block.next=0xffff", "block.start_lba=0xffffffffffffffff",
           "block.sectors=0xffffffffffffffff"};

// Record 5 packs all-ones ids and sizes, out-of-range codes and a 32-byte name with no terminator,
// plus 20 blocks where the map only has room for 16.
TEST_F(VdShow, AwkwardRecordShowsNaWhereTheRulesSay) {
  sim("vd", k_awkward_vd);
  run_result text = cli({"c0:vd5", "show"});
  EXPECT_EQ(text.status, 0) << text.out;
  support::expect_golden("awkward_show.txt", text.out);
  EXPECT_EQ(text.out.find("Access Policy"), std::string::npos) << "no validity word, no access line";

  // json_golden checks the reply against the golden file and hands back the parsed document, which
  // is released at the end of the test.
  json_object *doc = json_golden({"c0:vd5", "show", "j"}, "awkward_show.json");
  ASSERT_NE(doc, nullptr);
  json_object *info = support::at(doc, {"CommandData", "VirtualDriveInformation"});
  ASSERT_NE(info, nullptr);
  for (const char *key : {"ID", "Name", "RaidID", "StripeSize", "StripeUnitSize", "SectorSize", "SubGroupNumber",
                          "SubGroupDriveNumber", "OSDriveLetter"})
    EXPECT_EQ(support::str_at(info, {key}), "NA") << key;
  EXPECT_EQ(support::at(info, {"AccessPolicy"}), nullptr);
  // The WWN is the high word then the low word, each as 16 hex digits: 0x1 and 0xab become
  // 0000000000000001 followed by 00000000000000ab.
  EXPECT_EQ(support::str_at(info, {"VDWWN"}), "0x0000000000000001" "00000000000000ab");
  EXPECT_EQ(support::str_at(info, {"WhetherDirtyCache"}), "Yes");
  EXPECT_EQ(support::str_at(info, {"IsBootDrive"}), "false");
  EXPECT_EQ(support::str_at(info, {"VDInitializeProgress"}), "7%");
  EXPECT_EQ(support::str_at(doc, {"CommandData", "VDBlockInfomation", "BlocksNumber"}), "20");
  json_object *blocks = support::at(doc, {"CommandData", "VDBlockInfomation", "Blocks"});
  ASSERT_NE(blocks, nullptr);
  // blocks=20 still yields only indices 0 to 15, so the count field and the array length differ.
  ASSERT_EQ(json_object_array_length(blocks), 16u) << "the map holds 16 blocks";
  json_object *first = json_object_array_get_idx(blocks, 0);
  json_object *index = support::at(first, {"Index"});
  ASSERT_NE(index, nullptr);
  // Every other field of block 0 is NA, but its index must stay an integer; index 15 is read back
  // through str_at and compares as "15".
  EXPECT_TRUE(json_object_is_type(index, json_type_int)) << "index 0 is a number, never NA";
  EXPECT_EQ(json_object_get_int(index), 0);
  EXPECT_EQ(support::str_at(first, {"NextID"}), "NA");
  EXPECT_EQ(support::str_at(first, {"StartLbaOnDrive"}), "NA");
  EXPECT_EQ(support::str_at(first, {"SecNumOnDrive"}), "NA");
  EXPECT_EQ(support::str_at(json_object_array_get_idx(blocks, 15), {"Index"}), "15");
  json_object_put(doc);
}

TEST_F(VdShow, AccessPolicyAndEmptyBlockMap) {
  // access=1 shows as RO; blocks=0 checks the empty map, and the 4096-byte sector size with
  // capacity 2048 goes to the golden file.
  sim("vd", {"0", "2", "name=plain", "access=1", "blocks=0", "sector_size=4096", "capacity=2048"});
  run_result text = cli({"c0:vd2", "show"});
  EXPECT_EQ(text.status, 0);
  support::expect_golden("plain_show.txt", text.out);
  size_t read = text.out.find("Read Cache                  | ");
  size_t access = text.out.find("Access Policy               | RO");
  ASSERT_NE(access, std::string::npos);
  EXPECT_LT(read, access) << "the access policy follows the read cache";
  EXPECT_NE(text.out.find("Block Number is 0\n"), std::string::npos);
  EXPECT_EQ(text.out.find("Index VD_ID"), std::string::npos) << "no table for no block";

  json_object *doc = support::parse_json(cli({"c0:vd2", "show", "j"}).out);
  ASSERT_NE(doc, nullptr);
  json_object *info = support::at(doc, {"CommandData", "VirtualDriveInformation"});
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(support::str_at(info, {"AccessPolicy"}), "RO");
  // The access policy is the last member.
  std::string last_key;
  // json-c visits object keys in the order they were added, so the key seen last is the last
  // member written.
  json_object_object_foreach(info, k2, v2) {
    (void)v2;
    last_key = k2;
  }
  EXPECT_EQ(last_key, "AccessPolicy");
  json_object *blocks = support::at(doc, {"CommandData", "VDBlockInfomation", "Blocks"});
  ASSERT_NE(blocks, nullptr);
  EXPECT_EQ(json_object_array_length(blocks), 0u);
  json_object_put(doc);
}

// The host disk whose identification page carries the drive's WWN: the
// fixture's sda holds 5000c500a1b2c3d4e5f6a7b8c9d0e1f2.
TEST_F(VdShow, OsDriveLetterIsTheHostDiskOfTheWwn) {
  // The two WWNs differ only in the last bit of the low word, so a match on the high word alone
  // would wrongly give vd2 a disk as well.
  sim("vd", {"0", "1", "wwn_high=0x5000c500a1b2c3d4", "wwn_low=0xe5f6a7b8c9d0e1f2"});
  sim("vd", {"0", "2", "wwn_high=0x5000c500a1b2c3d4", "wwn_low=0xe5f6a7b8c9d0e1f3"});
  run_result text = cli({"c0:vd1,2", "show"});
  EXPECT_NE(text.out.find("OS Drive Letter             | /dev/sda\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("OS Drive Letter             | NA\n"), std::string::npos) << "the low half counts too";
  json_object *doc = support::parse_json(cli({"c0:vd1", "show", "j"}).out);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(support::str_at(doc, {"CommandData", "VirtualDriveInformation", "OSDriveLetter"}), "/dev/sda");
  json_object_put(doc);
}

TEST_F(VdShow, SanitizeRecordTextAndJson) {
  sim("vd", {"0", "4", "name=wipe", "capacity=524288", "sanitize.status=2", "sanitize.state=6", "sanitize.rate=3",
             "sanitize.mode=9", "sanitize.progress=42", "sanitize.minutes=75"});
  sim("vd", {"0", "6", "sanitize.id=0xffff", "sanitize.name=ABCDEFGHIJKLMNOPQRSTUVWXYZ012345",
             "sanitize.status=7", "sanitize.mode=2", "sanitize.minutes=0xffff", "sanitize.rate=0"});
  // A name without a terminator shows its 32 bytes; bytes the terminal
  // would act on show as '?'.
  sim("vd", {"0", "7", "sanitize.name=esc\x1b[2Jbell\x07\xff."});
  run_result text = cli({"c0:vd4,6,7", "show", "sanitize"});
  EXPECT_EQ(text.status, 0);
  support::expect_golden("sanitize.txt", text.out);
  EXPECT_NE(text.out.find("Name                     | ABCDEFGHIJKLMNOPQRSTUVWXYZ012345\n"), std::string::npos);
  EXPECT_NE(text.out.find("Name                     | esc?[2Jbell??.\n"), std::string::npos);
  // Every byte printed for the three records must be a newline or printable ASCII, so no control
  // or high byte reaches the terminal.
  for (unsigned char c : text.out) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7e)) << static_cast<int>(c);
  json_object_put(json_golden({"c0:vd4", "show", "sanitize", "j"}, "sanitize.json"));
  json_object *doc = support::parse_json(cli({"c0:vd6", "show", "sanitize", "j"}).out);
  ASSERT_NE(doc, nullptr);
  // vd6 sets its id and minutes to all ones, its status and mode out of range and its rate to 0,
  // and each of these fields must show as NA.
  for (const char *key : {"ID", "TaskStatus", "SanitizeMode", "Progress", "EstimatedTime", "Rate"})
    EXPECT_EQ(support::str_at(doc, {"CommandData", key}), "NA") << key;
  EXPECT_EQ(support::str_at(doc, {"CommandData", "Name"}), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
  json_object_put(doc);
  support::json_doc esc(cli({"c0:vd7", "show", "sanitize", "j"}).out);
  // The byte that is not UTF-8 is U+FFFD in the document.
  EXPECT_EQ(esc.str("CommandData.Name"), "esc\x1b[2Jbell\x07\xef\xbf\xbd.");
}

TEST_F(VdShow, ConsistencyCheckDelayOnlyWithItsValidityWord) {
  sim("vd", {"0", "1", "ccheck.switch=1", "ccheck.delay=255", "ccheck.period=30", "ccheck.rate=1",
             "ccheck.repair=0", "ccheck.run=1", "ccheck.progress=55", "ccheck.minutes=12"});
  // vd2 sets a validity word and a delay, and vd3 sets a delay with no validity word, the case the
  // test name is about.
  sim("vd", {"0", "2", "ccheck.valid=0x1234", "ccheck.delay=6", "ccheck.id=0xffff"});
  sim("vd", {"0", "3", "ccheck.delay=6"});
  // The range vd1-3 selects three drives in one run, so the golden file holds all three records in
  // order.
  run_result text = cli({"c0:vd1-3", "show", "ccheck"});
  EXPECT_EQ(text.status, 0);
  support::expect_golden("ccheck.txt", text.out);
  // No JSON function: the document holds the status only.
  json_object *doc = support::parse_json(cli({"c0:vd1", "show", "ccheck", "j"}).out);
  ASSERT_NE(doc, nullptr);
  json_object *data = support::at(doc, {"CommandData"});
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(json_object_object_length(data), 0);
  json_object_put(doc);
}

TEST_F(VdShow, InconsistentStripesShowAtMostAHundred) {
  sim("vd", {"0", "1", "inconsistent=250", "stripe.lba=0xffffffffffffffff", "stripe.len=0xffffffffffffffff"});
  sim("vd", {"0", "2", "inconsistent=3"});
  sim("vd", {"0", "3", "inconsistent=0"});
  run_result many = cli({"c0:vd1", "show", "inconsistent"});
  EXPECT_EQ(many.status, 0);
  EXPECT_NE(many.out.find("Total stripe number is 250\n"), std::string::npos);
  // The first stripe row of vd1 shows its all-ones LBA and length as NA.
  EXPECT_NE(many.out.find("\n1    0             NA          NA\n"), std::string::npos) << many.out;
  size_t rows = 0;
  // Each line that starts like the row above counts as one stripe row, so 250 stripes must give
  // exactly 100 rows.
  for (const std::string &line : split_lines(many.out)) rows += line.rfind("1    ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(rows, 100u);
  run_result few = cli({"c0:vd2,3", "show", "inconsistent"});
  EXPECT_EQ(few.status, 0);
  support::expect_golden("inconsistent.txt", few.out);
}

TEST_F(VdShow, RequestsCarryTheIdAndFailuresPrintNoRecord) {
  // Id 258 is 0x0102, so it needs two bytes and its parameter is 02 01 followed by two zero bytes,
  // which checks the byte order.
  sim("vd", {"0", "258"});
  const struct {
    std::vector<std::string> words;
    int code;
  } cases[] = {
      {{"c0:vd258", "show"}, 0x704},
      {{"c0:vd258", "show", "sanitize"}, 0x70a},
      {{"c0:vd258", "show", "ccheck"}, 0x708},
      {{"c0:vd258", "show", "inconsistent"}, 0x70d},
  };
  for (const auto &c : cases) {
    clear_journal();
    run_result r = cli(c.words);
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<support::entry> sent = journal();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, c.code);
    EXPECT_EQ(sent[0].kind, 0xC2);
    EXPECT_EQ(sent[0].param_len, 4);
    EXPECT_EQ(sent[0].param, "02010000") << "id 258, little-endian";
    EXPECT_EQ(sent[0].din, 4096);

    // A drive that is not there: the controller's status, and no record.
    std::vector<std::string> missing = c.words;
    // Only the drive word changes, so each of the four nouns is also sent for a drive that does
    // not exist.
    missing[0] = "c0:vd9";
    r = cli(missing);
    EXPECT_EQ(r.status, exit_of(1814));
    EXPECT_NE(r.out.find("Description = Invalid virtual drive ID.\n"), std::string::npos);
    // The search starts at the status block, so a title counts only if it appears after the
    // status.
    for (const char *title : {"Information", "Total stripe"})
      EXPECT_EQ(r.out.find(title, r.out.find("Status Code")), std::string::npos) << c.code;
  }
  // Making the 0x704 request fail with errno 62 must give exit status -62 and print no information
  // section.
  fault(0x704, "errno", 62);
  run_result t = cli({"c0:vd258", "show"});
  EXPECT_EQ(t.status, exit_of(-62));
  EXPECT_EQ(t.out.find("Virtual Drive Information"), std::string::npos);
}

}  // namespace

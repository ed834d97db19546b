// cx create vd end to end: the 384-byte block the controller receives, the
// refusals made before any request, the controller's checks, the strip-unit
// retry, the drive-cache warning, and created drives seen by show.
#include <stdio.h>

#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

using support::exit_of;
using support::run_result;
using support::status_block;

// Request code the journal is filtered by to find creation requests; each attempt at a creation,
// including the strip-unit retry, shows up as one entry under it.
constexpr int kCreate = 0x700;
// Status block a successful creation prints; the drive-cache test requires the warning to come
// right after it, at the very end of the output.
const std::string k_ok = status_block(0, "Success", "None");
const char *k_pdcache_warning =
    "Some member drives in the RAID group do not support pdcache configuration. The pdcache "
    "configurations may be inconsistent among the member drives.\n";

// A block as the controller must receive it: zeros but for the fields set.
struct block {
  // Starts all zero, so any byte the tool sets but a case does not name makes the hex comparison
  // fail; 384 is also the param_len checked below.
  std::vector<uint8_t> b = std::vector<uint8_t>(384, 0);
  block &u8(size_t off, uint8_t v) {
    b[off] = v;
    return *this;
  }
  // Writes v little-endian over width bytes and drops higher bits: le(40, 128, 4) puts 80 00 00 00
  // at bytes 40 to 43.
  block &le(size_t off, uint64_t v, size_t width) {
    for (size_t i = 0; i < width; ++i) b[off + i] = static_cast<uint8_t>(v >> (8 * i));
    return *this;
  }
  // Copies the characters without a terminator; the bytes after the name are already zero from
  // construction.
  block &text(size_t off, const char *t) {
    for (size_t i = 0; t[i] != '\0'; ++i) b[off + i] = static_cast<uint8_t>(t[i]);
    return *this;
  }
  // Two lowercase hex digits per byte, 768 characters for 384 bytes, the form in which the journal
  // records param; the buffer of three holds two digits and the NUL.
  std::string hex() const {
    std::string s;
    char two[3];
    for (uint8_t c : b) {
      snprintf(two, sizeof(two), "%02x", c);
      s += two;
    }
    return s;
  }
};

// The defaults of every creation: byte 45, write-through, no read-ahead,
// fast init, default strip unit.
block base(uint64_t size_mb, uint8_t level, uint8_t pdcache) {
  block k;
  // Size in MB fills eight bytes from 32, so size=max_left (all ones) becomes eight ff bytes;
  // level goes to 51, pdcache to 54, and 45 and 46 both start at 2.
  k.le(32, size_mb, 8).u8(45, 2).u8(46, 2).u8(51, level).u8(54, pdcache);
  return k;
}

// Each (enclosure, slot) pair takes four bytes from 64: {{1,0},{1,5}} gives 01 00 00 00 01 00 05
// 00 at 64 to 71 and a count of 2 at byte 52.
block pairs(block k, std::initializer_list<std::pair<uint16_t, uint16_t>> list) {
  size_t i = 0;
  for (const auto &p : list) {
    k.le(64 + 4 * i, p.first, 2).le(66 + 4 * i, p.second, 2);
    ++i;
  }
  // Byte 56 is zero for enclosure:slot lists; the bare-id raid0 case instead packs ids two bytes
  // apart and sets it to 1.
  return k.u8(52, static_cast<uint8_t>(i)).u8(56, 0);
}

class VdCreate : public support::SimHost {};

// A refused creation still sends its block, so every case checks the bytes whatever the status;
// rg= cases without a level or pdcache word carry 255 in bytes 51 and 54.
TEST_F(VdCreate, BlockCarriesEveryChoiceAtItsOffset) {
  const uint64_t all = ~0ull;
  const struct {
    std::vector<std::string> words;
    block expect;
    int status;  // the simulated controller's answer
  } cases[] = {
      // Mixed media in the fixture: the controller refuses, the bytes are what count.
      {{"raid5", "drives=1:0,1:1,1:2", "size=max_left"}, pairs(base(all, 2, 2), {{1, 0}, {1, 1}, {1, 2}}), 2037},
      {{"raid0", "drives=4,5,6", "size=100"},
       base(100, 0, 2).le(64, 4, 2).le(66, 5, 2).le(68, 6, 2).u8(52, 3).u8(56, 1), 2037},
      {{"rg=2", "size=1024"}, pairs(base(1024, 255, 255), {{0, 0}}).u8(49, 2).u8(50, 1), 1813},
      {{"rg=2", "raid1", "size=100"}, pairs(base(100, 1, 255), {{0, 0}}).u8(49, 2).u8(50, 1), 1813},
      {{"raid=10", "drives=1:0,1:5,1:10,1:15", "size=2g", "name=db_vol", "susize=128", "wcache=WB",
        "rcache=Ahead", "init=background", "pdcache=off"},
       pairs(base(2048, 4, 0), {{1, 0}, {1, 5}, {1, 10}, {1, 15}})
           .text(0, "db_vol")
           .le(40, 128, 4)
           .u8(44, 1)
           .u8(46, 1)
           .u8(47, 1),
       0},
      {{"raid50", "drives=1:20,1:25,1:30,1:35,1:40,1:45", "pdpersg=3", "size=1t", "init=front", "wcache=wbe",
        "pdcache=on", "susize=1024"},
       pairs(base(1048576, 5, 1), {{1, 20}, {1, 25}, {1, 30}, {1, 35}, {1, 40}, {1, 45}})
           .u8(53, 3)
           .u8(44, 2)
           .u8(46, 3)
           .le(40, 1024, 4),
       1921},  // no slot 40 or 45 in the fixture
  };
  for (const auto &c : cases) {
    // Cleared per case so requests(kCreate) sees only this case's single request.
    clear_journal();
    std::vector<std::string> words{"c0", "create", "vd"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    run_result r = cli(words);
    std::string what = c.words[0] + " " + c.words[1];
    // The controller's status reaches the process exit code through exit_of, 0 for success.
    EXPECT_EQ(r.status, exit_of(c.status)) << what << "\n" << r.out;
    std::vector<support::entry> sent = requests(kCreate);
    ASSERT_EQ(sent.size(), 1u) << what;
    EXPECT_EQ(sent[0].kind, 0xC3) << "384 bytes travel as long parameters";
    EXPECT_EQ(sent[0].param_len, 384);
    EXPECT_EQ(sent[0].timeout, 180000);
    EXPECT_EQ(sent[0].param, c.expect.hex()) << what;
  }
}

TEST_F(VdCreate, WrongWordsAreRefusedBeforeAnyRequest) {
  std::string drives81 = "drives=";
  // 81 bare ids, 0 to 80, with a comma before every id but the first, one more than the tool
  // accepts.
  for (int i = 0; i < 81; ++i) drives81 += (i != 0 ? "," : "") + std::to_string(i);
  const struct {
    std::vector<std::string> words;
    int code;
    const char *also;  // a further line the tool prints, or NULL
  } cases[] = {
      {{"drives=1:0", "size=10"}, -65540, "Forget param, please input \"raidx\"\n"},
      {{"raid1", "drives=1:0,1:1"}, -65540, nullptr},  // size is required
      {{"raid1", "rg=1", "drives=1:0,1:1", "size=10"}, -65548, nullptr},
      {{"raid1", "size=10"}, -65548, nullptr},
      {{"raid0", drives81, "size=10"}, -65549, nullptr},
      {{"raid0", "drives=1:0,,1:2", "size=10"}, -65549, nullptr},
      {{"raid0", "drives=1:x", "size=10"}, -65549, nullptr},
      {{"raid7", "drives=1:0", "size=10"}, -65541, nullptr},
      {{"raid0", "drives=1:0", "size=10", "wcache=fast"}, -65541, nullptr},
      {{"raid0", "drives=1:0", "size=10", "pdcache=maybe"}, -65541, nullptr},
      {{"raid0", "drives=1:0", "size=10", "susize=48"}, -65541, nullptr},
      {{"raid0", "drives=1:0", "size=ten"}, -65541, nullptr},
      {{"rg=256", "size=10"}, -65545, nullptr},
  };
  for (const auto &c : cases) {
    std::vector<std::string> words{"c0", "create", "vd"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    run_result r = cli(words);
    std::string what = c.words[0] + " " + c.words[1] + " " + c.words.back();
    EXPECT_EQ(r.status, exit_of(c.code)) << what << "\n" << r.out;
    EXPECT_NE(r.out.find("Status Code = " + std::to_string(c.code) + " \n"), std::string::npos) << what;
    if (c.also != nullptr) {
      EXPECT_NE(r.out.find(c.also), std::string::npos) << what;
    }
  }
  // In JSON mode the notice keeps out of the document.
  run_result js = cli({"c0", "create", "vd", "drives=1:0", "size=10", "j"});
  EXPECT_EQ(js.status, exit_of(-65540));
  json_object *doc = support::parse_json(js.out);
  ASSERT_NE(doc, nullptr) << js.out;
  EXPECT_EQ(support::str_at(doc, {"CommandStatus", "StatusCode"}), "-65540");
  json_object_put(doc);
  EXPECT_EQ(js.err, "Forget param, please input \"raidx\"\n");
  // The journal is never cleared in this test, so its being empty covers every case above as well
  // as this one.
  EXPECT_TRUE(journal().empty()) << "nothing may reach the controller";
}

// Statuses of the simulated controller, each with its text; the last
// creation of a case leaves the state for the next one.
TEST_F(VdCreate, ControllerChecksAnswerWithTheirStatus) {
  // Takes 1:0 and 1:5 and the name first, which the 2041 and 721 cases collide with; it also makes
  // group 0 for the rg=0 cases.
  ASSERT_EQ(cli({"c0", "create", "vd", "raid1", "drives=1:0,1:5", "size=100000", "name=first"}).status, 0);
  const struct {
    std::vector<std::string> words;
    int status;
  } cases[] = {
      {{"raid1", "drives=1:0,1:10", "size=10"}, 2041},    // 1:0 is a member now
      {{"raid1", "drives=1:99,1:10", "size=10"}, 1921},   // no such slot
      {{"raid1", "drives=1:10,1:10", "size=10"}, 2038},   // named twice
      {{"raid1", "drives=1:10,1:11", "size=10"}, 2037},   // HDD with SSD
      {{"raid5", "drives=1:10,1:15", "size=10"}, 2033},   // too few for the level
      {{"raid50", "drives=1:10,1:15,1:20,1:25,1:30,1:35", "size=10"}, 2033},  // no pdpersg
      {{"raid1", "drives=1:10,1:15", "size=999999999"}, 723},
      {{"raid1", "drives=1:10,1:15", "size=0"}, 712},
      {{"raid1", "drives=1:10,1:15", "size=10", "name=first"}, 721},
      {{"rg=0", "raid5", "size=10"}, 706},
      {{"rg=7", "size=10"}, 1813},
      {{"rg=0", "size=99999999"}, 723},
  };
  for (const auto &c : cases) {
    std::vector<std::string> words{"c0", "create", "vd"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    run_result r = cli(words);
    std::string what = c.words[0] + " " + c.words[1];
    EXPECT_EQ(r.status, exit_of(c.status)) << what << "\n" << r.out;
    EXPECT_NE(r.out.find("Status Code = " + std::to_string(c.status) + " \n"), std::string::npos) << what;
  }
  // A refused creation keeps nothing: the drives of the refused group are free again.
  run_result again = cli({"c0", "create", "vd", "raid1", "drives=1:10,1:15", "size=10"});
  EXPECT_EQ(again.status, 0) << again.out;
}

TEST_F(VdCreate, RefusedDefaultStripUnitIsRetriedOnceWith64) {
  // The retry below succeeds, so this fault answers 717 only once, unlike the call without the
  // last argument near the end.
  fault(kCreate, "status", 717, nullptr, true);
  run_result r = cli({"c0", "create", "vd", "raid1", "drives=1:0,1:5", "size=4096", "name=retry"});
  EXPECT_EQ(r.status, 0) << r.out;
  std::vector<support::entry> sent = requests(kCreate);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].status, 717);
  // Strip unit bytes 40 to 43 stay zero in the first attempt: zero is the default strip unit.
  block first = pairs(base(4096, 1, 2), {{1, 0}, {1, 5}}).text(0, "retry");
  EXPECT_EQ(sent[0].param, first.hex());
  // le changes first in place, so the second block differs from the first only in bytes 40 to 43.
  EXPECT_EQ(sent[1].param, first.le(40, 64, 4).hex()) << "the same block but for strip unit 64";
  run_result show = cli({"c0:vd0", "show"});
  EXPECT_NE(show.out.find("Stripe Unit Size            | 64KB\n"), std::string::npos) << show.out;

  // The word typed in lower case is the default too; any other strip unit,
  // or the word in another case, is the user's and is never changed.
  const struct {
    const char *susize;
    size_t requests;
  } cases[] = {{"susize=default", 2}, {"susize=128", 1}, {"susize=Default", 1}};
  // Each case uses a fresh pair: 1:10/1:15, then 1:20/1:25, then 1:30/1:35. The last two are
  // refused and stay free, which lets 1:30/1:35 be reused below.
  int slot = 10;
  for (const auto &c : cases) {
    clear_journal();
    fault(kCreate, "status", 717, nullptr, true);
    std::string drives = "drives=1:" + std::to_string(slot) + ",1:" + std::to_string(slot + 5);
    slot += 10;
    r = cli({"c0", "create", "vd", "raid1", drives, "size=10", c.susize});
    EXPECT_EQ(requests(kCreate).size(), c.requests) << c.susize;
    // Only the lower-case default is retried, and its retry succeeds; the others end with the
    // first 717.
    EXPECT_EQ(r.status, c.requests == 2 ? 0 : exit_of(717)) << c.susize << "\n" << r.out;
  }
  clear_journal();
  fault(kCreate, "status", 717);  // every answer
  r = cli({"c0", "create", "vd", "raid1", "drives=1:30,1:35", "size=10"});
  EXPECT_EQ(r.status, exit_of(717));
  // The second 717 is returned as it is, with no third request.
  EXPECT_EQ(requests(kCreate).size(), 2u) << "one retry only";
}

TEST_F(VdCreate, DriveCacheWarningFollowsTheStatus) {
  // NVMe drives (slots 2, 7, 12, ...) cannot take a drive-cache setting.
  run_result on = cli({"c0", "create", "vd", "raid1", "drives=1:2,1:7", "size=100", "pdcache=on"});
  EXPECT_EQ(on.status, 0);
  ASSERT_NE(on.out.find(k_ok), std::string::npos) << on.out;
  // The warning is the last thing printed, right after the success block.
  EXPECT_EQ(on.out.substr(on.out.find(k_ok)), k_ok + k_pdcache_warning);
  // No pdcache word: no warning even on the NVMe slots 12 and 17.
  run_result dflt = cli({"c0", "create", "vd", "raid1", "drives=1:12,1:17", "size=100"});
  EXPECT_EQ(dflt.status, 0);
  EXPECT_EQ(dflt.out.find("pdcache configuration"), std::string::npos);
  run_result sas = cli({"c0", "create", "vd", "raid1", "drives=1:0,1:5", "size=100", "pdcache=off"});
  EXPECT_EQ(sas.out.find("pdcache configuration"), std::string::npos);
  // No JSON function: the warning never enters a JSON document.
  run_result js = cli({"c0", "create", "vd", "rg=0", "size=100", "pdcache=on", "j"});
  // rg=0 is the NVMe group made first in this test, so a warning would appear in text mode; the
  // output must still parse as one JSON document.
  EXPECT_EQ(js.status, 0) << js.out;
  json_object *doc = support::parse_json(js.out);
  ASSERT_NE(doc, nullptr) << js.out;
  EXPECT_EQ(support::str_at(doc, {"CommandStatus", "Status"}), "Success");
  json_object_put(doc);
}

TEST_F(VdCreate, CreatedDrivesAreSeenByShow) {
  ASSERT_EQ(cli({"c0", "create", "vd", "raid5", "drives=1:0,1:5,1:10", "size=200000", "name=data",
                 "wcache=wb", "rcache=ahead", "susize=128"})
                .status,
            0);
  // Second drive on group 0 takes what the first left; its strip unit is not given.
  ASSERT_EQ(cli({"c0", "create", "vd", "rg=0", "size=max_left", "name=rest", "init=background"}).status, 0);
  clear_journal();
  run_result both = cli({"c0:vd0,1", "show"});
  EXPECT_EQ(both.status, 0) << both.out;
  support::expect_golden("create_then_show.txt", both.out);
  // One 0x704 request per shown drive, its parameter the drive id as four little-endian bytes.
  std::vector<support::entry> sent = requests(0x704);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].param, "00000000");
  EXPECT_EQ(sent[1].param, "01000000");

  json_object *doc = json_golden({"c0:vd1", "show", "j"}, "create_then_show.json");
  ASSERT_NE(doc, nullptr);
  json_object *info = support::at(doc, {"CommandData", "VirtualDriveInformation"});
  EXPECT_EQ(support::str_at(info, {"Name"}), "rest");
  EXPECT_EQ(support::str_at(info, {"RaidID"}), "0");
  EXPECT_EQ(support::str_at(info, {"WriteCache"}), "WT");
  // The first drive asked for 128 KB; the second, on the same group, still gets 256 KB.
  EXPECT_EQ(support::str_at(info, {"StripeUnitSize"}), "256 KB") << "its own default, not the first drive's";
  json_object *blocks = support::at(doc, {"CommandData", "VDBlockInfomation", "Blocks"});
  ASSERT_NE(blocks, nullptr);
  ASSERT_EQ(json_object_array_length(blocks), 1u);
  // The second drive starts on the member drives where the first ends.
  EXPECT_EQ(support::str_at(json_object_array_get_idx(blocks, 0), {"StartLbaOnDrive"}), "0xc350000");
  json_object_put(doc);
}

}  // namespace

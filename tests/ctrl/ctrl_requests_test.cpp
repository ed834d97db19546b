// What the controller receives from the super-capacitor commands, the
// controller lists and the state reports, checked against their request
// table; each command under a failing controller; the simulated firmware's
// refusals of malformed blocks.
#include <errno.h>

#include <string>
#include <vector>

#include "lib/lib_transport.h"
#include "tests/support/support.h"

namespace {

using support::json_doc;
using support::run_result;
using support::after_status;

class CtrlRequests : public support::SimHost {
 protected:
  void fill(const std::string &what, int count) { sim("fill", {"0", what, std::to_string(count)}); }
};

std::string zeros(size_t bytes) { return std::string(2 * bytes, '0'); }

struct request_row {
  std::vector<std::string> words;
  int64_t code;
  int64_t kind;
  int64_t param_len;
  int64_t data_len;
  std::string param;  // the whole block; empty for a block that holds the time
  bool list;          // a paged read
};

// The request of each command, from the command tables: admin code, kind,
// block length and the bytes at their offsets.
const std::vector<request_row> &request_rows() {
  static const std::vector<request_row> rows = {
      {{"c0:sc", "show", "supercap"}, 0x521, 0xC2, 0, 4096, "", false},
      {{"c0:sc", "show", "selflearn"}, 0x534, 0xC2, 0, 4096, "", false},
      // cycle at 0, start at 4 (now: checked apart)
      {{"c0:sc", "set", "learn", "cycle=300"}, 0x536, 0xC0, 8, 0, "", false},
      {{"c0:sc", "set", "alarm", "temp=68"}, 0x535, 0xC0, 4, 0, "44000000", false},
      // start index at 0, count at 2, four zero bytes
      {{"c0", "show", "vdlist"}, 0x703, 0xC2, 8, 4096, "00003f00" + zeros(4), true},
      {{"c0", "show", "ehsp"}, 0x50c, 0xC4, 0, 0, "", false},
      {{"c0", "show", "jbod"}, 0x50e, 0xC4, 0, 0, "", false},
      {{"c0", "show", "adc"}, 0x57, 0xC2, 0, 4096, "", false},
      {{"c0", "show", "patrolread"}, 0x50a, 0xC2, 0, 4096, "", false},
      {{"c0", "show", "bootwithpinnedcache"}, 0x528, 0xC4, 0, 0, "", false},
      // 0x1FFFF at 4, start index at 20, count at 22
      {{"c0", "show", "bst"}, 0x516, 0xC2, 24, 4096, zeros(4) + "ffff0100" + zeros(12) + "00007e00", true},
      {{"c0", "show", "pinnedcache"}, 0x542, 0xC2, 0, 4096, "", false},
      {{"c0", "show", "config"}, 0x539, 0xC2, 0, 4096, "", false},
      {{"c0", "show", "rglist"}, 0x603, 0xC2, 8, 4096, "00003f00" + zeros(4), true},
      {{"c0", "show", "fncfg"}, 0x515, 0xC2, 8, 4096, "00005400" + zeros(4), true},
      // 64-bit guid at 0, all ones by default
      {{"c0", "import", "fncfg"}, 0x513, 0xC0, 24, 0, std::string(16, 'f') + zeros(16), false},
      {{"c0", "import", "fncfg", "guid=0x5a00000000000001"}, 0x513, 0xC0, 24, 0,
       "010000000000005a" + zeros(16), false},
      {{"c0", "clear", "fncfg"}, 0x512, 0xC0, 24, 0, std::string(16, 'f') + zeros(16), false},
      {{"c0", "clear", "fncfg", "guid=0x5a00000000000000"}, 0x512, 0xC0, 24, 0, zeros(7) + "5a" + zeros(16),
       false},
      {{"c0", "show", "hspslot"}, 0x821, 0xC2, 0, 4096, "", false},
      {{"c0", "show", "boot"}, 0x511, 0xC2, 0, 4096, "", false},
  };
  return rows;
}

std::string line_of(const std::vector<std::string> &words) {
  std::string out;
  for (const std::string &w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

TEST_F(CtrlRequests, RequestBytesOfEachCommand) {
  for (const request_row &row : request_rows()) {
    SCOPED_TRACE(line_of(row.words));
    fill("fncfg", 8);
    clear_journal();
    time_t before = time(nullptr);
    run_result r = cli_quiet(row.words);
    time_t after = time(nullptr);
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<support::entry> all = journal();
    ASSERT_EQ(all.size(), 1u) << "one request, or one page of an empty or short list";
    const support::entry &e = all[0];
    EXPECT_EQ(e.code, row.code);
    EXPECT_EQ(e.kind, row.kind);
    EXPECT_EQ(e.ctrl, 0);
    EXPECT_EQ(e.pf, 0);
    EXPECT_EQ(e.param_len, row.param_len);
    EXPECT_EQ(e.data_len, row.data_len);
    EXPECT_EQ(e.timeout, 180000);
    if (row.code == 0x536) {
      EXPECT_EQ(e.param.substr(0, 8), "2c010000");
      time_t start = static_cast<time_t>(e.u16(4) | static_cast<uint32_t>(e.u16(6)) << 16);
      EXPECT_GE(start, before);
      EXPECT_LE(start, after);
    } else {
      EXPECT_EQ(e.param, row.param);
    }
  }
}

// The same commands on the second controller address it, and nothing else.
TEST_F(CtrlRequests, SecondControllerAddressed) {
  for (const request_row &row : request_rows()) {
    if (row.code == 0x513 || row.code == 0x512) continue;  // c1 has no foreign configurations
    SCOPED_TRACE(line_of(row.words));
    std::vector<std::string> words = row.words;
    words[0] = "c1" + words[0].substr(2);
    clear_journal();
    EXPECT_EQ(cli_quiet(words).status, 0);
    std::vector<support::entry> all = journal();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].ctrl, 1);
    EXPECT_EQ(all[0].code, row.code);
  }
}

// The JSON document of each command on the default host: CommandData for
// the commands that have a JSON function, the status alone for the others.
TEST_F(CtrlRequests, JsonDocumentOfEachCommand) {
  for (const request_row &row : request_rows()) {
    SCOPED_TRACE(line_of(row.words));
    fill("fncfg", 8);
    std::vector<std::string> words = row.words;
    words.push_back("j");
    std::string name = "doc";
    for (size_t i = 1; i < row.words.size(); ++i) {
      std::string w = row.words[i];
      if (w.rfind("cycle=", 0) == 0) continue;  // the start time is now
      for (char &ch : w) {
        if (ch == '=') ch = '_';
      }
      name += "_" + w;
    }
    json_object *doc = json_golden(words, name + ".json");
    ASSERT_NE(doc, nullptr);
    json_object_put(doc);
  }
}

// A noun of another object, a parameter the command does not have, a row
// given twice or without a value: refused with nothing sent.
TEST_F(CtrlRequests, WrongObjectOrWordsRefused) {
  const std::vector<std::vector<std::string>> cases = {
      {"c0", "show", "supercap"},
      {"c0", "show", "selflearn"},
      {"c0:sc", "show", "vdlist"},
      {"c0:sc", "show", "config"},
      {"c0:vd0", "show", "bst"},
      {"c0:e1:s0", "show", "pinnedcache"},
      {"c0:sc", "set", "learn", "cycle=1", "starttime"},
      {"c0:sc", "set", "alarm", "temp=65", "extra=1"},
      {"c0", "import", "fncfg", "guid=0x1", "guid=0x2"},
      {"c0", "clear", "fncfg", "all"},
      {"c0", "show", "boot", "count=1"},
  };
  for (const auto &words : cases) {
    SCOPED_TRACE(line_of(words));
    clear_journal();
    run_result r = cli(words);
    EXPECT_EQ(r.status, 253);
    EXPECT_NE(r.out.find("Status Code = -65539 "), std::string::npos) << r.out;
    EXPECT_TRUE(journal().empty());
  }
  // The controller's set verb has no learn or alarm noun: the words are
  // taken for the verb's own, which lack what they need.
  for (const char *noun : {"learn", "alarm"}) {
    SCOPED_TRACE(noun);
    run_result r = cli({"c0", "set", noun, "temp=65"});
    EXPECT_EQ(r.status, 252);
    EXPECT_NE(r.out.find("Status Code = -65540 "), std::string::npos) << r.out;
    EXPECT_TRUE(journal().empty());
  }
}

struct fault_case {
  const char *kind;
  int64_t value;
  const char *what;
  const char *status_line;
  int exit_status;
  bool lists_only;
};

const fault_case k_faults[] = {
    {"status", 2, nullptr, "Status Code = 2 ", 2, false},
    {"status", 0x700, nullptr, "Status Code = 1792 ", 1, false},
    {"errno", ETIMEDOUT, nullptr, "Status Code = -62 ", 194, false},
    // A page of more entries than asked. (These lists fill their page
    // exactly, so a count past the page is also past what was asked.)
    {"reply", 0, "over_need", "Status Code = -1 ", 255, true},
};

// Under a failing controller no command reports success, exits 0 or prints
// anything after the status block; in JSON mode the status is the failure.
// Each command a case of its own, so that ctest runs them side by side.
void PrintTo(const request_row &row, std::ostream *os) { *os << line_of(row.words); }
class CtrlRequestFaults : public CtrlRequests, public ::testing::WithParamInterface<request_row> {};

TEST_P(CtrlRequestFaults, FaultRunOfEachCommand) {
  const request_row &row = GetParam();
  fill("fncfg", 8);
  // A full first page, so that a page past it is asked for.
  if (row.code == 0x516) {
    set("controllers.0.drives.0.bst_count", "300");
  } else if (row.list) {
    fill(row.code == 0x703 ? "vds" : row.code == 0x603 ? "rgs" : "fncfg", 300);
  }
  for (const fault_case &f : k_faults) {
    if (f.lists_only && !row.list) continue;
    SCOPED_TRACE(line_of(row.words) + " " + f.kind + " " + (f.what != nullptr ? f.what : std::to_string(f.value)));
    clear_faults();
    fault(static_cast<int>(row.code), f.kind, f.value, f.what);
    run_result r = cli_quiet(row.words);
    EXPECT_EQ(r.status, f.exit_status);
    EXPECT_NE(r.out.find(f.status_line), std::string::npos) << r.out;
    EXPECT_EQ(after_status(r.out), "");
    std::vector<std::string> json_words = row.words;
    json_words.push_back("j");
    run_result j = cli_quiet(json_words);
    EXPECT_NE(j.status, 0);
    json_doc doc(j.out);
    EXPECT_NE(doc.code(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, CtrlRequestFaults, ::testing::ValuesIn(request_rows()),
                         [](const ::testing::TestParamInfo<request_row> &c) {
                           return support::case_name(c.index, c.param.words);
                         });

// The firmware model refuses blocks that the controller would not take.
class CtrlFirmware : public support::SimHost {};

struct fw_case {
  const char *what;
  uint8_t kind;
  uint16_t code;
  uint16_t param_len;
  std::vector<std::pair<size_t, uint8_t>> bytes;
  int result;
};

TEST_F(CtrlFirmware, MalformedBlocksRefused) {
  alignas(4096) static uint8_t page[4096];
  const fw_case cases[] = {
      {"vdlist well formed", 0xC2, 0x703, 8, {{2, 63}}, 0},
      {"vdlist count 0", 0xC2, 0x703, 8, {}, 0x2c0},
      {"vdlist count 64", 0xC2, 0x703, 8, {{2, 64}}, 0x2c0},
      {"vdlist byte 4", 0xC2, 0x703, 8, {{2, 1}, {4, 1}}, 0x2c0},
      {"vdlist short block", 0xC2, 0x703, 4, {{2, 1}}, 0x2c0},
      {"rglist count 64", 0xC2, 0x603, 8, {{2, 64}}, 0x2c0},
      {"fncfg count 84", 0xC2, 0x515, 8, {{2, 84}}, 0},
      {"fncfg count 85", 0xC2, 0x515, 8, {{2, 85}}, 0x2c0},
      {"bst well formed", 0xC2, 0x516, 24, {{4, 0xff}, {5, 0xff}, {6, 1}, {22, 126}}, 0},
      {"bst count 127", 0xC2, 0x516, 24, {{4, 0xff}, {5, 0xff}, {6, 1}, {22, 127}}, 0x2c0},
      {"bst byte 8", 0xC2, 0x516, 24, {{4, 0xff}, {5, 0xff}, {6, 1}, {8, 1}, {22, 1}}, 0x2c0},
      {"bst as a no-data request", 0xC0, 0x516, 24, {{4, 0xff}, {5, 0xff}, {6, 1}, {22, 1}}, 0x2c0},
      {"alarm 60", 0xC0, 0x535, 4, {{0, 60}}, 0},
      {"alarm 59", 0xC0, 0x535, 4, {{0, 59}}, 0x2c0},
      {"alarm 71", 0xC0, 0x535, 4, {{0, 71}}, 0x2c0},
      {"alarm block of 8", 0xC0, 0x535, 8, {{0, 65}}, 0x2c0},
      {"learn cycle 0", 0xC0, 0x536, 8, {{4, 1}}, 0x2c0},
      {"learn past 32 bits", 0xC0, 0x536, 8, {{0, 1}, {4, 0xff}, {5, 0xff}, {6, 0xff}, {7, 0xff}}, 0x2c0},
      {"learn well formed", 0xC0, 0x536, 8, {{0, 1}, {7, 0x60}}, 0},
      {"import byte 8", 0xC0, 0x513, 24, {{0, 0xff}, {8, 1}}, 0x2c0},
      {"clear block of 8", 0xC0, 0x512, 8, {{0, 0xff}}, 0x2c0},
      {"clear unknown guid", 0xC0, 0x512, 24, {{0, 0x77}}, 1962},
      {"ehsp with a block", 0xC4, 0x50c, 4, {}, 0x2c0},
      {"jbod as a read", 0xC2, 0x50e, 0, {}, 0x2c0},
      {"adc with a block", 0xC2, 0x57, 4, {}, 0x2c0},
      {"supercap as a result", 0xC4, 0x521, 0, {}, 0x2c0},
      {"pinnedcache with a block", 0xC2, 0x542, 8, {}, 0x2c0},
      {"hspslot with a block", 0xC2, 0x821, 8, {}, 0x2c0},
      {"boot with a block", 0xC2, 0x511, 8, {}, 0x2c0},
  };
  for (const fw_case &c : cases) {
    SCOPED_TRACE(c.what);
    lib_param req = {};
    req.opcode = c.kind;
    req.subopcode = c.code;
    req.param_len = c.param_len;
    for (const auto &b : c.bytes) req.param.bytes[b.first] = b.second;
    if (c.kind == 0xC2) {
      req.dma = page;
      req.data_len = sizeof(page);
    }
    EXPECT_EQ(lib_send_adm_cmd(&req), c.result);
  }
}

}  // namespace

// The SCSI log-page decoders over a table of page images: whole pages,
// pages cut at each length field, counts larger than the answer, unknown
// parameter codes. A fake drive answers each CDB from the images and fills
// the rest of the buffer with 0xA5, so a byte read beyond the answer shows.
// Values are cross-checked against sg_logs (sg3-utils) on the same bytes.
#include <gtest/gtest.h>
#include <json-c/json.h>
#include <regex.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "commands/pd/smart/scsi_log.h"
#include "sim/scsi_target.h"
#include "tests/support/capture.h"
#include "tests/support/run.h"

namespace {

using bytes = std::vector<uint8_t>;

// Keeps only the hex digits of text, so spaces are free, and reads them two at a time. An odd last
// digit is dropped: "2f000008 0000030" gives the seven bytes 2f 00 00 08 00 00 03.
bytes hex(const std::string &text) {
  bytes b;
  std::string digits;
  for (char c : text) {
    // isxdigit is only defined for values an unsigned char can hold, so a negative char must be
    // cast before the test.
    if (isxdigit(static_cast<unsigned char>(c))) digits += c;
  }
  // The bound i + 1 < size stops before a lone trailing digit, so a half byte is never parsed.
  for (size_t i = 0; i + 1 < digits.size(); i += 2) b.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  return b;
}

// Answers by command: "4d0d00" (LOG SENSE page, subpage), "1a0a", "5a0a",
// "12", "1286", "03", "b7", "37". A missing answer is CHECK CONDITION.
struct fake_drive {
  // Maps a key built by key_of to the bytes the drive returns for that command.
  std::map<std::string, bytes> answers;
  // Records the key of every command fake_send receives, in arrival order, including commands that
  // have no answer.
  std::vector<std::string> sent;
};

// Builds the lookup key from the CDB. LOG SENSE uses the page code without its two page-control
// bits, plus the subpage. For example, cdb[2]=0x4d and cdb[3]=0 give "4d0d00". The longest key has
// six characters, so k[16] is ample.
std::string key_of(const uint8_t *cdb) {
  char k[16];
  switch (cdb[0]) {
    case 0x4d:
      // Masking with 0x3f makes a request for current and cumulative values of the same page find
      // the same answer.
      snprintf(k, sizeof(k), "4d%02x%02x", cdb[2] & 0x3f, cdb[3]);
      break;
    case 0x1a:
    case 0x5a:
      // MODE SENSE(6) and (10) keep their opcode, so "1a0a" and "5a0a" are separate answers for
      // the same page 0x0a.
      snprintf(k, sizeof(k), "%02x%02x", cdb[0], cdb[2] & 0x3f);
      break;
    case 0x12:
      // With the EVPD bit set the page code is appended: 12 01 86 gives "1286". Without it, the
      // format has no conversion, the extra argument is ignored, and the key is "12".
      snprintf(k, sizeof(k), (cdb[1] & 1) != 0 ? "12%02x" : "12", cdb[2]);
      break;
    default:
      snprintf(k, sizeof(k), "%02x", cdb[0]);
  }
  return k;
}

// Stands in for the transport. The whole buffer is filled with 0xA5 before the answer is copied,
// so a decoder reading past the answer sees non-zero bytes rather than zeros. Status 2 means no
// answer; 0 means the answer was copied, cut to len. For example, a 10-byte answer with len 4
// copies four bytes and sets *got to 4.
int fake_send(void *ctx, const uint8_t *cdb, uint8_t, uint8_t *buf, uint16_t len, uint16_t *got) {
  auto *d = static_cast<fake_drive *>(ctx);
  std::string k = key_of(cdb);
  d->sent.push_back(k);
  memset(buf, 0xa5, len);
  auto it = d->answers.find(k);
  // On status 2, *got is left untouched and the buffer holds only 0xA5.
  if (it == d->answers.end()) return 2;
  size_t n = it->second.size() < len ? it->second.size() : len;
  memcpy(buf, it->second.data(), n);
  *got = static_cast<uint16_t>(n);
  return 0;
}

// Linear search of scsi_log_page_handlers by exact name. The first match wins, and nullptr is
// returned when no name matches.
const scsi_log_page_handler *handler(const char *name) {
  for (const scsi_log_page_handler &h : scsi_log_page_handlers) {
    if (strcmp(h.name, name) == 0) return &h;
  }
  return nullptr;
}

// Runs one decoder on a disk listing the given pairs.
std::string decode(const char *name, fake_drive &d, std::vector<std::pair<int, int>> listed = {},
                   uint8_t mode_form = 0) {
  // A single static state, reset to value-initialised on each call, so nothing from an earlier
  // case carries over.
  static scsi_log_state st;
  st = {};
  st.is_disk = true;
  st.mode_sense_size = mode_form;
  // The listed pairs fill st.pairs in the given order, and pair_count ends as their number.
  for (auto [p, s] : listed) {
    st.pairs[st.pair_count][0] = static_cast<uint8_t>(p);
    st.pairs[st.pair_count][1] = static_cast<uint8_t>(s);
    ++st.pair_count;
  }
  // Binds fake_send with this drive as its context, so every command the decoder sends is answered
  // from d.answers.
  scsi_log_dev dev{fake_send, &d};
  const scsi_log_page_handler *h = handler(name);
  // An unknown name becomes a readable string, so the comparison fails and shows the name instead
  // of crashing.
  if (h == nullptr) return "<no decoder " + std::string(name) + ">";
  // The decoder's stdout is captured whole; the tests compare exact text, including blank lines.
  return support::capture_stdout([&] { h->decode(&dev, &st); });
}

// One decoder run. key is the only command answered, image is its hex page, and any other command
// the decoder sends gets CHECK CONDITION.
struct page_case {
  const char *what;
  const char *decoder;
  const char *key;
  const char *image;
  const char *want;  // whole output
};

TEST(ScsiLogDecoders, PageImages) {
  // Worked example from the first case: page length 0x0c follows the 4-byte header. Parameter 0
  // has value byte 9 = 0x23 = 35, and parameter 1 at byte 10 has value byte 15 = 0x44 = 68.
  const page_case cases[] = {
      // Temperature page: current at byte 9, reference at byte 15.
      {"temperature", "temperature", "4d0d00", "0d00000c 00000302 0023 00010302 0044",
       "Current Drive Temperature:     35 C\nDrive Trip Temperature:        68 C\n\n"},
      {"temperature cut in the reference", "temperature", "4d0d00", "0d00000c 00000302 0023 0001",
       "Current Drive Temperature:     35 C\nDrive Trip Temperature:        <not available>\n\n"},
      {"temperature of another page", "temperature", "4d0d00", "0e00000c 00000302 0023 00010302 0044", ""},
      // Start-stop: date and counters; a page ending inside a header is short.
      {"start-stop", "start-stop cycles", "4d0e00",
       "0e00001a 00010106 32303234 3337 00030204 0000c350 00040204 00000014",
       "Manufactured in week 37 of year 2024\nSpecified cycle count over device lifetime:  50000\n"
       "Accumulated start-stop cycles:  20\n"},
      {"start-stop ends inside a header", "start-stop cycles", "4d0e00",
       "0e00000a 00040204 00000014 0005", "Accumulated start-stop cycles:  20\nStartStop short\n"},
      {"start-stop parameter longer than the page", "start-stop cycles", "4d0e00",
       "0e00000c 000402c8 00000014 00000000", ""},
      {"start-stop unknown bytes", "start-stop cycles", "4d0e00",
       "0e000012 00010106 32303234 3337 00040204 ffffffff", "Manufactured in week 37 of year 2024\n"},
      {"start-stop date not 10 bytes", "start-stop cycles", "4d0e00", "0e000009 00010105 3230323433", ""},
      // Pending defects: count, entries with their index; short entries.
      {"pending defects", "pending defects", "4d1501",
       "55010028 00000304 00000002 0001030c 0000004d 0000000000001234 0002030c 0000004e 0000000000012345",
       "  Pending defect count:2 Pending Defects: index, LBA and accumulated_power_on_hours follow\n"
       "     1:  0x1234            ,     77\n     2:  0x12345           ,     78\n"},
      {"pending defect cut", "pending defects", "4d1501", "55010014 00000304 00000001 00010308 0000004d00000000",
       "  Pending defect count:1 Pending Defect, LBA and accumulated_power_on_hours follow\n"
       "Pending Defects truncated descriptor\n"},
      {"pending count cut by the answer", "pending defects", "4d1501", "55010008 000003", ""},
      {"pending page too long", "pending defects", "4d1501", "5501fffc 00000304 00000000", ""},
      // Error events: text, binary cut by the end of the answer, short tail.
      {"error events", "error events", "4d0700", "07000011 00010105 48656c6c6f 00020302 abcd 0003",
       "\nLast n error events log page\n  Error event 1:\n    Hello\n  Error event 2:\n    [binary]:\n 00     ab cd\n"
       "  <<short Last n error events log page>>\n\n"},
      {"error event longer than the answer", "error events", "4d0700", "07000030 00010328 0102030405",
       "\nLast n error events log page\n  Error event 1:\n    [binary]:\n 00     01 02 03 04 05\n\n"},
      {"no error events", "error events", "4d0700", "07000000", "\nNo error events logged\n\n"},
      // Format status: all ones, short page, unknown codes.
      {"format status", "format status", "4d0800",
       "08000024 00000300 00010204 00000002 00020204 ffffffff 00090204 00000009 00040204 00000064",
       "Grown defects during certification = 2\nTotal blocks reassigned during format <not available>\n"
       "Power on minutes since format = 100\n"},
      {"format status too short", "format status", "4d0800", "08000004 00000300", ""},
      // Solid-state media.
      {"percentage used", "solid state media", "4d1100", "11000008 00010304 00000017",
       "Percentage used endurance indicator: 23%\n"},
      {"percentage used too short", "solid state media", "4d1100", "11000008 00010300 00000000",
       "Solid state media Percentage used endurance indicator parameter too short (pl=4)\n"},
      // Vendor pages: unknown codes make them be ignored.
      {"vendor cache", "vendor cache", "4d3700", "37000010 00000204 00000005 00040204 00000006",
       "Vendor (Seagate Cache) information\n  Blocks sent to initiator = 5\n"
       "  Number of read and write commands whose size > segment size = 6\n\n"},
      {"vendor cache unknown code", "vendor cache", "4d3700", "37000008 00050204 00000005", ""},
      {"vendor cache too long", "vendor cache", "4d3700", "370000fc 00000204 00000005", ""},
      {"vendor factory", "vendor factory", "4d3e00", "3e000010 00000204 0000005a 00080204 0000002d",
       "Vendor (Seagate/Hitachi) factory information\n  number of hours powered up = 1.50\n"
       "  number of minutes until next internal SMART test = 45\n\n"},
      {"vendor factory one good", "vendor factory", "4d3e00", "3e000008 00000204 0000005a", ""},
      // Non-medium errors with the vendor codes.
      {"non-medium", "non-medium errors", "4d0600", "06000018 00000204 00000004 80090204 00000007 80150204 00000009",
       "\nNon-medium error count:        4\nTrack following error count [Hitachi]:        7\n"
       "Positioning error count [Hitachi]:        9\n\n"},
      // Background scan: the power-on time needs the whole status parameter.
      {"background scan", "background scan", "4d1500", "15000010 0000030c 00011951 0000000000000000",
       "Accumulated power on time, hours:minutes 1200:17\n"},
      {"background scan too short", "background scan", "4d1500", "1500000c 00000308 00011951 00000000", ""},
  };
  // Each case gets a fresh drive, so answers and sent keys never leak between cases.
  for (const page_case &c : cases) {
    SCOPED_TRACE(c.what);
    fake_drive d;
    d.answers[c.key] = hex(c.image);
    EXPECT_EQ(decode(c.decoder, d), c.want);
  }
}

// The read page's parameter 5 is 8 bytes, 0x2540be400 = 10,000,000,000. The expected row prints it
// as 10.000, matching the division by 10^9 in the cross-check. Parameter 0x8000 (value 0x63) does
// not appear in the row.
TEST(ScsiLogDecoders, ErrorCounterTable) {
  const std::string read = "03000044 00000204 00000001 00010204 00000002 00020204 00000003 00030204 00000004 "
                           "00040204 00000005 00050208 00000002540be400 00060204 00000007 80000204 00000063";
  fake_drive d;
  d.answers["4d0300"] = hex(read);
  // Write page 0x02 has no answer, so this run has neither a write row nor a verify row.
  d.answers["4d0500"] = hex("05000008 00000204 00000000");  // all zero: left out
  std::string out = decode("error counters", d);
  EXPECT_NE(out.find("read:          1        2         3         4          5         10.000           7\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("write:"), std::string::npos);
  EXPECT_EQ(out.find("verify:"), std::string::npos);
  fake_drive none;
  none.answers["4d0500"] = hex("05000008 00000204 00000000");
  // With only the all-zero verify page answered, no row is printed and the unsupported message
  // appears instead.
  EXPECT_EQ(decode("error counters", none), "Error Counter logging not supported\n");
}

// The IE parameter's four value bytes 5d 10 2a 46 give the ASC, the ASCQ, 0x2a = 42 C and 0x46 =
// 70 C. No temperature page is answered, so both temperatures come from this page.
TEST(ScsiLogDecoders, HealthFromTheInformationalExceptionsPage) {
  fake_drive d;
  d.answers["4d2f00"] = hex("2f000008 00000304 5d102a46");
  EXPECT_EQ(decode("health", d, {{0x2f, 0}}),
            "SMART Health Status: HARDWARE IMPENDING FAILURE GENERAL HARD DRIVE FAILURE [asc=5d, ascq=10]\n"
            "Current Drive Temperature:     42 C\nDrive Trip Temperature:        70 C\n\n");
  // A page length that overflows with its header: the page is not used,
  // and without a REQUEST SENSE answer nothing is printed.
  fake_drive huge;
  // Page length 0xfffe plus the 4-byte header is far beyond the 12-byte answer.
  huge.answers["4d2f00"] = hex("2f00fffe 00000304 5d102a46");
  EXPECT_EQ(decode("health", huge, {{0x2f, 0}}), "");
  // The page cut before its ASC: REQUEST SENSE answers instead.
  fake_drive cut;
  // The odd digit is dropped, so the page ends after 00 00 03, before the ASC byte.
  cut.answers["4d2f00"] = hex("2f000008 0000030");
  // Fixed-format sense data: the additional length 0x0a at byte 7 makes 18 bytes. The ASC 0x5d
  // sits at byte 12 and the ASCQ 0x01 at byte 13; the answer ends there.
  cut.answers["03"] = hex("70000000 0000000a 00000000 5d01");
  std::string out = decode("health", cut, {{0x2f, 0}});
  EXPECT_NE(out.find("MEDIA FAILURE PREDICTION THRESHOLD EXCEEDED [asc=5d, ascq=1]"), std::string::npos) << out;
  // A sense answer too short for its ASC: the drive is taken as OK.
  fake_drive shortsense;
  // Only 10 bytes, ending before byte 12 where the ASC would be.
  shortsense.answers["03"] = hex("70000000 0000000a 0000");
  EXPECT_EQ(decode("health", shortsense), "SMART Health Status: OK\nCurrent Drive Temperature:     <not available>\n"
                                          "Drive Trip Temperature:        <not available>\n\n");
}

// Mode form 6 means MODE SENSE(6), so the control mode page is asked for under the key "1a0a".
TEST(ScsiLogDecoders, ModePagesWithinTheAnswer) {
  // The six-byte form, as a run that learnt it.
  // GLTSD set.
  fake_drive d;
  // The block descriptor length 8 places the page at 4 + 8 = 12. There, byte 2 of the page is
  // 0x02, the GLTSD bit of the control mode page.
  d.answers["1a0a"] = hex("17000008 0000000000000200 0a0a0200 00000000 00001518");
  // The self-test log answers with its 4-byte header only, giving length 0x190.
  d.answers["4d1000"] = hex("10000190");
  EXPECT_EQ(decode("gltsd", d, {}, 6), "\n[GLTSD (Global Logging Target Save Disable) set.]\n");
  // A block descriptor length that puts the page beyond the answer.
  fake_drive far;
  // Block descriptor length 0x30 puts the page at 4 + 48 = 52, past the 16-byte answer, so nothing
  // is printed.
  far.answers["1a0a"] = hex("0b000030 0000000000000200 0a0a0200");
  EXPECT_EQ(decode("gltsd", far, {}, 6), "");
  // The duration's bytes 10-11 beyond the answer: no duration line.
  fake_drive cut;
  // Block descriptor length 0 puts the page at offset 4. Its bytes 10-11 would be offsets 14-15,
  // past the 12-byte answer.
  cut.answers["1a0a"] = hex("0b000000 0a0a0000 00000000");
  // The page header claims length 0x190, far longer than the 32 bytes given.
  cut.answers["4d1000"] = hex("10000190 00010310 2000 0010 ffffffffffffffff 00000000");
  std::string out = decode("self tests", cut, {{0x10, 0}}, 6);
  EXPECT_EQ(out.find("Long (extended)"), std::string::npos) << out;
  // A self-test page of another length.
  fake_drive odd;
  // A header-only page whose length 0x18c differs from 0x190.
  odd.answers["4d1000"] = hex("1000018c");
  EXPECT_EQ(decode("self tests", odd, {{0x10, 0}}, 6), "Self Test sense page length is 0x18c not 0x190 bytes\n");
  // The same drive with 0x10 not listed gives the unsupported message rather than the length
  // mismatch.
  EXPECT_EQ(decode("self tests", odd, {}, 6), "Device does not support Self Test logging\n");
}

TEST(ScsiLogDecoders, ParameterValueAndModeOffset) {
  struct {
    const char *param;
    int available;
    uint64_t want;
  } const values[] = {
      {"00000200", 4, 0},                          // empty
      {"00000203 010203", 7, 0x010203},            // three bytes
      {"00000203 010203", 6, 0},                   // cut
      {"0000020a 0102030405060708090a", 14, 0x030405060708090aULL},  // last 8 of 10
  };
  // Each parameter's value is read big-endian from its 4-byte header's length. available counts
  // bytes from the start of the header: 7 covers the three value bytes of "00000203 010203", but 6
  // does not.
  for (const auto &v : values) {
    bytes b = hex(v.param);
    EXPECT_EQ(scsi_log_param_value(b.data(), v.available), v.want) << v.param;
  }
  // Six-byte form: block descriptor length 8 gives page offset 4 + 8 = 12.
  bytes six = hex("17000008 0000000000000200 1c0a");
  EXPECT_EQ(scsi_mode_page_offset(six.data(), 64, 6), 12);
  // With a 13-byte buffer only byte 12 of the page header fits, so -1.
  EXPECT_EQ(scsi_mode_page_offset(six.data(), 13, 6), -1);  // header beyond the buffer
  // Ten-byte form: the mode data length 0x0006 makes the answer 8 bytes. Block descriptor length 8
  // puts the page at 8 + 8 = 16, beyond the answer even though the buffer is 64 bytes.
  bytes ten = hex("0006 00000000 0008");
  EXPECT_EQ(scsi_mode_page_offset(ten.data(), 64, 10), -1);  // beyond the answer
}

// The supported-page list: only whole pairs of the answer count.
TEST(ScsiLogDecoders, SupportedPagesBoundedByTheAnswer) {
  // want is the page count plus the count of whole subpage pairs inside each answer. In the first
  // case, 3 pages 00 0d 10 plus the pairs (00,00), (0d,00) and (15,01) give 6.
  struct {
    const char *what;
    const char *page0;
    const char *subpages;
    uint32_t want;
  } const cases[] = {
      {"pages and subpages", "00000003 000d10", "40ff0006 00000d001501", 6},
      {"odd subpage length", "00000002 000d", "40ff0005 00000d0015", 4},
      {"zero subpage length", "00000002 000d", "40ff0000", 2},
      {"page length beyond the answer", "000000f0 000d10", "40ff0000", 3},
      {"subpage length beyond the answer", "00000000", "40ff0ff0 0d00", 1},
      {"no pages", "00000000", "40ff0000", 0},
  };
  // In the rows below, length 5 holds two whole pairs, giving 2 + 2 = 4. Page length 0xf0 counts
  // only the 3 bytes present. Length 0xff0 with 2 bytes present counts 1 pair.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fake_drive d;
    d.answers["4d0000"] = hex(c.page0);
    d.answers["4d00ff"] = hex(c.subpages);
    // Reset per case, like the state in decode; no pairs are listed beforehand.
    static scsi_log_state st;
    st = {};
    scsi_log_dev dev{fake_send, &d};
    EXPECT_EQ(scsi_log_get_supported_pages(&dev, &st, 6), static_cast<int>(c.want));
  }
}

// ---- sg_logs on the same page bytes

std::string sg_logs(const bytes &page) {
  std::string dir = support::make_temp_dir();
  std::string file = dir + "/page.bin";
  support::write_file(file, std::string(page.begin(), page.end()));
  support::run_result r = support::run_prog({"/usr/bin/sg_logs", "--raw", "--in=" + file});
  support::remove_tree(dir);
  return r.out;
}

// Every match of the extended expression in text, each as its groups
// (group 0 the whole match).
std::vector<std::vector<std::string>> all_matches(const std::string &text, const std::string &pattern) {
  std::vector<std::vector<std::string>> out;
  regex_t re;
  if (regcomp(&re, pattern.c_str(), REG_EXTENDED) != 0) return out;
  regmatch_t m[10];
  size_t at = 0;
  // After the first match, REG_NOTBOL keeps ^ from matching in the middle of text.
  while (at <= text.size() && regexec(&re, text.c_str() + at, 10, m, at == 0 ? 0 : REG_NOTBOL) == 0) {
    std::vector<std::string> groups;
    for (const regmatch_t &g : m) {
      // Group collection stops at the first group that took no part in the match.
      if (g.rm_so < 0) break;
      // Offsets are relative to text + at, so at is added back.
      groups.push_back(text.substr(at + static_cast<size_t>(g.rm_so), static_cast<size_t>(g.rm_eo - g.rm_so)));
    }
    out.push_back(groups);
    // An empty match advances by one byte so the loop cannot repeat on the same position.
    at += m[0].rm_eo > 0 ? static_cast<size_t>(m[0].rm_eo) : 1;
  }
  regfree(&re);
  return out;
}

// The numbers after `label` in text, in order.
std::vector<std::string> numbers_after(const std::string &text, const std::string &label) {
  std::vector<std::string> out;
  // label is regex syntax. For example, "Pending defect count:" on "  Pending defect count:2 ..."
  // yields "2".
  for (const auto &g : all_matches(text, label + "[^0-9]*([0-9]+)")) out.push_back(g[1]);
  return out;
}

std::string first(const std::string &text, const std::string &label) {
  std::vector<std::string> n = numbers_after(text, label);
  return n.empty() ? "<none>" : n[0];
}

// Owns one reference to the parsed JSON and releases it when the object is destroyed.
struct drive_json {
  json_object *d;
  explicit drive_json(const char *t) : d(json_tokener_parse(t)) {}
  ~drive_json() { json_object_put(d); }
};

// Builds the simulator's page in a 4096-byte buffer, then shrinks it to the size
// scsi_target_log_page returns.
bytes page_of(json_object *d, uint8_t page, uint8_t subpage) {
  bytes b(4096);
  b.resize(scsi_target_log_page(d, page, subpage, b.data(), b.size()));
  return b;
}

class SgLogsCrossCheck : public ::testing::TestWithParam<const char *> {
 protected:
  void SetUp() override {
    // Skips the test when sg_logs is not executable at that path.
    if (access("/usr/bin/sg_logs", X_OK) != 0) GTEST_SKIP() << "sg_logs (sg3-utils) is not installed";
  }
};

TEST_P(SgLogsCrossCheck, SameValues) {
  drive_json drive(GetParam());
  json_object *d = drive.d;
  // Runs one decoder on a fresh drive that answers only this page. A REQUEST SENSE answer with ASC
  // and ASCQ of zero is also given.
  auto ours = [&](const char *decoder, uint8_t page, uint8_t subpage, std::vector<std::pair<int, int>> listed = {}) {
    fake_drive f;
    char k[8];
    // The key is built the same way key_of builds the LOG SENSE key.
    snprintf(k, sizeof(k), "4d%02x%02x", page, subpage);
    f.answers[k] = page_of(d, page, subpage);
    f.answers["03"] = hex("70000000 0000000a 00000000 0000 0000 0000");  // no sense
    return decode(decoder, f, listed);
  };
  {
    std::string sg = sg_logs(page_of(d, 0x0d, 0)), me = ours("temperature", 0x0d, 0);
    EXPECT_EQ(first(me, "Current Drive Temperature:"), first(sg, "Current temperature ="));
    EXPECT_EQ(first(me, "Drive Trip Temperature:"), first(sg, "Reference temperature ="));
  }
  {
    std::string sg = sg_logs(page_of(d, 0x0e, 0)), me = ours("start-stop cycles", 0x0e, 0);
    // The year and week labels differ between the two outputs, so each side uses its own label.
    EXPECT_EQ(first(me, "of year "), first(sg, "Date of manufacture, year:"));
    EXPECT_EQ(first(me, "Manufactured in week "), first(sg, "week:"));
    for (const char *label : {"Specified cycle count over device lifetime", "Accumulated start-stop cycles",
                              "Specified load-unload count over device lifetime", "Accumulated load-unload cycles"})
      EXPECT_EQ(first(me, label), first(sg, label)) << label;
  }
  {
    // The error counter rows against each page's values.
    fake_drive f;
    // One drive answers all three pages, because a single run of the error counter decoder prints
    // all three rows.
    for (uint8_t p : {0x03, 0x02, 0x05}) {
      char k[8];
      snprintf(k, sizeof(k), "4d%02x00", p);
      f.answers[k] = page_of(d, p, 0);
    }
    std::string me = decode("error counters", f);
    const char *rows[] = {"read:", "write:", "verify:"};
    const uint8_t pages[] = {0x03, 0x02, 0x05};
    for (int i = 0; i < 3; ++i) {
      std::string sg = sg_logs(page_of(d, pages[i], 0));
      // Eight groups: five counters, the integer and fraction parts of the gigabyte column, and
      // the uncorrected count.
      auto found = all_matches(me, std::string(rows[i]) +
                                       " +([0-9]+) +([0-9]+) +([0-9]+) +([0-9]+) +([0-9]+) +([0-9]+)\\.([0-9]+) +([0-9]+)");
      // A missing or repeated row stops the test here, before m is indexed.
      ASSERT_EQ(found.size(), 1u) << me;
      const std::vector<std::string> &m = found[0];
      EXPECT_EQ(m[1], first(sg, "without substantial delay ="));
      EXPECT_EQ(m[2], first(sg, "with possible delays ="));
      EXPECT_EQ(m[3], first(sg, "Total rewrites or rereads ="));
      EXPECT_EQ(m[4], first(sg, "Total errors corrected ="));
      EXPECT_EQ(m[5], first(sg, "correction algorithm processed ="));
      // The byte total from sg_logs is divided by 10^9 and compared with the integer part only;
      // the fraction m[7] is not checked.
      EXPECT_EQ(std::stoull(first(sg, "Total bytes processed =")) / 1000000000ULL, std::stoull(m[6]));
      EXPECT_EQ(m[8], first(sg, "Total uncorrected errors ="));
    }
  }
  {
    std::string sg = sg_logs(page_of(d, 0x06, 0)), me = ours("non-medium errors", 0x06, 0);
    EXPECT_EQ(first(me, "Non-medium error count:"), first(sg, "Non-medium error count ="));
  }
  {
    std::string sg = sg_logs(page_of(d, 0x08, 0)), me = ours("format status", 0x08, 0);
    for (const char *label : {"Grown defects during certification", "Total new blocks reassigned",
                              "Power on minutes since format"})
      EXPECT_EQ(first(me, label), first(sg, label)) << label;
  }
  {
    std::string sg = sg_logs(page_of(d, 0x15, 0)), me = ours("background scan", 0x15, 0);
    // sg_logs prints the power-on time as "[h:m H:M]", and our output must contain the same "H:M".
    auto found = all_matches(sg, "\\[h:m +([0-9]+):([0-9]+)\\]");
    ASSERT_EQ(found.size(), 1u) << sg;
    EXPECT_NE(me.find(found[0][1] + ":" + found[0][2]), std::string::npos) << me;
  }
  {
    std::string sg = sg_logs(page_of(d, 0x15, 1)), me = ours("pending defects", 0x15, 1);
    EXPECT_EQ(first(me, "Pending defect count:"), first(sg, "Pending defect count:"));
    auto entries = all_matches(sg, "Pending defect +([0-9]+): +0x([0-9a-f]+) +([0-9]+)");
    // The entries listed must match the count sg_logs reports.
    EXPECT_EQ(entries.size(), std::stoul(first(sg, "Pending defect count:")));
    for (const auto &e : entries) {
      // Rebuilds our line format: two spaces, then the index right-aligned to width 4. Index "1"
      // gives "     1:  0x" followed by the LBA hex.
      std::string line = "  " + std::string(4 - e[1].size(), ' ') + e[1] + ":  0x" + e[2];
      EXPECT_NE(me.find(line), std::string::npos) << line << "\n" << me;
      // The hours are only checked to end some line of our output.
      EXPECT_NE(me.find(e[3] + "\n"), std::string::npos);
    }
  }
  {
    // The informational exceptions page, without a temperature page listed.
    std::string sg = sg_logs(page_of(d, 0x2f, 0)), me = ours("health", 0x2f, 0, {{0x2f, 0}});
    // The trip temperature comes from the IE page here, checked against sg_logs' threshold
    // temperature.
    EXPECT_EQ(first(me, "Current Drive Temperature:"), first(sg, "Current temperature ="));
    EXPECT_EQ(first(me, "Drive Trip Temperature:"), first(sg, "Threshold temperature ="));
  }
  // The solid-state page is only checked for drives whose JSON "media" is 1.
  if (json_object_get_int(json_object_object_get(d, "media")) == 1) {
    std::string sg = sg_logs(page_of(d, 0x11, 0)), me = ours("solid state media", 0x11, 0);
    EXPECT_EQ(first(me, "Percentage used endurance indicator:"), first(sg, "Percentage used endurance indicator:"));
  }
}

// Runs SameValues once per JSON drive. The simulator builds every page from these fields, except
// "media", which this test reads itself.
INSTANTIATE_TEST_SUITE_P(
    Drives, SgLogsCrossCheck,
    ::testing::Values(
        R"({"enc":1,"slot":0,"did":0,"media":0,"temperature":35,"power_on_hours":1200,"media_errors":3,"other_errors":4,)"
        R"("scsi":{"pending":[{"lba":4660,"hours":77},{"lba":74565,"hours":78}]}})",
        R"({"enc":1,"slot":7,"did":7,"media":1,"temperature":52,"power_on_hours":61234,"media_errors":0,"other_errors":0,)"
        R"("scsi":{"trip":75,"endurance_used":88,"ie_asc":93,"ie_ascq":16}})"));

}  // namespace

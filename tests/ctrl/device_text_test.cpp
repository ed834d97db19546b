// Texts of the controller and its drives holding control bytes and bytes
// that are not UTF-8, end to end through corvexcli-sim: in text mode every
// byte outside 0x20..0x7e is shown as one replacement byte, so the report
// keeps its shape; in JSON mode the document is valid UTF-8, each text the
// standard decoding of its bytes (Python's, with U+FFFD for what is not
// UTF-8).
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

using support::run_result;

constexpr char kPython[] = "/usr/bin/python3";

// Bytes as corvexsim takes raw bytes of a text field.
std::string hex_text(const std::string &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "hex:";
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 0xf];
  }
  return out;
}

std::string hex_of(const std::string &bytes) { return hex_text(bytes).substr(4); }

// The texts a controller may send: escape sequences (7- and 8-bit CSI, OSC
// ended by BEL), backspace, carriage return, tab, DEL, 0xff. The short ones
// fit the narrowest field (8 bytes with its terminator).
const std::string kControlShort("A\x1b[\x07\x7f\x9b\n", 7);
const std::string kControlLong("N\x1b[2J\x1b]0;x\x07\t\r\x7f\x9b\xff\x08z", 18);
// Bytes that are not UTF-8 among ones that are: 0xff, a cut sequence, an
// overlong form, a surrogate, a code point above U+10FFFF, a lone
// continuation byte, and valid two- and four-byte sequences.
const std::string kUtf8Short("A\xff\xc3\xa9\xe2\x82" "B", 7);
const std::string kUtf8Long("A\xff\xc3\xa9\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80\xf0\x9f\x98\x80\x80\xe2\x82" "B", 21);

std::string masked(const std::string &bytes, char with) {
  std::string out = bytes;
  for (char &c : out) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7e) c = with;
  }
  return out;
}

// The first byte a terminal would act on: below 0x20 but the newline, or
// DEL; npos when there is none.
size_t first_control(const std::string &out) {
  for (size_t i = 0; i < out.size(); ++i) {
    auto u = static_cast<unsigned char>(out[i]);
    if ((u < 0x20 && u != '\n') || u == 0x7f) return i;
  }
  return std::string::npos;
}

size_t count_of(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// One device text: its place in the state, the bytes its reply field (or
// its text column) holds, and where the JSON document carries it (nullptr:
// nowhere).
struct text_field {
  const char *path;
  size_t width;
  const char *json_path;
};

struct text_case {
  const char *name = "";
  std::vector<std::string> words{};
  std::vector<text_field> fields{};
  bool array = false;  // needs virtual drives 0 and 1 on RAID group 0
  std::vector<std::pair<const char *, const char *>> setup{};  // state set first
  char mask = '?';                 // what the report shows for such a byte
  // The field is the drive's SCSI target: the text is the one ASCII event
  // of its error-event log page.
  bool error_event = false;
};

// Log page 0x07 with one parameter (code 1, ASCII) holding the bytes.
std::string error_event_page(const std::string &bytes) {
  const std::string head{'\x07', '\0', '\0', static_cast<char>(bytes.size() + 4), '\0', '\x01', '\x01',
                         static_cast<char>(bytes.size())};
  return R"({"pages":{"07":")" + hex_of(head + bytes) + "\"}}";
}

const text_case kCases[] = {
    {.name = "ShowStatus",
     .words = {"c0", "show", "status"},
     .fields = {{"controllers.0.status.chip_name", 16, "CommandData.ChipName"},
                {"controllers.0.status.chip_version", 8, "CommandData.ChipVersion"},
                {"controllers.0.status.board_sn", 32, "CommandData.BoardSN"},
                {"controllers.0.status.fw_version0", 16, "CommandData.FwVersion0"},
                {"controllers.0.status.fw_version1", 16, "CommandData.FwVersion1"},
                {"controllers.0.status.board_name", 24, "CommandData.Board Name"}}},
    {.name = "ShowPdlist",
     .words = {"c0", "show", "pdlist"},
     .fields = {{"controllers.0.drives.3.model", 41, "CommandData.Drives.3.Model"},
                // Its column shows 8 bytes.
                {"controllers.0.drives.3.firmware", 8, "CommandData.Drives.3.Firmware"}}},
    {.name = "DriveShow",
     .words = {"c0:e1:s0", "show"},
     .fields = {{"controllers.0.drives.0.model", 41, "CommandData.DriveMajorInformation.Model"},
                {"controllers.0.drives.0.vendor", 32, "CommandData.DriveDetailInformation.Vendor"},
                {"controllers.0.drives.0.serial", 32, "CommandData.DriveDetailInformation.SerialNumber"},
                {"controllers.0.drives.0.firmware", 32, "CommandData.DriveDetailInformation.FirmwareVersion"}}},
    {.name = "ShowElabel",
     .words = {"c0", "show", "elabel"},
     .fields = {{"controllers.0.elabel.BoardType", 32, nullptr},
                {"controllers.0.elabel.BarCode", 32, nullptr},
                {"controllers.0.elabel.Item", 32, nullptr},
                {"controllers.0.elabel.Description", 300, nullptr},
                {"controllers.0.elabel.Manufactured", 32, nullptr},
                {"controllers.0.elabel.VendorName", 32, nullptr},
                {"controllers.0.elabel.IssueNumber", 32, nullptr},
                {"controllers.0.elabel.CLEICode", 32, nullptr},
                {"controllers.0.elabel.BOM", 32, nullptr},
                {"controllers.0.elabel.Model", 32, nullptr},
                {"controllers.0.elabel.PCB", 32, nullptr}}},
    {.name = "ShowFwVersion",
     .words = {"c0", "show", "fw_version"},
     .fields = {{"controllers.0.fw_versions.0.version", 16, nullptr},
                {"controllers.0.fw_versions.0.time", 20, nullptr}}},
    {.name = "ShowInactiveFw",
     .words = {"c0", "show", "inactivefw"},
     .fields = {{"controllers.0.loaded_fw.entries.0.version", 16, nullptr},
                {"controllers.0.loaded_fw.entries.0.time", 20, nullptr}},
     .setup = {{"controllers.0.loaded_fw.loaded", "1"}}},
    {.name = "VdShow",
     .words = {"c0:vd0", "show"},
     .fields = {{"controllers.0.virtual_drives.0.name", 32, "CommandData.VirtualDriveInformation.Name"}},
     .array = true},
    {.name = "VdShowSeveral",
     .words = {"c0:vd0,1", "show"},
     .fields = {{"controllers.0.virtual_drives.1.name", 32, "CommandList.1.CommandData.VirtualDriveInformation.Name"}},
     .array = true},
    {.name = "VdShowSanitize",
     .words = {"c0:vd0", "show", "sanitize"},
     .fields = {{"controllers.0.virtual_drives.0.name", 32, "CommandData.Name"}},
     .array = true},
    {.name = "ShowVdlist",
     .words = {"c0", "show", "vdlist"},
     .fields = {{"controllers.0.virtual_drives.1.name", 32, "CommandData.VirtualDrives.1.Name"}},
     .array = true},
    {.name = "ShowRglist",
     .words = {"c0", "show", "rglist"},
     .fields = {{"controllers.0.raid_groups.0.name", 32, nullptr}},
     .array = true},
    {.name = "RgShow",
     .words = {"c0:rg0", "show"},
     .fields = {{"controllers.0.raid_groups.0.name", 32, nullptr}},
     .array = true},
    {.name = "RgShowPdarray",
     .words = {"c0:rg0", "show", "pdarray"},
     .fields = {{"controllers.0.drives.5.model", 41, "CommandData.MemberDrives.1.Model"}},
     .array = true},
    {.name = "VdShowPdarray",
     .words = {"c0:vd1", "show", "pdarray"},
     .fields = {{"controllers.0.drives.10.model", 41, "CommandData.MemberDrives.2.Model"}},
     .array = true},
    // A SAS drive's own report from its log pages: an ASCII error event,
    // shown with '.' for such bytes.
    {.name = "ShowSmartErrorEvent",
     .words = {"c0:e1:s0", "show", "smart"},
     .fields = {{"controllers.0.drives.0.scsi", 255, nullptr}},
     .mask = '.',
     .error_event = true},
};

void PrintTo(const text_case &c, std::ostream *os) { *os << c.name; }

class DeviceTexts : public support::SimHost, public ::testing::WithParamInterface<text_case> {
 protected:
  void SetUp() override {
    support::SimHost::SetUp();
    const text_case &c = GetParam();
    if (c.array) {
      ASSERT_EQ(cli({"c0", "create", "vd", "raid5", "drives=1:0,1:5,1:10", "size=100000", "name=first"}).status, 0);
      ASSERT_EQ(cli({"c0", "create", "vd", "rg=0", "size=50000", "name=second"}).status, 0);
    }
    for (const auto &s : c.setup) set(s.first, s.second);
  }

  // Every field of the case set to the bytes (the long form where the
  // field holds it with its terminator), then the command run.
  run_result run_with(const std::string &shorter, const std::string &longer, bool json) {
    const text_case &c = GetParam();
    for (const text_field &f : c.fields) {
      const std::string &bytes = f.width > longer.size() ? longer : shorter;
      if (c.error_event) {
        set(f.path, error_event_page(bytes));
      } else {
        set(f.path, hex_text(bytes));
      }
    }
    std::vector<std::string> words = c.words;
    if (json) words.push_back("j");
    return cli(words);
  }
};

// The report with the control bytes is the report with their replacements,
// byte for byte, and the replacements are where the texts are.
TEST_P(DeviceTexts, TextShowsNoControlByte) {
  const text_case &c = GetParam();
  run_result raw = run_with(kControlShort, kControlLong, false);
  ASSERT_EQ(raw.status, 0) << raw.err;
  size_t at = first_control(raw.out);
  EXPECT_EQ(at, std::string::npos) << "byte 0x" << std::hex
                                   << (at != std::string::npos ? static_cast<unsigned char>(raw.out[at]) : 0)
                                   << " at " << std::dec << at << " of:\n"
                                   << raw.out;
  run_result shown = run_with(masked(kControlShort, c.mask), masked(kControlLong, c.mask), false);
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(raw.out, shown.out);
  size_t seen = count_of(shown.out, masked(kControlShort, c.mask)) + count_of(shown.out, masked(kControlLong, c.mask));
  EXPECT_EQ(seen, c.fields.size()) << shown.out;
}

// The reports whose JSON document carries their texts.
std::vector<text_case> json_cases() {
  std::vector<text_case> out;
  for (const text_case &c : kCases) {
    for (const text_field &f : c.fields) {
      if (f.json_path != nullptr) {
        out.push_back(c);
        break;
      }
    }
  }
  return out;
}

class DeviceTextsJson : public DeviceTexts {};

// Python's strict decoder and its json module take the raw bytes of the
// document, and each text is what the standard decoding of its bytes gives.
TEST_P(DeviceTextsJson, ValidUtf8) {
  if (access(kPython, X_OK) != 0) GTEST_SKIP() << kPython << " is missing: no independent UTF-8 check";
  const text_case &c = GetParam();
  run_result r = run_with(kUtf8Short, kUtf8Long, true);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string dir = support::make_temp_dir();
  std::string doc = dir + "/doc.json";
  support::write_file(doc, r.out);
  // argv: the document, then pairs of the expected bytes (hex) and a path.
  static const char kCheck[] =
      "import json, sys\n"
      "raw = open(sys.argv[1], 'rb').read()\n"
      "raw.decode('utf-8')\n"
      "doc = json.loads(raw)\n"
      "args = sys.argv[2:]\n"
      "for want, path in zip(args[0::2], args[1::2]):\n"
      "    v = doc\n"
      "    for k in path.split('.'):\n"
      "        v = v[int(k)] if isinstance(v, list) else v[k]\n"
      "    w = bytes.fromhex(want).decode('utf-8', errors='replace')\n"
      "    if v != w: print('%s: %r, not %r' % (path, v, w))\n"
      "print('checked')\n";
  std::vector<std::string> argv{kPython, "-c", kCheck, doc};
  for (const text_field &f : c.fields) {
    if (f.json_path == nullptr) continue;
    argv.push_back(hex_of(f.width > kUtf8Long.size() ? kUtf8Long : kUtf8Short));
    argv.push_back(f.json_path);
  }
  run_result py = support::run_prog(argv);
  support::remove_tree(dir);
  EXPECT_EQ(py.status, 0) << py.err;
  EXPECT_EQ(py.out, "checked\n") << py.err;
}

std::string case_name(const ::testing::TestParamInfo<text_case> &i) { return i.param.name; }

INSTANTIATE_TEST_SUITE_P(Reports, DeviceTexts, ::testing::ValuesIn(kCases), case_name);
INSTANTIATE_TEST_SUITE_P(Reports, DeviceTextsJson, ::testing::ValuesIn(json_cases()), case_name);

}  // namespace

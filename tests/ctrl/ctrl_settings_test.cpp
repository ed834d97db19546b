// Controller settings and background tasks end to end through
// corvexcli-sim: the bytes each set sends, the value the next run's show
// reads back, the refusals, the task sequences on the simulated clock, the
// reset of the user configuration and the failures of every request.
#include <errno.h>

#include <string>
#include <vector>

#include "base/diag.h"
#include "cli/cli_main.h"
#include "tests/support/capture.h"
#include "tests/support/support.h"

namespace {

using support::exit_of;
using support::expect_golden;
using support::json_doc;
using support::run_result;

class CtrlSettings : public support::SimHost {
 protected:
  // A run that reads input on its standard input.
  run_result cli_input(const std::string &line, const std::string &input) {
    std::vector<std::string> argv{support::sim_tool_path(), "--sim-root", root};
    for (const std::string &w : words_of(line)) argv.push_back(w);
    support::run_opts opts;
    opts.input = input;
    return support::run_prog(argv, opts);
  }

 public:
  static std::vector<std::string> words_of(const std::string &line) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
      size_t end = line.find(' ', at);
      if (end == std::string::npos) end = line.size();
      if (end > at) words.push_back(line.substr(at, end - at));
      at = end + 1;
    }
    return words;
  }
};


std::string status_line(int code) { return "    Status Code = " + std::to_string(code) + " \n"; }

// What the command printed before its status block, between the banner's
// rule and the status block's.
std::string before_status(const std::string &out) {
  size_t st = out.find("    Status Code = ");
  if (st == std::string::npos) return out;
  std::string head = out.substr(0, st);
  size_t last_rule = head.rfind("\n=", head.size() - 2);
  if (last_rule == std::string::npos) return std::string();
  head = head.substr(0, last_rule + 1);
  size_t rule = head.rfind("=\n");
  return rule == std::string::npos ? head : head.substr(rule + 2);
}

// Output after the status block.
std::string after_status(const std::string &out) {
  size_t at = out.find("    Description = ");
  if (at == std::string::npos) return out;
  at = out.find('\n', at);
  at = out.find('\n', at + 1);
  return at == std::string::npos ? std::string() : out.substr(at + 1);
}

// One setting: the command line, the request it sends (every byte of the
// block, as the controller's layout places them) and the line the next
// run's show prints for it. Cases run in order on one host.
struct setting_case {
  const char *words;
  int code;
  int param_len;
  const char *param;  // hex of the whole block
  const char *show;   // nullptr: read back by a report of another family
  const char *line;   // a whole line of that show's text
};

// clang-format off
const setting_case k_settings[] = {
    {"set precopy sw=off", 0x507, 4, "00000000", "show precopy", "Precopy Switch = Off"},
    {"set precopy sw=ON", 0x507, 4, "01000000", "show precopy", "Precopy Switch = On"},
    {"set copyback sw=off", 0x505, 4, "00000000", "show copyback", "Copyback Switch = Off"},
    {"set ehsp sw=on", 0x50b, 4, "01000000", nullptr, nullptr},
    {"set smart_polling period=60", 0x525, 8, "3c00000000000000", "show smart_polling", "Drive smart polling period is 60s."},
    {"set smart_polling period=4294967295", 0x525, 8, "ffffffff00000000", "show smart_polling", "Drive smart polling period is 4294967295s."},
    {"set bootwithpinnedcache sw=on", 0x527, 4, "01000000", nullptr, nullptr},
    {"set dha sw=off", 0x552, 4, "00000000", "show dhacfg", "The DHA Switch | Off"},
    {"set loglevel val=debug", 0x544, 4, "05000000", "show loglevel", "The current controller log level is debug"},
    {"set loglevel val=fatal", 0x544, 4, "00000000", "show loglevel", "The current controller log level is fatal"},
    {"set tspfreq mode=low", 0x7a, 4, "00000000", "show tspfreq", "Next    Frequency | low"},
    {"set jbod=rawdrive", 0x50d, 4, "02000000", nullptr, nullptr},
    {"set jbod=off", 0x50d, 4, "00000000", nullptr, nullptr},
    {"set vdfc mode=medium", 0x55a, 4, "02000000", "show vdfc", "Next    Mode  | medium"},
    {"set repair policy=default noprompt", 0x549, 4, "01000000", "show repair_policy", "The current repair policy is default."},
    {"set repair policy=confirm noprompt", 0x549, 4, "00000000", "show repair_policy", "The current repair policy is confirm."},
    {"set drivefc mode=high", 0x54c, 4, "01000000", "show drivefc", "HDD     low           high"},
    {"set drivefc mode=high media=ssd", 0x54c, 4, "01010000", "show drivefc", "SSD     low           high"},
    {"set dphstartmod sas2=0", 0x54e, 8, "0101000101040000", "show dphstartmod", "sas2    1               0"},
    {"set dphstartmod sas0=0 sas3=0", 0x54e, 8, "0001010001090000", "show dphstartmod", "sas3    1               0"},
    {"set quedepth type=raid sasssd=32", 0x558, 12, "000200000020000000000000", "show quedepth", "RAID      64        32        32         64         "},
    {"set quedepth type=rawdrive satassd=200 sashdd=0", 0x558, 12, "01090000000000c800000000", "show quedepth", "RawDrive  0         64        32         200        "},
    {"set merge sw=on timeout=50 count=8", 0x556, 20, "0100000000000000320000000800000007000000", "show merge", "Timeout | 50 us"},
    {"set merge timeout=default", 0x556, 20, "0000000000000000ffffffff0000000002000000", "show merge", "Timeout | 100 us"},
    {"set merge count=4294967294", 0x556, 20, "0000000000000000" "00000000" "feffffff" "04000000", "show merge", "Count   | 4294967294"},
    {"set merge count=DEFAULT", 0x556, 20, "0000000000000000" "00000000" "ffffffff" "04000000", "show merge", "Count   | 32"},
    {"set merge sw=off", 0x556, 20, "0000000000000000" "00000000" "00000000" "01000000", "show merge", "Switch  | Off"},
    {"set vdmerge vd=2 startlen=16", 0x55c, 20, "02000000" "02000000" "00000000" "10000000" "00000000", "show vdmerge vd=2", "2      2048              16               256"},
    {"set vdmerge vd=2 stripelen=4096 mergelen=default", 0x55c, 20, "05000000" "02000000" "00100000" "00000000" "ffffffff", "show vdmerge", "2      4096              16               256"},
    {"set kickdrive sum=3", 0x546, 16, "1e030002000000000000000000000000", "show kickdrive", "Total Allowed Kicks        | 3"},
    {"set kickdrive period=7", 0x546, 16, "07010001000000000000000000000000", "show kickdrive", "Count Reset Period         | 7 day"},
    {"set kickdrive period=255 sum=255", 0x546, 16, "ffff0003000000000000000000000000", "show kickdrive", "Total Allowed Kicks        | 255"},
    {"set bgrate func=rebuild rate=high", 0x503, 4, "04030000", nullptr, nullptr},
    {"set bgrate func=frontinit rate=low", 0x503, 4, "09010000", nullptr, nullptr},
    {"set bgrate func=ccheck rate=medium", 0x503, 4, "07020000", "show ccheck", "Rate                        | medium "},
    {"set ccheck period=0", 0x523, 12, "020001010000000001000000", "show ccheck", "Period                      | 0 day"},
    {"set ccheck period=255 rate=high", 0x523, 12, "02ff03010000000003000000", "show ccheck", "Period                      | 255 day"},
    {"set ccheck repair=off", 0x523, 12, "020001010000000004000000", "show ccheck", "Repair                      | Off"},
    {"set ccheck repair=on", 0x523, 12, "020001000000000004000000", "show ccheck", "Repair                      | On"},
    {"set patrolread rate=high", 0x509, 12, "020003000000000002000000", nullptr, nullptr},
    {"set patrolread period=60 drivenum=255", 0x509, 12, "023c01ff0000000005000000", nullptr, nullptr},
    {"set patrolread period=1 drivenum=0", 0x509, 12, "020101000000000005000000", nullptr, nullptr},
    // Both ends of the drive count hold for start as for set.
    {"start patrolread drivenum=0", 0x509, 12, "010001000000000004000000", "show bgtask", "Background task num is 40"},
    {"start patrolread drivenum=255 delay=24 period=60 rate=medium", 0x509, 12, "013c02ff180000000f000000", "show bgtask", "Background task num is 0"},
    {"start patrolread", 0x509, 12, "010001000000000000000000", nullptr, nullptr},
    {"stop patrolread", 0x509, 12, "000000000000000000000000", "show bgtask", "Background task num is 0"},
    {"start ccheck delay=5", 0x523, 12, "010001010500000008000000", "show ccheck", "Delay                       | 5 h"},
    {"start ccheck delay=1 period=255 rate=low repair=on", 0x523, 12, "01ff0100010000000f000000", "show ccheck", "Period                      | 255 day"},
    {"stop ccheck", 0x523, 12, "000000000000000000000000", "show ccheck", "Run status                  | stop"},
    {"set slowdrive type=raid sw=off", 0x823, 16, "00000000000002000000000000000000", "show slowdrive", "RAID     Off"},
    {"set slowdrive type=rawdrive sw=on", 0x823, 16, "01010000000002000000000000000000", "show slowdrive", "RawDrive On"},
    {"set slowdrive type=raid media=hdd susize=64 l1=100", 0x823, 16, "02000001000000000000640000000000", "show slowdrive", "HDD   32/64/128/256KB    100ms  3000ms  5000ms"},
    {"set slowdrive type=raid media=hdd susize=1024 l1=9 l2=65535", 0x823, 16, "0200000400000000000009 00ffff0000", "show slowdrive", "HDD        512/1024KB      9ms 65535ms  6000ms"},
    {"set slowdrive type=raid media=ssd l2=50", 0x823, 16, "02000000000001000000000032000000", "show slowdrive", "SSD                NA    200ms    50ms  1000ms"},
    {"set slowdrive type=raid ratio=255", 0x823, 16, "020000 00ff0002000000000000000000", "show slowdrive", "RAID Ratio:255"},
    {"set slowdrive type=rawdrive media=ssd l2=50", 0x823, 16, "02010000000001000000000032000000", "show slowdrive", "SSD      50ms"},
    {"set slowdrive type=raid default", 0x823, 16, "02000000000102000000000000000000", "show slowdrive", "HDD   32/64/128/256KB   1000ms  3000ms  5000ms"},
    {"set dump", 0x53e, 0, "", nullptr, nullptr},
    {"reset defaultconfig noprompt", 0x538, 0, "", "show precopy", "Precopy Switch = On"},
};
// clang-format on

std::string without_blanks(const char *hex) {
  std::string s;
  for (const char *p = hex; *p != '\0'; ++p) {
    if (*p != ' ') s += *p;
  }
  return s;
}

// The cases in runs of one request code, each run on a host of its own (a
// run's shows read back only what the run itself set), so that ctest runs
// them side by side.
struct setting_family {
  size_t first;
  size_t count;
};

std::vector<setting_family> setting_families() {
  std::vector<setting_family> out;
  const size_t n = sizeof(k_settings) / sizeof(k_settings[0]);
  for (size_t i = 0; i < n; ++i) {
    if (out.empty() || k_settings[i].code != k_settings[out.back().first].code) out.push_back({i, 0});
    out.back().count++;
  }
  return out;
}

std::string case_name(const char *line, size_t index) {
  return support::case_name(index, CtrlSettings::words_of(line));
}

void PrintTo(const setting_family &fam, std::ostream *os) { *os << k_settings[fam.first].words << " ..."; }
class CtrlSettingFamily : public CtrlSettings, public ::testing::WithParamInterface<setting_family> {};

TEST_P(CtrlSettingFamily, EachSettingSendsItsBytesAndTheNextRunShowsIt) {
  sim("vd", {"0", "2", "name=merged"});
  const setting_family fam = GetParam();
  for (size_t i = fam.first; i < fam.first + fam.count; ++i) {
    const setting_case &c = k_settings[i];
    SCOPED_TRACE(c.words);
    clear_journal();
    run_result r = cli_line(std::string("c0 ") + c.words);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(status_line(0)), std::string::npos) << r.out;
    std::vector<support::entry> j = journal();
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0].ctrl, 0);
    EXPECT_EQ(j[0].pf, 0);
    EXPECT_EQ(j[0].kind, 0xC0);
    EXPECT_EQ(j[0].code, c.code);
    EXPECT_EQ(j[0].param_len, c.param_len);
    EXPECT_EQ(j[0].data_len, 0);
    EXPECT_EQ(j[0].timeout, 180000);
    EXPECT_EQ(j[0].param, without_blanks(c.param));
    if (c.show == nullptr) continue;
    run_result shown = cli_line(std::string("c0 ") + c.show);
    EXPECT_EQ(shown.status, 0);
    EXPECT_NE(shown.out.find("\n" + std::string(c.line) + "\n"), std::string::npos) << shown.out;
    // No JSON function: the document carries the status alone.
    json_doc doc(cli_line(std::string("c0 ") + c.show + " j").out);
    ASSERT_NE(doc.doc, nullptr);
    EXPECT_EQ(doc.code(), 0);
    ASSERT_NE(doc.data(), nullptr);
    EXPECT_EQ(json_object_object_length(doc.data()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, CtrlSettingFamily, ::testing::ValuesIn(setting_families()),
                         [](const ::testing::TestParamInfo<setting_family> &c) {
                           return case_name(k_settings[c.param.first].words, c.index);
                         });

// A pass-through type, the spare switch and booting with pinned cache are
// shown by reports of their own; the state keeps them for those.
TEST_F(CtrlSettings, SwitchesWithoutAShowOfTheirOwnAreKept) {
  ASSERT_EQ(cli_line("c0 set jbod=rawdrive").status, 0);
  ASSERT_EQ(cli_line("c0 set ehsp sw=on").status, 0);
  ASSERT_EQ(cli_line("c0 set bootwithpinnedcache sw=on").status, 0);
  ASSERT_EQ(cli_line("c0 set bgrate func=rebuild rate=high").status, 0);
  json_object *st = json_object_from_file((root + "/state.json").c_str());
  ASSERT_NE(st, nullptr);
  json_object *c0 = json_object_array_get_idx(support::member(st, "controllers"), 0);
  json_object *settings = support::member(c0, "settings");
  const struct {
    const char *key;
    int64_t value;
  } kept[] = {{"jbod", 2}, {"ehsp", 1}, {"bootwithpinnedcache", 1}, {"rebuild_rate", 3}};
  for (const auto &k : kept) {
    EXPECT_EQ(json_object_get_int64(support::member(settings, k.key)), k.value) << k.key;
  }
  json_object_put(st);
}

TEST_F(CtrlSettings, ShowsOnTheDefaultHost) {
  std::string all;
  for (const char *words : {"show precopy", "show copyback", "show smart_polling", "show dhacfg", "show loglevel",
                            "show tspfreq", "show vdfc", "show repair_policy", "show merge", "show vdmerge",
                            "show kickdrive", "show drivefc", "show dphstartmod", "show quedepth", "show slowdrive",
                            "show ccheck", "show bgtask", "show queue"}) {
    run_result r = cli_quiet(CtrlSettings::words_of(std::string("c0 ") + words));
    EXPECT_EQ(r.status, 0) << words;
    all += std::string("$ c0 ") + words + "\n" + after_status(r.out);
  }
  expect_golden("settings_default.txt", all);
}

// Values at the ends of what each show can print.
TEST_F(CtrlSettings, ShowsOnEdgeStates) {
  const struct {
    const char *path, *value;
  } edits[] = {
      {"controllers.0.settings.precopy", "7"},
      {"controllers.0.settings.dha", "2"},
      {"controllers.0.settings.loglevel", "9"},
      {"controllers.0.settings.tspfreq", "2"},
      {"controllers.0.pending.tspfreq", "1"},
      {"controllers.0.settings.vdfc", "3"},
      {"controllers.0.pending.vdfc", "2"},
      {"controllers.0.settings.repair_policy", "7"},
      {"controllers.0.settings.merge_sw", "5"},
      {"controllers.0.settings.merge_timeout", "4294967295"},
      {"controllers.0.settings.kickdrive_reset_minutes", "1441"},
      {"controllers.0.settings.kickdrive_kicked", "255"},
      {"controllers.0.settings.drivefc_hdd", "2"},
      {"controllers.0.pending.drivefc_ssd", "7"},
      {"controllers.0.sas_number", "5"},
      {"controllers.0.slowdrive_susize_override", "512"},
      {"controllers.0.settings.slowdrive_raid_sw", "2"},
      {"controllers.0.settings.ccheck", "{\"sw\":1,\"validity\":0,\"delay\":255}"},
  };
  for (const auto &e : edits) set(e.path, e.value);
  std::string all;
  for (const char *words : {"show precopy", "show dhacfg", "show loglevel", "show tspfreq", "show vdfc",
                            "show repair_policy", "show merge", "show kickdrive", "show drivefc", "show dphstartmod",
                            "show slowdrive", "show ccheck"}) {
    run_result r = cli_quiet(CtrlSettings::words_of(std::string("c0 ") + words));
    EXPECT_EQ(r.status, 0) << words;
    all += std::string("$ c0 ") + words + "\n" + after_status(r.out);
  }
  expect_golden("settings_edges.txt", all);
  EXPECT_NE(all.find("Count Reset Remaining Time | 1 day\n"), std::string::npos);
  EXPECT_EQ(all.find("Delay"), std::string::npos);  // no validity word, no delay line
}

// Shows with entries and with the values the sets left, next against current.
TEST_F(CtrlSettings, ShowsAfterSettings) {
  for (const char *id : {"0", "4", "254"}) sim("vd", {"0", id, std::string("name=v") + id});
  for (const char *words :
       {"set vdmerge vd=4 stripelen=1 startlen=4294967294 mergelen=0", "set vdmerge vd=254 mergelen=128",
        "set quedepth type=raid sashdd=255 sasssd=0 satahdd=1 satassd=2",
        "set quedepth type=rawdrive sashdd=9", "set dphstartmod sas0=0 sas1=0 sas2=0 sas3=0 sas4=0",
        "set drivefc mode=high media=ssd", "set vdfc mode=high", "set tspfreq mode=low",
        "set slowdrive type=raid media=ssd l1=1 l2=2 l3=3", "set slowdrive type=rawdrive media=hdd l2=65535",
        "set slowdrive type=rawdrive sw=on"}) {
    ASSERT_EQ(cli_line(std::string("c0 ") + words).status, 0) << words;
  }
  set("controllers.0.sas_number", "5");
  std::string all;
  auto show = [&](const char *words) {
    run_result r = cli_quiet(CtrlSettings::words_of(std::string("c0 ") + words));
    EXPECT_EQ(r.status, 0) << words;
    all += std::string("$ c0 ") + words + "\n" + after_status(r.out);
  };
  for (const char *words : {"show vdmerge", "show vdmerge vd=254", "show quedepth", "show dphstartmod",
                            "show drivefc", "show vdfc", "show tspfreq", "show slowdrive"}) {
    show(words);
  }
  sim("reboot", {});
  all += "# reboot\n";
  for (const char *words : {"show quedepth", "show dphstartmod", "show drivefc", "show vdfc", "show tspfreq"}) {
    show(words);
  }
  set("controllers.0.sas_number", "0");
  show("show dphstartmod");
  expect_golden("settings_after.txt", all);
}

TEST_F(CtrlSettings, ConsistencyCheckDelayAndCounts) {
  set("controllers.0.settings.ccheck", "{\"sw\":1,\"delay\":255,\"total_num\":255,\"completed_num\":255}");
  std::string out = after_status(cli_line("c0 show ccheck").out);
  EXPECT_NE(out.find("\nDelay                       | NA\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nTotal Number Of CCheck      | NA\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nCompleted Number Of CCheck  | NA\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nCCheck Switch               | On\n"), std::string::npos) << out;
}

// The per-medium form is newer: a controller that does not know it still
// answers the single form.
TEST_F(CtrlSettings, DriveFlowControlSingleForm) {
  ASSERT_EQ(cli_line("c0 set drivefc mode=high").status, 0);
  fault(0x555, "status", 0x700);
  run_result r = cli_line("c0 show drivefc");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find(status_line(0)), std::string::npos);
  EXPECT_EQ(after_status(r.out), "current drive flow control     | low\nnext config drive flow control | high\n");
  std::vector<support::entry> j = journal();
  ASSERT_GE(j.size(), 2u);
  EXPECT_EQ(j[j.size() - 2].code, 0x54d);
  EXPECT_EQ(j[j.size() - 2].kind, 0xC4);
  EXPECT_EQ(j.back().code, 0x555);
  EXPECT_EQ(j.back().kind, 0xC2);
  set("controllers.0.settings.drivefc_hdd", "2");
  EXPECT_NE(cli_line("c0 show drivefc").out.find("current drive flow control     | NA\n"), std::string::npos);
  // Any other failure of the second request is the command's.
  clear_faults();
  fault(0x555, "status", 2);
  r = cli_line("c0 show drivefc");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(after_status(r.out), "");
}

// Counts that a reply cannot hold are failures that say so.
TEST_F(CtrlSettings, ReplyCountsPastTheirLimitFail) {
  set("controllers.0.sas_number", "6");
  run_result r = cli_line("c0 show dphstartmod");
  EXPECT_EQ(r.status, exit_of(-22));
  EXPECT_NE(r.out.find(status_line(-22)), std::string::npos) << r.out;
  EXPECT_EQ(after_status(r.out), "error sas ip number(6).\n");

  set("controllers.0.vdmerge_count", "128");
  r = cli_line("c0 show vdmerge");
  EXPECT_EQ(r.status, exit_of(-22));
  EXPECT_EQ(after_status(r.out), "vd number(128) too large\n");
  set("controllers.0.vdmerge_count", "127");
  r = cli_line("c0 show vdmerge");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Total vd number is 127\n"), std::string::npos);
  set("controllers.0.vdmerge_count", "255");
  json_doc doc(cli_line("c0 show vdmerge j").out);
  EXPECT_EQ(doc.code(), -22);
}

TEST_F(CtrlSettings, VdMergeForms) {
  sim("vd", {"0", "3", "name=three"});
  run_result r = cli_line("c0 show vdmerge vd=3");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("Total vd number"), std::string::npos);
  EXPECT_EQ(last_request().param, "03000000");
  EXPECT_EQ(cli_line("c0 show vdmerge").status, 0);
  EXPECT_EQ(last_request().param, "ff000000");
  EXPECT_EQ(cli_line("c0 show vdmerge vd=ALL").status, 0);
  EXPECT_EQ(last_request().param, "ff000000");
  // A drive the controller answers with no entry prints nothing at all.
  set("controllers.0.vdmerge_count", "0");
  r = cli_line("c0 show vdmerge vd=3");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_status(r.out), "");
}

// Refusals of the tool: each with its code and exit status, nothing sent.
struct refusal {
  const char *words;
  int code;
};
// clang-format off
const refusal k_refusals[] = {
    {"set precopy", -65540}, {"set precopy sw=maybe", -65541}, {"set precopy sw=on extra=1", -65539},
    {"set copyback sw=1", -65541}, {"set ehsp", -65540}, {"set dha sw=", -65540},
    {"set bootwithpinnedcache sw=yes", -65541},
    {"set smart_polling period=59", -65545}, {"set smart_polling period=4294967296", -65545},
    {"set smart_polling", -65540}, {"set smart_polling period=1m", -65541},
    {"set loglevel val=trace", -65541}, {"set loglevel", -65540},
    {"set tspfreq mode=medium", -65541},
    {"set jbod=passthru", -65541}, {"set jbod=", -65540},
    {"set vdfc mode=max", -65541}, {"set vdfc", -65540},
    {"set drivefc mode=medium", -65541}, {"set drivefc mode=low media=nvme", -65541}, {"set drivefc media=ssd", -65540},
    {"set dphstartmod", -65557}, {"set dphstartmod sas0=2", -65541},
    {"set quedepth type=rawdrive", -65557}, {"set quedepth type=raid sashdd=256", -65545},
    {"set quedepth type=raid satahdd=x", -65541}, {"set quedepth sashdd=1", -65540},
    {"set merge", -65557}, {"set merge count=4294967295", -65545}, {"set merge timeout=abc", -65541},
    {"set merge sw=maybe", -65541}, {"set merge timeout=4294967296", -65545},
    {"set vdmerge vd=2", -65557}, {"set vdmerge startlen=1", -65540}, {"set vdmerge vd=256 startlen=1", -65545},
    {"show vdmerge vd=255", -65545}, {"show vdmerge vd=x", -65541},
    {"set kickdrive", -65557}, {"set kickdrive period=256", -65545}, {"set kickdrive sum=-1", -65541},
    {"set patrolread", -65557}, {"set patrolread period=0", -65545}, {"set patrolread period=61", -65545},
    {"set patrolread drivenum=256", -65545}, {"set patrolread rate=fast", -65541}, {"set patrolread period=+5", -65541},
    {"start patrolread delay=25", -65545}, {"start patrolread delay=0", -65545}, {"start patrolread drivenum=256", -65545},
    {"start patrolread period=61", -65545},
    {"set ccheck", -65557}, {"set ccheck period=256", -65545}, {"set ccheck repair=maybe", -65541},
    {"start ccheck delay=25", -65545}, {"start ccheck period=256", -65545},
    {"set bgrate func=rebuild", -65540}, {"set bgrate func=scrub rate=low", -65541}, {"set bgrate rate=low", -65540},
    {"set repair policy=default", -65546}, {"set repair policy=later noprompt", -65541}, {"set repair noprompt", -65540},
    {"reset defaultconfig", -65546},
    {"set slowdrive sw=on", -65540}, {"set slowdrive type=raid sw=maybe", -65541},
    {"set slowdrive type=raid media=hdd susize=48 l1=1", -65541}, {"set slowdrive type=raid ratio=0", -65545},
    {"set slowdrive type=raid media=hdd susize=64 l1=0", -65545}, {"set slowdrive type=raid default=x", -65539},
    {"start repair", -65540},
};
// clang-format on

TEST_F(CtrlSettings, RefusalsSendNothing) {
  for (const refusal &c : k_refusals) {
    SCOPED_TRACE(c.words);
    clear_journal();
    run_result r = cli_line(std::string("c0 ") + c.words);
    EXPECT_EQ(r.status, exit_of(c.code)) << r.out;
    EXPECT_NE(r.out.find(status_line(c.code)), std::string::npos) << r.out;
    EXPECT_TRUE(journal().empty());
  }
}

// The slow-drive checks: which lines the set prints, with what result,
// and whether the request goes.
struct slowdrive_case {
  const char *words;
  int code;
  const char *lines;  // printed before the status
};
// clang-format off
const slowdrive_case k_slowdrive[] = {
    {"type=raid default sw=on", -65561, "Unsupport input param sw when input default\n"},
    {"type=rawdrive default ratio=5 l2=9", -65561, "Unsupport input param ratio when input default\nUnsupport input param l2 when input default\n"},
    {"type=rawdrive default", 0, ""},
    {"type=rawdrive l1=10 l3=20", -65561, "Unsupport input param l1 when type=rawdrive\nUnsupport input param l3 when type=rawdrive\n"},
    {"type=rawdrive ratio=5 susize=64", -65561, "Unsupport input param ratio when type=rawdrive\nUnsupport input param susize when type=rawdrive\n"},
    {"type=rawdrive l1=10 ratio=5", -65561, "Unsupport input param l1 when type=rawdrive\nUnsupport input param ratio when type=rawdrive\n"},
    {"type=rawdrive susize=64", -65561, "Unsupport input param susize when type=rawdrive\n"},
    {"type=rawdrive l3=1 l2=5", -65561, "Unsupport input param l3 when type=rawdrive\n"},
    {"type=rawdrive l2=5", -65540, "Forget input param media={ssd|hdd}\n"},
    {"type=rawdrive media=ssd", -65540, "Forget input param l2=x\n"},
    {"type=rawdrive", -65540, "Forget input param sw={on|off} or media={ssd|hdd} l2=x\n"},
    {"type=rawdrive sw=on", 0, ""},
    {"type=rawdrive media=hdd l2=70 sw=off", 0, ""},
    {"type=raid susize=64", -65540, "Forget input param media=hdd\n"},
    {"type=raid l2=5", -65540, "Forget input param media={hdd|ssd}\n"},
    {"type=raid", -65540, "Forget input param media={hdd|ssd} or sw={on|off} or ratio=x\n"},
    {"type=raid media=hdd l1=100", -65540, "Forget input param susize={32|64|128|256|512|1024}\n"},
    {"type=raid media=hdd susize=128", -65540, "Forget input param l1=x\n"},
    {"type=raid media=hdd", -65540, "Forget input param susize={32|64|128|256|512|1024} l1=x or l2=x or l3=x\n"},
    // Sent, and refused by the controller: an HDD threshold names its strip-unit class.
    {"type=raid media=hdd l2=5", 0x2c0, ""},
    {"type=raid media=ssd l2=50 susize=512", -65561, "Unsupport input param susize when media=ssd\n"},
    {"type=raid media=ssd", -65540, "Forget input param l1=x or l2=x or l3=x\n"},
    {"type=raid media=ssd l3=7", 0, ""},
    {"type=raid sw=off", 0, ""},
    {"type=raid ratio=9 sw=on", 0, ""},
    {"TYPE=RAID media=HDD susize=512 l1=1", 0, ""},
};
// clang-format on

TEST_F(CtrlSettings, SlowDriveChecksRunBeforeTheRequest) {
  for (const slowdrive_case &c : k_slowdrive) {
    SCOPED_TRACE(c.words);
    clear_journal();
    run_result r = cli_line(std::string("c0 set slowdrive ") + c.words);
    EXPECT_EQ(r.status, exit_of(c.code)) << r.out;
    EXPECT_EQ(before_status(r.out), c.lines) << r.out;
    EXPECT_NE(r.out.find(status_line(c.code)), std::string::npos) << r.out;
    EXPECT_EQ(journal().size(), c.code >= 0 ? 1u : 0u);
    if (c.code >= 0) {
      EXPECT_EQ(journal()[0].code, 0x823);
    }
  }
  // The same lines in JSON mode, beside the document.
  run_result j = cli_line("c0 set slowdrive type=raid j");
  EXPECT_EQ(j.err, "Forget input param media={hdd|ssd} or sw={on|off} or ratio=x\n");
  json_doc doc(j.out);
  ASSERT_NE(doc.doc, nullptr);
  EXPECT_EQ(doc.code(), -65540);
}

// A value a row refuses names its row when diagnostics are raised.
TEST_F(CtrlSettings, RefusedValueNamesItsRowAtARaisedLevel) {
  const struct {
    std::vector<std::string> words;
    const char *line;
  } cases[] = {
      {{"corvexcli", "c0", "set", "slowdrive", "type=raid", "media=hdd", "susize=48", "l1=1"},
       "Handle param susize value fail.\n"},
      {{"corvexcli", "c0", "set", "slowdrive", "type=raid", "sw=maybe"}, "Handle param sw value fail.\n"},
      {{"corvexcli", "c0", "set", "slowdrive", "type=rawdrive", "default=x"}, "Handle param default value fail.\n"},
      {{"corvexcli", "c0", "set", "patrolread", "drivenum=256"}, "Handle param drivenum value fail.\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.line);
    for (int32_t level : {0, 1}) {
      std::vector<std::string> words = c.words;
      std::vector<char *> argv;
      for (std::string &w : words) argv.push_back(w.data());
      diag_set_level(level);
      int status = 0;
      std::string out = support::capture_stdout([&] { status = cli_main(static_cast<int>(argv.size()), argv.data()); });
      diag_set_level(0);
      EXPECT_NE(status, 0);
      EXPECT_EQ(out.find(c.line) != std::string::npos, level > 0) << out;
    }
  }
  EXPECT_TRUE(journal().empty());
}

// The repair goes with the fault state read just before it.
TEST_F(CtrlSettings, RepairCarriesTheFaultStateRead) {
  set("controllers.0.status.fault_state", "2");
  set("controllers.0.pinned_cache", "[3]");
  const struct {
    const char *words;
    int code;
    const char *param;  // of the repair request; nullptr: none sent
  } cases[] = {
      {"start repair type=DROP", 0, "020004000000000000000000000000000000000000000000"},
      {"start repair type=writehole", 0, "020001000000000000000000000000000000000000000000"},
      {"start repair type=restore", 0, "020003000000000000000000000000000000000000000000"},
      {"start repair type=flush", -65541, nullptr},
      {"start repair type=pinnedcache", -65540, nullptr},
      {"start repair type=pinnedcache vdid=256", -65545, nullptr},
      {"start repair type=pinnedcache vdid=x", -65541, nullptr},
      {"start repair type=pinnedcache vdid=3", 0, "020002000300000000000000000000000000000000000000"},
      {"start repair type=pinnedcache vdid=3", 0x753, "020002000300000000000000000000000000000000000000"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.words);
    clear_journal();
    run_result r = cli_line(std::string("c0 ") + c.words);
    EXPECT_EQ(r.status, exit_of(c.code)) << r.out;
    EXPECT_NE(r.out.find(status_line(c.code)), std::string::npos) << r.out;
    std::vector<support::entry> j = journal();
    ASSERT_GE(j.size(), 1u);
    EXPECT_EQ(j[0].code, 0x520);
    ASSERT_EQ(j.size(), c.param != nullptr ? 2u : 1u);
    if (c.param == nullptr) continue;
    EXPECT_EQ(j[1].kind, 0xC0);
    EXPECT_EQ(j[1].code, 0x547);
    EXPECT_EQ(j[1].param_len, 24);
    EXPECT_EQ(j[1].param, c.param);
  }
  EXPECT_NE(cli_line("c0 start repair type=pinnedcache").out.find("\nforget input param vdid!\n"), std::string::npos);
  run_result j = cli_line("c0 start repair type=pinnedcache j");
  EXPECT_EQ(j.err, "forget input param vdid!\n");
  json_doc doc(j.out);
  ASSERT_NE(doc.doc, nullptr);
  EXPECT_EQ(doc.code(), -65540);
  // A controller without a fault refuses every repair.
  set("controllers.0.status.fault_state", "0");
  EXPECT_EQ(cli_line("c0 start repair type=drop").status, exit_of(0x702));
}

TEST_F(CtrlSettings, RepairPolicyAsksFirst) {
  run_result r = cli_input("c0 set repair policy=default", "y\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Do you confirm the execution setting? \n[Warning] After \"policy=default\" is set"),
            std::string::npos);
  EXPECT_NE(cli_line("c0 show repair_policy").out.find("The current repair policy is default.\n"),
            std::string::npos);
  r = cli_line("c0 set repair policy=confirm noprompt");
  EXPECT_EQ(r.out.find("Do you confirm"), std::string::npos);
}

// Patrol read and consistency check run on the simulated clock: start,
// progress, stop.
TEST_F(CtrlSettings, BackgroundTasksOnTheClock) {
  sim("vd", {"0", "0", "name=a"});
  sim("vd", {"0", "1", "name=b"});
  std::string seq;
  auto step = [&](const std::string &words) {
    run_result r = cli_line("c0 " + words);
    EXPECT_EQ(r.status, 0) << words << r.out;
    seq += "$ c0 " + words + "\n" + after_status(r.out);
  };
  auto clock = [&](const char *seconds) {
    sim("clock", {seconds});
    seq += std::string("# clock +") + seconds + " s\n";
  };
  step("start ccheck delay=1 rate=high");
  step("show ccheck");
  step("show bgtask");
  clock("3600");
  step("show bgtask");
  clock("900");
  step("show bgtask");
  step("show ccheck");
  clock("900");
  step("show bgtask");
  step("show ccheck");
  step("start ccheck");
  clock("60");
  step("show bgtask");
  step("stop ccheck");
  step("show bgtask");
  step("show ccheck");
  step("start patrolread");
  clock("1800");
  step("show bgtask");
  step("stop patrolread");
  step("show bgtask");
  expect_golden("bgtask_sequence.txt", seq);
  EXPECT_EQ(requests(0x509).back().param, "000000000000000000000000");
}

TEST_F(CtrlSettings, TaskListEdges) {
  set("controllers.0.tasks",
      "[{\"type\":0,\"obj_id\":65535,\"rate\":0,\"progress\":255,\"time_left\":65535},"
      "{\"type\":6,\"obj_id\":7,\"rate\":4,\"progress\":100,\"time_left\":0},"
      "{\"type\":1,\"obj_id\":1,\"rate\":1,\"progress\":9,\"time_left\":1},"
      "{\"type\":2,\"obj_id\":2,\"rate\":2,\"progress\":10,\"time_left\":2},"
      "{\"type\":3,\"obj_id\":3,\"rate\":3,\"progress\":0,\"time_left\":3},"
      "{\"type\":4,\"obj_id\":4,\"rate\":1,\"progress\":50,\"time_left\":4},"
      "{\"type\":5,\"obj_id\":5,\"rate\":1,\"progress\":1,\"time_left\":5},"
      "{\"type\":9,\"obj_id\":9,\"rate\":1,\"progress\":99,\"time_left\":6},"
      "{\"type\":10,\"obj_id\":10,\"rate\":1,\"progress\":2,\"time_left\":7}]");
  run_result r = cli_quiet({"c0", "show", "bgtask"});
  EXPECT_EQ(r.status, 0);
  expect_golden("bgtask_edges.txt", after_status(r.out));
  // Forty running tasks: the page says forty, thirty-two are shown.
  set("controllers.0.tasks", "[]");
  ASSERT_EQ(cli_line("c0 start patrolread").status, 0);
  set("controllers.0.tasks.0.progress", "1");
  r = cli_line("c0 show bgtask");
  EXPECT_NE(r.out.find("Background task num is 40\n"), std::string::npos);
  EXPECT_EQ(support::split_lines(after_status(r.out)).size(), 1u + 4u + 32u + 1u);
}

// Reset returns every user setting to the controller's default.
TEST_F(CtrlSettings, ResetDefaultConfigThenShows) {
  std::string before;
  const char *shows[] = {"show precopy",  "show copyback", "show smart_polling", "show dhacfg",   "show loglevel",
                         "show tspfreq",  "show vdfc",     "show repair_policy", "show merge",    "show kickdrive",
                         "show drivefc",  "show dphstartmod", "show quedepth",   "show slowdrive", "show ccheck"};
  for (const char *s : shows) before += after_status(cli_line(std::string("c0 ") + s).out);
  for (const char *words :
       {"set precopy sw=off", "set copyback sw=off", "set smart_polling period=61", "set dha sw=off",
        "set loglevel val=info", "set tspfreq mode=low", "set vdfc mode=high", "set repair policy=default noprompt",
        "set merge sw=on count=3", "set kickdrive period=2", "set drivefc mode=high", "set dphstartmod sas1=0",
        "set quedepth type=raid sashdd=1", "set slowdrive type=raid ratio=3", "set ccheck period=9",
        "set bgrate func=ccheck rate=high"}) {
    ASSERT_EQ(cli_line(std::string("c0 ") + words).status, 0) << words;
  }
  sim("reboot", {});
  std::string changed;
  for (const char *s : shows) changed += after_status(cli_line(std::string("c0 ") + s).out);
  EXPECT_NE(changed, before);
  clear_journal();
  run_result r = cli_input("c0 reset defaultconfig", "y\n");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("Do you confirm the execution config resetting?\n[Warning] This will reset user configuration."),
            std::string::npos);
  ASSERT_EQ(requests(0x538).size(), 1u);
  std::string after;
  for (const char *s : shows) after += after_status(cli_line(std::string("c0 ") + s).out);
  EXPECT_EQ(after, before);
}

// The host's queue depth, from either PCI function.
TEST_F(CtrlSettings, HostQueueDepth) {
  set("controllers.0.functions.1.can_queue", "4096");
  run_result r = cli_line("c0 show queue channel=pf1");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_status(r.out), "Queue Depth = 4096\n");
  EXPECT_EQ(after_status(cli_line("c0 show queue").out), "Queue Depth = 1024\n");
  EXPECT_TRUE(journal().empty());
  // The second controller has one function.
  r = cli_line("c1 show queue channel=pf1");
  EXPECT_EQ(r.status, exit_of(-65559));
  EXPECT_NE(r.out.find(status_line(-65559)), std::string::npos);
  EXPECT_EQ(r.out.find("Queue Depth"), std::string::npos);
  // Bytes a terminal acts on never reach it; the file's own newline stays.
  support::write_file(root + "/sys/class/scsi_host/host3/can_queue", "\x1b[2J\x1b]0;x\x07" "64\x9b\n");
  r = cli_line("c0 show queue");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_status(r.out), "Queue Depth = ?[2J?]0;x?64?\n");
  // An empty can_queue file.
  ASSERT_EQ(support::run_shell(": > " + root + "/sys/class/scsi_host/host3/can_queue").status, 0);
  r = cli_line("c0 show queue");
  EXPECT_EQ(r.status, exit_of(-1));
  EXPECT_EQ(r.out.find("Queue Depth"), std::string::npos);
  ASSERT_EQ(support::run_shell("rm " + root + "/sys/class/scsi_host/host3/can_queue").status, 0);
  EXPECT_EQ(cli_line("c0 show queue").status, exit_of(-1));
}

// Every command of the family under a failing controller or driver: never
// success, never exit status 0, and no text after the status.
struct fault_command {
  const char *words;
  int code;  // the request the fault hits
};

const fault_command k_fault_commands[] = {
      {"set precopy sw=on", 0x507}, {"show precopy", 0x508}, {"set copyback sw=on", 0x505},
      {"show copyback", 0x506}, {"set ehsp sw=on", 0x50b}, {"set smart_polling period=60", 0x525},
      {"show smart_polling", 0x526}, {"set bootwithpinnedcache sw=on", 0x527}, {"set dha sw=on", 0x552},
      {"show dhacfg", 0x553}, {"set loglevel val=info", 0x544}, {"show loglevel", 0x545},
      {"set tspfreq mode=high", 0x7a}, {"show tspfreq", 0x7b}, {"set kickdrive sum=2", 0x546},
      {"show kickdrive", 0x554}, {"set dump", 0x53e}, {"set jbod=off", 0x50d},
      {"reset defaultconfig noprompt", 0x538}, {"set vdfc mode=low", 0x55a}, {"show vdfc", 0x55b},
      {"set drivefc mode=low", 0x54c}, {"show drivefc", 0x54d}, {"show drivefc", 0x555},
      {"set dphstartmod sas0=1", 0x54e}, {"show dphstartmod", 0x54f},
      {"set patrolread rate=low", 0x509}, {"start patrolread", 0x509}, {"stop patrolread", 0x509},
      {"set ccheck rate=low", 0x523}, {"start ccheck", 0x523}, {"stop ccheck", 0x523}, {"show ccheck", 0x524},
      {"set bgrate func=rebuild rate=low", 0x503}, {"show bgtask", 0x504},
      {"start repair type=drop", 0x520}, {"start repair type=drop", 0x547},
      {"set repair policy=confirm noprompt", 0x549}, {"show repair_policy", 0x54a},
      {"set slowdrive type=raid sw=on", 0x823}, {"show slowdrive", 0x824},
      {"set quedepth type=raid sashdd=3", 0x558}, {"show quedepth", 0x559},
      {"set merge sw=on", 0x556}, {"show merge", 0x557}, {"set vdmerge vd=2 mergelen=3", 0x55c},
      {"show vdmerge", 0x55d},
};

// Each command a case of its own, so that ctest runs them side by side.
void PrintTo(const fault_command &c, std::ostream *os) { *os << c.words; }
class CtrlSettingFaults : public CtrlSettings, public ::testing::WithParamInterface<fault_command> {};

TEST_P(CtrlSettingFaults, FaultRunPerCommand) {
  sim("vd", {"0", "2", "name=m"});
  set("controllers.0.status.fault_state", "2");
  struct failure {
    const char *kind;
    int64_t value;
    int code;
  };
  const failure failures[] = {{"status", 2, 2}, {"status", 0x700, 0x700}, {"errno", ETIMEDOUT, -62}};
  const fault_command &c = GetParam();
  for (const failure &f : failures) {
    // The second drive flow-control request answered "unknown" is the
    // older single form, not a failure.
    if (c.code == 0x555 && f.value == 0x700) continue;
    SCOPED_TRACE(std::string(c.words) + " / " + f.kind + " " + std::to_string(f.value));
    clear_faults();
    fault(c.code, f.kind, f.value);
    run_result r = cli_line(std::string("c0 ") + c.words);
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.status, exit_of(f.code)) << r.out;
    EXPECT_NE(r.out.find(status_line(f.code)), std::string::npos) << r.out;
    EXPECT_EQ(after_status(r.out), "");
    json_doc doc(cli_line(std::string("c0 ") + c.words + " j").out);
    ASSERT_NE(doc.doc, nullptr);
    EXPECT_EQ(doc.code(), f.code);
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, CtrlSettingFaults, ::testing::ValuesIn(k_fault_commands),
                         [](const ::testing::TestParamInfo<fault_command> &c) {
                           return case_name(c.param.words, c.index);
                         });

}  // namespace

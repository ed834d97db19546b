// cx:sc show supercap, show selflearn, set learn and set alarm end to end
// through corvexcli-sim.
#include <stdlib.h>
#include <time.h>

#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

using support::expect_golden;
using support::json_doc;
using support::member;
using support::run_result;
using support::after_status;
using support::report_value;

// Fixture for the supercap tests; each test sets TZ to UTC before the host's own setup runs, so
// local times printed by the tool and those built by local_text below agree with the golden files.
class Scap : public support::SimHost {
 protected:
  void SetUp() override {
    // Learn times are local time; the golden files are in UTC.
    setenv("TZ", "UTC", 1);
    // setenv alone does not make the C library re-read the zone; tzset makes this process's
    // localtime_r and mktime use UTC from here on.
    tzset();
    support::SimHost::SetUp();
  }
};

// Formats t as local time in the form that starttime= takes, date and time joined by a comma
// (YYYY-MM-DD,HH:MM:SS), so a test can build a start time relative to now.
std::string local_text(time_t t) {
  struct tm tm {};
  localtime_r(&t, &tm);
  char buf[64];
  // The nineteen characters of this form fit easily in the 64-byte buffer.
  strftime(buf, sizeof(buf), "%Y-%m-%d,%H:%M:%S", &tm);
  return buf;
}

TEST_F(Scap, SupercapDefault) {
  run_result r = cli_quiet({"c0:sc", "show", "supercap"});
  EXPECT_EQ(r.status, 0);
  expect_golden("supercap.txt", r.out);
  // No JSON function: the document carries only the status.
  r = cli_quiet({"c0:sc", "show", "supercap", "j"});
  EXPECT_EQ(r.status, 0);
  expect_golden("supercap.json", r.out);
  json_doc doc(r.out);
  EXPECT_EQ(doc.code(), 0);
  EXPECT_EQ(json_object_object_length(doc.data()), 0);
}

// Texts filling their field, bytes outside the printable range, every flag
// and codes without a word.
TEST_F(Scap, SupercapAwkward) {
  set("controllers.0.supercap",
      "{\"device_name\":\"DEVICE-NAME-16CH\",\"vendor_name\":\"V\\u0001N\\u007fD\",\"pack_sn\":\"\","
      "\"pcb_version\":25,\"flags\":63,\"flash_erase\":4,\"learn_status\":3,\"status\":0,\"iic_signal\":1,"
      "\"present\":7,\"temperature\":-5,\"alarm_temp\":-128,\"voltage\":255,\"design_capacity\":4294967295,"
      "\"vendor_id\":0}");
  run_result r = cli_quiet({"c0:sc", "show", "supercap"});
  EXPECT_EQ(r.status, 0);
  expect_golden("supercap_awkward.txt", r.out);
  EXPECT_EQ(report_value(r.out, "Device Name"), "DEVICE-NAME-16CH");
  // The control bytes 0x01 and 0x7f in the vendor name come out as spaces, and the field is padded
  // to its eight columns: V, space, N, space, D and three spaces.
  EXPECT_EQ(report_value(r.out, "Vendor Name"), "V N D   ");
  // An empty serial number shows as its full field of 16 spaces; the label is looked up with its
  // padding as the report prints it.
  EXPECT_EQ(report_value(r.out, "SN   "), std::string(16, ' '));
  EXPECT_EQ(report_value(r.out, "PCB Version"), "Z");
  EXPECT_EQ(report_value(r.out, "Flash erase status"), "NA");
  EXPECT_EQ(report_value(r.out, "Learn Status"), "NA");
  EXPECT_EQ(report_value(r.out, "Present"), "NA");
  EXPECT_EQ(report_value(r.out, "Status"), "Failed");
  EXPECT_EQ(report_value(r.out, "IIC SIGNAL status"), "Failed");
  EXPECT_EQ(report_value(r.out, "Space to cache offload"), "No");
  EXPECT_EQ(report_value(r.out, "Low Capacity Alarm"), "Yes");
  EXPECT_EQ(report_value(r.out, "Alarm Temp"), "-128c");
}

TEST_F(Scap, PcbVersionLetterOrNumber) {
  const struct {
    const char *value;
    const char *text;
  } cases[] = {{"0", "A"}, {"1", "B"}, {"25", "Z"}, {"26", "26"}, {"255", "255"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.value);
    set("controllers.0.supercap.pcb_version", c.value);
    EXPECT_EQ(report_value(cli_quiet({"c0:sc", "show", "supercap"}).out, "PCB Version"), c.text);
  }
}

// A missing pack shows that alone, whatever else the record says.
TEST_F(Scap, PackMissingOnly) {
  set("controllers.0.supercap.flags", "0x40");
  run_result r = cli_quiet({"c0:sc", "show", "supercap"});
  EXPECT_EQ(r.status, 0);
  // after_status gives the text after the status block. Flags 0x40 alone and 0xff with every bit
  // set give the same single line, so that bit hides all the others.
  EXPECT_EQ(after_status(r.out), "Pack Missing                  | Yes\n");
  set("controllers.0.supercap.flags", "0xff");
  EXPECT_EQ(after_status(cli_quiet({"c0:sc", "show", "supercap"}).out), "Pack Missing                  | Yes\n");
}

TEST_F(Scap, SelflearnDefault) {
  run_result r = cli_quiet({"c0:sc", "show", "selflearn"});
  EXPECT_EQ(r.status, 0);
  expect_golden("selflearn.txt", r.out);
  r = cli_quiet({"c0:sc", "show", "selflearn", "j"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(json_object_object_length(json_doc(r.out).data()), 0);
}

TEST_F(Scap, SelflearnTimes) {
  set("controllers.0.selflearn", "{\"present\":0,\"status\":8,\"cycle\":4294967295,\"last\":0,\"next\":1}");
  run_result r = cli_quiet({"c0:sc", "show", "selflearn"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(after_status(r.out),
            "Present            | No\nLearn cycle        | 4294967295day\nLast learn status  | OverTime\n"
            "Last learn time    | NA\nNext learn time    | 1970-01-01 00:00:01\n");
  set("controllers.0.selflearn", "{\"present\":2,\"status\":3,\"last\":0,\"next\":0}");
  r = cli_quiet({"c0:sc", "show", "selflearn"});
  EXPECT_EQ(after_status(r.out),
            "Present            | NA\nLearn cycle        | 30day\nLast learn status  | NA\n"
            "Last learn time    | NA\nNext learn time    | NA\n");
}

// A time the C library cannot convert fails the command before anything
// is printed: the status is that failure, not a success with no report.
TEST_F(Scap, SelflearnUnconvertibleTime) {
  for (const char *key : {"next", "last"}) {
    SCOPED_TRACE(key);
    set("controllers.0.selflearn", std::string("{\"") + key + "\":9223372036854775807}");
    run_result r = cli_quiet({"c0:sc", "show", "selflearn"});
    EXPECT_EQ(r.status, 237);
    EXPECT_NE(r.out.find("Status Code = -65555"), std::string::npos) << r.out;
    EXPECT_EQ(after_status(r.out), "");
    json_doc doc(cli_quiet({"c0:sc", "show", "selflearn", "j"}).out);
    EXPECT_EQ(doc.code(), -65555);
  }
}

// A set is seen by the next run's show.
TEST_F(Scap, SetLearnThenShow) {
  // An hour ahead lies inside the one-day window that SetLearnStartAndCycle shows is accepted.
  time_t now = time(nullptr);
  std::string start = local_text(now + 3600);
  run_result r = cli_quiet({"c0:sc", "set", "learn", "cycle=7", "starttime=" + start});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(after_status(r.out), "");
  support::entry e = last_request();
  EXPECT_EQ(e.code, 0x536);
  // The parameter is hex text; its first four bytes are the cycle 7 as a little-endian 32-bit
  // value.
  EXPECT_EQ(e.param.substr(0, 8), "07000000");
  // The start time is rebuilt from two 16-bit halves at offsets 4 and 6, low half first; under UTC
  // it equals the seconds value local_text was given.
  EXPECT_EQ(static_cast<time_t>(e.u16(4) | static_cast<uint32_t>(e.u16(6)) << 16), now + 3600);
  r = cli_quiet({"c0:sc", "show", "selflearn"});
  EXPECT_EQ(report_value(r.out, "Learn cycle"), "7day");
  std::string shown = start;
  // Index 10 is the comma between date and time; the show prints a space there.
  shown[10] = ' ';
  EXPECT_EQ(report_value(r.out, "Next learn time"), shown);
}

TEST_F(Scap, SetLearnStartAndCycle) {
  time_t now = time(nullptr);
  const struct {
    std::string start;  // empty: not given
    std::string cycle;
    int code;
  } cases[] = {
      {"", "1", 0},
      {local_text(now + 86400), "1", 0},
      // Past a day from now, with a margin for the run's own clock.
      {local_text(now + 86400 + 60), "1", -65545},
      {local_text(now - 60), "1", -65545},
      {"2026-13-01,00:00:00", "1", -65541},
      {"2026-12-01 00:00:00", "1", -65541},
      {"2026-12-01,00:00:00x", "1", -65541},
      // 49711 days wrap to 63104 seconds in 32 bits: the limit still holds.
      {"", "49711", -65545},
      {"", "4294967295", -65545},
      {"", "0", -65545},
      {"", "30000", -65545},
      {"", "20000", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.start + " cycle " + c.cycle);
    clear_journal();
    std::vector<std::string> words = {"c0:sc", "set", "learn", "cycle=" + c.cycle};
    if (!c.start.empty()) words.push_back("starttime=" + c.start);
    run_result r = cli_quiet(words);
    // The trailing space stops a code from matching as the start of a longer number.
    EXPECT_NE(r.out.find("Status Code = " + std::to_string(c.code) + " "), std::string::npos) << r.out;
    EXPECT_EQ(r.status, support::exit_of(c.code));
    // Only an accepted request reaches the controller; every refused case fails before 0x536 is
    // sent.
    EXPECT_EQ(requests(0x536).size(), c.code == 0 ? 1u : 0u);
  }
}

// The 2100 limit against the cycle, from a start of now: the last cycle
// that stays below it passes, the next one does not.
TEST_F(Scap, SetLearnLimitBoundary) {
  time_t now = time(nullptr);
  struct tm tm {};
  // strptime fills only the fields it parses; tm_isdst of -1 lets mktime decide daylight time
  // itself, here in the UTC zone.
  strptime("2100-01-01,12:00:00", "%Y-%m-%d,%H:%M:%S", &tm);
  tm.tm_isdst = -1;
  time_t limit = mktime(&tm);
  // Whole days from now to that noon, truncated: a gap of 10.5 days gives 10, so a cycle of days-1
  // stays below the limit and days+1 goes past it.
  int64_t days = (static_cast<int64_t>(limit) - now) / 86400;
  run_result r = cli_quiet({"c0:sc", "set", "learn", "cycle=" + std::to_string(days - 1)});
  EXPECT_EQ(r.status, 0) << r.out;
  r = cli_quiet({"c0:sc", "set", "learn", "cycle=" + std::to_string(days + 1)});
  EXPECT_EQ(r.status, support::exit_of(-65545)) << r.out;
}

TEST_F(Scap, SetLearnCycleRequired) {
  run_result r = cli({"c0:sc", "set", "learn"});
  EXPECT_NE(r.out.find("Status Code = -65540 "), std::string::npos) << r.out;
  EXPECT_EQ(r.status, support::exit_of(-65540));
  EXPECT_TRUE(requests(0x536).empty());
}

TEST_F(Scap, SetAlarm) {
  const struct {
    const char *word;
    int code;
  } cases[] = {{"temp=60", 0},      {"temp=70", 0},      {"temp=65", 0},     {"temp=59", -65545},
               {"temp=71", -65545}, {"temp=-60", -65545}, {"temp=65c", -65541}, {"temp=0x41", -65541},
               {"temp=", -65540},   {"temp=6 5", -65541}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.word);
    clear_journal();
    run_result r = cli({"c0:sc", "set", "alarm", c.word});
    EXPECT_NE(r.out.find("Status Code = " + std::to_string(c.code) + " "), std::string::npos) << r.out;
    EXPECT_EQ(r.status, support::exit_of(c.code));
    std::vector<support::entry> sent = requests(0x535);
    ASSERT_EQ(sent.size(), c.code == 0 ? 1u : 0u);
  }
  // Leaving out temp= entirely is also a missing parameter.
  run_result r = cli({"c0:sc", "set", "alarm"});
  EXPECT_EQ(r.status, support::exit_of(-65540));
  // The last accepted value is what the pack reports.
  EXPECT_EQ(report_value(cli_quiet({"c0:sc", "show", "supercap"}).out, "Alarm Temp"), "65c");
  cli_quiet({"c0:sc", "set", "alarm", "temp=70"});
  // 70 is 0x46, sent as a little-endian 32-bit value.
  EXPECT_EQ(last_request().param, "46000000");
  EXPECT_EQ(report_value(cli_quiet({"c0:sc", "show", "supercap"}).out, "Alarm Temp"), "70c");
}

}  // namespace

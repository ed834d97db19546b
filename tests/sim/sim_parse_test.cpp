// The state reader against json-c's own parser: every text gives the same
// objects (or none), read whole or with the drives left for later; a run
// that reads some drives of a large state answers as a run that read all,
// and writes nothing back.
#include <gtest/gtest.h>
#include <json-c/json.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/sim.h"
#include "sim/sim_parse.h"
#include "tests/support/sim_host.h"

namespace {

using support::run_result;
using support::SimHost;

std::string text_of(json_object *o) {
  return o == nullptr ? "(none)" : json_object_to_json_string_ext(o, JSON_C_TO_STRING_PLAIN);
}

// json-c's reading of a whole state file.
std::string json_c(const std::string &text) {
  json_tokener *tok = json_tokener_new();
  json_object *o = json_tokener_parse_ex(tok, text.c_str(), static_cast<int>(text.size()));
  json_tokener_free(tok);
  if (o != nullptr && !json_object_is_type(o, json_type_object)) {
    json_object_put(o);
    o = nullptr;
  }
  std::string s = text_of(o);
  json_object_put(o);
  return s;
}

std::string ours(const std::string &text, bool lazy) {
  std::vector<sim_lazy_array> later;
  json_object *o = sim_parse_state(text, lazy ? &later : nullptr);
  for (sim_lazy_array &a : later) {
    // Read in two pieces, the second overlapping the first.
    sim_lazy_read(&a, text, 0, a.spans.size() / 2 + 1);
    sim_lazy_read(&a, text, a.spans.size() / 3, a.spans.size());
    EXPECT_EQ(a.unread, 0u);
    json_object_put(a.array);
  }
  std::string s = text_of(o);
  json_object_put(o);
  return s;
}

std::string nested(int depth) {
  std::string t = "{\"a\":";
  for (int i = 1; i < depth; i++) t += "[";
  t += "1";
  for (int i = 1; i < depth; i++) t += "]";
  return t + "}";
}

TEST(StateReader, ReadsEveryTextAsJsonC) {
  std::vector<std::string> texts = {
      "{}",
      " \n\t{ \"a\" : 1 , \"b\" : [ ] , \"c\" : { } }\r\n",
      "{\"a\":\"x\\\"y\\\\z\\/\\b\\f\\n\\r\\t\",\"\":\"\"}",
      "{\"a\":\"\\u00e9 \\u0000 x\"}",
      "{\"a\":\"raw \xc3\xa9\"}",
      "{\"a\":\"ctl \x01\"}",
      "{\"a\":1.5,\"b\":-2.25e3,\"c\":1E2}",
      "{\"a\":-0,\"b\":0,\"c\":-1}",
      "{\"a\":9223372036854775807,\"b\":-9223372036854775807}",
      "{\"a\":9223372036854775808,\"b\":-9223372036854775808,\"c\":18446744073709551615}",
      "{\"a\":18446744073709551616}",
      "{\"a\":01}",
      "{\"a\":1,\"a\":2,\"b\":{\"c\":1,\"c\":[3]}}",
      "{\"a\":true,\"b\":false,\"c\":null}",
      "{\"a\":1} trailing",
      "{\"a\":1}}",
      "[1]",
      "\"text\"",
      "",
      "{",
      "{\"a\":}",
      "{\"a\" 1}",
      "{\"a\":1,}",
      "{\"a\":tru}",
      "{\"a\":\"open",
      "{\"a\":1\v}",
      nested(29),
      nested(31),
      nested(32),
      nested(33),
      // Drives of controllers, and arrays named so elsewhere.
      "{\"controllers\":[{\"drives\":[]},{\"drives\":[{\"slot\":1}]}],\"drives\":[{\"x\":1}]}",
      "{\"controllers\":[{\"drives\":[{\"slot\":1,\"t\":\"a]}\\\"[{\"},{\"slot\":2,\"x\":[1,{\"y\":null}]},null,3,"
      "\"s\",true,[]],\"raid_groups\":[{\"drives\":[1,2]}]}]}",
      "{\"controllers\":[{\"drives\":[{\"slot\":1.5},{\"n\":\"\\u0041\"},{\"big\":99999999999999999999}]}]}",
      "{\"controllers\":[{\"drives\":[{\"slot\":1},{\"slot\":2}],\"drives\":[{\"slot\":3}]}]}",
      "{\"controllers\":{\"drives\":[{\"slot\":1}]}}",
      "{\"controllers\":[[{\"drives\":[{\"slot\":1}]}]]}",
  };
  // Every stopping byte at every place in and past an eight-byte step of
  // the runs, in a string and in a skipped drive (one json-c reads: a
  // drive it cannot read is null when skipped, as below).
  for (const char *stop : {"\\\"", "\\n", "\"", "\x01", "[", "]", "{", "}", "\xc3\xa9", " "}) {
    for (size_t at = 0; at < 20; at++) {
      std::string run = std::string(at, 'a') + stop + std::string(20 - at, 'b');
      texts.push_back("{\"s\":\"" + run + "\"}");
      std::string drives = "{\"controllers\":[{\"drives\":[{\"m\":\"" + run + "\"},[\"" + run + "\"],{\"" + run +
                           "\":1}]}]}";
      if (json_c(drives) != "(none)") texts.push_back(drives);
      texts.push_back("{\"controllers\":[{\"drives\":[{\"a\":[" + std::string(at, ' ') + "[1]" +
                      std::string(at, ' ') + "]," + std::string(at, ' ') + "\"b\":{}}]}]}");
    }
  }
  for (const char *fixture : {"default", "drive_edges", "many", "empty"}) {
    json_object *st = sim_fixture(fixture);
    ASSERT_NE(st, nullptr) << fixture;
    if (std::string(fixture) == "default") sim_set_drives(st, 1, 300);
    texts.push_back(json_object_to_json_string_ext(st, JSON_C_TO_STRING_PRETTY));
    texts.push_back(json_object_to_json_string_ext(st, JSON_C_TO_STRING_PLAIN));
    json_object_put(st);
  }
  for (const std::string &t : texts) {
    std::string want = json_c(t);
    EXPECT_EQ(ours(t, false), want) << t.substr(0, 200);
    EXPECT_EQ(ours(t, true), want) << t.substr(0, 200);
  }
}

// A drive left unread whose text no reader takes reads as null (with a
// word on standard error); the rest of the state stands.
TEST(StateReader, UnreadableDriveReadsAsNull) {
  std::string t = "{\"controllers\":[{\"drives\":[{\"slot\":1},{\"slot\":},{\"slot\":3}],\"boots\":2}]}";
  std::vector<sim_lazy_array> later;
  json_object *st = sim_parse_state(t, &later);
  ASSERT_NE(st, nullptr);
  ASSERT_EQ(later.size(), 1u);
  sim_lazy_read(&later[0], t, 0, 3);
  EXPECT_EQ(text_of(st), "{\"controllers\":[{\"drives\":[{\"slot\":1},null,{\"slot\":3}],\"boots\":2}]}");
  json_object_put(later[0].array);
  json_object_put(st);
  EXPECT_EQ(ours(t, false), "(none)");
}

std::string file_of(const std::string &path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// 300 drives: the list reads the drives of its pages only, answers as
// before, and leaves the state file as it was; a drive beyond the list is
// still found and changed by later runs.
TEST_F(SimHost, LargeStateReadAsNeeded) {
  set_drives(0, 300);
  std::string before = file_of(root + "/state.json");
  struct stat sb0;
  ASSERT_EQ(stat((root + "/state.json").c_str(), &sb0), 0);
  run_result r = cli_line("c0 show pdlist");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Total pd number is 256"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n255   1    255  255 "), std::string::npos) << r.out;
  EXPECT_EQ(file_of(root + "/state.json"), before);
  struct stat sb1;
  ASSERT_EQ(stat((root + "/state.json").c_str(), &sb1), 0);
  EXPECT_EQ(sb0.st_ino, sb1.st_ino);
  set("controllers.0.drives.299.model", "LAST-DRIVE");
  r = cli_line("c0:e1:s299 show");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("LAST-DRIVE"), std::string::npos) << r.out;
  // A run that changes the state (here: a fault taken) saves it whole, the
  // drives it never read too.
  fault(0x502, "status", 2, nullptr, true);
  r = cli_line("c0 show pdlist");
  EXPECT_NE(r.status, 0);
  json_object *st = sim_state_load(root.c_str());
  ASSERT_NE(st, nullptr);
  json_object *drives = json_object_object_get(json_object_array_get_idx(json_object_object_get(st, "controllers"), 0),
                                               "drives");
  ASSERT_EQ(json_object_array_length(drives), 300u);
  for (size_t i = 0; i < 300; i++) {
    json_object *d = json_object_array_get_idx(drives, i);
    ASSERT_NE(d, nullptr) << i;
    EXPECT_EQ(json_object_get_int(json_object_object_get(d, "slot")), static_cast<int>(i));
  }
  EXPECT_STREQ(json_object_get_string(json_object_object_get(json_object_array_get_idx(drives, 299), "model")),
               "LAST-DRIVE");
  json_object_put(st);
}

// The drive list answers from drives read flat where it can: whatever a
// drive's text holds (numbers as strings, booleans, null, texts of the
// wrong type, escapes, repeated keys, nested values, too many keys or too
// long a text), its entries are the ones the same drives give read as
// json-c objects, as a run that checks every change reads them.
TEST_F(SimHost, DriveListReadFlatAnswersAsJsonC) {
  const char *edges[] = {
      R"({"enc":"1","slot":0})",
      R"({"enc":1,"slot":true,"did":null,"model":12345,"firmware":false})",
      R"({"enc":1,"slot":2,"model":"A\"B","firmware":"x\\y"})",
      R"({"enc":1,"slot":3,"media":0,"media":1,"intf":2,"intf":null})",
      R"({"enc":1,"slot":4,"extra":{"y":[1,2]},"model":"NESTED"})",
      R"({"enc":1,"slot":5,"capacity":-1,"state":-7,"link_speed":9223372036854775807})",
      R"({"enc":1,"slot":6,"capacity":1.5e3})",
      R"(null)",
      R"({})",
      R"({"enc":1,"slot":8,"model":"\u0041BC"})",
  };
  json_object *st = sim_state_load(root.c_str());
  ASSERT_NE(st, nullptr);
  json_object *drives = json_object_object_get(json_object_array_get_idx(json_object_object_get(st, "controllers"), 0),
                                               "drives");
  ASSERT_NE(drives, nullptr);
  for (size_t i = 0; i < sizeof(edges) / sizeof(edges[0]); i++) {
    json_object_array_put_idx(drives, 3 * i + 1, json_tokener_parse(edges[i]));
  }
  json_object *many = json_object_new_object();
  for (int k = 0; k < 60; k++) json_object_object_add(many, ("k" + std::to_string(k)).c_str(), json_object_new_int(k));
  json_object_object_add(many, "slot", json_object_new_int(31));
  json_object_array_put_idx(drives, 31, many);
  json_object *d33 = json_object_array_get_idx(drives, 33);
  json_object_object_add(d33, "model", json_object_new_string(std::string(3000, 'M').c_str()));
  json_object_object_add(json_object_array_get_idx(drives, 35), "model", json_object_new_string("REPEATED"));
  ASSERT_EQ(sim_state_save(root.c_str(), st), 0);
  json_object_put(st);
  // Repeated keys only come from a file written by hand: json-c keeps the
  // last.
  std::string text = file_of(root + "/state.json");
  size_t at = text.find("\"REPEATED\"");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 10, "\"FIRST\", \"model\": \"LAST\", \"media\": 1, \"media\": 0");
  std::ofstream(root + "/state.json", std::ios::trunc) << text;
  for (const char *mode : {"", "j"}) {
    std::vector<std::string> words = {"c0", "show", "pdlist"};
    if (*mode != '\0') words.push_back(mode);
    run_result flat = cli(words);
    setenv("CORVEX_SIM_CHECK_CHANGES", "1", 1);
    run_result whole = cli(words);
    unsetenv("CORVEX_SIM_CHECK_CHANGES");
    ASSERT_EQ(flat.status, 0) << flat.out << flat.err;
    EXPECT_EQ(flat.status, whole.status);
    EXPECT_EQ(flat.out, whole.out);
    EXPECT_EQ(flat.err, whole.err);
    EXPECT_NE(flat.out.find("NESTED"), std::string::npos) << flat.out;
    EXPECT_NE(flat.out.find("LAST"), std::string::npos) << flat.out;
  }
}

}  // namespace

// JSON row builders and the documents, read back with json-c's parser.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <string>

#include "cli/cli_json.h"
#include "cli/cli_out.h"

namespace {

// Compact json-c text with no spaces or newlines, so expected documents can be compared character
// by character.
std::string plain(json_object *o) { return json_object_to_json_string_ext(o, JSON_C_TO_STRING_PLAIN); }

// The printed text of a document, parsed back by json-c's tokener.
std::string reparsed(json_object *doc) {
  // out_json_print writes to stdout, so stdout is captured and flushed before reading. Parsing the
  // text back with json-c checks that it is valid JSON and reduces its layout to the plain form
  // used in the expectations.
  testing::internal::CaptureStdout();
  out_json_print(doc);
  fflush(stdout);
  std::string text = testing::internal::GetCapturedStdout();
  json_object *back = json_tokener_parse(text.c_str());
  EXPECT_NE(back, nullptr) << text;
  std::string s = back != nullptr ? plain(back) : "";
  json_object_put(back);
  return s;
}

// Gives each test a cli_root with one named node per CLI type, a tool name, version and build
// time, and JSON mode on. TearDown puts whatever root_json the test built.
struct RootFixture : ::testing::Test {
  cli_type_node nodes[CLI_TYPE_NUM] = {};
  cli_root root{};
  void SetUp() override {
    // Exactly CLI_TYPE_NUM names; the expected entity labels later, such as "c0:vd1" and "c0:e4",
    // contain these short names.
    const char *names[CLI_TYPE_NUM] = {"c", "sc", "vd", "rg", "e", "s", "sys"};
    for (uint32_t i = 0; i < CLI_TYPE_NUM; i++) {
      nodes[i].name = names[i];
      root.types[i] = &nodes[i];
    }
    root.tool_name = "corvexcli";
    // The trailing space appears in every expected document, so the version is printed as given.
    root.version = "1.2.2.2 ";
    snprintf(root.build_time, sizeof root.build_time, "Mar 25 2023 19:45:34");
    root.json_mode = 1;
  }
  void TearDown() override { json_object_put(root.root_json); }
};

}  // namespace

// A u64 row equal to its second argument prints "NA" (Enc is 0xFFFF with sentinel 0xFFFF), while
// Slot 3 with the same sentinel prints 3. The repeated "Name" row replaces the earlier value, but
// the key keeps its first position in the output. UINT64_MAX comes back as an unsigned integer,
// not a negative one.
TEST(JsonRows, KindsAndNa) {
  json_object *inner = json_object_new_array();
  json_object_array_add(inner, json_object_new_int(1));
  const json_row rows[] = {
      json_row_str("Name", "x\"y"),
      json_row_u64("Enc", 0xFFFF, 0xFFFF),
      json_row_u64("Slot", 3, 0xFFFF),
      json_row_u64("Zero", 0, 0),  // sentinel 0 means none
      json_row_i64("Neg", -5),
      json_row_i64("NegNa", -1, -1),
      json_row_u64("Big", UINT64_MAX),
      json_row_obj("List", inner),
      json_row_str("Name", "replaced"),
  };
  json_object *o = json_create_object(rows, sizeof rows / sizeof rows[0]);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(reparsed(o),
            "{\"Name\":\"replaced\",\"Enc\":\"NA\",\"Slot\":3,\"Zero\":0,\"Neg\":-5,\"NegNa\":\"NA\","
            "\"Big\":18446744073709551615,\"List\":[1]}");
  json_object_put(o);
}

TEST(JsonRows, Failures) {
  const json_row absent_text[] = {json_row_u64("A", 1), json_row_str("B", nullptr),
                                  json_row_obj("C", json_object_new_object())};
  EXPECT_EQ(json_create_object(absent_text, 3), nullptr);  // and C is released
  // 129 rows are refused, while 128 rows are accepted further down, so 128 is the largest count
  // json_create_object takes.
  json_row many[129];
  for (auto &r : many) r = json_row_u64("K", 1);
  EXPECT_EQ(json_create_object(many, 129), nullptr);
  json_row over[129];
  for (auto &r : over) r = json_row_u64("K", 1);
  over[128] = json_row_obj("O", json_object_new_object());
  EXPECT_EQ(json_create_object(over, 129), nullptr);  // O is released, not leaked
  over[128] = json_row_obj("O", json_object_new_object());
  json_object *target = json_object_new_object();
  // json_fill_object reports the oversize count as a negative code instead of nullptr, and target
  // stays with the caller, which puts it.
  EXPECT_EQ(json_fill_object(target, over, 129), -65555);
  json_object_put(target);
  json_object *ok128 = json_create_object(many, 128);
  ASSERT_NE(ok128, nullptr);
  json_object_put(ok128);
  EXPECT_EQ(json_create_object(nullptr, 1), nullptr);
  EXPECT_EQ(json_create_object(many, 0), nullptr);
  // A row written as a brace list with kind 9, which no json_row_* helper produces, makes the
  // create fail.
  const json_row bad_type[] = {{"T", 9, 0, 0}};
  EXPECT_EQ(json_create_object(bad_type, 1), nullptr);
  const json_row absent_obj[] = {json_row_obj("O", nullptr)};
  EXPECT_EQ(json_create_object(absent_obj, 1), nullptr);

  json_object *o = json_object_new_object();
  // Zero rows and a null target fail with the same code as an oversize count.
  EXPECT_EQ(json_fill_object(o, many, 0), -65555);
  EXPECT_EQ(json_fill_object(nullptr, many, 1), -65555);
  // Both rows carry the key "K", so filling two of them leaves one member.
  EXPECT_EQ(json_fill_object(o, many, 2), 0);
  EXPECT_EQ(plain(o), "{\"K\":1}");
  const json_row absent_again[] = {json_row_u64("A", 1), json_row_str("B", nullptr),
                                   json_row_obj("C", json_object_new_object())};
  EXPECT_EQ(json_fill_object(o, absent_again, 3), -22);  // o and C are released by the fill

  // Each null argument, whether container, key, value or array item, gives -22.
  EXPECT_EQ(json_add_obj(nullptr, "k", json_object_new_int(1)), -22);
  json_object *p = json_object_new_object();
  EXPECT_EQ(json_add_obj(p, nullptr, json_object_new_int(1)), -22);
  EXPECT_EQ(json_add_obj(p, "k", nullptr), -22);
  EXPECT_EQ(json_add_array_item(p, nullptr), -22);
  EXPECT_EQ(json_add_array_item(nullptr, json_object_new_int(1)), -22);
  json_object *arr = json_object_new_array();
  EXPECT_EQ(json_add_array_item(arr, json_object_new_int(2)), 0);
  // The test puts only p at the end, which also covers arr once it is added under "a".
  EXPECT_EQ(json_add_obj(p, "a", arr), 0);
  EXPECT_EQ(plain(p), "{\"a\":[2]}");
  json_object_put(p);
}

// A fresh document holds ToolInformation, a success CommandStatus and an empty CommandData, in
// that order.
TEST_F(RootFixture, SingleDocument) {
  ASSERT_EQ(out_json_root_create(&root), 0);
  EXPECT_EQ(reparsed(root.root_json),
            "{\"ToolInformation\":{\"Name\":\"corvexcli\",\"Version\":\"1.2.2.2 \",\"BuildTime\":"
            "\"Mar 25 2023 19:45:34\"},\"CommandStatus\":{\"StatusCode\":0,\"Status\":\"Success\","
            "\"Description\":\"None\"},\"CommandData\":{}}");
  const json_row data[] = {json_row_u64("NumberOfDrives", 2, 0xFFFFFFFF)};
  // Adding CommandData again replaces the empty one. The search below ends in "}}", which checks
  // that CommandData is still the last member.
  ASSERT_EQ(json_add_obj(root.root_json, "CommandData", json_create_object(data, 1)), 0);
  std::string s = reparsed(root.root_json);
  EXPECT_NE(s.find("\"CommandData\":{\"NumberOfDrives\":2}}"), std::string::npos) << s;
}

// After out_json_list_root, each out_status_multi call appends one entry to CommandList. The entry
// pairs a CommandStatus, labelled with the type node's cur_id, with the current CommandData. The
// expected output has no top-level CommandStatus or CommandData.
TEST_F(RootFixture, CommandList) {
  ASSERT_EQ(out_json_root_create(&root), 0);
  ASSERT_EQ(out_json_list_root(&root), 0);
  for (uint16_t id : {1, 2}) {
    nodes[CLI_TYPE_VD].cur_id = id;
    const json_row data[] = {json_row_u64("Id", id)};
    ASSERT_EQ(json_add_obj(root.root_json, "CommandData", json_create_object(data, 1)), 0);
    // Status 0 is expected to print as Success, and 1792 as Fail with "Unsupported command.".
    out_status_multi(id == 1 ? 0 : 1792, CLI_TYPE_VD, &root);
    // Deleting CommandData makes the next iteration start from an empty root.
    json_object_object_del(root.root_json, "CommandData");
  }
  EXPECT_EQ(reparsed(root.root_json),
            "{\"ToolInformation\":{\"Name\":\"corvexcli\",\"Version\":\"1.2.2.2 \",\"BuildTime\":"
            "\"Mar 25 2023 19:45:34\"},\"CommandList\":["
            "{\"CommandStatus\":{\"Virtual Drive\":\"c0:vd1\",\"StatusCode\":0,\"Status\":\"Success\","
            "\"Description\":\"None\"},\"CommandData\":{\"Id\":1}},"
            "{\"CommandStatus\":{\"Virtual Drive\":\"c0:vd2\",\"StatusCode\":1792,\"Status\":\"Fail\","
            "\"Description\":\"Unsupported command.\"},\"CommandData\":{\"Id\":2}}]}");
}

TEST_F(RootFixture, ListEntryWithoutData) {
  // out_json_list_root alone, without out_json_root_create, is enough here. An entry whose command
  // added no data gets an empty CommandData.
  ASSERT_EQ(out_json_list_root(&root), 0);
  nodes[CLI_TYPE_ENCL].cur_id = 4;
  out_status_multi(-65539, CLI_TYPE_ENCL, &root);
  std::string s = reparsed(root.root_json);
  EXPECT_NE(s.find("{\"CommandStatus\":{\"Enclosure\":\"c0:e4\",\"StatusCode\":-65539,\"Status\":\"Fail\","
                   "\"Description\":\"Unsupported command.\"},\"CommandData\":{}}"),
            std::string::npos)
      << s;
}

TEST(JsonDoc, MissingToolName) {
  cli_root root{};
  // With no tool_name, neither builder creates a document; a null root is refused with the same
  // code.
  EXPECT_EQ(out_json_root_create(&root), -22);
  EXPECT_EQ(out_json_list_root(&root), -22);
  EXPECT_EQ(root.root_json, nullptr);
  EXPECT_EQ(out_json_root_create(nullptr), -22);
}

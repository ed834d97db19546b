// Result codes, their texts and the status blocks.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <set>
#include <string>

#include "cli/cli_json.h"
#include "cli/cli_out.h"
#include "tests/support/capture.h"
#include "tests/support/golden.h"

using support::capture_stdout;
using support::expect_golden;

// Each row of err_desc_table needs a unique code and a non-empty text. The table must hold exactly
// 237 rows and none for CLI_ERR_NULL_INPUT.
TEST(ErrTable, RowsAndCodes) {
  std::set<int32_t> codes;
  for (const err_desc &e : err_desc_table) {
    EXPECT_TRUE(codes.insert(e.code).second) << "duplicate code " << e.code;
    ASSERT_NE(e.desc, nullptr);
    EXPECT_NE(e.desc[0], '\0') << e.code;
  }
  EXPECT_EQ(codes.size(), 237u);
  // Checks the array length as well as the set size, so a duplicated code also shows up as a
  // mismatch between the two counts.
  EXPECT_EQ(sizeof err_desc_table / sizeof err_desc_table[0], 237u);
  EXPECT_EQ(codes.count(CLI_ERR_NULL_INPUT), 0u);
  // The tool's own codes and the ranges of the controller's.
  for (int32_t c : {CLI_ERR_UNSUPPORTED, CLI_ERR_PARAM_MISSING, CLI_ERR_PARAM_MISMATCH, CLI_ERR_DRIVER_ACCESS,
                    CLI_ERR_OPEN, CLI_ERR_OUT_OF_RANGE, CLI_ERR_USER_CANCEL, CLI_ERR_RG_OR_DRIVES,
                    CLI_ERR_DRIVE_NUM, CLI_ERR_EXISTS, CLI_ERR_INDEX_FILE, CLI_ERR_OS, CLI_ERR_LOG_FILE,
                    CLI_ERR_NO_PARAM, CLI_ERR_TOO_LONG, CLI_ERR_CTRL_NOT_FOUND, CLI_ERR_FILE_SIZE,
                    CLI_ERR_PARAM_UNSUPPORTED, CLI_ERR_FILE_TOO_SMALL})
    EXPECT_EQ(codes.count(c), 1u) << c;
  // Pins two of the tool's own codes to fixed values, so renumbering the constants fails here.
  EXPECT_EQ(CLI_ERR_CTRL_NOT_FOUND, -65559);
  EXPECT_EQ(CLI_ERR_FILE_TOO_SMALL, -65568);
}

// Known codes answer their table text, and distinct codes may share one text, as -65539 and 1792
// do.
TEST(ErrTable, Descriptions) {
  struct Case {
    int32_t code;
    const char *desc;
  } cases[] = {
      {-65539, "Unsupported command."},
      {1792, "Unsupported command."},
      {-65545, "Invalid command format due to the parameter value being out of range."},
      {65535, "Command execution timed out."},
      {-62, "Command execution timed out."},
      {-16, "The controller is being reset or cannot be accessed."},
      {0, "None"},
      {263, "Invalid firmware upgrade file."},
      {1877, "failed to clear the VD cache"},
      {756, "Sanitize failed due to invalid sanitize mode."},
      {1818, "The controller system initialization is not complete. Run the \"corvexcli cx show error\" "
             "command to check the controller status."},
      {-65568, "Command execution error. The specified file size is too small."},
      // Fallbacks by sign.
      {0x2cc, OUT_DESC_OTHER_CTRL},
      {22, OUT_DESC_OTHER_CTRL},
      {14, OUT_DESC_OTHER_CTRL},
      {INT32_MAX, OUT_DESC_OTHER_CTRL},
      {-2, OUT_DESC_OTHER_SYS},
      {-65537, OUT_DESC_OTHER_SYS},
      {INT32_MIN, OUT_DESC_OTHER_SYS},
  };
  // A code missing from the table falls back by sign. Positive codes such as 22 or INT32_MAX get
  // the controller text, and negative ones such as -2 or INT32_MIN get the system text.
  for (const auto &c : cases) EXPECT_STREQ(out_error_desc(c.code), c.desc) << c.code;
  EXPECT_STREQ(OUT_DESC_OTHER_CTRL, "Other error from the controller.");
  EXPECT_STREQ(OUT_DESC_OTHER_SYS, "Other driver or system error.");
  EXPECT_STREQ(OUT_DESC_NOT_ADDED, "The Error Description Is Not Added");
  // A row without text, and the first of two rows of one code.
  const err_desc table[] = {{5, ""}, {6, nullptr}, {7, "first"}, {7, "second"}};
  // out_error_desc_in scans n rows of a given table. A row whose text is empty or null answers
  // OUT_DESC_NOT_ADDED, and when one code has two rows the first row wins.
  EXPECT_STREQ(out_error_desc_in(table, 4, 5), OUT_DESC_NOT_ADDED);
  EXPECT_STREQ(out_error_desc_in(table, 4, 6), OUT_DESC_NOT_ADDED);
  EXPECT_STREQ(out_error_desc_in(table, 4, 7), "first");
  // A null table answers like an unknown positive code.
  EXPECT_STREQ(out_error_desc_in(nullptr, 4, 7), OUT_DESC_OTHER_CTRL);
}

TEST(StatusText, GoldenBlocks) {
  // Plain-text status (first argument 0) for success, tool, controller and system codes, each
  // compared with a golden file named after its code.
  for (int32_t code : {0, -65545, 1792, 716, -2, 65535}) {
    std::string out = capture_stdout([&] { out_status(0, code, nullptr); });
    SCOPED_TRACE(code);
    expect_golden("status_" + std::to_string(code) + ".txt", out);
  }
}

TEST(StatusText, MultiObjectGolden) {
  // The nodes here are bare: out_status_multi reads only each type's name and cur_id through
  // root.types.
  cli_type_node nodes[CLI_TYPE_NUM] = {};
  cli_root root{};
  const char *names[CLI_TYPE_NUM] = {"c", "sc", "vd", "rg", "e", "s", "sys"};
  for (uint32_t i = 0; i < CLI_TYPE_NUM; i++) {
    nodes[i].name = names[i];
    root.types[i] = &nodes[i];
  }
  // The slot case names both its enclosure (1) and its slot (2).
  nodes[CLI_TYPE_ENCL].cur_id = 1;
  nodes[CLI_TYPE_SLOT].cur_id = 2;
  expect_golden("multi_slot.txt", capture_stdout([&] { out_status_multi(0, CLI_TYPE_SLOT, &root); }));
  nodes[CLI_TYPE_CTRL].cur_id = 3;
  nodes[CLI_TYPE_VD].cur_id = 7;
  expect_golden("multi_vd.txt", capture_stdout([&] { out_status_multi(-65539, CLI_TYPE_VD, &root); }));
  nodes[CLI_TYPE_CTRL].cur_id = 0;
  nodes[CLI_TYPE_RG].cur_id = 65535;
  expect_golden("multi_rg.txt", capture_stdout([&] { out_status_multi(1818, CLI_TYPE_RG, &root); }));
  // A type with no multi-object block and a null root must print the same text, the one stored in
  // multi_unknown.txt.
  expect_golden("multi_unknown.txt", capture_stdout([&] { out_status_multi(0, CLI_TYPE_CTRL, &root); }));
  expect_golden("multi_unknown.txt", capture_stdout([&] { out_status_multi(0, CLI_TYPE_SLOT, nullptr); }));
}

TEST(StatusText, Rule) {
  // The pattern is repeated count times and followed by a newline. A zero count or a null pattern
  // prints nothing, not even the newline. OUT_RULE_WIDTH is 110.
  EXPECT_EQ(capture_stdout([] { out_print_rule("-", 3); }), "---\n");
  EXPECT_EQ(capture_stdout([] { out_print_rule("ab", 2); }), "abab\n");
  EXPECT_EQ(capture_stdout([] { out_print_rule("-", 0); }), "");
  EXPECT_EQ(capture_stdout([] { out_print_rule(nullptr, 5); }), "");
  EXPECT_EQ(capture_stdout([] { out_print_rule("=", OUT_RULE_WIDTH); }), std::string(110, '=') + "\n");
}

TEST(StatusJson, DocumentCarriesTheStatus) {
  cli_root root{};
  root.tool_name = "corvexcli";
  root.version = "1.2.2.2 ";
  snprintf(root.build_time, sizeof root.build_time, "Mar 25 2023 19:45:34");
  root.json_mode = 1;
  // out_json_root_create must run first to give root.root_json. The test owns that document and
  // releases it with json_object_put at the end.
  ASSERT_EQ(out_json_root_create(&root), 0);
  std::string ok = capture_stdout([&] { out_status(1, 0, root.root_json); });
  std::string fail = capture_stdout([&] { out_status(1, -65545, root.root_json); });
  // In JSON mode the whole document is printed tab-indented and newline-terminated, for success
  // and failure alike.
  for (const std::string *text : {&ok, &fail}) {
    ASSERT_FALSE(text->empty());
    EXPECT_EQ(text->back(), '\n');
    EXPECT_NE(text->find("\n\t\""), std::string::npos) << "indented by tabs";
  }
  // Parsing the printed text back proves that it is valid JSON.
  json_object *a = json_tokener_parse(ok.c_str());
  json_object *b = json_tokener_parse(fail.c_str());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  json_object *st = nullptr;
  ASSERT_TRUE(json_object_object_get_ex(a, "CommandStatus", &st));
  // CommandStatus holds the code, Success or Fail, and the same description out_error_desc gives.
  EXPECT_STREQ(json_object_to_json_string_ext(st, JSON_C_TO_STRING_PLAIN),
               "{\"StatusCode\":0,\"Status\":\"Success\",\"Description\":\"None\"}");
  ASSERT_TRUE(json_object_object_get_ex(b, "CommandStatus", &st));
  EXPECT_STREQ(json_object_to_json_string_ext(st, JSON_C_TO_STRING_PLAIN),
               "{\"StatusCode\":-65545,\"Status\":\"Fail\",\"Description\":\"Invalid command format due to "
               "the parameter value being out of range.\"}");
  json_object_put(a);
  json_object_put(b);
  // JSON mode with no document prints an error line instead of a status.
  EXPECT_EQ(capture_stdout([] { out_status(1, 5, nullptr); }), "error, param root_json is NULL\n");
  json_object_put(root.root_json);
}

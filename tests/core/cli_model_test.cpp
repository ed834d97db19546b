// Registration of the command tables: completeness, row placement, order,
// the registered model's size, and the shared help slots.
#include <gtest/gtest.h>
#include <stdint.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_help.h"
#include "cli/cli_main.h"
#include "cli/cli_model.h"
#include "commands/commands.h"
#include "lib/host.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Registration checks only that these handler pointers are present, so the stubs do nothing and
// return 0.
int help_major(cli_major_node *) { return 0; }
int exec_major(cli_major_node *, cli_type_node *) { return 0; }
int help_minor(cli_minor_node *) { return 0; }
int exec_minor(cli_minor_node *, cli_type_node *) { return 0; }

// Builds a string-kind row from a name, an offset into the parameter block, a width and a default
// text; every other field is zero or null, in cli_param's aggregate order.
cli_param row(const char *name, int32_t offset, int32_t width, const char *def = "0") {
  return {name, nullptr, def, 0, width, offset, 0, 0, nullptr, nullptr, 0, nullptr,
          PARAM_OP_STRING};
}

// Builds under a captured standard output; the text goes to *out.
cli_major_node *create(const cli_major_cmd &cmd, std::string *out) {
  // Capturing is needed because cli_create_major reports a refused record by printing, and the
  // tests compare that text exactly.
  CaptureStdout();
  cli_major_node *node = cli_create_major(&cmd);
  *out = GetCapturedStdout();
  return node;
}

// Covers each way a noun can lack a handler; one incomplete noun makes the whole verb fail even
// though a complete noun comes first in the table.
TEST(Registration, IncompleteNounDropsTheWholeGroup) {
  struct {
    cli_minor_help_fn help;
    cli_minor_exec_fn exec;
  } cases[] = {{help_minor, nullptr}, {nullptr, exec_minor}, {nullptr, nullptr}};
  for (const auto &c : cases) {
    cli_minor_cmd nouns[] = {{"good", 0, nullptr, help_minor, exec_minor, nullptr, nullptr},
                             {"bad", 0, nullptr, c.help, c.exec, nullptr, nullptr}};
    // The noun count 2 matches the two-entry noun table, so both nouns are checked.
    cli_major_cmd cmd = {"verb", 0, 2, nullptr, nouns, nullptr, nullptr, nullptr, nullptr};
    std::string out;
    EXPECT_EQ(create(cmd, &out), nullptr);
    EXPECT_EQ(out, "The minor command [bad] are not completely registered.\n");
  }
}

// A verb with help and exec but no nouns is made, as is one with only nouns; a verb without nouns
// that misses a handler gets the major message, while a null name or a count without a table gets
// the generic one.
TEST(Registration, VerbNeedsHelpAndExecOrANoun) {
  cli_minor_cmd noun[] = {{"n", 0, nullptr, help_minor, exec_minor, nullptr, nullptr}};
  struct {
    cli_major_cmd cmd;
    bool made;
    const char *message;
  } cases[] = {
      {{"v", 0, 0, nullptr, nullptr, help_major, exec_major, nullptr, nullptr}, true, ""},
      {{"v", 0, 1, nullptr, noun, nullptr, nullptr, nullptr, nullptr}, true, ""},
      {{"v", 0, 0, nullptr, nullptr, help_major, nullptr, nullptr, nullptr}, false,
       "The major command [v] are not completely registered.\n"},
      {{"v", 0, 0, nullptr, nullptr, nullptr, exec_major, nullptr, nullptr}, false,
       "The major command [v] are not completely registered.\n"},
      {{nullptr, 0, 0, nullptr, nullptr, help_major, exec_major, nullptr, nullptr}, false,
       "create major cmd fail!\n"},
      // A noun count without a noun table is a broken record, not a crash.
      {{"v", 0, 3, nullptr, nullptr, help_major, exec_major, nullptr, nullptr}, false,
       "create major cmd fail!\n"},
  };
  for (const auto &c : cases) {
    std::string out;
    cli_major_node *node = create(c.cmd, &out);
    EXPECT_EQ(node != nullptr, c.made) << c.message;
    EXPECT_EQ(out, c.message);
    if (node != nullptr) {
      // A made node keeps the record's noun count, and its first noun points back at the node.
      EXPECT_EQ(node->minor_num, c.cmd.minor_num);
      if (node->minors != nullptr) {
        EXPECT_EQ(node->minors->major, node);
      }
    }
    // Called for refused cases too, with a null node.
    cli_free_major(node);
  }
  // A null record yields no node.
  EXPECT_EQ(cli_create_major(nullptr), nullptr);
}

// Every row must lie inside the largest parameter block (4096 bytes).
TEST(Registration, RowOutsideTheParameterBlockIsRefused) {
  struct {
    int32_t offset;
    int32_t width;
    bool ok;
  } cases[] = {{0, 0, true},          {4088, 8, true},       {4095, 1, true},
               {4089, 8, false},      {4096, 1, false},      {-1, 1, false},
               {0, -4, false},        {INT32_MAX, INT32_MAX, false}};
  // Fixed-size kinds count by their size, whatever width the row says.
  cli_param u32 = row("wide", 4093, 0);
  u32.op_type = PARAM_OP_UINT32;
  cli_minor_cmd u32_noun[] = {{"n", 1, &u32, help_minor, exec_minor, nullptr, nullptr}};
  cli_major_cmd u32_cmd = {"v", 0, 1, nullptr, u32_noun, nullptr, nullptr, nullptr, nullptr};
  std::string u32_out;
  EXPECT_EQ(create(u32_cmd, &u32_out), nullptr);
  EXPECT_NE(u32_out.find("[wide]"), std::string::npos);
  for (const auto &c : cases) {
    // Every case runs twice, once with the rows on the noun and once on the verb; on the verb the
    // verb's parameter count is 2 and the noun has none.
    for (bool on_noun : {false, true}) {
      cli_param rows[] = {row("a", 0, 4), row("b", c.offset, c.width)};
      cli_minor_cmd noun[] = {{"n", on_noun ? 2u : 0u, on_noun ? rows : nullptr, help_minor,
                               exec_minor, nullptr, nullptr}};
      cli_major_cmd cmd = {"v", on_noun ? 0u : 2u, 1, on_noun ? nullptr : rows, noun, help_major,
                           exec_major, nullptr, nullptr};
      std::string out;
      cli_major_node *node = create(cmd, &out);
      // For example 4088+8 ends exactly at 4096 and passes, 4089+8 ends at 4097 and fails, and
      // INT32_MAX+INT32_MAX, whose sum overflows int32, is refused like a negative offset or
      // width.
      EXPECT_EQ(node != nullptr, c.ok) << c.offset << "+" << c.width;
      if (!c.ok) {
        // The message names row b and whichever record, noun n or verb v, holds it.
        EXPECT_EQ(out, std::string("The parameter [b] of the command [") + (on_noun ? "n" : "v") +
                           "] lies outside the parameter block.\n");
      }
      cli_free_major(node);
    }
  }
}

// A record that states its block length holds its rows to that length, on
// the noun and on the verb; the node keeps the record's request.
TEST(Registration, RowsAreHeldToTheirOwnBlockLength) {
  struct {
    int32_t offset;
    int32_t width;
    uint16_t block_len;
    bool ok;
  } cases[] = {{8, 4, 12, true}, {9, 4, 12, false}, {11, 1, 12, true},
               {12, 1, 12, false}, {0, 4, 4, true},  {1, 4, 4, false}};
  for (const auto &c : cases) {
    for (bool on_noun : {false, true}) {
      cli_param rows[] = {row("b", c.offset, c.width)};
      cli_minor_cmd noun[] = {{"n", on_noun ? 1u : 0u, on_noun ? rows : nullptr, help_minor,
                               exec_minor, nullptr, nullptr}};
      cli_major_cmd cmd = {"v", on_noun ? 0u : 1u, 1, on_noun ? nullptr : rows, noun, help_major,
                           exec_major, nullptr, nullptr};
      cli_req_row req = {0xC0, 0, 0x123, c.block_len};
      (on_noun ? noun[0].req : cmd.req) = req;
      std::string out;
      cli_major_node *node = create(cmd, &out);
      EXPECT_EQ(node != nullptr, c.ok) << c.offset << "+" << c.width << " in " << c.block_len;
      if (node != nullptr) {
        // The node exposes the request through a pointer; its code and block length must come back
        // unchanged.
        const cli_req_row *kept = on_noun ? node->minors->req : node->req;
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->code, 0x123);
        EXPECT_EQ(kept->block_len, c.block_len);
      } else {
        EXPECT_NE(out.find("lies outside the parameter block"), std::string::npos) << out;
      }
      cli_free_major(node);
    }
  }
}

TEST(Registration, VerbsKeepTableOrderAndNullIsNotAppended) {
  // Value-initialised, so every type slot of the root starts null.
  cli_root root{};
  cli_type_ops ops{nullptr, cli_print_type_help};
  root.types[CLI_TYPE_CTRL] = cli_new_type_node(&root, CLI_TYPE_CTRL, "c", &ops);
  // A second call for the already filled slot, this time with null ops, returns null.
  EXPECT_EQ(cli_new_type_node(&root, CLI_TYPE_CTRL, "c", nullptr), nullptr);
  cli_major_cmd a = {"a", 0, 0, nullptr, nullptr, help_major, exec_major, nullptr, nullptr};
  cli_major_cmd b = {"b", 0, 0, nullptr, nullptr, help_major, exec_major, nullptr, nullptr};
  cli_major_node *na = cli_create_major(&a);
  cli_major_node *nb = cli_create_major(&b);
  EXPECT_EQ(cli_add_major(&root, CLI_TYPE_CTRL, na), 0);
  // A null node and CLI_TYPE_NONE are both refused; nb stays unlinked by the refused call and is
  // added next.
  EXPECT_NE(cli_add_major(&root, CLI_TYPE_CTRL, nullptr), 0);
  EXPECT_NE(cli_add_major(&root, CLI_TYPE_NONE, nb), 0);
  EXPECT_EQ(cli_add_major(&root, CLI_TYPE_CTRL, nb), 0);
  cli_type_node *t = root.types[CLI_TYPE_CTRL];
  // Verbs are appended, not pushed: na stays first and nb follows through next.
  EXPECT_EQ(t->major_num, 2);
  ASSERT_EQ(t->majors, na);
  EXPECT_EQ(na->next, nb);
  EXPECT_EQ(nb->next, nullptr);
  // Adding a verb sets its type back-pointer to the type node it joined.
  EXPECT_EQ(na->type, t);
  cli_free_major(na);
  cli_free_major(nb);
  // The verb nodes are freed on their own and the type node with free(), so freeing a verb does
  // not touch its type.
  free(t);
}

// The model registered from cli_reg_table, counted per type.
TEST(Registration, TheToolHas35VerbsAnd132Nouns) {
  cli_root root{};
  // One ops entry per type, each pairing the type's own parser with the shared help printer.
  cli_type_ops ops[CLI_TYPE_NUM];
  for (int i = 0; i < CLI_TYPE_NUM; i++) {
    ops[i] = {cli_type_defs[i].parse, cli_print_type_help};
    root.types[i] = cli_new_type_node(&root, cli_type_defs[i].type_id, cli_type_defs[i].name,
                                      &ops[i]);
  }
  // Any refusal message from a registration function would land in this capture and fail the
  // empty-output check below.
  CaptureStdout();
  for (const cli_reg_entry &e : cli_reg_table) {
    cli_major_node *node = e.reg();
    EXPECT_NE(node, nullptr);
    if (node != nullptr) {
      EXPECT_EQ(cli_add_major(&root, e.type_id, node), 0);
    }
  }
  EXPECT_EQ(GetCapturedStdout(), "") << "no group may be refused";
  // The per-type counts sum to 11+2+7+2+1+8+4 = 35 verbs.
  const int verbs_per_type[CLI_TYPE_NUM] = {11, 2, 7, 2, 1, 8, 4};  // c sc vd rg e s sys
  int verbs = 0, nouns = 0;
  for (int i = 0; i < CLI_TYPE_NUM; i++) {
    EXPECT_EQ(root.types[i]->major_num, verbs_per_type[i]) << cli_type_defs[i].name;
    for (cli_major_node *v = root.types[i]->majors; v != nullptr; v = v->next) {
      verbs++;
      int n = 0;
      for (cli_minor_node *m = v->minors; m != nullptr; m = m->next) n++;
      // Each verb's minor_num must match the length of its linked noun list.
      EXPECT_EQ(n, v->minor_num);
      nouns += n;
    }
  }
  EXPECT_EQ(verbs, 35);
  EXPECT_EQ(nouns, 132);
  for (cli_type_node *t : root.types) {
    for (cli_major_node *v = t->majors; v != nullptr;) {
      // next is read before freeing, since v is gone after cli_free_major.
      cli_major_node *next = v->next;
      cli_free_major(v);
      v = next;
    }
    free(t);
  }
}

// A broken group is missing from the run: its words are unsupported, and
// its message is printed at start-up.
int broken_exec(cli_minor_node *, cli_type_node *) { return 0; }
// The noun has exec but no help, so broken_cmds returns null at start-up and the verb never enters
// the model.
cli_minor_cmd broken_nouns[] = {{"half", 0, nullptr, nullptr, broken_exec, nullptr, nullptr}};
cli_major_cmd broken_cmd = {"broken", 0, 1, nullptr, broken_nouns, nullptr, nullptr, nullptr,
                            nullptr};
cli_major_node *broken_cmds(void) { return cli_create_major(&broken_cmd); }

TEST(Registration, BrokenGroupIsUnavailableAtRunTime) {
  std::string dir = (std::filesystem::temp_directory_path() / "corvex_model_XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  // static, so the pointer handed to host_set stays valid; dir lives until host_set(nullptr)
  // below.
  static host_ops ops{};
  ops.root = dir.c_str();
  host_set(&ops);  // the run's log goes below dir, never to the real /opt
  // The broken group beside the system help group; the 2 passed to cli_main_with is this table's
  // length.
  const cli_reg_entry table[] = {{broken_cmds, CLI_TYPE_CTRL}, {sys_help_cmds, CLI_TYPE_SYS}};
  char w0[] = "corvexcli", w1[] = "c0", w2[] = "broken", w3[] = "half";
  // A trailing null pointer as in main's argv; argc 4 does not count it.
  char *argv[] = {w0, w1, w2, w3, nullptr};
  CaptureStdout();
  int status = cli_main_with(4, argv, table, 2);
  std::string out = GetCapturedStdout();
  // In JSON mode the message keeps off standard output.
  char w4[] = "j";
  char *json_argv[] = {w0, w1, w2, w3, w4, nullptr};
  CaptureStdout();
  testing::internal::CaptureStderr();
  int json_status = cli_main_with(5, json_argv, table, 2);
  std::string json_out = GetCapturedStdout();
  std::string json_err = testing::internal::GetCapturedStderr();
  host_set(nullptr);
  std::filesystem::remove_all(dir);
  // With the group dropped, "broken half" is treated as unsupported, and both runs end with the
  // same status.
  EXPECT_EQ(status, 253);
  // After the banner, before the command's status.
  size_t msg = out.find(std::string(110, '=') + "\nThe minor command [half] are not completely registered.\n");
  EXPECT_NE(msg, std::string::npos) << out;
  EXPECT_LT(msg, out.find("Status Code"));
  EXPECT_NE(out.find("Description = Unsupported command."), std::string::npos);
  EXPECT_NE(out.find("Run corvexcli help to list all commands."), std::string::npos);
  EXPECT_EQ(json_status, 253);
  // The message, then the refusal's usage text: both off the document.
  EXPECT_EQ(json_err.rfind("The minor command [half] are not completely registered.\n"
                           "Run corvexcli help to list all commands.\n",
                           0),
            0u)
      << json_err;
  // The JSON document starts with '{' and carries neither the usage text nor the registration
  // message.
  EXPECT_EQ(json_out.find("Run corvexcli help"), std::string::npos);
  EXPECT_EQ(json_out.find("registered"), std::string::npos);
  EXPECT_EQ(json_out.rfind("{", 0), 0u) << json_out;
}

// Two runs in one process (as a fuzz target makes them): the static rows
// keep nothing of the first run's words, whose storage is gone by then.
std::string g_seen;
// One 16-byte string row with default text "dflt"; it is a static shared by both runs below.
cli_param echo_rows[] = {row("name", 0, 16, "dflt")};
int echo_exec(cli_minor_node *node, cli_type_node *) {
  cli_param *p = node->params;
  // Records the row's value (null shown as "<null>") and whether the word was given, at the moment
  // the handler runs.
  g_seen = std::string(p->value != nullptr ? p->value : "<null>") + (p->given != 0 ? " given" : "");
  return 0;
}
cli_minor_cmd echo_nouns[] = {{"echo", 1, echo_rows, help_minor, echo_exec, nullptr, nullptr}};
cli_major_cmd echo_cmd = {"probe", 0, 1, nullptr, echo_nouns, nullptr, nullptr, nullptr, nullptr};
cli_major_node *echo_cmds(void) { return cli_create_major(&echo_cmd); }

TEST(Registration, RunsInOneProcessShareNoWords) {
  std::string dir = (std::filesystem::temp_directory_path() / "corvex_model_XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  static host_ops ops{};
  ops.root = dir.c_str();
  host_set(&ops);
  const cli_reg_entry table[] = {{echo_cmds, CLI_TYPE_CTRL}};
  {
    std::vector<std::string> words = {"corvexcli", "c0", "probe", "echo", "name=first"};
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    CaptureStdout();
    cli_main_with(5, argv.data(), table, 1);
    GetCapturedStdout();
    // The words die with the first run.
    for (std::string &w : words) w.assign(w.size(), 'X');
  }
  // After the run the static row holds no value and no given flag.
  EXPECT_EQ(echo_rows[0].value, nullptr);
  EXPECT_EQ(echo_rows[0].given, 0);
  EXPECT_EQ(g_seen, "first given");
  std::vector<std::string> words = {"corvexcli", "c0", "probe", "echo"};
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  CaptureStdout();
  // The second run has no name word and still succeeds, seeing no value rather than the first
  // run's text.
  EXPECT_EQ(cli_main_with(4, argv.data(), table, 1), 0);
  GetCapturedStdout();
  host_set(nullptr);
  std::filesystem::remove_all(dir);
  // As in a first run without the word: no value, the handler takes the
  // default.
  EXPECT_EQ(g_seen, "<null>");
}

TEST(HelpSlots, SetParamsEchoesGivenAndDefaultValues) {
  // Row sw gets a value as if typed; level keeps only its default "5".
  cli_param rows[] = {row("sw", 0, 4, "off"), row("level", 4, 4, "5")};
  cli_minor_cmd noun[] = {{"n", 2, rows, help_minor, exec_minor, cli_print_set_params, nullptr}};
  cli_major_cmd cmd = {"v", 0, 1, nullptr, noun, nullptr, nullptr, nullptr, nullptr};
  cli_major_node *node = cli_create_major(&cmd);
  ASSERT_NE(node, nullptr);
  cli_minor_node *m = node->minors;
  char on[] = "on";
  // Set directly after creation, as word matching would set them.
  rows[0].value = on;
  rows[0].given = 1;
  std::string rule(110, '-');
  CaptureStdout();
  EXPECT_EQ(cli_print_set_params(m), 0);
  EXPECT_EQ(GetCapturedStdout(),
            rule + "\nUser assign sw : on\nDefault set level : 5\n" + rule + "\n");
  // With ret holding a failure status the printer prints nothing.
  m->ret = -65541;
  CaptureStdout();
  cli_print_set_params(m);
  EXPECT_EQ(GetCapturedStdout(), "");
  cli_free_major(node);
}

}  // namespace

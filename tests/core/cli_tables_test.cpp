// The registered command model: every verb and noun in table order with its
// slots, rows that fit their parameter blocks, and usage lines that start
// with the run's tool name.
#include <ctype.h>
#include <gtest/gtest.h>
#include <string.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_prompt.h"
#include "commands/array/array_cmds.h"
#include "commands/commands.h"
#include "commands/ctrl/ctrl_cmds.h"
#include "commands/pd/pd_cmds.h"
#include "tables_registry.h"

namespace {

// One expected registration row. The type field indexes the per-type arrays. The nouns field is
// built by NOUN_WORD from a family list, so it always ends in a blank or is empty. When own_slots
// is true the verb must have both help and exec; when false it must have neither.
struct expected_verb {
  uint32_t type;
  const char *verb;
  const char *nouns;  // in table order, blank-separated
  bool own_slots;     // the verb has help and exec of its own
};

// The nouns of a family list, in its order, blank-separated.
#define NOUN_WORD(shape, name, ...) name " "

// The registration table, verb by verb, its nouns from the family lists.
const expected_verb k_verbs[] = {
    {CLI_TYPE_CTRL, "create", CTRL_CREATE_ROWS(NOUN_WORD), false},
    {CLI_TYPE_CTRL, "set", CTRL_SET_ROWS(NOUN_WORD), true},
    {CLI_TYPE_CTRL, "clear", CTRL_CLEAR_ROWS(NOUN_WORD), false},
    {CLI_TYPE_CTRL, "import", CTRL_IMPORT_ROWS(NOUN_WORD), false},
    {CLI_TYPE_CTRL, "reset", CTRL_RESET_ROWS(NOUN_WORD), false},
    {CLI_TYPE_CTRL, "update", CTRL_UPDATE_ROWS(NOUN_WORD), false},
    {CLI_TYPE_CTRL, "active", CTRL_ACTIVE_ROWS(NOUN_WORD), false},
    {CLI_TYPE_CTRL, "show", CTRL_SHOW_ROWS(NOUN_WORD), false},
    {CLI_TYPE_CTRL, "get", CTRL_GET_ROWS(NOUN_WORD), false},
    {CLI_TYPE_CTRL, "start", CTRL_START_ROWS(NOUN_WORD), false},
    {CLI_TYPE_CTRL, "stop", CTRL_STOP_ROWS(NOUN_WORD), false},
    {CLI_TYPE_RG, "show", RG_SHOW_ROWS(NOUN_WORD), true},
    {CLI_TYPE_RG, "set", RG_SET_ROWS(NOUN_WORD), false},
    {CLI_TYPE_VD, "delete", VD_DELETE_ROWS(NOUN_WORD), true},
    {CLI_TYPE_VD, "show", VD_SHOW_ROWS(NOUN_WORD), true},
    {CLI_TYPE_VD, "set", VD_SET_ROWS(NOUN_WORD), false},
    {CLI_TYPE_VD, "expand", "", true},
    {CLI_TYPE_VD, "start", VD_START_ROWS(NOUN_WORD), false},
    {CLI_TYPE_VD, "stop", VD_STOP_ROWS(NOUN_WORD), false},
    {CLI_TYPE_VD, "clear", VD_CLEAR_ROWS(NOUN_WORD), false},
    {CLI_TYPE_ENCL, "show", ENC_SHOW_ROWS(NOUN_WORD), false},
    {CLI_TYPE_SLOT, "set", PD_SET_ROWS(NOUN_WORD), false},
    {CLI_TYPE_SLOT, "active", PD_ACTIVE_ROWS(NOUN_WORD), false},
    {CLI_TYPE_SLOT, "show", PD_SHOW_ROWS(NOUN_WORD), true},
    {CLI_TYPE_SLOT, "start", PD_START_ROWS(NOUN_WORD), false},
    {CLI_TYPE_SLOT, "stop", PD_STOP_ROWS(NOUN_WORD), false},
    {CLI_TYPE_SLOT, "passthru", PD_PASSTHRU_ROWS(NOUN_WORD), false},
    {CLI_TYPE_SLOT, "update", PD_UPDATE_ROWS(NOUN_WORD), false},
    {CLI_TYPE_SLOT, "clear", PD_CLEAR_ROWS(NOUN_WORD), false},
    {CLI_TYPE_SCAP, "show", SCAP_SHOW_ROWS(NOUN_WORD), false},
    {CLI_TYPE_SCAP, "set", SCAP_SET_ROWS(NOUN_WORD), false},
    {CLI_TYPE_SYS, "show", SYS_SHOW_ROWS(NOUN_WORD), false},
    {CLI_TYPE_SYS, "-h", "", true},
    {CLI_TYPE_SYS, "--help", "", true},
    {CLI_TYPE_SYS, "help", "", true},
};
#undef NOUN_WORD

// Parameter block length (param_len) of every command whose rows store.
const std::map<std::string, int> k_block_len = {
    {"c set", 4}, {"c set ehsp", 4}, {"c set precopy", 4}, {"c set bgrate", 4},
    {"c set ccheck", 12}, {"c set patrolread", 12}, {"c set copyback", 4},
    {"c set smart_polling", 8}, {"c set bootwithpinnedcache", 4}, {"c set slowdrive", 16},
    {"c set kickdrive", 16}, {"c set repair", 4}, {"c set loglevel", 4}, {"c set drivefc", 4},
    {"c set dphstartmod", 8}, {"c set dha", 4}, {"c set quedepth", 12}, {"c set vdfc", 4},
    {"c set merge", 20}, {"c set vdmerge", 20}, {"c set tspfreq", 4}, {"c clear fncfg", 24},
    {"c import fncfg", 24}, {"c active fw", 4}, {"c create vd", 384}, {"c show vdmerge", 4},
    {"c get nandlog", 4}, {"c start patrolread", 12}, {"c start ccheck", 12},
    {"sc set learn", 8}, {"sc set alarm", 4}, {"rg show pdarray", 12}, {"rg set pdcache", 8},
    {"vd delete", 8}, {"vd show pdarray", 12}, {"vd set wcache", 40}, {"vd set rcache", 40},
    {"vd set name", 40}, {"vd set access", 40}, {"vd set boot", 8}, {"vd set pdcache", 8},
    {"vd expand", 24}, {"vd start sanitize", 12}, {"vd start ccheck", 16}, {"s set phy", 16},
    {"s set phy_cfg", 16}, {"s set hspslot", 16}, {"s set pdcache", 12}, {"s set hotspare", 12},
    {"s set boot", 12}, {"s set online", 12}, {"s set offline", 12}, {"s set led", 12},
    {"s show bst", 24}, {"s start patrolread", 16}, {"s start sanitize", 16},
    {"s start erase", 24}, {"s stop erase", 24},
};

// Path word that follows the tool name in the usage lines of each type.
const char *const k_usage_path[CLI_TYPE_NUM] = {"cx", "cx:sc", "cx:vdx", "cx:rgx",
                                                "cx:ex", "cx:ex:sx", ""};
// Short word for each type, in the same index order as k_usage_path and per_type_count. It builds
// the command keys, such as "c set" or "vd show pdarray", that are looked up in k_block_len and
// shown in failure messages.
const char *const k_type_word[CLI_TYPE_NUM] = {"c", "sc", "vd", "rg", "e", "s", "sys"};

// Splits text on sep and drops empty pieces. The trailing blank from NOUN_WORD and an empty nouns
// string therefore add nothing: "a b " gives {"a","b"} and "" gives {}. For help text, empty lines
// between newlines are dropped the same way.
std::vector<std::string> split(const std::string &text, char sep) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, sep))
    if (!item.empty()) out.push_back(item);
  return out;
}

// Returns true when no character is uppercase, so digits, underscores and the empty string all
// pass. The cast to unsigned char keeps isupper defined for bytes above 127.
bool is_lower_word(const char *s) {
  for (; *s != '\0'; s++)
    if (isupper((unsigned char)*s)) return false;
  return true;
}

// Every row of a node, with the command it belongs to.
struct row_ref {
  // Key of the owning command: type word and verb, plus the noun for a noun's rows, matching the
  // k_block_len keys.
  std::string cmd;
  // Points into the registry's own list; the test does not own or free it.
  cli_param *row;
};

// Collects every parameter row of every verb and noun across all types, in list order. Each walk
// stops at param_num or at a null next, whichever comes first, so a list shorter than its count is
// never read past its end.
std::vector<row_ref> all_rows() {
  std::vector<row_ref> out;
  cli_root &root = tables_get().root;
  for (uint32_t t = 0; t < CLI_TYPE_NUM; t++) {
    for (cli_major_node *m = root.types[t]->majors; m != nullptr; m = m->next) {
      std::string verb = std::string(k_type_word[t]) + " " + m->name;
      cli_param *r = m->params;
      for (uint8_t i = 0; i < m->param_num && r != nullptr; i++, r = r->next)
        out.push_back({verb, r});
      for (cli_minor_node *n = m->minors; n != nullptr; n = n->next) {
        r = n->params;
        for (uint8_t i = 0; i < n->param_num && r != nullptr; i++, r = r->next)
          out.push_back({verb + " " + n->name, r});
      }
    }
  }
  return out;
}

TEST(CliTables, EveryGroupRegistersSilently) {
  tables_registry &r = tables_get();
  EXPECT_EQ(r.messages, "");
  // The streamed front() is evaluated only when the expectation fails, that is when failed is
  // non-empty, so it never reads an empty container.
  EXPECT_TRUE(r.failed.empty()) << "first failing table entry: " << r.failed.front();
}

TEST(CliTables, VerbsAndNounsInTableOrder) {
  cli_root &root = tables_get().root;
  // Requires one k_verbs row per registered verb before any walk. A verb added to the registry
  // without a row here stops the test at this point.
  ASSERT_EQ(sizeof(k_verbs) / sizeof(k_verbs[0]), static_cast<size_t>(CLI_REG_NUM));
  // Per type, the verbs in registration order.
  std::vector<const expected_verb *> per_type[CLI_TYPE_NUM];
  // Buckets rows by type while keeping table order, because each type's verbs hang on their own
  // linked list.
  for (const auto &v : k_verbs) per_type[v.type].push_back(&v);
  size_t nouns = 0, verbs = 0;
  for (uint32_t t = 0; t < CLI_TYPE_NUM; t++) {
    // m steps through the registered list in lockstep with the expected rows and is checked for
    // null before each use.
    cli_major_node *m = root.types[t]->majors;
    EXPECT_EQ(root.types[t]->major_num, per_type[t].size()) << k_type_word[t];
    for (const expected_verb *v : per_type[t]) {
      ASSERT_NE(m, nullptr) << k_type_word[t] << " " << v->verb;
      EXPECT_STREQ(m->name, v->verb);
      EXPECT_EQ(m->type, root.types[t]);
      std::vector<std::string> want = split(v->nouns, ' ');
      std::vector<std::string> got;
      // Each noun must link back to its verb and carry both help and exec, whatever its verb's
      // own_slots says.
      for (cli_minor_node *n = m->minors; n != nullptr; n = n->next) {
        got.push_back(n->name);
        EXPECT_EQ(n->major, m);
        EXPECT_NE(n->help, nullptr) << n->name;
        EXPECT_NE(n->exec, nullptr) << n->name;
      }
      EXPECT_EQ(got, want) << k_type_word[t] << " " << v->verb;
      EXPECT_EQ(m->minor_num, want.size());
      // Together with the check below, this pins both directions. Own slots need both pointers
      // set. Otherwise both must be null, which also catches a verb with only one of the two.
      EXPECT_EQ(m->help != nullptr && m->exec != nullptr, v->own_slots) << m->name;
      if (!v->own_slots) {
        EXPECT_TRUE(m->help == nullptr && m->exec == nullptr) << m->name;
      }
      nouns += got.size();
      verbs++;
      m = m->next;
    }
    // After the last expected verb the list must end; this catches extra registered verbs of the
    // type.
    EXPECT_EQ(m, nullptr) << "extra verb of type " << k_type_word[t];
  }
  // 35 is the number of k_verbs rows. The noun total is fixed here, so any change to a family list
  // must update it.
  EXPECT_EQ(verbs, 35u);
  EXPECT_EQ(nouns, 132u);
  // Per-type verb counts, given independently of k_verbs and in k_type_word order: c 11, sc 2, vd
  // 7, rg 2, e 1, s 8, sys 4.
  const uint8_t per_type_count[CLI_TYPE_NUM] = {11, 2, 7, 2, 1, 8, 4};
  for (uint32_t t = 0; t < CLI_TYPE_NUM; t++)
    EXPECT_EQ(root.types[t]->major_num, per_type_count[t]) << k_type_word[t];
}

TEST(CliTables, RowsFitTheirBlocksAndKinds) {
  for (const row_ref &ref : all_rows()) {
    const cli_param *row = ref.row;
    SCOPED_TRACE(ref.cmd + " " + row->name);
    ASSERT_NE(row->name, nullptr);
    EXPECT_TRUE(is_lower_word(row->name));
    EXPECT_LE(row->op_type, static_cast<uint32_t>(PARAM_OP_CUSTOM));
    EXPECT_GE(row->offset, 0);
    EXPECT_GE(row->width, 0);
    bool enumerated = row->op_type == PARAM_OP_ENUM8 || row->op_type == PARAM_OP_ENUM16 ||
                      row->op_type == PARAM_OP_ENUM32;
    if (enumerated) {
      // ASSERT rather than EXPECT, because the default check below indexes attr.
      ASSERT_TRUE(row->attr != nullptr && row->attr_num > 0);
    }
    for (uint32_t i = 0; row->attr != nullptr && i < row->attr_num; i++)
      EXPECT_TRUE(is_lower_word(row->attr[i].name)) << row->attr[i].name;
    // A default of a choice row is one of its words.
    if (enumerated && row->default_value != nullptr) {
      bool found = false;
      for (uint32_t i = 0; i < row->attr_num; i++)
        found = found || strcmp(row->attr[i].name, row->default_value) == 0;
      EXPECT_TRUE(found) << row->default_value;
    }
    // A custom row without a parser stores nothing, so it needs no block length.
    if (row->op_type == PARAM_OP_CUSTOM && row->parse == nullptr) continue;  // text only
    // noprompt rows must parse through param_confirm and carry a default. They are exempt from the
    // block check.
    if (strcmp(row->name, "noprompt") == 0) {
      EXPECT_EQ(row->parse, param_confirm);
      EXPECT_NE(row->default_value, nullptr);
      continue;
    }
    if (row->op_type == PARAM_OP_CUSTOM) {
      EXPECT_GT(row->width, 0);
    }
    // Every storing row's command must have a block length. ASSERT keeps the end iterator from
    // being dereferenced.
    auto len = k_block_len.find(ref.cmd);
    ASSERT_NE(len, k_block_len.end()) << "no block length for " << ref.cmd;
    // The row must end inside its command's block. For example, offset 4 and width 4 in "c set
    // smart_polling" (8) ends at 8 and fits, while width 8 would end at 12 and fail.
    EXPECT_LE(row->offset + row->width, len->second);
  }
}

TEST(CliTables, HiddenRowsHaveDefaultsAndStayOutOfHelp) {
  int hidden = 0;
  for (const row_ref &ref : all_rows()) {
    // Hidden rows are found by name only, in every verb and noun.
    if (strcmp(ref.row->name, "command_implicit_defaults") != 0) continue;
    hidden++;
    EXPECT_NE(ref.row->default_value, nullptr) << ref.cmd;
  }
  // Exactly ten hidden rows exist across all commands.
  EXPECT_EQ(hidden, 10);
  cli_root &root = tables_get().root;
  for (uint32_t t = 0; t < CLI_TYPE_NUM; t++)
    for (cli_major_node *m = root.types[t]->majors; m != nullptr; m = m->next) {
      EXPECT_EQ(tables_help_of(m).find("command_implicit_defaults"), std::string::npos);
      for (cli_minor_node *n = m->minors; n != nullptr; n = n->next)
        EXPECT_EQ(tables_help_of(n).find("command_implicit_defaults"), std::string::npos)
            << n->name;
    }
}

// Checks one help output: lines start with the tool name and the command's
// words, or continue an earlier line with four blanks; every parameter the
// user types is shown.
void check_usage(const std::string &text, uint32_t type, const std::string &verb,
                 const std::string &noun, const cli_param *rows, uint8_t row_num) {
  SCOPED_TRACE(std::string(k_type_word[type]) + " " + verb + " " + noun);
  ASSERT_FALSE(text.empty());
  // Each help output must end with a newline; back() is safe after the emptiness check.
  ASSERT_EQ(text.back(), '\n');
  // Expected start of the first line: tool name and a blank, the type's path word and a blank when
  // it has one, then the verb. For example, vd show gives "<tool> cx:vdx show" and sys show gives
  // "<tool> show".
  std::string head = std::string(TABLES_TOOL_NAME) + " ";
  if (*k_usage_path[type] != '\0') head += std::string(k_usage_path[type]) + " ";
  head += verb;
  std::vector<std::string> lines = split(text, '\n');
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].compare(0, head.size(), head), 0) << lines[0];
  if (!noun.empty()) {
    // The noun may appear anywhere in the first line after a blank, not necessarily directly after
    // the verb.
    EXPECT_NE(lines[0].find(" " + noun), std::string::npos) << lines[0];
  }
  // Each non-empty line either starts a usage with the tool name and a blank or continues the
  // previous one with four blanks.
  for (const std::string &line : lines)
    EXPECT_TRUE(line.compare(0, strlen(TABLES_TOOL_NAME) + 1, std::string(TABLES_TOOL_NAME) + " ") == 0 ||
                line.compare(0, 4, "    ") == 0)
        << line;
  const cli_param *r = rows;
  for (uint8_t i = 0; i < row_num && r != nullptr; i++, r = r->next) {
    std::string name = r->name;
    if (name == "command_implicit_defaults") continue;
    // Form each typed parameter takes in the text: noprompt and default as bare words, raid as
    // "raid(", and every other parameter as "name=".
    std::string shown = name == "noprompt" || name == "default" ? name
                        : name == "raid"                        ? "raid("
                                                                : name + "=";
    // Under a set verb, noprompt does not have to appear in the help text.
    if (name == "noprompt" && (verb == "set")) continue;  // asked, not shown
    EXPECT_NE(text.find(shown), std::string::npos) << shown;
  }
}

TEST(CliTables, UsageLinesStartWithTheRunsToolName) {
  cli_root &root = tables_get().root;
  for (uint32_t t = 0; t < CLI_TYPE_NUM; t++)
    for (cli_major_node *m = root.types[t]->majors; m != nullptr; m = m->next) {
      // Sys verbs without nouns are the help verbs, whose output is not a usage line.
      if (t == CLI_TYPE_SYS && m->minor_num == 0) continue;  // the help verbs
      // Only verbs with their own help produce a verb-level usage to check.
      if (m->help != nullptr)
        check_usage(tables_help_of(m), t, m->name, "", m->params, m->param_num);
      for (cli_minor_node *n = m->minors; n != nullptr; n = n->next) {
        std::string text = tables_help_of(n);
        // The help of vd set rcache and vd set name must be empty. Their usage lines are instead
        // looked for in the wcache help, each as "<tool> cx:vdx set <noun> ".
        if (t == CLI_TYPE_VD && strcmp(m->name, "set") == 0 &&
            (strcmp(n->name, "rcache") == 0 || strcmp(n->name, "name") == 0)) {
          // Covered by the wcache entry.
          EXPECT_EQ(text, "");
          text = tables_help_of(tables_find_minor(CLI_TYPE_VD, "set", "wcache"));
          EXPECT_NE(text.find(std::string(TABLES_TOOL_NAME) + " cx:vdx set " + n->name + " "),
                    std::string::npos);
          continue;
        }
        check_usage(text, t, m->name, n->name, n->params, n->param_num);
      }
    }
}

// Pins exact text for a few helps. create vd spans 14 non-empty lines and starts at offset 0 with
// its raid form. Its continuation lines begin with four blanks, and some lines keep a trailing
// blank before the newline.
TEST(CliTables, MultiLineUsages) {
  const std::string tool = TABLES_TOOL_NAME;
  EXPECT_EQ(tables_help_of(tables_find_minor(CLI_TYPE_VD, "set", "wcache")),
            tool + " cx:vdx set wcache mode={WB|WT|WBE}\n" + tool +
                " cx:vdx set rcache mode={No_Ahead|Ahead}\n" + tool + " cx:vdx set name val=x\n");
  std::string create = tables_help_of(tables_find_minor(CLI_TYPE_CTRL, "create", "vd"));
  // split drops empty lines, so this counts only non-empty lines.
  EXPECT_EQ(split(create, '\n').size(), 14u);
  EXPECT_EQ(create.find(tool + " cx create vd raid(0,1,5,10,6,50,60)\n"), 0u);
  EXPECT_NE(create.find("\n" + tool + " cx create vd rg=x size={x|max_left} \n"
                        "    [raid(0,1,5,10,6,50,60)] [name=x] \n"
                        "    [pdpersg=x] [susize=x] [wcache=(WB,WT,WBE)]\n"
                        "    [rcache=(No_Ahead, Ahead)] [init=(fast,front,background)] "
                        "[pdcache=(on|off|default)]\n"),
            std::string::npos);
  EXPECT_EQ(tables_help_of(tables_find_minor(CLI_TYPE_CTRL, "set", "slowdrive")),
            tool + " cx set slowdrive type={raid|rawdrive} [sw={on|off}] [ratio=x] "
                   "[media={ssd|hdd}] [susize={32|64|128|256|512|1024}] [l1=x] [l2=x] [l3=x] "
                   "[default]\n");
  // Sys commands have no path word, so the tool name is followed directly by the verb.
  EXPECT_EQ(tables_help_of(tables_find_minor(CLI_TYPE_SYS, "show", "ctrlcount")),
            tool + " show ctrlcount\n");
  EXPECT_EQ(tables_help_of(tables_find_minor(CLI_TYPE_CTRL, "show", "status")),
            tool + " cx show status\n");
}

}  // namespace

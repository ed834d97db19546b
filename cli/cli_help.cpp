/*
 * Prints the tool's help. The general usage is a fixed table built from two static word-and-text
 * lists. The listings walk the command tree from the root's types, through each type's verbs
 * (majors), to each verb's nouns (minors), calling each node's own help function where one is set.
 * A help slot that prints nothing and a slot that echoes a setting command's values complete the
 * set.
 */
#include "cli/cli_help.h"

#include <stdio.h>

#include "cli/cli_model.h"
#include "cli/cli_out.h"

namespace {

// One row of the usage table: word is padded to 11 columns and text follows it.
struct help_line {
  const char *word;
  const char *text;
};

constexpr help_line verb_lines[] = {
    {"active", "Activates an object, such as a controller or device firmware"},
    {"clear", "Clears an object, such as port errors, logs, and foreign configurations"},
    {"create", "Creates an object. For example, create a virtual drive from physical drive or "
               "existing RAID group"},
    {"delete", "Deletes an object, such as a virtual drive"},
    {"expand", "Expands an object, such as virtual drive size"},
    {"get", "Obtains data, such as logs from the RAID controller card"},
    {"import", "Imports an object, such as a foreign configuration"},
    {"passthru", "Sends a pass-through command to physical drives through the RAID controller card"},
    {"reset", "Resets some configuration items"},
    {"set", "Sets values for attributes"},
    {"show", "Shows object information"},
    {"start", "Starts a task"},
    {"stop", "Stops a task"},
    {"update", "Updates a controller or drive firmware"},
};

constexpr help_line path_lines[] = {
    {"cx", "Specifies a controller"},
    {"vdx", "Specifies a virtual drive"},
    {"rgx", "Specifies a RAID group"},
    {"ex", "Specifies an enclosure"},
    {"sx", "Specifies a slot number or physical drive"},
    {"sc", "Specifies a supercapacitor"},
};

}  // namespace

// A null tool_name prints as empty text; the rule of 73 dashes spans the table's width.
void cli_print_usage(const char *tool_name) {
  const char *t = tool_name != nullptr ? tool_name : "";
  printf("Run %s help to list all commands.\n", t);
  printf("Press Enter during command input to list related commands. For example, %s c0:vd0 "
         "[enter].\n",
         t);
  printf("You can press Tab to automatically complete the commands. \n\n");
  printf("List of commands:\n\n");
  printf("Commands   Description\n");
  out_print_rule("-", 73);
  for (const help_line &l : verb_lines) printf("%-11s%s\n", l.word, l.text);
  for (const help_line &l : path_lines) printf("%-11s%s\n", l.word, l.text);
  printf("\nEnter j at the end of a command to display the command output is in JSON format\n\n");
}

// Nodes without a help function are skipped, so a verb with none still lists its nouns in
// linked-list order.
void cli_print_major_help(struct cli_major_node *node) {
  if (node == nullptr) return;
  if (node->help != nullptr) node->help(node);
  for (cli_minor_node *m = node->minors; m != nullptr; m = m->next) {
    if (m->help != nullptr) m->help(m);
  }
}

int cli_print_type_help(struct cli_type_node *type) {
  if (type == nullptr) return 0;
  for (cli_major_node *v = type->majors; v != nullptr; v = v->next) cli_print_major_help(v);
  return 0;
}

// Any verb climbs node->type->root to reach every type of the tool; the result is 0 even when a
// link is missing and nothing prints.
int cli_print_all_help(struct cli_major_node *node) {
  if (node == nullptr || node->type == nullptr || node->type->root == nullptr) return 0;
  cli_root *root = node->type->root;
  for (cli_type_node *t : root->types) cli_print_type_help(t);
  return 0;
}

int cli_help_none(struct cli_minor_node *node) {
  (void)node;
  return 0;
}

// Nothing prints when the command failed (ret nonzero) or has no parameters. At most param_num
// rows are walked, stopping early at a null next. For example, a row not given, with no value and
// a default of "64", prints "Default set <name> : 64".
int cli_print_set_params(struct cli_minor_node *node) {
  if (node == nullptr || node->params == nullptr || node->param_num == 0 || node->ret != 0) return 0;
  out_print_rule("-", 110);
  cli_param *row = node->params;
  for (uint8_t i = 0; i < node->param_num && row != nullptr; i++, row = row->next) {
    const char *value = row->value != nullptr ? row->value : row->default_value;
    printf("%s %s : %s\n", row->given ? "User assign" : "Default set", row->name,
           value != nullptr ? value : "");
  }
  out_print_rule("-", 110);
  return 0;
}

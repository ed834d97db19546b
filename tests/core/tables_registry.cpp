/*
 * Builds a command tree once per process from the program's registration table, under the test
 * tool name. It keeps what registration printed and which table entries failed, and frees the tree
 * at exit. Lookups walk a type's majors, then a major's minors, by exact name. Help text is taken
 * by calling a node's help slot while standard output is captured.
 */
#include "tables_registry.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli/cli_model.h"
#include "commands/commands.h"

static const char *const k_type_words[CLI_TYPE_NUM] = {"c", "sc", "vd", "rg", "e", "s", "sys"};

// Registered with atexit; each type's majors are freed one at a time, with next read first because
// freeing the node makes its link unusable.
static void tables_free(void) {
  tables_registry &r = tables_get();
  for (auto *type : r.root.types) {
    if (type == nullptr) continue;
    for (cli_major_node *m = type->majors; m != nullptr;) {
      cli_major_node *next = m->next;
      cli_free_major(m);
      m = next;
    }
    free(type);
  }
}

tables_registry &tables_get(void) {
  static tables_registry reg;
  static bool built = false;
  if (built) return reg;
  // built is set before registration runs, so a call made during registration gets the registry as
  // far as it is built and does not start a second build.
  built = true;
  reg.root.tool_name = TABLES_TOOL_NAME;
  for (uint32_t t = 0; t < CLI_TYPE_NUM; t++)
    reg.root.types[t] = cli_new_type_node(&reg.root, t, k_type_words[t], &reg.ops);
  // Standard output is flushed before the capture starts and again before it ends, so buffered
  // text lands on the correct side of the capture.
  fflush(stdout);
  testing::internal::CaptureStdout();
  for (uint32_t i = 0; i < CLI_REG_NUM; i++) {
    cli_major_node *node = cli_reg_table[i].reg();
    // A null node and a node that cli_add_major refuses both count as failures: the node is freed
    // here because the tree does not hold it, and its table index goes to failed.
    if (node == nullptr || cli_add_major(&reg.root, cli_reg_table[i].type_id, node) != 0) {
      cli_free_major(node);
      reg.failed.push_back(i);
    }
  }
  fflush(stdout);
  reg.messages = testing::internal::GetCapturedStdout();
  atexit(tables_free);
  return reg;
}

cli_major_node *tables_find_major(uint32_t type, const char *verb) {
  cli_type_node *t = tables_get().root.types[type];
  for (cli_major_node *m = t != nullptr ? t->majors : nullptr; m != nullptr; m = m->next)
    if (strcmp(m->name, verb) == 0) return m;
  return nullptr;
}

cli_minor_node *tables_find_minor(uint32_t type, const char *verb, const char *noun) {
  cli_major_node *m = tables_find_major(type, verb);
  for (cli_minor_node *n = m != nullptr ? m->minors : nullptr; n != nullptr; n = n->next)
    if (strcmp(n->name, noun) == 0) return n;
  return nullptr;
}

template <typename Node>
static std::string help_of(Node *node) {
  // A missing node or an empty help slot gives an empty string without starting a capture.
  if (node == nullptr || node->help == nullptr) return "";
  fflush(stdout);
  testing::internal::CaptureStdout();
  node->help(node);
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

std::string tables_help_of(cli_major_node *node) { return help_of(node); }
std::string tables_help_of(cli_minor_node *node) { return help_of(node); }

// The command model built from the real registration table, once per test
// process, under a run record whose tool name is not the program's.
#ifndef CORVEX_TESTS_CLI_TABLES_REGISTRY_H
#define CORVEX_TESTS_CLI_TABLES_REGISTRY_H

#include <stdint.h>

#include <string>
#include <vector>

#include "cli/cli_types.h"

#define TABLES_TOOL_NAME "tool-of-the-run"

struct tables_registry {
  cli_root root{};
  cli_type_ops ops{};
  std::string messages;           // what registration printed
  std::vector<uint32_t> failed;   // table indexes that gave no node
};

// Built on first use; freed at exit.
tables_registry &tables_get(void);

cli_major_node *tables_find_major(uint32_t type, const char *verb);
cli_minor_node *tables_find_minor(uint32_t type, const char *verb, const char *noun);

// Output of a help slot.
std::string tables_help_of(cli_major_node *node);
std::string tables_help_of(cli_minor_node *node);

#endif

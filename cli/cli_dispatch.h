// Dispatch of the command words to a verb or noun, and its execution once per
// id of the path's last element.
#ifndef CORVEX_CLI_DISPATCH_H
#define CORVEX_CLI_DISPATCH_H

#include "cli/cli_types.h"

// Words as main left them (argv[0] the program name, argc of 2 or more).
int cli_dispatch(struct cli_root *root, int argc, char **argv);

int cli_exec_major(struct cli_major_node *node);
int cli_exec_minor(struct cli_minor_node *node);
int cli_exec_minor_once(struct cli_minor_node *node);

#endif

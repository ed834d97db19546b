#ifndef CORVEX_CLI_MAIN_H
#define CORVEX_CLI_MAIN_H

#include <stddef.h>

#include "cli/cli_types.h"

// The whole run of one invocation; returns the process exit status.
int cli_main(int argc, char **argv);

// The registration list of the command families, which keep it; count is
// set to its length. The core reaches the commands only through this.
const struct cli_reg_entry *cli_commands(size_t *count);

// The same run over another registration table. Test programs use it to add
// commands of their own; the product always runs cli_commands().
int cli_main_with(int argc, char **argv, const struct cli_reg_entry *table, size_t count);

// Exit status of a result code: the code modulo 256, but 1 for a failure
// whose remainder is 0, so that a failure never exits 0.
int cli_exit_status(int result);

#endif

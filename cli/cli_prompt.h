// Confirmation prompt of destructive commands.
#ifndef CORVEX_CLI_PROMPT_H
#define CORVEX_CLI_PROMPT_H

#include "cli/cli_types.h"

// Store function of "noprompt" rows: asks the row's value text as the
// question. 0 confirmed, -65546 refused, -22 when the answer cannot be logged.
int param_confirm(struct cli_param *row, void *block);

#endif

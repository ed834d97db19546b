// The drive's clear verb: cx:ex:sx clear phyerror.
#include "cli/cli_model.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/pd/pd_cmds.h"

static const struct cli_minor_cmd pd_clear_minors[] = {PD_CLEAR_ROWS(CMD_TABLE)};

static const struct cli_major_cmd pd_clear_record = cmd_major("clear", pd_clear_minors);

struct cli_major_node *pd_clear_cmds(void) { return cli_create_major(&pd_clear_record); }

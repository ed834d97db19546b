// The controller's stop verb: cx stop patrolread, ccheck.
#include "cli/cli_model.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/ctrl/ctrl_cmds.h"

static const struct cli_minor_cmd ctrl_stop_minors[] = {CTRL_STOP_ROWS(CMD_TABLE)};

static const struct cli_major_cmd ctrl_stop_record = cmd_major("stop", ctrl_stop_minors);

struct cli_major_node *ctrl_stop_cmds(void) { return cli_create_major(&ctrl_stop_record); }

// The controller's clear verb: cx clear fncfg.
#include "cli/cli_model.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/ctrl/ctrl_cmds.h"

// All ones names every foreign configuration.
static struct cli_param ctrl_clear_fncfg_params[] = {
    row_num("guid", PARAM_OP_HEX64, 0, "0xffffffffffffffff"),
};
CMD_USAGE(ctrl_clear_fncfg_help, "%s cx clear fncfg [guid=0xyyy]\n")

static const struct cli_minor_cmd ctrl_clear_minors[] = {CTRL_CLEAR_ROWS(CMD_TABLE)};

static const struct cli_major_cmd ctrl_clear_record = cmd_major("clear", ctrl_clear_minors);

struct cli_major_node *ctrl_clear_cmds(void) { return cli_create_major(&ctrl_clear_record); }

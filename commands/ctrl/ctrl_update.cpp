// The controller's update verb: cx update fw.
#include "cli/cli_model.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/ctrl/ctrl_cmds.h"

// file has no default, so the command cannot run without it.
static struct cli_param ctrl_update_fw_params[] = {
    row_text("file", CMD_REQUIRED),
};
CMD_USAGE(ctrl_update_fw_help, "%s cx update fw file=x\n")

static const struct cli_minor_cmd ctrl_update_minors[] = {CTRL_UPDATE_ROWS(CMD_TABLE)};

static const struct cli_major_cmd ctrl_update_record = cmd_major("update", ctrl_update_minors);

// Builds the "update" major node from CTRL_UPDATE_ROWS each time it is called.
struct cli_major_node *ctrl_update_cmds(void) { return cli_create_major(&ctrl_update_record); }

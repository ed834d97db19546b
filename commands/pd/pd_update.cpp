// The drive's update verb: cx:ex:sx update fw.
#include "cli/cli_model.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/pd/pd_cmds.h"

// The file path is required and has no default.
static struct cli_param pd_update_fw_params[] = {
    row_text("file", CMD_REQUIRED),
};
CMD_USAGE(pd_update_fw_help, "%s cx:ex:sx update fw file=filepath\n")

static const struct cli_minor_cmd pd_update_minors[] = {PD_UPDATE_ROWS(CMD_TABLE)};

static const struct cli_major_cmd pd_update_record = cmd_major("update", pd_update_minors);

// Builds the update node with its one minor, fw, from PD_UPDATE_ROWS.
struct cli_major_node *pd_update_cmds(void) { return cli_create_major(&pd_update_record); }

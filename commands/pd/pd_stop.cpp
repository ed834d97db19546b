// The drive's stop verb: cx:ex:sx stop patrolread, erase.
#include "cli/cli_model.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/pd/pd_cmds.h"

// This mirrors the hidden row of start erase, but with "off", so stop erase sends the same
// operation byte at offset 8 with the other value.
static struct cli_param pd_stop_erase_params[] = {
    row_hidden(PARAM_OP_ENUM8, 8, cmd_attr_erase_op, "off"),
};

static const struct cli_minor_cmd pd_stop_minors[] = {PD_STOP_ROWS(CMD_TABLE)};

static const struct cli_major_cmd pd_stop_record = cmd_major("stop", pd_stop_minors);

struct cli_major_node *pd_stop_cmds(void) { return cli_create_major(&pd_stop_record); }

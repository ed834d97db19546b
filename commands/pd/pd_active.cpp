// The drive's active verb: cx:ex:sx active fw.
#include "cli/cli_model.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/pd/pd_cmds.h"

static const struct cli_minor_cmd pd_active_minors[] = {PD_ACTIVE_ROWS(CMD_TABLE)};

static const struct cli_major_cmd pd_active_record = cmd_major("active", pd_active_minors);

struct cli_major_node *pd_active_cmds(void) { return cli_create_major(&pd_active_record); }

// The virtual drive's stop verb: cx:vdx stop sanitize, ccheck.
#include "cli/cli_model.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/array/array_cmds.h"

static const struct cli_minor_cmd vd_stop_minors[] = {VD_STOP_ROWS(CMD_TABLE)};

static const struct cli_major_cmd vd_stop_record = cmd_major("stop", vd_stop_minors);

struct cli_major_node *vd_stop_cmds(void) { return cli_create_major(&vd_stop_record); }

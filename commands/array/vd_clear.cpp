// The virtual drive's clear verb: cx:vdx clear name.
#include "cli/cli_model.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/array/array_cmds.h"

static const struct cli_minor_cmd vd_clear_minors[] = {VD_CLEAR_ROWS(CMD_TABLE)};

static const struct cli_major_cmd vd_clear_record = cmd_major("clear", vd_clear_minors);

struct cli_major_node *vd_clear_cmds(void) { return cli_create_major(&vd_clear_record); }

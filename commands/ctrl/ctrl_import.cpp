// The controller's import verb: cx import fncfg.
#include "cli/cli_model.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/ctrl/ctrl_cmds.h"

// All ones names every foreign configuration.
static struct cli_param ctrl_import_fncfg_params[] = {
    row_num("guid", PARAM_OP_HEX64, 0, "0xffffffffffffffff"),
};
CMD_USAGE(ctrl_import_fncfg_help, "%s cx import fncfg [guid=0xyyy]\n")

static const struct cli_minor_cmd ctrl_import_minors[] = {CTRL_IMPORT_ROWS(CMD_TABLE)};

static const struct cli_major_cmd ctrl_import_record = cmd_major("import", ctrl_import_minors);

struct cli_major_node *ctrl_import_cmds(void) { return cli_create_major(&ctrl_import_record); }

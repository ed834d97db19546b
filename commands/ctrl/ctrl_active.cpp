// The controller's active verb: cx active fw.
#include "cli/cli_model.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/ctrl/ctrl_cmds.h"

// Words accepted for type and the value each stores: cold stores 0, hot stores 1.
static constexpr struct param_attr ctrl_active_fw_type_attr[] = {{"cold", 0}, {"hot", 1}};
// The type row writes its 8-bit choice at offset 3 of the 4-byte request that the ACTIVE row list
// gives, and cold is used when the row is omitted.
static struct cli_param ctrl_active_fw_params[] = {
    row_enum("type", PARAM_OP_ENUM8, 3, ctrl_active_fw_type_attr, "cold"),
};
CMD_USAGE(ctrl_active_fw_help, "%s cx active fw [type={cold|hot}]\n")

static const struct cli_minor_cmd ctrl_active_minors[] = {CTRL_ACTIVE_ROWS(CMD_TABLE)};

static const struct cli_major_cmd ctrl_active_record = cmd_major("active", ctrl_active_minors);

struct cli_major_node *ctrl_active_cmds(void) { return cli_create_major(&ctrl_active_record); }

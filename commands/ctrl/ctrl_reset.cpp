// The controller's reset verb: cx reset defaultconfig.
#include "cli/cli_model.h"
#include "cli/cli_prompt.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/ctrl/ctrl_cmds.h"

// The only row, noprompt, is stored by param_confirm, which is given the reset warning as its
// text.
static struct cli_param ctrl_reset_defaultconfig_params[] = {
    row_custom("noprompt", param_confirm, 0, 0,
               "config resetting?\n[Warning] This will reset user configuration."),
};
CMD_USAGE(ctrl_reset_defaultconfig_help, "%s cx reset defaultconfig [noprompt]\n")

static const struct cli_minor_cmd ctrl_reset_minors[] = {CTRL_RESET_ROWS(CMD_TABLE)};

// The reset verb has no rows of its own; its nouns all come from the minor table built by
// CTRL_RESET_ROWS.
static const struct cli_major_cmd ctrl_reset_record = cmd_major("reset", ctrl_reset_minors);

struct cli_major_node *ctrl_reset_cmds(void) { return cli_create_major(&ctrl_reset_record); }

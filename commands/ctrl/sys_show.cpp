// The host's show verb: show ctrlcount, log, allctrl (no object word).
#include "cli/cli_model.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/ctrl/ctrl_cmds.h"

// Read by the handler by name; a missing timezone keeps the host's zone.
static struct cli_param sys_show_log_params[] = {
    row_text("path", CMD_REQUIRED),
    row_text("out_file", CMD_REQUIRED),
    row_text("timezone", "0"),
};
CMD_USAGE(sys_show_log_help, "%s show log path=x out_file=x [timezone=+xxxx|-xxxx]\n")

static const struct cli_minor_cmd sys_show_minors[] = {SYS_SHOW_ROWS(CMD_TABLE)};

static const struct cli_major_cmd sys_show_record = cmd_major("show", sys_show_minors);

struct cli_major_node *sys_show_cmds(void) { return cli_create_major(&sys_show_record); }

// The controller's start verb: cx start patrolread, ccheck, repair.
#include "cli/cli_model.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/ctrl/ctrl_cmds.h"
#include "commands/ctrl/ctrl_params.h"

// Each store instance gets its own mask bit (0x1, 0x2, 0x4, 0x8), so every parameter is recorded
// under a distinct bit. Unset parameters fall back to the default text in the last argument.
static struct cli_param ctrl_start_patrolread_params[] = {
    row_custom("period", ctrl_bgtask_store<CTRL_BGTASK_START, 0x1, false, cmd_read_period>, 1, 1,
               "0"),
    row_custom("rate", ctrl_bgtask_store<CTRL_BGTASK_START, 0x2, false, cmd_read_choice>, 1, 2,
               cmd_attr_rate, "low"),
    row_custom("drivenum", ctrl_bgtask_store<CTRL_BGTASK_START, 0x4, false, cmd_read_drivenum>,
               1, 3, "0"),
    row_custom("delay", ctrl_bgtask_store<CTRL_BGTASK_START, 0x8, false, cmd_read_delay>, 4, 4,
               "0"),
};
// Same bits and defaults as the patrolread table, with two differences: period is read with
// cmd_read_u8 instead of cmd_read_period, and bit 0x4 carries the on/off repair choice (default
// "off") instead of drivenum.
static struct cli_param ctrl_start_ccheck_params[] = {
    row_custom("period", ctrl_bgtask_store<CTRL_BGTASK_START, 0x1, false, cmd_read_u8>, 1, 1,
               "0"),
    row_custom("rate", ctrl_bgtask_store<CTRL_BGTASK_START, 0x2, false, cmd_read_choice>, 1, 2,
               cmd_attr_rate, "low"),
    row_custom("repair", ctrl_bgtask_store<CTRL_BGTASK_START, 0x4, false, cmd_read_choice>, 1, 3,
               ctrl_attr_ccheck_repair, "off"),
    row_custom("delay", ctrl_bgtask_store<CTRL_BGTASK_START, 0x8, false, cmd_read_delay>, 4, 4,
               "0"),
};
// Read by the handler by name; nothing goes into a block.
static struct cli_param ctrl_start_repair_params[] = {
    row_text("type", CMD_REQUIRED),
    row_text("vdid", "0"),
};
// The usage text lists delay first, although delay is the last row in each table. For repair, vdid
// is shown only with type=pinnedcache, but its row defaults to "0" for every type.
CMD_USAGE(ctrl_start_patrolread_help,
          "%s cx start patrolread [delay=x(h)] [period=x(day)] [rate={low|medium|high}] "
          "[drivenum=x]\n")
CMD_USAGE(ctrl_start_ccheck_help,
          "%s cx start ccheck [delay=x(h)] [period=x(day)] [rate={low|medium|high}] "
          "[repair={on|off}]\n")
CMD_USAGE(ctrl_start_repair_help,
          "%s cx start repair {type=writehole | type=pinnedcache vdid=x | type=restore | "
          "type=drop}\n")

static const struct cli_minor_cmd ctrl_start_minors[] = {CTRL_START_ROWS(CMD_TABLE)};

// The minor rows come from CTRL_START_ROWS expanded through CMD_TABLE, so the patrolread, ccheck
// and repair entries are defined by that macro, not in this file.
static const struct cli_major_cmd ctrl_start_record = cmd_major("start", ctrl_start_minors);

// Each call builds a fresh major node from the one static record.
struct cli_major_node *ctrl_start_cmds(void) { return cli_create_major(&ctrl_start_record); }

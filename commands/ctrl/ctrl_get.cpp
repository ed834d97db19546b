// The controller's get verb: cx get log, dump, nandlog.
#include "cli/cli_model.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/ctrl/ctrl_cmds.h"

// Each get verb has path= as its only required field; the exec functions in ctrl_get_files.cpp put
// the fetched files in that path's directory.
static struct cli_param ctrl_get_log_params[] = {
    row_text("path", CMD_REQUIRED),
};
// type= falls back to "flash"; a typed value is lowercased by the exec function, and anything
// other than flash or ram is rejected there.
static struct cli_param ctrl_get_dump_params[] = {
    row_text("path", CMD_REQUIRED),
    row_text("type", "flash"),
};
// 255 asks for every copy of the NAND log.
static struct cli_param ctrl_get_nandlog_params[] = {
    row_text("path", CMD_REQUIRED),
    row_num("id", PARAM_OP_UINT8, 0, "255", 0, 7),
};
CMD_USAGE(ctrl_get_log_help, "%s cx get log path=x\n")
CMD_USAGE(ctrl_get_dump_help, "%s cx get dump path=x [type={flash|ram}]\n")
CMD_USAGE(ctrl_get_nandlog_help, "%s cx get nandlog path=x [id=x]\n")

static const struct cli_minor_cmd ctrl_get_minors[] = {CTRL_GET_ROWS(CMD_TABLE)};

// The "get" major command carries the minors from CTRL_GET_ROWS.
static const struct cli_major_cmd ctrl_get_record = cmd_major("get", ctrl_get_minors);

// Hands the static record to cli_create_major to build the node.
struct cli_major_node *ctrl_get_cmds(void) { return cli_create_major(&ctrl_get_record); }

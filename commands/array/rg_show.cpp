// The RAID group's show verb: cx:rgx show and cx:rgx show pdarray.
#include "cli/cli_model.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/array/array_cmds.h"

// Kind byte 0 tells the shared member-drive handler it is a RAID group.
static struct cli_param rg_show_pdarray_params[] = {
    row_hidden(PARAM_OP_UINT8, 2, "0"),
};
CMD_MAJOR_USAGE(rg_show_help, "%s cx:rgx show\n")

static const struct cli_minor_cmd rg_show_minors[] = {RG_SHOW_ROWS(CMD_TABLE)};

static const struct cli_major_cmd rg_show_record =
    cmd_with_minors(cmd_with_req(cmd_major("show", rg_show_help, cmd_row_send_major, rg_show_print),
                                 CMD_KIND_READ, ADM_CMD_SHOW_RG_INFO, 4, CMD_OBJ_ID),
                    rg_show_minors);

struct cli_major_node *rg_show_cmds(void) { return cli_create_major(&rg_show_record); }

// The virtual drive's show verb: cx:vdx show and its nouns.
#include "cli/cli_model.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/array/array_cmds.h"

// Kind byte 1 tells the shared member-drive handler it is a virtual drive.
static struct cli_param vd_show_pdarray_params[] = {
    row_hidden(PARAM_OP_UINT8, 2, "1"),
};
CMD_MAJOR_USAGE(vd_show_help, "%s cx:vdx show\n")

static const struct cli_minor_cmd vd_show_minors[] = {VD_SHOW_ROWS(CMD_TABLE)};

// The verb alone reads the virtual drive's information.
static const struct cli_major_cmd vd_show_record = cmd_with_minors(
    cmd_with_req(cmd_major("show", vd_show_help, cmd_row_send_major, vd_show_print, vd_show_json),
                 CMD_KIND_READ, ADM_CMD_SHOW_VD_INFO, 4, CMD_OBJ_ID),
    vd_show_minors);

struct cli_major_node *vd_show_cmds(void) { return cli_create_major(&vd_show_record); }

// The virtual drive's expand verb: cx:vdx expand size=...
#include "cli/cli_model.h"
#include "cli/cli_param.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/array/array_cmds.h"

// New size in MB at offset 8; max_left is all ones.
static int vd_expand_parse_size(struct cli_param *row, void *block) {
  return param_parse_capacity(row, block);
}

static struct cli_param vd_expand_params[] = {
    row_custom("size", vd_expand_parse_size, 8, 8, CMD_REQUIRED),
};
CMD_MAJOR_USAGE(vd_expand_help, "%s cx:vdx expand size={x|max_left} (MB)\n")

static const struct cli_major_cmd vd_expand_record =
    cmd_with_params(cmd_with_req(cmd_major("expand", vd_expand_help, cmd_row_send_major),
                                 CMD_KIND_NODATA, ADM_CMD_EXPAND_VD_SIZE, 24, CMD_OBJ_ID),
                    vd_expand_params);

struct cli_major_node *vd_expand_cmds(void) { return cli_create_major(&vd_expand_record); }

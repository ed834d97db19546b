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

static const struct cli_minor_cmd vd_show_minors[] = {
    cmd_minor("pdarray", vd_show_pdarray_params, cmd_usage_vd, rgvd_show_pdarray_exec),
    cmd_minor("ccheck", cmd_usage_vd, vd_show_ccheck_exec, vd_show_ccheck_print),
    cmd_minor("inconsistent", cmd_usage_vd, vd_show_inconsistent_exec, vd_show_inconsistent_print),
    cmd_minor("sanitize", cmd_usage_vd, vd_show_sanitize_exec, vd_show_sanitize_print,
              vd_show_sanitize_json),
};

static const struct cli_major_cmd vd_show_record =
    cmd_with_minors(cmd_major("show", vd_show_help, vd_show_exec, vd_show_print, vd_show_json),
                    vd_show_minors);

struct cli_major_node *vd_show_cmds(void) { return cli_create_major(&vd_show_record); }

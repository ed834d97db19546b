// The virtual drive's delete verb: cx:vdx delete and cx:vdx delete pinnedcache.
#include "cli/cli_model.h"
#include "cli/cli_prompt.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/array/array_cmds.h"

// Maps each word to the byte stored at offset 4: default 0, no 1, yes 2; the help shows only yes
// and no, with default used when the word is left out.
static constexpr struct param_attr vd_delete_flushcache_attr[] = {
    {"default", 0}, {"no", 1}, {"yes", 2}};
// The question comes first: a refusal sends nothing.
static struct cli_param vd_delete_params[] = {
    row_custom("noprompt", param_confirm, 0, 0,
               "delete?\n[Warning] If the VD has an operating system, the operating system may "
               "be abnormal."),
    row_enum("flushcache", PARAM_OP_ENUM8, 4, vd_delete_flushcache_attr, "default"),
};
CMD_MAJOR_USAGE(vd_delete_help, "%s cx:vdx delete [noprompt] [flushcache={yes|no}]\n")

static const struct cli_minor_cmd vd_delete_minors[] = {VD_DELETE_ROWS(CMD_TABLE)};

// The request has no data phase, uses ADM_CMD_DELETE_VD and an 8-byte block addressed by the
// object id; the rows fill that block in list order, noprompt first.
static const struct cli_major_cmd vd_delete_record = cmd_with_minors(
    cmd_with_params(cmd_with_req(cmd_major("delete", vd_delete_help, vd_delete_exec),
                                 CMD_KIND_NODATA, ADM_CMD_DELETE_VD, 8, CMD_OBJ_ID),
                    vd_delete_params),
    vd_delete_minors);

// Builds the delete node, with pinnedcache and any other VD_DELETE_ROWS minors under it.
struct cli_major_node *vd_delete_cmds(void) { return cli_create_major(&vd_delete_record); }

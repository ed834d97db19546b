// The drive's show verb: cx:ex:sx show and its nouns.
#include "cli/cli_model.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/pd/pd_cmds.h"

// slba is a 64-bit start at offset 8 and num a 32-bit count at offset 16; when not typed, both
// stay 0.
static struct cli_param pd_show_bst_params[] = {
    row_num("slba", PARAM_OP_INT64, 8, "0"),
    row_num("num", PARAM_OP_UINT32, 16, "0"),
};
CMD_MAJOR_USAGE(pd_show_help, "%s cx:ex:sx show\n")
CMD_USAGE(pd_show_bst_help, "%s cx:ex:sx show bst [slba=x (start lba pos) num=x (query num)]\n")

static const struct cli_minor_cmd pd_show_minors[] = {PD_SHOW_ROWS(CMD_TABLE)};

// The verb alone reads the drive's information.
static const struct cli_major_cmd pd_show_record = cmd_with_minors(
    cmd_with_req(cmd_major("show", pd_show_help, cmd_row_send_major, pd_show_print, pd_show_json),
                 CMD_KIND_READ, ADM_CMD_SHOW_DISK, 8, CMD_OBJ_DRIVE),
    pd_show_minors);

// Builds the show node from the static record, whose own request reads the drive with an 8-byte
// parameter, so the verb alone works without a noun.
struct cli_major_node *pd_show_cmds(void) { return cli_create_major(&pd_show_record); }

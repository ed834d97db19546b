// The drive's show verb: cx:ex:sx show and its nouns.
#include "cli/cli_model.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/pd/pd_cmds.h"

static struct cli_param pd_show_bst_params[] = {
    row_num("slba", PARAM_OP_INT64, 8, "0"),
    row_num("num", PARAM_OP_UINT32, 16, "0"),
};
CMD_MAJOR_USAGE(pd_show_help, "%s cx:ex:sx show\n")
CMD_USAGE(pd_show_bst_help, "%s cx:ex:sx show bst [slba=x (start lba pos) num=x (query num)]\n")

static const struct cli_minor_cmd pd_show_minors[] = {
    cmd_minor("sanitize", cmd_usage_slot, pd_show_sanitize_exec),
    cmd_minor("erase", cmd_usage_slot, pd_show_erase_exec),
    cmd_minor("bst", pd_show_bst_params, pd_show_bst_help, pd_show_bst_exec),
    cmd_minor("smart", cmd_usage_slot, pd_show_smart_exec),
    cmd_minor("pdcache", cmd_usage_slot, pd_show_pdcache_exec),
    cmd_minor("patrolread", cmd_usage_slot, pd_show_patrolread_exec),
    cmd_minor("phyerror", cmd_usage_slot, pd_show_phyerror_exec),
    cmd_minor("driveerror", cmd_usage_slot, pd_show_driveerror_exec),
    cmd_minor("iocnt", cmd_usage_slot, pd_show_iocnt_exec),
};

static const struct cli_major_cmd pd_show_record =
    cmd_with_minors(cmd_major("show", pd_show_help, pd_show_exec, pd_show_print, pd_show_json), pd_show_minors);

struct cli_major_node *pd_show_cmds(void) { return cli_create_major(&pd_show_record); }

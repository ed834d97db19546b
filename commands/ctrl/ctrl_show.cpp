// The controller's show verb: cx show <noun>.
#include <string.h>
#include <strings.h>

#include "cli/cli_model.h"
#include "commands/cmd_store.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/ctrl/ctrl_cmds.h"

// "all" asks for every virtual drive, sent as 255; so 255 cannot name one.
static int ctrl_show_vdmerge_store_vd(struct cli_param *row, void *block) {
  uint64_t vd = 255;
  if (row->value == nullptr || strcasecmp(row->value, "all") != 0) {
    int rc = cmd_read_u8(row, &vd);
    if (rc != 0) return rc;
    if (vd == 255) return CLI_ERR(9);
  }
  cmd_store_le(block, row->offset, row->width, vd);
  return 0;
}

static struct cli_param ctrl_show_vdmerge_params[] = {
    row_custom("vd", ctrl_show_vdmerge_store_vd, 1, 0, "all"),
};
CMD_USAGE(ctrl_show_vdmerge_help, "%s cx show vdmerge [vd=x|all]\n")

static const struct cli_minor_cmd ctrl_show_minors[] = {
    cmd_minor("pdlist", cmd_usage_ctrl, ctrl_show_pdlist_exec, ctrl_show_pdlist_print,
              ctrl_show_pdlist_json),
    cmd_minor("vdlist", cmd_usage_ctrl, ctrl_show_vdlist_exec),
    cmd_minor("bgtask", cmd_usage_ctrl, ctrl_show_bgtask_exec),
    cmd_minor("hspslot", cmd_usage_ctrl, ctrl_show_hspslot_exec),
    cmd_minor("patrolread", cmd_usage_ctrl, ctrl_show_patrolread_exec),
    cmd_minor("rglist", cmd_usage_ctrl, ctrl_show_rglist_exec),
    cmd_minor("fncfg", cmd_usage_ctrl, ctrl_show_fncfg_exec),
    cmd_minor("bst", cmd_usage_ctrl, ctrl_show_bst_exec),
    cmd_minor("copyback", cmd_usage_ctrl, ctrl_show_copyback_exec),
    cmd_minor("precopy", cmd_usage_ctrl, ctrl_show_precopy_exec),
    cmd_minor("ehsp", cmd_usage_ctrl, ctrl_show_ehsp_exec),
    cmd_minor("bootwithpinnedcache", cmd_usage_ctrl, ctrl_show_bootwithpinnedcache_exec),
    cmd_minor("jbod", cmd_usage_ctrl, ctrl_show_jbod_exec),
    cmd_minor("ccheck", cmd_usage_ctrl, ctrl_show_ccheck_exec),
    cmd_minor("smart_polling", cmd_usage_ctrl, ctrl_show_smart_polling_exec),
    cmd_minor("phy_cfg", cmd_usage_ctrl, ctrl_show_phy_cfg_exec),
    cmd_minor("boot", cmd_usage_ctrl, ctrl_show_boot_exec),
    cmd_minor("status", cmd_usage_ctrl, ctrl_show_status_exec, ctrl_show_status_print,
              ctrl_show_status_json),
    cmd_minor("info", cmd_usage_ctrl, ctrl_show_info_exec, ctrl_show_info_print,
              ctrl_show_info_json),
    cmd_minor("elabel", cmd_usage_ctrl, ctrl_show_elabel_exec, ctrl_show_elabel_print),
    cmd_minor("queue", cmd_usage_ctrl, ctrl_show_queue_exec),
    cmd_minor("config", cmd_usage_ctrl, ctrl_show_config_exec),
    cmd_minor("pinnedcache", cmd_usage_ctrl, ctrl_show_pinnedcache_exec),
    cmd_minor("error", cmd_usage_ctrl, ctrl_show_error_exec, ctrl_show_error_print),
    cmd_minor("repair_policy", cmd_usage_ctrl, ctrl_show_repair_policy_exec),
    cmd_minor("repair_process", cmd_usage_ctrl, ctrl_show_repair_process_exec,
              ctrl_show_repair_process_print),
    cmd_minor("loglevel", cmd_usage_ctrl, ctrl_show_loglevel_exec),
    cmd_minor("adc", cmd_usage_ctrl, ctrl_show_adc_exec),
    cmd_minor("scaplearn", cmd_usage_ctrl, ctrl_show_scaplearn_exec, ctrl_show_scaplearn_print),
    cmd_minor("backupcap", cmd_usage_ctrl, ctrl_show_backupcap_exec, ctrl_show_backupcap_print),
    cmd_minor("fw_version", cmd_usage_ctrl, ctrl_show_fw_version_exec, ctrl_show_fw_version_print),
    cmd_minor("drivefc", cmd_usage_ctrl, ctrl_show_drivefc_exec),
    cmd_minor("slowdrive", cmd_usage_ctrl, ctrl_show_slowdrive_exec),
    cmd_minor("dphstartmod", cmd_usage_ctrl, ctrl_show_dphstartmod_exec),
    cmd_minor("dhacfg", cmd_usage_ctrl, ctrl_show_dhacfg_exec),
    cmd_minor("kickdrive", cmd_usage_ctrl, ctrl_show_kickdrive_exec),
    cmd_minor("quedepth", cmd_usage_ctrl, ctrl_show_quedepth_exec),
    cmd_minor("vdfc", cmd_usage_ctrl, ctrl_show_vdfc_exec),
    cmd_minor("merge", cmd_usage_ctrl, ctrl_show_merge_exec),
    cmd_minor("vdmerge", ctrl_show_vdmerge_params, ctrl_show_vdmerge_help,
              ctrl_show_vdmerge_exec),
    cmd_minor("tspfreq", cmd_usage_ctrl, ctrl_show_tspfreq_exec),
    cmd_minor("inactivefw", cmd_usage_ctrl, ctrl_show_inactivefw_exec, ctrl_show_inactivefw_print),
};

static const struct cli_major_cmd ctrl_show_record = cmd_major("show", ctrl_show_minors);

struct cli_major_node *ctrl_show_cmds(void) { return cli_create_major(&ctrl_show_record); }

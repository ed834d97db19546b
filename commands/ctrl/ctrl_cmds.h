// Handlers of the controller, super-capacitor and host commands.
#ifndef CORVEX_COMMANDS_CTRL_CMDS_H
#define CORVEX_COMMANDS_CTRL_CMDS_H

#include "cli/cli_types.h"

// Controller commands (object cx).
int ctrl_create_vd_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_create_vd_print(struct cli_minor_node *node);
int ctrl_set_ehsp_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_set_precopy_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_set_bgrate_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_set_ccheck_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_set_patrolread_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_set_copyback_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_set_smart_polling_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_set_bootwithpinnedcache_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_set_slowdrive_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_set_dump_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_set_kickdrive_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_set_repair_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_set_loglevel_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_set_drivefc_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_set_dphstartmod_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_set_dha_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_set_quedepth_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_set_vdfc_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_set_merge_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_set_vdmerge_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_set_tspfreq_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_clear_fncfg_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_import_fncfg_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_reset_defaultconfig_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_update_fw_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_active_fw_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_pdlist_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_vdlist_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_bgtask_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_hspslot_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_patrolread_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_rglist_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_fncfg_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_bst_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_copyback_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_precopy_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_ehsp_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_bootwithpinnedcache_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_jbod_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_ccheck_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_smart_polling_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_phy_cfg_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_boot_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_status_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_info_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_elabel_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_queue_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_config_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_pinnedcache_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_error_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_repair_policy_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_repair_process_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_loglevel_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_adc_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_scaplearn_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_backupcap_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_fw_version_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_drivefc_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_slowdrive_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_dphstartmod_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_dhacfg_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_kickdrive_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_quedepth_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_vdfc_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_merge_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_vdmerge_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_tspfreq_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_show_inactivefw_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_get_log_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_get_dump_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_get_nandlog_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_start_patrolread_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_start_ccheck_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_start_repair_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_stop_patrolread_exec(struct cli_minor_node *node, struct cli_type_node *type);
int ctrl_stop_ccheck_exec(struct cli_minor_node *node, struct cli_type_node *type);

// Super-capacitor commands (object cx:sc).
int scap_show_supercap_exec(struct cli_minor_node *node, struct cli_type_node *type);
int scap_show_selflearn_exec(struct cli_minor_node *node, struct cli_type_node *type);
int scap_set_alarm_exec(struct cli_minor_node *node, struct cli_type_node *type);
int scap_set_learn_exec(struct cli_minor_node *node, struct cli_type_node *type);

// Host commands (no object).
int sys_show_ctrlcount_exec(struct cli_minor_node *node, struct cli_type_node *type);
int sys_show_log_exec(struct cli_minor_node *node, struct cli_type_node *type);
int sys_show_allctrl_exec(struct cli_minor_node *node, struct cli_type_node *type);

// Text functions of the firmware version reports.
int ctrl_show_fw_version_print(struct cli_minor_node *node);
int ctrl_show_inactivefw_print(struct cli_minor_node *node);

// Text functions of the electronic label and capacitor readings.
int ctrl_show_elabel_print(struct cli_minor_node *node);
int ctrl_show_scaplearn_print(struct cli_minor_node *node);
int ctrl_show_backupcap_print(struct cli_minor_node *node);

// Output functions of the status, information, error, drive list and host
// controller list commands.
int ctrl_show_pdlist_print(struct cli_minor_node *node);
int ctrl_show_pdlist_json(struct cli_minor_node *node);
int ctrl_show_status_print(struct cli_minor_node *node);
int ctrl_show_status_json(struct cli_minor_node *node);
int ctrl_show_info_print(struct cli_minor_node *node);
int ctrl_show_info_json(struct cli_minor_node *node);
int ctrl_show_error_print(struct cli_minor_node *node);
int ctrl_show_repair_process_print(struct cli_minor_node *node);
int sys_show_ctrlcount_print(struct cli_minor_node *node);
int sys_show_allctrl_print(struct cli_minor_node *node);
int sys_show_allctrl_json(struct cli_minor_node *node);

// Appends name to the 128-byte list in buf, after a comma unless it is the
// first: 0 or the failing concatenation's code.
int ctrl_show_info_join_name(char *buf, const char *name, int not_first);

// Verbs that run without a noun.
int ctrl_set_exec(struct cli_major_node *node, struct cli_type_node *type);

#endif

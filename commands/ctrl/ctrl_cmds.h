// Command list of the controller (cx), super-capacitor (cx:sc) and host
// commands: one line per noun, in the order its verb lists them.
//
// To add a command, add its line (commands/cmd_row.h describes the
// fields):
//   X(SEND, "name", help, rows, kind, code, len, obj, print, json)  one request
//   X(LIST, "name", help, rows, pages, code, len, obj, print, json) paged read
//   X(NAMED, "name", help, rows, exec, kind, code, len, obj, print, json)
// The rows and a usage function with parameters live in the verb's file
// (ctrl_<verb>.cpp); print, json, exec and pages are declared from this
// list, so define them in a file of the command with this header included.
// Then answer the request in the simulator (sim/) and add an end-to-end test.
#ifndef CORVEX_COMMANDS_CTRL_CMDS_H
#define CORVEX_COMMANDS_CTRL_CMDS_H

#include "cli/cli_types.h"
#include "commands/cmd_row.h"
#include "lib/adm_cmd.h"

// clang-format off

// cx create <noun>
#define CTRL_CREATE_ROWS(X) \
  X(NAMED, "vd", ctrl_create_vd_help, ctrl_create_vd_params, ctrl_create_vd_exec, NODATA, ADM_CMD_CREATE_VD, 384, CTRL, ctrl_create_vd_print, CMD_NONE)

// cx set <noun>
#define CTRL_SET_ROWS(X) \
  X(SEND, "ehsp", ctrl_set_ehsp_help, ctrl_set_ehsp_params, NODATA, ADM_CMD_SET_EHSP_SW, 4, CTRL, cli_print_set_params, CMD_NONE) \
  X(SEND, "precopy", ctrl_set_precopy_help, ctrl_set_precopy_params, NODATA, ADM_CMD_SET_PRECOPY_SW, 4, CTRL, cli_print_set_params, CMD_NONE) \
  X(SEND, "bgrate", ctrl_set_bgrate_help, ctrl_set_bgrate_params, NODATA, ADM_CMD_SET_BGRATE, 4, CTRL, cli_print_set_params, CMD_NONE) \
  X(SEND, "ccheck", ctrl_set_ccheck_help, ctrl_set_ccheck_params, NODATA, ADM_CMD_SET_CONSIS_CHECK, 12, CTRL, CMD_NONE, CMD_NONE) \
  X(SEND, "patrolread", ctrl_set_patrolread_help, ctrl_set_patrolread_params, NODATA, ADM_CMD_SET_PATROLREAD, 12, CTRL, CMD_NONE, CMD_NONE) \
  X(SEND, "copyback", ctrl_set_copyback_help, ctrl_set_copyback_params, NODATA, ADM_CMD_SET_COPYBACK_SW, 4, CTRL, cli_print_set_params, CMD_NONE) \
  X(SEND, "smart_polling", ctrl_set_smart_polling_help, ctrl_set_smart_polling_params, NODATA, ADM_CMD_SET_SMART_POLLING, 8, CTRL, cli_print_set_params, CMD_NONE) \
  X(SEND, "bootwithpinnedcache", ctrl_set_bootwithpinnedcache_help, ctrl_set_bootwithpinnedcache_params, NODATA, ADM_CMD_SET_BOOT_PINNEDCACHE, 4, CTRL, CMD_NONE, CMD_NONE) \
  X(NAMED, "slowdrive", ctrl_set_slowdrive_help, ctrl_set_slowdrive_params, ctrl_set_slowdrive_exec, NODATA, ADM_CMD_SET_SLOWDISK_EX, 16, CTRL, CMD_NONE, CMD_NONE) \
  X(SEND, "dump", ctrl_set_dump_help, CMD_NO_ROWS, NODATA, ADM_CMD_SET_DUMP, 0, CTRL, CMD_NONE, CMD_NONE) \
  X(SEND, "kickdrive", ctrl_set_kickdrive_help, ctrl_set_kickdrive_params, NODATA, ADM_CMD_SET_KICK_DISK_CYCLE, 16, CTRL, CMD_NONE, CMD_NONE) \
  X(SEND, "repair", ctrl_set_repair_help, ctrl_set_repair_params, NODATA, ADM_CMD_USER_RECOVERY_SET_DEFAULT, 4, CTRL, CMD_NONE, CMD_NONE) \
  X(SEND, "loglevel", ctrl_set_loglevel_help, ctrl_set_loglevel_params, NODATA, ADM_CMD_SET_LOG_LEVEL, 4, CTRL, CMD_NONE, CMD_NONE) \
  X(SEND, "drivefc", ctrl_set_drivefc_help, ctrl_set_drivefc_params, NODATA, ADM_CMD_SET_DRIVER_FC, 4, CTRL, CMD_NONE, CMD_NONE) \
  X(SEND, "dphstartmod", ctrl_set_dphstartmod_help, ctrl_set_dphstartmod_params, NODATA, ADM_CMD_SET_DPH_START_MODE, 8, CTRL, ctrl_set_restart_notice_print, CMD_NONE) \
  X(SEND, "dha", ctrl_set_dha_help, ctrl_set_dha_params, NODATA, ADM_CMD_SET_DHA_SW, 4, CTRL, CMD_NONE, CMD_NONE) \
  X(SEND, "quedepth", ctrl_set_quedepth_help, ctrl_set_quedepth_params, NODATA, ADM_CMD_SET_QUEUE_DEPTH, 12, CTRL, ctrl_set_reboot_notice_print, CMD_NONE) \
  X(SEND, "vdfc", ctrl_set_vdfc_help, ctrl_set_vdfc_params, NODATA, ADM_CMD_SET_VD_FC, 4, CTRL, ctrl_set_restart_notice_print, CMD_NONE) \
  X(SEND, "merge", ctrl_set_merge_help, ctrl_set_merge_params, NODATA, ADM_CMD_SET_MERGE, 20, CTRL, CMD_NONE, CMD_NONE) \
  X(SEND, "vdmerge", ctrl_set_vdmerge_help, ctrl_set_vdmerge_params, NODATA, ADM_CMD_SET_VD_MERGE, 20, CTRL, CMD_NONE, CMD_NONE) \
  X(SEND, "tspfreq", ctrl_set_tspfreq_help, ctrl_set_tspfreq_params, NODATA, ADM_CMD_SET_TSP_FREQ, 4, CTRL, ctrl_set_restart_notice_print, CMD_NONE)

// cx clear, import, reset, update, active <noun>
#define CTRL_CLEAR_ROWS(X) \
  X(SEND, "fncfg", ctrl_clear_fncfg_help, ctrl_clear_fncfg_params, NODATA, ADM_CMD_CLEAR_FNCFG, 24, CTRL, ctrl_clear_fncfg_print, CMD_NONE)
// Each list macro takes a macro X and expands to one X call per noun. The same list therefore
// builds the verb's minor table through CMD_TABLE and the declarations through CMD_DECLARE at the
// end of this header. Import's only noun shares the name fncfg with the clear row above and with
// the show LIST row that pages through ADM_CMD_SHOW_FNCFGLIST. The function names carry their
// verb, so once every list is expanded into this one header they still name different functions.
// Import sends ADM_CMD_IMPORT_FNCFG with 24 bytes, the same length as clear, and prints through
// ctrl_import_fncfg_print with no JSON form.
#define CTRL_IMPORT_ROWS(X) \
  X(SEND, "fncfg", ctrl_import_fncfg_help, ctrl_import_fncfg_params, NODATA, ADM_CMD_IMPORT_FNCFG, 24, CTRL, ctrl_import_fncfg_print, CMD_NONE)
// Reset has one noun, defaultconfig, sent as ADM_CMD_RESET_DEFAULT_CFG with kind NODATA and a
// length of 0, and with its own parameter list, ctrl_reset_defaultconfig_params. It names neither
// a print nor a JSON function, so its line ends in CMD_NONE twice. Several set rows, by contrast,
// send 4 to 20 bytes and print through cli_print_set_params, ctrl_set_restart_notice_print or
// ctrl_set_reboot_notice_print.
#define CTRL_RESET_ROWS(X) \
  X(SEND, "defaultconfig", ctrl_reset_defaultconfig_help, ctrl_reset_defaultconfig_params, NODATA, ADM_CMD_RESET_DEFAULT_CFG, 0, CTRL, CMD_NONE, CMD_NONE)
// Update fw is a NAMED line, so ctrl_update_fw_exec is declared from it, and its definition must
// keep that exact name. Its kind is NONE and its length 0, the same as the get rows for log and
// dump, and it names no print or JSON function. The two fw nouns differ here: active fw uses
// NODATA with 4 bytes, update fw uses NONE with 0.
#define CTRL_UPDATE_ROWS(X) \
  X(NAMED, "fw", ctrl_update_fw_help, ctrl_update_fw_params, ctrl_update_fw_exec, NONE, ADM_CMD_UPDATE_FW, 0, CTRL, CMD_NONE, CMD_NONE)
// Active fw passes ctrl_active_fw_exec as its exec and sends ADM_CMD_ACTIVE_FW in a 4-byte
// request. The one row in ctrl_active.cpp, type, writes its 8-bit choice at byte 3 of those 4
// bytes. For example, type=hot stores 1 there, and leaving type out stores 0 for cold.
#define CTRL_ACTIVE_ROWS(X) \
  X(NAMED, "fw", ctrl_active_fw_help, ctrl_active_fw_params, ctrl_active_fw_exec, NODATA, ADM_CMD_ACTIVE_FW, 4, CTRL, CMD_NONE, CMD_NONE)

// cx show <noun>
#define CTRL_SHOW_ROWS(X) \
  X(LIST, "pdlist", cmd_usage_ctrl, CMD_NO_ROWS, ctrl_show_pdlist_pages, ADM_CMD_SHOW_PDLIST, 8, CTRL, ctrl_show_pdlist_print, ctrl_show_pdlist_json) \
  X(LIST, "vdlist", cmd_usage_ctrl, CMD_NO_ROWS, ctrl_show_vdlist_pages, ADM_CMD_SHOW_VDLIST, 8, CTRL, ctrl_show_vdlist_print, ctrl_show_vdlist_json) \
  X(SEND, "bgtask", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_SHOW_BGTASK, 0, CTRL, ctrl_show_bgtask_print, CMD_NONE) \
  X(SEND, "hspslot", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_SHOW_HOTSPARE_SLOT, 0, CTRL, ctrl_show_hspslot_print, CMD_NONE) \
  X(SEND, "patrolread", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_SHOW_PATROLREAD, 0, CTRL, ctrl_show_patrolread_print, CMD_NONE) \
  X(LIST, "rglist", cmd_usage_ctrl, CMD_NO_ROWS, ctrl_show_rglist_pages, ADM_CMD_SHOW_RGLIST, 8, CTRL, ctrl_show_rglist_print, CMD_NONE) \
  X(LIST, "fncfg", cmd_usage_ctrl, CMD_NO_ROWS, ctrl_show_fncfg_pages, ADM_CMD_SHOW_FNCFGLIST, 8, CTRL, ctrl_show_fncfg_print, CMD_NONE) \
  X(NAMED, "bst", cmd_usage_ctrl, CMD_NO_ROWS, ctrl_show_bst_exec, READ, ADM_CMD_SHOW_BST, 24, CTRL, ctrl_show_bst_print, CMD_NONE) \
  X(SEND, "copyback", cmd_usage_ctrl, CMD_NO_ROWS, RESULT, ADM_CMD_SHOW_COPYBACK_SW, 0, CTRL, ctrl_show_copyback_print, CMD_NONE) \
  X(SEND, "precopy", cmd_usage_ctrl, CMD_NO_ROWS, RESULT, ADM_CMD_SHOW_PRECOPY_SW, 0, CTRL, ctrl_show_precopy_print, CMD_NONE) \
  X(SEND, "ehsp", cmd_usage_ctrl, CMD_NO_ROWS, RESULT, ADM_CMD_SHOW_EHSP_SW, 0, CTRL, ctrl_show_ehsp_print, CMD_NONE) \
  X(SEND, "bootwithpinnedcache", cmd_usage_ctrl, CMD_NO_ROWS, RESULT, ADM_CMD_SHOW_BOOT_PINNEDCACHE, 0, CTRL, ctrl_show_bootwithpinnedcache_print, CMD_NONE) \
  X(SEND, "jbod", cmd_usage_ctrl, CMD_NO_ROWS, RESULT, ADM_CMD_SHOW_PASSTHRU_TYPE, 0, CTRL, ctrl_show_jbod_print, ctrl_show_jbod_json) \
  X(SEND, "ccheck", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_SHOW_CONSIS_CHECK, 0, CTRL, ctrl_show_ccheck_print, CMD_NONE) \
  X(SEND, "smart_polling", cmd_usage_ctrl, CMD_NO_ROWS, RESULT, ADM_CMD_SHOW_SMART_POLLING, 0, CTRL, ctrl_show_smart_polling_print, CMD_NONE) \
  X(SEND, "phy_cfg", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_SHOW_PHY_CFG, 0, CTRL, ctrl_show_phy_cfg_print, CMD_NONE) \
  X(SEND, "boot", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_SHOW_BOOT, 0, CTRL, ctrl_show_boot_print, ctrl_show_boot_json) \
  X(NAMED, "status", cmd_usage_ctrl, CMD_NO_ROWS, ctrl_show_status_exec, READ, ADM_CMD_GET_CTRL_STATUS, 0, CTRL, ctrl_show_status_print, ctrl_show_status_json) \
  X(SEND, "info", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_GET_CTRL_INFO, 0, CTRL, ctrl_show_info_print, ctrl_show_info_json) \
  X(SEND, "elabel", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_SHOW_ELECTRON_LABEL, 0, CTRL, ctrl_show_elabel_print, CMD_NONE) \
  X(NAMED, "queue", cmd_usage_ctrl, CMD_NO_ROWS, ctrl_show_queue_exec, NONE, 0, 0, CTRL, ctrl_show_queue_print, CMD_NONE) \
  X(SEND, "config", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_SHOW_RAID_GLB_CFG, 0, CTRL, ctrl_show_config_print, CMD_NONE) \
  X(NAMED, "pinnedcache", cmd_usage_ctrl, CMD_NO_ROWS, ctrl_show_pinnedcache_exec, READ, ADM_CMD_SHOW_PINNEDCACHE_LIST, 0, CTRL, ctrl_show_pinnedcache_print, CMD_NONE) \
  X(SEND, "error", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_GET_CTRL_STATUS, 0, CTRL, ctrl_show_error_print, CMD_NONE) \
  X(SEND, "repair_policy", cmd_usage_ctrl, CMD_NO_ROWS, RESULT, ADM_CMD_USER_RECOVERY_SHOW_DEFAULT, 0, CTRL, ctrl_show_repair_policy_print, CMD_NONE) \
  X(SEND, "repair_process", cmd_usage_ctrl, CMD_NO_ROWS, RESULT, ADM_CMD_USER_RECOVERY_PROCESS, 0, CTRL, ctrl_show_repair_process_print, CMD_NONE) \
  X(SEND, "loglevel", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_SHOW_LOG_LEVEL, 0, CTRL, ctrl_show_loglevel_print, CMD_NONE) \
  X(SEND, "adc", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_SHOW_CHIP_ADC, 0, CTRL, ctrl_show_adc_print, CMD_NONE) \
  X(SEND, "scaplearn", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_SHOW_CAP_LEARN, 0, CTRL, ctrl_show_scaplearn_print, CMD_NONE) \
  /* Named for setting in the admin code table, yet it reads. */ \
  X(SEND, "backupcap", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_SET_BACKUPCAP, 0, CTRL, ctrl_show_backupcap_print, CMD_NONE) \
  X(SEND, "fw_version", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_SHOW_FW_VERSION, 0, CTRL, ctrl_show_fw_version_print, CMD_NONE) \
  X(NAMED, "drivefc", cmd_usage_ctrl, CMD_NO_ROWS, ctrl_show_drivefc_exec, RESULT, ADM_CMD_SHOW_DRIVER_FC, 0, CTRL, ctrl_show_drivefc_print, CMD_NONE) \
  X(SEND, "slowdrive", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_SHOW_SLOWDISK_EX, 0, CTRL, ctrl_show_slowdrive_print, CMD_NONE) \
  X(NAMED, "dphstartmod", cmd_usage_ctrl, CMD_NO_ROWS, ctrl_show_dphstartmod_exec, READ, ADM_CMD_SHOW_DPH_START_MODE, 0, CTRL, ctrl_show_dphstartmod_print, CMD_NONE) \
  X(SEND, "dhacfg", cmd_usage_ctrl, CMD_NO_ROWS, RESULT, ADM_CMD_SHOW_DHA_SW, 0, CTRL, ctrl_show_dhacfg_print, CMD_NONE) \
  X(SEND, "kickdrive", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_SHOW_KICK_DRIVE_STATUS, 0, CTRL, ctrl_show_kickdrive_print, CMD_NONE) \
  X(SEND, "quedepth", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_SHOW_QUEUE_DEPTH, 0, CTRL, ctrl_show_quedepth_print, CMD_NONE) \
  X(SEND, "vdfc", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_SHOW_VD_FC, 0, CTRL, ctrl_show_vdfc_print, CMD_NONE) \
  X(SEND, "merge", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_SHOW_MERGE, 0, CTRL, ctrl_show_merge_print, CMD_NONE) \
  X(NAMED, "vdmerge", ctrl_show_vdmerge_help, ctrl_show_vdmerge_params, ctrl_show_vdmerge_exec, READ, ADM_CMD_SHOW_VD_MERGE, 4, CTRL, ctrl_show_vdmerge_print, CMD_NONE) \
  X(SEND, "tspfreq", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_SHOW_TSP_FREQ, 0, CTRL, ctrl_show_tspfreq_print, CMD_NONE) \
  X(SEND, "inactivefw", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_SHOW_LOAD_FW_VERSION, 0, CTRL, ctrl_show_inactivefw_print, CMD_NONE)

// cx get, start, stop <noun>
#define CTRL_GET_ROWS(X) \
  X(NAMED, "log", ctrl_get_log_help, ctrl_get_log_params, ctrl_get_log_exec, NONE, ADM_CMD_GET_LOG, 0, CTRL, CMD_NONE, CMD_NONE) \
  X(NAMED, "dump", ctrl_get_dump_help, ctrl_get_dump_params, ctrl_get_dump_exec, NONE, ADM_CMD_GET_DUMP, 0, CTRL, CMD_NONE, CMD_NONE) \
  X(NAMED, "nandlog", ctrl_get_nandlog_help, ctrl_get_nandlog_params, ctrl_get_nandlog_exec, NODATA, ADM_CMD_SET_NAND_LOG_IDX, 4, CTRL, CMD_NONE, CMD_NONE)
// Start patrolread and ccheck send the same codes and the same 12-byte length as the set lines for
// those nouns, ADM_CMD_SET_PATROLREAD and ADM_CMD_SET_CONSIS_CHECK; only their help and parameter
// rows differ. Start repair is NAMED and reads ADM_CMD_GET_CTRL_STATUS, the code that show status
// and show error also read, with ctrl_start_repair_exec declared from this line. None of the three
// names a print or JSON function.
#define CTRL_START_ROWS(X) \
  X(SEND, "patrolread", ctrl_start_patrolread_help, ctrl_start_patrolread_params, NODATA, ADM_CMD_SET_PATROLREAD, 12, CTRL, CMD_NONE, CMD_NONE) \
  X(SEND, "ccheck", ctrl_start_ccheck_help, ctrl_start_ccheck_params, NODATA, ADM_CMD_SET_CONSIS_CHECK, 12, CTRL, CMD_NONE, CMD_NONE) \
  X(NAMED, "repair", ctrl_start_repair_help, ctrl_start_repair_params, ctrl_start_repair_exec, READ, ADM_CMD_GET_CTRL_STATUS, 0, CTRL, CMD_NONE, CMD_NONE)
// Stop reuses those two codes and the 12-byte length again, but with CMD_NO_ROWS and the shared
// cmd_usage_ctrl help, so it carries no parameter rows. Three verbs (set, start and stop) thus
// send ADM_CMD_SET_PATROLREAD and ADM_CMD_SET_CONSIS_CHECK with 12 bytes, and a change to that
// request's length touches all three lists.
#define CTRL_STOP_ROWS(X) \
  X(SEND, "patrolread", cmd_usage_ctrl, CMD_NO_ROWS, NODATA, ADM_CMD_SET_PATROLREAD, 12, CTRL, CMD_NONE, CMD_NONE) \
  X(SEND, "ccheck", cmd_usage_ctrl, CMD_NO_ROWS, NODATA, ADM_CMD_SET_CONSIS_CHECK, 12, CTRL, CMD_NONE, CMD_NONE)

// cx:sc show, set <noun>
#define SCAP_SHOW_ROWS(X) \
  X(SEND, "supercap", cmd_usage_scap, CMD_NO_ROWS, READ, ADM_CMD_GET_SC_INFO, 0, CTRL, scap_show_supercap_print, CMD_NONE) \
  X(NAMED, "selflearn", cmd_usage_scap, CMD_NO_ROWS, scap_show_selflearn_exec, READ, ADM_CMD_SHOW_SELFLEARN, 0, CTRL, scap_show_selflearn_print, CMD_NONE)
// The cx:sc set rows send ADM_CMD_SET_ALARMTEMP in 4 bytes and ADM_CMD_SET_SELFLEARN_CYCLE in 8
// bytes, both of kind NODATA, each with its own help and rows, and neither names a print function.
// Both cx:sc lists carry CTRL as their object, like the controller rows. On the show side,
// supercap reads ADM_CMD_GET_SC_INFO, while selflearn is NAMED with scap_show_selflearn_exec.
#define SCAP_SET_ROWS(X) \
  X(SEND, "alarm", scap_set_alarm_help, scap_set_alarm_params, NODATA, ADM_CMD_SET_ALARMTEMP, 4, CTRL, CMD_NONE, CMD_NONE) \
  X(SEND, "learn", scap_set_learn_help, scap_set_learn_params, NODATA, ADM_CMD_SET_SELFLEARN_CYCLE, 8, CTRL, CMD_NONE, CMD_NONE)

// show <noun> (no object word)
#define SYS_SHOW_ROWS(X) \
  X(NAMED, "ctrlcount", cmd_usage_sys, CMD_NO_ROWS, sys_show_ctrlcount_exec, NONE, 0, 0, CTRL, sys_show_ctrlcount_print, CMD_NONE) \
  X(NAMED, "log", sys_show_log_help, sys_show_log_params, sys_show_log_exec, NONE, 0, 0, CTRL, CMD_NONE, CMD_NONE) \
  X(NAMED, "allctrl", cmd_usage_sys, CMD_NO_ROWS, sys_show_allctrl_exec, NONE, 0, 0, CTRL, sys_show_allctrl_print, sys_show_allctrl_json)

// clang-format on

CTRL_CREATE_ROWS(CMD_DECLARE)
CTRL_SET_ROWS(CMD_DECLARE)
CTRL_CLEAR_ROWS(CMD_DECLARE)
CTRL_IMPORT_ROWS(CMD_DECLARE)
CTRL_RESET_ROWS(CMD_DECLARE)
CTRL_UPDATE_ROWS(CMD_DECLARE)
CTRL_ACTIVE_ROWS(CMD_DECLARE)
CTRL_SHOW_ROWS(CMD_DECLARE)
CTRL_GET_ROWS(CMD_DECLARE)
CTRL_START_ROWS(CMD_DECLARE)
CTRL_STOP_ROWS(CMD_DECLARE)
SCAP_SHOW_ROWS(CMD_DECLARE)
SCAP_SET_ROWS(CMD_DECLARE)
SYS_SHOW_ROWS(CMD_DECLARE)

// Appends name to the 128-byte list in buf, after a comma unless it is the
// first: 0 or the failing concatenation's code.
int ctrl_show_info_join_name(char *buf, const char *name, int not_first);

#endif

// Command list of the controller (cx), super-capacitor (cx:sc) and host
// commands: one line per noun, in the order its verb lists them.
//
// To add or build a command, edit its line (commands/cmd_row.h describes
// the fields):
//   X(SEND, "name", help, rows, kind, code, len, obj, print, json)  one request
//   X(LIST, "name", help, rows, pages, code, len, obj, print, json) paged read
//   X(NAMED, "name", help, rows, exec, kind, code, len, obj, print, json)
//   X(UNSUPPORTED, "name", help, rows, len, print, json)            not built yet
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
  X(UNSUPPORTED, "ehsp", ctrl_set_ehsp_help, ctrl_set_ehsp_params, 4, cli_print_set_params, CMD_NONE) \
  X(UNSUPPORTED, "precopy", ctrl_set_precopy_help, ctrl_set_precopy_params, 4, cli_print_set_params, CMD_NONE) \
  X(UNSUPPORTED, "bgrate", ctrl_set_bgrate_help, ctrl_set_bgrate_params, 4, cli_print_set_params, CMD_NONE) \
  X(UNSUPPORTED, "ccheck", ctrl_set_ccheck_help, ctrl_set_ccheck_params, 12, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "patrolread", ctrl_set_patrolread_help, ctrl_set_patrolread_params, 12, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "copyback", ctrl_set_copyback_help, ctrl_set_copyback_params, 4, cli_print_set_params, CMD_NONE) \
  X(UNSUPPORTED, "smart_polling", ctrl_set_smart_polling_help, ctrl_set_smart_polling_params, 8, cli_print_set_params, CMD_NONE) \
  X(UNSUPPORTED, "bootwithpinnedcache", ctrl_set_bootwithpinnedcache_help, ctrl_set_bootwithpinnedcache_params, 4, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "slowdrive", ctrl_set_slowdrive_help, ctrl_set_slowdrive_params, 16, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "dump", ctrl_set_dump_help, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "kickdrive", ctrl_set_kickdrive_help, ctrl_set_kickdrive_params, 16, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "repair", ctrl_set_repair_help, ctrl_set_repair_params, 4, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "loglevel", ctrl_set_loglevel_help, ctrl_set_loglevel_params, 4, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "drivefc", ctrl_set_drivefc_help, ctrl_set_drivefc_params, 4, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "dphstartmod", ctrl_set_dphstartmod_help, ctrl_set_dphstartmod_params, 8, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "dha", ctrl_set_dha_help, ctrl_set_dha_params, 4, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "quedepth", ctrl_set_quedepth_help, ctrl_set_quedepth_params, 12, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "vdfc", ctrl_set_vdfc_help, ctrl_set_vdfc_params, 4, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "merge", ctrl_set_merge_help, ctrl_set_merge_params, 20, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "vdmerge", ctrl_set_vdmerge_help, ctrl_set_vdmerge_params, 20, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "tspfreq", ctrl_set_tspfreq_help, ctrl_set_tspfreq_params, 4, CMD_NONE, CMD_NONE)

// cx clear, import, reset, update, active <noun>
#define CTRL_CLEAR_ROWS(X) \
  X(UNSUPPORTED, "fncfg", ctrl_clear_fncfg_help, ctrl_clear_fncfg_params, 24, CMD_NONE, CMD_NONE)
#define CTRL_IMPORT_ROWS(X) \
  X(UNSUPPORTED, "fncfg", ctrl_import_fncfg_help, ctrl_import_fncfg_params, 24, CMD_NONE, CMD_NONE)
#define CTRL_RESET_ROWS(X) \
  X(UNSUPPORTED, "defaultconfig", ctrl_reset_defaultconfig_help, ctrl_reset_defaultconfig_params, 0, CMD_NONE, CMD_NONE)
#define CTRL_UPDATE_ROWS(X) \
  X(UNSUPPORTED, "fw", ctrl_update_fw_help, ctrl_update_fw_params, 0, CMD_NONE, CMD_NONE)
#define CTRL_ACTIVE_ROWS(X) \
  X(UNSUPPORTED, "fw", ctrl_active_fw_help, ctrl_active_fw_params, 4, CMD_NONE, CMD_NONE)

// cx show <noun>
#define CTRL_SHOW_ROWS(X) \
  X(LIST, "pdlist", cmd_usage_ctrl, CMD_NO_ROWS, ctrl_show_pdlist_pages, ADM_CMD_SHOW_PDLIST, 8, CTRL, ctrl_show_pdlist_print, ctrl_show_pdlist_json) \
  X(UNSUPPORTED, "vdlist", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "bgtask", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "hspslot", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "patrolread", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "rglist", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "fncfg", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "bst", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "copyback", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "precopy", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "ehsp", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "bootwithpinnedcache", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "jbod", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "ccheck", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "smart_polling", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "phy_cfg", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "boot", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(NAMED, "status", cmd_usage_ctrl, CMD_NO_ROWS, ctrl_show_status_exec, READ, ADM_CMD_GET_CTRL_STATUS, 0, CTRL, ctrl_show_status_print, ctrl_show_status_json) \
  X(SEND, "info", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_GET_CTRL_INFO, 0, CTRL, ctrl_show_info_print, ctrl_show_info_json) \
  X(SEND, "elabel", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_SHOW_ELECTRON_LABEL, 0, CTRL, ctrl_show_elabel_print, CMD_NONE) \
  X(UNSUPPORTED, "queue", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "config", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "pinnedcache", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(SEND, "error", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_GET_CTRL_STATUS, 0, CTRL, ctrl_show_error_print, CMD_NONE) \
  X(UNSUPPORTED, "repair_policy", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(SEND, "repair_process", cmd_usage_ctrl, CMD_NO_ROWS, RESULT, ADM_CMD_USER_RECOVERY_PROCESS, 0, CTRL, ctrl_show_repair_process_print, CMD_NONE) \
  X(UNSUPPORTED, "loglevel", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "adc", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(SEND, "scaplearn", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_SHOW_CAP_LEARN, 0, CTRL, ctrl_show_scaplearn_print, CMD_NONE) \
  /* Named for setting in the admin code table, yet it reads. */ \
  X(SEND, "backupcap", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_SET_BACKUPCAP, 0, CTRL, ctrl_show_backupcap_print, CMD_NONE) \
  X(SEND, "fw_version", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_SHOW_FW_VERSION, 0, CTRL, ctrl_show_fw_version_print, CMD_NONE) \
  X(UNSUPPORTED, "drivefc", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "slowdrive", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "dphstartmod", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "dhacfg", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "kickdrive", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "quedepth", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "vdfc", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "merge", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "vdmerge", ctrl_show_vdmerge_help, ctrl_show_vdmerge_params, 4, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "tspfreq", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(SEND, "inactivefw", cmd_usage_ctrl, CMD_NO_ROWS, READ, ADM_CMD_SHOW_LOAD_FW_VERSION, 0, CTRL, ctrl_show_inactivefw_print, CMD_NONE)

// cx get, start, stop <noun>
#define CTRL_GET_ROWS(X) \
  X(NAMED, "log", ctrl_get_log_help, ctrl_get_log_params, ctrl_get_log_exec, NONE, ADM_CMD_GET_LOG, 0, CTRL, CMD_NONE, CMD_NONE) \
  X(NAMED, "dump", ctrl_get_dump_help, ctrl_get_dump_params, ctrl_get_dump_exec, NONE, ADM_CMD_GET_DUMP, 0, CTRL, CMD_NONE, CMD_NONE) \
  X(NAMED, "nandlog", ctrl_get_nandlog_help, ctrl_get_nandlog_params, ctrl_get_nandlog_exec, NODATA, ADM_CMD_SET_NAND_LOG_IDX, 4, CTRL, CMD_NONE, CMD_NONE)
#define CTRL_START_ROWS(X) \
  X(UNSUPPORTED, "patrolread", ctrl_start_patrolread_help, ctrl_start_patrolread_params, 12, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "ccheck", ctrl_start_ccheck_help, ctrl_start_ccheck_params, 12, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "repair", ctrl_start_repair_help, ctrl_start_repair_params, 0, CMD_NONE, CMD_NONE)
#define CTRL_STOP_ROWS(X) \
  X(UNSUPPORTED, "patrolread", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "ccheck", cmd_usage_ctrl, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE)

// cx:sc show, set <noun>
#define SCAP_SHOW_ROWS(X) \
  X(UNSUPPORTED, "supercap", cmd_usage_scap, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "selflearn", cmd_usage_scap, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE)
#define SCAP_SET_ROWS(X) \
  X(UNSUPPORTED, "alarm", scap_set_alarm_help, scap_set_alarm_params, 4, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "learn", scap_set_learn_help, scap_set_learn_params, 8, CMD_NONE, CMD_NONE)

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

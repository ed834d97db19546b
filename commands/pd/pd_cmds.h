// Command list of the enclosure (cx:ex) and drive (cx:ex:sx) commands: one
// line per noun, in the order its verb lists them.
//
// To add a command, add its line (commands/cmd_row.h describes the
// fields):
//   X(SEND, "name", help, rows, kind, code, len, obj, print, json)  one request
//   X(LIST, "name", help, rows, pages, code, len, obj, print, json) paged read
//   X(NAMED, "name", help, rows, exec, kind, code, len, obj, print, json)
// The rows and a usage function with parameters live in the verb's file
// (enc_<verb>.cpp, pd_<verb>.cpp); print, json, exec and pages are declared
// from this list, so define them in a file of the command with this header
// included. Then answer the request in the simulator (sim/) and add an
// end-to-end test.
#ifndef CORVEX_COMMANDS_PD_CMDS_H
#define CORVEX_COMMANDS_PD_CMDS_H

#include "cli/cli_types.h"
#include "commands/cmd_row.h"
#include "lib/adm_cmd.h"

// clang-format off

// cx:ex show <noun>
#define ENC_SHOW_ROWS(X) \
  X(SEND, "phy", cmd_usage_encl, CMD_NO_ROWS, READ, ADM_CMD_SHOW_EXP_PHY_STATUS, 4, ID, enc_show_phy_print, CMD_NONE)

// cx:ex:sx set <noun>: the drive address, four zero bytes, then the values
// from offset 8.
#define PD_SET_ROWS(X) \
  X(NAMED, "phy", pd_set_phy_help, pd_set_phy_params, pd_set_phy_exec, NODATA, ADM_CMD_SET_DISK_PHY, 16, DRIVE, pd_set_phy_print, CMD_NONE) \
  X(SEND, "phy_cfg", pd_set_phy_cfg_help, pd_set_phy_cfg_params, NODATA, ADM_CMD_SET_PHY_CFG, 16, DRIVE, cli_print_set_params, CMD_NONE) \
  X(SEND, "hspslot", pd_set_hspslot_help, pd_set_hspslot_params, NODATA, ADM_CMD_SET_HOTSPARE_SLOT, 16, DRIVE, CMD_NONE, CMD_NONE) \
  X(SEND, "pdcache", pd_set_pdcache_help, pd_set_pdcache_params, NODATA, ADM_CMD_SET_DISK_CACHE, 12, DRIVE, cli_print_set_params, CMD_NONE) \
  X(SEND, "free", cmd_usage_slot, CMD_NO_ROWS, NODATA, ADM_CMD_SET_DISK_FREE, 8, DRIVE, cli_print_set_params, CMD_NONE) \
  X(SEND, "hotspare", pd_set_hotspare_help, pd_set_hotspare_params, NODATA, ADM_CMD_SET_DISK_HSP, 12, DRIVE, CMD_NONE, CMD_NONE) \
  X(SEND, "jbod", cmd_usage_slot, CMD_NO_ROWS, NODATA, ADM_CMD_SET_DISK_PASSTHRU, 12, DRIVE, CMD_NONE, CMD_NONE) \
  X(SEND, "boot", pd_set_boot_help, pd_set_boot_params, NODATA, ADM_CMD_SET_DISK_BOOT, 12, DRIVE, CMD_NONE, CMD_NONE) \
  /* Online and offline share one request; the hidden row's byte 8 tells them apart. */ \
  X(SEND, "online", cmd_usage_slot, pd_set_online_params, NODATA, ADM_CMD_SET_DISK_ON_OFFLINE, 12, DRIVE, CMD_NONE, CMD_NONE) \
  X(SEND, "offline", cmd_usage_slot, pd_set_offline_params, NODATA, ADM_CMD_SET_DISK_ON_OFFLINE, 12, DRIVE, CMD_NONE, CMD_NONE) \
  X(SEND, "led", pd_set_led_help, pd_set_led_params, NODATA, ADM_CMD_SET_DISK_LED, 12, DRIVE, CMD_NONE, CMD_NONE)

// cx:ex:sx active, show, start, stop, passthru, update, clear <noun>
#define PD_ACTIVE_ROWS(X) \
  X(SEND, "fw", cmd_usage_slot, CMD_NO_ROWS, NODATA, ADM_CMD_ACTIVE_DISK_FW, 12, DRIVE, CMD_NONE, CMD_NONE)
#define PD_SHOW_ROWS(X) \
  X(SEND, "sanitize", cmd_usage_slot, CMD_NO_ROWS, READ, ADM_CMD_SHOW_SANITIZE_PROGRESS, 8, DRIVE, pd_show_sanitize_print, pd_show_sanitize_json) \
  X(SEND, "erase", cmd_usage_slot, CMD_NO_ROWS, RESULT, ADM_CMD_SHOW_DISK_ERASE, 8, DRIVE, pd_show_erase_print, pd_show_erase_json) \
  X(LIST, "bst", pd_show_bst_help, pd_show_bst_params, pd_show_bst_pages, ADM_CMD_SHOW_BST, 24, DRIVE, pd_show_bst_print, CMD_NONE) \
  X(NAMED, "smart", cmd_usage_slot, CMD_NO_ROWS, pd_show_smart_exec, READ, ADM_CMD_GET_DISK_SMART_INFO, 8, DRIVE, pd_show_smart_print, CMD_NONE) \
  X(SEND, "pdcache", cmd_usage_slot, CMD_NO_ROWS, RESULT, ADM_CMD_SHOW_DISK_CACHE, 8, DRIVE, pd_show_pdcache_print, CMD_NONE) \
  X(SEND, "patrolread", cmd_usage_slot, CMD_NO_ROWS, READ, ADM_CMD_SHOW_DISK_PATROLREAD, 8, DRIVE, pd_show_patrolread_print, CMD_NONE) \
  X(SEND, "phyerror", cmd_usage_slot, CMD_NO_ROWS, READ, ADM_CMD_SHOW_PHY_STATUS, 8, DRIVE, pd_show_phyerror_print, CMD_NONE) \
  X(SEND, "driveerror", cmd_usage_slot, CMD_NO_ROWS, READ, ADM_CMD_SHOW_DISK_PHY_EEROR, 8, DRIVE, pd_show_driveerror_print, CMD_NONE) \
  X(SEND, "iocnt", cmd_usage_slot, CMD_NO_ROWS, READ, ADM_CMD_SHOW_DISK_IO_SUM, 8, DRIVE, pd_show_iocnt_print, CMD_NONE)
#define PD_START_ROWS(X) \
  X(SEND, "patrolread", pd_start_patrolread_help, pd_start_patrolread_params, NODATA, ADM_CMD_SET_DISK_PATROLREAD, 16, DRIVE, CMD_NONE, CMD_NONE) \
  X(SEND, "sanitize", pd_start_sanitize_help, pd_start_sanitize_params, NODATA, ADM_CMD_SET_DISK_SANITIZE, 16, DRIVE, CMD_NONE, CMD_NONE) \
  X(SEND, "erase", pd_start_erase_help, pd_start_erase_params, NODATA, ADM_CMD_SET_DISK_ERASE, 24, DRIVE, CMD_NONE, CMD_NONE)
#define PD_STOP_ROWS(X) \
  X(SEND, "patrolread", cmd_usage_slot, CMD_NO_ROWS, NODATA, ADM_CMD_SET_DISK_PATROLREAD, 16, DRIVE, CMD_NONE, CMD_NONE) \
  X(SEND, "erase", cmd_usage_slot, pd_stop_erase_params, NODATA, ADM_CMD_SET_DISK_ERASE, 24, DRIVE, CMD_NONE, CMD_NONE)
#define PD_PASSTHRU_ROWS(X) \
  X(NAMED, "scsi", pd_passthru_scsi_help, pd_passthru_scsi_params, pd_passthru_scsi_exec, NONE, ADM_CMD_SCSI_PASSTHRU, 0, DRIVE, CMD_NONE, CMD_NONE)
#define PD_UPDATE_ROWS(X) \
  X(NAMED, "fw", pd_update_fw_help, pd_update_fw_params, pd_update_fw_exec, RESULT, ADM_CMD_GET_DISKTYPE, 8, DRIVE, CMD_NONE, CMD_NONE)
#define PD_CLEAR_ROWS(X) \
  X(SEND, "phyerror", cmd_usage_slot, CMD_NO_ROWS, NODATA, ADM_CMD_CLEAR_SAS_PHYERROR, 8, DRIVE, CMD_NONE, CMD_NONE)

// clang-format on

ENC_SHOW_ROWS(CMD_DECLARE)
PD_SET_ROWS(CMD_DECLARE)
PD_ACTIVE_ROWS(CMD_DECLARE)
PD_SHOW_ROWS(CMD_DECLARE)
PD_START_ROWS(CMD_DECLARE)
PD_STOP_ROWS(CMD_DECLARE)
PD_PASSTHRU_ROWS(CMD_DECLARE)
PD_UPDATE_ROWS(CMD_DECLARE)
PD_CLEAR_ROWS(CMD_DECLARE)

// Output functions of cx:ex:sx show (the verb sends its own read).
int pd_show_print(struct cli_major_node *node);
int pd_show_json(struct cli_major_node *node);

#endif

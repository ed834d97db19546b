// Command list of the RAID-group (cx:rgx) and virtual-drive (cx:vdx)
// commands: one line per noun, in the order its verb lists them.
//
// To add a command, add its line (commands/cmd_row.h describes the
// fields):
//   X(SEND, "name", help, rows, kind, code, len, obj, print, json)  one request
//   X(LIST, "name", help, rows, pages, code, len, obj, print, json) paged read
//   X(NAMED, "name", help, rows, exec, kind, code, len, obj, print, json)
// The rows and a usage function with parameters live in the verb's file
// (rg_<verb>.cpp, vd_<verb>.cpp); print, json, exec and pages are declared
// from this list, so define them in a file of the command with this header
// included. Then answer the request in the simulator (sim/) and add an
// end-to-end test.
#ifndef CORVEX_COMMANDS_ARRAY_CMDS_H
#define CORVEX_COMMANDS_ARRAY_CMDS_H

#include "cli/cli_types.h"
#include "commands/cmd_row.h"
#include "lib/adm_cmd.h"

// clang-format off

// cx:rgx show, set <noun>; pdarray is shared with the virtual drive.
#define RG_SHOW_ROWS(X) \
  X(LIST, "pdarray", cmd_usage_rg, rg_show_pdarray_params, rgvd_pdarray_pages, ADM_CMD_SHOW_MEMBER_DISKS, 12, ID, rgvd_show_pdarray_print, rgvd_show_pdarray_json)
#define RG_SET_ROWS(X) \
  X(NAMED, "pdcache", rg_set_pdcache_help, rg_set_pdcache_params, rg_set_pdcache_exec, RESULT, ADM_CMD_SET_RG_VD_PDCACHE, 8, ID, rgvd_set_pdcache_print, CMD_NONE)

// cx:vdx delete, show, set, start, stop, clear <noun>; wcache, rcache, name
// and access share one set-attribute request.
#define VD_DELETE_ROWS(X) \
  X(SEND, "pinnedcache", cmd_usage_vd, CMD_NO_ROWS, NODATA, ADM_CMD_DELETE_VD_PINNEDCACHE, 4, ID, CMD_NONE, CMD_NONE)
#define VD_SHOW_ROWS(X) \
  X(LIST, "pdarray", cmd_usage_vd, vd_show_pdarray_params, rgvd_pdarray_pages, ADM_CMD_SHOW_MEMBER_DISKS, 12, ID, rgvd_show_pdarray_print, rgvd_show_pdarray_json) \
  X(SEND, "ccheck", cmd_usage_vd, CMD_NO_ROWS, READ, ADM_CMD_SHOW_VD_CONSIS_CHECK, 4, ID, vd_show_ccheck_print, CMD_NONE) \
  X(SEND, "inconsistent", cmd_usage_vd, CMD_NO_ROWS, READ, ADM_CMD_SHOW_VD_INCONSISTENT, 4, ID, vd_show_inconsistent_print, CMD_NONE) \
  X(SEND, "sanitize", cmd_usage_vd, CMD_NO_ROWS, READ, ADM_CMD_SHOW_VD_SANITIZE, 4, ID, vd_show_sanitize_print, vd_show_sanitize_json)
#define VD_SET_ROWS(X) \
  X(SEND, "wcache", vd_set_wcache_help, vd_set_wcache_params, NODATA, ADM_CMD_SET_VD_ATTR, 40, ID, CMD_NONE, CMD_NONE) \
  X(SEND, "rcache", cli_help_none, vd_set_rcache_params, NODATA, ADM_CMD_SET_VD_ATTR, 40, ID, CMD_NONE, CMD_NONE) \
  X(SEND, "name", cli_help_none, vd_set_name_params, NODATA, ADM_CMD_SET_VD_ATTR, 40, ID, CMD_NONE, CMD_NONE) \
  X(SEND, "boot", vd_set_boot_help, vd_set_boot_params, NODATA, ADM_CMD_SET_VD_BOOT, 8, ID, cli_print_set_params, CMD_NONE) \
  X(NAMED, "pdcache", vd_set_pdcache_help, vd_set_pdcache_params, vd_set_pdcache_exec, RESULT, ADM_CMD_SET_RG_VD_PDCACHE, 8, ID, rgvd_set_pdcache_print, CMD_NONE) \
  X(SEND, "access", vd_set_access_help, vd_set_access_params, NODATA, ADM_CMD_SET_VD_ATTR, 40, ID, CMD_NONE, CMD_NONE)
#define VD_START_ROWS(X) \
  X(NAMED, "sanitize", vd_start_sanitize_help, vd_start_sanitize_params, vd_start_sanitize_exec, READ, ADM_CMD_SET_VD_SANITIZE, 12, ID, vd_start_sanitize_print, CMD_NONE) \
  X(SEND, "ccheck", vd_start_ccheck_help, vd_start_ccheck_params, NODATA, ADM_CMD_SET_VD_CONSIS_CHECK, 16, ID, CMD_NONE, CMD_NONE)
#define VD_STOP_ROWS(X) \
  X(SEND, "sanitize", cmd_usage_vd, CMD_NO_ROWS, NODATA, ADM_CMD_SET_VD_SANITIZE, 12, ID, CMD_NONE, CMD_NONE) \
  X(SEND, "ccheck", cmd_usage_vd, CMD_NO_ROWS, NODATA, ADM_CMD_SET_VD_CONSIS_CHECK, 16, ID, CMD_NONE, CMD_NONE)
#define VD_CLEAR_ROWS(X) \
  X(NAMED, "name", cmd_usage_vd, CMD_NO_ROWS, vd_clear_name_exec, NONE, ADM_CMD_SET_VD_ATTR, 40, ID, CMD_NONE, CMD_NONE)

// clang-format on

RG_SHOW_ROWS(CMD_DECLARE)
RG_SET_ROWS(CMD_DECLARE)
VD_DELETE_ROWS(CMD_DECLARE)
VD_SHOW_ROWS(CMD_DECLARE)
VD_SET_ROWS(CMD_DECLARE)
VD_START_ROWS(CMD_DECLARE)
VD_STOP_ROWS(CMD_DECLARE)
VD_CLEAR_ROWS(CMD_DECLARE)

// Output functions of cx:vdx show (the verb sends its own read).
int vd_show_print(struct cli_major_node *node);
int vd_show_json(struct cli_major_node *node);

// cx:rgx show prints the group's record; cx:vdx delete sends with its own time-out.
int rg_show_print(struct cli_major_node *node);
int vd_delete_exec(struct cli_major_node *node, struct cli_type_node *type);

#endif

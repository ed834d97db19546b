// Command list of the RAID-group (cx:rgx) and virtual-drive (cx:vdx)
// commands: one line per noun, in the order its verb lists them.
//
// To add or build a command, edit its line (commands/cmd_row.h describes
// the fields):
//   X(SEND, "name", help, rows, kind, code, len, obj, print, json)  one request
//   X(LIST, "name", help, rows, pages, code, len, obj, print, json) paged read
//   X(NAMED, "name", help, rows, exec, kind, code, len, obj, print, json)
//   X(UNSUPPORTED, "name", help, rows, len, print, json)            not built yet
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
  X(UNSUPPORTED, "pdarray", cmd_usage_rg, rg_show_pdarray_params, 12, CMD_NONE, CMD_NONE)
#define RG_SET_ROWS(X) \
  X(UNSUPPORTED, "pdcache", rg_set_pdcache_help, rg_set_pdcache_params, 8, CMD_NONE, CMD_NONE)

// cx:vdx delete, show, set, start, stop, clear <noun>; wcache, rcache, name
// and access share one set-attribute request.
#define VD_DELETE_ROWS(X) \
  X(UNSUPPORTED, "pinnedcache", cmd_usage_vd, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE)
#define VD_SHOW_ROWS(X) \
  X(UNSUPPORTED, "pdarray", cmd_usage_vd, vd_show_pdarray_params, 12, CMD_NONE, CMD_NONE) \
  X(SEND, "ccheck", cmd_usage_vd, CMD_NO_ROWS, READ, ADM_CMD_SHOW_VD_CONSIS_CHECK, 4, ID, vd_show_ccheck_print, CMD_NONE) \
  X(SEND, "inconsistent", cmd_usage_vd, CMD_NO_ROWS, READ, ADM_CMD_SHOW_VD_INCONSISTENT, 4, ID, vd_show_inconsistent_print, CMD_NONE) \
  X(SEND, "sanitize", cmd_usage_vd, CMD_NO_ROWS, READ, ADM_CMD_SHOW_VD_SANITIZE, 4, ID, vd_show_sanitize_print, vd_show_sanitize_json)
#define VD_SET_ROWS(X) \
  X(UNSUPPORTED, "wcache", vd_set_wcache_help, vd_set_wcache_params, 40, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "rcache", cli_help_none, vd_set_rcache_params, 40, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "name", cli_help_none, vd_set_name_params, 40, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "boot", vd_set_boot_help, vd_set_boot_params, 8, cli_print_set_params, CMD_NONE) \
  X(UNSUPPORTED, "pdcache", vd_set_pdcache_help, vd_set_pdcache_params, 8, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "access", vd_set_access_help, vd_set_access_params, 40, CMD_NONE, CMD_NONE)
#define VD_START_ROWS(X) \
  X(UNSUPPORTED, "sanitize", vd_start_sanitize_help, vd_start_sanitize_params, 12, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "ccheck", vd_start_ccheck_help, vd_start_ccheck_params, 16, CMD_NONE, CMD_NONE)
#define VD_STOP_ROWS(X) \
  X(UNSUPPORTED, "sanitize", cmd_usage_vd, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE) \
  X(UNSUPPORTED, "ccheck", cmd_usage_vd, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE)
#define VD_CLEAR_ROWS(X) \
  X(UNSUPPORTED, "name", cmd_usage_vd, CMD_NO_ROWS, 0, CMD_NONE, CMD_NONE)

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

#endif

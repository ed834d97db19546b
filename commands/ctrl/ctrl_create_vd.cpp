// cx create vd: one request carries every choice; the controller does the work.
#include <stdio.h>
#include <string.h>

#include "base/result.h"
#include "cli/cli_param.h"
#include "commands/ctrl/ctrl_cmds.h"

// Controller status for a strip unit it does not take.
#define CREATE_VD_ST_BAD_STRIP 717
// Bit of result0: some member drives kept their own drive-cache setting.
#define CREATE_VD_PDCACHE_MIXED 0x2u

int ctrl_create_vd_exec(struct cli_minor_node *node, struct cli_type_node *type) {
  if (node == nullptr) return CLI_ERR_NULL_INPUT;
  int ret = cmd_row_send(node, type);
  if (ret != CREATE_VD_ST_BAD_STRIP) return ret;
  // The controller may not take its own default strip unit for this layout;
  // 64 is one every level accepts. A strip unit the user chose is never changed.
  struct cli_param *susize = param_find("susize", node->params, node->param_num);
  if (susize == nullptr || susize->value == nullptr || strcmp(susize->value, "default") != 0)
    return ret;
  static char strip_64[] = "64";
  susize->value = strip_64;
  return cmd_row_send(node, type);
}

int ctrl_create_vd_print(struct cli_minor_node *node) {
  if ((node->result0 & CREATE_VD_PDCACHE_MIXED) != 0) {
    printf("Some member drives in the RAID group do not support pdcache configuration. "
           "The pdcache configurations may be inconsistent among the member drives.\n");
  }
  return 0;
}

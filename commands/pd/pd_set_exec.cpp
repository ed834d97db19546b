// Handlers of the drive settings: one parameter-only request each, the
// drive address first and the rows' values from offset 8.
#include <stdio.h>

#include "commands/pd/pd_cmds.h"
#include "lib/lib_param.h"
#include "lib/lib_req.h"
#include "vellumc/vellumc.h"

namespace {

int pd_send_setting(struct cli_minor_node *node, uint16_t code, uint16_t param_len) {
  struct lib_param req;
  if (memset_s(&req, sizeof(req), 0, sizeof(req)) != 0) return -22;
  req.opcode = LIB_OPCODE_NODATA;
  req.subopcode = code;
  req.param_len = param_len;
  return cmd_send_req(node, &req, CMD_OBJ_DRIVE);
}

// Results with which the controller reports a busy port.
bool pd_phy_busy(int ret) { return ret == 16 || ret == 2; }

}  // namespace

// Handlers that only send their request.
#define PD_SETTING(fn, code, len) \
  int fn(struct cli_minor_node *node, struct cli_type_node *) { return pd_send_setting(node, code, len); }

PD_SETTING(pd_set_jbod_exec, ADM_CMD_SET_DISK_PASSTHRU, 12)
PD_SETTING(pd_set_boot_exec, ADM_CMD_SET_DISK_BOOT, 12)
PD_SETTING(pd_set_hotspare_exec, ADM_CMD_SET_DISK_HSP, 12)
// Online and offline differ only in the hidden row's byte 8.
PD_SETTING(pd_set_online_exec, ADM_CMD_SET_DISK_ON_OFFLINE, 12)
PD_SETTING(pd_set_offline_exec, ADM_CMD_SET_DISK_ON_OFFLINE, 12)
PD_SETTING(pd_set_free_exec, ADM_CMD_SET_DISK_FREE, 8)
PD_SETTING(pd_set_pdcache_exec, ADM_CMD_SET_DISK_CACHE, 12)
PD_SETTING(pd_set_led_exec, ADM_CMD_SET_DISK_LED, 12)
PD_SETTING(pd_active_fw_exec, ADM_CMD_ACTIVE_DISK_FW, 12)
PD_SETTING(pd_clear_phyerror_exec, ADM_CMD_CLEAR_SAS_PHYERROR, 8)
PD_SETTING(pd_set_phy_cfg_exec, ADM_CMD_SET_PHY_CFG, 16)
PD_SETTING(pd_set_hspslot_exec, ADM_CMD_SET_HOTSPARE_SLOT, 16)

// A busy port is worth a note, so the text runs after that failure too.
int pd_set_phy_exec(struct cli_minor_node *node, struct cli_type_node *) {
  int ret = pd_send_setting(node, ADM_CMD_SET_DISK_PHY, 16);
  if (pd_phy_busy(ret)) node->print_anyway = 1;
  return ret;
}

// Keeps the command's result: the note never turns a failure into success.
int pd_set_phy_print(struct cli_minor_node *node) {
  if (pd_phy_busy(node->ret)) printf("The Physical Port Is Busy.\n");
  return node->ret;
}

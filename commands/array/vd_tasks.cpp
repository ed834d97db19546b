// cx:vdx start sanitize (and its advice), cx:vdx delete and cx:vdx clear
// name: the virtual-drive commands that do more than send their row.
#include <stdio.h>
#include <stdlib.h>

#include "base/result.h"
#include "cli/cli_util.h"
#include "commands/array/array_cmds.h"
#include "commands/cmd_table.h"
#include "lib/lib_param.h"
#include "lib/lib_req.h"
#include "lib/lib_transport.h"
#include "vellumc/vellumc.h"

namespace {

constexpr size_t kOperationOffset = 4;
constexpr uint8_t kStart = 1;
constexpr uint8_t kAttrName = 2;
// First byte of the start-sanitize answer: the controller cannot erase it all.
constexpr uint8_t kCannotEraseAll = 1;

}  // namespace

int vd_start_sanitize_exec(struct cli_minor_node *node, struct cli_type_node *) {
  if (node == nullptr || node->req == nullptr) return CLI_ERR_NULL_INPUT;
  struct lib_param req = cmd_row_request(*node->req);
  req.param.bytes[kOperationOffset] = kStart;
  return cmd_send_req(node, &req, node->req->obj);
}

int vd_start_sanitize_print(struct cli_minor_node *node) {
  const auto *reply = static_cast<const uint8_t *>(node->data);
  if (reply == nullptr || reply[0] != kCannotEraseAll) return 0;
  printf("Data on the virtual drive cannot be completely erased. To completely erase the data, \n");
  printf("you are advised to delete the RAID group where the virtual drive resides and then run \n");
  printf("the \"%s cx:ex:sx start sanitize mode={cryptoerase|overwrite|blockerase}\" command.\n",
         cmd_tool_name(node));
  return 0;
}

// Deletion may flush the drive's cache first: the full default time-out, stated.
int vd_delete_exec(struct cli_major_node *node, struct cli_type_node *) {
  if (node == nullptr || node->req == nullptr) return CLI_ERR_NULL_INPUT;
  struct lib_param req = cmd_row_request(*node->req);
  req.timeout_ms = LIB_DEFAULT_TIMEOUT_MS;
  return cmd_send_major_req(node, &req, node->req->obj);
}

// The cleared name is 24 zero bytes: sent from a zeroed block of its own,
// not through the rows.
int vd_clear_name_exec(struct cli_minor_node *node, struct cli_type_node *type) {
  if (node == nullptr || node->req == nullptr || type == nullptr || type->root == nullptr) return CLI_ERR_NULL_INPUT;
  auto *area = static_cast<uint8_t *>(util_alloc_page_buf());
  if (area == nullptr) return CLI_ERR_OS;
  uint16_t vd_id = type->cur_id;
  memcpy_s(area, sizeof(vd_id), &vd_id, sizeof(vd_id));
  area[kOperationOffset] = kAttrName;
  struct lib_param req = cmd_row_request(*node->req);
  req.opcode = LIB_OPCODE_NODATA;
  const struct cli_type_node *ctrl = type->root->types[CLI_TYPE_CTRL];
  req.card_id = ctrl != nullptr ? static_cast<uint8_t>(ctrl->cur_id & 0xff) : 0;
  req.param.ext = area;
  int ret = lib_send_adm_cmd(&req);
  free(area);
  return ret;
}

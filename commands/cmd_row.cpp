// Handlers of the common row shapes.
#include "commands/cmd_row.h"

#include "cli/cli_out.h"
#include "lib/lib_list.h"
#include "lib/lib_req.h"

// Value-initialisation zeroes every other field, so the time-out, card id and ext block stay unset
// unless the caller fills them in, as vd_delete_exec and vd_clear_name_exec do.
struct lib_param cmd_row_request(const struct cli_req_row &row) {
  struct lib_param req{};
  req.opcode = row.kind;
  req.subopcode = row.code;
  req.param_len = row.block_len;
  return req;
}

int cmd_none(struct cli_minor_node *) { return 0; }

int cmd_row_send(struct cli_minor_node *node, struct cli_type_node *) {
  if (node == nullptr || node->req == nullptr) return CLI_ERR_NULL_INPUT;
  struct lib_param req = cmd_row_request(*node->req);
  return cmd_send_req(node, &req, node->req->obj);
}

// This is the verb-level twin of cmd_row_send, used by a verb that sends a request itself, such as
// the bare show verb.
int cmd_row_send_major(struct cli_major_node *node, struct cli_type_node *) {
  if (node == nullptr || node->req == nullptr) return CLI_ERR_NULL_INPUT;
  struct lib_param req = cmd_row_request(*node->req);
  return cmd_send_major_req(node, &req, node->req->obj);
}

int cmd_row_pages(struct cli_minor_node *node, const struct cmd_page_layout *pages) {
  if (node == nullptr || node->req == nullptr || pages == nullptr) return CLI_ERR_NULL_INPUT;
  node->item_num = 0;
  struct lib_param req = cmd_row_request(*node->req);
  struct ctrl_param desc{};
  desc.need = pages->need;
  desc.supported = pages->supported;
  desc.item_size = pages->item_size;
  desc.start_offset = pages->start_offset;
  desc.need_offset = pages->need_offset;
  desc.returned_offset = pages->returned_offset;
  desc.items_offset = pages->items_offset;
  desc.obj_type = node->req->obj;
  int ret = cmd_get_paged_list(node, &req, &desc);
  if (ret == 0) node->item_num = desc.had;
  return ret;
}

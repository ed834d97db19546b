// Request glue: completes a handler's record from its command node and sends it.
#include "lib/lib_req.h"

#include <stdlib.h>
#include <string.h>

#include "base/diag.h"
#include "base/result.h"
#include "cli/cli_param.h"
#include "cli/cli_util.h"
#include "lib/lib_transport.h"
#include "vellumc/vellumc.h"

// One page allocator serves both the reply page and the separate parameter block, so both limits
// must equal its size.
static_assert(UTIL_PAGE_BUF_SIZE == LIB_PAGE_LEN && UTIL_PAGE_BUF_SIZE == LIB_PARAM_BLOCK_LEN, "pages");

namespace {

// What the glue needs of a noun or a verb node.
struct node_view {
  // The pointers refer into the node itself, so issue writes the answer words and the reply page
  // back to the node it was given.
  cli_param *params;
  uint8_t param_num;
  uint32_t *result0;
  uint32_t *result1;
  void **data;
  const cli_type_node *type;
};

// A verb node takes its object type from its noun. A missing noun gives a NULL type, which
// cmd_set_param_obj_info rejects for drive and id objects.
node_view view_of(cli_minor_node *n) {
  const cli_type_node *t = n->major != nullptr ? n->major->type : nullptr;
  return {n->params, n->param_num, &n->result0, &n->result1, &n->data, t};
}

node_view view_of(cli_major_node *n) {
  return {n->params, n->param_num, &n->result0, &n->result1, &n->data, n->type};
}

// NULL when the type or its root table is missing; otherwise the type registered under id in the
// root's table.
const cli_type_node *root_type(const cli_type_node *type, uint32_t id) {
  if (type == nullptr || type->root == nullptr) return nullptr;
  return type->root->types[id];
}

// Stores v in host byte order; memcpy_s avoids an unaligned 16-bit store.
void put16(uint8_t *p, uint16_t v) { memcpy_s(p, 2, &v, 2); }

// Only a separate block is released; inline bytes stay for the next page.
void free_param_buf(lib_param *req) {
  // After freeing, the union is zeroed, so ext is NULL and the freed block is not referenced
  // again.
  if (req->param_len <= LIB_PARAM_INLINE_LEN) return;
  free(req->param.ext);
  memset_s(&req->param, sizeof(req->param), 0, sizeof(req->param));
}

// The order is: attach the parameter block, store the rows, then write the object ids. Ids
// therefore overwrite any row bytes at offsets 0 to 3. The answer words are copied back whenever a
// send was attempted, even a failed one. A separate block is released on every path once it has
// been allocated.
int issue(const node_view &v, lib_param *req, uint32_t obj_type) {
  if (req == nullptr) return RES_EINVAL;
  int ret = cmd_alloc_param_buf(req);
  if (ret != 0) return ret;
  ret = cmd_fill_params(v.params, v.param_num, req);
  if (ret != 0) {
    diag(0, "set param data fail! ret is %d\n", ret);
  } else {
    ret = cmd_set_param_obj_info(v.type, req, obj_type);
    if (ret != 0) diag(0, " set param obj info error, ret %d\n", ret);
  }
  if (ret == 0) {
    const cli_type_node *ctrl = root_type(v.type, CLI_TYPE_CTRL);
    // Only the low byte of the controller's id is used; cur_id 0x0102 gives card 2. Without a
    // controller type the card is 0.
    req->card_id = ctrl != nullptr ? static_cast<uint8_t>(ctrl->cur_id & 0xff) : 0;
    ret = lib_send_adm_cmd(req);
    *v.result0 = req->result0;
    *v.result1 = req->result1;
  }
  free_param_buf(req);
  return ret;
}

// The reply page goes into the node's data slot, replacing any page it held, before the record is
// issued.
int send(const node_view &v, lib_param *req, uint32_t obj_type) {
  if (req == nullptr) return RES_EINVAL;
  int ret = cmd_alloc_data_buf(req, v.data);
  if (ret != 0) return ret;
  return issue(v, req, obj_type);
}

}  // namespace

int cmd_alloc_data_buf(lib_param *req, void **slot) {
  if (req == nullptr || slot == nullptr) return RES_EINVAL;
  switch (req->opcode) {
    case LIB_OPCODE_NODATA:
    case LIB_OPCODE_WRITE:
    case LIB_OPCODE_RESULT:
      return 0;
    case LIB_OPCODE_READ:
      break;
    default:
      diag(0, "Error  cmd type %d\n", req->opcode);
      return RES_EINVAL;
  }
  // A record that already has a buffer keeps it, and the slot is left unchanged.
  if (req->dma != nullptr) return 0;
  void *page = util_alloc_page_buf();
  if (page == nullptr) {
    diag(0, "getpagesize data error %d\n", RES_ENOMEM);
    return RES_ENOMEM;
  }
  // A page of an earlier request of the same handler is released first.
  free(*slot);
  *slot = page;
  req->dma = page;
  // data_len is always set to the full page for a freshly allocated reply page.
  req->data_len = LIB_PAGE_LEN;
  return 0;
}

int cmd_alloc_param_buf(lib_param *req) {
  if (req == nullptr) return RES_EINVAL;
  // Up to 24 bytes the parameters stay inline and nothing is allocated.
  if (req->param_len <= LIB_PARAM_INLINE_LEN) return 0;
  // Lengths beyond one page (LIB_PARAM_BLOCK_LEN) are refused.
  if (req->param_len > LIB_PARAM_BLOCK_LEN) return RES_EINVAL;
  auto *block = static_cast<uint8_t *>(util_alloc_page_buf());
  if (block == nullptr) {
    diag(0, "get param memory fail! ret is %d\n", RES_ENOMEM);
    return RES_ENOMEM;
  }
  // Bytes the handler already put inline stay at their offsets.
  memcpy_s(block, LIB_PARAM_BLOCK_LEN, req->param.bytes, LIB_PARAM_INLINE_LEN);
  req->param.ext = block;
  return 0;
}

int cmd_fill_params(cli_param *params, uint8_t param_num, lib_param *req) {
  if (req == nullptr) return RES_EINVAL;
  // A record with no parameter length and no rows needs nothing. Rows with a zero length still go
  // through the fit check and fail there.
  if (req->param_len == 0 && params == nullptr) return 0;
  uint8_t *block = lib_param_block_of(req);
  if (block == nullptr) return RES_EINVAL;
  uint8_t n = 0;
  // The walk stops at param_num rows or at the end of the linked list, whichever comes first.
  for (cli_param *row = params; row != nullptr && n < param_num; row = row->next, ++n) {
    int ret = param_apply_default(row);
    // Rows without a parser only get their default applied; the first row that fails ends the fill
    // with its error.
    if (ret == 0 && row->parse != nullptr) {
      // A row whose bytes would not be sent is a broken command, never a
      // silently lost value.
      ret = cmd_param_row_fits(row, req->param_len) ? row->parse(row, block) : RES_EINVAL;
    }
    if (ret != 0) {
      diag(0, "Handle param %s value fail.\n", row->name);
      return ret;
    }
  }
  return 0;
}

int cmd_set_param_obj_info(const cli_type_node *type, lib_param *req, uint32_t obj_type) {
  if (req == nullptr) return RES_EINVAL;
  // Controller objects carry no ids, so the block is left untouched.
  if (obj_type == CMD_OBJ_CTRL) return 0;
  if (obj_type != CMD_OBJ_DRIVE && obj_type != CMD_OBJ_ID) {
    diag(0, "Unknown object type %d\n", static_cast<int>(obj_type));
    return RES_EINVAL;
  }
  uint8_t *block = lib_param_block_of(req);
  if (block == nullptr || type == nullptr) return RES_EINVAL;
  if (obj_type == CMD_OBJ_ID) {
    // An id object writes its own cur_id at bytes 0-1.
    put16(block, type->cur_id);
    return 0;
  }
  const cli_type_node *encl = root_type(type, CLI_TYPE_ENCL);
  if (encl == nullptr) return RES_EINVAL;
  // A drive object writes the enclosure's cur_id at bytes 0-1 and the drive's own cur_id as the
  // slot at bytes 2-3.
  put16(block, encl->cur_id);
  put16(block + 2, type->cur_id);
  return 0;
}

// The two issue forms differ only in how the node view is taken; a NULL node gives RES_EINVAL.
int cmd_issue_req(cli_minor_node *node, lib_param *req, uint32_t obj_type) {
  return node != nullptr ? issue(view_of(node), req, obj_type) : RES_EINVAL;
}

int cmd_issue_req(cli_major_node *node, lib_param *req, uint32_t obj_type) {
  return node != nullptr ? issue(view_of(node), req, obj_type) : RES_EINVAL;
}

int cmd_send_req(cli_minor_node *node, lib_param *req, uint32_t obj_type) {
  return node != nullptr ? send(view_of(node), req, obj_type) : RES_EINVAL;
}

int cmd_send_major_req(cli_major_node *node, lib_param *req, uint32_t obj_type) {
  return node != nullptr ? send(view_of(node), req, obj_type) : RES_EINVAL;
}

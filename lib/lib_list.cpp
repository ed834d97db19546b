// Paged list fetch.
#include "lib/lib_list.h"

#include <stdlib.h>

#include "base/diag.h"
#include "base/result.h"
#include "lib/lib_req.h"
#include "vellumc/vellumc.h"

namespace {

// True when len bytes starting at offset lie inside size bytes. Checking offset <= size first
// keeps size - offset from wrapping. With size 24 and len 2, offset 22 passes and offset 23 fails.
bool fits(uint64_t offset, uint64_t len, uint64_t size) { return offset <= size && len <= size - offset; }

}  // namespace

// Writes the count asked once, then repeats one request per page. Each pass writes the start index
// (the entries already gathered, had), sends, takes up to the room left in the array and advances
// had. It stops when had reaches supported, when a page holds fewer than need entries, or on any
// error. Gathering starts from the caller's had, which is not reset here. On success node->data is
// replaced by the new array; on failure the node's data is left as it was.
int cmd_get_paged_list(cli_minor_node *node, lib_param *req, ctrl_param *desc) {
  if (node == nullptr || req == nullptr || desc == nullptr) {
    diag(0, "Param is NULL, cmd %llx, lib_param %llx, ctrl_param %llx\n",
         static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(node)),
         static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(req)),
         static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(desc)));
    return RES_EINVAL;
  }
  // The start index and the count live in the inline block.
  if (req->param_len > LIB_PARAM_INLINE_LEN || !fits(desc->start_offset, 2, LIB_PARAM_INLINE_LEN) ||
      !fits(desc->need_offset, 2, LIB_PARAM_INLINE_LEN) || desc->need == 0 || desc->need > 0xffff)
    return RES_EINVAL;
  // Both factors are 32-bit, so the product is formed in 64 bits and cannot wrap; for example, 100
  // entries of 64 bytes give 6400.
  const uint64_t total = static_cast<uint64_t>(desc->supported) * desc->item_size;
  if (total > 0x7fffffffu) return RES_ENOMEM;
  // Allocating at least one byte gives a non-NULL array even for an empty list. calloc also zeroes
  // the array, so any entries never filled read as zero.
  auto *items = static_cast<uint8_t *>(calloc(1, total != 0 ? total : 1));
  if (items == nullptr) {
    diag(0, "get total data memory fail!");
    return RES_ENOMEM;
  }
  // The check above keeps need at or below 0xffff, so the 16-bit count keeps its value.
  uint16_t need = static_cast<uint16_t>(desc->need);
  // Only inline parameters are accepted above. free_param_buf releases nothing inline, so the
  // count and start index written here survive each cmd_issue_req.
  memcpy_s(req->param.bytes + desc->need_offset, 2, &need, 2);
  void *page = nullptr;
  int ret = 0;
  while (desc->had < desc->supported) {
    // had stays below supported inside the loop; only its low 16 bits reach the controller.
    uint16_t start = static_cast<uint16_t>(desc->had);
    memcpy_s(req->param.bytes + desc->start_offset, 2, &start, 2);
    // The first pass of a read request allocates a page into page and req->dma. Later passes find
    // dma set and return at once, so one page serves every request. A caller-supplied dma leaves
    // page NULL.
    ret = cmd_alloc_data_buf(req, &page);
    if (ret != 0) break;
    // A page never carries entries of the previous one.
    if (req->dma != nullptr) memset_s(req->dma, req->data_len, 0, req->data_len);
    // Fills the node's rows and object ids into the same inline block, then sends.
    ret = cmd_issue_req(node, req, desc->obj_type);
    if (ret != 0) break;
    const auto *reply = static_cast<const uint8_t *>(req->dma);
    if (reply == nullptr || !fits(desc->returned_offset, 2, req->data_len)) {
      ret = RES_FAIL;
      break;
    }
    uint16_t m = 0;
    memcpy_s(&m, sizeof(m), reply + desc->returned_offset, 2);
    // A page that claims more entries than were asked for fails the whole fetch.
    if (m > desc->need) {
      diag(0, "Number of items wrong, returned %u, need %u, had %u, supported %u\n", m, desc->need,
           desc->had, desc->supported);
      ret = RES_FAIL;
      break;
    }
    // The entries must lie within the reply page.
    if (!fits(desc->items_offset, static_cast<uint64_t>(m) * desc->item_size, req->data_len)) {
      diag(0, "Number of items wrong, returned %u, need %u, had %u, supported %u\n", m, desc->need,
           desc->had, desc->supported);
      ret = RES_FAIL;
      break;
    }
    // Entries past the array's end are dropped.
    uint32_t keep = m < desc->supported - desc->had ? m : desc->supported - desc->had;
    if (keep < m) {
      diag(0, "List full, %u of %u returned items dropped, had %u, supported %u\n", m - keep, m,
           desc->had, desc->supported);
    }
    if (keep != 0) {
      uint64_t at = static_cast<uint64_t>(desc->had) * desc->item_size;
      uint64_t len = static_cast<uint64_t>(keep) * desc->item_size;
      // The destination size total - at bounds the copy to the array's end.
      ret = memcpy_s(items + at, total - at, reply + desc->items_offset, len);
      if (ret != 0) {
        diag(0, "copy signal data to buf fail, ret %d, had items %u, newly returned %u\n", ret,
             desc->had, m);
        break;
      }
      desc->had += keep;
    }
    // A short page marks the end of the list. With need 32 and pages of 32, 32 and 10 entries, the
    // loop ends after the third page with 74 gathered.
    if (m != desc->need) break;
  }
  // Detaches the page that this call allocated so the caller's record keeps no pointer to freed
  // memory. A caller-supplied dma is left untouched.
  if (page != nullptr && req->dma == page) req->dma = nullptr;
  free(page);
  if (ret != 0) {
    free(items);
    return ret;
  }
  // The node takes ownership of the array and releases any data it held before.
  free(node->data);
  node->data = items;
  return 0;
}

// cx show vdmerge: the merge lengths of one virtual drive or of all.
#include <stdio.h>
#include <strings.h>

#include "base/result.h"
#include "cli/cli_out.h"
#include "cli/cli_param.h"
#include "commands/ctrl/ctrl_cmds.h"

namespace {

// Width in dashes of the rules drawn above and below the merge table.
constexpr uint32_t kRule = 55;
constexpr uint32_t kVdMergeMax = 128;  // a count from here on cannot be read
// The reply holds the drive count in byte 0 and the entries from byte 4, 16 bytes each, so entry i
// starts at 4 + 16 * i and entry 2 starts at 36. Within an entry, byte 0 is the drive id and three
// little-endian 32-bit lengths sit at 4, 8 and 12.
constexpr size_t kItemsOff = 4;
constexpr size_t kItemLen = 16;

// Assembles four bytes lowest first: the bytes 0x00 0x02 0x00 0x00 give 512.
uint32_t u32_at(const uint8_t *p, size_t off) {
  return static_cast<uint32_t>(p[off]) | p[off + 1] << 8 | p[off + 2] << 16 |
         static_cast<uint32_t>(p[off + 3]) << 24;
}

// A missing vd row, a row without a value, or the word all in any case counts as asking for every
// drive. Only then is the total line printed.
bool asks_all(struct cli_minor_node *node) {
  struct cli_param *row = param_find("vd", node->params, node->param_num);
  return row == nullptr || row->value == nullptr || strcasecmp(row->value, "all") == 0;
}

}  // namespace

int ctrl_show_vdmerge_exec(struct cli_minor_node *node, struct cli_type_node *type) {
  int ret = cmd_row_send(node, type);
  if (ret != 0) return ret;
  const uint8_t *page = static_cast<const uint8_t *>(node->data);
  // A count of 128 or more is refused here. print_anyway is set on the node before the error is
  // returned.
  if (page != nullptr && page[0] >= kVdMergeMax) {
    node->print_anyway = 1;
    return RES_EINVAL;
  }
  return 0;
}

int ctrl_show_vdmerge_print(struct cli_minor_node *node) {
  const uint8_t *page = static_cast<const uint8_t *>(node->data);
  if (page == nullptr) return 0;
  uint32_t count = page[0];
  if (count >= kVdMergeMax) {
    printf("vd number(%u) too large\n", count);
    return RES_EINVAL;  // the failure stays the command's result
  }
  if (asks_all(node)) printf("Total vd number is %u\n", count);
  if (count == 0) return 0;
  out_print_rule("-", kRule);
  puts("VDID   StripeLen(512B)   StartLen(512B)   MergeLen(512B)");
  out_print_rule("-", kRule);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t *e = page + kItemsOff + i * kItemLen;
    printf("%-7u%-18u%-17u%u\n", e[0], u32_at(e, 4), u32_at(e, 8), u32_at(e, 12));
  }
  out_print_rule("-", kRule);
  return 0;
}

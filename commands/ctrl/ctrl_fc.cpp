// cx show drivefc and cx show dphstartmod: flow control per drive medium and
// the start mode of the chip's SAS controllers, current and next.
#include <stdio.h>

#include "base/result.h"
#include "cli/cli_out.h"
#include "commands/ctrl/ctrl_cmds.h"
#include "lib/lib_req.h"

namespace {

// What the first drive flow-control answer said, and whether the controller
// also knows the per-medium form.
struct {
  uint32_t current, next;
  bool per_medium;
} drivefc;

const char *drivefc_word(uint32_t code) {
  static constexpr const char *words[] = {"low", "high"};
  return code < 2 ? words[code] : "NA";
}

constexpr uint32_t kRule = 55;
constexpr uint32_t kSasMax = 5;
constexpr uint32_t kSasCurrentOff = 4;
constexpr uint32_t kSasNextOff = 12;

}  // namespace

int ctrl_show_drivefc_exec(struct cli_minor_node *node, struct cli_type_node *type) {
  drivefc.per_medium = false;
  int ret = cmd_row_send(node, type);
  if (ret != 0) return ret;
  drivefc.current = node->result0;
  drivefc.next = node->result1;
  struct lib_param req{};
  req.opcode = LIB_OPCODE_READ;
  req.subopcode = ADM_CMD_SHOW_DRIVER_FC_EXPAND;
  ret = cmd_send_req(node, &req, CMD_OBJ_CTRL);
  // A controller without the per-medium form answers it as unknown.
  if (ret == ST_UNSUPPORTED_COMMAND) return 0;
  if (ret == 0) drivefc.per_medium = true;
  return ret;
}

int ctrl_show_drivefc_print(struct cli_minor_node *node) {
  const uint8_t *page = static_cast<const uint8_t *>(node->data);
  if (!drivefc.per_medium || page == nullptr) {
    printf("current drive flow control     | %s\n", drivefc_word(drivefc.current));
    printf("next config drive flow control | %s\n", drivefc_word(drivefc.next));
    return 0;
  }
  auto word_at = [page](uint32_t off) {
    return drivefc_word(static_cast<uint32_t>(page[off]) | page[off + 1] << 8 | page[off + 2] << 16 |
                        static_cast<uint32_t>(page[off + 3]) << 24);
  };
  puts("Media   CurrentMode   NextMode");
  out_print_rule("-", kRule);
  printf("HDD     %-14s%s\n", word_at(0x00), word_at(0x04));
  printf("SSD     %-14s%s\n", word_at(0x20), word_at(0x24));
  out_print_rule("-", kRule);
  return 0;
}

// A chip has at most five SAS controllers: a larger count is a reply that
// cannot be read, so the command fails and says why.
int ctrl_show_dphstartmod_exec(struct cli_minor_node *node, struct cli_type_node *type) {
  int ret = cmd_row_send(node, type);
  if (ret != 0) return ret;
  const uint8_t *page = static_cast<const uint8_t *>(node->data);
  if (page != nullptr && page[0] > kSasMax) {
    node->print_anyway = 1;
    return RES_EINVAL;
  }
  return 0;
}

int ctrl_show_dphstartmod_print(struct cli_minor_node *node) {
  const uint8_t *page = static_cast<const uint8_t *>(node->data);
  if (page == nullptr) return 0;
  uint32_t n = page[0];
  if (n > kSasMax) {
    printf("error sas ip number(%u).\n", n);
    return RES_EINVAL;  // the failure stays the command's result
  }
  printf("The total number of SAS controllers is %u.\n", n);
  if (n == 0) return 0;
  out_print_rule("-", kRule);
  puts("Index   CurrentConfig   NextConfig");
  out_print_rule("-", kRule);
  for (uint32_t i = 0; i < n; ++i) {
    printf("sas%-5u%-16u%u\n", i, page[kSasCurrentOff + i], page[kSasNextOff + i]);
  }
  out_print_rule("-", kRule);
  return 0;
}

// cx show phy_cfg: the per-slot PHY configuration that the drives' set
// phy_cfg writes.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "base/result.h"
#include "cli/cli_fmt.h"
#include "cli/cli_out.h"
#include "commands/ctrl/ctrl_cmds.h"

namespace {

// One slot's record, read straight from the reply page. The static_assert below pins it at 12
// bytes, so entries[i] lands on byte 12 * i.
struct phy_cfg_entry {
  uint8_t valid;  // 1: the slot has a configuration
  uint8_t slot;
  uint8_t speed;
  uint8_t sw;  // 1 on
  uint8_t rsvd[8];
};
static_assert(sizeof(phy_cfg_entry) == 12, "phy_cfg_entry is 12 bytes");

// The page is always walked as 40 records (480 bytes); only those whose valid byte is exactly 1
// are printed.
constexpr size_t k_entries = 40;

}  // namespace

int ctrl_show_phy_cfg_print(struct cli_minor_node *node) {
  const auto *entries = node != nullptr ? static_cast<const phy_cfg_entry *>(node->data) : nullptr;
  if (entries == nullptr) return RES_FAIL;
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("Index  Slot  Switch   Speed\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  // Index counts printed rows, not record positions: with only records 0 and 3 valid, they show as
  // 0 and 1.
  int shown = 0;
  for (size_t i = 0; i < k_entries; ++i) {
    const phy_cfg_entry &e = entries[i];
    if (e.valid != 1) continue;
    printf("%-7d", shown);
    printf("%-6u", static_cast<unsigned>(e.slot));
    printf("%-9s", e.sw == 1 ? "On" : "Off");
    fmt_link_speed(e.speed);
    printf("\n");
    ++shown;
  }
  if (shown == 0) printf("no phy is configured\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  return 0;
}

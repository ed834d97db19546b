// cx:ex show phy: the PHYs of an expander enclosure and their error counters.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "base/result.h"
#include "cli/cli_fmt.h"
#include "cli/cli_out.h"
#include "commands/pd/pd_cmds.h"

namespace {

// One PHY entry of the reply page as the controller lays it out: 56 bytes, with sas_address at 8
// and the four counters from 16, which the static_assert below checks.
struct exp_phy_entry {
  uint8_t phy_id;
  uint8_t enabled;
  uint8_t link_speed;
  uint8_t dev_type;
  uint8_t rsvd0[4];
  uint64_t sas_address;
  uint64_t counters[4];  // invalid dword, disparity, dword sync loss, reset problems
  uint8_t rsvd1[8];
};
static_assert(sizeof(exp_phy_entry) == 56 && offsetof(exp_phy_entry, sas_address) == 8 &&
                  offsetof(exp_phy_entry, counters) == 16,
              "exp_phy_entry layout");

// Entries start 8 bytes into the page, after the count byte at page[0].
constexpr size_t k_entries_offset = 8;
// The most entries read, whatever the count byte says.
constexpr uint32_t k_max_phys = 50;
// 8 + 50 * 56 = 2808 bytes, which fits within a 4096-byte page, so reading 50 entries stays inside
// it.
static_assert(k_entries_offset + k_max_phys * sizeof(exp_phy_entry) <= 4096, "50 entries fit the page");

const char *dev_type_cell(uint8_t code) {
  static const char *const words[] = {"NODEV    ", "SAS      ", "EXPANDER ", "SATA     ",
                                      "PENDING  ", "SES      ", "NVME     "};
  // Codes 0 to 6 index the words and any larger code prints ERROR. Every cell is padded to nine
  // characters so the columns stay aligned with the header.
  return code < sizeof(words) / sizeof(words[0]) ? words[code] : "ERROR    ";
}

}  // namespace

int enc_show_phy_print(struct cli_minor_node *node) {
  // node->data is the reply page, read as raw bytes.
  const auto *page = node != nullptr ? static_cast<const uint8_t *>(node->data) : nullptr;
  if (page == nullptr) return RES_FAIL;
  const uint32_t count = page[0];
  const auto *entries = reinterpret_cast<const exp_phy_entry *>(page + k_entries_offset);
  printf("Total phy number is %d\n", static_cast<int>(count));
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("ID  Status   linkSpd Dev_type Attach_Sas_addr    IDC     RDEC    LDSC    PRPC    \n");
  out_print_rule("-", OUT_RULE_WIDTH);
  // Both bounds apply: with a count byte of 60, only 50 rows print, while the total line above
  // still shows 60.
  for (uint32_t i = 0; i < k_max_phys && i < count; ++i) {
    const exp_phy_entry &e = entries[i];
    printf("%-4u", static_cast<unsigned>(e.phy_id));
    printf("%-9.9s", e.enabled != 0 ? "enable" : "disable");
    fmt_link_speed(e.link_speed);
    printf("%s", dev_type_cell(e.dev_type));
    printf("0x%-16llx ", static_cast<unsigned long long>(e.sas_address));
    printf("%-7llu ", static_cast<unsigned long long>(e.counters[0]));
    printf("%-7llu ", static_cast<unsigned long long>(e.counters[1]));
    printf("%-7llu ", static_cast<unsigned long long>(e.counters[2]));
    printf("%-7llu\n", static_cast<unsigned long long>(e.counters[3]));
  }
  printf("\nIDC=Invalid Dword Count,       RDEC=Run Disparity Error Count\n");
  printf("LDSC=Loss Of Dword Sync Count,   PRPC=Phy Reset Problem Count\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  return 0;
}

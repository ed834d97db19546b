// cx:ex:sx show phyerror, driveerror and iocnt: the PHY that leads to a
// drive, the link error counters the drive keeps, and its I/O totals.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "base/result.h"
#include "cli/cli_fmt.h"
#include "cli/cli_out.h"
#include "commands/cmd_node.h"
#include "commands/pd/pd_cmds.h"

namespace {

// Width of the rules around the PHY error table, narrower than OUT_RULE_WIDTH.
constexpr uint32_t k_rule_short = 55;
// Interface codes tested by pd_show_driveerror_print; any other code is printed in the SATA
// layout.
constexpr uint8_t k_intf_sas = 1;
constexpr uint8_t k_intf_nvme = 10;
// A counter holding all ones prints as NA in the SATA layout.
constexpr uint64_t k_na64 = UINT64_MAX;

// Reply of the drive's PHY status request: 48 bytes, with the four 64-bit counters from offset 16
// in the order they are printed.
struct pd_phy_status {
  uint8_t phy_id;
  uint8_t enabled;
  uint8_t link_speed;
  uint8_t attached_type;
  uint8_t rsvd[4];
  uint64_t attached_sas_address;
  uint64_t invalid_dword;
  uint64_t disparity_errors;
  uint64_t dword_sync_loss;
  uint64_t phy_reset_problems;
};
static_assert(sizeof(pd_phy_status) == 48 && offsetof(pd_phy_status, attached_sas_address) == 8 &&
                  offsetof(pd_phy_status, invalid_dword) == 16 &&
                  offsetof(pd_phy_status, disparity_errors) == 24 &&
                  offsetof(pd_phy_status, dword_sync_loss) == 32 &&
                  offsetof(pd_phy_status, phy_reset_problems) == 40,
              "pd_phy_status layout");

// Sizes both pd_drive_error's counter array and the SATA label table, so the two stay the same
// length.
constexpr size_t k_sata_counters = 16;

// Reply of the drive error request: 8 header bytes, then 16 counters of 8 bytes, for 8 + 128 = 136
// bytes.
struct pd_drive_error {
  uint8_t intf;
  uint8_t present;
  uint8_t link_speed;
  uint8_t rsvd[5];
  uint64_t counters[k_sata_counters];  // SAS fills the first four
};
static_assert(offsetof(pd_drive_error, counters) == 8 && sizeof(pd_drive_error) == 136,
              "pd_drive_error layout");

// I/O totals reply: two 64-bit counts, 16 bytes in all.
struct pd_io_sum {
  uint64_t io_count;
  uint64_t failed_io_count;
};
static_assert(sizeof(pd_io_sum) == 16, "pd_io_sum layout");

// Labels for the first four counters of a SAS reply, in counter order. Each label carries its own
// column separator.
constexpr const char *k_sas_labels[] = {
    "Invalid Dword Count       | ",
    "Run Disparity Error Count | ",
    "Loss Of Dword Syn Count   | ",
    "Phy Reset Pro Count       | ",
};

// The SATA PHY event counters, in reply order.
constexpr const char *k_sata_labels[k_sata_counters] = {
    "Command failed and ICRC error bit set to one in Error register",
    "R_ERRP response for Data FIS",
    "R_ERRP response for Device-to-Host Data FIS",
    "R_ERRP response for Host-to-Device Data FIS",
    "R_ERRP response for non-Data FIS",
    "R_ERRP response for Device-to-Host non-Data FIS",
    "R_ERRP response for Host-to-Device non-Data FIS",
    "Device-to-Host non-Data FIS retries",
    "Transitions from drive PHYRDY to drive PHYRDYn",
    "Register Device to Host FISes sent due to a COMRESET",
    "CRC errors within a host-to-device FIS",
    "Non-CRC errors within a host-to-device FIS",
    "R_ERRP response for Host-to-Device Data FIS due to CRC errors",
    "R_ERRP response for Host-to-Device Data FIS due to non-CRC errors",
    "R_ERRP response for Host-to-Device non-Data FIS due to CRC errors",
    "R_ERRP response for Host-to-Device non-Data FIS due to non-CRC",
};

// Any nonzero byte counts as present.
const char *present_text(uint8_t present) { return present != 0 ? "Yes" : "Not"; }

// Prints the present, type and speed rows with 26-column labels. NVMe drives use this layout too,
// without counters.
void print_sas(const pd_drive_error &e) {
  printf("Device Present            | %s\n", present_text(e.present));
  printf("Drive Type                | ");
  fmt_intf_type(e.intf);
  printf("\nLink Speed                | ");
  fmt_link_speed(e.link_speed);
  printf("\n");
}

// Prints the same three rows with labels padded to 66 columns, followed by all 16 counters in
// reply order.
void print_sata(const pd_drive_error &e) {
  printf("%-66s| %s\n", "Device Present", present_text(e.present));
  printf("%-66s| ", "Drive Type");
  fmt_intf_type(e.intf);
  printf("\n%-66s| ", "Link Speed");
  fmt_link_speed(e.link_speed);
  printf("\n");
  for (size_t i = 0; i < k_sata_counters; ++i) {
    printf("%-66s| ", k_sata_labels[i]);
    if (e.counters[i] == k_na64) {
      printf("NA\n");
    } else {
      printf("%llu\n", static_cast<unsigned long long>(e.counters[i]));
    }
  }
}

}  // namespace

int pd_show_phyerror_print(struct cli_minor_node *node) {
  // cmd_reply_of gives the node's reply as this struct or nullptr. On nullptr nothing is printed
  // and RES_FAIL is returned.
  const auto *p = cmd_reply_of<pd_phy_status>(node);
  if (p == nullptr) return RES_FAIL;
  out_print_rule("-", k_rule_short);
  printf("Phy id                  | %u\n", static_cast<unsigned>(p->phy_id));
  printf("Phy enable              | %s\n", p->enabled != 0 ? "enable" : "disable");
  printf("Link speed              | ");
  fmt_link_speed(p->link_speed);
  printf("\nAttach Device Type      | ");
  fmt_intf_type(p->attached_type);
  printf("\nAttach SAS Address      | 0x%-llx\n",
         static_cast<unsigned long long>(p->attached_sas_address));
  printf("Invalid Dword Count     | %llu\n", static_cast<unsigned long long>(p->invalid_dword));
  printf("Run Disparity Err Count | %llu\n", static_cast<unsigned long long>(p->disparity_errors));
  printf("Loss Of Dword Syn Count | %llu\n", static_cast<unsigned long long>(p->dword_sync_loss));
  printf("Phy Reset Problem Count | %llu\n",
         static_cast<unsigned long long>(p->phy_reset_problems));
  out_print_rule("-", k_rule_short);
  return 0;
}

// An NVMe drive has neither the SAS nor the SATA counters: its reply is
// not read as either; only the link rows are shown.
int pd_show_driveerror_print(struct cli_minor_node *node) {
  const auto *e = cmd_reply_of<pd_drive_error>(node);
  if (e == nullptr) return RES_FAIL;
  out_print_rule("-", OUT_RULE_WIDTH);
  // The layout follows intf: 1 prints the SAS rows and four counters, 10 prints only the link
  // rows, and any other code prints the SATA rows with 16 counters.
  if (e->intf == k_intf_sas) {
    print_sas(*e);
    for (size_t i = 0; i < 4; ++i) {
      printf("%s%llu\n", k_sas_labels[i], static_cast<unsigned long long>(e->counters[i]));
    }
  } else if (e->intf == k_intf_nvme) {
    print_sas(*e);
  } else {
    print_sata(*e);
  }
  out_print_rule("-", OUT_RULE_WIDTH);
  return 0;
}

int pd_show_iocnt_print(struct cli_minor_node *node) {
  // Fails with RES_FAIL when the node holds no reply, before any rule is printed.
  const auto *s = cmd_reply_of<pd_io_sum>(node);
  if (s == nullptr) return RES_FAIL;
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("Io Count                | %llu\n", static_cast<unsigned long long>(s->io_count));
  printf("Failed Io Count         | %llu\n", static_cast<unsigned long long>(s->failed_io_count));
  out_print_rule("-", OUT_RULE_WIDTH);
  return 0;
}

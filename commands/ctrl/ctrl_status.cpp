// cx show status: the controller's status record with the PCI identity of
// the controller as the host sees it.
#include "commands/ctrl/ctrl_status.h"

#include <stdio.h>
#include <string.h>

#include "base/diag.h"
#include "base/result.h"
#include "cli/cli_fmt.h"
#include "cli/cli_json.h"
#include "cli/cli_util.h"
#include "commands/cmd_node.h"
#include "commands/ctrl/ctrl_cmds.h"
#include "lib/lib_param.h"
#include "lib/lib_pci.h"
#include "lib/lib_transport.h"
#include "vellumc/vellumc.h"

namespace {

// What the handler leaves the output functions in the node: the status
// record first (so ctrl_status_of reads it as from the reply page), then the
// PCI function of the controller asked.
struct status_reply {
  // Must stay first: ctrl_status_of casts node->data itself to the status record.
  ctrl_status_info st;
  // Filled by status_identity after the reply is kept, from a fresh PCI scan rather than from the
  // reply.
  pci_dev_info pci;
};
// Guards the cast in ctrl_status_of; moving pci ahead of st would make every status field read
// from the wrong bytes.
static_assert(offsetof(status_reply, st) == 0, "the status record first");

// No null check: valid only after the exec succeeded and node->data holds a status_reply.
const pci_dev_info &status_pci_of(const cli_minor_node *node) {
  return static_cast<const status_reply *>(node->data)->pci;
}

// Each of the five words takes 9 characters ("%08x "), 45 in total plus the terminator, which fits
// in 64.
#define DIE_ID_TEXT_LEN 64

// Codes 1 to 4 map to indexes 0 to 3; for example, 3 gives "8GT/s". A code of 0 or 5 and above
// gives "NA".
const char *pcie_speed_text(uint8_t code) {
  static constexpr const char *speeds[] = {"2.5GT/s", "5GT/s", "8GT/s", "16GT/s"};
  if (code >= 1 && code <= 4) return speeds[code - 1];
  return "NA";
}

// Any nonzero byte is Enable.
const char *enable_text(uint8_t v) { return v != 0 ? "Enable" : "Disable"; }

// The five die-id words, "%08x " each. 0, or the failing append's result.
int die_id_text(const ctrl_status_info *st, char *buf, size_t size) {
  // pos advances by each append's length and the remaining room shrinks with it. The finished text
  // ends with a trailing space.
  size_t pos = 0;
  buf[0] = '\0';
  for (uint32_t word : st->die_id) {
    int r = sprintf_s(buf + pos, size - pos, "%08x ", word);
    // A zero-length append is turned into -1, so it is never mistaken for success.
    if (r <= 0) {
      diag(0, "Die id format error, ret %d\n", r);
      return r < 0 ? r : -1;
    }
    pos += static_cast<size_t>(r);
  }
  return 0;
}

// The node's status record and its die-id text: 0, or why there is none.
int status_and_die_id(const cli_minor_node *node, const ctrl_status_info **st, char *die, size_t size) {
  *st = ctrl_status_of(node);
  // A missing record fails before die_id_text dereferences it.
  if (*st == nullptr) return RES_FAIL;
  return die_id_text(*st, die, size);
}

// The PCI identity of the function the request went to, as a fresh scan
// sees it now. Looked up by its address, never by its place in the list: a
// controller that left the bus after answering would otherwise lend its
// place to the next one. Scanned here, so that a failure is the command's
// status; -65559 when that function is gone.
int status_identity(const cli_minor_node *node, pci_dev_info *out) {
  const cli_root *run = cmd_root_of(node);
  if (run == nullptr) return CLI_ERR_CTRL_NOT_FOUND;
  // A copy of the address the request was sent to; it is compared field by field below.
  const pci_dev_info sent = run->cur_dev;
  // An empty device name means no controller was chosen, so there is nothing to look up.
  if (sent.dev_name[0] == '\0') return CLI_ERR_CTRL_NOT_FOUND;
  pci_dev_info list[LIB_MAX_PCI_DEV];
  // Zeroed so any slots the scan leaves unfilled hold no stale stack bytes.
  memset_s(list, sizeof(list), 0, sizeof(list));
  uint32_t count = 0;
  int ret = lib_scan_device(list, LIB_MAX_PCI_DEV, &count);
  if (ret != 0) return ret;
  // Bounded by both the returned count and the array size, so a count above LIB_MAX_PCI_DEV cannot
  // overrun list.
  for (uint32_t i = 0; i < count && i < LIB_MAX_PCI_DEV; i++) {
    if (lib_cmp_pci_addr(&list[i], &sent) == 0) {
      *out = list[i];
      return 0;
    }
  }
  // The scan succeeded but no function matches the sent address.
  return CLI_ERR_CTRL_NOT_FOUND;
}

}  // namespace

// The status request is sent first, then the reply is kept inside a status_reply, then the PCI
// slot is filled. A failed lookup returns its error even though the status record is already kept.
int ctrl_show_status_exec(struct cli_minor_node *node, struct cli_type_node *type) {
  int ret = cmd_row_send(node, type);
  if (ret != 0) return ret;
  auto *reply = cmd_keep_reply<status_reply, ctrl_status_info>(node);
  // A null result from keeping the reply is reported as out of memory.
  if (reply == nullptr) return RES_ENOMEM;
  return status_identity(node, &reply->pci);
}

// The die-id text is built before anything is printed, so a formatting failure prints no partial
// table.
int ctrl_show_status_print(struct cli_minor_node *node) {
  const ctrl_status_info *st = nullptr;
  char die[DIE_ID_TEXT_LEN];
  int ret = status_and_die_id(node, &st, die, sizeof(die));
  if (ret != 0) return ret;
  const pci_dev_info &pci = status_pci_of(node);
  printf("SAS Address         | %llx\n", static_cast<unsigned long long>(st->sas_address));
  printf("FW Version0         | %s\n", fmt_shown_or_na(st->fw_version0, sizeof(st->fw_version0)).s);
  printf("FW Version1         | %s\n", fmt_shown_or_na(st->fw_version1, sizeof(st->fw_version1)).s);
  printf("Current FW          | %u\n", st->current_fw);
  printf("Vendor Id           | %04x\n", pci.vendor);
  printf("Device Id           | %04x\n", pci.device);
  printf("SubVendor Id        | %04x\n", pci.subsystem_vendor);
  printf("SubDevice Id        | %04x\n", pci.subsystem_device);
  printf("Pcie Bus Domain     | %04x\n", pci.domain);
  printf("Bus Number          | %02x\n", pci.bus);
  printf("Device Number       | %02x\n", pci.dev);
  printf("Function Number     | %02x\n", pci.func);
  printf("Board SN            | %s\n", fmt_shown_or_na(st->board_sn, sizeof(st->board_sn)).s);
  printf("PF0                 | %s\n", enable_text(st->pf0_enable));
  printf("PF1                 | %s\n", enable_text(st->pf1_enable));
  printf("EP PCIe Width       | x%u\n", st->ep_pcie_width);
  printf("EP PCIe Speed       | %s\n", pcie_speed_text(st->ep_pcie_speed));
  printf("Chip Name           | %s\n", fmt_shown_or_na(st->chip_name, sizeof(st->chip_name)).s);
  printf("Chip Version        | %s\n", fmt_shown_or_na(st->chip_version, sizeof(st->chip_version)).s);
  // No newline here: the die text already ends with a space, and the next printf supplies the line
  // break.
  printf("Die ID              | %s", die);
  printf("\nTempature           | %dc\n", st->temperature);
  printf("PD Number           | %u\n", st->pd_number);
  printf("VD Number           | %u\n", st->vd_number);
  printf("VD Degrade Number   | %u\n", st->vd_degrade_number);
  printf("VD Fault Number     | %u\n", st->vd_fault_number);
  printf("Raid Number         | %u\n", st->raid_number);
  printf("PreFail Number      | %u\n", st->prefail_number);
  printf("Fail Number         | %u\n", st->fail_number);
  printf("DDR Size            | %uMB\n", st->ddr_size);
  printf("DDR ECC Count       | %u\n", st->ddr_ecc_count);
  printf("DDR ECC Bucket Size | %u\n", st->ddr_ecc_bucket_size);
  printf("DDR CE Count        | %u\n", st->ddr_ce_count);
  printf("DDR UCE Count       | %u\n", st->ddr_uce_count);
  printf("SRAM ECC Count      | %u\n", st->sram_ecc_count);
  printf("SRAM UCE Count      | %u\n", st->sram_uce_count);
  printf("Cache Pinned        | %u\n", st->cache_pinned);
  printf("Board Error         | %u\n", st->hw_err);
  printf("Board Clock Error   | %u\n", st->clk_err);
  printf("Board Power Error   | %u\n", st->power_err);
  printf("Board Capacity Error| %u\n", st->capacity_err);
  printf("Board Flash Error   | %u\n", st->flash_err);
  printf("Board Name          | %s\n", fmt_shown_or_na(st->board_name, sizeof(st->board_name)).s);
  return 0;
}

// Uses the same record and die text as the text output, but builds a 42-key JSON object instead of
// printing.
int ctrl_show_status_json(struct cli_minor_node *node) {
  const ctrl_status_info *st = nullptr;
  char die[DIE_ID_TEXT_LEN];
  int ret = status_and_die_id(node, &st, die, sizeof(die));
  if (ret != 0) return ret;
  const pci_dev_info &pci = status_pci_of(node);
  // The all-ones values of 8-bit and 16-bit fields, passed to each counter row according to that
  // field's width.
  constexpr uint64_t na8 = 0xff;
  constexpr uint64_t na16 = 0xffff;
  const json_row rows[] = {
      json_row_obj("SasAddress", fmt_num_json("0x", st->sas_address, UINT64_MAX, "%.16llx", nullptr)),
      json_row_str("FwVersion0", fmt_str_or_na(st->fw_version0, sizeof(st->fw_version0))),
      json_row_str("FwVersion1", fmt_str_or_na(st->fw_version1, sizeof(st->fw_version1))),
      json_row_obj("VendorId", fmt_num_json(nullptr, pci.vendor, 0, "%.4llx", nullptr)),
      json_row_obj("DeviceId", fmt_num_json(nullptr, pci.device, 0, "%.4llx", nullptr)),
      json_row_obj("SubVendorId", fmt_num_json(nullptr, pci.subsystem_vendor, 0, "%.4llx", nullptr)),
      json_row_obj("SubDeviceId", fmt_num_json(nullptr, pci.subsystem_device, 0, "%.4llx", nullptr)),
      json_row_obj("PcieBusDomain", fmt_num_json(nullptr, pci.domain, 0, "%.4llx", nullptr)),
      json_row_obj("BusNumber", fmt_num_json(nullptr, pci.bus, 0, "%.2llx", nullptr)),
      json_row_obj("DeviceNumber", fmt_num_json(nullptr, pci.dev, 0, "%.2llx", nullptr)),
      json_row_obj("FunctionNumber", fmt_num_json(nullptr, pci.func, 0, "%.2llx", nullptr)),
      json_row_str("BoardSN", fmt_str_or_na(st->board_sn, sizeof(st->board_sn))),
      json_row_str("PF0", enable_text(st->pf0_enable)),
      json_row_str("PF1", enable_text(st->pf1_enable)),
      json_row_obj("EP_PCIeWidth", fmt_num_json("x", st->ep_pcie_width, na8, nullptr, nullptr)),
      json_row_str("EP_PCIeSpeed", pcie_speed_text(st->ep_pcie_speed)),
      json_row_str("ChipName", fmt_str_or_na(st->chip_name, sizeof(st->chip_name))),
      json_row_str("ChipVersion", fmt_str_or_na(st->chip_version, sizeof(st->chip_version))),
      json_row_str("DieID", die),
      json_row_u64("CurrentFW", st->current_fw, na8),
      json_row_obj("Tempature", fmt_num_json(nullptr, static_cast<uint64_t>(static_cast<int64_t>(st->temperature)),
                                             0, "%lld", "c")),
      json_row_u64("PD_Number", st->pd_number, na16),
      json_row_u64("VD_Number", st->vd_number, na16),
      json_row_u64("VD_DegradeNumber", st->vd_degrade_number, na16),
      json_row_u64("VD_FaultNumber", st->vd_fault_number, na16),
      json_row_u64("RaidNumber", st->raid_number, na16),
      json_row_u64("PreFailNumber", st->prefail_number, na16),
      json_row_u64("FailNumber", st->fail_number, na16),
      json_row_obj("DDR_Size", fmt_num_json(nullptr, st->ddr_size, 0, nullptr, "MB")),
      json_row_u64("DDR_ECC_Count", st->ddr_ecc_count, na16),
      json_row_u64("DDR_ECC_BucketSize", st->ddr_ecc_bucket_size, na16),
      json_row_u64("DDR_CE_Count", st->ddr_ce_count, na16),
      json_row_u64("DDR_UCE_Count", st->ddr_uce_count, na16),
      json_row_u64("SRAM_ECC_Count", st->sram_ecc_count, na16),
      json_row_u64("SRAM_UCE_Count", st->sram_uce_count, na16),
      json_row_u64("CachePinned", st->cache_pinned, na8),
      json_row_u64("BoardError", st->hw_err, na16),
      json_row_u64("BoardClockError", st->clk_err, na8),
      json_row_u64("BoardPowerError", st->power_err, na8),
      json_row_u64("BoardCapacityError", st->capacity_err, na8),
      json_row_u64("BoardFlashError", st->flash_err, na8),
      json_row_str("Board Name", fmt_str_or_na(st->board_name, sizeof(st->board_name))),
  };
  // Adding or removing a row without updating this count stops the build.
  static_assert(sizeof(rows) / sizeof(rows[0]) == 42, "42 keys");
  // The object is built from all rows at once and handed to cmd_set_json_data; its return value is
  // the command's status.
  return cmd_set_json_data(node, json_create_object(rows, sizeof(rows) / sizeof(rows[0])));
}

// The controller status record, read by cx show status, cx show error and
// cx start repair.
#ifndef CORVEX_COMMANDS_CTRL_CTRL_STATUS_H
#define CORVEX_COMMANDS_CTRL_CTRL_STATUS_H

#include <stddef.h>
#include <stdint.h>

#include "cli/cli_types.h"

// Reply of ADM_CMD_GET_CTRL_STATUS, at the start of the reply page.
struct ctrl_status_info {
  // Twelve reserved bytes place pf0_enable at 0x0C, as the layout assert requires.
  uint8_t rsvd0[12];
  uint8_t pf0_enable;
  uint8_t pf1_enable;
  uint8_t ep_pcie_width;
  uint8_t ep_pcie_speed;  // 1 2.5GT/s .. 4 16GT/s
  uint64_t sas_address;
  char chip_name[16];
  char chip_version[8];
  // Five words from 0x30 to 0x43; rsvd1 then pads board_sn to 0x48.
  uint32_t die_id[5];
  uint8_t rsvd1[4];
  char board_sn[32];
  char fw_version0[16];
  char fw_version1[16];
  uint8_t current_fw;
  uint8_t rsvd2;
  int16_t temperature;
  uint16_t pd_number;
  uint16_t vd_number;
  uint16_t vd_degrade_number;
  uint16_t vd_fault_number;
  uint16_t raid_number;
  uint16_t prefail_number;
  uint16_t fail_number;
  uint16_t ddr_size;  // MB
  uint16_t ddr_ecc_count;
  uint16_t ddr_ecc_bucket_size;
  uint16_t ddr_ce_count;
  uint16_t ddr_uce_count;
  uint16_t sram_ecc_count;
  uint16_t sram_uce_count;
  uint8_t cache_pinned;
  uint8_t fault_state;  // ctrl_fault_state
  uint16_t hw_err;
  uint8_t clk_err;
  uint8_t power_err;
  uint8_t capacity_err;
  uint8_t flash_err;
  char board_name[24];
};
// The record is read directly from the reply page, so size and offsets are fixed: any field change
// must keep every offset in the assert below.
static_assert(sizeof(ctrl_status_info) == 0xC8, "ctrl_status_info is 200 bytes");
static_assert(offsetof(ctrl_status_info, pf0_enable) == 0x0C && offsetof(ctrl_status_info, ep_pcie_speed) == 0x0F &&
                  offsetof(ctrl_status_info, sas_address) == 0x10 && offsetof(ctrl_status_info, chip_name) == 0x18 &&
                  offsetof(ctrl_status_info, chip_version) == 0x28 && offsetof(ctrl_status_info, die_id) == 0x30 &&
                  offsetof(ctrl_status_info, board_sn) == 0x48 && offsetof(ctrl_status_info, fw_version0) == 0x68 &&
                  offsetof(ctrl_status_info, fw_version1) == 0x78 && offsetof(ctrl_status_info, current_fw) == 0x88 &&
                  offsetof(ctrl_status_info, temperature) == 0x8A && offsetof(ctrl_status_info, pd_number) == 0x8C &&
                  offsetof(ctrl_status_info, fail_number) == 0x98 && offsetof(ctrl_status_info, ddr_size) == 0x9A &&
                  offsetof(ctrl_status_info, sram_uce_count) == 0xA6 &&
                  offsetof(ctrl_status_info, cache_pinned) == 0xA8 && offsetof(ctrl_status_info, fault_state) == 0xA9 &&
                  offsetof(ctrl_status_info, hw_err) == 0xAA && offsetof(ctrl_status_info, clk_err) == 0xAC &&
                  offsetof(ctrl_status_info, flash_err) == 0xAF && offsetof(ctrl_status_info, board_name) == 0xB0,
              "ctrl_status_info layout");

// The uint8_t base matches the single fault_state byte at 0xA9 that holds these values.
enum ctrl_fault_state : uint8_t {
  CTRL_FAULT_NONE = 0,
  CTRL_FAULT_WRITE_HOLE = 1,
  CTRL_FAULT_PINNED_CACHE = 2,
  CTRL_FAULT_CRIPPLED = 3,
  CTRL_FAULT_RECOVERABLE = 4,
  CTRL_FAULT_CTRL_ERROR = 5,
  CTRL_FAULT_VERSION_CHANGED = 6,
};

// Asks the controller for its status record into the node's reply page.
// The status record of a node after its status read succeeded.
inline const ctrl_status_info *ctrl_status_of(const struct cli_minor_node *node) {
  // Returns null for a null node, otherwise node->data cast without checks, which is only
  // meaningful after a successful status read.
  return node != nullptr ? static_cast<const ctrl_status_info *>(node->data) : nullptr;
}

#endif

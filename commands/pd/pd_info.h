// Reply of the drive information request (ADM_CMD_SHOW_DISK), as the
// controller lays it out; the reserved gaps are not read.
#ifndef CORVEX_COMMANDS_PD_INFO_H
#define CORVEX_COMMANDS_PD_INFO_H

#include <stddef.h>
#include <stdint.h>

// The 41-byte model puts vendor at the odd offset 0x60 + 41 = 0x89, which the layout check
// confirms.
#define PD_INFO_MODEL_LEN 41
// Vendor, serial and firmware are 32 bytes each: 0x89 + 32 = 0xa9, then 0xc9, then rsvd4 at 0xe9.
#define PD_INFO_TEXT_LEN 32

// Every field sits at its natural alignment, so no padding is added. The static_asserts pin the
// size to 0xf8 and each offset a reader relies on.
struct pd_info {
  uint16_t enc_id;     // 0xffff: NA
  uint16_t slot_id;    // 0xffff: NA
  uint16_t did;        // 0xffff: NA
  uint16_t asso_enc;   // 0xffff: NA
  uint16_t asso_slot;  // 0xffff: NA
  uint16_t asso_did;   // 0xffff: NA
  uint8_t rg_id;       // 255: NA
  uint8_t rg_level;
  uint8_t role;
  uint8_t state;
  uint64_t rg_capacity;  // MB
  uint64_t wwn;
  uint8_t hibernated;  // 1: spun down
  uint8_t hotspare;
  uint8_t boot;
  uint8_t intf;
  // Fills 0x24 and 0x25, so media lands at 0x26 after intf at 0x23.
  uint8_t rsvd0[2];
  uint8_t media;
  uint8_t rsvd1;
  uint32_t logical_sector;   // 0xffffffff: NA
  uint32_t physical_sector;  // 0xffffffff: NA
  uint8_t max_speed;
  uint8_t link_speed;
  uint8_t sed_capable;
  uint8_t rsvd2;
  uint8_t port_id;
  uint8_t phy_max_speed;
  uint8_t cache_on;
  uint8_t temperature;  // 255: NA
  uint8_t prefail;
  uint8_t media_errors;
  uint8_t other_errors;
  uint8_t sed_enabled;
  uint8_t form_factor;
  uint8_t locate_led;
  uint8_t ncq_supported;
  uint8_t ncq_enabled;
  uint64_t capacity;  // bytes; all ones: NA
  uint64_t sas_address;
  uint64_t power_on_hours;  // all ones: NA
  // Fills 0x58 to 0x5f after power_on_hours, so model starts at 0x60.
  uint8_t rsvd3[8];
  char model[PD_INFO_MODEL_LEN];
  char vendor[PD_INFO_TEXT_LEN];
  char serial[PD_INFO_TEXT_LEN];
  char firmware[PD_INFO_TEXT_LEN];
  uint8_t rsvd4;
  // rsvd4 at 0xe9 brings rotation to the 2-aligned offset 0xea.
  uint16_t rotation;
  uint8_t wearout;  // 255: NA
  uint8_t task;
  uint16_t task_minutes;  // 0xffff: NA
  uint8_t task_progress;  // 255: NA
  uint8_t flags;          // bit 0 FUA supported, bit 1 slow drive
  // Pads from 0xf2, right after flags at 0xf1, up to the 0xf8 size.
  uint8_t rsvd5[6];
};

// Changing any field's width shifts every later offset. These checks then fail the build instead
// of letting a reply be misread.
static_assert(sizeof(pd_info) == 0xf8, "pd_info size");
static_assert(offsetof(pd_info, asso_did) == 0x0a && offsetof(pd_info, rg_id) == 0x0c &&
                  offsetof(pd_info, state) == 0x0f && offsetof(pd_info, rg_capacity) == 0x10 &&
                  offsetof(pd_info, wwn) == 0x18 && offsetof(pd_info, hibernated) == 0x20 &&
                  offsetof(pd_info, intf) == 0x23 && offsetof(pd_info, media) == 0x26 &&
                  offsetof(pd_info, logical_sector) == 0x28 &&
                  offsetof(pd_info, physical_sector) == 0x2c && offsetof(pd_info, max_speed) == 0x30 &&
                  offsetof(pd_info, sed_capable) == 0x32 && offsetof(pd_info, port_id) == 0x34 &&
                  offsetof(pd_info, temperature) == 0x37 && offsetof(pd_info, ncq_enabled) == 0x3f &&
                  offsetof(pd_info, capacity) == 0x40 && offsetof(pd_info, sas_address) == 0x48 &&
                  offsetof(pd_info, power_on_hours) == 0x50 && offsetof(pd_info, model) == 0x60 &&
                  offsetof(pd_info, vendor) == 0x89 && offsetof(pd_info, serial) == 0xa9 &&
                  offsetof(pd_info, firmware) == 0xc9 && offsetof(pd_info, rotation) == 0xea &&
                  offsetof(pd_info, wearout) == 0xec && offsetof(pd_info, task) == 0xed &&
                  offsetof(pd_info, task_minutes) == 0xee && offsetof(pd_info, task_progress) == 0xf0 &&
                  offsetof(pd_info, flags) == 0xf1,
              "pd_info layout");

#endif

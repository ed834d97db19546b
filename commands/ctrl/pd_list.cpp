// cx show pdlist: every physical drive the controller knows, fetched page by
// page, one table row or JSON object per drive.
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "base/result.h"
#include "cli/cli_fmt.h"
#include "cli/cli_json.h"
#include "cli/cli_out.h"
#include "commands/cmd_node.h"
#include "commands/ctrl/ctrl_cmds.h"
#include "lib/lib_list.h"
#include "lib/lib_param.h"
#include "vellumc/vellumc.h"

namespace {

// One 112-byte record of the physical-drive list reply, read in place from node->data. The offset
// asserts below tie each field to its position in the reply.
struct pd_list_item {
  uint16_t enc_id;
  uint16_t slot_id;
  uint8_t intf;
  uint8_t media;
  uint8_t role;
  uint8_t state;
  uint16_t did;
  uint8_t rsvd0;
  uint8_t link_speed;
  uint32_t logical_sector;
  uint32_t physical_sector;
  uint8_t rsvd1[4];
  uint64_t capacity;
  // 41 bytes hold a 40-character model and its NUL. The row prints at most 40 characters.
  char model[41];
  uint8_t sed;
  uint8_t dif;  // bits 0-3 protection type
  uint8_t spin;
  char firmware[32];
  uint8_t prefail;
  // Both bits are read in the table and in the JSON: bit 1 drives SlowDrive and bit 0 drives
  // FuaSupport.
  uint8_t flags;  // bit 0 FUA, bit 1 slow drive
  uint8_t rsvd2[2];
};
static_assert(sizeof(pd_list_item) == 112, "pd_list_item is 112 bytes");
static_assert(offsetof(pd_list_item, did) == 0x08 && offsetof(pd_list_item, link_speed) == 0x0B &&
                  offsetof(pd_list_item, logical_sector) == 0x0C && offsetof(pd_list_item, physical_sector) == 0x10 &&
                  offsetof(pd_list_item, capacity) == 0x18 && offsetof(pd_list_item, model) == 0x20 &&
                  offsetof(pd_list_item, sed) == 0x49 && offsetof(pd_list_item, dif) == 0x4A &&
                  offsetof(pd_list_item, spin) == 0x4B && offsetof(pd_list_item, firmware) == 0x4C &&
                  offsetof(pd_list_item, prefail) == 0x6C && offsetof(pd_list_item, flags) == 0x6D,
              "pd_list_item layout");

// 64 + 36 * 112 = 4096 bytes per page. The 256-drive cap takes eight requests, because 7 * 36 =
// 252.
constexpr uint32_t kPerRequest = 36;
constexpr uint32_t kMaxDrives = 256;
constexpr uint32_t kItemsOffset = 64;
static_assert(kItemsOffset + kPerRequest * sizeof(pd_list_item) == 4096, "36 entries fill the page");

constexpr uint8_t kFlagFua = 0x01;
constexpr uint8_t kFlagSlow = 0x02;

const pd_list_item *items_of(const cli_minor_node *node) {
  return static_cast<const pd_list_item *>(node->data);
}

// An ID of 0xffff is unreported. It prints as NA padded to the 5 columns that "%-5u" takes.
void print_id_cell(uint16_t id) {
  if (id == 0xffff) {
    printf("NA   ");
  } else {
    printf("%-5u", id);
  }
}

// The cell order must match the header string in ctrl_show_pdlist_print. Moving or adding a cell
// here without changing the header shifts every column after it.
void print_row(uint32_t i, const pd_list_item &d) {
  printf("%-5u ", i);
  print_id_cell(d.enc_id);
  print_id_cell(d.slot_id);
  print_id_cell(d.did);
  fmt_intf_type(d.intf);
  fmt_media_type(d.media);
  fmt_drive_role(d.role);
  fmt_pd_state(d.state);
  fmt_yes_no(d.prefail);
  printf("%-9s ", (d.flags & kFlagSlow) != 0 ? "Yes" : "No");
  fmt_link_speed(d.link_speed);
  fmt_capacity_bytes(d.capacity, FMT_CAP_COLUMN);
  fmt_sector_type(d.logical_sector, d.physical_sector);
  printf("%-3s ", (d.flags & kFlagFua) != 0 ? "Sup" : "Not");
  printf("%-3s ", d.sed == 0 ? "No" : "Yes");
  fmt_spin_state(d.spin);
  // "%-8.8s" pads and cuts the firmware to exactly 8 columns. For example, a 12-character version
  // shows only its first 8 characters.
  printf("%-8.8s ", fmt_shown_or_na(d.firmware, sizeof(d.firmware)).s);
  // A newline of the model's own is shown as '?' like any control byte, so
  // the row always ends here.
  printf("%.40s\n", fmt_shown_or_na(d.model, sizeof(d.model)).s);
}

// Builds one JSON object per drive. The whole dif byte goes to both DifType and DifSize, and each
// formatter picks its own bits.
json_object *drive_json(uint32_t i, const pd_list_item &d) {
  const json_row rows[] = {
      json_row_u64("Index", i),
      json_row_u64("Enc", d.enc_id, 0xffff),
      json_row_u64("Slot", d.slot_id, 0xffff),
      json_row_u64("DID", d.did, 0xffff),
      json_row_obj("Intf", fmt_intf_type_json(d.intf)),
      json_row_obj("MediaType", fmt_media_type_json(d.media)),
      json_row_obj("Type", fmt_drive_role_json(d.role)),
      json_row_obj("Status", fmt_pd_state_json(d.state)),
      json_row_str("Prefail", d.prefail == 0 ? "No" : "Yes"),
      json_row_str("SlowDrive", (d.flags & kFlagSlow) != 0 ? "Yes" : "No"),
      json_row_obj("LinkSpeed", fmt_link_speed_json(d.link_speed)),
      json_row_obj("Capacity", fmt_capacity_bytes_json(d.capacity)),
      json_row_obj("SecType", fmt_sector_type_json(d.logical_sector, d.physical_sector)),
      json_row_obj("DifType", fmt_dif_type_json(d.dif)),
      json_row_obj("DifSize", fmt_dif_size_json(d.dif)),
      json_row_str("FuaSupport", (d.flags & kFlagFua) != 0 ? "Yes" : "No"),
      json_row_str("SED", d.sed == 0 ? "No" : "Yes"),
      json_row_obj("Spin", fmt_spin_state_json(d.spin)),
      json_row_str("Firmware", fmt_str_or_na(d.firmware, sizeof(d.firmware))),
      json_row_str("Model", fmt_str_or_na(d.model, sizeof(d.model))),
  };
  // Catches any row added or removed without updating this count, which fixes the number of keys
  // per drive.
  static_assert(sizeof(rows) / sizeof(rows[0]) == 20, "20 keys per drive");
  return json_create_object(rows, sizeof(rows) / sizeof(rows[0]));
}

}  // namespace

// Ties the pager to this file's record: 36 per request, at most 256 drives, 112-byte entries, and
// items starting at byte 64.
const struct cmd_page_layout ctrl_show_pdlist_pages = {
    kPerRequest, kMaxDrives, sizeof(pd_list_item), 0, 2, 0, kItemsOffset,
};

// With zero drives, only the total line is printed. A nonzero count with a null data pointer
// returns RES_FAIL before any rule or header.
int ctrl_show_pdlist_print(struct cli_minor_node *node) {
  const uint32_t pd_count = node->item_num;
  printf("Total pd number is %u\n", pd_count);
  if (pd_count == 0) return 0;
  const pd_list_item *items = items_of(node);
  if (items == nullptr) return RES_FAIL;
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("Index Enc  Slot DID  Intf  Media Type     Status         PreFail SlowDrive LinkSpd "
         "Capacity   SecType FUA SED Spin FW       Model\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  for (uint32_t i = 0; i < pd_count; ++i) print_row(i, items[i]);
  out_print_rule("-", OUT_RULE_WIDTH);
  return 0;
}

// If any drive fails to be added, the array is released and Drives gets nullptr, while the count
// is kept. A null data pointer with a count of 0 still yields an empty array.
int ctrl_show_pdlist_json(struct cli_minor_node *node) {
  const uint32_t pd_count = node->item_num;
  const pd_list_item *items = items_of(node);
  json_object *drives = json_object_new_array();
  for (uint32_t i = 0; drives != nullptr && i < pd_count; ++i) {
    if (items == nullptr || json_add_array_item(drives, drive_json(i, items[i])) != 0) {
      json_object_put(drives);
      drives = nullptr;
    }
  }
  const json_row rows[] = {
      json_row_u64("NumberOfDrives", pd_count, 0xffffffffu),
      json_row_obj("Drives", drives),
  };
  return cmd_set_json_data(node, json_create_object(rows, sizeof(rows) / sizeof(rows[0])));
}

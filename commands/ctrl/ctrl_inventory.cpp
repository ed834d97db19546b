// cx show rglist, fncfg, hspslot and boot, and cx import/clear fncfg: what
// the controller holds besides its drives.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "base/result.h"
#include "cli/cli_fmt.h"
#include "cli/cli_json.h"
#include "cli/cli_out.h"
#include "cli/cli_param.h"
#include "commands/cmd_node.h"
#include "commands/ctrl/ctrl_cmds.h"

namespace {

// A 64-byte list item; 63 of them follow the 64-byte header to fill a 4096-byte page.
struct rg_list_item {
  // Not always terminated, so the print copies it through fmt_printable into a buffer one byte
  // longer.
  char name[32];
  uint8_t rg_id;
  uint8_t level;
  uint8_t status;
  uint8_t member_num;
  uint8_t rsvd0[4];
  uint64_t total_mb;
  uint64_t free_mb;
  uint8_t rsvd1[8];
};
static_assert(sizeof(rg_list_item) == 64 && offsetof(rg_list_item, rg_id) == 0x20 &&
                  offsetof(rg_list_item, member_num) == 0x23 && offsetof(rg_list_item, total_mb) == 0x28 &&
                  offsetof(rg_list_item, free_mb) == 0x30,
              "rg_list_item layout");

// A 48-byte item; 84 of them after the header fill the page.
struct fncfg_list_item {
  uint16_t enc_id;
  uint16_t slot_id;
  uint8_t rsvd0;
  uint8_t role;
  uint8_t rg_id;
  uint8_t rg_level;
  uint8_t rg_status;
  uint8_t rsvd1[7];
  uint64_t rg_guid;
  uint16_t vd_num;
  uint16_t pd_num;
  uint8_t rsvd2[20];
};
static_assert(sizeof(fncfg_list_item) == 48 && offsetof(fncfg_list_item, role) == 0x05 &&
                  offsetof(fncfg_list_item, rg_status) == 0x08 && offsetof(fncfg_list_item, rg_guid) == 0x10 &&
                  offsetof(fncfg_list_item, vd_num) == 0x18 && offsetof(fncfg_list_item, pd_num) == 0x1A,
              "fncfg_list_item layout");

struct hspslot_entry {
  uint16_t enc_id;
  uint16_t slot_id;
  uint8_t rsvd[4];
};
// count is one byte, so it can name at most the 255 entries here: 8 + 255 × 8 = 2048 bytes.
struct hspslot_info {
  uint8_t count;
  uint8_t rsvd[7];
  hspslot_entry entries[255];
};
static_assert(offsetof(hspslot_info, entries) == 8 && sizeof(hspslot_entry) == 8 && sizeof(hspslot_info) <= 4096,
              "hspslot_info layout");

// The boot list has a fixed 20 slots; boot_shown caps any count at this value.
constexpr uint32_t kMaxBoot = 20;
struct boot_drive_entry {
  uint16_t id;
  uint8_t kind;  // 0 virtual drive
  uint8_t rsvd0;
  uint16_t enc_id;
  uint16_t slot_id;
  uint8_t rsvd1[4];
};
struct boot_drive_info {
  uint16_t count;
  uint8_t rsvd[2];
  boot_drive_entry entries[kMaxBoot];
};
static_assert(sizeof(boot_drive_entry) == 12 && offsetof(boot_drive_entry, enc_id) == 4 &&
                  offsetof(boot_drive_entry, slot_id) == 6 && offsetof(boot_drive_info, entries) == 4,
              "boot_drive_info layout");

constexpr uint32_t kItemsOffset = 64;
constexpr uint32_t kRgPerRequest = 63;
// kRgMax and kFnMax are above the per-request counts, so a full list takes more than one reply
// page.
constexpr uint32_t kRgMax = 64;
constexpr uint32_t kFnPerRequest = 84;
constexpr uint32_t kFnMax = 240;
static_assert(kItemsOffset + kRgPerRequest * sizeof(rg_list_item) == 4096, "63 groups fill the page");
static_assert(kItemsOffset + kFnPerRequest * sizeof(fncfg_list_item) == 4096, "84 entries fill the page");

// Prints a 5-wide column, with the sentinel shown as NA padded to the same width. For example,
// rg_id 0xff prints "NA   ".
void print_id5(uint32_t v, uint32_t na) {
  if (v == na) {
    printf("NA   ");
  } else {
    printf("%-5u", v);
  }
}

// A reported count of 25 lists only 20 entries, keeping the index inside entries.
uint32_t boot_shown(const boot_drive_info &b) { return b.count < kMaxBoot ? b.count : kMaxBoot; }

// The guid as typed, or "All" for every foreign configuration.
int print_fncfg_target(struct cli_minor_node *node, const char *what) {
  struct cli_param *row = param_find("guid", node->params, node->param_num);
  // Only a typed guid is echoed; an omitted one shows "All" even though its row carries a default.
  if (row != nullptr && row->given != 0 && row->value != nullptr) {
    printf("%s Foreign Config : %s\n", what, row->value);
  } else {
    printf("%s Foreign Config : All\n", what);
  }
  return 0;
}

json_object *boot_json(uint32_t i, const boot_drive_entry &e) {
  const json_row rows[] = {
      json_row_u64("Index", i),
      json_row_str("Type", e.kind == 0 ? "VD" : "PD"),
      json_row_u64("VID/DID", e.id, 0xffff),
      json_row_u64("Enc", e.enc_id, 0xffff),
      json_row_u64("Slot", e.slot_id, 0xffff),
  };
  return json_create_object(rows, sizeof(rows) / sizeof(rows[0]));
}

}  // namespace

const struct cmd_page_layout ctrl_show_rglist_pages = {
    kRgPerRequest, kRgMax, sizeof(rg_list_item), 0, 2, 0, kItemsOffset,
};
const struct cmd_page_layout ctrl_show_fncfg_pages = {
    kFnPerRequest, kFnMax, sizeof(fncfg_list_item), 0, 2, 0, kItemsOffset,
};

// The count comes from node->item_num and is printed before data is checked, so an empty list
// succeeds even with no data.
int ctrl_show_rglist_print(struct cli_minor_node *node) {
  const uint32_t count = node->item_num;
  printf("Total raid group number is %u\n", count);
  if (count == 0) return 0;
  const auto *rgs = static_cast<const rg_list_item *>(node->data);
  if (rgs == nullptr) return RES_FAIL;
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("Id   Name           Level  Status  MemberNum Total      Free       \n");
  out_print_rule("-", OUT_RULE_WIDTH);
  for (uint32_t i = 0; i < count; ++i) {
    const rg_list_item &g = rgs[i];
    print_id5(g.rg_id, 0xff);
    char name[sizeof(g.name) + 1];
    fmt_printable(fmt_str_or_na(g.name, sizeof(g.name)), sizeof(g.name), name, sizeof(name));
    printf("%-15s", name);
    fmt_raid_level(g.level);
    fmt_rg_status(g.status);
    // 0xff is shown as NA, padded to the same 10-wide column as a number.
    if (g.member_num == 0xff) {
      printf("NA        ");
    } else {
      printf("%-10u", g.member_num);
    }
    fmt_capacity_mb(g.total_mb, FMT_CAP_COLUMN);
    fmt_capacity_mb(g.free_mb, FMT_CAP_COLUMN);
    printf("\n");
  }
  out_print_rule("-", OUT_RULE_WIDTH);
  return 0;
}

int ctrl_show_fncfg_print(struct cli_minor_node *node) {
  const uint32_t count = node->item_num;
  printf("Foreign Config number is %u\n", count);
  if (count == 0) return 0;
  const auto *fns = static_cast<const fncfg_list_item *>(node->data);
  if (fns == nullptr) return RES_FAIL;
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("Foreign Config Lists\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("Index Enc  Slot Type     RGID RGLevel RGStatus VDs  PDs  RGGUID\n");
  for (uint32_t i = 0; i < count; ++i) {
    const fncfg_list_item &f = fns[i];
    // The index is the item's position in the reply, not a field of the item.
    printf("%-5u ", i);
    print_id5(f.enc_id, 0xffff);
    print_id5(f.slot_id, 0xffff);
    fmt_drive_role(f.role);
    print_id5(f.rg_id, 0xff);
    fmt_raid_level(f.rg_level);
    printf(" ");
    fmt_rg_status(f.rg_status);
    printf(" ");
    print_id5(f.vd_num, 0xffff);
    print_id5(f.pd_num, 0xffff);
    // An all-ones guid prints as NA.
    if (f.rg_guid == UINT64_MAX) {
      printf("NA\n");
    } else {
      printf("0x%llx\n", static_cast<unsigned long long>(f.rg_guid));
    }
  }
  out_print_rule("-", OUT_RULE_WIDTH);
  return 0;
}

// Import and clear print the same line and differ only in this word.
int ctrl_import_fncfg_print(struct cli_minor_node *node) { return print_fncfg_target(node, "Import"); }

int ctrl_clear_fncfg_print(struct cli_minor_node *node) { return print_fncfg_target(node, "Clear"); }

int ctrl_show_hspslot_print(struct cli_minor_node *node) {
  const auto *h = static_cast<const hspslot_info *>(node->data);
  if (h == nullptr) return RES_FAIL;
  printf("hot spare slot num is %u\n", h->count);
  if (h->count == 0) return 0;
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("Hot Spare Slots Information\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("Id   Enc  Slot\n");
  // The one-byte counter cannot wrap, since count is at most 255.
  for (uint8_t i = 0; i < h->count; ++i) {
    printf("%-5u", i);
    print_id5(h->entries[i].enc_id, 0xffff);
    print_id5(h->entries[i].slot_id, 0xffff);
    printf("\n");
  }
  printf("\n");
  return 0;
}

int ctrl_show_boot_print(struct cli_minor_node *node) {
  const auto *b = static_cast<const boot_drive_info *>(node->data);
  if (b == nullptr) return RES_FAIL;
  // The raw count is printed, even when it exceeds the 20 entries listed below.
  printf("BootDrive Num Is %u\n", b->count);
  if (b->count == 0) return 0;
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("BootDrive Information\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("Index Type  VID/DID  Enc  Slot\n");
  // The reply holds 20 entries, whatever its count says.
  for (uint32_t i = 0; i < boot_shown(*b); ++i) {
    const boot_drive_entry &e = b->entries[i];
    printf("%-6u", i);
    printf("%-6s", e.kind == 0 ? "VD" : "PD");
    if (e.id == 0xffff) {
      printf("NA       ");
    } else {
      printf("%-9u", e.id);
    }
    print_id5(e.enc_id, 0xffff);
    if (e.slot_id == 0xffff) {
      printf("NA\n");
    } else {
      printf("%u\n", e.slot_id);
    }
  }
  out_print_rule("-", OUT_RULE_WIDTH);
  return 0;
}

int ctrl_show_boot_json(struct cli_minor_node *node) {
  const auto *b = static_cast<const boot_drive_info *>(node->data);
  json_object *list = json_object_new_array();
  // With no reply, no items are added and the list is dropped below.
  uint32_t shown = b != nullptr ? boot_shown(*b) : 0;
  for (uint32_t i = 0; list != nullptr && i < shown; ++i) {
    // If an item cannot be added, the list is released and set to null, which also ends the loop.
    if (json_add_array_item(list, boot_json(i, b->entries[i])) != 0) {
      json_object_put(list);
      list = nullptr;
    }
  }
  if (b == nullptr && list != nullptr) {
    json_object_put(list);
    list = nullptr;
  }
  const json_row rows[] = {
      json_row_u64("NumberOfBootDrives", b != nullptr ? b->count : 0xffff, 0xffff),
      json_row_obj("BootDrives", list),
  };
  return cmd_set_json_data(node, json_create_object(rows, sizeof(rows) / sizeof(rows[0])));
}

// cx show vdlist, ehsp and jbod: the controller's virtual drives, fetched
// page by page, and its emergency hot-spare and pass-through modes.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "base/result.h"
#include "cli/cli_fmt.h"
#include "cli/cli_json.h"
#include "cli/cli_out.h"
#include "commands/cmd_node.h"
#include "commands/ctrl/ctrl_cmds.h"
#include "vellumc/vellumc.h"

namespace {

constexpr size_t kNameLen = 32;

// One 64-byte record of the controller's virtual-drive list, read in place from node->data. The
// static_asserts below pin the size and the offset of each field, so a change to any field's width
// or order stops the build instead of misreading the reply.
struct vd_list_entry {
  uint8_t rg_id;
  uint8_t state;
  uint8_t rsvd0;
  uint8_t type;
  uint16_t vd_id;
  uint16_t strip_kb;
  char name[kNameLen];
  uint64_t capacity_mb;
  uint32_t sector_size;
  uint8_t rsvd1;
  uint8_t rcache;
  uint8_t wcache;
  uint8_t rsvd2;
  uint8_t real_wcache;
  uint8_t access;
  uint16_t valid;  // OPT_FIELDS_VALID when access is filled
  uint8_t rsvd3[4];
};
static_assert(sizeof(vd_list_entry) == 64, "vd_list_entry is 64 bytes");
static_assert(offsetof(vd_list_entry, vd_id) == 0x04 && offsetof(vd_list_entry, strip_kb) == 0x06 &&
                  offsetof(vd_list_entry, name) == 0x08 && offsetof(vd_list_entry, capacity_mb) == 0x28 &&
                  offsetof(vd_list_entry, sector_size) == 0x30 && offsetof(vd_list_entry, rcache) == 0x35 &&
                  offsetof(vd_list_entry, wcache) == 0x36 && offsetof(vd_list_entry, real_wcache) == 0x38 &&
                  offsetof(vd_list_entry, access) == 0x39 && offsetof(vd_list_entry, valid) == 0x3A,
              "vd_list_entry layout");

// 63 records of 64 bytes after the 64-byte header give 64 + 63 * 64 = 4096, one page per request.
// Reaching the 512-drive cap takes nine requests, because 8 * 63 = 504.
constexpr uint32_t kPerRequest = 63;
constexpr uint32_t kMaxVds = 512;
constexpr uint32_t kItemsOffset = 64;
static_assert(kItemsOffset + kPerRequest * sizeof(vd_list_entry) == 4096, "63 entries fill the page");
// The access byte counts only when `valid` holds exactly this marker. Any other value, zero
// included, hides the Access cell for that drive.
constexpr uint16_t kOptValid = 0xAABB;
// Lower bound on the Name column, so the header word "Name" always fits even when every name is
// shorter.
constexpr int kMinNameWidth = 4;

bool has_access(const vd_list_entry &v) { return v.valid == kOptValid; }

// Bytes of the name up to its NUL, all 32 when there is none.
size_t name_len(const vd_list_entry &v) { return strnlen(v.name, kNameLen); }

// 0xffff means the ID is not reported. "NA   " is padded to the same 5 columns as "%-5u", so the
// table stays aligned.
void print_u16_cell(uint16_t v) {
  if (v == 0xffff) {
    printf("NA   ");
  } else {
    printf("%-5u", v);
  }
}

// Access is deliberately the last row, so leaving it out is just passing n - 1. Any row added
// after it would be dropped in its place for drives without a valid access byte.
json_object *vd_json(uint32_t i, const vd_list_entry &v) {
  const json_row rows[] = {
      json_row_u64("Index", i),
      json_row_u64("VDID", v.vd_id, 0xffff),
      json_row_u64("RGID", v.rg_id, 0xff),
      json_row_str("Name", fmt_str_or_na(v.name, kNameLen)),
      json_row_obj("Type", fmt_vd_type_json(v.type)),
      json_row_obj("Status", fmt_vd_state_json(v.state)),
      json_row_obj("Capacity", fmt_capacity_mb_json(v.capacity_mb)),
      json_row_obj("StripeUnitSize", fmt_num_json(nullptr, v.strip_kb, 0xffff, "%u", " KB")),
      json_row_obj("SectorSize", fmt_num_json(nullptr, v.sector_size, 0xffffffffu, "%u", " B")),
      json_row_obj("ReadCache", fmt_read_cache_json(v.rcache)),
      json_row_obj("WriteCache", fmt_write_cache_json(v.wcache)),
      json_row_obj("RealWriteCache", fmt_write_cache_json(v.real_wcache)),
      json_row_obj("Access", has_access(v) ? fmt_access_policy_json(v.access) : nullptr),
  };
  size_t n = sizeof(rows) / sizeof(rows[0]);
  return json_create_object(rows, has_access(v) ? n : n - 1);
}

// Modes 0 to 2 map to words, and anything else prints NA. For example, 1 gives "passthru" and 7
// gives "NA".
const char *jbod_word(uint32_t mode) {
  static constexpr const char *words[] = {"off", "passthru", "rawdrive"};
  return mode < 3 ? words[mode] : "NA";
}

}  // namespace

// Ties the pager to this file's record: 63 per request, at most 512 drives, 64-byte entries, and
// items starting at byte 64 of each page.
const struct cmd_page_layout ctrl_show_vdlist_pages = {
    kPerRequest, kMaxVds, sizeof(vd_list_entry), 0, 2, 0, kItemsOffset,
};

// With a count of 0, only the total line is printed. A nonzero count with no data fails. The Name
// width is the longest name over all drives, capped at 32 by strnlen. For example, the names "a"
// and "data01" give a width of 6.
int ctrl_show_vdlist_print(struct cli_minor_node *node) {
  const uint32_t count = node->item_num;
  printf("Total vd number is %u\n", count);
  if (count == 0) return 0;
  const auto *vds = static_cast<const vd_list_entry *>(node->data);
  if (vds == nullptr) return RES_FAIL;
  int width = kMinNameWidth;
  bool access = false;
  for (uint32_t i = 0; i < count; ++i) {
    int len = static_cast<int>(name_len(vds[i]));
    if (len > width) width = len;
    // The column shows when any drive reports it, not only the first.
    access = access || has_access(vds[i]);
  }
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("VDID RGID ");
  printf("%-*.*s  ", width, width, "Name");
  printf("Type    Status         Capacity   SUSz   SecSz  RCache   WCache RealWCache ");
  if (access) printf("Access ");
  printf("\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  for (uint32_t i = 0; i < count; ++i) {
    const vd_list_entry &v = vds[i];
    print_u16_cell(v.vd_id);
    if (v.rg_id == 0xff) {
      printf("NA   ");
    } else {
      printf("%-5u", v.rg_id);
    }
    // 33 bytes leave room for a name that fills all 32 bytes with no NUL, plus a terminator.
    char name[kNameLen + 1];
    fmt_printable(v.name, kNameLen, name, sizeof(name));
    // The precision equals the width, so the cell is exactly width columns wide whatever the name
    // holds.
    printf("%-*.*s  ", width, width, name);
    fmt_vd_type(v.type);
    fmt_vd_state(v.state);
    fmt_capacity_mb(v.capacity_mb, FMT_CAP_COLUMN);
    if (v.strip_kb == 0xffff) {
      printf("NA     ");
    } else {
      printf("%4uKB ", v.strip_kb);
    }
    if (v.sector_size == 0xffffffffu) {
      printf("NA     ");
    } else {
      printf("%5uB ", v.sector_size);
    }
    fmt_read_cache(v.rcache);
    fmt_write_cache(v.wcache);
    fmt_write_cache(v.real_wcache);
    // This spacer is printed even when no Access column is shown. A drive without a valid marker
    // leaves the cell blank under a shown column.
    printf("    ");
    if (has_access(v)) fmt_access_policy(v.access);
    printf("\n");
  }
  out_print_rule("-", OUT_RULE_WIDTH);
  return 0;
}

// If any item fails to be added, the whole array is released and VirtualDrives gets nullptr, while
// the count is still reported. A null data pointer with a count of 0 gives an empty array.
int ctrl_show_vdlist_json(struct cli_minor_node *node) {
  const uint32_t count = node->item_num;
  const auto *vds = static_cast<const vd_list_entry *>(node->data);
  json_object *list = json_object_new_array();
  for (uint32_t i = 0; list != nullptr && i < count; ++i) {
    if (vds == nullptr || json_add_array_item(list, vd_json(i, vds[i])) != 0) {
      json_object_put(list);
      list = nullptr;
    }
  }
  const json_row rows[] = {
      json_row_u64("NumberOfVirtualDrives", count, 0xffffffffu),
      json_row_obj("VirtualDrives", list),
  };
  return cmd_set_json_data(node, json_create_object(rows, sizeof(rows) / sizeof(rows[0])));
}

int ctrl_show_ehsp_print(struct cli_minor_node *node) {
  // Only a result of exactly 1 reads as On; every other value prints Off.
  printf("Ehsp Switch = %s\n", node->result0 == 1 ? "On" : "Off");
  return 0;
}

int ctrl_show_jbod_print(struct cli_minor_node *node) {
  printf("Jbod = %s\n", jbod_word(node->result0));
  return 0;
}

int ctrl_show_jbod_json(struct cli_minor_node *node) {
  const json_row rows[] = {json_row_str("Jbod", jbod_word(node->result0))};
  return cmd_set_json_data(node, json_create_object(rows, 1));
}

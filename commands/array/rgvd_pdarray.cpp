// cx:rgx show pdarray and cx:vdx show pdarray: the member drives of a RAID
// group or of a virtual drive, fetched page by page.
#include <stddef.h>
#include <stdio.h>

#include "base/result.h"
#include "cli/cli_fmt.h"
#include "cli/cli_json.h"
#include "cli/cli_out.h"
#include "commands/array/array_cmds.h"
#include "commands/cmd_node.h"
#include "lib/lib_param.h"

namespace {

// One 80-byte member-drive entry as it lies in the reply page; the static_asserts below pin its
// size and offsets, so any field change must keep them true.
struct member_drive {
  uint16_t enc_id;
  uint16_t slot_id;
  uint16_t did;
  // The asso_ ids describe an associated drive; 0xffff in any id field means none and is shown as
  // NA.
  uint16_t asso_enc;
  uint16_t asso_slot;
  uint16_t asso_did;
  uint8_t rsvd0[4];
  uint64_t capacity;  // bytes
  uint32_t sector_size;
  // Up to 41 bytes that may lack a terminator; the text row prints at most 40 of them.
  char model[41];
  uint8_t intf;
  uint8_t media;
  uint8_t state;
  uint8_t asso_state;
  uint8_t rsvd1[7];
};
static_assert(sizeof(member_drive) == 80, "member_drive is 80 bytes");
static_assert(offsetof(member_drive, asso_did) == 10 && offsetof(member_drive, capacity) == 16 &&
                  offsetof(member_drive, sector_size) == 24 && offsetof(member_drive, model) == 28 &&
                  offsetof(member_drive, intf) == 69 && offsetof(member_drive, media) == 70 &&
                  offsetof(member_drive, state) == 71 && offsetof(member_drive, asso_state) == 72,
              "member_drive layout");

// Each request fetches at most 50 entries; at most 80 are kept and shown in all.
constexpr uint32_t kPerRequest = 50;
constexpr uint32_t kMaxMembers = 80;
// Entries start 64 bytes into a reply page, so a full page needs 64 + 50 * 80 = 4064 bytes, which
// the next assert checks against LIB_PAGE_LEN.
constexpr uint32_t kItemsOffset = 64;
static_assert(kItemsOffset + kPerRequest * sizeof(member_drive) <= LIB_PAGE_LEN, "a page holds 50 entries");

// An id cell of 5 or 9 columns; 0xffff is "NA".
void id_cell(uint16_t id, int width) {
  if (id == 0xffff) {
    printf("%-*s", width, "NA");
  } else {
    printf("%-*u", width, id);
  }
}

void print_row(const member_drive &d) {
  id_cell(d.enc_id, 5);
  id_cell(d.slot_id, 5);
  id_cell(d.did, 5);
  id_cell(d.asso_enc, 9);
  id_cell(d.asso_slot, 9);
  id_cell(d.asso_did, 9);
  fmt_intf_type(d.intf);
  fmt_media_type(d.media);
  fmt_pd_state(d.state);
  // With no associated drive its state byte is not formatted at all, and NA is padded to the
  // 15-column width of a state cell.
  if (d.asso_did == 0xffff) {
    printf("%-15s", "NA");
  } else {
    fmt_pd_state(d.asso_state);
  }
  fmt_capacity_bytes(d.capacity, FMT_CAP_COLUMN);
  // UINT32_MAX means an unknown sector size; "NA    " is six columns, the same as "%4uB ", e.g. "
  // 512B ".
  if (d.sector_size == UINT32_MAX) {
    printf("NA    ");
  } else {
    printf("%4uB ", d.sector_size);
  }
  printf("%.40s\n", fmt_shown_or_na(d.model, sizeof(d.model)).s);
}

// Builds one drive's JSON object; the number rows carry the same none values (0xffff, UINT32_MAX)
// that the text view turns into NA.
json_object *member_json(const member_drive &d) {
  const json_row rows[] = {
      json_row_u64("Enc", d.enc_id, 0xffff),
      json_row_u64("Slot", d.slot_id, 0xffff),
      json_row_u64("DID", d.did, 0xffff),
      json_row_u64("AssoEnc", d.asso_enc, 0xffff),
      json_row_u64("AssoSlot", d.asso_slot, 0xffff),
      json_row_u64("AssoDid", d.asso_did, 0xffff),
      json_row_obj("Intf", fmt_intf_type_json(d.intf)),
      json_row_obj("Media", fmt_media_type_json(d.media)),
      json_row_obj("Status", fmt_pd_state_json(d.state)),
      json_row_obj("AssoStatus", fmt_pd_state_json(d.asso_state)),
      json_row_obj("Capacity", fmt_capacity_bytes_json(d.capacity)),
      json_row_obj("SecSz", fmt_num_json(nullptr, d.sector_size, UINT32_MAX, "%u", "B")),
      json_row_str("Model", fmt_str_or_na(d.model, sizeof(d.model))),
  };
  return json_create_object(rows, sizeof(rows) / sizeof(rows[0]));
}

// Views the node's data buffer as an array of entries, of which item_num are filled.
const member_drive *members_of(const cli_minor_node *node) {
  return static_cast<const member_drive *>(node->data);
}

}  // namespace

// Tells the paging code to fetch 50 entries of 80 bytes per request, 80 at most, with entries 64
// bytes into the page.
const struct cmd_page_layout rgvd_pdarray_pages = {
    kPerRequest, kMaxMembers, sizeof(member_drive), 4, 6, 0, kItemsOffset,
};

// The total is printed even when zero or when the data buffer is missing; the second case then
// returns RES_FAIL without a table.
int rgvd_show_pdarray_print(struct cli_minor_node *node) {
  const uint32_t count = node->item_num;
  printf("Total Member Drive Number is %d\n", static_cast<int>(count));
  if (count == 0) return 0;
  const member_drive *items = members_of(node);
  if (items == nullptr) return RES_FAIL;
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("Enc  Slot DID  AssoEnc  AssoSlot AssoDid  Intf  Media Status         AssoStatus     Capacity   "
         "SecSz Model\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  // Rows stop at 80 even if item_num is larger, so the loop never reads past the kept entries.
  for (uint32_t i = 0; i < count && i < kMaxMembers; ++i) print_row(items[i]);
  out_print_rule("-", OUT_RULE_WIDTH);
  return 0;
}

// Any failure, a missing buffer or an element that cannot be added, releases the whole array and
// sets it to null, which also ends the loop.
int rgvd_show_pdarray_json(struct cli_minor_node *node) {
  const uint32_t count = node->item_num;
  const member_drive *items = members_of(node);
  json_object *drives = json_object_new_array();
  for (uint32_t i = 0; drives != nullptr && i < count && i < kMaxMembers; ++i) {
    if (items == nullptr || json_add_array_item(drives, member_json(items[i])) != 0) {
      json_object_put(drives);
      drives = nullptr;
    }
  }
  // A list that could not be built whole is left out; the count stays.
  const json_row count_row[] = {json_row_u64("NumberOfMemberDrives", count)};
  json_object *data = json_create_object(count_row, 1);
  // If the count object cannot be made, the array is released here, since nothing else holds it; a
  // null result is still handed to cmd_set_json_data.
  if (data != nullptr && drives != nullptr && json_add_obj(data, "MemberDrives", drives) != 0) {
    json_object_put(data);
    data = nullptr;
  } else if (data == nullptr) {
    json_object_put(drives);
  }
  return cmd_set_json_data(node, data);
}

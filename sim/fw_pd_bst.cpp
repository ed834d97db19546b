// The bad-sector table of the firmware model. Each drive keeps its ranges
// in its entry: "bst" (an array of {start, len, type, did}) or "bst_count"
// (that many generated ranges). Entries are numbered over the whole
// controller, drive after drive, as the firmware counts them.
#include <json-c/json.h>

#include "sim/fw_pd_frame.h"

namespace {

constexpr uint32_t kBstBeyondCapacity = 0x7d2;
constexpr uint32_t kCtrlForm = 0x1ffff;  // bytes 4-7 of the controller-wide request
constexpr size_t kEntry = 32;
constexpr size_t kEntriesOff = 64;
constexpr uint16_t kMostAsked = 126;

size_t bst_count(json_object *d) {
  json_object *a = json_object_object_get(d, "bst");
  if (a != nullptr && json_object_is_type(a, json_type_array)) return json_object_array_length(a);
  int64_t n = fw_int(d, "bst_count", 0);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

struct bst_range_val {
  int64_t did, start, len, type, index;
};

// Range k of a drive.
bst_range_val bst_range(json_object *d, size_t k, int64_t index) {
  json_object *a = json_object_object_get(d, "bst");
  json_object *given = a != nullptr && json_object_is_type(a, json_type_array) ? json_object_array_get_idx(a, k) : nullptr;
  const int64_t gk = static_cast<int64_t>(k);
  return {fw_int(given, "did", fw_int(d, "did", 0xffff)), fw_int(given, "start", 1000 + gk * 4096),
          fw_int(given, "len", 8 + gk % 5), fw_int(given, "type", k % 3 == 0 ? 1 : 2), index};
}

json_object *bst_range_json(const bst_range_val &v) {
  json_object *r = json_object_new_object();
  auto put = [r](const char *key, int64_t x) { json_object_object_add(r, key, json_object_new_int64(x)); };
  put("did", v.did);
  put("start", v.start);
  put("len", v.len);
  put("type", v.type);
  put("index", v.index);
  return r;
}

void write_entry(json_object *r, uint8_t *e, size_t n) {
  fw_put16(e, n, 0x00, fw_int(r, "did", 0xffff));
  fw_put64(e, n, 0x08, static_cast<uint64_t>(fw_int(r, "start", 0)));
  fw_put32(e, n, 0x10, fw_int(r, "len", 0));
  fw_put8(e, n, 0x14, fw_int(r, "type", 0));
  fw_put32(e, n, 0x18, fw_int(r, "index", 0));
}

// ADM_CMD_SHOW_BST. Drive form: {enclosure, slot, 4 zero bytes, 64-bit
// first LBA of interest, 32-bit most entries wanted (0: all), 16-bit first
// entry, 16-bit entries asked}; ranges that end at or before the LBA are
// left out. Controller form: bytes 0-3 zero, bytes 4-7 0x1ffff, 8-19 zero:
// every drive's ranges. Reply: count at 0, 32-byte entries from 64.
uint32_t show_bst(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != FW_KIND_READ || r.param_len != 24 || ctx->din_len < FW_PAGE) return FW_ST_INVALID;
  const uint16_t first = fw_get16(r.param, 20);
  const uint16_t asked = fw_get16(r.param, 22);
  if (asked == 0 || asked > kMostAsked) return FW_ST_INVALID;
  const bool whole = fw_get32(r.param, 4) == kCtrlForm;
  if (!whole && fw_get32(r.param, 4) != 0) return FW_ST_INVALID;
  json_object *target = nullptr;
  int64_t slba = 0;
  uint32_t num = 0;
  if (whole) {
    if (!fw_zero(r.param, 0, 4) || !fw_zero(r.param, 8, 20)) return FW_ST_INVALID;
  } else {
    target = fw_drive_at(ctx, fw_get16(r.param, 0), fw_get16(r.param, 2));
    if (target == nullptr) return FW_PD_NO_DRIVE;
    slba = static_cast<int64_t>(fw_get64(r.param, 8));
    num = fw_get32(r.param, 16);
    int64_t sector = fw_int(target, "logical_sector", 512);
    if (sector <= 0 || sector == 0xffffffffLL) sector = 512;
    if (slba < 0) return FW_ST_INVALID;
    if (slba >= fw_pd_capacity(target) / sector) return kBstBeyondCapacity;
  }
  json_object *list = json_object_new_array();
  json_object *drives = json_object_object_get(ctx->ctrl, "drives");
  int64_t index = 0;
  for (size_t i = 0; drives != nullptr && i < json_object_array_length(drives); ++i) {
    json_object *d = json_object_array_get_idx(drives, i);
    const size_t count = bst_count(d);
    if (whole || d == target) {
      for (size_t k = 0; k < count; ++k) {
        const bst_range_val range = bst_range(d, k, index + static_cast<int64_t>(k));
        const size_t kept = json_object_array_length(list);
        if (range.start + range.len <= slba || (num != 0 && kept >= num)) continue;
        // Only the asked page (and one past it, for the over-need fault)
        // is ever written: the rest hold a place in the count.
        const bool on_page = kept >= first && kept <= static_cast<size_t>(first) + asked;
        json_object_array_add(list, on_page ? bst_range_json(range) : nullptr);
      }
    }
    index += static_cast<int64_t>(count);
  }
  uint32_t st = fw_write_list(ctx, list, first, asked, 0, kEntriesOff, kEntry, write_entry);
  json_object_put(list);
  return st;
}

}  // namespace

const fw_handler_row fw_pd_bst_rows[] = {
    {0x516, show_bst},
};
const size_t fw_pd_bst_rows_num = sizeof(fw_pd_bst_rows) / sizeof(fw_pd_bst_rows[0]);

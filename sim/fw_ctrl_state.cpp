// Controller state reports of the firmware model: the chip's monitor
// channels (0x57), patrol read (0x50a), booting with pinned cache (0x528),
// the controller-wide bad-sector table (0x516), the pinned-cache list
// (0x542) and the global RAID configuration (0x539).
//
// State of a controller: "adc" [five channel words]; "patrolread"
// {"period", "switch", "rate", "drivenum", "run", "finished", "running",
// "delay", "valid"}; "boot_pinned_cache"; "bst" [{"did", "start_lba",
// "lba_len", "type", "index"}]; "pinned_cache" [vd id, or {"vd",
// "state"}] with "pinned_count" in place of their number; "config" with
// the fields of the global configuration by name (see config_fields).
#include <json-c/json.h>

#include <iterator>

#include "sim/sim_fw.h"

namespace {

uint64_t u64(json_object *o, const char *key, uint64_t dflt) {
  return static_cast<uint64_t>(fw_int(o, key, static_cast<int64_t>(dflt)));
}

size_t len_of(json_object *a) { return a != nullptr && json_object_is_type(a, json_type_array) ? json_object_array_length(a) : 0; }

bool plain_read(const fw_ctx *ctx, size_t need) {
  return ctx->req->kind == 0xC2 && ctx->req->param_len == 0 && ctx->din != nullptr && ctx->din_len >= need;
}

constexpr int64_t kAdcDefaults[5] = {850, 1800, 3300, 1200, 14500};

uint32_t show_chip_adc(fw_ctx *ctx) {
  if (!plain_read(ctx, 20)) return FW_ST_INVALID;
  json_object *adc = json_object_object_get(ctx->ctrl, "adc");
  for (size_t i = 0; i < 5; ++i) {
    int64_t v = i < len_of(adc) ? json_object_get_int64(json_object_array_get_idx(adc, i)) : kAdcDefaults[i];
    fw_put32(ctx->din, ctx->din_len, 4 * i, static_cast<uint64_t>(v));
  }
  return FW_ST_OK;
}

struct byte_field {
  const char *key;
  size_t off;
  size_t width;
  int64_t dflt;
};

constexpr byte_field patrol_fields[] = {
    {"period", 0, 1, 7},   {"switch", 1, 1, 1},   {"rate", 2, 1, 2},  {"drivenum", 3, 1, 4},
    {"run", 4, 1, 0},      {"finished", 5, 1, 0}, {"running", 6, 1, 0}, {"delay", 7, 1, 0},
    {"valid", 8, 2, 0xAABB},
};

// The global configuration; the patrol-read fields come from "patrolread".
constexpr byte_field config_fields[] = {
    {"precopy_switch", 0, 1, 1},  {"precopy_rate", 1, 1, 2},   {"copyback_switch", 2, 1, 1},
    {"copyback_rate", 3, 1, 2},   {"ehsp_switch", 4, 1, 0},    {"ccheck_switch", 12, 1, 0},
    {"ccheck_repair", 13, 1, 0},  {"ccheck_rate", 14, 1, 2},   {"ccheck_period", 15, 1, 7},
    {"bginit_rate", 20, 1, 2},    {"rebuild_rate", 21, 1, 3},  {"sanitize_rate", 22, 1, 1},
};
constexpr byte_field config_patrol_fields[] = {
    {"switch", 16, 1, 1}, {"rate", 17, 1, 2}, {"drivenum", 18, 1, 4}, {"period", 19, 1, 7},
};

void put_fields(fw_ctx *ctx, json_object *o, const byte_field *rows, size_t num) {
  for (size_t i = 0; i < num; ++i) {
    uint64_t v = u64(o, rows[i].key, static_cast<uint64_t>(rows[i].dflt));
    if (rows[i].width == 2) {
      fw_put16(ctx->din, ctx->din_len, rows[i].off, v);
    } else {
      fw_put8(ctx->din, ctx->din_len, rows[i].off, v);
    }
  }
}

uint32_t show_patrolread(fw_ctx *ctx) {
  if (!plain_read(ctx, 10)) return FW_ST_INVALID;
  put_fields(ctx, json_object_object_get(ctx->ctrl, "patrolread"), patrol_fields, std::size(patrol_fields));
  return FW_ST_OK;
}

uint32_t show_raid_glb_cfg(fw_ctx *ctx) {
  if (!plain_read(ctx, 23)) return FW_ST_INVALID;
  put_fields(ctx, json_object_object_get(ctx->ctrl, "config"), config_fields, std::size(config_fields));
  put_fields(ctx, json_object_object_get(ctx->ctrl, "patrolread"), config_patrol_fields,
             std::size(config_patrol_fields));
  return FW_ST_OK;
}

uint32_t show_boot_pinnedcache(fw_ctx *ctx) {
  if (ctx->req->kind != 0xC4 || ctx->req->param_len != 0) return FW_ST_INVALID;
  ctx->result0 = static_cast<uint32_t>(fw_int(ctx->ctrl, "boot_pinned_cache", 0));
  return FW_ST_OK;
}

constexpr size_t kPinnedOff = 4, kPinnedItem = 2;

uint32_t show_pinnedcache_list(fw_ctx *ctx) {
  if (!plain_read(ctx, kPinnedOff)) return FW_ST_INVALID;
  json_object *list = json_object_object_get(ctx->ctrl, "pinned_cache");
  json_object *vds = json_object_object_get(ctx->ctrl, "virtual_drives");
  size_t num = len_of(list);
  fw_put32(ctx->din, ctx->din_len, 0, u64(ctx->ctrl, "pinned_count", num));
  for (size_t i = 0; i < num && kPinnedOff + (i + 1) * kPinnedItem <= ctx->din_len; ++i) {
    json_object *p = json_object_array_get_idx(list, i);
    int64_t vd = json_object_is_type(p, json_type_object) ? fw_int(p, "vd", 0) : json_object_get_int64(p);
    // The state is the virtual drive's own unless the entry gives one.
    int64_t state = 3;
    for (size_t j = 0; j < len_of(vds); ++j) {
      json_object *v = json_object_array_get_idx(vds, j);
      if (fw_int(v, "id", -1) == vd) state = fw_int(v, "state", 1);
    }
    if (json_object_is_type(p, json_type_object)) state = fw_int(p, "state", state);
    fw_put8(ctx->din, ctx->din_len, kPinnedOff + i * kPinnedItem, static_cast<uint64_t>(vd));
    fw_put8(ctx->din, ctx->din_len, kPinnedOff + i * kPinnedItem + 1, static_cast<uint64_t>(state));
  }
  return FW_ST_OK;
}

constexpr size_t kBstItemsOff = 64, kBstItem = 32;
constexpr uint32_t kBstPerPage = 126;
constexpr uint32_t kBstAllDrives = 0x1FFFF;

void write_bst_item(json_object *b, uint8_t *e, size_t n) {
  fw_put16(e, n, 0x00, u64(b, "did", 0xffff));
  fw_put64(e, n, 0x08, u64(b, "start_lba", 0));
  fw_put32(e, n, 0x10, u64(b, "lba_len", 1));
  fw_put8(e, n, 0x14, u64(b, "type", 1));
  fw_put32(e, n, 0x18, u64(b, "index", 0));
}

// The controller form of ADM_CMD_SHOW_BST: bytes 0-3 zero (no drive), 4-7
// 0x1FFFF, 8-19 zero, 16-bit first entry at 20, 16-bit count of 1..126 at 22.
uint32_t show_bst(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != 0xC2 || r.param_len != 24 || ctx->din == nullptr || ctx->din_len < kBstItemsOff) return FW_ST_INVALID;
  if (fw_get32(r.param, 0) != 0 || fw_get32(r.param, 4) != kBstAllDrives) return FW_ST_INVALID;
  for (size_t i = 8; i < 20; ++i) {
    if (r.param[i] != 0) return FW_ST_INVALID;
  }
  uint16_t asked = fw_get16(r.param, 22);
  if (asked == 0 || asked > kBstPerPage) return FW_ST_INVALID;
  return fw_write_list(ctx, json_object_object_get(ctx->ctrl, "bst"), fw_get16(r.param, 20), asked, 0, kBstItemsOff,
                       kBstItem, write_bst_item);
}

}  // namespace

const fw_handler_row fw_ctrl_state_rows[] = {
    {0x57, show_chip_adc},         {0x50a, show_patrolread},        {0x528, show_boot_pinnedcache},
    {0x516, show_bst},             {0x542, show_pinnedcache_list}, {0x539, show_raid_glb_cfg},
};
const size_t fw_ctrl_state_rows_num = sizeof(fw_ctrl_state_rows) / sizeof(fw_ctrl_state_rows[0]);

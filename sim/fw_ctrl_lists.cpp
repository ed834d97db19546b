// Controller lists of the firmware model: virtual drives (0x703), RAID
// groups (0x603), foreign configurations (0x515, imported 0x513 and cleared
// 0x512), hot-spare slots (0x821), boot devices (0x511), and the emergency
// hot-spare (0x50c) and pass-through (0x50e) modes.
//
// State of a controller: "virtual_drives" and "raid_groups" (as created);
// "foreign_configs" [{"enc", "slot", "role", "rg", "level", "status",
// "guid", "vd_num", "pd_num"}]; "hotspare_slots" [{"enc", "slot"}];
// "boot_drives" [{"id", "kind", "enc", "slot"}] with "boot_count" in place
// of their number; "settings.ehsp" and "settings.jbod", where the
// settings' set commands keep them.
#include <json-c/json.h>

#include "sim/fw_settings.h"

namespace {

constexpr size_t kItemsOff = 64;
constexpr size_t kVdItem = 64, kRgItem = 64, kFnItem = 48;
constexpr uint32_t kVdPerPage = 63, kRgPerPage = 63, kFnPerPage = 84;
constexpr size_t kHspOff = 8, kHspItem = 8, kHspMax = 255;
constexpr size_t kBootOff = 4, kBootItem = 12;
constexpr uint64_t kAllGuids = ~0ull;
constexpr uint32_t kStNoForeign = 1962;

// A paged list request {16-bit first, 16-bit count of 1..per_page, 4 zero bytes}.
bool list_request(const fw_ctx *ctx, uint32_t per_page) {
  const fw_request &r = *ctx->req;
  uint16_t asked = fw_get16(r.param, 2);
  return r.kind == FW_KIND_READ && r.param_len == 8 && fw_get32(r.param, 4) == 0 && asked != 0 && asked <= per_page &&
         ctx->din != nullptr && ctx->din_len >= kItemsOff;
}

void write_vd_item(json_object *v, uint8_t *e, size_t n) {
  fw_put8(e, n, 0x00, fw_u64(v, "rg", 255));
  fw_put8(e, n, 0x01, fw_u64(v, "state", 1));
  fw_put8(e, n, 0x03, fw_u64(v, "type", 0));
  fw_put16(e, n, 0x04, fw_u64(v, "reported_id", fw_u64(v, "id", 0xffff)));
  fw_put16(e, n, 0x06, fw_u64(v, "strip_kb", 256));
  fw_put_text(e, n, 0x08, 32, fw_str(v, "name", ""));
  fw_put64(e, n, 0x28, fw_u64(v, "capacity", 0));
  fw_put32(e, n, 0x30, fw_u64(v, "sector_size", 512));
  fw_put8(e, n, 0x35, fw_u64(v, "rcache", 0));
  fw_put8(e, n, 0x36, fw_u64(v, "wcache", 2));
  fw_put8(e, n, 0x38, fw_u64(v, "real_wcache", fw_u64(v, "wcache", 2)));
  fw_put8(e, n, 0x39, fw_u64(v, "access", 0));
  fw_put16(e, n, 0x3a, fw_u64(v, "opt_valid", 0xAABB));
}

uint32_t show_vdlist(fw_ctx *ctx) {
  if (!list_request(ctx, kVdPerPage)) return FW_ST_INVALID;
  return fw_write_list(ctx, json_object_object_get(ctx->ctrl, "virtual_drives"), fw_get16(ctx->req->param, 0),
                       fw_get16(ctx->req->param, 2), 0, kItemsOff, kVdItem, write_vd_item);
}

// Capacity of the group's virtual drives; the list entry's free space is
// what is left of the group.
json_object *g_ctrl_of_rg = nullptr;

uint64_t rg_used_mb(int64_t rg) {
  uint64_t used = 0;
  json_object *vds = json_object_object_get(g_ctrl_of_rg, "virtual_drives");
  for (size_t i = 0; i < fw_len(vds); ++i) {
    json_object *v = json_object_array_get_idx(vds, i);
    if (fw_int(v, "rg", -1) == rg) used += fw_u64(v, "capacity", 0);
  }
  return used;
}

void write_rg_item(json_object *g, uint8_t *e, size_t n) {
  fw_put_text(e, n, 0x00, 32, fw_str(g, "name", ""));
  fw_put8(e, n, 0x20, fw_u64(g, "id", 255));
  fw_put8(e, n, 0x21, fw_u64(g, "level", 0));
  fw_put8(e, n, 0x22, fw_u64(g, "status", 1));
  fw_put8(e, n, 0x23, fw_u64(g, "member_num", fw_len(json_object_object_get(g, "drives"))));
  uint64_t total = fw_u64(g, "capacity", 0), used = rg_used_mb(fw_int(g, "id", -1));
  fw_put64(e, n, 0x28, total);
  fw_put64(e, n, 0x30, fw_u64(g, "free", used < total ? total - used : 0));
}

uint32_t show_rglist(fw_ctx *ctx) {
  if (!list_request(ctx, kRgPerPage)) return FW_ST_INVALID;
  g_ctrl_of_rg = ctx->ctrl;
  uint32_t st = fw_write_list(ctx, json_object_object_get(ctx->ctrl, "raid_groups"), fw_get16(ctx->req->param, 0),
                              fw_get16(ctx->req->param, 2), 0, kItemsOff, kRgItem, write_rg_item);
  g_ctrl_of_rg = nullptr;
  return st;
}

void write_fn_item(json_object *f, uint8_t *e, size_t n) {
  fw_put16(e, n, 0x00, fw_u64(f, "enc", 0xffff));
  fw_put16(e, n, 0x02, fw_u64(f, "slot", 0xffff));
  fw_put8(e, n, 0x05, fw_u64(f, "role", 2));
  fw_put8(e, n, 0x06, fw_u64(f, "rg", 255));
  fw_put8(e, n, 0x07, fw_u64(f, "level", 0));
  fw_put8(e, n, 0x08, fw_u64(f, "status", 1));
  fw_put64(e, n, 0x10, fw_u64(f, "guid", kAllGuids));
  fw_put16(e, n, 0x18, fw_u64(f, "vd_num", 0xffff));
  fw_put16(e, n, 0x1a, fw_u64(f, "pd_num", 0xffff));
}

uint32_t show_fncfglist(fw_ctx *ctx) {
  if (!list_request(ctx, kFnPerPage)) return FW_ST_INVALID;
  return fw_write_list(ctx, json_object_object_get(ctx->ctrl, "foreign_configs"), fw_get16(ctx->req->param, 0),
                       fw_get16(ctx->req->param, 2), 0, kItemsOff, kFnItem, write_fn_item);
}

// {64-bit guid, 16 zero bytes}; all ones names every foreign configuration.
// Importing or clearing takes the drives' entries off the foreign list;
// when no entry matches, the controller answers "No foreign configuration.".
uint32_t take_foreign(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != FW_KIND_NO_DATA || r.param_len != 24 || !fw_zero(r.param, 8, 24)) return FW_ST_INVALID;
  uint64_t guid = fw_get64(r.param, 0);
  json_object *list = json_object_object_get(ctx->ctrl, "foreign_configs");
  bool hit = false;
  for (size_t i = fw_len(list); i-- > 0;) {
    if (guid == kAllGuids || fw_u64(json_object_array_get_idx(list, i), "guid", kAllGuids) == guid) {
      fw_remove(ctx, list, i);
      hit = true;
    }
  }
  return hit ? FW_ST_OK : kStNoForeign;
}

uint32_t show_hotspare_slot(fw_ctx *ctx) {
  if (!fw_plain_read(ctx, 0) || ctx->din_len < kHspOff + kHspMax * kHspItem) return FW_ST_INVALID;
  json_object *list = json_object_object_get(ctx->ctrl, "hotspare_slots");
  size_t num = fw_len(list) < kHspMax ? fw_len(list) : kHspMax;
  fw_put8(ctx->din, ctx->din_len, 0, num);
  for (size_t i = 0; i < num; ++i) {
    json_object *s = json_object_array_get_idx(list, i);
    fw_put16(ctx->din, ctx->din_len, kHspOff + i * kHspItem, fw_u64(s, "enc", 0xffff));
    fw_put16(ctx->din, ctx->din_len, kHspOff + i * kHspItem + 2, fw_u64(s, "slot", 0xffff));
  }
  return FW_ST_OK;
}

uint32_t show_boot(fw_ctx *ctx) {
  if (!fw_plain_read(ctx, 0) || ctx->din_len < kBootOff) return FW_ST_INVALID;
  json_object *list = json_object_object_get(ctx->ctrl, "boot_drives");
  size_t num = fw_len(list);
  fw_put16(ctx->din, ctx->din_len, 0, fw_u64(ctx->ctrl, "boot_count", num));
  for (size_t i = 0; i < num && kBootOff + (i + 1) * kBootItem <= ctx->din_len; ++i) {
    json_object *b = json_object_array_get_idx(list, i);
    size_t at = kBootOff + i * kBootItem;
    fw_put16(ctx->din, ctx->din_len, at, fw_u64(b, "id", 0xffff));
    fw_put8(ctx->din, ctx->din_len, at + 2, fw_u64(b, "kind", 0));
    fw_put16(ctx->din, ctx->din_len, at + 4, fw_u64(b, "enc", 0xffff));
    fw_put16(ctx->din, ctx->din_len, at + 6, fw_u64(b, "slot", 0xffff));
  }
  return FW_ST_OK;
}

uint32_t show_ehsp(fw_ctx *ctx) {
  if (!fw_plain_result(ctx)) return FW_ST_INVALID;
  ctx->result0 = static_cast<uint32_t>(fw_setting(ctx, "ehsp", 0));
  return FW_ST_OK;
}

uint32_t show_passthru_type(fw_ctx *ctx) {
  if (!fw_plain_result(ctx)) return FW_ST_INVALID;
  ctx->result0 = static_cast<uint32_t>(fw_setting(ctx, "jbod", 0));
  return FW_ST_OK;
}

}  // namespace

const fw_handler_row fw_ctrl_lists_rows[] = {
    {0x703, show_vdlist},      {0x603, show_rglist},        {0x515, show_fncfglist}, {0x513, take_foreign},
    {0x512, take_foreign},     {0x821, show_hotspare_slot}, {0x511, show_boot},      {0x50c, show_ehsp},
    {0x50e, show_passthru_type},
};
const size_t fw_ctrl_lists_rows_num = sizeof(fw_ctrl_lists_rows) / sizeof(fw_ctrl_lists_rows[0]);

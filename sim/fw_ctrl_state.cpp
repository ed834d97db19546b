// Controller state reports of the firmware model: the chip's monitor
// channels (0x57), patrol read (0x50a), booting with pinned cache (0x528),
// the controller-wide bad-sector table (0x516), the pinned-cache list
// (0x542) and the global RAID configuration (0x539).
//
// The settings are read where the settings' set commands keep them, in the
// controller's "settings" object: "precopy", "copyback", "ehsp",
// "bootwithpinnedcache", the rates "precopy_rate", "copyback_rate",
// "bginit_rate", "rebuild_rate", "sanitize_rate", and the task settings
// "patrolread" and "ccheck" {"sw", "period", "rate", "drivenum" or
// "repair", "run", "delay"}; patrol read's finished and running drives
// come from its entries in "tasks" on the simulated clock ("finished",
// "running" and "validity" of settings.patrolread replace them).
// Other state of a controller: "adc" [five channel words]; a drive's
// bad-sector ranges "bst" [{"start", "len", "type", "did"}] or
// "bst_count"; "pinned_cache" [vd id, or {"vd", "state"}] with
// "pinned_count" in place of their number.
#include <json-c/json.h>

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

json_object *settings_of(const fw_ctx *ctx) { return json_object_object_get(ctx->ctrl, "settings"); }

int64_t setting(const fw_ctx *ctx, const char *key, int64_t dflt) { return fw_int(settings_of(ctx), key, dflt); }

json_object *task_settings(const fw_ctx *ctx, const char *key) { return json_object_object_get(settings_of(ctx), key); }

constexpr int64_t kTaskPatrolread = 8;

// Patrol-read entries of the task list that have run through and that run
// now, on the simulated clock.
void patrol_progress(const fw_ctx *ctx, int64_t *finished, int64_t *running) {
  *finished = *running = 0;
  json_object *tasks = json_object_object_get(ctx->ctrl, "tasks");
  int64_t now = fw_int(ctx->state, "clock", 0);
  for (size_t i = 0; i < len_of(tasks); ++i) {
    json_object *t = json_object_array_get_idx(tasks, i);
    if (fw_int(t, "type", -1) != kTaskPatrolread) continue;
    int64_t start = fw_int(t, "start", 0);
    if (json_object_object_get(t, "progress") != nullptr) {
      ++*running;
    } else if (now >= start) {
      ++*(now - start >= fw_int(t, "seconds", 0) ? finished : running);
    }
  }
}

uint32_t show_patrolread(fw_ctx *ctx) {
  if (!plain_read(ctx, 10)) return FW_ST_INVALID;
  json_object *s = task_settings(ctx, "patrolread");
  int64_t finished = 0, running = 0;
  patrol_progress(ctx, &finished, &running);
  uint8_t *d = ctx->din;
  size_t n = ctx->din_len;
  fw_put8(d, n, 0, u64(s, "period", 7));
  fw_put8(d, n, 1, u64(s, "sw", 0));
  fw_put8(d, n, 2, u64(s, "rate", 1));
  fw_put8(d, n, 3, u64(s, "drivenum", 4));
  uint64_t reported = u64(s, "running", static_cast<uint64_t>(running));
  fw_put8(d, n, 4, fw_int(s, "run", 0) != 0 && reported != 0 ? 1 : 0);
  fw_put8(d, n, 5, u64(s, "finished", static_cast<uint64_t>(finished)));
  fw_put8(d, n, 6, reported);
  fw_put8(d, n, 7, u64(s, "delay", 0));
  fw_put16(d, n, 8, u64(s, "validity", 0xAABB));
  return FW_ST_OK;
}

uint32_t show_raid_glb_cfg(fw_ctx *ctx) {
  if (!plain_read(ctx, 23)) return FW_ST_INVALID;
  json_object *pr = task_settings(ctx, "patrolread");
  json_object *cc = task_settings(ctx, "ccheck");
  uint8_t *d = ctx->din;
  size_t n = ctx->din_len;
  fw_put8(d, n, 0, static_cast<uint64_t>(setting(ctx, "precopy", 1)));
  fw_put8(d, n, 1, static_cast<uint64_t>(setting(ctx, "precopy_rate", 2)));
  fw_put8(d, n, 2, static_cast<uint64_t>(setting(ctx, "copyback", 1)));
  fw_put8(d, n, 3, static_cast<uint64_t>(setting(ctx, "copyback_rate", 2)));
  fw_put8(d, n, 4, static_cast<uint64_t>(setting(ctx, "ehsp", 0)));
  fw_put8(d, n, 12, u64(cc, "sw", 0));
  fw_put8(d, n, 13, u64(cc, "repair", 0));
  fw_put8(d, n, 14, u64(cc, "rate", 1));
  fw_put8(d, n, 15, u64(cc, "period", 30));
  fw_put8(d, n, 16, u64(pr, "sw", 0));
  fw_put8(d, n, 17, u64(pr, "rate", 1));
  fw_put8(d, n, 18, u64(pr, "drivenum", 4));
  fw_put8(d, n, 19, u64(pr, "period", 7));
  fw_put8(d, n, 20, static_cast<uint64_t>(setting(ctx, "bginit_rate", 2)));
  fw_put8(d, n, 21, static_cast<uint64_t>(setting(ctx, "rebuild_rate", 3)));
  fw_put8(d, n, 22, static_cast<uint64_t>(setting(ctx, "sanitize_rate", 1)));
  return FW_ST_OK;
}

uint32_t show_boot_pinnedcache(fw_ctx *ctx) {
  if (ctx->req->kind != 0xC4 || ctx->req->param_len != 0) return FW_ST_INVALID;
  ctx->result0 = static_cast<uint32_t>(setting(ctx, "bootwithpinnedcache", 0));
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

// A drive's ranges: "bst" [{"start", "len", "type", "did"}] or "bst_count"
// generated ones, as the drive form of the request reads them.
size_t bst_count(json_object *d) {
  json_object *a = json_object_object_get(d, "bst");
  if (a != nullptr && json_object_is_type(a, json_type_array)) return json_object_array_length(a);
  int64_t n = fw_int(d, "bst_count", 0);
  return n > 0 ? static_cast<size_t>(n) : 0;
}

json_object *bst_range(json_object *d, size_t k, int64_t index) {
  json_object *a = json_object_object_get(d, "bst");
  json_object *given = a != nullptr && json_object_is_type(a, json_type_array) ? json_object_array_get_idx(a, k) : nullptr;
  const int64_t gk = static_cast<int64_t>(k);
  json_object *r = json_object_new_object();
  json_object_object_add(r, "did", json_object_new_int64(fw_int(given, "did", fw_int(d, "did", 0xffff))));
  json_object_object_add(r, "start", json_object_new_int64(fw_int(given, "start", 1000 + gk * 4096)));
  json_object_object_add(r, "len", json_object_new_int64(fw_int(given, "len", 8 + gk % 5)));
  json_object_object_add(r, "type", json_object_new_int64(fw_int(given, "type", k % 3 == 0 ? 1 : 2)));
  json_object_object_add(r, "index", json_object_new_int64(index));
  return r;
}

void write_bst_item(json_object *b, uint8_t *e, size_t n) {
  fw_put16(e, n, 0x00, u64(b, "did", 0xffff));
  fw_put64(e, n, 0x08, u64(b, "start", 0));
  fw_put32(e, n, 0x10, u64(b, "len", 0));
  fw_put8(e, n, 0x14, u64(b, "type", 0));
  fw_put32(e, n, 0x18, u64(b, "index", 0));
}

// The controller form of ADM_CMD_SHOW_BST: bytes 0-3 zero (no drive), 4-7
// 0x1FFFF, 8-19 zero, 16-bit first entry at 20, 16-bit count of 1..126 at
// 22. Every drive's ranges, drive after drive, numbered over the controller.
uint32_t show_bst(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != 0xC2 || r.param_len != 24 || ctx->din == nullptr || ctx->din_len < kBstItemsOff) return FW_ST_INVALID;
  if (fw_get32(r.param, 0) != 0 || fw_get32(r.param, 4) != kBstAllDrives) return FW_ST_INVALID;
  for (size_t i = 8; i < 20; ++i) {
    if (r.param[i] != 0) return FW_ST_INVALID;
  }
  uint16_t asked = fw_get16(r.param, 22);
  if (asked == 0 || asked > kBstPerPage) return FW_ST_INVALID;
  json_object *list = json_object_new_array();
  json_object *drives = json_object_object_get(ctx->ctrl, "drives");
  int64_t index = 0;
  for (size_t i = 0; i < len_of(drives); ++i) {
    json_object *d = json_object_array_get_idx(drives, i);
    const size_t count = bst_count(d);
    for (size_t k = 0; k < count; ++k) json_object_array_add(list, bst_range(d, k, index + static_cast<int64_t>(k)));
    index += static_cast<int64_t>(count);
  }
  uint32_t st = fw_write_list(ctx, list, fw_get16(r.param, 20), asked, 0, kBstItemsOff, kBstItem, write_bst_item);
  json_object_put(list);
  return st;
}

}  // namespace

const fw_handler_row fw_ctrl_state_rows[] = {
    {0x57, show_chip_adc},         {0x50a, show_patrolread},        {0x528, show_boot_pinnedcache},
    {0x516, show_bst},             {0x542, show_pinnedcache_list}, {0x539, show_raid_glb_cfg},
};
const size_t fw_ctrl_state_rows_num = sizeof(fw_ctrl_state_rows) / sizeof(fw_ctrl_state_rows[0]);

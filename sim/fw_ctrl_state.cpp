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

#include "sim/fw_settings.h"

namespace {

constexpr int64_t kAdcDefaults[5] = {850, 1800, 3300, 1200, 14500};

uint32_t show_chip_adc(fw_ctx *ctx) {
  if (!fw_plain_read(ctx, 20)) return FW_ST_INVALID;
  json_object *adc = json_object_object_get(ctx->ctrl, "adc");
  for (size_t i = 0; i < 5; ++i) {
    int64_t v = i < fw_len(adc) ? json_object_get_int64(json_object_array_get_idx(adc, i)) : kAdcDefaults[i];
    fw_put32(ctx->din, ctx->din_len, 4 * i, static_cast<uint64_t>(v));
  }
  return FW_ST_OK;
}

json_object *settings_of(const fw_ctx *ctx) { return json_object_object_get(ctx->ctrl, "settings"); }

json_object *task_settings(const fw_ctx *ctx, const char *key) { return json_object_object_get(settings_of(ctx), key); }

constexpr int64_t kTaskPatrolread = 8;

// Patrol-read entries of the task list that have run through and that run
// now, on the simulated clock.
void patrol_progress(const fw_ctx *ctx, int64_t *finished, int64_t *running) {
  *finished = *running = 0;
  json_object *tasks = json_object_object_get(ctx->ctrl, "tasks");
  int64_t now = fw_int(ctx->state, "clock", 0);
  for (size_t i = 0; i < fw_len(tasks); ++i) {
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
  if (!fw_plain_read(ctx, 10)) return FW_ST_INVALID;
  json_object *s = task_settings(ctx, "patrolread");
  int64_t finished = 0, running = 0;
  patrol_progress(ctx, &finished, &running);
  uint8_t *d = ctx->din;
  size_t n = ctx->din_len;
  fw_put8(d, n, 0, fw_u64(s, "period", 7));
  fw_put8(d, n, 1, fw_u64(s, "sw", 0));
  fw_put8(d, n, 2, fw_u64(s, "rate", 1));
  fw_put8(d, n, 3, fw_u64(s, "drivenum", 4));
  uint64_t reported = fw_u64(s, "running", static_cast<uint64_t>(running));
  fw_put8(d, n, 4, fw_int(s, "run", 0) != 0 && reported != 0 ? 1 : 0);
  fw_put8(d, n, 5, fw_u64(s, "finished", static_cast<uint64_t>(finished)));
  fw_put8(d, n, 6, reported);
  fw_put8(d, n, 7, fw_u64(s, "delay", 0));
  fw_put16(d, n, 8, fw_u64(s, "validity", 0xAABB));
  return FW_ST_OK;
}

uint32_t show_raid_glb_cfg(fw_ctx *ctx) {
  if (!fw_plain_read(ctx, 23)) return FW_ST_INVALID;
  json_object *pr = task_settings(ctx, "patrolread");
  json_object *cc = task_settings(ctx, "ccheck");
  uint8_t *d = ctx->din;
  size_t n = ctx->din_len;
  fw_put8(d, n, 0, static_cast<uint64_t>(fw_setting(ctx, "precopy", 1)));
  fw_put8(d, n, 1, static_cast<uint64_t>(fw_setting(ctx, "precopy_rate", 2)));
  fw_put8(d, n, 2, static_cast<uint64_t>(fw_setting(ctx, "copyback", 1)));
  fw_put8(d, n, 3, static_cast<uint64_t>(fw_setting(ctx, "copyback_rate", 2)));
  fw_put8(d, n, 4, static_cast<uint64_t>(fw_setting(ctx, "ehsp", 0)));
  fw_put8(d, n, 12, fw_u64(cc, "sw", 0));
  fw_put8(d, n, 13, fw_u64(cc, "repair", 0));
  fw_put8(d, n, 14, fw_u64(cc, "rate", 1));
  fw_put8(d, n, 15, fw_u64(cc, "period", 30));
  fw_put8(d, n, 16, fw_u64(pr, "sw", 0));
  fw_put8(d, n, 17, fw_u64(pr, "rate", 1));
  fw_put8(d, n, 18, fw_u64(pr, "drivenum", 4));
  fw_put8(d, n, 19, fw_u64(pr, "period", 7));
  fw_put8(d, n, 20, static_cast<uint64_t>(fw_setting(ctx, "bginit_rate", 2)));
  fw_put8(d, n, 21, static_cast<uint64_t>(fw_setting(ctx, "rebuild_rate", 3)));
  fw_put8(d, n, 22, static_cast<uint64_t>(fw_setting(ctx, "sanitize_rate", 1)));
  return FW_ST_OK;
}

uint32_t show_boot_pinnedcache(fw_ctx *ctx) {
  if (!fw_plain_result(ctx)) return FW_ST_INVALID;
  ctx->result0 = static_cast<uint32_t>(fw_setting(ctx, "bootwithpinnedcache", 0));
  return FW_ST_OK;
}

constexpr size_t kPinnedOff = 4, kPinnedItem = 2;

uint32_t show_pinnedcache_list(fw_ctx *ctx) {
  if (!fw_plain_read(ctx, kPinnedOff)) return FW_ST_INVALID;
  json_object *list = json_object_object_get(ctx->ctrl, "pinned_cache");
  json_object *vds = json_object_object_get(ctx->ctrl, "virtual_drives");
  size_t num = fw_len(list);
  fw_put32(ctx->din, ctx->din_len, 0, fw_u64(ctx->ctrl, "pinned_count", num));
  for (size_t i = 0; i < num && kPinnedOff + (i + 1) * kPinnedItem <= ctx->din_len; ++i) {
    json_object *p = json_object_array_get_idx(list, i);
    int64_t vd = json_object_is_type(p, json_type_object) ? fw_int(p, "vd", 0) : json_object_get_int64(p);
    // The state is the virtual drive's own unless the entry gives one.
    int64_t state = 3;
    for (size_t j = 0; j < fw_len(vds); ++j) {
      json_object *v = json_object_array_get_idx(vds, j);
      if (fw_int(v, "id", -1) == vd) state = fw_int(v, "state", 1);
    }
    if (json_object_is_type(p, json_type_object)) state = fw_int(p, "state", state);
    fw_put8(ctx->din, ctx->din_len, kPinnedOff + i * kPinnedItem, static_cast<uint64_t>(vd));
    fw_put8(ctx->din, ctx->din_len, kPinnedOff + i * kPinnedItem + 1, static_cast<uint64_t>(state));
  }
  return FW_ST_OK;
}

}  // namespace

const fw_handler_row fw_ctrl_state_rows[] = {
    {0x57, show_chip_adc},         {0x50a, show_patrolread},        {0x528, show_boot_pinnedcache},
    {0x542, show_pinnedcache_list}, {0x539, show_raid_glb_cfg},
};
const size_t fw_ctrl_state_rows_num = sizeof(fw_ctrl_state_rows) / sizeof(fw_ctrl_state_rows[0]);

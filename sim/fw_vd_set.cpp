// Virtual-drive settings, background tasks, expansion and deletion of the
// firmware model. Each request is decoded at the controller's offsets; the
// changes stay in the state, and the tasks run on the state's clock.
#include "sim/fw_array.h"

#include <json-c/json.h>
#include <string.h>

#include "sim/fw_group.h"
#include "vellumc/vellumc.h"

namespace {

// Statuses of the controller.
constexpr uint32_t kStBusy = 1796;
constexpr uint32_t kStBadVdId = 1814;
constexpr uint32_t kStBadWcache = 714;
constexpr uint32_t kStBadRcache = 715;
constexpr uint32_t kStNameExists = 721;
constexpr uint32_t kStNameTooLong = 722;
constexpr uint32_t kStCapacity0 = 712;
constexpr uint32_t kStRgNoSpace = 723;
constexpr uint32_t kStCcheckNotRunning = 739;
constexpr uint32_t kStBadDelay = 740;
constexpr uint32_t kStBadSanitizeMode = 756;
constexpr uint32_t kStSanitizeFailed = 1930;
constexpr uint32_t kStPinned = 1874;
constexpr uint32_t kStNoPinned = 1875;

// Virtual-drive states and task statuses the model uses.
constexpr int64_t kVdNormal = 1, kVdSanitizing = 6;
constexpr int64_t kTaskStop = 1, kTaskRunning = 2, kTaskDone = 3;
constexpr int kRoleFree = 1, kStateUcfgGood = 4;

// A consistency check takes an hour; a sanitize an hour per pass of its mode.
constexpr int64_t kCcheckSeconds = 3600;
constexpr int64_t kPassSeconds = 3600;

// The virtual drive of a pinned-cache entry: its id, or {"vd", ...}.
int64_t pinned_vd(json_object *entry) {
  return json_object_is_type(entry, json_type_object) ? fw_int(entry, "vd", -1) : json_object_get_int64(entry);
}

json_object *find_pinned(json_object *pins, int64_t vd, size_t *at) {
  for (size_t i = 0; pins != nullptr && i < json_object_array_length(pins); ++i) {
    if (pinned_vd(json_object_array_get_idx(pins, i)) == vd) {
      *at = i;
      return json_object_array_get_idx(pins, i);
    }
  }
  return nullptr;
}

// The frame every request of this file has: its kind and length, the
// 16-bit id at 0 followed by two zero bytes; FW_ST_OK with the virtual drive.
// Parameters longer than 24 bytes travel as data of a long-parameter request.
uint32_t vd_request(fw_ctx *ctx, uint8_t kind, uint16_t len, json_object **vd) {
  const fw_request &r = *ctx->req;
  if (len > 24 && kind == FW_KIND_NO_DATA) kind = FW_KIND_LONG_PARAM;
  if (r.kind != kind || r.param_len != len || fw_get16(r.param, 2) != 0) return FW_ST_INVALID;
  if (kind == FW_KIND_READ && (ctx->din == nullptr || ctx->din_len < FW_PAGE)) return FW_ST_INVALID;
  *vd = fw_find_by(json_object_object_get(ctx->ctrl, "virtual_drives"), "id", fw_get16(r.param, 0));
  return *vd != nullptr ? FW_ST_OK : kStBadVdId;
}

// ADM_CMD_SET_VD_ATTR, 40 bytes: selector at 4, the value in 8..31.
uint32_t set_vd_attr(fw_ctx *ctx) {
  json_object *v = nullptr;
  uint32_t st = vd_request(ctx, FW_KIND_NO_DATA, 40, &v);
  if (st != FW_ST_OK && st != kStBadVdId) return st;
  const uint8_t *p = ctx->req->param;
  if (!fw_zero(p, 5, 8) || !fw_zero(p, 32, 40)) return FW_ST_INVALID;
  if (st != FW_ST_OK) return st;
  switch (p[4]) {
    case 0: {  // write cache: 1 WB, 2 WT, 3 WBE
      if (!fw_zero(p, 9, 32)) return FW_ST_INVALID;
      if (p[8] < 1 || p[8] > 3) return kStBadWcache;
      json_object *settings = json_object_object_get(ctx->ctrl, "settings");
      fw_set_int(ctx, v, "wcache", p[8]);
      // Without a charged capacitor write-back falls back to write-through.
      fw_set_int(ctx, v, "real_wcache", p[8] == 1 && fw_int(settings, "supercap_ok", 1) == 0 ? 2 : p[8]);
      return FW_ST_OK;
    }
    case 1:  // read cache: 0 no read-ahead, 1 read-ahead
      if (!fw_zero(p, 9, 32)) return FW_ST_INVALID;
      if (p[8] > 1) return kStBadRcache;
      fw_set_int(ctx, v, "rcache", p[8]);
      return FW_ST_OK;
    case 2: {  // name: at most 23 characters and a NUL, zeros after it
      const char *text = reinterpret_cast<const char *>(p + 8);
      const void *nul = memchr(text, '\0', 24);
      if (nul == nullptr) return kStNameTooLong;
      size_t len = static_cast<size_t>(static_cast<const uint8_t *>(nul) - (p + 8));
      if (!fw_zero(p, 8 + len, 32)) return FW_ST_INVALID;
      char name[24] = {};
      memcpy_s(name, sizeof(name), text, len);
      json_object *vds = json_object_object_get(ctx->ctrl, "virtual_drives");
      for (size_t i = 0; len > 0 && i < json_object_array_length(vds); ++i) {
        json_object *o = json_object_array_get_idx(vds, i);
        if (o != v && strcmp(fw_str(o, "name", ""), name) == 0) return kStNameExists;
      }
      fw_set_str(ctx, v, "name", name);
      return FW_ST_OK;
    }
    case 5: {  // access policy, 32-bit: 0 read-write, 1 read-only
      if (!fw_zero(p, 12, 32)) return FW_ST_INVALID;
      uint32_t policy = fw_get32(p, 8);
      if (policy > 1) return FW_ST_INVALID;
      fw_set_int(ctx, v, "access", policy);
      return FW_ST_OK;
    }
    default:  // map type and pf are not set through this model
      return FW_ST_INVALID;
  }
}

// ADM_CMD_SET_VD_BOOT, 8 bytes: switch at 4. One boot drive per controller.
uint32_t set_vd_boot(fw_ctx *ctx) {
  json_object *v = nullptr;
  uint32_t st = vd_request(ctx, FW_KIND_NO_DATA, 8, &v);
  const uint8_t *p = ctx->req->param;
  if (st == FW_ST_INVALID || !fw_zero(p, 5, 8) || p[4] > 1) return FW_ST_INVALID;
  if (st != FW_ST_OK) return st;
  if (p[4] == 1) {
    json_object *vds = json_object_object_get(ctx->ctrl, "virtual_drives");
    for (size_t i = 0; i < json_object_array_length(vds); ++i) {
      json_object *o = json_object_array_get_idx(vds, i);
      if (o != v && fw_int(o, "boot", 0) != 0) fw_set_int(ctx, o, "boot", 0);
    }
  }
  fw_set_int(ctx, v, "boot", p[4]);
  return FW_ST_OK;
}

// ADM_CMD_EXPAND_VD_SIZE, 24 bytes: the space to add in MB at 8 (all ones:
// all that is left). The drive grows by a block after the group's used space.
uint32_t expand_vd(fw_ctx *ctx) {
  json_object *v = nullptr;
  uint32_t st = vd_request(ctx, FW_KIND_NO_DATA, 24, &v);
  const uint8_t *p = ctx->req->param;
  if (st == FW_ST_INVALID || !fw_zero(p, 4, 8) || !fw_zero(p, 16, 24)) return FW_ST_INVALID;
  if (st != FW_ST_OK) return st;
  int64_t rg_id = fw_int(v, "rg", -1);
  json_object *rg = fw_find_by(json_object_object_get(ctx->ctrl, "raid_groups"), "id", rg_id);
  if (rg == nullptr) return kStRgNoSpace;
  if (fw_int(v, "state", kVdNormal) != kVdNormal) return kStBusy;
  uint64_t total = fw_u64(rg, "capacity", 0), used = fw_rg_used_mb(ctx->ctrl, rg_id);
  uint64_t left = used < total ? total - used : 0;
  uint64_t size = fw_get64(p, 8);
  if (size == FW_ALL_ONES) size = left;
  if (size == 0 && left != 0) return kStCapacity0;
  if (left == 0 || size > left) return kStRgNoSpace;
  uint64_t data = fw_u64(rg, "data_drives", 1), sector = fw_u64(rg, "sector_size", 512);
  if (data == 0) data = 1;
  if (sector == 0 || sector > FW_MIB) sector = 512;
  uint64_t start = fw_rg_used_end(ctx->ctrl, rg_id);
  json_object *blocks = fw_array_of(ctx, v, "blocks");
  int64_t id = fw_int(v, "id", 0);
  size_t nb = json_object_array_length(blocks);
  if (nb > 0) fw_set_int(ctx, json_object_array_get_idx(blocks, nb - 1), "next", id);
  json_object *blk = json_object_new_object();
  json_object_object_add(blk, "id", json_object_new_int64(id));
  json_object_object_add(blk, "next", json_object_new_int64(0xffff));
  json_object_object_add(blk, "capacity", json_object_new_int64(static_cast<int64_t>(size)));
  json_object_object_add(blk, "start_lba", json_object_new_int64(static_cast<int64_t>(start)));
  json_object_object_add(blk, "sectors",
                         json_object_new_int64(static_cast<int64_t>((size + data - 1) / data * (FW_MIB / sector))));
  fw_append(ctx, blocks, blk);
  fw_set_int(ctx, v, "capacity", static_cast<int64_t>(fw_u64(v, "capacity", 0) + size));
  return FW_ST_OK;
}

bool sanitizing(json_object *v) {
  return fw_int(json_object_object_get(v, "sanitize"), "status", kTaskStop) == kTaskRunning;
}

bool checking(json_object *v) { return fw_int(json_object_object_get(v, "ccheck"), "active", 0) != 0; }

// ADM_CMD_SET_VD_CONSIS_CHECK, 16 bytes: operation at 4 (1 start, 0 stop),
// 32-bit delay in hours at 8 (start only, 0 to 24).
uint32_t set_vd_ccheck(fw_ctx *ctx) {
  json_object *v = nullptr;
  uint32_t st = vd_request(ctx, FW_KIND_NO_DATA, 16, &v);
  const uint8_t *p = ctx->req->param;
  uint8_t op = p[4];
  uint32_t delay = fw_get32(p, 8);
  if (st == FW_ST_INVALID || op > 1 || !fw_zero(p, 5, 8) || !fw_zero(p, 12, 16) || (op == 0 && delay != 0))
    return FW_ST_INVALID;
  if (st != FW_ST_OK) return st;
  if (delay > 24) return kStBadDelay;
  json_object *c = fw_object_of(ctx, v, "ccheck");
  if (op == 0) {
    if (!checking(v)) return kStCcheckNotRunning;
    fw_set_int(ctx, c, "active", 0);
    fw_set_int(ctx, c, "run", 0);
    fw_set_int(ctx, c, "progress", 255);
    fw_set_int(ctx, c, "minutes", 0xffff);
    return FW_ST_OK;
  }
  if (checking(v) || sanitizing(v) || fw_int(v, "state", kVdNormal) != kVdNormal) return kStBusy;
  fw_set_int(ctx, c, "active", 1);
  fw_set_int(ctx, c, "delay", delay);
  fw_set_int(ctx, c, "start_at", fw_clock(ctx->state) + static_cast<int64_t>(delay) * 3600);
  fw_set_int(ctx, c, "duration", kCcheckSeconds);
  fw_set_int(ctx, c, "run", delay == 0 ? 1 : 0);
  fw_set_int(ctx, c, "progress", delay == 0 ? 0 : 255);
  fw_set_int(ctx, c, "minutes", delay == 0 ? kCcheckSeconds / 60 : 0xffff);
  return FW_ST_OK;
}

// Whether the controller can erase every byte of the drive itself: not on
// flash, whose spare blocks lie outside the drive's space.
bool erases_all(fw_ctx *ctx, json_object *v) {
  json_object *rg = fw_find_by(json_object_object_get(ctx->ctrl, "raid_groups"), "id", fw_int(v, "rg", -1));
  return fw_int(rg, "media", 0) != 1;
}

// ADM_CMD_SET_VD_SANITIZE, 12 bytes: operation at 4, mode at 5 (1 simple,
// 3 normal, 9 thorough; start only). A start reads one byte of answer.
uint32_t set_vd_sanitize(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  uint8_t op = r.param_len >= 6 ? r.param[4] : 0xff;
  json_object *v = nullptr;
  uint32_t st = vd_request(ctx, op == 1 ? FW_KIND_READ : FW_KIND_NO_DATA, 12, &v);
  const uint8_t *p = r.param;
  uint8_t mode = p[5];
  if (st == FW_ST_INVALID || op > 1 || !fw_zero(p, 6, 12) || (op == 0 && mode != 0)) return FW_ST_INVALID;
  if (st != FW_ST_OK) return st;
  json_object *s = fw_object_of(ctx, v, "sanitize");
  if (op == 0) {
    if (!sanitizing(v)) return kStSanitizeFailed;
    fw_set_int(ctx, s, "status", kTaskStop);
    fw_set_int(ctx, s, "state", kVdNormal);
    fw_set_int(ctx, s, "progress", 255);
    fw_set_int(ctx, s, "minutes", 0xffff);
    fw_set_int(ctx, v, "state", kVdNormal);
    fw_set_int(ctx, v, "sanitize_progress", 255);
    return FW_ST_OK;
  }
  if (mode != 1 && mode != 3 && mode != 9) return kStBadSanitizeMode;
  if (sanitizing(v) || checking(v) || fw_int(v, "state", kVdNormal) != kVdNormal) return kStBusy;
  int64_t duration = kPassSeconds * mode;
  fw_set_int(ctx, s, "status", kTaskRunning);
  fw_set_int(ctx, s, "state", kVdSanitizing);
  fw_set_int(ctx, s, "mode", mode);
  fw_set_int(ctx, s, "rate", 2);
  fw_set_int(ctx, s, "progress", 0);
  fw_set_int(ctx, s, "minutes", duration / 60);
  fw_set_int(ctx, s, "capacity", fw_int(v, "capacity", 0));
  fw_set_int(ctx, s, "start_at", fw_clock(ctx->state));
  fw_set_int(ctx, s, "duration", duration);
  fw_set_int(ctx, v, "state", kVdSanitizing);
  fw_set_int(ctx, v, "sanitize_progress", 0);
  fw_put8(ctx->din, ctx->din_len, 0, erases_all(ctx, v) ? 0 : 1);
  return FW_ST_OK;
}

// Frees the members and dedicated spares of a group that lost its last drive.
void drop_group(fw_ctx *ctx, int64_t rg_id) {
  json_object *rgs = json_object_object_get(ctx->ctrl, "raid_groups");
  json_object *drives = json_object_object_get(ctx->ctrl, "drives");
  json_object *rg = fw_find_by(rgs, "id", rg_id);
  json_object *dids = json_object_object_get(rg, "drives");
  for (size_t i = 0; dids != nullptr && i < json_object_array_length(dids); ++i) {
    json_object *d = fw_find_by(drives, "did", json_object_get_int64(json_object_array_get_idx(dids, i)));
    if (d != nullptr) fw_release_member(ctx, d);
  }
  for (size_t i = 0; drives != nullptr && i < json_object_array_length(drives); ++i) {
    json_object *d = json_object_array_get_idx(drives, i);
    if (fw_int(d, "hotspare", 0) == 0 || fw_int(d, "rg_id", 0xff) != rg_id) continue;
    fw_set_int(ctx, d, "hotspare", 0);
    fw_set_int(ctx, d, "rg_id", 0xff);
    fw_set_int(ctx, d, "role", kRoleFree);
    fw_set_int(ctx, d, "state", kStateUcfgGood);
  }
  for (size_t i = 0; rgs != nullptr && i < json_object_array_length(rgs); ++i) {
    if (json_object_array_get_idx(rgs, i) == rg) {
      fw_remove(ctx, rgs, i);
      break;
    }
  }
}

// ADM_CMD_DELETE_VD, 8 bytes: cache flush choice at 4 (0 default, 1 no,
// 2 yes). Dirty cache that is not flushed stays behind as pinned cache; a
// group without drives left is dissolved.
uint32_t delete_vd(fw_ctx *ctx) {
  json_object *v = nullptr;
  uint32_t st = vd_request(ctx, FW_KIND_NO_DATA, 8, &v);
  const uint8_t *p = ctx->req->param;
  if (st == FW_ST_INVALID || p[4] > 2 || !fw_zero(p, 5, 8)) return FW_ST_INVALID;
  if (st != FW_ST_OK) return st;
  int64_t id = fw_int(v, "id", -1), rg = fw_int(v, "rg", -1);
  size_t at = 0;
  if (find_pinned(json_object_object_get(ctx->ctrl, "pinned_cache"), id, &at) != nullptr) return kStPinned;
  if (p[4] == 1 && fw_int(v, "dirty", 0) != 0) {
    json_object *pin = json_object_new_object();
    json_object_object_add(pin, "vd", json_object_new_int64(id));
    json_object_object_add(pin, "rg", json_object_new_int64(rg));
    fw_append(ctx, fw_array_of(ctx, ctx->ctrl, "pinned_cache"), pin);
  }
  json_object *vds = json_object_object_get(ctx->ctrl, "virtual_drives");
  for (size_t i = 0; i < json_object_array_length(vds); ++i) {
    if (json_object_array_get_idx(vds, i) == v) {
      fw_remove(ctx, vds, i);
      break;
    }
  }
  if (fw_find_by(vds, "rg", rg) == nullptr) drop_group(ctx, rg);
  return FW_ST_OK;
}

// ADM_CMD_DELETE_VD_PINNEDCACHE, 4 bytes: the drive's pinned cache goes,
// also when the drive itself is gone.
uint32_t delete_pinned(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != FW_KIND_NO_DATA || r.param_len != 4 || fw_get16(r.param, 2) != 0) return FW_ST_INVALID;
  json_object *pins = json_object_object_get(ctx->ctrl, "pinned_cache");
  size_t at = 0;
  if (find_pinned(pins, fw_get16(r.param, 0), &at) == nullptr) return kStNoPinned;
  fw_remove(ctx, pins, at);
  return FW_ST_OK;
}

void set_num(json_object *o, const char *key, int64_t v) { json_object_object_add(o, key, json_object_new_int64(v)); }

// Progress of a task started at start_at that takes duration seconds; -1
// before it starts, 100 once done.
int64_t progress_at(json_object *task, int64_t now, int64_t *left) {
  int64_t start = fw_int(task, "start_at", now), duration = fw_int(task, "duration", 3600);
  if (duration <= 0) duration = 1;
  if (now < start) {
    *left = duration;
    return -1;
  }
  int64_t elapsed = now - start;
  if (elapsed >= duration) {
    *left = 0;
    return 100;
  }
  *left = duration - elapsed;
  return elapsed * 100 / duration;
}

void tick_vd(json_object *v, int64_t now) {
  json_object *c = json_object_object_get(v, "ccheck");
  if (fw_int(c, "active", 0) != 0) {
    int64_t left = 0, pct = progress_at(c, now, &left);
    set_num(c, "run", pct >= 0 && pct < 100 ? 1 : 0);
    set_num(c, "progress", pct < 0 ? 255 : pct);
    set_num(c, "minutes", pct < 0 ? 0xffff : (left + 59) / 60);
    if (pct == 100) set_num(c, "active", 0);
  }
  json_object *s = json_object_object_get(v, "sanitize");
  if (fw_int(s, "status", kTaskStop) == kTaskRunning) {
    int64_t left = 0, pct = progress_at(s, now, &left);
    if (pct < 0) pct = 0;
    set_num(s, "progress", pct);
    set_num(s, "minutes", (left + 59) / 60);
    set_num(v, "sanitize_progress", pct);
    if (pct == 100) {
      set_num(s, "status", kTaskDone);
      set_num(s, "state", kVdNormal);
      set_num(v, "state", kVdNormal);
    }
  }
}

}  // namespace

const fw_handler_row fw_vd_set_rows[] = {
    {0x701, delete_vd},     {0x706, expand_vd},   {0x707, set_vd_ccheck}, {0x709, set_vd_sanitize},
    {0x70b, set_vd_boot},   {0x70c, set_vd_attr}, {0x70f, delete_pinned},
};
const size_t fw_vd_set_rows_num = sizeof(fw_vd_set_rows) / sizeof(fw_vd_set_rows[0]);

void sim_array_tick(json_object *state) {
  int64_t now = fw_clock(state);
  json_object *ctrls = json_object_object_get(state, "controllers");
  for (size_t c = 0; ctrls != nullptr && c < json_object_array_length(ctrls); ++c) {
    json_object *vds = json_object_object_get(json_object_array_get_idx(ctrls, c), "virtual_drives");
    for (size_t i = 0; vds != nullptr && i < json_object_array_length(vds); ++i)
      tick_vd(json_object_array_get_idx(vds, i), now);
  }
}

// Controller settings and background tasks of the firmware model.
//
// The simple settings are rows of one table: the set request's code, block
// length and the value's place, range and default, and the show request
// that reads it back. One handler walks the table for every such code. The
// settings with several fields (flow control per medium, SAS start mode,
// queue depths, merge, kick limit, slow drives) and the tasks have handlers
// of their own. Everything lives in the controller's "settings" object, or
// in "pending" for a value the controller applies at its next start;
// "corvexsim reboot" moves pending values into settings.
//
// Background tasks are entries of the controller's "tasks" array: {"type"
// task code, "obj_id", "rate", "start" and "seconds" in simulated clock
// seconds}; "progress" and "time_left" in an entry replace the values the
// clock gives. A task is shown from its start until it has run its seconds.
#include <json-c/json.h>
#include <string.h>

#include <string>

#include "sim/sim_fw.h"

namespace {

constexpr uint32_t kStInvalidOp = 0x702;   // no fault to repair, or another one
constexpr uint32_t kStInvalidVd = 0x716;   // no such virtual drive
constexpr uint32_t kStNoPinned = 0x753;    // the virtual drive has no pinned cache
constexpr int64_t kEpoch = 1767225600;
constexpr uint16_t kOptFieldsValid = 0xAABB;

bool zero_from(const fw_request &r, size_t from, size_t to) {
  for (size_t i = from; i < to && i < r.param_len; ++i) {
    if (r.param[i] != 0) return false;
  }
  return true;
}

uint64_t get_le(const uint8_t *p, size_t off, size_t width) {
  uint64_t v = 0;
  for (size_t i = 0; i < width; ++i) v |= static_cast<uint64_t>(p[off + i]) << (8 * i);
  return v;
}

void put_le(uint8_t *buf, size_t len, size_t off, size_t width, uint64_t v) {
  if (width == 1) fw_put8(buf, len, off, v);
  if (width == 2) fw_put16(buf, len, off, v);
  if (width == 4) fw_put32(buf, len, off, v);
  if (width == 8) fw_put64(buf, len, off, v);
}

json_object *object_of(fw_ctx *ctx, const char *key) {
  json_object *o = json_object_object_get(ctx->ctrl, key);
  if (o == nullptr || !json_object_is_type(o, json_type_object)) {
    o = json_object_new_object();
    fw_set(ctx, ctx->ctrl, key, o);
  }
  return o;
}

int64_t current(fw_ctx *ctx, const char *key, int64_t dflt) {
  return fw_int(json_object_object_get(ctx->ctrl, "settings"), key, dflt);
}

// The value the controller takes at its next start.
int64_t next(fw_ctx *ctx, const char *key, int64_t dflt) {
  json_object *pending = json_object_object_get(ctx->ctrl, "pending");
  json_object *v = nullptr;
  if (pending != nullptr && json_object_object_get_ex(pending, key, &v)) return json_object_get_int64(v);
  return current(ctx, key, dflt);
}

void keep(fw_ctx *ctx, const char *key, int64_t v, bool at_restart) {
  fw_set_int(ctx, object_of(ctx, at_restart ? "pending" : "settings"), key, v);
}

bool plain_read(const fw_ctx *ctx, size_t need, uint16_t param_len = 0) {
  return ctx->req->kind == 0xC2 && ctx->req->param_len == param_len && ctx->din != nullptr &&
         ctx->din_len >= need;
}

bool plain_result(const fw_ctx *ctx) { return ctx->req->kind == 0xC4 && ctx->req->param_len == 0; }

// ---- the simple settings

enum show_form : uint8_t {
  SHOW_NONE,    // shown by a report of its own
  SHOW_RESULT,  // result0
  SHOW_PAGE,    // the current value at cur_off of the page, the next at next_off
};

struct simple_setting {
  const char *key;
  uint16_t set_code;
  uint16_t set_len;
  uint8_t off, width;  // of the value in the set block; every other byte is zero
  int64_t min, max;
  uint64_t allowed;  // values 0..63 the controller takes, as bits; 0: all of min..max
  bool at_restart;
  int64_t dflt;
  uint16_t show_code;
  show_form show;
  uint8_t show_width, cur_off, next_off;  // next_off 0: no next value
};

constexpr uint64_t kAll = 0;

// clang-format off
constexpr simple_setting simple_settings[] = {
  // key                  set    len off w  min max          allowed restart dflt  show   form         w  cur next
  {"precopy",             0x507, 4,  0, 1, 0, 1,             kAll,  false, 1,    0x508, SHOW_RESULT, 0, 0, 0},
  {"copyback",            0x505, 4,  0, 1, 0, 1,             kAll,  false, 1,    0x506, SHOW_RESULT, 0, 0, 0},
  {"ehsp",                0x50b, 4,  0, 1, 0, 1,             kAll,  false, 0,    0,     SHOW_NONE,   0, 0, 0},
  {"smart_polling",       0x525, 8,  0, 4, 60, 4294967295LL, kAll,  false, 3600, 0x526, SHOW_RESULT, 0, 0, 0},
  {"bootwithpinnedcache", 0x527, 4,  0, 1, 0, 1,             kAll,  false, 0,    0,     SHOW_NONE,   0, 0, 0},
  {"dha",                 0x552, 4,  0, 1, 0, 1,             kAll,  false, 1,    0x553, SHOW_RESULT, 0, 0, 0},
  {"loglevel",            0x544, 4,  0, 2, 0, 5,             kAll,  false, 3,    0x545, SHOW_PAGE,   2, 0, 0},
  {"tspfreq",             0x7a,  4,  0, 4, 0, 1,             kAll,  true,  1,    0x7b,  SHOW_PAGE,   4, 0, 4},
  {"jbod",                0x50d, 4,  0, 1, 0, 2,             0x5,   false, 0,    0,     SHOW_NONE,   0, 0, 0},
  {"vdfc",                0x55a, 4,  0, 1, 0, 2,             kAll,  true,  0,    0x55b, SHOW_PAGE,   4, 0, 4},
  {"repair_policy",       0x549, 4,  0, 4, 0, 1,             kAll,  false, 0,    0x54a, SHOW_RESULT, 0, 0, 0},
};
// clang-format on

const simple_setting *setting_of(uint16_t code, bool set) {
  for (const simple_setting &s : simple_settings) {
    if ((set ? s.set_code : s.show_code) == code) return &s;
  }
  return nullptr;
}

bool value_ok(const simple_setting &s, int64_t v) {
  if (v < s.min || v > s.max) return false;
  return s.allowed == kAll || (v < 64 && (s.allowed >> v & 1) != 0);
}

uint32_t set_simple(fw_ctx *ctx) {
  const simple_setting *s = setting_of(ctx->req->code, true);
  const fw_request &r = *ctx->req;
  if (s == nullptr || r.kind != 0xC0 || r.param_len != s->set_len) return FW_ST_INVALID;
  if (!zero_from(r, 0, s->off) || !zero_from(r, s->off + s->width, s->set_len)) return FW_ST_INVALID;
  int64_t v = static_cast<int64_t>(get_le(r.param, s->off, s->width));
  if (!value_ok(*s, v)) return FW_ST_INVALID;
  keep(ctx, s->key, v, s->at_restart);
  return FW_ST_OK;
}

uint32_t show_simple(fw_ctx *ctx) {
  const simple_setting *s = setting_of(ctx->req->code, false);
  if (s == nullptr) return FW_ST_INVALID;
  if (s->show == SHOW_RESULT) {
    if (!plain_result(ctx)) return FW_ST_INVALID;
    ctx->result0 = static_cast<uint32_t>(current(ctx, s->key, s->dflt));
    return FW_ST_OK;
  }
  if (!plain_read(ctx, 8)) return FW_ST_INVALID;
  put_le(ctx->din, ctx->din_len, s->cur_off, s->show_width, static_cast<uint64_t>(current(ctx, s->key, s->dflt)));
  if (s->next_off != 0) {
    put_le(ctx->din, ctx->din_len, s->next_off, s->show_width, static_cast<uint64_t>(next(ctx, s->key, s->dflt)));
  }
  return FW_ST_OK;
}

// ---- drive flow control: a mode per medium, applied at the next start

const char *const fc_keys[] = {"drivefc_hdd", "drivefc_ssd"};

uint32_t set_drivefc(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != 0xC0 || r.param_len != 4 || !zero_from(r, 2, 4)) return FW_ST_INVALID;
  if (r.param[0] > 1 || r.param[1] > 1) return FW_ST_INVALID;
  keep(ctx, fc_keys[r.param[1]], r.param[0], true);
  return FW_ST_OK;
}

// The single form answers for the drives the older firmware knew: HDD.
uint32_t show_drivefc(fw_ctx *ctx) {
  if (!plain_result(ctx)) return FW_ST_INVALID;
  ctx->result0 = static_cast<uint32_t>(current(ctx, fc_keys[0], 0));
  ctx->result1 = static_cast<uint32_t>(next(ctx, fc_keys[0], 0));
  return FW_ST_OK;
}

uint32_t show_drivefc_expand(fw_ctx *ctx) {
  if (!plain_read(ctx, 0x28)) return FW_ST_INVALID;
  for (size_t m = 0; m < 2; ++m) {
    fw_put32(ctx->din, ctx->din_len, 0x20 * m, static_cast<uint64_t>(current(ctx, fc_keys[m], 0)));
    fw_put32(ctx->din, ctx->din_len, 0x20 * m + 4, static_cast<uint64_t>(next(ctx, fc_keys[m], 0)));
  }
  return FW_ST_OK;
}

// ---- SAS start mode: one value per SAS controller of the chip

std::string sas_key(size_t i) { return "dphstartmod_sas" + std::to_string(i); }

uint32_t set_dphstartmod(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != 0xC0 || r.param_len != 8 || !zero_from(r, 6, 8)) return FW_ST_INVALID;
  uint8_t mask = r.param[5];
  if (mask == 0 || mask > 0x1f) return FW_ST_INVALID;
  for (size_t i = 0; i < 5; ++i) {
    if (r.param[i] > 1) return FW_ST_INVALID;
  }
  for (size_t i = 0; i < 5; ++i) {
    if ((mask >> i & 1) != 0) keep(ctx, sas_key(i).c_str(), r.param[i], true);
  }
  return FW_ST_OK;
}

// The count of SAS controllers is the controller's "sas_number" (4).
uint32_t show_dphstartmod(fw_ctx *ctx) {
  if (!plain_read(ctx, 17)) return FW_ST_INVALID;
  fw_put8(ctx->din, ctx->din_len, 0, static_cast<uint64_t>(fw_int(ctx->ctrl, "sas_number", 4)));
  for (size_t i = 0; i < 5; ++i) {
    fw_put8(ctx->din, ctx->din_len, 4 + i, static_cast<uint64_t>(current(ctx, sas_key(i).c_str(), 1)));
    fw_put8(ctx->din, ctx->din_len, 12 + i, static_cast<uint64_t>(next(ctx, sas_key(i).c_str(), 1)));
  }
  return FW_ST_OK;
}

// ---- queue depths per drive kind, RAID and raw drives, at the next start

const char *const depth_kinds[] = {"sashdd", "sasssd", "satahdd", "satassd"};
const char *const depth_sets[] = {"raid", "rawdrive"};
constexpr int64_t kDepthDefault[2][4] = {{64, 128, 32, 64}, {32, 64, 32, 32}};

std::string depth_key(size_t set, size_t kind) {
  return std::string("quedepth_") + depth_sets[set] + "_" + depth_kinds[kind];
}

uint32_t set_quedepth(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != 0xC0 || r.param_len != 12 || !zero_from(r, 2, 4) || !zero_from(r, 8, 12)) return FW_ST_INVALID;
  uint8_t type = r.param[0];
  uint8_t mask = r.param[1];
  if (type > 1 || mask == 0 || mask > 0xf) return FW_ST_INVALID;
  for (size_t k = 0; k < 4; ++k) {
    if ((mask >> k & 1) == 0) {
      if (r.param[4 + k] != 0) return FW_ST_INVALID;
    }
  }
  for (size_t k = 0; k < 4; ++k) {
    if ((mask >> k & 1) != 0) keep(ctx, depth_key(type, k).c_str(), r.param[4 + k], true);
  }
  return FW_ST_OK;
}

uint32_t show_quedepth(fw_ctx *ctx) {
  if (!plain_read(ctx, 32)) return FW_ST_INVALID;
  for (size_t set = 0; set < 2; ++set) {
    for (size_t k = 0; k < 4; ++k) {
      std::string key = depth_key(set, k);
      fw_put8(ctx->din, ctx->din_len, 8 * set + k, static_cast<uint64_t>(current(ctx, key.c_str(), kDepthDefault[set][k])));
      fw_put8(ctx->din, ctx->din_len, 16 + 8 * set + k,
              static_cast<uint64_t>(next(ctx, key.c_str(), kDepthDefault[set][k])));
    }
  }
  return FW_ST_OK;
}

// ---- merge: controller-wide, and per virtual drive

constexpr uint32_t kMergeDefault = 0xFFFFFFFFu;  // "back to the default"
constexpr int64_t kMergeTimeout = 100;
constexpr int64_t kMergeCount = 32;

uint32_t set_merge(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != 0xC0 || r.param_len != 20 || !zero_from(r, 1, 8)) return FW_ST_INVALID;
  uint32_t mask = fw_get32(r.param, 16);
  if (mask == 0 || mask > 7 || r.param[0] > 1) return FW_ST_INVALID;
  json_object *settings = object_of(ctx, "settings");
  if ((mask & 1) != 0) fw_set_int(ctx, settings, "merge_sw", r.param[0]);
  const struct {
    uint32_t bit;
    size_t off;
    const char *key;
  } values[] = {{2, 8, "merge_timeout"}, {4, 12, "merge_count"}};
  for (const auto &v : values) {
    if ((mask & v.bit) == 0) {
      if (fw_get32(r.param, v.off) != 0) return FW_ST_INVALID;
      continue;
    }
    uint32_t value = fw_get32(r.param, v.off);
    if (value == kMergeDefault) {
      if (json_object_object_get(settings, v.key) != nullptr) fw_unset(ctx, settings, v.key);
    } else {
      fw_set_int(ctx, settings, v.key, value);
    }
  }
  return FW_ST_OK;
}

uint32_t show_merge(fw_ctx *ctx) {
  if (!plain_read(ctx, 16)) return FW_ST_INVALID;
  fw_put8(ctx->din, ctx->din_len, 0, static_cast<uint64_t>(current(ctx, "merge_sw", 0)));
  fw_put32(ctx->din, ctx->din_len, 8, static_cast<uint64_t>(current(ctx, "merge_timeout", kMergeTimeout)));
  fw_put32(ctx->din, ctx->din_len, 12, static_cast<uint64_t>(current(ctx, "merge_count", kMergeCount)));
  return FW_ST_OK;
}

json_object *vd_of(fw_ctx *ctx, int64_t id) {
  json_object *vds = json_object_object_get(ctx->ctrl, "virtual_drives");
  for (size_t i = 0; vds != nullptr && i < json_object_array_length(vds); ++i) {
    json_object *vd = json_object_array_get_idx(vds, i);
    if (fw_int(vd, "id", -1) == id) return vd;
  }
  return nullptr;
}

const char *const vdmerge_keys[] = {"stripelen", "startlen", "mergelen"};
constexpr int64_t kVdMergeDefault[] = {2048, 0, 256};

// Per-drive values sit in the virtual drive's "merge" object.
uint32_t set_vdmerge(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != 0xC0 || r.param_len != 20 || !zero_from(r, 1, 4) || !zero_from(r, 5, 8)) return FW_ST_INVALID;
  uint8_t mask = r.param[0];
  if (mask == 0 || mask > 7) return FW_ST_INVALID;
  json_object *vd = vd_of(ctx, r.param[4]);
  if (vd == nullptr) return kStInvalidVd;
  for (size_t i = 0; i < 3; ++i) {
    if ((mask >> i & 1) == 0 && fw_get32(r.param, 8 + 4 * i) != 0) return FW_ST_INVALID;
  }
  json_object *merge = json_object_object_get(vd, "merge");
  if (merge == nullptr) {
    merge = json_object_new_object();
    fw_set(ctx, vd, "merge", merge);
  }
  for (size_t i = 0; i < 3; ++i) {
    if ((mask >> i & 1) == 0) continue;
    uint32_t value = fw_get32(r.param, 8 + 4 * i);
    if (value == kMergeDefault) {
      if (json_object_object_get(merge, vdmerge_keys[i]) != nullptr) fw_unset(ctx, merge, vdmerge_keys[i]);
    } else {
      fw_set_int(ctx, merge, vdmerge_keys[i], value);
    }
  }
  return FW_ST_OK;
}

// A controller's "vdmerge_count" replaces the count it answers, to reach
// counts that no set of drives gives.
uint32_t show_vdmerge(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (!plain_read(ctx, 4, 4) || !zero_from(r, 1, 4)) return FW_ST_INVALID;
  uint8_t want = r.param[0];
  if (want != 0xFF && vd_of(ctx, want) == nullptr) return kStInvalidVd;
  json_object *vds = json_object_object_get(ctx->ctrl, "virtual_drives");
  size_t n = 0;
  for (size_t i = 0; vds != nullptr && i < json_object_array_length(vds); ++i) {
    json_object *vd = json_object_array_get_idx(vds, i);
    int64_t id = fw_int(vd, "id", -1);
    if (want != 0xFF && id != want) continue;
    size_t at = 4 + 16 * n;
    if (at + 16 > ctx->din_len) break;
    json_object *merge = json_object_object_get(vd, "merge");
    fw_put8(ctx->din, ctx->din_len, at, static_cast<uint64_t>(id));
    for (size_t k = 0; k < 3; ++k) {
      fw_put32(ctx->din, ctx->din_len, at + 4 + 4 * k, static_cast<uint64_t>(fw_int(merge, vdmerge_keys[k], kVdMergeDefault[k])));
    }
    ++n;
  }
  fw_put8(ctx->din, ctx->din_len, 0, static_cast<uint64_t>(fw_int(ctx->ctrl, "vdmerge_count", static_cast<int64_t>(n))));
  return FW_ST_OK;
}

// ---- drive-kick limit

uint32_t set_kickdrive(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != 0xC0 || r.param_len != 16 || r.param[2] != 0 || !zero_from(r, 4, 16)) return FW_ST_INVALID;
  uint8_t mask = r.param[3];
  if (mask == 0 || mask > 3) return FW_ST_INVALID;
  if ((mask & 1) != 0) keep(ctx, "kickdrive_period", r.param[0], false);
  if ((mask & 2) != 0) keep(ctx, "kickdrive_sum", r.param[1], false);
  return FW_ST_OK;
}

// The kick count restarts every period; "kickdrive_kicked" kicks so far and
// "kickdrive_reset_minutes" replace the model's values.
uint32_t show_kickdrive(fw_ctx *ctx) {
  if (!plain_read(ctx, 0x40)) return FW_ST_INVALID;
  int64_t period = current(ctx, "kickdrive_period", 30);
  int64_t elapsed_min = (fw_int(ctx->state, "clock", kEpoch) - kEpoch) / 60;
  int64_t span = period * 1440;
  int64_t left = span > 0 ? span - elapsed_min % span : 0;
  fw_put8(ctx->din, ctx->din_len, 0, static_cast<uint64_t>(period));
  fw_put8(ctx->din, ctx->din_len, 1, static_cast<uint64_t>(current(ctx, "kickdrive_sum", 1)));
  fw_put8(ctx->din, ctx->din_len, 2, static_cast<uint64_t>(current(ctx, "kickdrive_kicked", 0)));
  fw_put64(ctx->din, ctx->din_len, 0x38, static_cast<uint64_t>(current(ctx, "kickdrive_reset_minutes", left)));
  return FW_ST_OK;
}

// ---- slow-drive detection

constexpr int64_t kSlowRatio = 50;
// RAID threshold rows (media, strip-unit class) and raw-drive rows (media).
struct raid_row {
  int64_t media, susize;
  const char *key;
  int64_t l1, l2, l3;
};
constexpr raid_row raid_rows[] = {
    {0, 256, "slowdrive_raid_hdd_256", 1000, 3000, 5000},
    {0, 1024, "slowdrive_raid_hdd_1024", 1500, 4000, 6000},
    {1, 0, "slowdrive_raid_ssd", 200, 500, 1000},
};
constexpr struct {
  int64_t media;
  const char *key;
  int64_t l2;
} raw_rows[] = {{0, "slowdrive_rawdrive_hdd_l2", 3000}, {1, "slowdrive_rawdrive_ssd_l2", 500}};

std::string with_suffix(const char *key, const char *suffix) { return std::string(key) + suffix; }

void slowdrive_defaults(fw_ctx *ctx, uint8_t type) {
  if (type == 0) {
    keep(ctx, "slowdrive_ratio", kSlowRatio, true);
    for (const raid_row &row : raid_rows) {
      keep(ctx, with_suffix(row.key, "_l1").c_str(), row.l1, true);
      keep(ctx, with_suffix(row.key, "_l2").c_str(), row.l2, true);
      keep(ctx, with_suffix(row.key, "_l3").c_str(), row.l3, true);
    }
  } else {
    for (const auto &row : raw_rows) keep(ctx, row.key, row.l2, true);
  }
}

uint32_t set_slowdrive(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != 0xC0 || r.param_len != 16 || !zero_from(r, 7, 10)) return FW_ST_INVALID;
  uint8_t sw = r.param[0], type = r.param[1], ratio = r.param[4], use_default = r.param[5], media = r.param[6];
  uint16_t susize = fw_get16(r.param, 2);
  uint16_t l[3] = {fw_get16(r.param, 10), fw_get16(r.param, 12), fw_get16(r.param, 14)};
  if (sw > 2 || type > 1 || use_default > 1 || media > 2) return FW_ST_INVALID;
  if (susize != 0 && susize != 256 && susize != 1024) return FW_ST_INVALID;
  if (use_default == 1) {
    if (sw != 2 || media != 2 || ratio != 0 || susize != 0 || l[0] != 0 || l[1] != 0 || l[2] != 0)
      return FW_ST_INVALID;
    slowdrive_defaults(ctx, type);
    return FW_ST_OK;
  }
  if (sw != 2) keep(ctx, type == 0 ? "slowdrive_raid_sw" : "slowdrive_rawdrive_sw", sw, false);
  if (type == 1) {
    if (ratio != 0 || susize != 0 || l[0] != 0 || l[2] != 0) return FW_ST_INVALID;
    if ((media == 2) != (l[1] == 0)) return FW_ST_INVALID;
    if (media != 2) keep(ctx, raw_rows[media].key, l[1], true);
    return FW_ST_OK;
  }
  if (ratio != 0) keep(ctx, "slowdrive_ratio", ratio, true);
  if (media == 2) return l[0] == 0 && l[1] == 0 && l[2] == 0 && susize == 0 ? FW_ST_OK : FW_ST_INVALID;
  const raid_row *row = nullptr;
  if (media == 1) {
    if (susize != 0) return FW_ST_INVALID;
    row = &raid_rows[2];
  } else {
    if (susize == 0) return FW_ST_INVALID;
    row = &raid_rows[susize == 256 ? 0 : 1];
  }
  const char *suffix[] = {"_l1", "_l2", "_l3"};
  for (size_t i = 0; i < 3; ++i) {
    if (l[i] != 0) keep(ctx, with_suffix(row->key, suffix[i]).c_str(), l[i], true);
  }
  return FW_ST_OK;
}

void put_slowdrive_config(fw_ctx *ctx, size_t at, int64_t (*value)(fw_ctx *, const char *, int64_t)) {
  uint8_t *d = ctx->din;
  size_t n = ctx->din_len;
  fw_put8(d, n, at, static_cast<uint64_t>(value(ctx, "slowdrive_ratio", kSlowRatio)));
  for (size_t i = 0; i < 3; ++i) {
    const raid_row &row = raid_rows[i];
    size_t r = at + 4 + 12 * i;
    fw_put8(d, n, r, static_cast<uint64_t>(row.media));
    fw_put16(d, n, r + 4, static_cast<uint64_t>(fw_int(ctx->ctrl, "slowdrive_susize_override", row.susize)));
    fw_put16(d, n, r + 6, static_cast<uint64_t>(value(ctx, with_suffix(row.key, "_l1").c_str(), row.l1)));
    fw_put16(d, n, r + 8, static_cast<uint64_t>(value(ctx, with_suffix(row.key, "_l2").c_str(), row.l2)));
    fw_put16(d, n, r + 10, static_cast<uint64_t>(value(ctx, with_suffix(row.key, "_l3").c_str(), row.l3)));
  }
  for (size_t i = 0; i < 2; ++i) {
    fw_put8(d, n, at + 40 + 4 * i, static_cast<uint64_t>(raw_rows[i].media));
    fw_put16(d, n, at + 42 + 4 * i, static_cast<uint64_t>(value(ctx, raw_rows[i].key, raw_rows[i].l2)));
  }
}

uint32_t show_slowdrive(fw_ctx *ctx) {
  if (!plain_read(ctx, 100)) return FW_ST_INVALID;
  fw_put8(ctx->din, ctx->din_len, 0, static_cast<uint64_t>(current(ctx, "slowdrive_raid_sw", 1)));
  fw_put8(ctx->din, ctx->din_len, 1, static_cast<uint64_t>(current(ctx, "slowdrive_rawdrive_sw", 0)));
  put_slowdrive_config(ctx, 4, current);
  put_slowdrive_config(ctx, 52, next);
  return FW_ST_OK;
}

// ---- background tasks

constexpr uint8_t kTaskCcheck = 7;
constexpr uint8_t kTaskPatrolread = 8;
constexpr int64_t kPatrolSeconds = 3600;  // one drive read through
constexpr int64_t kCcheckSeconds = 1800;  // one virtual drive checked

int64_t now(fw_ctx *ctx) { return fw_int(ctx->state, "clock", kEpoch); }

json_object *tasks_of(fw_ctx *ctx) {
  json_object *t = json_object_object_get(ctx->ctrl, "tasks");
  if (t == nullptr || !json_object_is_type(t, json_type_array)) {
    t = json_object_new_array();
    fw_set(ctx, ctx->ctrl, "tasks", t);
  }
  return t;
}

enum task_phase { WAITING, RUNNING, DONE };

task_phase phase_of(fw_ctx *ctx, json_object *t) {
  if (json_object_object_get(t, "progress") != nullptr) return RUNNING;
  int64_t start = fw_int(t, "start", 0);
  int64_t t_now = now(ctx);
  if (t_now < start) return WAITING;
  return t_now - start >= fw_int(t, "seconds", 0) ? DONE : RUNNING;
}

// The settings of one task kind, named by their fields.
struct task_kind {
  uint16_t code;
  uint8_t type;
  const char *key;
  const char *field3;  // byte 3 of the block: "drivenum" or "repair"
  int64_t period_min, period_max;
  int64_t dflt_period, dflt_field3;
};
constexpr task_kind task_kinds[] = {
    {0x509, kTaskPatrolread, "patrolread", "drivenum", 1, 60, 7, 4},
    {0x523, kTaskCcheck, "ccheck", "repair", 0, 255, 30, 0},
};

const task_kind *task_kind_of(uint16_t code) {
  for (const task_kind &k : task_kinds) {
    if (k.code == code) return &k;
  }
  return nullptr;
}

json_object *task_settings(fw_ctx *ctx, const task_kind &k) {
  json_object *settings = object_of(ctx, "settings");
  json_object *o = json_object_object_get(settings, k.key);
  if (o == nullptr || !json_object_is_type(o, json_type_object)) {
    o = json_object_new_object();
    fw_set(ctx, settings, k.key, o);
  }
  return o;
}

json_object *task_settings_or_null(fw_ctx *ctx, const task_kind &k) {
  return json_object_object_get(json_object_object_get(ctx->ctrl, "settings"), k.key);
}

void stop_tasks(fw_ctx *ctx, uint8_t type) {
  json_object *tasks = json_object_object_get(ctx->ctrl, "tasks");
  for (size_t i = tasks != nullptr ? json_object_array_length(tasks) : 0; i-- > 0;) {
    if (fw_int(json_object_array_get_idx(tasks, i), "type", -1) == type) fw_remove(ctx, tasks, i);
  }
}

// Stop (op 0, every byte zero), start (1) and set (2) of patrol read and
// consistency check: bits of byte 8 tell which of period, rate, byte 3 and
// delay the user gave.
uint32_t set_bgtask(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  const task_kind *k = task_kind_of(r.code);
  if (k == nullptr || r.kind != 0xC0 || r.param_len != 12 || !zero_from(r, 9, 12)) return FW_ST_INVALID;
  uint8_t op = r.param[0], period = r.param[1], rate = r.param[2], field3 = r.param[3], mask = r.param[8];
  uint32_t delay = fw_get32(r.param, 4);
  if (op > 2 || mask > 0xf) return FW_ST_INVALID;
  if (op == 0) {
    if (!zero_from(r, 0, 12)) return FW_ST_INVALID;
    json_object *s = task_settings_or_null(ctx, *k);
    if (s != nullptr && fw_int(s, "run", 0) != 0) fw_set_int(ctx, s, "run", 0);
    stop_tasks(ctx, k->type);
    return FW_ST_OK;
  }
  if (op == 2 && (mask == 0 || (mask & 8) != 0 || delay != 0)) return FW_ST_INVALID;
  if ((mask & 1) != 0 && (period < k->period_min || period > k->period_max)) return FW_ST_INVALID;
  if ((mask & 2) != 0 && (rate < 1 || rate > 3)) return FW_ST_INVALID;
  if ((mask & 4) != 0 && k->type == kTaskCcheck && field3 > 1) return FW_ST_INVALID;
  if ((mask & 8) != 0 && (delay < 1 || delay > 24)) return FW_ST_INVALID;
  if ((mask & 8) == 0 && delay != 0) return FW_ST_INVALID;
  json_object *s = task_settings(ctx, *k);
  if ((mask & 1) != 0) fw_set_int(ctx, s, "period", period);
  if ((mask & 2) != 0) fw_set_int(ctx, s, "rate", rate);
  if ((mask & 4) != 0) fw_set_int(ctx, s, k->field3, field3);
  if (op == 2) return FW_ST_OK;

  // A start switches the task on and runs it over every drive (patrol read)
  // or virtual drive (consistency check), after the delay.
  fw_set_int(ctx, s, "sw", 1);
  fw_set_int(ctx, s, "run", 1);
  fw_set_int(ctx, s, "delay", (mask & 8) != 0 ? delay : 0);
  stop_tasks(ctx, k->type);
  json_object *objs = json_object_object_get(ctx->ctrl, k->type == kTaskPatrolread ? "drives" : "virtual_drives");
  json_object *tasks = tasks_of(ctx);
  int64_t start = now(ctx) + static_cast<int64_t>((mask & 8) != 0 ? delay : 0) * 3600;
  for (size_t i = 0; objs != nullptr && i < json_object_array_length(objs); ++i) {
    json_object *o = json_object_array_get_idx(objs, i);
    json_object *t = json_object_new_object();
    json_object_object_add(t, "type", json_object_new_int(k->type));
    json_object_object_add(t, "obj_id", json_object_new_int64(fw_int(o, k->type == kTaskPatrolread ? "did" : "id", 0xffff)));
    json_object_object_add(t, "rate", json_object_new_int64(fw_int(s, "rate", 1)));
    json_object_object_add(t, "start", json_object_new_int64(start));
    json_object_object_add(t, "seconds",
                           json_object_new_int64(k->type == kTaskPatrolread ? kPatrolSeconds : kCcheckSeconds));
    fw_append(ctx, tasks, t);
  }
  return FW_ST_OK;
}

// Consistency check settings and progress; a controller's settings.ccheck
// "validity" replaces the validity word.
uint32_t show_ccheck(fw_ctx *ctx) {
  if (!plain_read(ctx, 10)) return FW_ST_INVALID;
  const task_kind &k = task_kinds[1];
  json_object *s = task_settings_or_null(ctx, k);
  json_object *tasks = json_object_object_get(ctx->ctrl, "tasks");
  int64_t total = 0, done = 0, running = 0;
  for (size_t i = 0; tasks != nullptr && i < json_object_array_length(tasks); ++i) {
    json_object *t = json_object_array_get_idx(tasks, i);
    if (fw_int(t, "type", -1) != kTaskCcheck) continue;
    ++total;
    task_phase p = phase_of(ctx, t);
    if (p == DONE) ++done;
    if (p != DONE) ++running;
  }
  uint8_t *d = ctx->din;
  size_t n = ctx->din_len;
  fw_put8(d, n, 0, static_cast<uint64_t>(fw_int(s, "sw", 0)));
  fw_put8(d, n, 1, static_cast<uint64_t>(fw_int(s, "period", k.dflt_period)));
  fw_put8(d, n, 2, static_cast<uint64_t>(fw_int(s, "rate", 1)));
  fw_put8(d, n, 3, static_cast<uint64_t>(fw_int(s, "repair", k.dflt_field3)));
  fw_put8(d, n, 4, fw_int(s, "run", 0) != 0 && running != 0 ? 1 : 0);
  fw_put8(d, n, 5, static_cast<uint64_t>(fw_int(s, "total_num", total)));
  fw_put8(d, n, 6, static_cast<uint64_t>(fw_int(s, "completed_num", done)));
  fw_put8(d, n, 7, static_cast<uint64_t>(fw_int(s, "delay", 0)));
  fw_put16(d, n, 8, static_cast<uint64_t>(fw_int(s, "validity", kOptFieldsValid)));
  return FW_ST_OK;
}

// Tasks running now, at most as many as the page and the 8-bit count hold.
uint32_t show_bgtask(fw_ctx *ctx) {
  if (!plain_read(ctx, 8)) return FW_ST_INVALID;
  json_object *tasks = json_object_object_get(ctx->ctrl, "tasks");
  size_t count = 0;
  int64_t t_now = now(ctx);
  for (size_t i = 0; tasks != nullptr && i < json_object_array_length(tasks) && count < 255; ++i) {
    json_object *t = json_object_array_get_idx(tasks, i);
    if (phase_of(ctx, t) != RUNNING) continue;
    size_t at = 8 + 12 * count;
    if (at + 12 > ctx->din_len) break;
    int64_t seconds = fw_int(t, "seconds", 0);
    int64_t ran = t_now - fw_int(t, "start", 0);
    int64_t progress = seconds > 0 ? ran * 100 / seconds : 0;
    int64_t left_min = (seconds - ran + 59) / 60;
    fw_put8(ctx->din, ctx->din_len, at, static_cast<uint64_t>(fw_int(t, "type", 0)));
    fw_put8(ctx->din, ctx->din_len, at + 1, static_cast<uint64_t>(fw_int(t, "progress", progress)));
    fw_put8(ctx->din, ctx->din_len, at + 2, static_cast<uint64_t>(fw_int(t, "rate", 1)));
    fw_put16(ctx->din, ctx->din_len, at + 4, static_cast<uint64_t>(fw_int(t, "obj_id", 0xffff)));
    fw_put16(ctx->din, ctx->din_len, at + 6, static_cast<uint64_t>(fw_int(t, "time_left", left_min)));
    ++count;
  }
  fw_put8(ctx->din, ctx->din_len, 1, count);
  return FW_ST_OK;
}

// Rates by task code; patrol read and consistency check keep theirs with
// their other settings.
const char *rate_key(uint8_t func) {
  switch (func) {
    case 1: return "copyback_rate";
    case 2: return "precopy_rate";
    case 3: return "bginit_rate";
    case 4: return "rebuild_rate";
    case 5: return "sanitize_rate";
    case 9: return "frontinit_rate";
    default: return nullptr;
  }
}

uint32_t set_bgrate(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != 0xC0 || r.param_len != 4 || !zero_from(r, 2, 4)) return FW_ST_INVALID;
  uint8_t func = r.param[0], rate = r.param[1];
  if (rate < 1 || rate > 3) return FW_ST_INVALID;
  if (func == kTaskCcheck || func == kTaskPatrolread) {
    fw_set_int(ctx, task_settings(ctx, task_kinds[func == kTaskPatrolread ? 0 : 1]), "rate", rate);
    return FW_ST_OK;
  }
  const char *key = rate_key(func);
  if (key == nullptr) return FW_ST_INVALID;
  keep(ctx, key, rate, false);
  return FW_ST_OK;
}

// ---- repair, dump, reset

// The repair must name the fault the controller is in; a pinned-cache
// repair drops the pinned cache of one virtual drive.
uint32_t user_recovery(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != 0xC0 || r.param_len != 24 || !zero_from(r, 5, 24)) return FW_ST_INVALID;
  uint16_t fault = fw_get16(r.param, 0), type = fw_get16(r.param, 2);
  uint8_t vd = r.param[4];
  if (type < 1 || type > 4 || (type != 2 && vd != 0)) return FW_ST_INVALID;
  json_object *status = json_object_object_get(ctx->ctrl, "status");
  json_object *pinned = json_object_object_get(ctx->ctrl, "pinned_cache");
  size_t pinned_num = pinned != nullptr ? json_object_array_length(pinned) : 0;
  int64_t state = fw_int(status, "fault_state", pinned_num != 0 ? 2 : 0);
  if (state == 0 || fault != state) return kStInvalidOp;
  if (type == 2) {
    for (size_t i = 0; i < pinned_num; ++i) {
      if (json_object_get_int64(json_object_array_get_idx(pinned, i)) == vd) {
        fw_remove(ctx, pinned, i);
        return FW_ST_OK;
      }
    }
    return kStNoPinned;
  }
  fw_set_int(ctx, ctx->ctrl, "repairs", fw_int(ctx->ctrl, "repairs", 0) + 1);
  return FW_ST_OK;
}

uint32_t set_dump(fw_ctx *ctx) {
  if (ctx->req->kind != 0xC0 || ctx->req->param_len != 0) return FW_ST_INVALID;
  fw_set_int(ctx, ctx->ctrl, "dumps", fw_int(ctx->ctrl, "dumps", 0) + 1);
  return FW_ST_OK;
}

bool is_user_setting(const char *key) {
  for (const simple_setting &s : simple_settings) {
    if (strcmp(key, s.key) == 0) return true;
  }
  static const char *const prefixes[] = {"drivefc_", "dphstartmod_", "quedepth_", "merge_", "kickdrive_",
                                         "slowdrive_", "patrolread", "ccheck", "copyback_rate", "precopy_rate",
                                         "bginit_rate", "rebuild_rate", "sanitize_rate", "frontinit_rate"};
  for (const char *p : prefixes) {
    if (strncmp(key, p, strlen(p)) == 0) return true;
  }
  return false;
}

// Every user setting back to the model's default, now and at the next
// start; running tasks go on.
uint32_t reset_default_cfg(fw_ctx *ctx) {
  if (ctx->req->kind != 0xC0 || ctx->req->param_len != 0) return FW_ST_INVALID;
  for (const char *obj_key : {"settings", "pending"}) {
    json_object *obj = json_object_object_get(ctx->ctrl, obj_key);
    if (obj == nullptr) continue;
    std::string keys[64];
    size_t n = 0;
    json_object_object_foreach(obj, key, val) {
      (void)val;
      if (n < 64 && is_user_setting(key)) keys[n++] = key;
    }
    for (size_t i = 0; i < n; ++i) fw_unset(ctx, obj, keys[i].c_str());
  }
  json_object *vds = json_object_object_get(ctx->ctrl, "virtual_drives");
  for (size_t i = 0; vds != nullptr && i < json_object_array_length(vds); ++i) {
    json_object *vd = json_object_array_get_idx(vds, i);
    if (json_object_object_get(vd, "merge") != nullptr) fw_unset(ctx, vd, "merge");
  }
  return FW_ST_OK;
}

}  // namespace

// clang-format off
const fw_handler_row fw_ctrl_settings_rows[] = {
    {0x507, set_simple}, {0x508, show_simple},   // precopy
    {0x505, set_simple}, {0x506, show_simple},   // copyback
    {0x50b, set_simple},                         // ehsp
    {0x525, set_simple}, {0x526, show_simple},   // smart polling
    {0x527, set_simple},                         // boot with pinned cache
    {0x552, set_simple}, {0x553, show_simple},   // dha
    {0x544, set_simple}, {0x545, show_simple},   // log level
    {0x7a, set_simple},  {0x7b, show_simple},    // tsp frequency
    {0x50d, set_simple},                         // pass-through type
    {0x55a, set_simple}, {0x55b, show_simple},   // vd flow control
    {0x549, set_simple}, {0x54a, show_simple},   // repair policy
    {0x54c, set_drivefc}, {0x54d, show_drivefc}, {0x555, show_drivefc_expand},
    {0x54e, set_dphstartmod}, {0x54f, show_dphstartmod},
    {0x558, set_quedepth}, {0x559, show_quedepth},
    {0x556, set_merge}, {0x557, show_merge},
    {0x55c, set_vdmerge}, {0x55d, show_vdmerge},
    {0x546, set_kickdrive}, {0x554, show_kickdrive},
    {0x823, set_slowdrive}, {0x824, show_slowdrive},
    {0x509, set_bgtask}, {0x523, set_bgtask}, {0x524, show_ccheck}, {0x504, show_bgtask},
    {0x503, set_bgrate},
    {0x547, user_recovery},
    {0x53e, set_dump},
    {0x538, reset_default_cfg},
};
// clang-format on
const size_t fw_ctrl_settings_rows_num = sizeof(fw_ctrl_settings_rows) / sizeof(fw_ctrl_settings_rows[0]);

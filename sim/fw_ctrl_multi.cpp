// Controller settings of several fields in the firmware model: drive flow
// control per medium, SAS start mode per SAS controller, queue depths per
// drive kind, merge (controller-wide and per virtual drive), the drive-kick
// limit and slow-drive detection. Their values are kept as
// sim/fw_settings.h says; a virtual drive's merge lengths are its "merge"
// object.
#include <json-c/json.h>

#include <string>

#include "sim/fw_settings.h"

namespace {

// Returned in place of FW_ST_INVALID when the request is well formed but its drive id matches no
// entry of "virtual_drives".
constexpr uint32_t kStInvalidVd = 0x716;  // no such virtual drive

// ---- drive flow control: a mode per medium, applied at the next start

const char *const fc_keys[] = {"drivefc_hdd", "drivefc_ssd"};

// Block of four bytes: byte 0 is the mode (0 or 1), byte 1 the medium (0 HDD, 1 SSD), bytes 2 and
// 3 zero. The mode goes to the pending copy, so the show handlers report it as the next value
// while the current one stays.
uint32_t set_drivefc(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != FW_KIND_NO_DATA || r.param_len != 4 || !fw_zero(r.param, 2, 4)) return FW_ST_INVALID;
  // The medium byte indexes the two-entry fc_keys, so it is bounded here before use.
  if (r.param[0] > 1 || r.param[1] > 1) return FW_ST_INVALID;
  fw_setting_keep(ctx, fc_keys[r.param[1]], r.param[0], true);
  return FW_ST_OK;
}

// The single form answers for the drives the older firmware knew: HDD.
uint32_t show_drivefc(fw_ctx *ctx) {
  if (!fw_plain_result(ctx)) return FW_ST_INVALID;
  // result0 is the value now in force and result1 the pending one, which falls back to the current
  // value when nothing is pending; both default to 0.
  ctx->result0 = static_cast<uint32_t>(fw_setting(ctx, fc_keys[0], 0));
  ctx->result1 = static_cast<uint32_t>(fw_setting_next(ctx, fc_keys[0], 0));
  return FW_ST_OK;
}

uint32_t show_drivefc_expand(fw_ctx *ctx) {
  // A 0x28-byte reply with a 0x20 stride per medium, current then next: HDD at 0 and 4, SSD at
  // 0x20 and 0x24, which ends exactly at 0x28.
  if (!fw_plain_read(ctx, 0x28)) return FW_ST_INVALID;
  for (size_t m = 0; m < 2; ++m) {
    fw_put32(ctx->din, ctx->din_len, 0x20 * m, static_cast<uint64_t>(fw_setting(ctx, fc_keys[m], 0)));
    fw_put32(ctx->din, ctx->din_len, 0x20 * m + 4, static_cast<uint64_t>(fw_setting_next(ctx, fc_keys[m], 0)));
  }
  return FW_ST_OK;
}

// ---- SAS start mode: one value per SAS controller of the chip

std::string sas_key(size_t i) { return "dphstartmod_sas" + std::to_string(i); }

// Block of eight bytes: bytes 0..4 are the modes of SAS controllers 0..4, byte 5 a mask choosing
// which of them to set, bytes 6 and 7 zero.
uint32_t set_dphstartmod(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != FW_KIND_NO_DATA || r.param_len != 8 || !fw_zero(r.param, 6, 8)) return FW_ST_INVALID;
  uint8_t mask = r.param[5];
  if (mask == 0 || mask > 0x1f) return FW_ST_INVALID;
  // All five mode bytes must be 0 or 1, the unmasked ones included.
  for (size_t i = 0; i < 5; ++i) {
    if (r.param[i] > 1) return FW_ST_INVALID;
  }
  // Writes start only after every check has passed, so a rejected request changes nothing. Mask
  // 0x05 sets controllers 0 and 2 only.
  for (size_t i = 0; i < 5; ++i) {
    if ((mask >> i & 1) != 0) fw_setting_keep(ctx, sas_key(i).c_str(), r.param[i], true);
  }
  return FW_ST_OK;
}

// The count of SAS controllers is the controller's "sas_number" (4).
uint32_t show_dphstartmod(fw_ctx *ctx) {
  // 17-byte reply: the count at byte 0, current modes at 4..8 and pending modes at 12..16, each
  // defaulting to 1.
  if (!fw_plain_read(ctx, 17)) return FW_ST_INVALID;
  fw_put8(ctx->din, ctx->din_len, 0, static_cast<uint64_t>(fw_int(ctx->ctrl, "sas_number", 4)));
  for (size_t i = 0; i < 5; ++i) {
    fw_put8(ctx->din, ctx->din_len, 4 + i, static_cast<uint64_t>(fw_setting(ctx, sas_key(i).c_str(), 1)));
    fw_put8(ctx->din, ctx->din_len, 12 + i, static_cast<uint64_t>(fw_setting_next(ctx, sas_key(i).c_str(), 1)));
  }
  return FW_ST_OK;
}

// ---- queue depths per drive kind, RAID and raw drives, at the next start

const char *const depth_kinds[] = {"sashdd", "sasssd", "satahdd", "satassd"};
const char *const depth_sets[] = {"raid", "rawdrive"};
// Indexed [set][kind] in the order of depth_sets and depth_kinds; for example, RAID SAS SSD
// defaults to 128 and raw SATA HDD to 32.
constexpr int64_t kDepthDefault[2][4] = {{64, 128, 32, 64}, {32, 64, 32, 32}};

// For example, depth_key(0, 1) gives "quedepth_raid_sasssd".
std::string depth_key(size_t set, size_t kind) {
  return std::string("quedepth_") + depth_sets[set] + "_" + depth_kinds[kind];
}

// Block of twelve bytes: byte 0 picks RAID (0) or raw drives (1), byte 1 masks the four kinds,
// bytes 4..7 hold one depth byte per kind, and bytes 2..3 and 8..11 are zero.
uint32_t set_quedepth(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != FW_KIND_NO_DATA || r.param_len != 12 || !fw_zero(r.param, 2, 4) || !fw_zero(r.param, 8, 12)) return FW_ST_INVALID;
  uint8_t type = r.param[0];
  uint8_t mask = r.param[1];
  if (type > 1 || mask == 0 || mask > 0xf) return FW_ST_INVALID;
  for (size_t k = 0; k < 4; ++k) {
    // A kind outside the mask must send a depth of zero; this is checked for all kinds before
    // anything is written.
    if ((mask >> k & 1) == 0) {
      if (r.param[4 + k] != 0) return FW_ST_INVALID;
    }
  }
  for (size_t k = 0; k < 4; ++k) {
    // With type 1, mask 0x3 and depths 16 and 48, the pending rawdrive_sashdd becomes 16 and
    // rawdrive_sasssd becomes 48.
    if ((mask >> k & 1) != 0) fw_setting_keep(ctx, depth_key(type, k).c_str(), r.param[4 + k], true);
  }
  return FW_ST_OK;
}

uint32_t show_quedepth(fw_ctx *ctx) {
  // 32-byte reply: current RAID depths at 0..3 and raw at 8..11, with the pending ones 16 bytes
  // later.
  if (!fw_plain_read(ctx, 32)) return FW_ST_INVALID;
  for (size_t set = 0; set < 2; ++set) {
    for (size_t k = 0; k < 4; ++k) {
      std::string key = depth_key(set, k);
      fw_put8(ctx->din, ctx->din_len, 8 * set + k, static_cast<uint64_t>(fw_setting(ctx, key.c_str(), kDepthDefault[set][k])));
      fw_put8(ctx->din, ctx->din_len, 16 + 8 * set + k,
              static_cast<uint64_t>(fw_setting_next(ctx, key.c_str(), kDepthDefault[set][k])));
    }
  }
  return FW_ST_OK;
}

// ---- merge: controller-wide, and per virtual drive

constexpr uint32_t kMergeDefault = 0xFFFFFFFFu;  // "back to the default"
// Reported by show_merge while the key is absent from "settings".
constexpr int64_t kMergeTimeout = 100;
constexpr int64_t kMergeCount = 32;

// Block of twenty bytes: byte 0 is the switch, bytes 1..7 zero, a 32-bit timeout at 8, a 32-bit
// count at 12 and a 32-bit mask at 16 (bit 0 switch, bit 1 timeout, bit 2 count).
uint32_t set_merge(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != FW_KIND_NO_DATA || r.param_len != 20 || !fw_zero(r.param, 1, 8)) return FW_ST_INVALID;
  uint32_t mask = fw_get32(r.param, 16);
  if (mask == 0 || mask > 7 || r.param[0] > 1) return FW_ST_INVALID;
  // The values are written straight into "settings" rather than through fw_setting_keep, so they
  // have no pending copy and show_merge sees them at once.
  json_object *settings = fw_object_of(ctx, ctx->ctrl, "settings");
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
    // The value 0xFFFFFFFF drops the key, so show_merge again reports kMergeTimeout or
    // kMergeCount.
    if (value == kMergeDefault) {
      if (json_object_object_get(settings, v.key) != nullptr) fw_unset(ctx, settings, v.key);
    } else {
      fw_set_int(ctx, settings, v.key, value);
    }
  }
  return FW_ST_OK;
}

uint32_t show_merge(fw_ctx *ctx) {
  // 16-byte reply: the switch at byte 0, the timeout at 8, the count at 12.
  if (!fw_plain_read(ctx, 16)) return FW_ST_INVALID;
  fw_put8(ctx->din, ctx->din_len, 0, static_cast<uint64_t>(fw_setting(ctx, "merge_sw", 0)));
  fw_put32(ctx->din, ctx->din_len, 8, static_cast<uint64_t>(fw_setting(ctx, "merge_timeout", kMergeTimeout)));
  fw_put32(ctx->din, ctx->din_len, 12, static_cast<uint64_t>(fw_setting(ctx, "merge_count", kMergeCount)));
  return FW_ST_OK;
}

json_object *vd_of(fw_ctx *ctx, int64_t id) {
  return fw_find_by(json_object_object_get(ctx->ctrl, "virtual_drives"), "id", id);
}

const char *const vdmerge_keys[] = {"stripelen", "startlen", "mergelen"};
// Paired by index with vdmerge_keys: stripelen 2048, startlen 0, mergelen 256.
constexpr int64_t kVdMergeDefault[] = {2048, 0, 256};

// Per-drive values sit in the virtual drive's "merge" object.
uint32_t set_vdmerge(fw_ctx *ctx) {
  // Block of twenty bytes: byte 0 is a mask over the three lengths, byte 4 the drive id, bytes
  // 1..3 and 5..7 zero, and 32-bit lengths at 8, 12 and 16.
  const fw_request &r = *ctx->req;
  if (r.kind != FW_KIND_NO_DATA || r.param_len != 20 || !fw_zero(r.param, 1, 4) || !fw_zero(r.param, 5, 8)) return FW_ST_INVALID;
  uint8_t mask = r.param[0];
  if (mask == 0 || mask > 7) return FW_ST_INVALID;
  // The drive is looked up before the length fields are checked, so an unknown id gives
  // kStInvalidVd even when those fields are also bad.
  json_object *vd = vd_of(ctx, r.param[4]);
  if (vd == nullptr) return kStInvalidVd;
  // These checks come before the "merge" object is made, so a rejected request adds no empty
  // object to the drive.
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
    // As in set_merge, 0xFFFFFFFF removes the key. With mask 0x4, mergelen is dropped and
    // show_vdmerge answers 256 for it.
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
  // Byte 0 of the four-byte parameter is a drive id, or 0xFF for every drive; the other three
  // bytes are zero.
  if (!fw_plain_read(ctx, 4, 4) || !fw_zero(r.param, 1, 4)) return FW_ST_INVALID;
  uint8_t want = r.param[0];
  if (want != 0xFF && vd_of(ctx, want) == nullptr) return kStInvalidVd;
  json_object *vds = json_object_object_get(ctx->ctrl, "virtual_drives");
  size_t n = 0;
  for (size_t i = 0; vds != nullptr && i < json_object_array_length(vds); ++i) {
    json_object *vd = json_object_array_get_idx(vds, i);
    int64_t id = fw_int(vd, "id", -1);
    if (want != 0xFF && id != want) continue;
    // Records are 16 bytes from offset 4: the id at +0 and the three lengths at +4, +8 and +12, in
    // array order.
    size_t at = 4 + 16 * n;
    // Stops at the first record that would not fit, so n counts only the records written; with
    // din_len 36, two drives fit.
    if (at + 16 > ctx->din_len) break;
    json_object *merge = json_object_object_get(vd, "merge");
    fw_put8(ctx->din, ctx->din_len, at, static_cast<uint64_t>(id));
    for (size_t k = 0; k < 3; ++k) {
      fw_put32(ctx->din, ctx->din_len, at + 4 + 4 * k, static_cast<uint64_t>(fw_int(merge, vdmerge_keys[k], kVdMergeDefault[k])));
    }
    ++n;
  }
  // The count is written last because n is known only after the loop.
  fw_put8(ctx->din, ctx->din_len, 0, static_cast<uint64_t>(fw_int(ctx->ctrl, "vdmerge_count", static_cast<int64_t>(n))));
  return FW_ST_OK;
}

// ---- drive-kick limit

uint32_t set_kickdrive(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  // Block of sixteen bytes: byte 0 is the period in days, byte 1 the sum, byte 2 zero, byte 3 a
  // mask (bit 0 period, bit 1 sum), and bytes 4..15 zero; both values take effect now.
  if (r.kind != FW_KIND_NO_DATA || r.param_len != 16 || r.param[2] != 0 || !fw_zero(r.param, 4, 16)) return FW_ST_INVALID;
  uint8_t mask = r.param[3];
  if (mask == 0 || mask > 3) return FW_ST_INVALID;
  if ((mask & 1) != 0) fw_setting_keep(ctx, "kickdrive_period", r.param[0], false);
  if ((mask & 2) != 0) fw_setting_keep(ctx, "kickdrive_sum", r.param[1], false);
  return FW_ST_OK;
}

// The kick count restarts every period; "kickdrive_kicked" kicks so far and
// "kickdrive_reset_minutes" replace the model's values.
uint32_t show_kickdrive(fw_ctx *ctx) {
  if (!fw_plain_read(ctx, 0x40)) return FW_ST_INVALID;
  int64_t period = fw_setting(ctx, "kickdrive_period", 30);
  // Minutes since FW_CLOCK_EPOCH. A period is counted in days of 1440 minutes, and left is the
  // time to the end of the current period: with period 30, span is 43200, and 50000 elapsed
  // minutes leave 43200 - 6800 = 36400.
  int64_t elapsed_min = (fw_clock(ctx->state) - FW_CLOCK_EPOCH) / 60;
  int64_t span = period * 1440;
  // A zero period gives span 0, which would make the modulo divide by zero, so left is 0 instead.
  int64_t left = span > 0 ? span - elapsed_min % span : 0;
  fw_put8(ctx->din, ctx->din_len, 0, static_cast<uint64_t>(period));
  fw_put8(ctx->din, ctx->din_len, 1, static_cast<uint64_t>(fw_setting(ctx, "kickdrive_sum", 1)));
  fw_put8(ctx->din, ctx->din_len, 2, static_cast<uint64_t>(fw_setting(ctx, "kickdrive_kicked", 0)));
  fw_put64(ctx->din, ctx->din_len, 0x38, static_cast<uint64_t>(fw_setting(ctx, "kickdrive_reset_minutes", left)));
  return FW_ST_OK;
}

// ---- slow-drive detection

constexpr int64_t kSlowRatio = 50;
// RAID threshold rows (media, strip-unit class) and raw-drive rows (media).
struct raid_row {
  // media is 0 for HDD and 1 for SSD; susize is the strip-unit class, 256 or 1024, and 0 for SSD;
  // key is the prefix that _l1, _l2 and _l3 are appended to.
  int64_t media, susize;
  const char *key;
  int64_t l1, l2, l3;
};
// set_slowdrive picks rows by index: 0 for HDD with 256, 1 for HDD with 1024, 2 for SSD.
constexpr raid_row raid_rows[] = {
    {0, 256, "slowdrive_raid_hdd_256", 1000, 3000, 5000},
    {0, 1024, "slowdrive_raid_hdd_1024", 1500, 4000, 6000},
    {1, 0, "slowdrive_raid_ssd", 200, 500, 1000},
};
// Indexed by media, as set_slowdrive does with raw_rows[media].
constexpr struct {
  int64_t media;
  const char *key;
  int64_t l2;
} raw_rows[] = {{0, "slowdrive_rawdrive_hdd_l2", 3000}, {1, "slowdrive_rawdrive_ssd_l2", 500}};

std::string with_suffix(const char *key, const char *suffix) { return std::string(key) + suffix; }

// The defaults are written as pending values rather than removed; type 0 covers the ratio and the
// nine RAID thresholds, type 1 the two raw thresholds, and neither touches the switches.
void slowdrive_defaults(fw_ctx *ctx, uint8_t type) {
  if (type == 0) {
    fw_setting_keep(ctx, "slowdrive_ratio", kSlowRatio, true);
    for (const raid_row &row : raid_rows) {
      fw_setting_keep(ctx, with_suffix(row.key, "_l1").c_str(), row.l1, true);
      fw_setting_keep(ctx, with_suffix(row.key, "_l2").c_str(), row.l2, true);
      fw_setting_keep(ctx, with_suffix(row.key, "_l3").c_str(), row.l3, true);
    }
  } else {
    for (const auto &row : raw_rows) fw_setting_keep(ctx, row.key, row.l2, true);
  }
}

uint32_t set_slowdrive(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  // Block of sixteen bytes: byte 0 is the switch (2 leaves it), byte 1 the type, a 16-bit strip
  // unit at 2, the ratio at 4, the default flag at 5, the media at 6 (2 is none), bytes 7..9 zero,
  // and 16-bit levels at 10, 12 and 14.
  if (r.kind != FW_KIND_NO_DATA || r.param_len != 16 || !fw_zero(r.param, 7, 10)) return FW_ST_INVALID;
  uint8_t sw = r.param[0], type = r.param[1], ratio = r.param[4], use_default = r.param[5], media = r.param[6];
  uint16_t susize = fw_get16(r.param, 2);
  uint16_t l[3] = {fw_get16(r.param, 10), fw_get16(r.param, 12), fw_get16(r.param, 14)};
  if (sw > 2 || type > 1 || use_default > 1 || media > 2) return FW_ST_INVALID;
  if (susize != 0 && susize != 256 && susize != 1024) return FW_ST_INVALID;
  if (use_default == 1) {
    // A request for defaults must carry every other field in its neutral form.
    if (sw != 2 || media != 2 || ratio != 0 || susize != 0 || l[0] != 0 || l[1] != 0 || l[2] != 0)
      return FW_ST_INVALID;
    slowdrive_defaults(ctx, type);
    return FW_ST_OK;
  }
  // The switch takes effect now, while ratio and thresholds wait for the pending copy.
  if (sw != 2) fw_setting_keep(ctx, type == 0 ? "slowdrive_raid_sw" : "slowdrive_rawdrive_sw", sw, false);
  if (type == 1) {
    if (ratio != 0 || susize != 0 || l[0] != 0 || l[2] != 0) return FW_ST_INVALID;
    // A medium needs a nonzero level 2, and media 2 needs zero; media 1 with level 400 sets
    // rawdrive_ssd_l2 to 400.
    if ((media == 2) != (l[1] == 0)) return FW_ST_INVALID;
    if (media != 2) fw_setting_keep(ctx, raw_rows[media].key, l[1], true);
    return FW_ST_OK;
  }
  if (ratio != 0) fw_setting_keep(ctx, "slowdrive_ratio", ratio, true);
  if (media == 2) return l[0] == 0 && l[1] == 0 && l[2] == 0 && susize == 0 ? FW_ST_OK : FW_ST_INVALID;
  const raid_row *row = nullptr;
  // SSD takes no strip unit; HDD must name 256 or 1024, so HDD with 1024 writes the
  // slowdrive_raid_hdd_1024 keys.
  if (media == 1) {
    if (susize != 0) return FW_ST_INVALID;
    row = &raid_rows[2];
  } else {
    if (susize == 0) return FW_ST_INVALID;
    row = &raid_rows[susize == 256 ? 0 : 1];
  }
  const char *suffix[] = {"_l1", "_l2", "_l3"};
  for (size_t i = 0; i < 3; ++i) {
    // A zero level leaves that threshold as it was.
    if (l[i] != 0) fw_setting_keep(ctx, with_suffix(row->key, suffix[i]).c_str(), l[i], true);
  }
  return FW_ST_OK;
}

// Writes a 48-byte block at offset at: the ratio at +0, three 12-byte RAID rows from +4 (media,
// strip unit at +4, levels at +6, +8, +10) and two raw rows from +40 (media, level 2 at +2); value
// chooses current or pending values.
void put_slowdrive_config(fw_ctx *ctx, size_t at, int64_t (*value)(const fw_ctx *, const char *, int64_t)) {
  uint8_t *d = ctx->din;
  size_t n = ctx->din_len;
  fw_put8(d, n, at, static_cast<uint64_t>(value(ctx, "slowdrive_ratio", kSlowRatio)));
  for (size_t i = 0; i < 3; ++i) {
    const raid_row &row = raid_rows[i];
    size_t r = at + 4 + 12 * i;
    fw_put8(d, n, r, static_cast<uint64_t>(row.media));
    // When the controller has "slowdrive_susize_override", it replaces the strip unit of all three
    // rows alike.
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
  // 100-byte reply: the RAID and raw switches at bytes 0 and 1, the current block at 4 and the
  // pending block at 52, which ends at 100.
  if (!fw_plain_read(ctx, 100)) return FW_ST_INVALID;
  fw_put8(ctx->din, ctx->din_len, 0, static_cast<uint64_t>(fw_setting(ctx, "slowdrive_raid_sw", 1)));
  fw_put8(ctx->din, ctx->din_len, 1, static_cast<uint64_t>(fw_setting(ctx, "slowdrive_rawdrive_sw", 0)));
  put_slowdrive_config(ctx, 4, fw_setting);
  put_slowdrive_config(ctx, 52, fw_setting_next);
  return FW_ST_OK;
}

}  // namespace

// clang-format off
const fw_handler_row fw_ctrl_multi_rows[] = {
    {0x54c, set_drivefc}, {0x54d, show_drivefc}, {0x555, show_drivefc_expand},
    {0x54e, set_dphstartmod}, {0x54f, show_dphstartmod},
    {0x558, set_quedepth}, {0x559, show_quedepth},
    {0x556, set_merge}, {0x557, show_merge},
    {0x55c, set_vdmerge}, {0x55d, show_vdmerge},
    {0x546, set_kickdrive}, {0x554, show_kickdrive},
    {0x823, set_slowdrive}, {0x824, show_slowdrive},
};
// clang-format on
const size_t fw_ctrl_multi_rows_num = sizeof(fw_ctrl_multi_rows) / sizeof(fw_ctrl_multi_rows[0]);

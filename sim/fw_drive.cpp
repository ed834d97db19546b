// Drive information and drive settings of the firmware model. Replies are
// written at the byte offsets of the controller's layout; settings change
// the drive's entry in the state, so the next invocation sees them.
#include <json-c/json.h>

#include "sim/fw_pd_frame.h"
#include "sim/fw_util.h"
#include "sim/sim.h"
#include "vellumc/vellumc.h"

namespace {

constexpr uint32_t kBadState = 0x784;      // not allowed in the current drive state
constexpr uint32_t kBadLed = 0x785;        // invalid LED type
constexpr uint32_t kNotSupported = 0x783;  // the device does not support the operation
constexpr uint32_t kActivateFail = 0x794;  // failed to activate the drive
constexpr uint32_t kNoPdcache = 0x79a;     // the drive does not support pdcache
constexpr uint32_t kHspNoGroup = 0x7b4;    // the local hot spare does not match the group
constexpr uint32_t kHspPrefail = 0x7b7;
constexpr uint32_t kHspFailed = 0x7b8;
constexpr uint32_t kHspNotFree = 0x7b9;
constexpr uint32_t kNotOnline = 0x7ba;  // cannot be set online in this type or state
constexpr uint32_t kPhyBusy = 16;

enum : int64_t { kRoleFree = 1, kRoleMember = 2, kRoleSpare = 3, kRolePassthru = 5 };
enum : int64_t { kStOnline = 1, kStOffline = 2, kStFault = 3, kStGood = 4, kStBad = 5, kStSpare = 6 };
constexpr int64_t kIntfSas = 1, kIntfSata = 8, kIntfNvme = 10;

void set_int(json_object *d, const char *key, int64_t v) { json_object_object_add(d, key, json_object_new_int64(v)); }

bool is_bool(uint8_t v) { return v <= 1; }
bool is_speed(uint8_t v) { return v == 0 || (v >= 8 && v <= 11); }

// A handler of a request whose byte 8 is an on/off switch, run only when
// the byte is one.
typedef uint32_t (*switch_fn)(fw_ctx *ctx, json_object *d, uint8_t sw);
template <switch_fn Fn>
uint32_t on_switch(fw_ctx *ctx, json_object *d) {
  uint8_t sw = ctx->req->param[8];
  return is_bool(sw) ? Fn(ctx, d, sw) : FW_ST_INVALID;
}

// ADM_CMD_SHOW_DISK: parameters {enclosure, slot, 4 zero bytes}; the
// drive's record in the reply page. Fields the state leaves out get the
// values a drive of its kind would report.
uint32_t show_disk(fw_ctx *ctx, json_object *d) {
  uint8_t *p = ctx->din;
  const size_t n = ctx->din_len;
  const int64_t did = fw_int(d, "did", 0xffff);
  const int64_t slot = fw_int(d, "slot", 0xffff);
  const int64_t intf = fw_int(d, "intf", 0);
  const int64_t media = fw_int(d, "media", 0);
  const int64_t link = fw_int(d, "link_speed", 0);
  fw_put16(p, n, 0x00, fw_int(d, "enc", 0xffff));
  fw_put16(p, n, 0x02, slot);
  fw_put16(p, n, 0x04, did);
  fw_put16(p, n, 0x06, fw_int(d, "asso_enc", 0xffff));
  fw_put16(p, n, 0x08, fw_int(d, "asso_slot", 0xffff));
  fw_put16(p, n, 0x0a, fw_int(d, "asso_did", 0xffff));
  fw_put8(p, n, 0x0c, fw_int(d, "rg_id", 0xff));
  fw_put8(p, n, 0x0d, fw_int(d, "rg_level", 0xff));
  fw_put8(p, n, 0x0e, fw_int(d, "role", 0));
  fw_put8(p, n, 0x0f, fw_int(d, "state", 0));
  fw_put64(p, n, 0x10, static_cast<uint64_t>(fw_int(d, "rg_capacity", -1)));
  fw_put64(p, n, 0x18, static_cast<uint64_t>(fw_int(d, "wwn", 0x5000c500a0000000LL + did)));
  fw_put8(p, n, 0x20, fw_int(d, "hibernated", fw_int(d, "spin", 1) == 2 ? 1 : 0));
  fw_put8(p, n, 0x21, fw_int(d, "hotspare", 0));
  fw_put8(p, n, 0x22, fw_int(d, "boot", 0));
  fw_put8(p, n, 0x23, intf);
  fw_put8(p, n, 0x26, media);
  fw_put32(p, n, 0x28, fw_int(d, "logical_sector", 512));
  fw_put32(p, n, 0x2c, fw_int(d, "physical_sector", 512));
  fw_put8(p, n, 0x30, fw_int(d, "max_speed", link));
  fw_put8(p, n, 0x31, link);
  fw_put8(p, n, 0x32, fw_int(d, "sed", 0));
  fw_put8(p, n, 0x34, fw_int(d, "port_id", slot % 8));
  fw_put8(p, n, 0x35, fw_int(d, "phy_max_speed", 11));
  fw_put8(p, n, 0x36, fw_int(d, "cache_on", 0));
  fw_put8(p, n, 0x37, fw_int(d, "temperature", 31 + did % 10));
  fw_put8(p, n, 0x38, fw_int(d, "prefail", 0));
  fw_put8(p, n, 0x39, fw_int(d, "media_errors", 0));
  fw_put8(p, n, 0x3a, fw_int(d, "other_errors", 0));
  fw_put8(p, n, 0x3b, fw_int(d, "sed_enabled", 0));
  fw_put8(p, n, 0x3c, fw_int(d, "form_factor", media == 1 ? 3 : 2));
  fw_put8(p, n, 0x3d, fw_int(d, "locate_led", 0));
  fw_put8(p, n, 0x3e, fw_int(d, "ncq_supported", intf == kIntfSata ? 1 : 0));
  fw_put8(p, n, 0x3f, fw_int(d, "ncq_enabled", intf == kIntfSata ? 1 : 0));
  fw_put64(p, n, 0x40, static_cast<uint64_t>(fw_int(d, "capacity", -1)));
  fw_put64(p, n, 0x48,
           static_cast<uint64_t>(fw_int(d, "sas_address", intf == kIntfSas ? 0x5000c50012340000LL + did : 0)));
  fw_put64(p, n, 0x50, static_cast<uint64_t>(fw_int(d, "power_on_hours", 1200 + did)));
  fw_put_text(p, n, 0x60, 41, fw_str(d, "model", ""));
  fw_put_text(p, n, 0x89, 32, fw_str(d, "vendor", "CORVEXA"));
  char serial[32];
  sprintf_s(serial, sizeof(serial), "SN%08lld", static_cast<long long>(did));
  fw_put_text(p, n, 0xa9, 32, fw_str(d, "serial", serial));
  fw_put_text(p, n, 0xc9, 32, fw_str(d, "firmware", ""));
  fw_put16(p, n, 0xea, fw_int(d, "rotation", media == 1 ? 1 : 7200));
  fw_put8(p, n, 0xec, fw_int(d, "wearout", media == 1 ? 98 : 255));
  // A task started by its command shows here as well as in its own show.
  int64_t task = 0, percent = 255, minutes = 0xffff;
  if (json_object_object_get(d, "task") == nullptr && fw_pd_current_task(ctx, d, &task, &percent, &minutes)) {
    minutes = minutes > 0xfffe ? 0xfffe : minutes;
  }
  fw_put8(p, n, 0xed, fw_int(d, "task", task));
  fw_put16(p, n, 0xee, fw_int(d, "task_minutes", minutes));
  fw_put8(p, n, 0xf0, fw_int(d, "task_progress", percent));
  fw_put8(p, n, 0xf1, fw_int(d, "flags", 0));
  return FW_ST_OK;
}

// ADM_CMD_SET_DISK_PASSTHRU: a free, good drive goes to the host.
uint32_t set_passthru(fw_ctx *ctx, json_object *d) {
  if (fw_int(d, "role", 0) != kRoleFree || fw_int(d, "state", 0) != kStGood) return kBadState;
  fw_set_int(ctx, d, "role", kRolePassthru);
  return FW_ST_OK;
}

// ADM_CMD_SET_DISK_BOOT: byte 8 on/off; only drives that carry data boot.
uint32_t set_boot(fw_ctx *ctx, json_object *d, uint8_t sw) {
  int64_t role = fw_int(d, "role", 0);
  if (role != kRoleMember && role != kRolePassthru) return kBadState;
  fw_set_int(ctx, d, "boot", sw);
  return FW_ST_OK;
}

bool group_exists(fw_ctx *ctx, int64_t id) {
  json_object *groups = json_object_object_get(ctx->ctrl, "raid_groups");
  size_t n = groups != nullptr ? json_object_array_length(groups) : 0;
  for (size_t i = 0; i < n; ++i) {
    if (fw_int(json_object_array_get_idx(groups, i), "id", -1) == id) return true;
  }
  return false;
}

// ADM_CMD_SET_DISK_HSP: byte 8 1 global spare (byte 9 then 0), 0 a spare
// dedicated to the RAID group in byte 9.
uint32_t set_hotspare(fw_ctx *ctx, json_object *d) {
  uint8_t global = ctx->req->param[8];
  uint8_t rg = ctx->req->param[9];
  if (!is_bool(global) || (global == 1 && rg != 0)) return FW_ST_INVALID;
  int64_t state = fw_int(d, "state", 0);
  if (fw_int(d, "prefail", 0) != 0) return kHspPrefail;
  if (state == kStFault || state == kStBad) return kHspFailed;
  if (fw_int(d, "role", 0) != kRoleFree || state != kStGood) return kHspNotFree;
  if (global == 0 && !group_exists(ctx, rg)) return kHspNoGroup;
  fw_set_int(ctx, d, "role", kRoleSpare);
  fw_set_int(ctx, d, "state", kStSpare);
  fw_set_int(ctx, d, "hotspare", 1);
  fw_set_int(ctx, d, "rg_id", global == 1 ? 0xff : rg);
  return FW_ST_OK;
}

// ADM_CMD_SET_DISK_ON_OFFLINE: byte 8 1 online, 0 offline.
uint32_t set_on_offline(fw_ctx *ctx, json_object *d, uint8_t on) {
  int64_t state = fw_int(d, "state", 0);
  if (on == 1) {
    if (state != kStOffline) return kNotOnline;
    fw_set_int(ctx, d, "state", kStOnline);
  } else {
    if (state != kStOnline) return kBadState;
    fw_set_int(ctx, d, "state", kStOffline);
  }
  return FW_ST_OK;
}

// ADM_CMD_SET_DISK_FREE: a spare or a host drive goes back to free.
uint32_t set_free(fw_ctx *ctx, json_object *d) {
  int64_t role = fw_int(d, "role", 0);
  if (role == kRoleFree) return FW_ST_OK;
  if (role != kRoleSpare && role != kRolePassthru) return kBadState;
  fw_set_int(ctx, d, "role", kRoleFree);
  fw_set_int(ctx, d, "state", kStGood);
  fw_set_int(ctx, d, "hotspare", 0);
  fw_set_int(ctx, d, "rg_id", 0xff);
  fw_set_int(ctx, d, "boot", 0);
  return FW_ST_OK;
}

// ADM_CMD_SET_DISK_PHY: byte 8 the function 1-7, byte 9 a speed code.
uint32_t set_phy(fw_ctx *ctx, json_object *d) {
  uint8_t func = ctx->req->param[8];
  uint8_t sp = ctx->req->param[9];
  if (func < 1 || func > 7 || !is_speed(sp)) return FW_ST_INVALID;
  if (fw_int(d, "phy_busy", 0) != 0) return kPhyBusy;
  fw_set_int(ctx, d, "phy_func", func);
  if (func == 3 || func == 4) fw_set_int(ctx, d, "phy_enabled", func == 4 ? 1 : 0);
  if (func == 5) fw_set_int(ctx, d, "phy_speed", sp);
  return FW_ST_OK;
}

// ADM_CMD_SET_DISK_CACHE: byte 8 on/off.
uint32_t set_cache(fw_ctx *ctx, json_object *d, uint8_t sw) {
  if (fw_int(d, "pdcache_supported", 1) == 0) return kNoPdcache;
  fw_set_int(ctx, d, "cache_on", sw);
  return FW_ST_OK;
}

// ADM_CMD_SET_DISK_LED: byte 8 0 error LED, 1 locate LED; byte 9 on/off.
uint32_t set_led(fw_ctx *ctx, json_object *d) {
  uint8_t type = ctx->req->param[8];
  uint8_t sw = ctx->req->param[9];
  if (!is_bool(type)) return kBadLed;
  if (!is_bool(sw)) return FW_ST_INVALID;
  fw_set_int(ctx, d, type == 1 ? "locate_led" : "err_led", sw);
  return FW_ST_OK;
}

// ADM_CMD_ACTIVE_DISK_FW: the image downloaded before ("fw_pending")
// becomes the running firmware.
uint32_t active_fw(fw_ctx *ctx, json_object *d) {
  const char *pending = fw_str(d, "fw_pending", nullptr);
  if (pending == nullptr) return kActivateFail;
  fw_set_str(ctx, d, "firmware", pending);
  fw_unset(ctx, d, "fw_pending");
  return FW_ST_OK;
}

// ADM_CMD_CLEAR_SAS_PHYERROR: NVMe drives have no SAS PHY.
uint32_t clear_phyerror(fw_ctx *ctx, json_object *d) {
  if (fw_int(d, "intf", 0) == kIntfNvme) return kNotSupported;
  fw_set_int(ctx, d, "phy_errors", 0);
  return FW_ST_OK;
}

// ADM_CMD_SET_PHY_CFG: byte 8 on/off, byte 9 a speed code.
uint32_t set_phy_cfg(fw_ctx *ctx, json_object *d, uint8_t sw) {
  uint8_t speed = ctx->req->param[9];
  if (!is_speed(speed)) return FW_ST_INVALID;
  fw_set_int(ctx, d, "phy_cfg_sw", sw);
  fw_set_int(ctx, d, "phy_cfg_speed", speed);
  return FW_ST_OK;
}

// ADM_CMD_SET_HOTSPARE_SLOT: byte 8 on/off.
uint32_t set_hspslot(fw_ctx *ctx, json_object *d, uint8_t sw) {
  fw_set_int(ctx, d, "hspslot", sw);
  return FW_ST_OK;
}

}  // namespace

const fw_handler_row fw_drive_rows[] = {
    {0x801, fw_pd_on_drive<FW_KIND_NO_DATA, 12, 0, set_passthru>},
    {0x802, fw_pd_on_drive<FW_KIND_NO_DATA, 12, 1, on_switch<set_boot>>},
    {0x803, fw_pd_on_drive<FW_KIND_NO_DATA, 12, 2, set_hotspare>},
    {0x804, fw_pd_on_drive<FW_KIND_NO_DATA, 12, 1, on_switch<set_on_offline>>},
    {0x805, fw_pd_on_drive<FW_KIND_NO_DATA, 8, 0, set_free>},
    {0x806, fw_pd_on_drive<FW_KIND_READ, 8, 0, show_disk>},
    {0x80a, fw_pd_on_drive<FW_KIND_NO_DATA, 16, 2, set_phy>},
    {0x813, fw_pd_on_drive<FW_KIND_NO_DATA, 12, 1, on_switch<set_cache>>},
    {0x815, fw_pd_on_drive<FW_KIND_NO_DATA, 12, 2, set_led>},
    {0x816, fw_pd_on_drive<FW_KIND_NO_DATA, 12, 0, active_fw>},
    {0x81a, fw_pd_on_drive<FW_KIND_NO_DATA, 8, 0, clear_phyerror>},
    {0x81e, fw_pd_on_drive<FW_KIND_NO_DATA, 16, 2, on_switch<set_phy_cfg>>},
    {0x820, fw_pd_on_drive<FW_KIND_NO_DATA, 16, 1, on_switch<set_hspslot>>},
};
const size_t fw_drive_rows_num = sizeof(fw_drive_rows) / sizeof(fw_drive_rows[0]);

namespace {

struct edge_value {
  int slot;
  const char *key;
  int64_t value;
};

// Values a drive information reply can hold that a healthy drive never
// shows: the NA sentinels, codes without a word, a drive in a RAID group
// with a running task, and drives the settings refuse.
constexpr edge_value kEdgeValues[] = {
    // Slot 2: every sentinel.
    {2, "media_errors", 255}, {2, "other_errors", 255}, {2, "temperature", 255}, {2, "wearout", 255},
    {2, "task_minutes", 0xffff}, {2, "task_progress", 255}, {2, "logical_sector", 0xffffffffLL},
    {2, "physical_sector", 0xffffffffLL}, {2, "capacity", -1}, {2, "power_on_hours", -1},
    {2, "sas_address", -1}, {2, "wwn", -1}, {2, "hibernated", 2}, {2, "ncq_supported", 1},
    {2, "ncq_enabled", 0}, {2, "form_factor", 9}, {2, "rotation", 0}, {2, "port_id", 255},
    {2, "task", 3}, {2, "intf", 99}, {2, "media", 7}, {2, "max_speed", 0}, {2, "phy_max_speed", 255},
    // Slot 3: a member of RAID group 0, being rebuilt.
    {3, "role", 2}, {3, "state", 1}, {3, "rg_id", 0}, {3, "rg_level", 2}, {3, "rg_capacity", 7630885},
    {3, "asso_enc", 1}, {3, "asso_slot", 4}, {3, "asso_did", 4}, {3, "task", 1}, {3, "task_minutes", 125},
    {3, "task_progress", 42}, {3, "hibernated", 1}, {3, "boot", 1}, {3, "locate_led", 1}, {3, "prefail", 1},
    {3, "media_errors", 3}, {3, "other_errors", 7}, {3, "cache_on", 1}, {3, "sed", 1}, {3, "sed_enabled", 1},
    {3, "flags", 3}, {3, "form_factor", 1},
    // Slot 5: handed to the host.
    {5, "role", 5},
    // Refusals of the settings.
    {6, "prefail", 1}, {7, "state", 5}, {8, "phy_busy", 1}, {9, "pdcache_supported", 0},
    // Other background tasks.
    {11, "task", 2}, {12, "task", 4}, {13, "task", 8},
    // Slot 13: a known capacity with an unknown sector size.
    {13, "logical_sector", 0xffffffffLL},
};

struct edge_text {
  int slot;
  const char *key;
  const char *text;
};

// Texts that fill their whole field leave no terminator.
constexpr edge_text kEdgeTexts[] = {
    {2, "model", "M0123456789012345678901234567890123456789"},
    {2, "vendor", "V0123456789012345678901234567890"},
    {2, "serial", "S012345678901234567890123456789"},
    {10, "fw_pending", "HX05"},
};

}  // namespace

int sim_drive_edges(json_object *state) {
  json_object *ctrls = json_object_object_get(state, "controllers");
  json_object *c = ctrls != nullptr ? json_object_array_get_idx(ctrls, 0) : nullptr;
  json_object *drives = c != nullptr ? json_object_object_get(c, "drives") : nullptr;
  if (drives == nullptr || json_object_array_length(drives) < 14) return -1;
  for (const edge_value &e : kEdgeValues) set_int(json_object_array_get_idx(drives, e.slot), e.key, e.value);
  for (const edge_text &e : kEdgeTexts) {
    json_object_object_add(json_object_array_get_idx(drives, e.slot), e.key, json_object_new_string(e.text));
  }
  json_object *groups = json_object_new_array();
  json_object *g = json_object_new_object();
  set_int(g, "id", 0);
  json_object_array_add(groups, g);
  json_object_object_add(c, "raid_groups", groups);
  return 0;
}

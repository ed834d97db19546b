// Link views of the firmware model: the PHY that leads to a drive, the
// drive's own link error counters (four for SAS, sixteen SATA PHY event
// counters, none for NVMe), its I/O totals, the PHYs of an expander and
// the controller's per-slot PHY configuration.
#include <json-c/json.h>

#include "sim/fw_pd_frame.h"

namespace {

constexpr uint32_t kBadEnclosure = 0x712;  // invalid enclosure ID
constexpr size_t kExpEntry = 56;
constexpr size_t kExpEntriesOff = 8;
constexpr size_t kPhyCfgEntries = 40;
constexpr size_t kPhyCfgEntry = 12;

int64_t did_of(json_object *d) { return fw_int(d, "did", 0); }

// The value of key, or the drive's array element idx of array_key, or dflt.
int64_t counter(json_object *d, const char *array_key, size_t idx, int64_t dflt) {
  json_object *a = json_object_object_get(d, array_key);
  if (a != nullptr && json_object_is_type(a, json_type_array) && idx < json_object_array_length(a))
    return json_object_get_int64(json_object_array_get_idx(a, idx));
  return dflt;
}

// The four PHY counters: "phy_counters" when set, zero after clear
// phyerror ("phy_errors" 0), else values of the drive's own.
int64_t phy_counter(json_object *d, size_t i) {
  const int64_t did = did_of(d);
  const int64_t dflt[4] = {10 * did + 3, 2 * did + 1, did % 5, did % 3};
  bool cleared = json_object_object_get(d, "phy_errors") != nullptr && fw_int(d, "phy_errors", 1) == 0;
  return counter(d, "phy_counters", i, cleared ? 0 : dflt[i]);
}

int64_t sas_address(json_object *d) {
  int64_t intf = fw_int(d, "intf", 0);
  int64_t dflt = intf == FW_PD_INTF_SAS ? 0x5000c50012340000LL + did_of(d) : 0x5000c500ab000000LL + did_of(d);
  return fw_int(d, "sas_address", dflt);
}

int64_t link_of(json_object *d) { return fw_int(d, "phy_speed", fw_int(d, "link_speed", 0)); }

// ADM_CMD_SHOW_PHY_STATUS: {phy id, enabled, link speed, attached type,
// 4 reserved, SAS address, four counters}. An NVMe drive has no SAS PHY.
uint32_t show_phy_status(fw_ctx *ctx, json_object *d) {
  if (fw_int(d, "intf", 0) == FW_PD_INTF_NVME) return FW_PD_NOT_SUPPORTED;
  uint8_t *p = ctx->din;
  const size_t n = ctx->din_len;
  fw_put8(p, n, 0, fw_int(d, "port_id", fw_int(d, "slot", 0) % 8));
  fw_put8(p, n, 1, fw_int(d, "phy_enabled", 1));
  fw_put8(p, n, 2, link_of(d));
  fw_put8(p, n, 3, fw_int(d, "intf", 0));
  fw_put64(p, n, 8, static_cast<uint64_t>(sas_address(d)));
  for (size_t i = 0; i < 4; ++i) fw_put64(p, n, 16 + 8 * i, static_cast<uint64_t>(phy_counter(d, i)));
  return FW_ST_OK;
}

// ADM_CMD_SHOW_DISK_PHY_EEROR: {interface, present, link speed, 5
// reserved, counters from 8}. "drive_errors" (an array, -1 for a counter
// the drive does not keep) replaces the drive's own values. An NVMe drive
// keeps none and answers 0x783; "driveerror_status" 0 stands for a
// controller that answers it with the link fields alone.
uint32_t show_drive_error(fw_ctx *ctx, json_object *d) {
  const int64_t intf = fw_int(d, "intf", 0);
  const bool nvme = intf == FW_PD_INTF_NVME;
  uint32_t st = static_cast<uint32_t>(fw_int(d, "driveerror_status", nvme ? FW_PD_NOT_SUPPORTED : FW_ST_OK));
  if (st != FW_ST_OK) return st;
  uint8_t *p = ctx->din;
  const size_t n = ctx->din_len;
  const int64_t did = did_of(d);
  fw_put8(p, n, 0, intf);
  fw_put8(p, n, 1, fw_int(d, "present", 1));
  fw_put8(p, n, 2, fw_int(d, "link_speed", 0));
  const size_t num = nvme ? 0 : intf == FW_PD_INTF_SAS ? 4 : 16;
  for (size_t i = 0; i < num; ++i) {
    int64_t dflt = intf == FW_PD_INTF_SAS ? phy_counter(d, i) : static_cast<int64_t>(i + 1) * (did % 7);
    fw_put64(p, n, 8 + 8 * i, static_cast<uint64_t>(counter(d, "drive_errors", i, dflt)));
  }
  return FW_ST_OK;
}

// ADM_CMD_SHOW_DISK_IO_SUM: {I/O count, failed I/O count}.
uint32_t show_io_sum(fw_ctx *ctx, json_object *d) {
  const int64_t did = did_of(d);
  fw_put64(ctx->din, ctx->din_len, 0, static_cast<uint64_t>(fw_int(d, "io_count", 1000000 + 12345 * did)));
  fw_put64(ctx->din, ctx->din_len, 8, static_cast<uint64_t>(fw_int(d, "failed_io_count", did % 3)));
  return FW_ST_OK;
}

json_object *find_enclosure(fw_ctx *ctx, uint16_t id) {
  json_object *encl = json_object_object_get(ctx->ctrl, "enclosures");
  for (size_t i = 0; encl != nullptr && i < json_object_array_length(encl); ++i) {
    json_object *e = json_object_array_get_idx(encl, i);
    if (fw_int(e, "id", -1) == id) return e;
  }
  return nullptr;
}

// Attached device type of an expander PHY from the drive's interface.
int64_t exp_dev_type(json_object *d) {
  switch (fw_int(d, "intf", 0)) {
    case FW_PD_INTF_SAS:
      return 1;
    case FW_PD_INTF_SATA:
      return 3;
    case FW_PD_INTF_NVME:
      return 6;
    default:
      return 4;
  }
}

// ADM_CMD_SHOW_EXP_PHY_STATUS: parameters {16-bit enclosure id, 2 zero
// bytes}; reply: PHY count at 0, 56-byte entries from 8. PHY i leads to
// slot i; the enclosure's "phy_count" (default: its slots and 4 more)
// gives the PHYs, "phy_count_reported" the count byte when it lies.
uint32_t show_exp_phy(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != FW_KIND_READ || r.param_len != 4 || fw_get16(r.param, 2) != 0 || ctx->din_len < FW_PAGE)
    return FW_ST_INVALID;
  uint16_t id = fw_get16(r.param, 0);
  json_object *e = find_enclosure(ctx, id);
  if (e == nullptr) return kBadEnclosure;
  const size_t room = (ctx->din_len - kExpEntriesOff) / kExpEntry;
  int64_t phys = fw_int(e, "phy_count", fw_int(e, "slots", 0) + 4);
  if (phys < 0) phys = 0;
  if (static_cast<size_t>(phys) > room) phys = static_cast<int64_t>(room);
  uint8_t *p = ctx->din;
  const size_t n = ctx->din_len;
  fw_put8(p, n, 0, fw_int(e, "phy_count_reported", phys));
  for (int64_t i = 0; i < phys; ++i) {
    uint8_t *entry = p + kExpEntriesOff + static_cast<size_t>(i) * kExpEntry;
    json_object *d = fw_drive_at(ctx, id, static_cast<uint16_t>(i));
    fw_put8(entry, kExpEntry, 0, i);
    fw_put8(entry, kExpEntry, 1, d != nullptr ? fw_int(d, "phy_enabled", 1) : 0);
    fw_put8(entry, kExpEntry, 2, d != nullptr ? link_of(d) : 0);
    fw_put8(entry, kExpEntry, 3, d != nullptr ? exp_dev_type(d) : 0);
    fw_put64(entry, kExpEntry, 8, d != nullptr ? static_cast<uint64_t>(sas_address(d)) : 0);
    for (size_t c = 0; c < 4; ++c)
      fw_put64(entry, kExpEntry, 16 + 8 * c, d != nullptr ? static_cast<uint64_t>(phy_counter(d, c)) : 0);
  }
  return FW_ST_OK;
}

// ADM_CMD_SHOW_PHY_CFG: 40 entries of 12 bytes {valid, slot, speed,
// switch}; entry n holds slot n once set phy_cfg configured it.
// "phy_cfg_valid" in the drive stands for another valid byte.
uint32_t show_phy_cfg(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != FW_KIND_READ || r.param_len != 0 || ctx->din_len < FW_PAGE) return FW_ST_INVALID;
  uint8_t *p = ctx->din;
  const size_t n = ctx->din_len;
  for (size_t i = 0; i < kPhyCfgEntries; ++i) fw_put8(p, n, i * kPhyCfgEntry, 0);
  json_object *drives = json_object_object_get(ctx->ctrl, "drives");
  for (size_t i = 0; drives != nullptr && i < json_object_array_length(drives); ++i) {
    json_object *d = json_object_array_get_idx(drives, i);
    int64_t slot = fw_int(d, "slot", -1);
    if (json_object_object_get(d, "phy_cfg_sw") == nullptr || slot < 0 ||
        static_cast<size_t>(slot) >= kPhyCfgEntries)
      continue;
    size_t at = static_cast<size_t>(slot) * kPhyCfgEntry;
    fw_put8(p, n, at + 0, fw_int(d, "phy_cfg_valid", 1));
    fw_put8(p, n, at + 1, slot);
    fw_put8(p, n, at + 2, fw_int(d, "phy_cfg_speed", 0));
    fw_put8(p, n, at + 3, fw_int(d, "phy_cfg_sw", 0));
  }
  return FW_ST_OK;
}

}  // namespace

const fw_handler_row fw_pd_counter_rows[] = {
    {0x80b, fw_pd_on_drive<FW_KIND_READ, 8, 0, show_phy_status>},
    {0x80c, fw_pd_on_drive<FW_KIND_READ, 8, 0, show_drive_error>},
    {0x80e, fw_pd_on_drive<FW_KIND_READ, 8, 0, show_io_sum>},
    {0x8f0, show_exp_phy},
    {0x52d, show_phy_cfg},
};
const size_t fw_pd_counter_rows_num = sizeof(fw_pd_counter_rows) / sizeof(fw_pd_counter_rows[0]);

// SMART data of the firmware model (0x817): per drive interface, the SAS
// informational-exception codes, the SATA attributes of the drive's model
// (a small table of models, the model's own raw values) or the NVMe health
// log with its 128-bit counters. The reply layout is written from its byte
// offsets: header {type, heading, count, validity}, then the body at 8.
#include <json-c/json.h>
#include <string.h>

#include "sim/fw_pd_frame.h"
#include "sim/fw_util.h"

namespace {

constexpr int64_t kValid = 0xaabb;
constexpr size_t kAtaAttrs = 8, kAtaFlags = 648, kAtaRaw = 776, kAtaModel = 1288, kAtaFirmware = 1336;
constexpr size_t kMax = 64;

struct ata_attr {
  uint16_t id, value, worst, thresh;
  uint8_t prefail, online;
  uint16_t flags;
  uint8_t raw[7];  // raw bytes 0-5 and the reserved byte
};

// Attributes as drives of these models report them.
constexpr ata_attr kGeneric[] = {
    {1, 100, 100, 50, 1, 2, 0x000f, {0, 0, 0, 0, 0, 0, 0}},
    {5, 100, 100, 10, 1, 2, 0x0033, {2, 0, 0, 0, 0, 0, 0}},
    {9, 99, 99, 0, 0, 2, 0x0032, {0x10, 0x27, 0, 5, 0, 0, 0}},
    {12, 100, 100, 0, 0, 2, 0x0032, {0x2a, 0, 0, 0, 0, 0, 0}},
    {194, 64, 50, 0, 0, 2, 0x0022, {0x24, 0x00, 0x10, 0x00, 0x32, 0x00, 0}},
    {197, 100, 100, 0, 0, 2, 0x0012, {0, 0, 0, 0, 0, 0, 0}},
    {199, 200, 200, 0, 0, 0, 0x003e, {3, 0, 0, 0, 0, 0, 0}},
    {235, 100, 100, 0, 0, 1, 0x0000, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0}},
};
constexpr ata_attr kBarracuda[] = {
    {1, 117, 99, 6, 1, 2, 0x000f, {0x70, 0x2e, 0x9f, 0x07, 0, 0, 0}},
    {9, 90, 90, 0, 0, 2, 0x0032, {0x2c, 0x23, 0, 0, 0, 0, 0}},
    {188, 100, 99, 0, 0, 2, 0x0032, {0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0}},
    {190, 63, 55, 45, 0, 2, 0x0022, {0x25, 0x00, 0x19, 0x2d, 0x00, 0x00, 0}},
    {194, 37, 45, 0, 0, 2, 0x0022, {0x25, 0x00, 0x00, 0x00, 0x11, 0x00, 0}},
    {240, 100, 253, 0, 0, 0, 0x0000, {0x13, 0x22, 0x00, 0x00, 0x8e, 0x1a, 0x02}},
};
// A FireCuda reports 188 in one number and 240 as hours and milliseconds.
constexpr ata_attr kFireCuda[] = {
    {9, 91, 91, 0, 0, 2, 0x0032, {0x1a, 0x20, 0, 0, 0, 0, 0}},
    {188, 100, 100, 0, 0, 2, 0x0032, {0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0}},
    {194, 35, 46, 0, 0, 2, 0x0022, {0x23, 0x00, 0x00, 0x00, 0x0f, 0x00, 0}},
    {240, 100, 253, 0, 0, 0, 0x0000, {0x13, 0x22, 0x00, 0x00, 0x8e, 0x1a, 0x02}},
};
constexpr ata_attr kHelium[] = {
    {9, 97, 97, 0, 0, 2, 0x0012, {0x60, 0x5b, 0, 0, 0, 0, 0}},
    {22, 100, 100, 25, 1, 2, 0x0023, {0x64, 0, 0, 0, 0, 0, 0}},
    {194, 176, 176, 0, 0, 2, 0x0002, {0x22, 0x00, 0x14, 0x00, 0x2e, 0x00, 0}},
};
constexpr ata_attr kM4[] = {
    {9, 100, 100, 1, 0, 2, 0x0032, {0xd2, 0x04, 0, 0, 0, 0, 0}},
    {170, 100, 100, 10, 1, 2, 0x0033, {0, 0, 0, 0, 0, 0, 0}},
    {181, 100, 100, 1, 0, 2, 0x0022, {0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0}},
    {202, 100, 100, 1, 1, 0, 0x0018, {0x04, 0, 0, 0, 0, 0, 0}},
    {206, 100, 100, 1, 0, 2, 0x000e, {0, 0, 0, 0, 0, 0, 0}},
};
constexpr ata_attr kJmicron[] = {
    {229, 100, 100, 0, 0, 2, 0x0002, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}},
    {233, 100, 99, 0, 0, 2, 0x0002, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0}},
    {234, 100, 100, 0, 0, 2, 0x0002, {0x10, 0x00, 0x00, 0x20, 0x00, 0x00, 0}},
    {235, 100, 100, 0, 0, 2, 0x0002, {0x05, 0x00, 0x06, 0x00, 0x07, 0x00, 0}},
};

struct model_attrs {
  const char *model;
  const ata_attr *attrs;
  size_t num;
};
template <size_t N>
constexpr model_attrs of(const char *model, const ata_attr (&a)[N]) {
  return {model, a, N};
}
constexpr model_attrs kModels[] = {
    of("ST2000DM001-9YN164", kBarracuda),
    of("ST2000DM001-9YN164X", kBarracuda),
    of("ST2000LX001-1RG174", kFireCuda),
    of("ST2000DX002-2DV164", kFireCuda),
    of("HGST HDN724040ALE640", kHelium),
    of("M4-CT256M4SSD2", kM4),
    of("Kingston SSDNow V Series 64GB", kJmicron),
};

const model_attrs &attrs_of(const char *model) {
  static const model_attrs generic = of("", kGeneric);
  for (const model_attrs &m : kModels) {
    if (strcmp(m.model, model) == 0) return m;
  }
  return generic;
}

int64_t type_of_intf(int64_t intf) {
  if (intf == 8) return 1;
  if (intf == 10) return 2;
  return 0;
}

void write_sata(fw_ctx *ctx, json_object *d, json_object *sm, uint8_t *p, size_t n) {
  const char *model = fw_str(d, "model", "");
  const model_attrs &m = attrs_of(model);
  // "repeat" repeats the table until that many entries, for long lists.
  size_t count = static_cast<size_t>(fw_int(sm, "repeat", static_cast<int64_t>(m.num)));
  fw_put16(p, n, 2, fw_int(sm, "count", static_cast<int64_t>(count)));
  const int64_t did = fw_int(d, "did", 0);
  const int64_t hours = fw_int(d, "power_on_hours", 1200 + did);
  const int64_t temp = fw_int(d, "temperature", 31 + did % 10);
  for (size_t i = 0; i < count && i < kMax; ++i) {
    const ata_attr &a = m.attrs[i % m.num];
    size_t e = kAtaAttrs + i * 10;
    fw_put16(p, n, e, a.id);
    fw_put16(p, n, e + 2, a.value);
    fw_put16(p, n, e + 4, a.worst);
    fw_put16(p, n, e + 6, a.thresh);
    fw_put8(p, n, e + 8, a.prefail);
    fw_put8(p, n, e + 9, a.online);
    fw_put16(p, n, kAtaFlags + i * 2, a.flags);
    for (size_t k = 0; k < 7; ++k) fw_put8(p, n, kAtaRaw + i * 8 + k, a.raw[k]);
    // A drive of no fixture model reports the hours and temperature the
    // drive information shows.
    if (m.attrs == kGeneric && a.id == 9) fw_put16(p, n, kAtaRaw + i * 8, hours & 0xffff);
    if (m.attrs == kGeneric && a.id == 194) fw_put8(p, n, kAtaRaw + i * 8, temp);
  }
  fw_put_text(p, n, kAtaModel, 41, model);
  fw_put_text(p, n, kAtaFirmware, 32, fw_str(d, "firmware", ""));
  (void)ctx;
}

// The NVMe health log: ids 0 to 29, counters 6 to 15 of 128 bits (low
// half in the first word).
void write_nvme(json_object *d, json_object *sm, uint8_t *p, size_t n) {
  const int64_t did = fw_int(d, "did", 0);
  const uint64_t low[30] = {0, static_cast<uint64_t>(fw_int(d, "temperature", 31 + did % 10)), 100, 10, 2, 0,
                            0x2a5e4c1fULL, 0x7c0dd3e2ULL, 0x91b0e7aa1ULL, 0x3f55c2b07ULL, 812, 57,
                            static_cast<uint64_t>(fw_int(d, "power_on_hours", 1200 + did)), 9,
                            static_cast<uint64_t>(fw_int(d, "media_errors", 0)), 3,
                            0, 0, 307, 309, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const uint64_t high[30] = {0, 0, 0, 0, 0, 0, 1, 0x12, 0, 0, 0, 0, 0, 0, 0, 0};
  size_t count = static_cast<size_t>(fw_int(sm, "count", 30));
  fw_put16(p, n, 2, static_cast<int64_t>(count));
  for (size_t i = 0; i < count && i < kMax; ++i) {
    size_t e = 8 + i * 24;
    size_t id = i < 30 ? i : 40 + i;
    fw_put16(p, n, e, static_cast<int64_t>(id));
    fw_put64(p, n, e + 8, i < 30 ? low[i] : i);
    fw_put64(p, n, e + 16, i < 30 ? high[i] : 0);
  }
}

// ADM_CMD_GET_DISK_SMART_INFO: parameters {enclosure, slot, 4 zero bytes}.
// The drive's "smart" object may set drive_type, heading, count, validity,
// asc, ascq, fru and repeat.
uint32_t get_smart(fw_ctx *ctx) {
  json_object *d = nullptr;
  uint32_t st = fw_pd_request(ctx, FW_KIND_READ, 8, 0, &d);
  if (st != FW_ST_OK) return st;
  json_object *sm = json_object_object_get(d, "smart");
  uint8_t *p = ctx->din;
  const size_t n = ctx->din_len;
  int64_t type = fw_int(sm, "drive_type", type_of_intf(fw_int(d, "intf", 1)));
  fw_put8(p, n, 0, type);
  fw_put8(p, n, 1, fw_int(sm, "heading", 0));
  fw_put16(p, n, 4, fw_int(sm, "validity", kValid));
  if (type == 1) {
    write_sata(ctx, d, sm, p, n);
  } else if (type == 2) {
    write_nvme(d, sm, p, n);
  } else {
    fw_put16(p, n, 2, fw_int(sm, "count", 0));
    fw_put32(p, n, 8, fw_int(sm, "asc", 0));
    fw_put32(p, n, 12, fw_int(sm, "ascq", 0));
    fw_put32(p, n, 16, fw_int(sm, "fru", 0xffffffffLL));
  }
  return FW_ST_OK;
}

struct smart_drive {
  int slot;
  const char *model;
  const char *firmware;
};

// SATA drives of the models whose attributes the database describes, one
// that merely starts like a database model, and a firmware that only
// contains what a firmware pattern asks for.
constexpr smart_drive kSmartDrives[] = {
    {6, "ST2000DM001-9YN164", "CC4H"},
    {9, "HGST HDN724040ALE640", "MJAOA5E0"},
    {11, "M4-CT256M4SSD2", "0309"},
    {14, "ST2000DM001-9YN164X", "CC4H"},
    {16, "Kingston SSDNow V Series 64GB", "B090"},
    {19, "Kingston SSDNow V Series 64GB", "AB12"},
    {21, "ST2000LX001-1RG174", "SDM1"},
    {22, "ST2000DX002-2DV164", "CC41"},
};

}  // namespace

int sim_smart_drives(json_object *state) {
  json_object *ctrls = json_object_object_get(state, "controllers");
  json_object *c = ctrls != nullptr ? json_object_array_get_idx(ctrls, 0) : nullptr;
  json_object *drives = c != nullptr ? json_object_object_get(c, "drives") : nullptr;
  if (drives == nullptr || json_object_array_length(drives) < 23) return -1;
  for (const smart_drive &s : kSmartDrives) {
    json_object *d = json_object_array_get_idx(drives, static_cast<size_t>(s.slot));
    json_object_object_add(d, "intf", json_object_new_int(8));
    json_object_object_add(d, "model", json_object_new_string(s.model));
    json_object_object_add(d, "firmware", json_object_new_string(s.firmware));
  }
  return 0;
}

const fw_handler_row fw_smart_rows[] = {
    {0x817, get_smart},
};
const size_t fw_smart_rows_num = sizeof(fw_smart_rows) / sizeof(fw_smart_rows[0]);

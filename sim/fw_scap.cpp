// Super-capacitor of the firmware model: the pack's record (0x521), its
// self-learn cycle (0x534) and the two settings (0x535, 0x536).
//
// State: the controller's "supercap" object holds the record's fields by
// name (see scap_fields), "selflearn" {"present", "status", "cycle",
// "last", "next"}; the settings change "supercap.alarm_temp" and
// "selflearn.cycle"/"selflearn.next".
#include <json-c/json.h>

#include "sim/fw_util.h"

namespace {

enum field_kind { NUM, TEXT };

struct scap_field {
  const char *name;
  size_t offset;
  size_t width;
  field_kind kind;
  int64_t num;
  const char *text;
};

// The pack's record, 0x87 bytes.
constexpr scap_field scap_fields[] = {
    {"voltage", 0x00, 1, NUM, 96, nullptr},
    {"pcb_version", 0x01, 1, NUM, 1, nullptr},
    {"temperature", 0x02, 1, NUM, 38, nullptr},
    {"alarm_temp", 0x03, 1, NUM, 65, nullptr},
    {"design_capacity", 0x04, 4, NUM, 2200, nullptr},
    {"module_version", 0x08, 8, TEXT, 0, "M1.02"},
    {"scap_version", 0x10, 8, TEXT, 0, "SC2.10"},
    {"device_name", 0x18, 16, TEXT, 0, "CXSCAP-22F"},
    {"vendor_name", 0x28, 8, TEXT, 0, "Corvex"},
    {"scap_sn", 0x30, 16, TEXT, 0, "SC2611000123"},
    {"pack_sn", 0x40, 16, TEXT, 0, "PK2611000456"},
    {"scap_date", 0x50, 12, TEXT, 0, "2026-01-12"},
    {"pack_date", 0x5c, 12, TEXT, 0, "2026-02-03"},
    {"pack_assm_no", 0x68, 8, TEXT, 0, "PA0007"},
    {"pcb_assm_no", 0x70, 16, TEXT, 0, "PCBA-0231"},
    {"present", 0x80, 1, NUM, 1, nullptr},
    {"learn_status", 0x81, 1, NUM, 2, nullptr},
    {"vendor_id", 0x82, 1, NUM, 0x1d, nullptr},
    {"flash_erase", 0x83, 1, NUM, 1, nullptr},
    {"flags", 0x84, 1, NUM, 0x01, nullptr},
    {"status", 0x85, 1, NUM, 1, nullptr},
    {"iic_signal", 0x86, 1, NUM, 0, nullptr},
};
constexpr size_t kScapLen = 0x87;

// Learn times of a fresh pack: the last run 2026-11-01 00:00:00 UTC, every 30 days.
constexpr int64_t kLastLearn = 1793491200;
constexpr int64_t kCycleDays = 30;
constexpr int64_t kDay = 86400;
constexpr size_t kSelflearnLen = 0x18;

constexpr int64_t kAlarmMin = 60, kAlarmMax = 70;

// ADM_CMD_GET_SC_INFO: no parameters.
uint32_t get_sc_info(fw_ctx *ctx) {
  if (!fw_plain_read(ctx, kScapLen)) return FW_ST_INVALID;
  json_object *sc = json_object_object_get(ctx->ctrl, "supercap");
  for (const scap_field &f : scap_fields) {
    if (f.kind == TEXT) {
      fw_put_text(ctx->din, ctx->din_len, f.offset, f.width, fw_str(sc, f.name, f.text));
    } else {
      fw_put_le(ctx->din, ctx->din_len, f.offset, f.width, static_cast<uint64_t>(fw_int(sc, f.name, f.num)));
    }
  }
  return FW_ST_OK;
}

// ADM_CMD_SHOW_SELFLEARN: no parameters.
uint32_t show_selflearn(fw_ctx *ctx) {
  if (!fw_plain_read(ctx, kSelflearnLen)) return FW_ST_INVALID;
  json_object *sl = json_object_object_get(ctx->ctrl, "selflearn");
  int64_t cycle = fw_int(sl, "cycle", kCycleDays);
  uint8_t *o = ctx->din;
  size_t n = ctx->din_len;
  fw_put8(o, n, 0, static_cast<uint64_t>(fw_int(sl, "present", 1)));
  fw_put8(o, n, 1, static_cast<uint64_t>(fw_int(sl, "status", 2)));
  fw_put32(o, n, 4, static_cast<uint64_t>(cycle));
  fw_put64(o, n, 8, static_cast<uint64_t>(fw_int(sl, "last", kLastLearn)));
  fw_put64(o, n, 16, static_cast<uint64_t>(fw_int(sl, "next", kLastLearn + kCycleDays * kDay)));
  return FW_ST_OK;
}

// ADM_CMD_SET_SELFLEARN_CYCLE: 32-bit cycle in days at 0, 32-bit start at 4.
// The controller keeps its times in 32 bits: a cycle that carries the next
// run past them is refused, as is a cycle of 0.
uint32_t set_selflearn_cycle(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != FW_KIND_NO_DATA || r.param_len != 8) return FW_ST_INVALID;
  uint64_t cycle = fw_get32(r.param, 0), start = fw_get32(r.param, 4);
  if (cycle == 0 || start + cycle * kDay > UINT32_MAX) return FW_ST_INVALID;
  json_object *sl = fw_object_of(ctx, ctx->ctrl, "selflearn");
  fw_set_int(ctx, sl, "cycle", static_cast<int64_t>(cycle));
  fw_set_int(ctx, sl, "next", static_cast<int64_t>(start));
  return FW_ST_OK;
}

// ADM_CMD_SET_ALARMTEMP: 32-bit temperature at 0, 60 to 70 degrees.
uint32_t set_alarm_temp(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != FW_KIND_NO_DATA || r.param_len != 4) return FW_ST_INVALID;
  int64_t temp = static_cast<int32_t>(fw_get32(r.param, 0));
  if (temp < kAlarmMin || temp > kAlarmMax) return FW_ST_INVALID;
  fw_set_int(ctx, fw_object_of(ctx, ctx->ctrl, "supercap"), "alarm_temp", temp);
  return FW_ST_OK;
}

}  // namespace

const fw_handler_row fw_scap_rows[] = {
    {0x521, get_sc_info},
    {0x534, show_selflearn},
    {0x536, set_selflearn_cycle},
    {0x535, set_alarm_temp},
};
const size_t fw_scap_rows_num = sizeof(fw_scap_rows) / sizeof(fw_scap_rows[0]);

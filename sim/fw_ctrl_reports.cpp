// Controller reports of the firmware model: firmware versions, the
// electronic label and the capacitor readings.
#include <json-c/json.h>

#include "sim/fw_util.h"
#include "vellumc/vellumc.h"

namespace {

constexpr size_t kComponents = 10;
constexpr size_t kEntry = 36;          // version text of 16 at 0, build time of 20 at 16
constexpr size_t kVersionReply = 720;  // 20 entries: region m, then region s
constexpr size_t kLoadedOff = 360;     // 32-bit after the ten loaded entries
constexpr size_t kLoadedReply = 364;

// Entry i of a state array {"version", "time"}, or the model's own texts.
void put_entry(uint8_t *buf, size_t len, size_t at, json_object *list, size_t i, const char *dflt_version) {
  char version[32];
  char time[32];
  fw_default_version(i, dflt_version, version, sizeof(version), time, sizeof(time));
  json_object *e = list != nullptr && json_object_is_type(list, json_type_array) && i < json_object_array_length(list)
                       ? json_object_array_get_idx(list, i)
                       : nullptr;
  fw_put_text(buf, len, at, 16, fw_str(e, "version", version));
  fw_put_text(buf, len, at + 16, 20, fw_str(e, "time", time));
}

// ADM_CMD_SHOW_FW_VERSION: no parameters; state "fw_versions" holds up to 20
// entries.
uint32_t show_fw_version(fw_ctx *ctx) {
  if (!fw_plain_read(ctx, kVersionReply)) return FW_ST_INVALID;
  json_object *list = json_object_object_get(ctx->ctrl, "fw_versions");
  for (size_t i = 0; i < 2 * kComponents; ++i) {
    put_entry(ctx->din, ctx->din_len, i * kEntry, list, i, i < kComponents ? "3.1.0" : "3.0.9");
  }
  return FW_ST_OK;
}

// ADM_CMD_SHOW_LOAD_FW_VERSION: no parameters; state "loaded_fw" {"loaded",
// "entries"}, by default nothing loaded since the last activation.
uint32_t show_load_fw_version(fw_ctx *ctx) {
  if (!fw_plain_read(ctx, kLoadedReply)) return FW_ST_INVALID;
  json_object *loaded = json_object_object_get(ctx->ctrl, "loaded_fw");
  json_object *list = json_object_object_get(loaded, "entries");
  for (size_t i = 0; i < kComponents; ++i) put_entry(ctx->din, ctx->din_len, i * kEntry, list, i, "3.2.0");
  fw_put32(ctx->din, ctx->din_len, kLoadedOff, static_cast<uint64_t>(fw_int(loaded, "loaded", 0)));
  return FW_ST_OK;
}

constexpr size_t kLabelReply = 620;

struct label_field {
  const char *key;
  size_t off;
  size_t width;
  const char *dflt;
};

// The label's text fields at their offsets; state "elabel" holds them by name.
constexpr label_field label_fields[] = {
    {"BoardType", 0, 32, "CX9560-16i"},
    {"BarCode", 32, 32, "21A7C0X9K3000142"},
    {"Item", 64, 32, "02315TQA"},
    {"Description", 96, 300, "RAID controller card, 16 internal ports, 4GB cache"},
    {"Manufactured", 396, 32, "2026-03-18"},
    {"VendorName", 428, 32, "Corvex"},
    {"IssueNumber", 460, 32, "00"},
    {"CLEICode", 492, 32, ""},
    {"BOM", 524, 32, "03027KWV"},
    {"Model", 556, 32, "CX9560"},
    {"PCB", 588, 32, "B"},
};

// ADM_CMD_SHOW_ELECTRON_LABEL: no parameters.
uint32_t show_elabel(fw_ctx *ctx) {
  if (!fw_plain_read(ctx, kLabelReply)) return FW_ST_INVALID;
  json_object *label = json_object_object_get(ctx->ctrl, "elabel");
  for (const label_field &f : label_fields) {
    fw_put_text(ctx->din, ctx->din_len, f.off, f.width, fw_str(label, f.key, f.dflt));
  }
  return FW_ST_OK;
}

// ADM_CMD_SHOW_CAP_LEARN: 64-bit esr at 0 and cf at 8 (hundredths), status
// byte at 16, 16-bit high voltage in mV at 18; state "scap_learn".
uint32_t show_cap_learn(fw_ctx *ctx) {
  if (!fw_plain_read(ctx, 20)) return FW_ST_INVALID;
  json_object *learn = json_object_object_get(ctx->ctrl, "scap_learn");
  fw_put64(ctx->din, ctx->din_len, 0, static_cast<uint64_t>(fw_int(learn, "esr", 8)));
  fw_put64(ctx->din, ctx->din_len, 8, static_cast<uint64_t>(fw_int(learn, "cf", 2035)));
  fw_put8(ctx->din, ctx->din_len, 16, static_cast<uint64_t>(fw_int(learn, "status", 2)));
  fw_put8(ctx->din, ctx->din_len, 17, 0xa5);  // a byte the tool does not read
  fw_put16(ctx->din, ctx->din_len, 18, static_cast<uint64_t>(fw_int(learn, "high_cap_mv", 9600)));
  return FW_ST_OK;
}

// Admin code 0x53c read without parameters: 64-bit backup capacitance in uF
// at 0; state "backup_cap_uf".
uint32_t show_backup_cap(fw_ctx *ctx) {
  if (!fw_plain_read(ctx, 8)) return FW_ST_INVALID;
  fw_put64(ctx->din, ctx->din_len, 0, static_cast<uint64_t>(fw_int(ctx->ctrl, "backup_cap_uf", 4700)));
  return FW_ST_OK;
}

}  // namespace

void fw_default_version(size_t i, const char *base, char *version, size_t vsize, char *time, size_t tsize) {
  sprintf_s(version, vsize, "%s.%zu", base, i);
  sprintf_s(time, tsize, "2026-11-02 08:%02zu:00", i);
}

const fw_handler_row fw_ctrl_reports_rows[] = {
    {0x66, show_fw_version}, {0x55e, show_load_fw_version}, {0x70, show_elabel},
    {0x543, show_cap_learn}, {0x53c, show_backup_cap},
};
const size_t fw_ctrl_reports_rows_num = sizeof(fw_ctrl_reports_rows) / sizeof(fw_ctrl_reports_rows[0]);

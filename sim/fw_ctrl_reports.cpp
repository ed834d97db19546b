// Controller reports of the firmware model: firmware versions.
#include <json-c/json.h>

#include "sim/sim_fw.h"
#include "vellumc/vellumc.h"

namespace {

constexpr size_t kComponents = 10;
constexpr size_t kEntry = 36;          // version text of 16 at 0, build time of 20 at 16
constexpr size_t kVersionReply = 720;  // 20 entries: region m, then region s
constexpr size_t kLoadedOff = 360;     // 32-bit after the ten loaded entries
constexpr size_t kLoadedReply = 364;

bool plain_read(const fw_ctx *ctx, size_t need) {
  return ctx->req->kind == 0xC2 && ctx->req->param_len == 0 && ctx->din != nullptr && ctx->din_len >= need;
}

// Entry i of a state array {"version", "time"}, or the model's own texts.
void put_entry(uint8_t *buf, size_t len, size_t at, json_object *list, size_t i, const char *dflt_version) {
  char version[32];
  char time[32];
  sprintf_s(version, sizeof(version), "%s.%zu", dflt_version, i);
  sprintf_s(time, sizeof(time), "2026-11-02 08:%02zu:00", i);
  json_object *e = list != nullptr && json_object_is_type(list, json_type_array) && i < json_object_array_length(list)
                       ? json_object_array_get_idx(list, i)
                       : nullptr;
  fw_put_text(buf, len, at, 16, fw_str(e, "version", version));
  fw_put_text(buf, len, at + 16, 20, fw_str(e, "time", time));
}

// ADM_CMD_SHOW_FW_VERSION: no parameters; state "fw_versions" holds up to 20
// entries.
uint32_t show_fw_version(fw_ctx *ctx) {
  if (!plain_read(ctx, kVersionReply)) return FW_ST_INVALID;
  memset_s(ctx->din, ctx->din_len, 0, kVersionReply);
  json_object *list = json_object_object_get(ctx->ctrl, "fw_versions");
  for (size_t i = 0; i < 2 * kComponents; ++i) {
    put_entry(ctx->din, ctx->din_len, i * kEntry, list, i, i < kComponents ? "3.1.0" : "3.0.9");
  }
  return FW_ST_OK;
}

// ADM_CMD_SHOW_LOAD_FW_VERSION: no parameters; state "loaded_fw" {"loaded",
// "entries"}, by default nothing loaded since the last activation.
uint32_t show_load_fw_version(fw_ctx *ctx) {
  if (!plain_read(ctx, kLoadedReply)) return FW_ST_INVALID;
  memset_s(ctx->din, ctx->din_len, 0, kLoadedReply);
  json_object *loaded = json_object_object_get(ctx->ctrl, "loaded_fw");
  json_object *list = json_object_object_get(loaded, "entries");
  for (size_t i = 0; i < kComponents; ++i) put_entry(ctx->din, ctx->din_len, i * kEntry, list, i, "3.2.0");
  fw_put32(ctx->din, ctx->din_len, kLoadedOff, static_cast<uint64_t>(fw_int(loaded, "loaded", 0)));
  return FW_ST_OK;
}

}  // namespace

const fw_handler_row fw_ctrl_reports_rows[] = {
    {0x66, show_fw_version},
    {0x55e, show_load_fw_version},
};
const size_t fw_ctrl_reports_rows_num = sizeof(fw_ctrl_reports_rows) / sizeof(fw_ctrl_reports_rows[0]);

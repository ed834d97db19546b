// Repair, dump and reset of the controller in the firmware model.
#include <json-c/json.h>
#include <string.h>

#include <string>

#include "sim/fw_settings.h"

namespace {

constexpr uint32_t kStInvalidOp = 0x702;  // no fault to repair, or another one
constexpr uint32_t kStNoPinned = 0x753;   // the virtual drive has no pinned cache

// The repair must name the fault the controller is in; a pinned-cache
// repair drops the pinned cache of one virtual drive.
uint32_t user_recovery(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != FW_KIND_NO_DATA || r.param_len != 24 || !fw_zero(r.param, 5, 24)) return FW_ST_INVALID;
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
  if (ctx->req->kind != FW_KIND_NO_DATA || ctx->req->param_len != 0) return FW_ST_INVALID;
  fw_set_int(ctx, ctx->ctrl, "dumps", fw_int(ctx->ctrl, "dumps", 0) + 1);
  return FW_ST_OK;
}

bool is_user_setting(const char *key) {
  if (fw_is_simple_setting(key)) return true;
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
  if (ctx->req->kind != FW_KIND_NO_DATA || ctx->req->param_len != 0) return FW_ST_INVALID;
  for (const char *obj_key : {"settings", "pending"}) {
    json_object *obj = json_object_object_get(ctx->ctrl, obj_key);
    if (obj == nullptr) continue;
    // Gathered before removal (foreach must not see its object change); 64 is above the model's 56 setting names.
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

const fw_handler_row fw_ctrl_repair_rows[] = {{0x547, user_recovery}, {0x53e, set_dump}, {0x538, reset_default_cfg}};
const size_t fw_ctrl_repair_rows_num = sizeof(fw_ctrl_repair_rows) / sizeof(fw_ctrl_repair_rows[0]);

// SCSI pass-through of the firmware model (0x51E): the request's CDB goes
// to the simulated target of the addressed drive (sim/scsi_target.cpp);
// its SCSI status is the device status of the answer, its sense data goes
// into the request's sense buffer.
#include <json-c/json.h>

#include "sim/fw_drive_fw.h"
#include "sim/fw_util.h"
#include "sim/scsi_target.h"
#include "vellumc/vellumc.h"

namespace {

constexpr uint32_t kNoDrive = 0x781;  // the specified drive does not exist

uint32_t scsi_passthru(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  // The sense buffer must hold fixed-format sense data.
  if (r.sense_len < SCSI_SENSE_FIXED_LEN || ctx->sense == nullptr) return FW_ST_INVALID;
  json_object *d = fw_drive_at(ctx, r.enc_id, r.slot_id);
  if (d == nullptr) return kNoDrive;
  // Drive firmware arrives by WRITE BUFFER into the drive's received image.
  if (r.cdb_len > 0 && r.cdb[0] == 0x3b) return fw_drive_write_buffer(ctx, d);
  scsi_target_io io = {};
  io.cdb = r.cdb;
  io.cdb_len = r.cdb_len;
  io.din = ctx->din;
  io.din_len = ctx->din_len;
  io.dout = ctx->dout;
  io.dout_len = ctx->dout_len;
  uint8_t status = scsi_target_exec(d, &io);
  if (io.changed) fw_changed(ctx);
  ctx->din_done = static_cast<uint32_t>(io.din_done);
  ctx->din_counted = ctx->din != nullptr;
  if (io.sense_len > 0) {
    size_t n = io.sense_len < ctx->sense_cap ? io.sense_len : ctx->sense_cap;
    memcpy_s(ctx->sense, ctx->sense_cap, io.sense, n);
    ctx->sense_len = static_cast<uint32_t>(n);
  }
  return status;
}

}  // namespace

const fw_handler_row fw_scsi_rows[] = {
    {0x51e, scsi_passthru},
};
const size_t fw_scsi_rows_num = sizeof(fw_scsi_rows) / sizeof(fw_scsi_rows[0]);

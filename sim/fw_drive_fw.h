// Drive firmware download of the firmware model (sim/fw_drive_fw.cpp).
#ifndef CORVEX_SIM_FW_DRIVE_FW_H
#define CORVEX_SIM_FW_DRIVE_FW_H

#include <stdint.h>

#include "sim/sim_fw.h"

struct json_object;

// WRITE BUFFER (10) of the pass-through request in ctx to the drive: mode
// 0Eh stores the data at its offset in the drive's received image. The SCSI
// status: 0, or CHECK CONDITION with ILLEGAL REQUEST sense in ctx->sense.
uint8_t fw_drive_write_buffer(fw_ctx *ctx, json_object *drive);

#endif

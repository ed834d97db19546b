// Frame checks shared by the drive task, counter and bad-sector handlers.
#ifndef CORVEX_SIM_FW_PD_FRAME_H
#define CORVEX_SIM_FW_PD_FRAME_H

#include <stddef.h>
#include <stdint.h>

#include "sim/fw_util.h"

#define FW_PD_NO_DRIVE 0x781u
#define FW_PD_BAD_STATE 0x784u
#define FW_PD_NOT_SUPPORTED 0x783u
#define FW_PD_INTF_SAS 1
#define FW_PD_INTF_SATA 8
#define FW_PD_INTF_NVME 10

// A drive request of this kind and block length, bytes 4-7 zero and the
// bytes after the `used` value bytes from offset 8 zero; a read needs a
// whole page. FW_ST_OK with *drive set, or the refusal.
uint32_t fw_pd_request(fw_ctx *ctx, uint8_t kind, uint16_t len, size_t used, json_object **drive);

// A handler of one drive, run by fw_pd_on_drive once the request's frame
// passed fw_pd_request; its row in the table names the frame.
typedef uint32_t (*fw_pd_drive_fn)(fw_ctx *ctx, json_object *drive);
template <uint8_t Kind, uint16_t Len, size_t Used, fw_pd_drive_fn Fn>
uint32_t fw_pd_on_drive(fw_ctx *ctx) {
  json_object *d = nullptr;
  uint32_t st = fw_pd_request(ctx, Kind, Len, Used, &d);
  return st != FW_ST_OK ? st : Fn(ctx, d);
}

// Simulated seconds since the root was made.
int64_t fw_pd_clock(fw_ctx *ctx);

// The patrol read or sanitize the drive runs now: its code in the drive
// information, percent done and minutes left. False when it runs neither.
bool fw_pd_current_task(fw_ctx *ctx, json_object *drive, int64_t *code, int64_t *percent, int64_t *minutes);

// Capacity of a drive in bytes; a drive that reports none counts as 1 TB.
int64_t fw_pd_capacity(json_object *drive);

#endif

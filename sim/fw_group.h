// What the virtual-drive and RAID-group handlers share: the space a
// group's virtual drives take, and a member's release.
#ifndef CORVEX_SIM_FW_GROUP_H
#define CORVEX_SIM_FW_GROUP_H

#include <stdint.h>

#include "sim/fw_util.h"

struct json_object;

constexpr uint64_t FW_MIB = 1048576;
constexpr uint64_t FW_ALL_ONES = ~0ull;  // a size field's "all that is left"

// Capacity in MB of the group's virtual drives, and the end in sectors of
// the space their blocks take on each drive.
uint64_t fw_rg_used_mb(json_object *ctrl, int64_t rg);
uint64_t fw_rg_used_end(json_object *ctrl, int64_t rg);

// A drive leaves its group: free and good again, without the group in its
// own record.
void fw_release_member(fw_ctx *ctx, json_object *d);

#endif

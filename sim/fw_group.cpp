// What the virtual-drive and RAID-group handlers share.
#include "sim/fw_group.h"

#include <json-c/json.h>

namespace {

// The role and state that fw_release_member writes into a drive leaving its group.
constexpr int kRoleFree = 1, kStateUcfgGood = 4;

}  // namespace

// Sums "capacity" of every virtual drive whose "rg" equals rg. It gives 0 when "virtual_drives" is
// absent, and a drive without "rg" (read as -1) matches no group numbered 0 or more.
uint64_t fw_rg_used_mb(json_object *ctrl, int64_t rg) {
  uint64_t used = 0;
  json_object *vds = json_object_object_get(ctrl, "virtual_drives");
  for (size_t i = 0; vds != nullptr && i < json_object_array_length(vds); ++i) {
    json_object *v = json_object_array_get_idx(vds, i);
    if (fw_int(v, "rg", -1) == rg) used += fw_u64(v, "capacity", 0);
  }
  return used;
}

// Takes the largest start_lba + sectors over every block of the group's virtual drives, or 0 when
// there are none; for example, blocks {0, 100} and {200, 50} give 250.
uint64_t fw_rg_used_end(json_object *ctrl, int64_t rg) {
  uint64_t end = 0;
  json_object *vds = json_object_object_get(ctrl, "virtual_drives");
  for (size_t i = 0; vds != nullptr && i < json_object_array_length(vds); ++i) {
    json_object *v = json_object_array_get_idx(vds, i);
    if (fw_int(v, "rg", -1) != rg) continue;
    json_object *blocks = json_object_object_get(v, "blocks");
    for (size_t b = 0; blocks != nullptr && b < json_object_array_length(blocks); ++b) {
      json_object *blk = json_object_array_get_idx(blocks, b);
      uint64_t e = fw_u64(blk, "start_lba", 0) + fw_u64(blk, "sectors", 0);
      if (e > end) end = e;
    }
  }
  return end;
}

// Only role, state and the three group keys change; the drive's other fields stay as they were.
void fw_release_member(fw_ctx *ctx, json_object *d) {
  fw_set_int(ctx, d, "role", kRoleFree);
  fw_set_int(ctx, d, "state", kStateUcfgGood);
  fw_unset(ctx, d, "rg_id");
  fw_unset(ctx, d, "rg_level");
  fw_unset(ctx, d, "rg_capacity");
}

// What the virtual-drive and RAID-group handlers share: lookups in the
// state, the space a group's virtual drives take, and records attached
// where the state has none.
#ifndef CORVEX_SIM_FW_GROUP_H
#define CORVEX_SIM_FW_GROUP_H

#include <stdint.h>

#include "sim/sim_fw.h"

struct json_object;

// A number of the state read unsigned, so that all ones stays all ones.
uint64_t fw_u64(json_object *o, const char *key, uint64_t dflt);

// The first entry of list whose number `key` is v, or NULL.
json_object *fw_find_by(json_object *list, const char *key, int64_t v);

// The array or object under key, a new empty one attached where there is
// none of that type. ctx NULL for an edit outside a handler; in one,
// attaching changes the state.
json_object *fw_array_of(fw_ctx *ctx, json_object *o, const char *key);
json_object *fw_object_of(fw_ctx *ctx, json_object *o, const char *key);

// Decimal or 0x hex, no sign; false for anything else.
bool fw_parse_u64(const char *s, uint64_t *out);

// Capacity in MB of the group's virtual drives, and the end in sectors of
// the space their blocks take on each drive.
uint64_t fw_rg_used_mb(json_object *ctrl, int64_t rg);
uint64_t fw_rg_used_end(json_object *ctrl, int64_t rg);

// A drive leaves its group: free and good again, without the group in its
// own record.
void fw_release_member(fw_ctx *ctx, json_object *d);

#endif

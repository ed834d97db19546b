// Settings, tasks and deletion of virtual drives, and the RAID-group
// replies of the firmware model.
#ifndef CORVEX_SIM_FW_ARRAY_H
#define CORVEX_SIM_FW_ARRAY_H

#include <stddef.h>
#include <stdint.h>

#include "sim/sim_fw.h"

struct json_object;

extern const fw_handler_row fw_vd_set_rows[];
extern const size_t fw_vd_set_rows_num;
extern const fw_handler_row fw_rg_rows[];
extern const size_t fw_rg_rows_num;

// Brings the consistency checks and sanitizes of every virtual drive to the
// state's clock: progress, minutes left, completion.
void sim_array_tick(json_object *state);

// Sets one field of RAID group `rg` of controller `ctrl`. Keys: "name"
// (text), "blocks" (that many generated block-map entries, used instead of
// the map made from the virtual drives), any other a number of the group
// (decimal or 0x hex). 0, or -1 for a bad controller, group, key or value.
int sim_rg_set(json_object *state, int ctrl, int rg, const char *key, const char *value);

#endif

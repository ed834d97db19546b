// Virtual drives and RAID groups of the firmware model.
#ifndef CORVEX_SIM_FW_VD_H
#define CORVEX_SIM_FW_VD_H

#include <stddef.h>

#include "sim/sim_fw.h"

struct json_object;

extern const fw_handler_row fw_vd_rows[];
extern const size_t fw_vd_rows_num;

// Sets one field of virtual drive `vd` of controller `ctrl`, adding the
// drive with plain values when it is not there. Keys: "name" (text),
// "blocks" and "inconsistent" (that many generated entries),
// "sanitize.<field>" and "ccheck.<field>" (the task records),
// "block.<field>" and "stripe.<field>" (the first block or stripe),
// "reported_id" (the id the record shows, when not its own), any other a
// number of the drive (decimal or 0x hex; 0xffffffffffffffff is all ones).
// A NULL key only adds the drive. 0, or -1 for a bad controller, key or value.
int sim_vd_set(json_object *state, int ctrl, int vd, const char *key, const char *value);

#endif

// Fault injection and the journal of the firmware model.
#ifndef CORVEX_SIM_SIM_FW_JOURNAL_H
#define CORVEX_SIM_SIM_FW_JOURNAL_H

#include <stdint.h>

#include "sim/sim_fw_decode.h"

struct json_object;

// The first fault of the state for this code, held for the caller
// (json_object_put); *consumed when taking it changed the state (a one-shot
// fault removed, or an `after` count run down). NULL without one.
json_object *fw_take_fault(json_object *st, uint16_t code, bool *consumed);

// One journal line for a decoded (or refused) request, numbered by the
// state's "seq".
void fw_journal(const char *root, json_object *st, const fw_decoded &d, int ctrl, int pf, uint32_t status, int err);

#endif

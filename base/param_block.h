// The parameter block that every request carries and the drive address at
// its start, shared by the command model, the access layer and the commands.
#ifndef CORVEX_BASE_PARAM_BLOCK_H
#define CORVEX_BASE_PARAM_BLOCK_H

#include <stddef.h>
#include <stdint.h>

// Size of a parameter block kept out of line, the largest a request carries.
#define LIB_PARAM_BLOCK_LEN 4096u

// A drive address; the layout of the first four parameter bytes of a
// request on a drive.
struct enc_slot {
  uint16_t enc_id;
  uint16_t slot_id;
};
static_assert(sizeof(enc_slot) == 4 && offsetof(enc_slot, slot_id) == 2, "enc_slot layout");

#endif

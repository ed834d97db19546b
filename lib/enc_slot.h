// Drive address used by drive lists and drive-addressed requests and
// replies: the same layout as the first four parameter bytes of a request
// that addresses a drive.
#ifndef CORVEX_LIB_ENC_SLOT_H
#define CORVEX_LIB_ENC_SLOT_H

#include <stddef.h>
#include <stdint.h>

struct enc_slot {
  uint16_t enc_id;
  uint16_t slot_id;
};
static_assert(sizeof(enc_slot) == 4 && offsetof(enc_slot, enc_id) == 0 &&
                  offsetof(enc_slot, slot_id) == 2,
              "enc_slot is on the wire");

#endif

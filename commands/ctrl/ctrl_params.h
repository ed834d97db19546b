// Store functions of controller parameter rows shared by several tables.
#ifndef CORVEX_COMMANDS_CTRL_CTRL_PARAMS_H
#define CORVEX_COMMANDS_CTRL_CTRL_PARAMS_H

#include <stdint.h>

#include "commands/cmd_store.h"

// Patrol-read and consistency-check blocks: byte 0 tells stop (0), start (1)
// or set (2), byte 8 masks the rows typed (bit 0 period, bit 1 rate, bit 2
// drivenum or repair, bit 3 delay).
#define CTRL_BGTASK_START 1
#define CTRL_BGTASK_SET 2

// Byte 3 of a consistency-check block: 0 repairs, 1 does not.
inline constexpr struct param_attr ctrl_attr_ccheck_repair[] = {{"off", 1}, {"on", 0}};

template <uint8_t Op, uint8_t Bit, bool Last, cmd_read_fn Read>
int ctrl_bgtask_store(struct cli_param *row, void *block) {
  static_cast<uint8_t *>(block)[0] = Op;
  return cmd_store_masked<8, Bit, Last, false, Read>(row, block);
}

#endif

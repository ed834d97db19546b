// Store functions shared by the custom parameter rows of the command tables.
//
// Many set commands keep a mask of the rows the user typed in their
// parameter block, and refuse the command when none was typed; the templates
// below give each such row its store function from a reader and the place of
// the mask.
#ifndef CORVEX_COMMANDS_CMD_STORE_H
#define CORVEX_COMMANDS_CMD_STORE_H

#include <stdint.h>

#include "base/result.h"
#include "cli/cli_types.h"

// Reads a row's value text into a number; 0 or a result code.
typedef int (*cmd_read_fn)(struct cli_param *row, uint64_t *out);

int cmd_read_choice(struct cli_param *row, uint64_t *out);    // a word of attr
int cmd_read_u8(struct cli_param *row, uint64_t *out);        // decimal 0..255
int cmd_read_period(struct cli_param *row, uint64_t *out);    // 1..60 when typed
int cmd_read_drivenum(struct cli_param *row, uint64_t *out);  // 0..255 when typed
int cmd_read_delay(struct cli_param *row, uint64_t *out);     // 1..24 when typed
// "default" (any case) is all ones; otherwise decimal below 4294967295.
int cmd_read_u32_or_default(struct cli_param *row, uint64_t *out);
// A typed word of attr; an untyped row stores its default text as a number.
int cmd_read_choice_or_number(struct cli_param *row, uint64_t *out);

// Writes the low width bytes of value at block + offset, little-endian.
void cmd_store_le(void *block, int32_t offset, int32_t width, uint64_t value);

// Stores a row through a reader into its offset and width.
template <cmd_read_fn Read>
int cmd_store_value(struct cli_param *row, void *block) {
  uint64_t value = 0;
  int rc = Read(row, &value);
  if (rc != 0) return rc;
  cmd_store_le(block, row->offset, row->width, value);
  return 0;
}

// Row of a command with a given-mask byte at MaskOff: a typed row sets Bit.
// TypedOnly rows leave the block alone when not typed. The Last row of the
// command refuses the command when no row was typed, so nothing is sent.
template <int32_t MaskOff, uint8_t Bit, bool Last, bool TypedOnly, cmd_read_fn Read>
int cmd_store_masked(struct cli_param *row, void *block) {
  uint8_t *b = static_cast<uint8_t *>(block);
  if (!TypedOnly || row->given) {
    int rc = cmd_store_value<Read>(row, block);
    if (rc != 0) return rc;
    if (row->given) b[MaskOff] |= Bit;
  }
  if (Last && !row->given && b[MaskOff] == 0) return CLI_ERR_NO_PARAM;
  return 0;
}

#endif

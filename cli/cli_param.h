// Parameter rows of the commands: attaching tables, matching the command
// words, defaults, the store functions of the kinds and the value parsers
// that custom rows and handlers use.
#ifndef CORVEX_CLI_PARAM_H
#define CORVEX_CLI_PARAM_H

#include <stddef.h>
#include <stdint.h>

#include "base/param_block.h"
#include "cli/cli_types.h"

// Longest command word looked at; a longer one is refused with -65558.
#define PARAM_MAX_WORD 2048
// Hidden rows that give a shared handler its caller; never typed.
#define PARAM_IMPLICIT_NAME "command_implicit_defaults"
#define PARAM_NOPROMPT_NAME "noprompt"
#define PARAM_DEFAULT_NAME "default"
#define PARAM_RAID_NAME "raid"

// Public row "channel=pf0|pf1"; its offset is that of cli_root::channel, so
// the dispatcher stores it with the run record as the block.
extern struct cli_param cli_public_param;

// Appends the n rows of table to the list *head (counted in *count), sets
// each row's store function by its kind (custom rows keep theirs).
// 0; -12 table NULL with n > 0; -3 unknown kind; -22 bad arguments or more
// than 255 rows in the list.
int param_attach_table(uint8_t *count, struct cli_param **head,
                       struct cli_param *table, uint32_t n);

// Matches words[0..word_num) to the rows. 0, -65539 (row list absent,
// unmatched or repeated word), -65540 (required row not given), -65558
// (word over PARAM_MAX_WORD). Hidden command_implicit_defaults rows match
// nothing; a noprompt row takes only the bare word "noprompt".
int param_match_args(struct cli_param *rows, uint32_t row_num, int word_num, char **words);

// A row without value takes its default text: 0; -14 with neither.
// value then points at the default, which is read-only: never write
// through a row's value, work on a copy.
int param_apply_default(struct cli_param *row);

// First row of that name among the first row_num of the list, or NULL.
struct cli_param *param_find(const char *name, struct cli_param *rows, uint32_t row_num);

// Value of the row's text among its attr words (any case): >= 0, or -12
// (no attr or no value), -65541 (no match).
int64_t param_lookup_attr(const struct cli_param *row);

// Store functions of kinds 0 to 8 (the block starts zeroed).
int param_store_str(struct cli_param *row, void *block);
int param_store_i64(struct cli_param *row, void *block);
int param_store_u32(struct cli_param *row, void *block);
int param_store_u8(struct cli_param *row, void *block);
int param_store_u16(struct cli_param *row, void *block);
int param_store_hex_u64(struct cli_param *row, void *block);
int param_store_enum_u32(struct cli_param *row, void *block);
int param_store_enum_u8(struct cli_param *row, void *block);
int param_store_enum_u16(struct cli_param *row, void *block);

// Digits only: 0..9223372036854775807; -65541 not digits, -65558 20 or
// more digits, -65545 above the maximum.
int64_t param_parse_i64(const char *text);

enum param_num_kind {
  PARAM_NUM_S8 = 0,
  PARAM_NUM_U8 = 1,
  PARAM_NUM_S16 = 2,
  PARAM_NUM_U16 = 3,
  PARAM_NUM_S32 = 4,
  PARAM_NUM_U32 = 5,
};
// Reads len characters of text as a number of that kind and writes it in
// the kind's width (1, 2 or 4 bytes) to out. 0; -65555 (absent text, len
// 0, absent out, unknown kind), -65558 (len over 20), -65541 (malformed),
// -65545 (out of the kind's range).
int param_parse_num(const char *text, uint32_t len, int kind, void *out);

// The row's value as "enc:slot,enc:slot,..." (at most 80 pairs) into
// list[0..max); the count into *count. 0; -22 malformed or too many; -1 a
// number that is not decimal; -65545 a number above 65535.
int param_parse_enc_slot_list(const struct cli_param *row, struct enc_slot *list,
                              uint32_t max, uint8_t *count);
// The row's value as "id,id,..." (at most 80 ids) into ids[0..max); the
// count into *count. 0; -22 malformed or too many; -65545 an id above 65535.
int param_parse_did_list(const struct cli_param *row, uint16_t *ids, uint32_t max,
                         uint8_t *count);

struct param_range {
  int64_t min;
  int64_t max;
};
// The row's value as an unsigned decimal; range-checked only when given.
// 0; -22 min > max or no text; -65541 not digits; -65545 out of range.
int param_parse_bounded(const struct cli_param *row, struct param_range range, int64_t *out);
// Fixed ranges: period 1..60 (8-bit), delay 1..24 (32-bit), drivenum
// 0..255 (8-bit). On failure *out is 0.
int param_parse_period(const struct cli_param *row, uint8_t *out);
int param_parse_delay(const struct cli_param *row, uint32_t *out);
int param_parse_drivenum(const struct cli_param *row, uint8_t *out);

// Custom store function of size rows: "max_left" stores all ones, else a
// number with an optional unit (mb, m, gb, g, tb, t; MB without) stored as
// 64-bit MB at the row's offset. 0; -65541 malformed, -65558 number over 20
// characters, -65545 too large.
#define PARAM_CAPACITY_MAX_LEFT UINT64_MAX
int param_parse_capacity(struct cli_param *row, void *block);

// Copies the named row's text (its default when not given) without
// terminator into dest, which must be longer than the text. 0; -65555
// (NULL argument, no such row), -65540 (no value and no default), -65558
// (text too long).
int param_copy_value(struct cli_major_node *node, const char *name, char *dest, size_t size);
int param_copy_value(struct cli_minor_node *node, const char *name, char *dest, size_t size);

// Whether a row's bytes lie within a parameter block of block_len bytes
// (kinds of fixed size by their size, strings and custom rows by width).
inline bool cmd_param_row_fits(const struct cli_param *row, uint32_t block_len) {
  if (row == nullptr) return false;
  // A custom row without a store function writes nothing.
  if (row->op_type == PARAM_OP_CUSTOM && row->parse == nullptr) return true;
  int64_t width = row->width;
  switch (row->op_type) {
    case PARAM_OP_UINT8:
    case PARAM_OP_ENUM8:
      width = 1;
      break;
    case PARAM_OP_UINT16:
    case PARAM_OP_ENUM16:
      width = 2;
      break;
    case PARAM_OP_UINT32:
    case PARAM_OP_ENUM32:
      width = 4;
      break;
    case PARAM_OP_INT64:
    case PARAM_OP_HEX64:
      width = 8;
      break;
    default:
      break;
  }
  if (row->offset < 0 || width < 0) return false;
  return static_cast<int64_t>(row->offset) + width <= static_cast<int64_t>(block_len);
}

#endif

// Readers of the custom parameter rows.
#include "commands/cmd_store.h"

#include <string.h>

#include "base/result.h"
#include "cli/cli_param.h"
#include "cli/cli_util.h"

// A negative lookup means the typed word is not in the row's choice list. For example, "ahead" in
// the rcache list yields 1.
int cmd_read_choice(struct cli_param *row, uint64_t *out) {
  int64_t v = param_lookup_attr(row);
  if (v < 0) return CLI_ERR_PARAM_MISMATCH;
  *out = static_cast<uint64_t>(v);
  return 0;
}

// Unsigned kinds only; the parser writes in the kind's own width.
static int cmd_read_num(struct cli_param *row, int kind, uint64_t *out) {
  // A missing value is parsed as empty text, and at most 64 characters are measured.
  const char *text = row->value != nullptr ? row->value : "";
  uint32_t len = static_cast<uint32_t>(strnlen(text, 64));
  int rc;
  // Each kind gets a variable of its own width because the parser writes exactly that many bytes.
  // Every other kind, signed ones included, is read as U32.
  if (kind == PARAM_NUM_U8) {
    uint8_t v = 0;
    rc = param_parse_num(text, len, kind, &v);
    *out = v;
  } else if (kind == PARAM_NUM_U16) {
    uint16_t v = 0;
    rc = param_parse_num(text, len, kind, &v);
    *out = v;
  } else {
    uint32_t v = 0;
    rc = param_parse_num(text, len, PARAM_NUM_U32, &v);
    *out = v;
  }
  return rc;
}

int cmd_read_u8(struct cli_param *row, uint64_t *out) {
  return cmd_read_num(row, PARAM_NUM_U8, out);
}

// out is written even when the parse fails; callers check rc before using it.
int cmd_read_period(struct cli_param *row, uint64_t *out) {
  uint8_t v = 0;
  int rc = param_parse_period(row, &v);
  *out = v;
  return rc;
}

int cmd_read_drivenum(struct cli_param *row, uint64_t *out) {
  uint8_t v = 0;
  int rc = param_parse_drivenum(row, &v);
  *out = v;
  return rc;
}

int cmd_read_delay(struct cli_param *row, uint64_t *out) {
  uint32_t v = 0;
  int rc = param_parse_delay(row, &v);
  *out = v;
  return rc;
}

int cmd_read_u32_or_default(struct cli_param *row, uint64_t *out) {
  if (row->value == nullptr) return CLI_ERR_PARAM_MISMATCH;
  // Lowercasing rewrites the row's own text, so the "default" match is case-insensitive.
  util_str_tolower(row->value);
  if (strcmp(row->value, "default") == 0) {
    *out = 0xFFFFFFFFu;
    return 0;
  }
  int rc = cmd_read_num(row, PARAM_NUM_U32, out);
  if (rc != 0) return rc;
  // All ones is how the controller is told "default".
  if (*out == 0xFFFFFFFFu) return CLI_ERR_OUT_OF_RANGE;
  return 0;
}

int cmd_read_choice_or_number(struct cli_param *row, uint64_t *out) {
  if (row->given) return cmd_read_choice(row, out);
  return cmd_read_num(row, PARAM_NUM_U32, out);
}

// Bytes go low first and the width is capped at 8. For example, value 0x0102 with width 2 at
// offset 8 gives b[8]=0x02 and b[9]=0x01, and width 0 writes nothing.
void cmd_store_le(void *block, int32_t offset, int32_t width, uint64_t value) {
  uint8_t *b = static_cast<uint8_t *>(block) + offset;
  for (int32_t i = 0; i < width && i < 8; i++) b[i] = static_cast<uint8_t>(value >> (8 * i));
}

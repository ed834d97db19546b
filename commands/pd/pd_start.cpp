// The drive's start verb: cx:ex:sx start patrolread, sanitize, erase.
#include <string.h>

#include "base/diag.h"
#include "base/result.h"
#include "cli/cli_model.h"
#include "commands/cmd_store.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/pd/pd_cmds.h"

// Delay in hours at offset 12 (0 unless typed), and the start operation at 8.
static int pd_start_patrolread_parse_delay(struct cli_param *row, void *block) {
  int rc = cmd_store_value<cmd_read_delay>(row, block);
  if (rc != 0) return rc;
  // The operation byte is set only after the delay was stored, so a delay that fails to parse
  // returns its error and leaves offset 8 untouched.
  static_cast<uint8_t *>(block)[8] = 1;
  return 0;
}

// Erase pattern written as bits, the last character being bit 0.
static int pd_start_erase_parse_bitstring(struct cli_param *row, void *block) {
  // A missing value is read as an empty string, which passes the loop and stores pattern 0.
  const char *text = row->value != nullptr ? row->value : "";
  size_t len = strlen(text);
  uint8_t pattern = 0;
  for (size_t i = 0; i < len; i++) {
    // Reading from the end makes index i the bit number: "11100000" sets bits 5, 6 and 7, giving
    // 0xE0, and "11110000" gives 0xF0.
    char c = text[len - 1 - i];
    // Every character is checked, so a stray character anywhere is rejected, while extra leading 0
    // and 1 characters beyond the eighth are dropped.
    if (c != '0' && c != '1') {
      diag(0, "This string is not binary 0&1\n");
      return CLI_ERR_PARAM_MISMATCH;
    }
    // Only the last eight characters are bits of the byte.
    if (c == '1' && i < 8) pattern = static_cast<uint8_t>(pattern | (1u << i));
  }
  // One byte at the row's own offset, so the same parser serves pa at 10 and pb at 11.
  cmd_store_le(block, row->offset, 1, pattern);
  return 0;
}

// The chosen value, 1 to 3, is stored as one byte at offset 8 of the sanitize block.
static constexpr struct param_attr pd_start_sanitize_mode_attr[] = {
    {"overwrite", 1}, {"blockerase", 2}, {"cryptoerase", 3}};

static struct cli_param pd_start_patrolread_params[] = {
    row_custom("delay", pd_start_patrolread_parse_delay, 4, 12, "0"),
};
static struct cli_param pd_start_sanitize_params[] = {
    row_enum("mode", PARAM_OP_ENUM8, 8, pd_start_sanitize_mode_attr, CMD_REQUIRED),
};
// The erase block holds the operation at 8, fixed to "on" by the hidden row, the mode at 9 and the
// two patterns at 10 and 11.
static struct cli_param pd_start_erase_params[] = {
    row_enum("mode", PARAM_OP_ENUM8, 9, cmd_attr_erase_mode, CMD_REQUIRED),
    row_custom("pa", pd_start_erase_parse_bitstring, 1, 10, "11100000"),
    row_custom("pb", pd_start_erase_parse_bitstring, 1, 11, "11110000"),
    row_hidden(PARAM_OP_ENUM8, 8, cmd_attr_erase_op, "on"),
};
CMD_USAGE(pd_start_patrolread_help, "%s cx:ex:sx start patrolread [delay=x(h)]\n")
CMD_USAGE(pd_start_sanitize_help,
          "%s cx:ex:sx start sanitize mode={cryptoerase|overwrite|blockerase}\n")
CMD_USAGE(pd_start_erase_help,
          "%s cx:ex:sx start erase mode={simple|normal|thorough} [pa=11100000 pb=11110000]\n")

static const struct cli_minor_cmd pd_start_minors[] = {PD_START_ROWS(CMD_TABLE)};

static const struct cli_major_cmd pd_start_record = cmd_major("start", pd_start_minors);

// Builds the start node and its minors from the static record, which the tables above feed through
// PD_START_ROWS.
struct cli_major_node *pd_start_cmds(void) { return cli_create_major(&pd_start_record); }

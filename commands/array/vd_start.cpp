// The virtual drive's start verb: cx:vdx start sanitize, ccheck.
#include "cli/cli_model.h"
#include "commands/cmd_store.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/array/array_cmds.h"

// Delay in hours at offset 8 (0 unless typed), and the start operation at 4.
static int vd_start_ccheck_parse_delay(struct cli_param *row, void *block) {
  // Parses the delay and writes it at the row's offset in its width, four bytes at 8; a parse
  // failure returns its code at once.
  int rc = cmd_store_value<cmd_read_delay>(row, block);
  if (rc != 0) return rc;
  // This runs only after the delay was stored, so a rejected delay leaves byte 4 as it was and
  // nothing is sent.
  static_cast<uint8_t *>(block)[4] = 1;
  return 0;
}

// The mode word's value is stored in one byte at offset 5: simple 1, normal 3, thorough 9.
static struct cli_param vd_start_sanitize_params[] = {
    row_enum("mode", PARAM_OP_ENUM8, 5, cmd_attr_erase_mode, CMD_REQUIRED),
};
static struct cli_param vd_start_ccheck_params[] = {
    row_custom("delay", vd_start_ccheck_parse_delay, 4, 8, "0"),
};
CMD_USAGE(vd_start_sanitize_help, "%s cx:vdx start sanitize mode={simple|normal|thorough}\n")
CMD_USAGE(vd_start_ccheck_help, "%s cx:vdx start ccheck [delay=x(h)]\n")

static const struct cli_minor_cmd vd_start_minors[] = {VD_START_ROWS(CMD_TABLE)};

// The verb has no help or handler of its own; each noun brings its own.
static const struct cli_major_cmd vd_start_record = cmd_major("start", vd_start_minors);

struct cli_major_node *vd_start_cmds(void) { return cli_create_major(&vd_start_record); }

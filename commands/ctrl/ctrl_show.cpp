// The controller's show verb: cx show <noun>.
#include <string.h>
#include <strings.h>

#include "base/result.h"
#include "cli/cli_model.h"
#include "commands/cmd_store.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/ctrl/ctrl_cmds.h"

// "all" asks for every virtual drive, sent as 255; so 255 cannot name one.
static int ctrl_show_vdmerge_store_vd(struct cli_param *row, void *block) {
  // Starts at 255, so an absent value or the word all in any case sends 255. Any other value is
  // parsed as an 8-bit number.
  uint64_t vd = 255;
  if (row->value == nullptr || strcasecmp(row->value, "all") != 0) {
    int rc = cmd_read_u8(row, &vd);
    if (rc != 0) return rc;
    // vd=7 stores 7, but vd=255 is refused here instead of being sent.
    if (vd == 255) return CLI_ERR_OUT_OF_RANGE;
  }
  cmd_store_le(block, row->offset, row->width, vd);
  return 0;
}

// One byte at offset 0. Its default text all makes an untyped row ask for every drive.
static struct cli_param ctrl_show_vdmerge_params[] = {
    row_custom("vd", ctrl_show_vdmerge_store_vd, 1, 0, "all"),
};
CMD_USAGE(ctrl_show_vdmerge_help, "%s cx show vdmerge [vd=x|all]\n")

static const struct cli_minor_cmd ctrl_show_minors[] = {CTRL_SHOW_ROWS(CMD_TABLE)};

static const struct cli_major_cmd ctrl_show_record = cmd_major("show", ctrl_show_minors);

struct cli_major_node *ctrl_show_cmds(void) { return cli_create_major(&ctrl_show_record); }

// The drive's passthru verb: cx:ex:sx passthru scsi.
#include "cli/cli_model.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/pd/pd_cmds.h"

// Read by the handler by name. The default of file is the hidden text that
// tells the handler no file was given.
static struct cli_param pd_passthru_scsi_params[] = {
    row_text("type", CMD_REQUIRED),
    row_text("cdblen", CMD_REQUIRED),
    row_text("cdb", CMD_REQUIRED),
    row_text("data_len", "0"),
    row_text("file", CMD_IMPLICIT_ROW),
};
CMD_USAGE(pd_passthru_scsi_help,
          "%s cx:ex:sx passthru scsi type={read|write|set} cdblen=x cdb=0xy,0xy... "
          "[file=x data_len=x (B)]\n")

static const struct cli_minor_cmd pd_passthru_minors[] = {PD_PASSTHRU_ROWS(CMD_TABLE)};

static const struct cli_major_cmd pd_passthru_record = cmd_major("passthru", pd_passthru_minors);

struct cli_major_node *pd_passthru_cmds(void) { return cli_create_major(&pd_passthru_record); }

// The enclosure's show verb: cx:ex show phy.
#include "cli/cli_model.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/pd/pd_cmds.h"

static const struct cli_minor_cmd enc_show_minors[] = {ENC_SHOW_ROWS(CMD_TABLE)};

static const struct cli_major_cmd enc_show_record = cmd_major("show", enc_show_minors);

struct cli_major_node *enc_show_cmds(void) { return cli_create_major(&enc_show_record); }

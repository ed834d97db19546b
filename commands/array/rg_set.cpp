// The RAID group's set verb: cx:rgx set pdcache.
#include "cli/cli_model.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/array/array_cmds.h"

// The sw value is required; it is matched against cmd_attr_pdcache and stored as an 8-bit enum at
// byte 4 of the request block.
static struct cli_param rg_set_pdcache_params[] = {
    row_enum("sw", PARAM_OP_ENUM8, 4, cmd_attr_pdcache, CMD_REQUIRED),
};
CMD_USAGE(rg_set_pdcache_help, "%s cx:rgx set pdcache sw={on|off|default}\n")

static const struct cli_minor_cmd rg_set_minors[] = {RG_SET_ROWS(CMD_TABLE)};

static const struct cli_major_cmd rg_set_record = cmd_major("set", rg_set_minors);

// Builds the set node from the static record, whose minor rows come from RG_SET_ROWS.
struct cli_major_node *rg_set_cmds(void) { return cli_create_major(&rg_set_record); }

// The super-capacitor's show verb: cx:sc show supercap, selflearn.
#include "cli/cli_model.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/ctrl/ctrl_cmds.h"

// SCAP_SHOW_ROWS expanded through CMD_TABLE supplies the rows, so a noun is added in that list
// rather than here.
static const struct cli_minor_cmd scap_show_minors[] = {SCAP_SHOW_ROWS(CMD_TABLE)};

static const struct cli_major_cmd scap_show_record = cmd_major("show", scap_show_minors);

// Passes the static record to cli_create_major, which builds the verb's node.
struct cli_major_node *scap_show_cmds(void) { return cli_create_major(&scap_show_record); }

// Registration functions not built yet: their verb groups are missing.
#include "commands/commands.h"

// Every function here returns nullptr; cli_reg_table names each of them with its CLI type, so
// those entries yield no major node. The eleven ctrl functions match its CLI_TYPE_CTRL rows in
// order.
struct cli_major_node *ctrl_create_cmds(void) { return nullptr; }
struct cli_major_node *ctrl_set_cmds(void) { return nullptr; }
struct cli_major_node *ctrl_clear_cmds(void) { return nullptr; }
struct cli_major_node *ctrl_import_cmds(void) { return nullptr; }
struct cli_major_node *ctrl_reset_cmds(void) { return nullptr; }
struct cli_major_node *ctrl_update_cmds(void) { return nullptr; }
struct cli_major_node *ctrl_active_cmds(void) { return nullptr; }
struct cli_major_node *ctrl_show_cmds(void) { return nullptr; }
struct cli_major_node *ctrl_get_cmds(void) { return nullptr; }
struct cli_major_node *ctrl_start_cmds(void) { return nullptr; }
struct cli_major_node *ctrl_stop_cmds(void) { return nullptr; }
// rg_show_cmds and rg_set_cmds are both CLI_TYPE_RG rows of cli_reg_table.
struct cli_major_node *rg_show_cmds(void) { return nullptr; }
struct cli_major_node *rg_set_cmds(void) { return nullptr; }
// The seven CLI_TYPE_VD rows, in table order.
struct cli_major_node *vd_delete_cmds(void) { return nullptr; }
struct cli_major_node *vd_show_cmds(void) { return nullptr; }
struct cli_major_node *vd_set_cmds(void) { return nullptr; }
struct cli_major_node *vd_expand_cmds(void) { return nullptr; }
struct cli_major_node *vd_start_cmds(void) { return nullptr; }
struct cli_major_node *vd_stop_cmds(void) { return nullptr; }
struct cli_major_node *vd_clear_cmds(void) { return nullptr; }
// The only CLI_TYPE_ENCL row.
struct cli_major_node *enc_show_cmds(void) { return nullptr; }
// The eight CLI_TYPE_SLOT rows, in table order.
struct cli_major_node *pd_set_cmds(void) { return nullptr; }
struct cli_major_node *pd_active_cmds(void) { return nullptr; }
struct cli_major_node *pd_show_cmds(void) { return nullptr; }
struct cli_major_node *pd_start_cmds(void) { return nullptr; }
struct cli_major_node *pd_stop_cmds(void) { return nullptr; }
struct cli_major_node *pd_passthru_cmds(void) { return nullptr; }
struct cli_major_node *pd_update_cmds(void) { return nullptr; }
struct cli_major_node *pd_clear_cmds(void) { return nullptr; }
// The two CLI_TYPE_SCAP rows.
struct cli_major_node *scap_show_cmds(void) { return nullptr; }
struct cli_major_node *scap_set_cmds(void) { return nullptr; }
// The first of four CLI_TYPE_SYS rows; the other three are not among these functions.
struct cli_major_node *sys_show_cmds(void) { return nullptr; }

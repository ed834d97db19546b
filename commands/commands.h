// Registration functions of the command families and the table that main
// runs at start-up, in this order.
#ifndef CORVEX_COMMANDS_H
#define CORVEX_COMMANDS_H

#include "cli/cli_types.h"

// Size of cli_reg_table. It equals the number of registration functions declared below, which is
// 35.
#define CLI_REG_NUM 35

// Its length comes from CLI_REG_NUM, so the table and that number change together.
extern const struct cli_reg_entry cli_reg_table[CLI_REG_NUM];

// Each function returns the major node of one verb for one object family. The ctrl ones shown hand
// their file's static cli_major_cmd record, built from that verb's row list, to cli_create_major
// and return its result unchanged.
struct cli_major_node *ctrl_create_cmds(void);
struct cli_major_node *ctrl_set_cmds(void);
struct cli_major_node *ctrl_clear_cmds(void);
struct cli_major_node *ctrl_import_cmds(void);
struct cli_major_node *ctrl_reset_cmds(void);
struct cli_major_node *ctrl_update_cmds(void);
struct cli_major_node *ctrl_active_cmds(void);
struct cli_major_node *ctrl_show_cmds(void);
struct cli_major_node *ctrl_get_cmds(void);
struct cli_major_node *ctrl_start_cmds(void);
struct cli_major_node *ctrl_stop_cmds(void);
// The rg_, vd_, enc_, pd_, scap_ and sys_ families share this signature: no arguments, and a
// cli_major_node pointer back.
struct cli_major_node *rg_show_cmds(void);
struct cli_major_node *rg_set_cmds(void);
struct cli_major_node *vd_delete_cmds(void);
struct cli_major_node *vd_show_cmds(void);
struct cli_major_node *vd_set_cmds(void);
struct cli_major_node *vd_expand_cmds(void);
struct cli_major_node *vd_start_cmds(void);
struct cli_major_node *vd_stop_cmds(void);
struct cli_major_node *vd_clear_cmds(void);
struct cli_major_node *enc_show_cmds(void);
struct cli_major_node *pd_set_cmds(void);
struct cli_major_node *pd_active_cmds(void);
struct cli_major_node *pd_show_cmds(void);
struct cli_major_node *pd_start_cmds(void);
struct cli_major_node *pd_stop_cmds(void);
struct cli_major_node *pd_passthru_cmds(void);
struct cli_major_node *pd_update_cmds(void);
struct cli_major_node *pd_clear_cmds(void);
struct cli_major_node *scap_show_cmds(void);
struct cli_major_node *scap_set_cmds(void);
struct cli_major_node *sys_show_cmds(void);
struct cli_major_node *sys_opt_h_cmds(void);
struct cli_major_node *sys_opt_help_cmds(void);
struct cli_major_node *sys_help_cmds(void);

#endif

// The registration list of the command families, in the order main runs it.
#include "cli/cli_main.h"
#include "commands/commands.h"

// Pairs each registration function with its CLI type, with the rows of one type grouped together.
// The 35 initializers fill the table when CLI_REG_NUM is 35; a larger size leaves trailing rows
// zeroed, and a smaller one does not compile.
const struct cli_reg_entry cli_reg_table[CLI_REG_NUM] = {
    {ctrl_create_cmds, CLI_TYPE_CTRL},
    {ctrl_set_cmds, CLI_TYPE_CTRL},
    {ctrl_clear_cmds, CLI_TYPE_CTRL},
    {ctrl_import_cmds, CLI_TYPE_CTRL},
    {ctrl_reset_cmds, CLI_TYPE_CTRL},
    {ctrl_update_cmds, CLI_TYPE_CTRL},
    {ctrl_active_cmds, CLI_TYPE_CTRL},
    {ctrl_show_cmds, CLI_TYPE_CTRL},
    {ctrl_get_cmds, CLI_TYPE_CTRL},
    {ctrl_start_cmds, CLI_TYPE_CTRL},
    {ctrl_stop_cmds, CLI_TYPE_CTRL},
    {rg_show_cmds, CLI_TYPE_RG},
    {rg_set_cmds, CLI_TYPE_RG},
    {vd_delete_cmds, CLI_TYPE_VD},
    {vd_show_cmds, CLI_TYPE_VD},
    {vd_set_cmds, CLI_TYPE_VD},
    {vd_expand_cmds, CLI_TYPE_VD},
    {vd_start_cmds, CLI_TYPE_VD},
    {vd_stop_cmds, CLI_TYPE_VD},
    {vd_clear_cmds, CLI_TYPE_VD},
    {enc_show_cmds, CLI_TYPE_ENCL},
    {pd_set_cmds, CLI_TYPE_SLOT},
    {pd_active_cmds, CLI_TYPE_SLOT},
    {pd_show_cmds, CLI_TYPE_SLOT},
    {pd_start_cmds, CLI_TYPE_SLOT},
    {pd_stop_cmds, CLI_TYPE_SLOT},
    {pd_passthru_cmds, CLI_TYPE_SLOT},
    {pd_update_cmds, CLI_TYPE_SLOT},
    {pd_clear_cmds, CLI_TYPE_SLOT},
    {scap_show_cmds, CLI_TYPE_SCAP},
    {scap_set_cmds, CLI_TYPE_SCAP},
    {sys_show_cmds, CLI_TYPE_SYS},
    {sys_opt_h_cmds, CLI_TYPE_SYS},
    {sys_opt_help_cmds, CLI_TYPE_SYS},
    {sys_help_cmds, CLI_TYPE_SYS},
};

// Hands out the table itself, not a copy; a null count only skips reporting, and the reported
// count is CLI_REG_NUM even if trailing rows are zeroed.
const struct cli_reg_entry *cli_commands(size_t *count) {
  if (count != nullptr) *count = CLI_REG_NUM;
  return cli_reg_table;
}

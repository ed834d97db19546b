// Handlers of the enclosure and drive commands.
#ifndef CORVEX_COMMANDS_PD_CMDS_H
#define CORVEX_COMMANDS_PD_CMDS_H

#include "cli/cli_types.h"

// Enclosure commands (object cx:ex).
int enc_show_phy_exec(struct cli_minor_node *node, struct cli_type_node *type);

// Drive commands (object cx:ex:sx).
int pd_set_phy_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_set_phy_cfg_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_set_hspslot_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_set_pdcache_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_set_free_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_set_hotspare_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_set_jbod_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_set_boot_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_set_online_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_set_offline_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_set_led_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_active_fw_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_show_sanitize_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_show_erase_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_show_bst_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_show_smart_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_show_pdcache_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_show_patrolread_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_show_phyerror_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_show_driveerror_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_show_iocnt_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_start_patrolread_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_start_sanitize_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_start_erase_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_stop_patrolread_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_stop_erase_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_passthru_scsi_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_update_fw_exec(struct cli_minor_node *node, struct cli_type_node *type);
int pd_clear_phyerror_exec(struct cli_minor_node *node, struct cli_type_node *type);

int pd_set_phy_print(struct cli_minor_node *node);

// Verbs that run without a noun.
int pd_show_exec(struct cli_major_node *node, struct cli_type_node *type);
int pd_show_print(struct cli_major_node *node);
int pd_show_json(struct cli_major_node *node);

#endif

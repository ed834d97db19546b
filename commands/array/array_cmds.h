// Handlers of the RAID-group and virtual-drive commands.
#ifndef CORVEX_COMMANDS_ARRAY_CMDS_H
#define CORVEX_COMMANDS_ARRAY_CMDS_H

#include "cli/cli_types.h"

// RAID-group commands (object cx:rgx); pdarray serves virtual drives too.
int rg_set_pdcache_exec(struct cli_minor_node *node, struct cli_type_node *type);
int rgvd_show_pdarray_exec(struct cli_minor_node *node, struct cli_type_node *type);

// Virtual-drive commands (object cx:vdx); set attr serves wcache, rcache, name and access.
int vd_delete_pinnedcache_exec(struct cli_minor_node *node, struct cli_type_node *type);
int vd_show_ccheck_exec(struct cli_minor_node *node, struct cli_type_node *type);
int vd_show_ccheck_print(struct cli_minor_node *node);
int vd_show_inconsistent_exec(struct cli_minor_node *node, struct cli_type_node *type);
int vd_show_inconsistent_print(struct cli_minor_node *node);
int vd_show_sanitize_exec(struct cli_minor_node *node, struct cli_type_node *type);
int vd_show_sanitize_print(struct cli_minor_node *node);
int vd_show_sanitize_json(struct cli_minor_node *node);
int vd_set_attr_exec(struct cli_minor_node *node, struct cli_type_node *type);
int vd_set_boot_exec(struct cli_minor_node *node, struct cli_type_node *type);
int vd_set_pdcache_exec(struct cli_minor_node *node, struct cli_type_node *type);
int vd_start_sanitize_exec(struct cli_minor_node *node, struct cli_type_node *type);
int vd_start_ccheck_exec(struct cli_minor_node *node, struct cli_type_node *type);
int vd_stop_sanitize_exec(struct cli_minor_node *node, struct cli_type_node *type);
int vd_stop_ccheck_exec(struct cli_minor_node *node, struct cli_type_node *type);
int vd_clear_name_exec(struct cli_minor_node *node, struct cli_type_node *type);

// Verbs that run without a noun.
int rg_show_exec(struct cli_major_node *node, struct cli_type_node *type);
int vd_delete_exec(struct cli_major_node *node, struct cli_type_node *type);
int vd_show_exec(struct cli_major_node *node, struct cli_type_node *type);
int vd_show_print(struct cli_major_node *node);
int vd_show_json(struct cli_major_node *node);
int vd_expand_exec(struct cli_major_node *node, struct cli_type_node *type);

#endif

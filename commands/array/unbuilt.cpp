// Handlers of RAID-group and virtual-drive commands not built yet.
// Each one moves to the handler file of its command when that is built.
#include "commands/array/array_cmds.h"

#define UNBUILT_MINOR(fn) \
  int fn(struct cli_minor_node *, struct cli_type_node *) { return CLI_ERR(3); }
#define UNBUILT_MAJOR(fn) \
  int fn(struct cli_major_node *, struct cli_type_node *) { return CLI_ERR(3); }

UNBUILT_MINOR(rg_set_pdcache_exec)
UNBUILT_MINOR(rgvd_show_pdarray_exec)
UNBUILT_MINOR(vd_delete_pinnedcache_exec)
UNBUILT_MINOR(vd_set_attr_exec)
UNBUILT_MINOR(vd_set_boot_exec)
UNBUILT_MINOR(vd_set_pdcache_exec)
UNBUILT_MINOR(vd_start_sanitize_exec)
UNBUILT_MINOR(vd_start_ccheck_exec)
UNBUILT_MINOR(vd_stop_sanitize_exec)
UNBUILT_MINOR(vd_stop_ccheck_exec)
UNBUILT_MINOR(vd_clear_name_exec)
UNBUILT_MAJOR(rg_show_exec)
UNBUILT_MAJOR(vd_delete_exec)
UNBUILT_MAJOR(vd_expand_exec)

// Handlers of enclosure and drive commands not built yet.
// Each one moves to the handler file of its command when that is built.
#include "commands/pd/pd_cmds.h"

#define UNBUILT_MINOR(fn) \
  int fn(struct cli_minor_node *, struct cli_type_node *) { return CLI_ERR(3); }

UNBUILT_MINOR(enc_show_phy_exec)
UNBUILT_MINOR(pd_show_sanitize_exec)
UNBUILT_MINOR(pd_show_erase_exec)
UNBUILT_MINOR(pd_show_bst_exec)
UNBUILT_MINOR(pd_show_smart_exec)
UNBUILT_MINOR(pd_show_pdcache_exec)
UNBUILT_MINOR(pd_show_patrolread_exec)
UNBUILT_MINOR(pd_show_phyerror_exec)
UNBUILT_MINOR(pd_show_driveerror_exec)
UNBUILT_MINOR(pd_show_iocnt_exec)
UNBUILT_MINOR(pd_start_patrolread_exec)
UNBUILT_MINOR(pd_start_sanitize_exec)
UNBUILT_MINOR(pd_start_erase_exec)
UNBUILT_MINOR(pd_stop_patrolread_exec)
UNBUILT_MINOR(pd_stop_erase_exec)
UNBUILT_MINOR(pd_passthru_scsi_exec)
UNBUILT_MINOR(pd_update_fw_exec)

// The simulated controller: a host tree of real files under a root
// directory, a state file, and a firmware model that answers the SG_IO
// requests on the simulated device nodes.
#ifndef CORVEX_SIM_SIM_H
#define CORVEX_SIM_SIM_H

#include <stdint.h>

struct json_object;

#define SIM_STATE_FILE "state.json"
#define SIM_JOURNAL_FILE "journal.jsonl"

// Creates (or replaces) a root from a named fixture: "default", "drive_edges", "empty",
// "single", "nohost", "many". Returns 0 or -1 (message on stderr).
int sim_root_create(const char *root, const char *fixture);

// Creates the default root when it has no state file yet.
int sim_root_ensure(const char *root);

// Rewrites the host tree (sysfs, device nodes, directories) from the state.
int sim_sync_host(const char *root);

// Installs the simulated host: host paths under root, SG_IO answered here.
void sim_install(const char *root);

// State file of a root; the caller owns the object (json_object_put).
struct json_object *sim_state_load(const char *root);
int sim_state_save(const char *root, struct json_object *state);

// Fixture pieces, for tests and the control program.
struct json_object *sim_fixture(const char *name);
// Replaces the drives of controller `ctrl` with `count` generated drives in
// enclosure 1 (slots from 0).
int sim_set_drives(struct json_object *state, int ctrl, int count);

// Gives drives of controller 0 the awkward values of the "drive_edges"
// fixture (sim/fw_drive.cpp). 0, or -1 without 14 drives.
int sim_drive_edges(struct json_object *state);
// Control operations on a root.
int sim_advance_clock(const char *root, int64_t seconds);
int sim_reboot(const char *root);
// Adds a fault: code -1 matches every admin code. kind "status" (value: a
// controller status), "errno" (value: an errno), "reply" (what: "over_need",
// "beyond_page", or "unplug": the controller leaves the bus after answering).
// once: the fault is consumed by the first match.
int sim_add_fault(const char *root, int code, const char *kind, int64_t value, const char *what, bool once);
int sim_clear_faults(const char *root);

// Journal: one JSON object per decoded request, in order.
int sim_journal_clear(const char *root);
void sim_journal_append(const char *root, struct json_object *entry);

// Host disks of the state's "disks" array (sim/sim_disk.cpp): their nodes
// and sysfs pages, and the INQUIRY answered on a disk node.
int sim_sync_disks(const char *root, struct json_object *state);
int sim_disk_ioctl(const char *root, int fd, void *arg);

// Sets (or with value NULL removes) the state entry at a dotted path such as
// "controllers.0.status.fault_state"; array indexes are numbers, the index
// equal to the length appends. The value text is a number (decimal or 0x
// hexadecimal, up to 64 bits), JSON, or else taken as a string. The host
// tree is rewritten afterwards. 0 or -1 (message on stderr).
int sim_set_value(const char *root, const char *path, const char *value);

#endif

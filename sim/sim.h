// The simulated controller: a host tree of real files under a root
// directory, a state file, and a firmware model that answers the SG_IO
// requests on the simulated device nodes.
#ifndef CORVEX_SIM_SIM_H
#define CORVEX_SIM_SIM_H

#include <stddef.h>
#include <stdint.h>

struct json_object;

#define SIM_STATE_FILE "state.json"
#define SIM_JOURNAL_FILE "journal.jsonl"

// Creates (or replaces) a root from a named fixture: "default", "drive_edges", "smart", "empty",
// "single", "nohost", "many". Returns 0 or -1 (message on stderr).
int sim_root_create(const char *root, const char *fixture);

// Creates the default root when it has no state file yet.
int sim_root_ensure(const char *root);

// Rewrites the host tree (sysfs, device nodes, directories) from the state:
// the new tree is built beside the old one and swapped in by one rename
// (ROOT/sys and ROOT/dev lead through the link ROOT/.host), so a sync killed
// at any point leaves a whole tree.
int sim_sync_host(const char *root);

// Installs the simulated host: host paths under root, SG_IO answered here.
void sim_install(const char *root);

// State file of a root as saved; the caller owns the object
// (json_object_put). A save writes a unique temporary file beside it and
// renames it over, under the root's lock, so readers and parallel runs only
// ever see whole files.
struct json_object *sim_state_load(const char *root);
int sim_state_save(const char *root, struct json_object *state);

// A run's hold on a root. sim_run_enter takes the root's exclusive lock (a
// nested enter in the same process only counts); while held, the state is
// parsed once (sim_run_state, NULL when the root has none), a change is
// marked with sim_run_changed, and the outermost sim_run_leave saves a
// changed state once and unlocks. corvexcli-sim holds its root for the
// whole invocation; a request outside any hold takes one of its own.
// The journal's newest seq is merged into the state when it is loaded, so
// a run that changes nothing needs not write the state back.
int sim_run_enter(const char *root);
struct json_object *sim_run_state(void);
// The state for answering requests: the drives arrays of the controllers
// have their length but hold NULL for drives not read yet. A handler that
// reads the drives array whole gets it read in full before it runs;
// fw_write_list reads the entries it lists (sim_run_fill).
struct json_object *sim_run_state_partial(void);
void sim_run_fill(struct json_object *array, size_t first, size_t n);
// The text of element i of such an array while it is still unread.
bool sim_run_unread(struct json_object *array, size_t i, const char **text, size_t *len);
void sim_run_fill_all(void);
void sim_run_changed(void);
int sim_run_save(void);  // now, when changed; 0 or -1
int sim_run_leave(void);  // 0, or -1 when the save failed
// The same for a program's outermost hold when the program ends: the
// parsed state is not freed.
int sim_run_finish(void);
// Forgets the loaded state unsaved; the next sim_run_state reads the file.
void sim_run_discard(void);
// The held root's state becomes this object (its saved form).
void sim_run_replace_state(const char *root, struct json_object *state);
// The journal of the held root, opened once per hold; -1 without a hold.
int sim_run_journal_fd(void);

// Enters a hold for the scope.
class sim_hold {
 public:
  explicit sim_hold(const char *root) : ok_(sim_run_enter(root) == 0) {}
  ~sim_hold() {
    if (ok_) sim_run_leave();
  }
  sim_hold(const sim_hold &) = delete;
  sim_hold &operator=(const sim_hold &) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

// One command of the control program corvexsim (argv[0] its name, argv[1]
// the command, argv[2] the root): its exit status; usage and errors on
// standard error.
int sim_control(int argc, char **argv);

// Fixture pieces, for tests and the control program.
struct json_object *sim_fixture(const char *name);
// Replaces the drives of controller `ctrl` with `count` generated drives in
// enclosure 1 (slots from 0).
int sim_set_drives(struct json_object *state, int ctrl, int count);

// Gives drives of controller 0 the awkward values of the "drive_edges"
// fixture (sim/fw_drive.cpp). 0, or -1 without 14 drives.
int sim_drive_edges(struct json_object *state);
// Replaces list WHAT (vds, rgs, fncfg, boot, hspslot, pinned) of
// controller ctrl by count generated entries: 0 or -1.
int sim_fill_list(struct json_object *state, int ctrl, const char *what, int count);
// Gives drives of controller 0 the SATA models of the "smart" fixture
// (sim/fw_smart.cpp). 0, or -1 without 23 drives.
int sim_smart_drives(struct json_object *state);
// Control operations on a root.
int sim_advance_clock(const char *root, int64_t seconds);
int sim_reboot(const char *root);
// Adds a fault: code -1 matches every admin code. kind "status" (value: a
// controller status), "errno" (value: an errno), "reply" (what: "over_need",
// "beyond_page", or "unplug": the controller leaves the bus after answering).
// once: the fault is consumed by the first match.
int sim_add_fault(const char *root, int code, const char *kind, int64_t value, const char *what, bool once);
// The same, matching only after `after` matching requests went through
// (a fault in the middle of a transfer).
int sim_add_fault_after(const char *root, int code, const char *kind, int64_t value, const char *what, bool once,
                        int64_t after);
int sim_clear_faults(const char *root);

// Journal: one JSON object per decoded request, in order.
int sim_journal_clear(const char *root);
void sim_journal_append(const char *root, struct json_object *entry);

// Host disks of the state's "disks" array (sim/sim_disk.cpp): their nodes
// and sysfs pages under base/dev and base/sys, and the INQUIRY answered on a
// disk node.
int sim_sync_disks(const char *base, struct json_object *state);
int sim_disk_ioctl(const char *root, int fd, void *arg);

// Sets (or with value NULL removes) the state entry at a dotted path such as
// "controllers.0.status.fault_state"; array indexes are numbers, the index
// equal to the length appends. The value text is a number (decimal or 0x
// hexadecimal, up to 64 bits), JSON, or else taken as a string. The host
// tree is rewritten afterwards. 0 or -1 (message on stderr).
int sim_set_value(const char *root, const char *path, const char *value);

#endif

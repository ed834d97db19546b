// State of the simulated host and its controllers, kept in a json-c file
// under the root so that one invocation sees the changes of the last.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <json-c/json.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "sim/fw_array.h"
#include "sim/fw_util.h"
#include "sim/sim.h"
#include "vellumc/vellumc.h"

namespace {

// Joins root and name with one slash and nothing else: "/r" and "state" give "/r/state", and a
// root ending in a slash gives a double slash.
std::string path_in(const char *root, const char *name) { return std::string(root) + "/" + name; }

// Builds one PCI function entry; subsystem_device comes from the low four bits of host, so host 3
// gives 0x0a13, host 20 gives 0x0a14 and host -1 gives 0x0a1f.
json_object *new_function(const char *addr, int host, int device) {
  json_object *f = json_object_new_object();
  json_object_object_add(f, "addr", json_object_new_string(addr));
  json_object_object_add(f, "host", json_object_new_int(host));
  json_object_object_add(f, "vendor", json_object_new_int(CORVEX_PCI_VENDOR));
  json_object_object_add(f, "device", json_object_new_int(device));
  json_object_object_add(f, "subsystem_vendor", json_object_new_int(CORVEX_PCI_VENDOR));
  json_object_object_add(f, "subsystem_device", json_object_new_int(0x0a10 + (host & 0xf)));
  json_object_object_add(f, "can_queue", json_object_new_int(1024));
  return f;
}

// Takes ownership of functions, as json-c's object_add does, and gives every controller the same
// empty arrays and objects with boots at zero, so later code can look those keys up without
// creating them.
json_object *new_controller(json_object *functions) {
  json_object *c = json_object_new_object();
  json_object_object_add(c, "functions", functions);
  json_object_object_add(c, "enclosures", json_object_new_array());
  json_object_object_add(c, "drives", json_object_new_array());
  json_object_object_add(c, "settings", json_object_new_object());
  json_object_object_add(c, "pending", json_object_new_object());
  json_object_object_add(c, "boots", json_object_new_int(0));
  for (const char *k : {"raid_groups", "virtual_drives", "tasks", "files"})
    json_object_object_add(c, k, json_object_new_array());
  return c;
}

json_object *funcs(std::initializer_list<json_object *> list) {
  json_object *a = json_object_new_array();
  for (json_object *f : list) json_object_array_add(a, f);
  return a;
}

// Devices of other makers on the same bus, which discovery must skip.
json_object *other_pci(void) {
  // Each row carries only addr, vendor and device, with none of the host, subsystem or can_queue
  // fields that new_function adds.
  json_object *a = json_object_new_array();
  const struct {
    const char *addr;
    int vendor, device;
  } rows[] = {{"0000:00:00.0", 0x8086, 0x09a2}, {"0000:02:00.0", 0x15b3, 0x1017},
              {"0000:04:00.0", CORVEX_PCI_VENDOR, 0x2fff}};
  for (const auto &r : rows) {
    json_object *o = json_object_new_object();
    json_object_object_add(o, "addr", json_object_new_string(r.addr));
    json_object_object_add(o, "vendor", json_object_new_int(r.vendor));
    json_object_object_add(o, "device", json_object_new_int(r.device));
    json_object_array_add(a, o);
  }
  return a;
}

// The host's own boot disk (not behind a controller), with a partition and
// its device identification page in sysfs.
json_object *host_disks(void) {
  // A one-element array; the name and partition count are fixed.
  json_object *a = json_object_new_array();
  json_object *d = json_object_new_object();
  json_object_object_add(d, "name", json_object_new_string("sda"));
  json_object_object_add(d, "partitions", json_object_new_int(2));
  json_object_object_add(d, "vpd_pg83",
                         json_object_new_string("0083001801030010" "5000c500a1b2c3d4e5f6a7b8c9d0e1f2"
                                                "00000000"));
  json_object_array_add(a, d);
  return a;
}

// Takes ownership of controllers; every fixture starts with seq 0, an empty fault list and the
// clock at FW_CLOCK_EPOCH.
json_object *new_state(json_object *controllers) {
  json_object *s = json_object_new_object();
  json_object_object_add(s, "clock", json_object_new_int64(FW_CLOCK_EPOCH));
  json_object_object_add(s, "controllers", controllers);
  json_object_object_add(s, "other_pci", other_pci());
  json_object_object_add(s, "disks", host_disks());
  json_object_object_add(s, "faults", json_object_new_array());
  json_object_object_add(s, "seq", json_object_new_int(0));
  return s;
}

// Per-kind values copied as they stand into each drive built from it.
struct drive_kind {
  int intf, media, link, logical, physical;
  int64_t capacity;
  const char *model;
  const char *firmware;
};

// Interfaces and media mixed: SAS HDD, SATA SSD, NVMe SSD, SAS SSD, SATA HDD.
constexpr drive_kind kKinds[] = {
    {1, 0, 11, 512, 4096, 4000787030016LL, "HXS4000S12 SAS 4TB", "HX04"},
    {8, 1, 10, 512, 512, 960197124096LL, "QVS960T6 SATA SSD", "QV1.2"},
    {10, 1, 12, 4096, 4096, 3840755982336LL, "NVX3840 NVMe SSD", "NV2.0.1"},
    {1, 1, 11, 512, 512, 1600321314816LL, "HXE1600S12 SAS SSD", "HE07"},
    {8, 0, 10, 512, 4096, 8001563222016LL, "QHD8000T6 SATA 8TB", "QH5"},
};

// The kind cycles with i, so drive 7 gets kKinds[2]; sed is 1 for drives 3, 10, 17, 24, 31, 38 of
// the default 40. flags is 1 only for kinds with intf 1. slot and did both equal i, and enc is 1
// to match the single enclosure sim_set_drives makes.
json_object *new_drive(int i) {
  const drive_kind &k = kKinds[i % 5];
  json_object *d = json_object_new_object();
  auto add = [d](const char *key, int64_t v) { json_object_object_add(d, key, json_object_new_int64(v)); };
  add("enc", 1);
  add("slot", i);
  add("did", i);
  add("intf", k.intf);
  add("media", k.media);
  add("role", 1);
  add("state", 4);
  add("link_speed", k.link);
  add("logical_sector", k.logical);
  add("physical_sector", k.physical);
  add("capacity", k.capacity);
  json_object_object_add(d, "model", json_object_new_string(k.model));
  add("sed", i % 7 == 3 ? 1 : 0);
  add("dif", 0);
  add("spin", 1);
  json_object_object_add(d, "firmware", json_object_new_string(k.firmware));
  add("prefail", 0);
  add("flags", k.intf == 1 ? 1 : 0);
  return d;
}

// Returns a borrowed reference, or nullptr when there is no controllers key or ctrl is outside 0
// .. length - 1.
json_object *state_controller(json_object *state, int ctrl) {
  json_object *ctrls = json_object_object_get(state, "controllers");
  if (ctrls == nullptr || ctrl < 0 || static_cast<size_t>(ctrl) >= json_object_array_length(ctrls))
    return nullptr;
  return json_object_array_get_idx(ctrls, ctrl);
}

// Changes the state of a root under its lock; saved when change gives 0.
template <class F>
int with_state(const char *root, F change) {
  // The hold keeps the root locked from the read through the save, so no other program's change
  // lands in between.
  sim_hold hold(root);
  json_object *st = hold.ok() ? sim_run_state() : nullptr;
  if (st == nullptr) return -1;
  // A non-zero result skips sim_run_changed, so sim_run_save, which writes only when the changed
  // flag is set, writes nothing.
  int ret = change(st);
  if (ret == 0) {
    sim_run_changed();
    ret = sim_run_save();
  }
  return ret;
}

}  // namespace

// Returns a new state owned by the caller, or nullptr for an unknown name; a null name means
// "default".
json_object *sim_fixture(const char *name) {
  std::string n = name != nullptr ? name : "default";
  json_object *ctrls = json_object_new_array();
  if (n == "default") {
    // Host numbers differ from the controller order on purpose.
    json_object *c0 = new_controller(funcs({new_function("0000:03:00.0", 3, CORVEX_PCI_DEVICE0),
                                            new_function("0000:03:00.1", 4, CORVEX_PCI_DEVICE0)}));
    json_object *c1 = new_controller(funcs({new_function("0000:81:00.0", 1, CORVEX_PCI_DEVICE1)}));
    json_object_array_add(ctrls, c0);
    json_object_array_add(ctrls, c1);
    json_object *st = new_state(ctrls);
    // Only controller 0 gets drives (40); controller 1 keeps the empty array from new_controller.
    sim_set_drives(st, 0, 40);
    return st;
  }
  if (n == "drive_edges") {
    // The default controller with drives that hold awkward values.
    json_object_put(ctrls);
    json_object *st = sim_fixture("default");
    if (st != nullptr && sim_drive_edges(st) != 0) {
      json_object_put(st);
      return nullptr;
    }
    return st;
  }
  if (n == "smart") {
    // The default controller with SATA drives of models the attribute
    // database knows (sim_smart_drives in fw_smart.cpp).
    json_object_put(ctrls);
    json_object *st = sim_fixture("default");
    if (st != nullptr && sim_smart_drives(st) != 0) {
      json_object_put(st);
      return nullptr;
    }
    return st;
  }
  // No controllers at all, but still other_pci, the host disk and the other top-level keys.
  if (n == "empty") return new_state(ctrls);
  if (n == "single") {
    json_object_array_add(ctrls, new_controller(funcs({new_function("0000:03:00.0", 0, CORVEX_PCI_DEVICE0)})));
    return new_state(ctrls);
  }
  if (n == "nohost") {
    // The driver has bound no SCSI host to the function.
    json_object_array_add(ctrls, new_controller(funcs({new_function("0000:03:00.0", -1, CORVEX_PCI_DEVICE0)})));
    return new_state(ctrls);
  }
  if (n == "many") {
    // Eighteen single-function controllers, more than discovery looks at.
    for (int i = 0; i < 18; ++i) {
      char addr[16];
      // Addresses run from 0000:10:00.0 to 0000:21:00.0 and hosts from 20 to 37; the longest
      // address is 12 characters plus the NUL, within the 16-byte buffer.
      sprintf_s(addr, sizeof(addr), "0000:%02x:00.0", 0x10 + i);
      json_object_array_add(ctrls, new_controller(funcs({new_function(addr, 20 + i, CORVEX_PCI_DEVICE0)})));
    }
    return new_state(ctrls);
  }
  // Unknown names free the array so nothing leaks.
  json_object_put(ctrls);
  return nullptr;
}

// Replaces the drives and enclosures arrays whole; json-c frees the values they replace. A count
// of 0 leaves no enclosure, and any other count gives one enclosure with id 1 and as many slots as
// drives.
int sim_set_drives(json_object *state, int ctrl, int count) {
  json_object *c = state_controller(state, ctrl);
  if (c == nullptr || count < 0 || count > 65535) return -1;
  json_object *drives = json_object_new_array();
  for (int i = 0; i < count; ++i) json_object_array_add(drives, new_drive(i));
  json_object_object_add(c, "drives", drives);
  json_object *encl = json_object_new_array();
  if (count > 0) {
    json_object *e = json_object_new_object();
    json_object_object_add(e, "id", json_object_new_int(1));
    json_object_object_add(e, "slots", json_object_new_int(count));
    json_object_array_add(encl, e);
  }
  json_object_object_add(c, "enclosures", encl);
  return 0;
}

// Reads the file with json-c's own parser, outside any hold and without lazy drives. A parse that
// fails, or text that is not an object, gives nullptr; json_object_put on nullptr does nothing.
json_object *sim_state_load(const char *root) {
  if (root == nullptr) return nullptr;
  std::string p = path_in(root, SIM_STATE_FILE);
  json_object *st = json_object_from_file(p.c_str());
  if (st == nullptr || !json_object_is_type(st, json_type_object)) {
    json_object_put(st);
    return nullptr;
  }
  return st;
}

int sim_state_save(const char *root, json_object *state) {
  if (root == nullptr || state == nullptr) return -1;
  // When sim_run_save calls in, the root is already held, and this hold nests on it.
  sim_hold hold(root);
  if (!hold.ok()) return -1;
  // A name of its own beside the file, renamed over it: a reader never sees
  // half a file, and no other writer's temporary file is taken for ours.
  std::string p = path_in(root, SIM_STATE_FILE);
  std::string tmp = p + ".XXXXXX";
  // mkstemp replaces the X's in place, so tmp then names the file that was actually created.
  int fd = mkstemp(tmp.data());
  if (fd < 0) return -1;
  // The returned text belongs to state and stays valid until state changes or is freed.
  const char *text = json_object_to_json_string_ext(state, JSON_C_TO_STRING_PRETTY);
  size_t len = text != nullptr ? strlen(text) : 0;
  bool ok = text != nullptr;
  // Retries writes cut short by a signal; a write that returns 0 or fails ends the loop as a
  // failure.
  for (size_t done = 0; ok && done < len;) {
    ssize_t n = write(fd, text + done, len - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // mkstemp creates the file readable by its owner only; the mode is widened before the rename
  // makes it visible.
  ok = ok && fchmod(fd, 0644) == 0;
  // close runs even after a failed write, so the descriptor is never left open.
  ok = close(fd) == 0 && ok;
  ok = ok && rename(tmp.c_str(), p.c_str()) == 0;
  // On any failure the temporary file is removed and the old state file stays as it was.
  if (!ok) {
    unlink(tmp.c_str());
    return -1;
  }
  // Makes this object the held state (with a reference of its own) and clears the changed flag, so
  // leaving the hold does not write it a second time.
  sim_run_replace_state(root, state);
  return 0;
}

// The fixture is built before anything touches the disk, so an unknown name creates no directory.
// An existing directory is reused, and each step runs only when the one before it returned 0.
int sim_root_create(const char *root, const char *fixture) {
  json_object *st = sim_fixture(fixture);
  if (st == nullptr) {
    fprintf(stderr, "corvexsim: unknown fixture %s\n", fixture != nullptr ? fixture : "(null)");
    return -1;
  }
  if (mkdir(root, 0755) != 0 && errno != EEXIST) {
    json_object_put(st);
    fprintf(stderr, "corvexsim: cannot create %s: %s\n", root, strerror(errno));
    return -1;
  }
  sim_hold hold(root);
  int ret = hold.ok() ? sim_state_save(root, st) : -1;
  // The held state keeps its own reference from the save, so the caller's can go here.
  json_object_put(st);
  if (ret == 0) ret = sim_journal_clear(root);
  if (ret == 0) ret = sim_sync_host(root);
  return ret;
}

// Three outcomes: a state and a .host entry mean nothing to do; a state without .host only needs
// the host tree synced; no readable state creates the default fixture. The partial read keeps
// drive text unparsed. sim_root_create's own hold nests on this one, since both name the same
// root.
int sim_root_ensure(const char *root) {
  if (mkdir(root, 0755) != 0 && errno != EEXIST) return -1;
  sim_hold hold(root);
  if (!hold.ok()) return -1;
  // A state without a host tree is a creation that was cut short.
  struct stat sb;
  if (sim_run_state_partial() != nullptr && lstat(path_in(root, ".host").c_str(), &sb) == 0) return 0;
  if (sim_run_state_partial() != nullptr) return sim_sync_host(root);
  return sim_root_create(root, "default");
}

// seconds may be negative and moves the clock back. sim_array_tick is given the state whose clock
// has already moved.
int sim_advance_clock(const char *root, int64_t seconds) {
  return with_state(root, [seconds](json_object *st) {
    json_object_object_add(st, "clock", json_object_new_int64(fw_clock(st) + seconds));
    sim_array_tick(st);
    return 0;
  });
}

// For each controller, settings is created when missing, every pending entry is copied into it,
// pending is emptied, and boots goes up by one; a missing boots counts as 0, so it becomes 1.
int sim_reboot(const char *root) {
  return with_state(root, [](json_object *st) {
    json_object *ctrls = json_object_object_get(st, "controllers");
    for (size_t i = 0; ctrls != nullptr && i < json_object_array_length(ctrls); ++i) {
      json_object *c = json_object_array_get_idx(ctrls, i);
      json_object *settings = json_object_object_get(c, "settings");
      json_object *pending = json_object_object_get(c, "pending");
      if (settings == nullptr) {
        settings = json_object_new_object();
        json_object_object_add(c, "settings", settings);
      }
      // Settings that wait for a restart take effect.
      if (pending != nullptr) {
        json_object_object_foreach(pending, key, val) {
          json_object_object_add(settings, key, json_object_get(val));
        }
      }
      json_object_object_add(c, "pending", json_object_new_object());
      json_object_object_add(c, "boots", json_object_new_int64(fw_int(c, "boots", 0) + 1));
    }
    return 0;
  });
}

int sim_add_fault(const char *root, int code, const char *kind, int64_t value, const char *what, bool once) {
  // after 0 adds no "after" key to the fault.
  return sim_add_fault_after(root, code, kind, value, what, once, 0);
}

int sim_add_fault_after(const char *root, int code, const char *kind, int64_t value, const char *what, bool once,
                        int64_t after) {
  // Bad arguments are refused before the root is locked or read.
  if (kind == nullptr || after < 0) return -1;
  return with_state(root, [&](json_object *st) {
    json_object *faults = json_object_object_get(st, "faults");
    if (faults == nullptr) {
      faults = json_object_new_array();
      json_object_object_add(st, "faults", faults);
    }
    json_object *f = json_object_new_object();
    json_object_object_add(f, "code", json_object_new_int(code));
    json_object_object_add(f, "kind", json_object_new_string(kind));
    json_object_object_add(f, "value", json_object_new_int64(value));
    // what is stored only when given.
    if (what != nullptr) json_object_object_add(f, "what", json_object_new_string(what));
    json_object_object_add(f, "once", json_object_new_boolean(once));
    if (after > 0) json_object_object_add(f, "after", json_object_new_int64(after));
    json_object_array_add(faults, f);
    return 0;
  });
}

int sim_clear_faults(const char *root) {
  return with_state(root, [](json_object *st) {
    // The old array is replaced whole, and json-c frees it.
    json_object_object_add(st, "faults", json_object_new_array());
    return 0;
  });
}

int sim_journal_clear(const char *root) {
  sim_hold hold(root);
  if (!hold.ok()) return -1;
  // The newest seq moves into the state before the journal that holds it
  // goes, so sequence numbers never repeat.
  if (sim_run_state() != nullptr) {
    sim_run_changed();
    if (sim_run_save() != 0) return -1;
  }
  // Opening the journal creates it when it is missing, so a root that had no journal ends up with
  // an empty one; the descriptor stays open with the hold.
  int jfd = sim_run_journal_fd();
  return jfd >= 0 && ftruncate(jfd, 0) == 0 ? 0 : -1;
}

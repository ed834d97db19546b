// Long lists for tests: COUNT generated entries of one of a controller's
// lists, in place of what it held (corvexsim fill).
#include <json-c/json.h>
#include <string.h>

#include <string>

#include "sim/sim.h"

namespace {

// The upper bound on COUNT; sim_fill_list refuses any larger count with -1.
constexpr int kMaxFill = 20000;

void add_int(json_object *o, const char *key, int64_t v) { json_object_object_add(o, key, json_object_new_int64(v)); }

json_object *vd_entry(int i) {
  json_object *v = json_object_new_object();
  add_int(v, "id", i);
  json_object_object_add(v, "name", json_object_new_string(("vd" + std::to_string(i)).c_str()));
  // Drive i sits in group i % 64 with capacity 1024 * (i + 1): vd2 gets rg 2 and capacity 3072.
  add_int(v, "rg", i % 64);
  add_int(v, "state", 1);
  add_int(v, "type", 0);
  add_int(v, "strip_kb", 256);
  add_int(v, "capacity", 1024 * (i + 1));
  add_int(v, "sector_size", 512);
  add_int(v, "rcache", 0);
  add_int(v, "wcache", 2);
  add_int(v, "real_wcache", 2);
  add_int(v, "access", 0);
  add_int(v, "opt_valid", 0xAABB);
  return v;
}

json_object *rg_entry(int i) {
  json_object *g = json_object_new_object();
  add_int(g, "id", i);
  json_object_object_add(g, "name", json_object_new_string(("rg" + std::to_string(i)).c_str()));
  // Even-numbered groups are level 5 and odd-numbered ones level 1.
  add_int(g, "level", i % 2 == 0 ? 5 : 1);
  add_int(g, "status", 1);
  add_int(g, "member_num", 3);
  add_int(g, "capacity", 2048 * (i + 1));
  add_int(g, "free", 1024);
  return g;
}

json_object *fn_entry(int i) {
  json_object *f = json_object_new_object();
  add_int(f, "enc", 2);
  add_int(f, "slot", i);
  add_int(f, "role", 2);
  // Each run of four slots shares one group and one GUID: slots 4 to 7 get rg 1 and guid
  // 0x5a00000000000001.
  add_int(f, "rg", i / 4);
  add_int(f, "level", 5);
  add_int(f, "status", 1);
  add_int(f, "guid", static_cast<int64_t>(0x5a00000000000000ull | static_cast<uint64_t>(i / 4)));
  add_int(f, "vd_num", 1);
  add_int(f, "pd_num", 4);
  return f;
}

json_object *boot_entry(int i) {
  json_object *b = json_object_new_object();
  add_int(b, "id", i);
  add_int(b, "kind", i % 2);
  // Even entries use 0xffff for both enclosure and slot; odd entries name enclosure 1, slot i.
  add_int(b, "enc", i % 2 == 0 ? 0xffff : 1);
  add_int(b, "slot", i % 2 == 0 ? 0xffff : i);
  return b;
}

json_object *hsp_entry(int i) {
  json_object *s = json_object_new_object();
  add_int(s, "enc", 1);
  add_int(s, "slot", i);
  return s;
}

json_object *pinned_entry(int i) { return json_object_new_int64(i % 64); }

// Maps a command word to the controller key it replaces and to the maker of entry i.
struct list_kind {
  const char *word;
  const char *key;
  json_object *(*make)(int);
};

constexpr list_kind kinds[] = {
    {"vds", "virtual_drives", vd_entry}, {"rgs", "raid_groups", rg_entry},
    {"fncfg", "foreign_configs", fn_entry}, {"boot", "boot_drives", boot_entry}, {"hspslot", "hotspare_slots", hsp_entry},
    {"pinned", "pinned_cache", pinned_entry},
};

}  // namespace

int sim_fill_list(json_object *state, int ctrl, const char *what, int count) {
  json_object *ctrls = json_object_object_get(state, "controllers");
  // ctrl must index an existing controller, and count must lie within 0 to kMaxFill.
  if (ctrls == nullptr || what == nullptr || ctrl < 0 || static_cast<size_t>(ctrl) >= json_object_array_length(ctrls) ||
      count < 0 || count > kMaxFill)
    return -1;
  // An unknown word matches no row and gives -1 without touching the state.
  for (const list_kind &k : kinds) {
    if (strcmp(k.word, what) != 0) continue;
    json_object *list = json_object_new_array();
    for (int i = 0; i < count; ++i) json_object_array_add(list, k.make(i));
    // The new array takes the place of whatever the key held; COUNT 0 leaves an empty list.
    json_object_object_add(json_object_array_get_idx(ctrls, ctrl), k.key, list);
    return 0;
  }
  return -1;
}

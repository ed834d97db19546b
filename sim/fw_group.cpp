// Lookups and records shared by the virtual-drive and RAID-group handlers.
#include "sim/fw_group.h"

#include <errno.h>
#include <json-c/json.h>
#include <stdlib.h>

namespace {

constexpr int kRoleFree = 1, kStateUcfgGood = 4;

void attach(fw_ctx *ctx, json_object *o, const char *key, json_object *v) {
  if (ctx != nullptr) {
    fw_set(ctx, o, key, v);
  } else {
    json_object_object_add(o, key, v);
  }
}

}  // namespace

uint64_t fw_u64(json_object *o, const char *key, uint64_t dflt) {
  return static_cast<uint64_t>(fw_int(o, key, static_cast<int64_t>(dflt)));
}

json_object *fw_find_by(json_object *list, const char *key, int64_t v) {
  for (size_t i = 0; list != nullptr && i < json_object_array_length(list); ++i) {
    json_object *o = json_object_array_get_idx(list, i);
    if (fw_int(o, key, -1) == v) return o;
  }
  return nullptr;
}

json_object *fw_array_of(fw_ctx *ctx, json_object *o, const char *key) {
  json_object *a = nullptr;
  if (!json_object_object_get_ex(o, key, &a) || !json_object_is_type(a, json_type_array)) {
    a = json_object_new_array();
    attach(ctx, o, key, a);
  }
  return a;
}

json_object *fw_object_of(fw_ctx *ctx, json_object *o, const char *key) {
  json_object *v = nullptr;
  if (!json_object_object_get_ex(o, key, &v) || !json_object_is_type(v, json_type_object)) {
    v = json_object_new_object();
    attach(ctx, o, key, v);
  }
  return v;
}

bool fw_parse_u64(const char *s, uint64_t *out) {
  if (s == nullptr || *s == '\0' || *s == '-') return false;
  char *end = nullptr;
  errno = 0;
  unsigned long long v = strtoull(s, &end, 0);
  if (errno != 0 || *end != '\0') return false;
  *out = v;
  return true;
}

uint64_t fw_rg_used_mb(json_object *ctrl, int64_t rg) {
  uint64_t used = 0;
  json_object *vds = json_object_object_get(ctrl, "virtual_drives");
  for (size_t i = 0; vds != nullptr && i < json_object_array_length(vds); ++i) {
    json_object *v = json_object_array_get_idx(vds, i);
    if (fw_int(v, "rg", -1) == rg) used += fw_u64(v, "capacity", 0);
  }
  return used;
}

uint64_t fw_rg_used_end(json_object *ctrl, int64_t rg) {
  uint64_t end = 0;
  json_object *vds = json_object_object_get(ctrl, "virtual_drives");
  for (size_t i = 0; vds != nullptr && i < json_object_array_length(vds); ++i) {
    json_object *v = json_object_array_get_idx(vds, i);
    if (fw_int(v, "rg", -1) != rg) continue;
    json_object *blocks = json_object_object_get(v, "blocks");
    for (size_t b = 0; blocks != nullptr && b < json_object_array_length(blocks); ++b) {
      json_object *blk = json_object_array_get_idx(blocks, b);
      uint64_t e = fw_u64(blk, "start_lba", 0) + fw_u64(blk, "sectors", 0);
      if (e > end) end = e;
    }
  }
  return end;
}

void fw_release_member(fw_ctx *ctx, json_object *d) {
  fw_set_int(ctx, d, "role", kRoleFree);
  fw_set_int(ctx, d, "state", kStateUcfgGood);
  fw_unset(ctx, d, "rg_id");
  fw_unset(ctx, d, "rg_level");
  fw_unset(ctx, d, "rg_capacity");
}

// RAID groups of the firmware model: the group's record, its member drives
// page by page, and the drive-cache switch of every member. Replies are
// written at the byte offsets of the controller's records.
#include "sim/fw_array.h"

#include <json-c/json.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "sim/fw_group.h"

namespace {

constexpr uint32_t kStBadRgId = 1813;
constexpr uint32_t kStBadVdId = 1814;
constexpr uint32_t kStPdcacheSome = 2042;  // some members refused the setting
constexpr uint32_t kStPdcacheNone = 1946;  // the drive does not support it

constexpr int kIntfNvme = 10;

// Record of ADM_CMD_SHOW_RG_INFO.
constexpr size_t kRgVdIds = 8, kRgVdMax = 32, kRgBlockSize = 72, kRgAligned = 76, kRgVdNum = 78, kRgName = 80,
                 kRgTotal = 112, kRgFree = 120, kRgSgFree = 128, kRgSpareNum = 142, kRgTask = 143,
                 kRgMembers = 144, kRgMemberMax = 80, kRgSpares = 784, kRgSpareMax = 8, kRgFreeBlocks = 848,
                 kRgBlockNum = 849, kRgBlockType = 850, kRgBlocks = 856, kRgBlockMax = 36, kRgBlockLen = 32,
                 kRgDriveLen = 8;
// Entry of ADM_CMD_SHOW_MEMBER_DISKS.
constexpr size_t kMdItems = 64, kMdLen = 80;

json_object *groups(json_object *ctrl) { return json_object_object_get(ctrl, "raid_groups"); }

// The member drives of a group, in member order.
std::vector<json_object *> members_of(json_object *ctrl, json_object *rg) {
  // Drive ids with no matching entry in the controller's "drives" list are skipped. The result can
  // therefore be shorter than the group's id list, and later positions shift down.
  std::vector<json_object *> out;
  json_object *dids = json_object_object_get(rg, "drives");
  json_object *drives = json_object_object_get(ctrl, "drives");
  for (size_t i = 0; dids != nullptr && i < json_object_array_length(dids); ++i) {
    json_object *d = fw_find_by(drives, "did", json_object_get_int64(json_object_array_get_idx(dids, i)));
    if (d != nullptr) out.push_back(d);
  }
  return out;
}

// The group a request names: by its own id (kind 0) or through a virtual
// drive (kind 1); NULL with the status in *st.
json_object *group_of(fw_ctx *ctx, uint16_t id, uint8_t kind, uint32_t *st) {
  // For kind 1, a virtual drive without an "rg" field is looked up as group -1. A missing virtual
  // drive reports kStBadVdId, while a missing group reports kStBadRgId.
  int64_t rg_id = id;
  if (kind == 1) {
    json_object *v = fw_find_by(json_object_object_get(ctx->ctrl, "virtual_drives"), "id", id);
    if (v == nullptr) {
      *st = kStBadVdId;
      return nullptr;
    }
    rg_id = fw_int(v, "rg", -1);
  }
  json_object *rg = fw_find_by(groups(ctx->ctrl), "id", rg_id);
  *st = rg != nullptr ? FW_ST_OK : kStBadRgId;
  return rg;
}

// Writes one 8-byte drive entry: enclosure, slot and device id as 16-bit values, then the subgroup
// byte. A field the drive lacks is written as 0xffff.
void put_drive(uint8_t *o, size_t n, size_t at, json_object *d, uint64_t subgroup) {
  fw_put16(o, n, at, fw_u64(d, "enc", 0xffff));
  fw_put16(o, n, at + 2, fw_u64(d, "slot", 0xffff));
  fw_put16(o, n, at + 4, fw_u64(d, "did", 0xffff));
  fw_put8(o, n, at + 6, subgroup);
}

struct block {
  uint64_t mb, start, end, vd, used;
};

// The group's block map: the blocks of its virtual drives in drive order,
// and the space between and after them as free blocks.
std::vector<block> blocks_of(json_object *ctrl, json_object *rg) {
  std::vector<block> out;
  // A ready-made "blocks" array on the group, as written by sim_rg_set, is reported as it stands
  // and replaces the map derived below.
  json_object *fixed = json_object_object_get(rg, "blocks");
  if (fixed != nullptr && json_object_is_type(fixed, json_type_array)) {
    for (size_t i = 0; i < json_object_array_length(fixed); ++i) {
      json_object *b = json_object_array_get_idx(fixed, i);
      out.push_back({fw_u64(b, "capacity", 0), fw_u64(b, "start_lba", 0), fw_u64(b, "end_lba", 0),
                     fw_u64(b, "vd", 0xffff), fw_u64(b, "used", 0)});
    }
    return out;
  }
  int64_t id = fw_int(rg, "id", -1);
  // A "data_drives" value of zero counts as 1, so the divisions below never divide by zero.
  uint64_t data = std::max<uint64_t>(fw_u64(rg, "data_drives", 1), 1);
  uint64_t sector = fw_u64(rg, "sector_size", 512);
  // per_mb is the number of sectors in one MiB, so a bad sector size falls back to 512. With
  // FW_MIB as 1 MiB, 512-byte sectors give 2048.
  if (sector == 0 || sector > FW_MIB) sector = 512;
  const uint64_t per_mb = FW_MIB / sector;
  std::vector<block> used;
  json_object *vds = json_object_object_get(ctrl, "virtual_drives");
  for (size_t i = 0; vds != nullptr && i < json_object_array_length(vds); ++i) {
    json_object *v = json_object_array_get_idx(vds, i);
    if (fw_int(v, "rg", -1) != id) continue;
    json_object *bl = json_object_object_get(v, "blocks");
    for (size_t k = 0; bl != nullptr && k < json_object_array_length(bl); ++k) {
      json_object *b = json_object_array_get_idx(bl, k);
      uint64_t start = fw_u64(b, "start_lba", 0), sectors = fw_u64(b, "sectors", 0);
      // Each virtual-drive block ends at its start plus its sector count minus one, and is marked
      // used.
      used.push_back({fw_u64(b, "capacity", 0), start, start + sectors - 1, fw_u64(v, "id", 0xffff), 1});
    }
  }
  // The gap filling below assumes the used blocks are in ascending start order.
  std::sort(used.begin(), used.end(), [](const block &a, const block &b) { return a.start < b.start; });
  // The group capacity is in MB across all data drives, so it is split per drive and turned into
  // sectors. For example, 4096 MB over 2 data drives at 2048 sectors per MB gives an end of
  // 4194304.
  const uint64_t end = fw_u64(rg, "capacity", 0) / data * per_mb;
  uint64_t cursor = 0;
  for (const block &b : used) {
    // A gap becomes a free block whose MB is counted back across the data drives. In the example
    // above, a gap of 1048576 sectors is 1048576 / 2048 * 2 = 1024 MB.
    if (b.start > cursor) out.push_back({(b.start - cursor) / per_mb * data, cursor, b.start - 1, 0xffff, 0});
    out.push_back(b);
    // Taking the maximum keeps the cursor from moving back when blocks overlap.
    cursor = std::max(cursor, b.end + 1);
  }
  if (cursor < end) out.push_back({(end - cursor) / per_mb * data, cursor, end - 1, 0xffff, 0});
  return out;
}

// ADM_CMD_SHOW_RG_INFO: {16-bit group id, 2 zero bytes}. A count the state
// gives (member_num, spare_num, vd_num, block_num, free_block_num, free) replaces
// the counted one; the lists never run past their room.
uint32_t show_rg_info(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  // The reply must fit a whole page. The record's last block entry ends at 856 + 36 * 32 = 2008
  // bytes.
  if (r.kind != FW_KIND_READ || r.param_len != 4 || fw_get16(r.param, 2) != 0 || ctx->din == nullptr ||
      ctx->din_len < FW_PAGE)
    return FW_ST_INVALID;
  uint32_t st = 0;
  json_object *rg = group_of(ctx, fw_get16(r.param, 0), 0, &st);
  if (rg == nullptr) return st;
  uint8_t *o = ctx->din;
  const size_t n = ctx->din_len;
  json_object *ctrl = ctx->ctrl;
  const int64_t id = fw_int(rg, "id", 255);
  // Zero per-subgroup and subgroup counts are raised to 1, because both are used as divisors
  // below.
  const uint64_t per_sg = std::max<uint64_t>(fw_u64(rg, "pdpersg", 1), 1);
  const uint64_t sg_num = std::max<uint64_t>(fw_u64(rg, "sg_num", 1), 1);
  fw_put8(o, n, 0, id);
  fw_put8(o, n, 1, fw_u64(rg, "level", 0));
  fw_put8(o, n, 2, fw_u64(rg, "status", 1));
  fw_put8(o, n, 3, sg_num);
  fw_put8(o, n, 4, per_sg);
  std::vector<json_object *> members = members_of(ctrl, rg);
  fw_put8(o, n, 5, fw_u64(rg, "member_num", members.size()));
  fw_put8(o, n, 6, fw_u64(rg, "copyback", 1));
  fw_put8(o, n, 7, fw_u64(rg, "pdcache", 2));
  size_t vd_num = 0;
  json_object *vds = json_object_object_get(ctrl, "virtual_drives");
  for (size_t i = 0; vds != nullptr && i < json_object_array_length(vds); ++i) {
    json_object *v = json_object_array_get_idx(vds, i);
    if (fw_int(v, "rg", -1) != id) continue;
    // Only the first 32 virtual drive ids fit: offsets 8 to 70, just before the block size at 72.
    // Every matching drive is still counted in vd_num.
    if (vd_num < kRgVdMax) fw_put16(o, n, kRgVdIds + 2 * vd_num, fw_u64(v, "id", 0xffff));
    ++vd_num;
  }
  const uint64_t sector = fw_u64(rg, "sector_size", 512);
  fw_put32(o, n, kRgBlockSize, sector);
  fw_put16(o, n, kRgAligned, fw_u64(rg, "aligned_mb", 1));
  fw_put16(o, n, kRgVdNum, fw_u64(rg, "vd_num", vd_num));
  fw_put_text(o, n, kRgName, 32, fw_str(rg, "name", ""));
  const uint64_t total = fw_u64(rg, "capacity", 0), used = fw_rg_used_mb(ctrl, id);
  // Free space is clamped to zero when the used space reported for the group reaches its capacity.
  const uint64_t free_mb = used < total ? total - used : 0;
  fw_put64(o, n, kRgTotal, total);
  fw_put64(o, n, kRgFree, fw_u64(rg, "free", free_mb));
  // The per-subgroup free space defaults to an even split. For example, 1000 MB free over 3
  // subgroups gives 333.
  fw_put64(o, n, kRgSgFree, fw_u64(rg, "sg_free_mb", free_mb / sg_num));
  fw_put8(o, n, kRgTask, fw_u64(rg, "task", 255));
  // Member entries fill offsets 144 to 783, 80 entries of 8 bytes each. A member's subgroup is its
  // position divided by the drives per subgroup, so with 4 per subgroup, member 5 is in subgroup
  // 1.
  for (size_t i = 0; i < members.size() && i < kRgMemberMax; ++i)
    put_drive(o, n, kRgMembers + kRgDriveLen * i, members[i], i / per_sg);
  size_t spares = 0;
  json_object *drives = json_object_object_get(ctrl, "drives");
  for (size_t i = 0; drives != nullptr && i < json_object_array_length(drives); ++i) {
    json_object *d = json_object_array_get_idx(drives, i);
    // A hot spare belongs to this group when its "rg_id" matches. Spare entries start at 784, hold
    // at most 8, and carry subgroup 0xff.
    if (fw_int(d, "hotspare", 0) == 0 || fw_int(d, "rg_id", 0xff) != id) continue;
    if (spares < kRgSpareMax) put_drive(o, n, kRgSpares + kRgDriveLen * spares, d, 0xff);
    ++spares;
  }
  fw_put8(o, n, kRgSpareNum, fw_u64(rg, "spare_num", spares));
  std::vector<block> blocks = blocks_of(ctrl, rg);
  size_t free_blocks = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const block &b = blocks[i];
    // Free blocks are counted over the whole map, but only the first 36 blocks are written.
    if (b.used == 0) ++free_blocks;
    if (i >= kRgBlockMax) continue;
    size_t at = kRgBlocks + kRgBlockLen * i;
    fw_put64(o, n, at, b.mb);
    fw_put64(o, n, at + 8, b.start);
    fw_put64(o, n, at + 16, b.end);
    fw_put16(o, n, at + 24, b.vd);
    fw_put8(o, n, at + 26, b.used);
  }
  fw_put8(o, n, kRgFreeBlocks, fw_u64(rg, "free_block_num", free_blocks));
  fw_put8(o, n, kRgBlockNum, fw_u64(rg, "block_num", blocks.size()));
  fw_put8(o, n, kRgBlockType, fw_u64(rg, "sector_type", 0));
  return FW_ST_OK;
}

void write_member(json_object *d, uint8_t *e, size_t size) {
  fw_put16(e, size, 0, fw_u64(d, "enc", 0xffff));
  fw_put16(e, size, 2, fw_u64(d, "slot", 0xffff));
  fw_put16(e, size, 4, fw_u64(d, "did", 0xffff));
  fw_put16(e, size, 6, fw_u64(d, "asso_enc", 0xffff));
  fw_put16(e, size, 8, fw_u64(d, "asso_slot", 0xffff));
  fw_put16(e, size, 10, fw_u64(d, "asso_did", 0xffff));
  fw_put64(e, size, 16, fw_u64(d, "capacity", ~0ull));
  fw_put32(e, size, 24, fw_u64(d, "logical_sector", 512));
  fw_put_text(e, size, 28, 41, fw_str(d, "model", ""));
  fw_put8(e, size, 69, fw_u64(d, "intf", 0xff));
  fw_put8(e, size, 70, fw_u64(d, "media", 0xff));
  fw_put8(e, size, 71, fw_u64(d, "state", 0));
  fw_put8(e, size, 72, fw_u64(d, "asso_state", 0));
}

// ADM_CMD_SHOW_MEMBER_DISKS, 12 bytes: id at 0, kind at 2 (0 group, 1
// virtual drive), start index at 4, count asked at 6.
uint32_t show_members(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  const uint8_t *p = r.param;
  // Count zero is refused. The output buffer must hold the 64-byte header plus 80 bytes per asked
  // entry; for example, asking 10 needs 864 bytes.
  uint16_t asked = fw_get16(p, 6);
  if (r.kind != FW_KIND_READ || r.param_len != 12 || p[2] > 1 || p[3] != 0 || fw_get32(p, 8) != 0 || asked == 0 ||
      ctx->din == nullptr || kMdItems + static_cast<size_t>(asked) * kMdLen > ctx->din_len)
    return FW_ST_INVALID;
  uint32_t st = 0;
  json_object *rg = group_of(ctx, fw_get16(p, 0), p[2], &st);
  if (rg == nullptr) return st;
  json_object *drives = json_object_object_get(ctx->ctrl, "drives");
  json_object *items = json_object_new_array();
  for (json_object *d : members_of(ctx->ctrl, rg)) {
    json_object *copy = nullptr;
    // Each member is deep-copied so that the added asso_state goes only into the reply list, not
    // into the stored drive. A drive whose copy fails is left out.
    if (json_object_deep_copy(d, &copy, nullptr) != 0) continue;
    json_object *asso = fw_find_by(drives, "did", fw_int(d, "asso_did", -1));
    // A drive's own asso_state stands for what its firmware reports without a partner.
    json_object_object_add(copy, "asso_state", json_object_new_int64(fw_int(d, "asso_state", fw_int(asso, "state", 0))));
    json_object_array_add(items, copy);
  }
  // The items array, with the copies it holds, is released after listing, whatever status the
  // listing returns.
  st = fw_write_list(ctx, items, fw_get16(p, 4), asked, 0, kMdItems, kMdLen, write_member);
  json_object_put(items);
  return st;
}

// ADM_CMD_SET_RG_VD_PDCACHE, 8 bytes: id at 0, kind at 2, switch at 4 (0
// off, 1 on, 2 default). Members that cannot take it keep theirs; result0
// names the first of them, all ones when none.
uint32_t set_pdcache(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  const uint8_t *p = r.param;
  if (r.kind != FW_KIND_RESULT || r.param_len != 8 || p[2] > 1 || p[3] != 0 || p[4] > 2 || p[5] != 0 || fw_get16(p, 6) != 0)
    return FW_ST_INVALID;
  // result0 is set to all ones before the group lookup, so it holds that value even when the
  // lookup fails.
  ctx->result0 = 0xffffffffu;
  uint32_t st = 0;
  json_object *rg = group_of(ctx, fw_get16(p, 0), p[2], &st);
  if (rg == nullptr) return st;
  size_t refused = 0, taken = 0;
  for (json_object *d : members_of(ctx->ctrl, rg)) {
    // Without a "pdcache_ok" field, a drive takes the setting unless its interface is NVMe.
    if (fw_int(d, "pdcache_ok", fw_int(d, "intf", 0) != kIntfNvme) == 0) {
      // The post-increment test makes only the first refusing drive set result0.
      if (refused++ == 0) ctx->result0 = static_cast<uint32_t>(fw_int(d, "did", 0xffff));
      continue;
    }
    ++taken;
    // Switch value 2 applies each drive's own "cache_default", which is off when the drive has
    // none. State is written only where the value changes.
    int64_t on = p[4] == 2 ? fw_int(d, "cache_default", 0) : p[4];
    if (fw_int(d, "cache_on", -1) != on) fw_set_int(ctx, d, "cache_on", on);
  }
  // When every member refuses, the group's own setting is left as it was. A group with no members
  // falls through and takes the setting with status OK.
  if (taken == 0 && refused != 0) return kStPdcacheNone;
  if (fw_int(rg, "pdcache", -1) != p[4]) fw_set_int(ctx, rg, "pdcache", p[4]);
  return refused != 0 ? kStPdcacheSome : FW_ST_OK;
}

}  // namespace

// Maps each request code to its handler.
const fw_handler_row fw_rg_rows[] = {
    {0x604, show_rg_info},
    {0x607, show_members},
    {0x60a, set_pdcache},
};
const size_t fw_rg_rows_num = sizeof(fw_rg_rows) / sizeof(fw_rg_rows[0]);

// Sets one field of a group in the simulated state for the command line. It returns 0 on success
// and -1 for a bad controller index, an unknown group, a null key or value, or a value that does
// not parse.
int sim_rg_set(json_object *state, int ctrl, int rg, const char *key, const char *value) {
  json_object *ctrls = json_object_object_get(state, "controllers");
  if (ctrls == nullptr || key == nullptr || value == nullptr || ctrl < 0 ||
      static_cast<size_t>(ctrl) >= json_object_array_length(ctrls))
    return -1;
  json_object *g = fw_find_by(groups(json_object_array_get_idx(ctrls, ctrl)), "id", rg);
  if (g == nullptr) return -1;
  // The name is the only key stored as text. Every other key needs an unsigned number and is
  // stored as an integer under the given key.
  if (strcmp(key, "name") == 0) {
    json_object_object_add(g, "name", json_object_new_string(value));
    return 0;
  }
  uint64_t num = 0;
  if (!fw_parse_u64(value, &num)) return -1;
  if (strcmp(key, "blocks") == 0) {
    // Blocks of 1 GiB, every third one free.
    if (num > 255) return -1;
    json_object *list = json_object_new_array();
    for (uint64_t i = 0; i < num; ++i) {
      json_object *b = json_object_new_object();
      bool used = i % 3 != 2;
      json_object_object_add(b, "capacity", json_object_new_int64(1024));
      json_object_object_add(b, "start_lba", json_object_new_int64(static_cast<int64_t>(i * 2097152)));
      json_object_object_add(b, "end_lba", json_object_new_int64(static_cast<int64_t>(i * 2097152 + 2097151)));
      json_object_object_add(b, "vd", json_object_new_int64(used ? static_cast<int64_t>(i) : 0xffff));
      json_object_object_add(b, "used", json_object_new_int64(used ? 1 : 0));
      json_object_array_add(list, b);
    }
    json_object_object_add(g, "blocks", list);
    return 0;
  }
  json_object_object_add(g, key, json_object_new_int64(static_cast<int64_t>(num)));
  return 0;
}

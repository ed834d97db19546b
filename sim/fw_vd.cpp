// Virtual drives and RAID groups of the firmware model: creation with the
// controller's checks, and the information replies, written at the byte
// offsets of the controller's records.
#include "sim/fw_vd.h"

#include <initializer_list>
#include <json-c/json.h>
#include <string.h>

#include "sim/fw_group.h"

namespace {

// Statuses of the controller.
constexpr uint32_t kStVdBadCapacity0 = 712;
// check_create_block returns these in the order it tests the fields, so a block with several bad
// fields gets the status of the first test it fails.
constexpr uint32_t kStBadWcache = 714;
constexpr uint32_t kStBadRcache = 715;
constexpr uint32_t kStBadStrip = 717;
constexpr uint32_t kStNameExists = 721;
constexpr uint32_t kStNameTooLong = 722;
constexpr uint32_t kStRgNoSpace = 723;
constexpr uint32_t kStBadInit = 724;
constexpr uint32_t kStVdLimit = 725;
// These two concern a group the block names (choose_rg), not a group being created.
constexpr uint32_t kStRgLevel = 706;
constexpr uint32_t kStRgVdLimit = 709;
constexpr uint32_t kStBadRgId = 1813;
constexpr uint32_t kStBadVdId = 1814;
constexpr uint32_t kStNoDrive = 1921;
constexpr uint32_t kStLevel = 2032;
constexpr uint32_t kStDriveNum = 2033;
constexpr uint32_t kStRgLimit = 2034;
constexpr uint32_t kStPdcache = 2036;
constexpr uint32_t kStMediaMix = 2037;
constexpr uint32_t kStDriveTwice = 2038;
constexpr uint32_t kStDriveState = 2041;

// free_id hands out ids below these limits; kMaxDrives also sizes the members array of new_rg.
constexpr int kMaxVds = 64;
constexpr int kMaxRgs = 64;
constexpr int kMaxVdsPerRg = 16;
constexpr int kMaxDrives = 80;
// Strip in KB used when the block asks for 0 and the settings hold no "default_strip".
constexpr int kDefaultStrip = 256;

// new_rg takes only drives that are free and unconfigured-good, and turns them into online
// members.
constexpr int kRoleFree = 1, kRoleMember = 2;
constexpr int kStateUcfgGood = 4, kStateOnline = 1;
// An NVMe drive counts as unable to take a drive-cache setting unless its record says
// "pdcache_ok".
constexpr int kIntfNvme = 10;

// Offsets of the 384-byte creation block.
constexpr size_t kCrName = 0, kCrSize = 32, kCrStrip = 40, kCrInit = 44, kCrSizeKind = 45, kCrWcache = 46,
                 kCrRcache = 47, kCrRg = 49, kCrRgGiven = 50, kCrLevel = 51, kCrNum = 52, kCrPdPerSg = 53,
                 kCrPdcache = 54, kCrLocate = 56, kCrList = 64;
// The only parameter length check_create_block accepts.
constexpr uint16_t kCreateLen = 384;

// Reply sizes.
constexpr size_t kVdInfoLen = 608;
// At most 16 block entries of 32 bytes from offset 72: 72 + 16 * 32 = 584, the offset of the block
// count.
constexpr size_t kVdBlockOff = 72, kVdBlockLen = 32, kVdBlockMax = 16;
// The stripe list: a 32-bit count in the first 8 bytes, then entries of 24 bytes.
constexpr size_t kStripeOff = 8, kStripeLen = 24;

void add_int(json_object *o, const char *key, int64_t v) { json_object_object_add(o, key, json_object_new_int64(v)); }

// Lowest id not in use, or -1 when limit ids are taken.
int free_id(json_object *list, int limit) {
  // With ids 0, 1 and 3 in use the answer is 2; each id costs one linear search of the list.
  for (int id = 0; id < limit; ++id) {
    if (fw_find_by(list, "id", id) == nullptr) return id;
  }
  return -1;
}

// Data drives of a layout; 0 when the count does not suit the level.
uint32_t data_drives(uint32_t level, uint32_t n, uint32_t per_sg) {
  // For example, level 1 on 4 drives gives 2 data drives, level 5 on 8 drives with 4 per subgroup
  // gives 8 - 1 * 2 = 6, and level 6 on 10 with 5 per subgroup gives 10 - 2 * 2 = 6.
  switch (level) {
    case 0:
      return n >= 1 ? n : 0;
    case 1:
      return n >= 2 && n % 2 == 0 ? n / 2 : 0;
    case 2:
      return n >= 3 ? n - 1 : 0;
    case 3:
      return n >= 4 ? n - 2 : 0;
    case 4:
      return n >= 4 && n % 2 == 0 ? n / 2 : 0;
    case 5:
    case 6: {
      uint32_t parity = level == 5 ? 1 : 2;
      // per_sg < parity + 2 is tested first, so a per_sg of 0 is refused before the modulo could
      // divide by it; each subgroup keeps two data drives and there must be two subgroups.
      if (per_sg < parity + 2 || n % per_sg != 0 || n / per_sg < 2) return 0;
      return n - parity * (n / per_sg);
    }
    default:
      return 0;
  }
}

// Sector format code of a drive.
int sector_type_of(json_object *d) {
  // A 4096-byte logical sector gives 2 whatever the physical size; 512 logical on 4096 physical
  // gives 1, anything else 0.
  int64_t logical = fw_int(d, "logical_sector", 512), physical = fw_int(d, "physical_sector", 512);
  if (logical == 4096) return 2;
  return physical == 4096 ? 1 : 0;
}

bool strip_ok(uint32_t kb) {
  for (uint32_t s : {32u, 64u, 128u, 256u, 512u, 1024u}) {
    if (kb == s) return true;
  }
  return false;
}

int rg_vd_count(json_object *ctrl, int64_t rg) {
  int n = 0;
  json_object *vds = json_object_object_get(ctrl, "virtual_drives");
  for (size_t i = 0; vds != nullptr && i < json_object_array_length(vds); ++i) {
    // Drives without "rg" count as group -1.
    if (fw_int(json_object_array_get_idx(vds, i), "rg", -1) == rg) ++n;
  }
  return n;
}

json_object *find_drive(json_object *drives, uint32_t method, uint16_t a, uint16_t b) {
  for (size_t i = 0; drives != nullptr && i < json_object_array_length(drives); ++i) {
    json_object *d = json_object_array_get_idx(drives, i);
    // Method 0 matches enclosure a and slot b; any other method matches drive id a and ignores b.
    bool hit = method == 0 ? fw_int(d, "enc", -1) == a && fw_int(d, "slot", -1) == b : fw_int(d, "did", -1) == a;
    if (hit) return d;
  }
  return nullptr;
}

// A new RAID group on the drives of the list, checked as the controller
// checks them; its id in *rg_out.
uint32_t new_rg(fw_ctx *ctx, const uint8_t *p, int64_t *rg_out) {
  // method is not range-checked here; check_create_block has already refused values above 1.
  uint32_t level = p[kCrLevel], n = p[kCrNum], per_sg = p[kCrPdPerSg], method = p[kCrLocate];
  if (level > 6) return kStLevel;
  // The 80-drive bound keeps the list inside the block: 64 + 80 * 4 = 384 for enclosure:slot
  // pairs.
  if (n == 0 || n > kMaxDrives) return kStDriveNum;
  if (p[kCrPdcache] > 2) return kStPdcache;
  json_object *drives = json_object_object_get(ctx->ctrl, "drives");
  json_object *members[kMaxDrives] = {};
  for (uint32_t i = 0; i < n; ++i) {
    // {enclosure, slot} pairs, or 16-bit drive ids.
    uint16_t a = method == 0 ? fw_get16(p, kCrList + 4 * i) : fw_get16(p, kCrList + 2 * i);
    uint16_t b = method == 0 ? fw_get16(p, kCrList + 4 * i + 2) : 0;
    json_object *d = find_drive(drives, method, a, b);
    if (d == nullptr) return kStNoDrive;
    // Each drive is compared with every earlier member, so naming one drive twice is refused.
    for (uint32_t j = 0; j < i; ++j) {
      if (members[j] == d) return kStDriveTwice;
    }
    // Every check returns before any state is touched, so a refused drive leaves all drives as
    // they were.
    if (fw_int(d, "role", 0) != kRoleFree || fw_int(d, "state", 0) != kStateUcfgGood) return kStDriveState;
    if (i > 0 && fw_int(d, "media", 0) != fw_int(members[0], "media", 0)) return kStMediaMix;
    members[i] = d;
  }
  // The count is checked against the level only after every drive passed its own checks: three
  // good free drives for level 1 still get kStDriveNum here.
  uint32_t data = data_drives(level, n, per_sg);
  if (data == 0) return kStDriveNum;
  json_object *rgs = fw_array_of(ctx, ctx->ctrl, "raid_groups");
  int id = free_id(rgs, kMaxRgs);
  if (id < 0) return kStRgLimit;
  // Starts at all ones so the smallest member wins: members of 1000 and 2000 MiB in level 1 give
  // 1000 * 1 MiB of group capacity.
  uint64_t per_drive = FW_ALL_ONES;
  for (uint32_t i = 0; i < n; ++i) {
    uint64_t mb = fw_u64(members[i], "capacity", 0) / FW_MIB;
    if (mb < per_drive) per_drive = mb;
  }
  json_object *rg = json_object_new_object();
  add_int(rg, "id", id);
  add_int(rg, "level", level);
  // Levels 5 and 6 keep the block's subgroups; every other level is one subgroup of all n drives.
  add_int(rg, "pdpersg", level >= 5 ? per_sg : n);
  add_int(rg, "sg_num", level >= 5 ? n / per_sg : 1);
  add_int(rg, "data_drives", data);
  add_int(rg, "capacity", static_cast<int64_t>(per_drive * data));
  // Sector size, type and media come from the first member alone; the media check above made all
  // members agree on media.
  add_int(rg, "sector_size", fw_int(members[0], "logical_sector", 512));
  add_int(rg, "sector_type", sector_type_of(members[0]));
  add_int(rg, "media", fw_int(members[0], "media", 0));
  add_int(rg, "pdcache", p[kCrPdcache]);
  json_object *dids = json_object_new_array();
  for (uint32_t i = 0; i < n; ++i) {
    // A member without a drive id is listed as 0xffff.
    json_object_array_add(dids, json_object_new_int64(fw_int(members[i], "did", 0xffff)));
    // Members change only now, after every check passed, so a failed creation above leaves them
    // free.
    fw_set_int(ctx, members[i], "role", kRoleMember);
    fw_set_int(ctx, members[i], "state", kStateOnline);
    // The drive's own record names its group.
    fw_set_int(ctx, members[i], "rg_id", id);
    fw_set_int(ctx, members[i], "rg_level", level);
    fw_set_int(ctx, members[i], "rg_capacity", static_cast<int64_t>(per_drive * data));
  }
  json_object_object_add(rg, "drives", dids);
  fw_append(ctx, rgs, rg);
  *rg_out = id;
  return FW_ST_OK;
}

// Whether a member of the group cannot take a drive-cache setting.
bool rg_pdcache_mixed(json_object *ctrl, json_object *rg) {
  json_object *dids = json_object_object_get(rg, "drives");
  json_object *drives = json_object_object_get(ctrl, "drives");
  for (size_t i = 0; dids != nullptr && i < json_object_array_length(dids); ++i) {
    json_object *d = find_drive(drives, 1, static_cast<uint16_t>(json_object_get_int(json_object_array_get_idx(dids, i))), 0);
    // Members whose id no longer finds a drive are skipped; one found with "pdcache_ok" 0 makes
    // the group mixed.
    if (d != nullptr && fw_int(d, "pdcache_ok", fw_int(d, "intf", 0) != kIntfNvme) == 0) return true;
  }
  return false;
}

// The fields of a creation block the controller checks before it looks
// at its drives and groups; FW_ST_OK with the strip (the controller's
// default for 0) and the size asked for.
uint32_t check_create_block(fw_ctx *ctx, const fw_request &r, uint32_t *strip, uint64_t *size) {
  const uint8_t *p = r.param;
  // 384 bytes travel as data of a long-parameter request.
  if (r.kind != FW_KIND_LONG_PARAM || r.param_len != kCreateLen) return FW_ST_INVALID;
  // Bytes 24 to 31, 48, 55 and 57 to 63 lie between the fields and must be zero.
  if (!fw_zero(p, 24, 32) || p[48] != 0 || p[55] != 0 || !fw_zero(p, 57, 64)) return FW_ST_INVALID;
  // Only size kind 2 is known here; the group-given and locate fields are flags of 0 or 1.
  if (p[kCrSizeKind] != 2 || p[kCrRgGiven] > 1 || p[kCrLocate] > 1) return FW_ST_INVALID;
  // The name needs a NUL within its first 24 bytes, so it holds at most 23 characters.
  if (memchr(p + kCrName, '\0', 24) == nullptr) return kStNameTooLong;
  if (p[kCrWcache] < 1 || p[kCrWcache] > 3) return kStBadWcache;
  if (p[kCrRcache] > 1) return kStBadRcache;
  if (p[kCrInit] > 2) return kStBadInit;
  *strip = fw_get32(p, kCrStrip);
  json_object *settings = json_object_object_get(ctx->ctrl, "settings");
  // The controller's default stands in for 0 and must itself pass strip_ok.
  if (*strip == 0) *strip = static_cast<uint32_t>(fw_int(settings, "default_strip", kDefaultStrip));
  if (!strip_ok(*strip)) return kStBadStrip;
  *size = fw_get64(p, kCrSize);
  // A size of all ones, for what is left, passes here and is resolved in choose_rg.
  return *size == 0 ? kStVdBadCapacity0 : FW_ST_OK;
}

// Nothing is kept of a refused creation: the new group's members go back
// to free and the group goes.
void drop_new_rg(fw_ctx *ctx, json_object *rgs, json_object *rg) {
  json_object *dids = json_object_object_get(rg, "drives");
  for (size_t i = 0; dids != nullptr && i < json_object_array_length(dids); ++i) {
    json_object *d = find_drive(json_object_object_get(ctx->ctrl, "drives"), 1,
                                static_cast<uint16_t>(json_object_get_int(json_object_array_get_idx(dids, i))), 0);
    fw_release_member(ctx, d);
  }
  for (size_t i = 0; i < json_object_array_length(rgs); ++i) {
    if (json_object_array_get_idx(rgs, i) == rg) fw_remove(ctx, rgs, i);
  }
}

// The group the new drive goes on: the one the block names, with room for
// the size, or a new one on the block's drives; FW_ST_OK with its id and
// the size (all ones: what is left).
uint32_t choose_rg(fw_ctx *ctx, const uint8_t *p, uint64_t *size, int64_t *rg_id) {
  json_object *rgs = fw_array_of(ctx, ctx->ctrl, "raid_groups");
  *rg_id = p[kCrRg];
  if (p[kCrRgGiven] == 1) {
    json_object *rg = fw_find_by(rgs, "id", *rg_id);
    if (rg == nullptr) return kStBadRgId;
    // Level 255 accepts the group's own level; any other value must match it.
    if (p[kCrLevel] != 255 && p[kCrLevel] != fw_int(rg, "level", -1)) return kStRgLevel;
    // 255 passes here for an existing group; new_rg refuses anything above 2.
    if (p[kCrPdcache] > 2 && p[kCrPdcache] != 255) return kStPdcache;
    if (rg_vd_count(ctx->ctrl, *rg_id) >= kMaxVdsPerRg) return kStRgVdLimit;
    uint64_t total = fw_u64(rg, "capacity", 0), used = fw_rg_used_mb(ctx->ctrl, *rg_id);
    // With a capacity of 1000 and 400 used, all ones becomes 600 and a request for 700 is refused;
    // a used figure above the capacity counts as nothing left.
    uint64_t left = used < total ? total - used : 0;
    if (*size == FW_ALL_ONES) *size = left;
    return left == 0 || *size > left ? kStRgNoSpace : FW_ST_OK;
  }
  uint32_t st = new_rg(ctx, p, rg_id);
  if (st != FW_ST_OK) return st;
  json_object *rg = fw_find_by(rgs, "id", *rg_id);
  uint64_t total = fw_u64(rg, "capacity", 0);
  // All ones takes the whole new group.
  if (*size == FW_ALL_ONES) *size = total;
  // A size above the group, or a group of 0 capacity (members under one MiB), drops the group
  // again, so the refused creation keeps nothing.
  if (*size > total || total == 0) {
    drop_new_rg(ctx, rgs, rg);
    return kStRgNoSpace;
  }
  return FW_ST_OK;
}

// The record of a new virtual drive: id, name, its place on the group and
// the policies of the block, with one block behind the group's used space.
json_object *vd_record(fw_ctx *ctx, const uint8_t *p, int vd_id, const char *name, json_object *rg, uint32_t strip,
                       uint64_t size) {
  int64_t rg_id = fw_int(rg, "id", -1);
  json_object *settings = json_object_object_get(ctx->ctrl, "settings");
  uint64_t data = fw_u64(rg, "data_drives", 1), sector = fw_u64(rg, "sector_size", 512);
  // Each data drive's share, rounded up: 1000 MiB on 3 data drives gives 334.
  uint64_t per_drive_mb = (size + data - 1) / data;
  // The new drive starts where fw_rg_used_end reports the group's used space ends.
  uint64_t start = fw_rg_used_end(ctx->ctrl, rg_id);
  // Data drives of one subgroup: 6 data drives in 2 subgroups give 3, and a strip of 256 KB a
  // stripe of 768.
  uint32_t per_sg_data = static_cast<uint32_t>(data / fw_u64(rg, "sg_num", 1));

  json_object *v = json_object_new_object();
  add_int(v, "id", vd_id);
  json_object_object_add(v, "name", json_object_new_string(name));
  add_int(v, "rg", rg_id);
  add_int(v, "level", fw_int(rg, "level", 0));
  add_int(v, "sg_num", fw_int(rg, "sg_num", 1));
  add_int(v, "pdpersg", fw_int(rg, "pdpersg", 1));
  add_int(v, "state", 1);
  add_int(v, "type", 0);
  add_int(v, "strip_kb", strip);
  // A stripe above 0xfffe KB is reported as 0xffff, the largest a 16-bit field holds.
  add_int(v, "stripe_kb", strip * per_sg_data > 0xfffe ? 0xffff : strip * per_sg_data);
  add_int(v, "capacity", static_cast<int64_t>(size));
  add_int(v, "sector_size", static_cast<int64_t>(sector));
  add_int(v, "sector_type", fw_int(rg, "sector_type", 0));
  add_int(v, "rcache", p[kCrRcache]);
  add_int(v, "wcache", p[kCrWcache]);
  // Without a charged capacitor write-back falls back to write-through.
  add_int(v, "real_wcache", p[kCrWcache] == 1 && fw_int(settings, "supercap_ok", 1) == 0 ? 2 : p[kCrWcache]);
  add_int(v, "init", p[kCrInit]);
  add_int(v, "init_rate", 2);
  add_int(v, "pr_rate", 2);
  // A drive created without initialization shows 255, the no-task value; otherwise progress starts
  // at 0.
  add_int(v, "init_progress", p[kCrInit] == 0 ? 255 : 0);
  add_int(v, "sanitize_progress", 255);
  add_int(v, "dirty", 0);
  add_int(v, "boot", 0);
  add_int(v, "access", 0);
  add_int(v, "opt_valid", 0xAABB);
  // The controller's index sits from bit 16 upward and the group id in the low bits.
  add_int(v, "wwn_high", static_cast<int64_t>(0x6001c0de00000000ull | static_cast<uint64_t>(ctx->ctrl_index) << 16 |
                                             static_cast<uint64_t>(rg_id)));
  // The state's "seq" sits from bit 16 upward and the drive id in the low bits.
  add_int(v, "wwn_low", static_cast<int64_t>(0x5000000000000000ull | fw_int(ctx->state, "seq", 0) << 16 | vd_id));
  json_object *blocks = json_object_new_array();
  json_object *blk = json_object_new_object();
  add_int(blk, "id", vd_id);
  add_int(blk, "next", 0xffff);
  add_int(blk, "capacity", static_cast<int64_t>(size));
  add_int(blk, "start_lba", static_cast<int64_t>(start));
  // Sectors per drive: the share in MiB times the sectors one MiB holds at the group's sector
  // size.
  add_int(blk, "sectors", static_cast<int64_t>(per_drive_mb * (FW_MIB / sector)));
  json_object_array_add(blocks, blk);
  json_object_object_add(v, "blocks", blocks);
  return v;
}

// ADM_CMD_CREATE_VD: the 384-byte block, no data.
uint32_t create_vd(fw_ctx *ctx) {
  const uint8_t *p = ctx->req->param;
  uint32_t strip = 0;
  uint64_t size = 0;
  // The block is checked before anything touches the state, so a bad block changes nothing.
  uint32_t st = check_create_block(ctx, *ctx->req, &strip, &size);
  if (st != FW_ST_OK) return st;
  json_object *vds = fw_array_of(ctx, ctx->ctrl, "virtual_drives");
  // The name as the tool sent it (no state text: not read as "hex:").
  char name[25] = {};
  // strnlen stops at 24, so name[24] stays the NUL the initializer put there.
  memcpy(name, p, strnlen(reinterpret_cast<const char *>(p), 24));
  // An empty name skips the search, so any number of unnamed drives may exist.
  for (size_t i = 0; name[0] != '\0' && i < json_object_array_length(vds); ++i) {
    if (strcmp(fw_str(json_object_array_get_idx(vds, i), "name", ""), name) == 0) return kStNameExists;
  }
  // The id is taken before choose_rg, so a full drive list is refused before a new group is built.
  int vd_id = free_id(vds, kMaxVds);
  if (vd_id < 0) return kStVdLimit;
  int64_t rg_id = -1;
  st = choose_rg(ctx, p, &size, &rg_id);
  if (st != FW_ST_OK) return st;
  // choose_rg hands back only the id, so the group is looked up again.
  json_object *rg = fw_find_by(fw_array_of(ctx, ctx->ctrl, "raid_groups"), "id", rg_id);
  fw_append(ctx, vds, vd_record(ctx, p, vd_id, name, rg, strip, size));
  uint8_t pdcache = p[kCrPdcache];
  // Bit 0x2 of result0 tells the tool that drive cache 0 or 1 was asked for on a group with a
  // member that cannot take it; the status stays OK.
  ctx->result0 = (pdcache == 0 || pdcache == 1) && rg_pdcache_mixed(ctx->ctrl, rg) ? 0x2u : 0;
  return FW_ST_OK;
}

// The virtual drive of a read request {16-bit id, 2 zero bytes}; NULL with
// the status in *st.
json_object *vd_of_read(fw_ctx *ctx, size_t reply_len, uint32_t *st) {
  const fw_request &r = *ctx->req;
  *st = FW_ST_INVALID;
  // Four parameter bytes, the id in bytes 0-1 and zeros in 2-3, and a buffer of at least reply_len
  // bytes.
  if (r.kind != FW_KIND_READ || r.param_len != 4 || fw_get16(r.param, 2) != 0 || ctx->din == nullptr ||
      ctx->din_len < reply_len)
    return nullptr;
  json_object *v = fw_find_by(json_object_object_get(ctx->ctrl, "virtual_drives"), "id", fw_get16(r.param, 0));
  *st = v != nullptr ? FW_ST_OK : kStBadVdId;
  return v;
}

uint32_t show_vd_info(fw_ctx *ctx) {
  uint32_t st = 0;
  json_object *v = vd_of_read(ctx, kVdInfoLen, &st);
  if (v == nullptr) return st;
  uint8_t *o = ctx->din;
  size_t n = ctx->din_len;
  fw_put_text(o, n, 0, 32, fw_str(v, "name", ""));
  // "reported_id" overrides the id in the reply only; lookups still go by "id".
  fw_put16(o, n, 32, fw_u64(v, "reported_id", fw_u64(v, "id", 0xffff)));
  fw_put8(o, n, 34, fw_u64(v, "rg", 255));
  fw_put8(o, n, 35, fw_u64(v, "level", 0));
  fw_put8(o, n, 36, fw_u64(v, "sg_num", 1));
  fw_put8(o, n, 37, fw_u64(v, "pdpersg", 1));
  fw_put8(o, n, 38, fw_u64(v, "state", 1));
  fw_put8(o, n, 39, fw_u64(v, "type", 0));
  fw_put16(o, n, 44, fw_u64(v, "stripe_kb", 256));
  fw_put16(o, n, 46, fw_u64(v, "strip_kb", 256));
  fw_put64(o, n, 48, fw_u64(v, "capacity", 0));
  fw_put32(o, n, 56, fw_u64(v, "sector_size", 512));
  fw_put8(o, n, 60, fw_u64(v, "sector_type", 0));
  fw_put8(o, n, 61, fw_u64(v, "rcache", 0));
  fw_put8(o, n, 62, fw_u64(v, "wcache", 2));
  // Without a "real_wcache" the reply repeats the policy asked for.
  fw_put8(o, n, 63, fw_u64(v, "real_wcache", fw_u64(v, "wcache", 2)));
  fw_put8(o, n, 64, fw_u64(v, "init_rate", 2));
  fw_put8(o, n, 65, fw_u64(v, "pr_rate", 2));
  fw_put8(o, n, 66, fw_u64(v, "init_progress", 255));
  fw_put8(o, n, 67, fw_u64(v, "sanitize_progress", 255));
  json_object *blocks = json_object_object_get(v, "blocks");
  size_t nb = blocks != nullptr ? json_object_array_length(blocks) : 0;
  // Blocks past the 16th are not written, yet "block_num" defaults to the full count nb, written
  // as its low byte.
  for (size_t i = 0; i < nb && i < kVdBlockMax; ++i) {
    json_object *b = json_object_array_get_idx(blocks, i);
    size_t at = kVdBlockOff + i * kVdBlockLen;
    fw_put16(o, n, at, fw_u64(b, "id", 0xffff));
    fw_put16(o, n, at + 2, fw_u64(b, "next", 0xffff));
    fw_put64(o, n, at + 8, fw_u64(b, "capacity", 0));
    fw_put64(o, n, at + 16, fw_u64(b, "start_lba", 0));
    fw_put64(o, n, at + 24, fw_u64(b, "sectors", 0));
  }
  fw_put8(o, n, 584, fw_u64(v, "block_num", nb));
  fw_put8(o, n, 585, fw_u64(v, "dirty", 0));
  fw_put8(o, n, 586, fw_u64(v, "boot", 0));
  fw_put8(o, n, 587, fw_u64(v, "access", 0));
  fw_put16(o, n, 590, fw_u64(v, "opt_valid", 0xAABB));
  fw_put64(o, n, 592, fw_u64(v, "wwn_low", 0));
  fw_put64(o, n, 600, fw_u64(v, "wwn_high", 0));
  return FW_ST_OK;
}

// A number of a task record: its offset and width, its key in the task's
// object (falling back to the drive's own key), and its value when unset.
struct fw_field {
  size_t off;
  uint8_t width;
  const char *key;
  uint64_t dflt;
};

void put_fields(fw_ctx *ctx, json_object *task, json_object *vd, const fw_field *rows, size_t num) {
  for (size_t i = 0; i < num; ++i) {
    const fw_field &f = rows[i];
    // The task's key first, then the drive's, then the default: a sanitize record without "id"
    // reports the drive's id.
    fw_put_le(ctx->din, ctx->din_len, f.off, f.width, fw_u64(task, f.key, fw_u64(vd, f.key, f.dflt)));
  }
}

// The last field ends at byte 51, the length show_vd_sanitize requires; bytes 8 to 39 are the
// name, written after these.
constexpr fw_field kSanitizeFields[] = {
    {0, 2, "id", 0xffff},  {2, 1, "state", 1},       {3, 1, "rate", 2},       {4, 1, "mode", 1},
    {6, 1, "progress", 255}, {40, 8, "capacity", 0}, {48, 2, "minutes", 0xffff}, {50, 1, "status", 1},
};

// The last field, at 12 with 2 bytes, ends at byte 14, the length show_vd_ccheck requires.
constexpr fw_field kCcheckFields[] = {
    {0, 2, "id", 0xffff},   {2, 1, "switch", 0},        {3, 1, "period", 7},  {4, 1, "rate", 2},
    {5, 1, "repair", 1},    {6, 1, "run", 0},           {7, 1, "progress", 255},
    {8, 2, "minutes", 0xffff}, {11, 1, "delay", 255},   {12, 2, "valid", 0xAABB},
};

uint32_t show_vd_sanitize(fw_ctx *ctx) {
  uint32_t st = 0;
  json_object *v = vd_of_read(ctx, 51, &st);
  if (v == nullptr) return st;
  json_object *s = json_object_object_get(v, "sanitize");
  put_fields(ctx, s, v, kSanitizeFields, sizeof(kSanitizeFields) / sizeof(kSanitizeFields[0]));
  // The task's own name, else the drive's name.
  fw_put_text(ctx->din, ctx->din_len, 8, 32, fw_str(s, "name", fw_str(v, "name", "")));
  return FW_ST_OK;
}

uint32_t show_vd_ccheck(fw_ctx *ctx) {
  uint32_t st = 0;
  json_object *v = vd_of_read(ctx, 14, &st);
  if (v == nullptr) return st;
  put_fields(ctx, json_object_object_get(v, "ccheck"), v, kCcheckFields,
             sizeof(kCcheckFields) / sizeof(kCcheckFields[0]));
  return FW_ST_OK;
}

uint32_t show_vd_inconsistent(fw_ctx *ctx) {
  uint32_t st = 0;
  // Only the 8-byte header is required; the entries fill what room there is.
  json_object *v = vd_of_read(ctx, kStripeOff, &st);
  if (v == nullptr) return st;
  json_object *list = json_object_object_get(v, "inconsistent");
  size_t num = list != nullptr ? json_object_array_length(list) : 0;
  uint8_t *o = ctx->din;
  size_t n = ctx->din_len;
  fw_put32(o, n, 0, num);
  // As many as the page holds; the count stays the controller's own.
  for (size_t i = 0; i < num && kStripeOff + (i + 1) * kStripeLen <= n; ++i) {
    json_object *e = json_object_array_get_idx(list, i);
    size_t at = kStripeOff + i * kStripeLen;
    fw_put16(o, n, at, fw_u64(e, "id", fw_u64(v, "id", 0xffff)));
    fw_put32(o, n, at + 4, fw_u64(e, "strip", 0));
    fw_put64(o, n, at + 8, fw_u64(e, "lba", 0));
    fw_put64(o, n, at + 16, fw_u64(e, "len", 0));
  }
  return FW_ST_OK;
}

// A drive of 1024 capacity on group 0 with one block of 2097152 sectors, for state edits that name
// an id not yet there.
json_object *new_vd(int id) {
  json_object *v = json_object_new_object();
  add_int(v, "id", id);
  json_object_object_add(v, "name", json_object_new_string(""));
  add_int(v, "rg", 0);
  add_int(v, "capacity", 1024);
  add_int(v, "wwn_high", 0x6001c0de00000000ll);
  add_int(v, "wwn_low", 0x5000000000000000ll | id);
  json_object *blocks = json_object_new_array();
  json_object *b = json_object_new_object();
  add_int(b, "id", id);
  add_int(b, "next", 0xffff);
  add_int(b, "capacity", 1024);
  add_int(b, "start_lba", 0);
  add_int(b, "sectors", 2097152);
  json_object_array_add(blocks, b);
  json_object_object_add(v, "blocks", blocks);
  return v;
}

}  // namespace

const fw_handler_row fw_vd_rows[] = {
    {0x700, create_vd},      {0x704, show_vd_info},         {0x708, show_vd_ccheck},
    {0x70a, show_vd_sanitize}, {0x70d, show_vd_inconsistent},
};
const size_t fw_vd_rows_num = sizeof(fw_vd_rows) / sizeof(fw_vd_rows[0]);

// An edit outside any handler, so no ctx marks the state changed; 0 on success, -1 on bad input,
// and the drive is created first, so it stays even when the key is refused.
int sim_vd_set(json_object *state, int ctrl, int vd, const char *key, const char *value) {
  json_object *ctrls = json_object_object_get(state, "controllers");
  // A key needs a value; ctrl must index the controllers array and vd fit 16 bits.
  if (ctrls == nullptr || (key != nullptr && value == nullptr) || ctrl < 0 ||
      static_cast<size_t>(ctrl) >= json_object_array_length(ctrls) || vd < 0 || vd > 0xffff)
    return -1;
  json_object *vds = fw_array_of(nullptr, json_object_array_get_idx(ctrls, ctrl), "virtual_drives");
  json_object *v = fw_find_by(vds, "id", vd);
  if (v == nullptr) {
    v = new_vd(vd);
    json_object_array_add(vds, v);
  }
  // With no key the call only makes sure the drive exists.
  if (key == nullptr) return 0;
  if (strcmp(key, "name") == 0) {
    json_object_object_add(v, "name", json_object_new_string(value));
    return 0;
  }
  uint64_t num = 0;
  if (strcmp(key, "blocks") == 0 || strcmp(key, "inconsistent") == 0) {
    // The value is a count of up to 4096 entries, and the new list replaces the old one whole.
    if (!fw_parse_u64(value, &num)) return -1;
    if (num > 4096) return -1;
    // "blocks" and "inconsistent" differ in their first letter.
    bool blocks = key[0] == 'b';
    json_object *list = json_object_new_array();
    for (uint64_t i = 0; i < num; ++i) {
      json_object *e = json_object_new_object();
      add_int(e, "id", vd);
      if (blocks) {
        // The blocks form a chain through the drive's id, the last one ending it with 0xffff.
        add_int(e, "next", i + 1 < num ? vd : 0xffff);
        add_int(e, "capacity", 1024);
        // Block i starts at i * 2097152, right behind the block before it.
        add_int(e, "start_lba", static_cast<int64_t>(i * 2097152));
        add_int(e, "sectors", 2097152);
      } else {
        add_int(e, "strip", static_cast<int64_t>(i * 3));
        add_int(e, "lba", static_cast<int64_t>(i * 4096));
        add_int(e, "len", 128);
      }
      json_object_array_add(list, e);
    }
    json_object_object_add(v, blocks ? "blocks" : "inconsistent", list);
    return 0;
  }
  json_object *target = v;
  const char *field = key;
  // Task records, and the first entry of the block map or stripe list.
  static const struct {
    const char *prefix, *list;
  } subs[] = {{"sanitize", nullptr}, {"ccheck", nullptr}, {"block", "blocks"}, {"stripe", "inconsistent"}};
  // "sanitize.rate" edits the sanitize object, created if missing; "block.start_lba" edits the
  // first block, and an empty list refuses the edit.
  for (const auto &sub : subs) {
    size_t len = strlen(sub.prefix);
    // The prefix counts only when a '.' follows it, so "sanitizex" stays a plain field of the
    // drive.
    if (strncmp(key, sub.prefix, len) != 0 || key[len] != '.') continue;
    field = key + len + 1;
    if (sub.list == nullptr) {
      target = fw_object_of(nullptr, v, sub.prefix);
    } else {
      json_object *list = fw_array_of(nullptr, v, sub.list);
      if (json_object_array_length(list) == 0) return -1;
      target = json_object_array_get_idx(list, 0);
    }
  }
  // A prefix with nothing after its dot, as "ccheck.", names no field.
  if (*field == '\0') return -1;
  if (strcmp(field, "name") == 0) {
    json_object_object_add(target, field, json_object_new_string(value));
    return 0;
  }
  // Any other field takes a number of fw_parse_u64; values above the int64 range are kept as their
  // two's-complement and read back unchanged by fw_u64.
  if (!fw_parse_u64(value, &num)) return -1;
  add_int(target, field, static_cast<int64_t>(num));
  return 0;
}

// cx:vdx show and its read-only nouns sanitize, ccheck and inconsistent:
// one read of the virtual drive's record each, printed as text or JSON.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include <json-c/json.h>

#include "cli/cli_fmt.h"
#include "cli/cli_json.h"
#include "cli/cli_out.h"
#include "commands/array/array_cmds.h"
#include "lib/lib_disk.h"
#include "lib/lib_param.h"
#include "lib/lib_req.h"
#include "vellumc/vellumc.h"

// opt_valid holds this marker only when the optional fields are filled; otherwise Access Policy
// and the ccheck Delay row are left out.
#define VD_OPT_FIELDS_VALID 0xAABBu
// Length of the blocks array; block_num is 8-bit and may be larger, so every loop clamps to this.
#define VD_BLOCK_MAX 16u
// At most 100 inconsistent stripes are shown: 8 + 100 * 24 = 2408 bytes, which must lie within the
// reply page.
#define VD_STRIPE_SHOWN_MAX 100u
// Buffer for the host disk name, terminator included.
#define VD_DISK_NAME_LEN 255u

// One 32-byte block entry of a virtual drive; 0xffff in vd_id or next_id means none.
struct vd_block {
  uint16_t vd_id;
  uint16_t next_id;
  uint8_t rsvd[4];
  uint64_t capacity_mb;
  uint64_t start_lba;
  uint64_t sector_num;
};
static_assert(sizeof(vd_block) == 32 && offsetof(vd_block, next_id) == 2 &&
                  offsetof(vd_block, capacity_mb) == 8 && offsetof(vd_block, start_lba) == 16 &&
                  offsetof(vd_block, sector_num) == 24,
              "vd_block layout");

// The 608-byte virtual drive record as it arrives; the rsvd arrays keep each field at the offset
// the assert below pins, e.g. blocks at 72 + 16 * 32 = 584, where block_num lies.
struct vd_info {
  char name[32];
  uint16_t vd_id;
  uint8_t rg_id;
  uint8_t raid_level;
  uint8_t sg_num;
  uint8_t pd_per_sg;
  uint8_t state;
  uint8_t type;
  uint8_t rsvd0[4];
  uint16_t stripe_kb;
  uint16_t strip_kb;
  uint64_t capacity_mb;
  uint32_t sector_size;
  uint8_t sector_type;
  uint8_t read_cache;
  uint8_t write_cache;
  uint8_t real_write_cache;
  uint8_t init_rate;
  uint8_t patrol_rate;
  uint8_t init_progress;
  uint8_t sanitize_progress;
  uint8_t rsvd1[4];
  struct vd_block blocks[VD_BLOCK_MAX];
  uint8_t block_num;
  uint8_t dirty_cache;
  uint8_t boot;
  uint8_t access_policy;
  uint8_t rsvd2[2];
  // Compared with VD_OPT_FIELDS_VALID before access_policy is shown.
  uint16_t opt_valid;
  uint64_t wwn_low;
  uint64_t wwn_high;
};
static_assert(sizeof(vd_info) == 608 && offsetof(vd_info, vd_id) == 32 && offsetof(vd_info, rg_id) == 34 &&
                  offsetof(vd_info, type) == 39 && offsetof(vd_info, stripe_kb) == 44 &&
                  offsetof(vd_info, capacity_mb) == 48 && offsetof(vd_info, sector_size) == 56 &&
                  offsetof(vd_info, sector_type) == 60 && offsetof(vd_info, sanitize_progress) == 67 &&
                  offsetof(vd_info, blocks) == 72 && offsetof(vd_info, block_num) == 584 &&
                  offsetof(vd_info, access_policy) == 587 && offsetof(vd_info, opt_valid) == 590 &&
                  offsetof(vd_info, wwn_low) == 592 && offsetof(vd_info, wwn_high) == 600,
              "vd_info layout");

// The 56-byte sanitize record; name is 32 bytes that may have no terminator.
struct vd_sanitize_info {
  uint16_t vd_id;
  uint8_t state;
  uint8_t rate;
  uint8_t mode;
  uint8_t rsvd0;
  uint8_t progress;
  uint8_t rsvd1;
  char name[32];
  uint64_t capacity_mb;
  uint16_t minutes_left;
  uint8_t task_status;
  uint8_t rsvd2[5];
};
static_assert(sizeof(vd_sanitize_info) == 56 && offsetof(vd_sanitize_info, mode) == 4 &&
                  offsetof(vd_sanitize_info, progress) == 6 && offsetof(vd_sanitize_info, name) == 8 &&
                  offsetof(vd_sanitize_info, capacity_mb) == 40 &&
                  offsetof(vd_sanitize_info, minutes_left) == 48 && offsetof(vd_sanitize_info, task_status) == 50,
              "vd_sanitize_info layout");

// The 14-byte consistency-check record; delay_hours counts only when opt_valid holds the marker.
struct vd_ccheck_info {
  uint16_t vd_id;
  uint8_t on;
  uint8_t period_days;
  uint8_t rate;
  uint8_t repair;
  uint8_t running;
  uint8_t progress;
  uint16_t minutes_left;
  uint8_t rsvd;
  uint8_t delay_hours;
  uint16_t opt_valid;
};
static_assert(sizeof(vd_ccheck_info) == 14 && offsetof(vd_ccheck_info, progress) == 7 &&
                  offsetof(vd_ccheck_info, minutes_left) == 8 && offsetof(vd_ccheck_info, delay_hours) == 11 &&
                  offsetof(vd_ccheck_info, opt_valid) == 12,
              "vd_ccheck_info layout");

// One 24-byte entry of the inconsistent-stripe list; UINT64_MAX in first_lba or lba_len means
// unknown.
struct vd_inconsistent_stripe {
  uint16_t id;
  uint8_t rsvd[2];
  uint32_t strip_index;
  uint64_t first_lba;
  uint64_t lba_len;
};
static_assert(sizeof(vd_inconsistent_stripe) == 24 && offsetof(vd_inconsistent_stripe, strip_index) == 4 &&
                  offsetof(vd_inconsistent_stripe, first_lba) == 8 &&
                  offsetof(vd_inconsistent_stripe, lba_len) == 16,
              "vd_inconsistent_stripe layout");

// The stripe list starts 8 bytes into the page; the count is read from its first 4 bytes.
#define VD_STRIPES_OFF 8u
static_assert(VD_STRIPES_OFF + VD_STRIPE_SHOWN_MAX * sizeof(vd_inconsistent_stripe) <= LIB_PAGE_LEN,
              "the shown stripes lie within the reply page");
static_assert(sizeof(vd_info) <= LIB_PAGE_LEN, "record within the reply page");

// Copy of a record from the reply page, so that it is read at its own alignment.
template <typename T>
static T vd_record(const void *page) {
  // Zero-initialised, so a null page yields an all-zero record rather than a read through null;
  // memcpy_s also avoids reading fields at an unaligned address.
  T rec{};
  if (page != nullptr) memcpy_s(&rec, sizeof(rec), page, sizeof(rec));
  return rec;
}

// Walks minor to major to type to root; a null link at any step gives a null root.
static struct cli_root *vd_root_of(struct cli_minor_node *node) {
  return node->major != nullptr && node->major->type != nullptr ? node->major->type->root : nullptr;
}

// Returns the existing CommandData member of the root JSON as a borrowed reference, as json-c
// hands it out; null when the root, its JSON or the key is missing, and then callers add nothing
// and still return 0.
static struct json_object *vd_command_data(struct cli_root *root) {
  struct json_object *data = nullptr;
  if (root == nullptr || root->root_json == nullptr) return nullptr;
  if (!json_object_object_get_ex(root->root_json, "CommandData", &data)) return nullptr;
  return data;
}

// Values are widened to 32 bits, so an 8-bit id is compared with 255 and a 16-bit one with 0xffff.
static void vd_print_u_or_na(uint32_t value, uint32_t na) {
  if (value == na) {
    printf("NA\n");
  } else {
    printf("%u\n", value);
  }
}

// Host disk that carries the drive's WWN, or "NA".
static void vd_os_drive(const struct vd_info *vd, char *buf, size_t size) {
  // Any nonzero result from the lookup replaces whatever it wrote with "NA".
  if (lib_find_disk_by_wwn(buf, size, vd->wwn_high, vd->wwn_low, LIB_WWN_VD) != 0) strcpy_s(buf, size, "NA");
}

// Each fmt_ helper prints without a newline, so the next label's printf starts with "\n"; moving
// or removing a row must keep that pairing.
int vd_show_print(struct cli_major_node *node) {
  const struct vd_info vd = vd_record<struct vd_info>(node->data);
  char disk[VD_DISK_NAME_LEN] = {};
  vd_os_drive(&vd, disk, sizeof(disk));

  printf("                    Virtual Drive Information \n");
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("ID                          | ");
  vd_print_u_or_na(vd.vd_id, 0xffff);
  printf("Name                        | %.32s\n", fmt_shown_or_na(vd.name, sizeof(vd.name)).s);
  printf("RAID ID                     | ");
  vd_print_u_or_na(vd.rg_id, 255);
  printf("RAID Level                  | ");
  fmt_raid_level(vd.raid_level);
  printf("\nStatus                      | ");
  fmt_vd_state(vd.state);
  printf("\nVD Type                     | ");
  fmt_vd_type(vd.type);
  printf("\nCapacity                    | ");
  fmt_capacity_mb(vd.capacity_mb, FMT_CAP_PLAIN);
  fmt_sectors_of_mb(vd.capacity_mb, vd.sector_size);
  // High word first, each padded to 16 hex digits: high 0x1 and low 0x2 print as
  // 0x00000000000000010000000000000002.
  printf("\nVD WWN                      | 0x%.16llx%.16llx\n", static_cast<unsigned long long>(vd.wwn_high),
         static_cast<unsigned long long>(vd.wwn_low));
  printf("OS Drive Letter             | %s\n", disk);
  printf("Is Boot Drive               | %s\n", vd.boot == 1 ? "True" : "False");
  printf("Stripe Size                 | %uKB\n", vd.stripe_kb);
  printf("Stripe Unit Size            | %uKB\n", vd.strip_kb);
  printf("Sector Size                 | %uB\n", vd.sector_size);
  printf("Sector Type                 | ");
  fmt_sector_format(vd.sector_type);
  printf("\nWrite Cache                 | ");
  fmt_write_cache(vd.write_cache);
  printf("\nReal Write Cache            | ");
  fmt_write_cache(vd.real_write_cache);
  printf("\nRead Cache                  | ");
  fmt_read_cache(vd.read_cache);
  // Skipping this row is safe for the layout because the line break before the next label sits in
  // that label's own printf.
  if (vd.opt_valid == VD_OPT_FIELDS_VALID) {
    printf("\nAccess Policy               | ");
    fmt_access_policy(vd.access_policy);
  }
  printf("\nWhether Dirty Cache         | %s\n", vd.dirty_cache != 0 ? "Yes" : "No");
  printf("Sub Group Number            | %u\n", vd.sg_num);
  printf("Sub Group Drive Number      | %u\n", vd.pd_per_sg);
  printf("VD Initialize Rate          | ");
  fmt_task_rate(vd.init_rate);
  printf("\nVD Initialize Progress      | ");
  fmt_percent(vd.init_progress);
  printf("\nPatrolread Rate             | ");
  fmt_task_rate(vd.patrol_rate);
  printf("\nVD Sanitize Progress        | ");
  fmt_percent(vd.sanitize_progress);
  printf("\n");
  out_print_rule("-", OUT_RULE_WIDTH);

  printf("\nVirtual Drive Block Infomation :\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("Block Number is %u\n", vd.block_num);
  // A drive with no blocks ends after the count line, without the table header.
  if (vd.block_num == 0) return 0;
  printf("Index VD_ID Next_ID Capacity   Start_Lba_On_Drive  Sec_Num_On_Drive\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  // Clamped at 16: a block_num of 20 prints 16 rows.
  for (uint32_t i = 0; i < vd.block_num && i < VD_BLOCK_MAX; i++) {
    const struct vd_block &b = vd.blocks[i];
    printf("%-6u", i);
    if (b.vd_id == 0xffff) {
      // Six columns, the same width as "%-6u".
      printf("NA    ");
    } else {
      printf("%-6u", b.vd_id);
    }
    if (b.next_id == 0xffff) {
      // Eight columns, the same width as "%-8u".
      printf("NA      ");
    } else {
      printf("%-8u", b.next_id);
    }
    fmt_capacity_mb(b.capacity_mb, FMT_CAP_COLUMN);
    // Left-justified hex after 0x: start 0x800 prints as "0x800" padded to 20 columns.
    printf("0x%-18llx", static_cast<unsigned long long>(b.start_lba));
    printf("%llu\n", static_cast<unsigned long long>(b.sector_num));
  }
  return 0;
}

// "VDBlockInfomation" {BlocksNumber, Blocks}; the array is left out when an
// element cannot be added.
static struct json_object *vd_blocks_json(const struct vd_info &vd) {
  struct json_object *blocks = json_object_new_array();
  for (uint32_t i = 0; blocks != nullptr && i < vd.block_num && i < VD_BLOCK_MAX; i++) {
    const struct vd_block &b = vd.blocks[i];
    const struct json_row rows[] = {
        json_row_u64("Index", i),
        json_row_u64("VID", b.vd_id, 0xffff),
        json_row_u64("NextID", b.next_id, 0xffff),
        json_row_obj("Capacity", fmt_capacity_mb_json(b.capacity_mb)),
        json_row_obj("StartLbaOnDrive", fmt_num_json("0x", b.start_lba, UINT64_MAX, "%llx", nullptr)),
        json_row_u64("SecNumOnDrive", b.sector_num, UINT64_MAX),
    };
    if (json_add_array_item(blocks, json_create_object(rows, sizeof(rows) / sizeof(rows[0]))) != 0) {
      json_object_put(blocks);
      blocks = nullptr;
    }
  }
  const struct json_row count_row[] = {json_row_u64("BlocksNumber", vd.block_num, 255)};
  struct json_object *info = json_create_object(count_row, 1);
  // Without a count object the array has no owner, so it is released here.
  if (info == nullptr) {
    json_object_put(blocks);
  } else if (blocks != nullptr) {
    json_add_obj(info, "Blocks", blocks);
  }
  return info;
}

static struct json_object *vd_info_json(const struct vd_info &vd) {
  char wwn[40] = {};
  // 0x plus 32 hex digits and a terminator is 35 bytes, within the 40-byte buffer; a format
  // failure drops the whole information section.
  if (sprintf_s(wwn, sizeof(wwn), "0x%.16llx%.16llx", static_cast<unsigned long long>(vd.wwn_high),
                static_cast<unsigned long long>(vd.wwn_low)) < 0)
    return nullptr;
  char disk[VD_DISK_NAME_LEN] = {};
  vd_os_drive(&vd, disk, sizeof(disk));
  const struct json_row rows[] = {
      json_row_u64("ID", vd.vd_id, 0xffff),
      json_row_str("Name", fmt_str_or_na(vd.name, sizeof(vd.name))),
      json_row_u64("RaidID", vd.rg_id, 255),
      json_row_obj("RaidLevel", fmt_raid_level_json(vd.raid_level)),
      json_row_obj("Status", fmt_vd_state_json(vd.state)),
      json_row_obj("VDType", fmt_vd_type_json(vd.type)),
      json_row_obj("Capacity", fmt_capacity_mb_json(vd.capacity_mb)),
      json_row_str("VDWWN", wwn),
      json_row_str("OSDriveLetter", disk),
      json_row_str("IsBootDrive", vd.boot == 1 ? "true" : "false"),
      json_row_obj("StripeSize", fmt_num_json(nullptr, vd.stripe_kb, 0xffff, "%u", " KB")),
      json_row_obj("StripeUnitSize", fmt_num_json(nullptr, vd.strip_kb, 0xffff, "%u", " KB")),
      json_row_obj("SectorSize", fmt_num_json(nullptr, vd.sector_size, UINT32_MAX, "%u", " B")),
      json_row_obj("WriteCache", fmt_write_cache_json(vd.write_cache)),
      json_row_obj("RealWriteCache", fmt_write_cache_json(vd.real_write_cache)),
      json_row_obj("ReadCache", fmt_read_cache_json(vd.read_cache)),
      json_row_str("WhetherDirtyCache", vd.dirty_cache != 0 ? "Yes" : "No"),
      json_row_u64("SubGroupNumber", vd.sg_num, 255),
      json_row_u64("SubGroupDriveNumber", vd.pd_per_sg, 255),
      json_row_obj("VDInitializeRate", fmt_task_rate_json(vd.init_rate)),
      json_row_obj("VDInitializeProgress", fmt_num_json(nullptr, vd.init_progress, 255, "%u", "%")),
      json_row_obj("PatrolreadRate", fmt_task_rate_json(vd.patrol_rate)),
      json_row_obj("VDSanitizeProgress", fmt_num_json(nullptr, vd.sanitize_progress, 255, "%u", "%")),
  };
  struct json_object *obj = json_create_object(rows, sizeof(rows) / sizeof(rows[0]));
  // AccessPolicy is added only under the marker; if adding it fails, the whole object is released
  // and the section is left out.
  if (obj != nullptr && vd.opt_valid == VD_OPT_FIELDS_VALID &&
      json_add_obj(obj, "AccessPolicy", fmt_access_policy_json(vd.access_policy)) != 0) {
    json_object_put(obj);
    return nullptr;
  }
  return obj;
}

// Writes both sections into the existing CommandData object, each only when it could be built, and
// returns 0 even when neither is added.
int vd_show_json(struct cli_major_node *node) {
  struct cli_root *root = node->type != nullptr ? node->type->root : nullptr;
  struct json_object *data = vd_command_data(root);
  if (data == nullptr) return 0;
  const struct vd_info vd = vd_record<struct vd_info>(node->data);
  struct json_object *info = vd_info_json(vd);
  if (info != nullptr) json_add_obj(data, "VirtualDriveInformation", info);
  struct json_object *blocks = vd_blocks_json(vd);
  if (blocks != nullptr) json_add_obj(data, "VDBlockInfomation", blocks);
  return 0;
}

// Status codes 1 to 4 have words; every other value, 0 included, gives NA.
static const char *vd_task_status_word(uint8_t status) {
  switch (status) {
    case 1:
      return "Stop";
    case 2:
      return "Running";
    case 3:
      return "Completed";
    case 4:
      return "Failed";
    default:
      return "NA";
  }
}

// Only modes 1, 3 and 9 have words; every other value gives NA.
static const char *vd_sanitize_mode_word(uint8_t mode) {
  switch (mode) {
    case 1:
      return "simple";
    case 3:
      return "normal";
    case 9:
      return "thorough";
    default:
      return "NA";
  }
}

int vd_show_sanitize_print(struct cli_minor_node *node) {
  const struct vd_sanitize_info s = vd_record<struct vd_sanitize_info>(node->data);
  printf("                  Virtual Drive Sanitize Information \n");
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("ID                       | ");
  vd_print_u_or_na(s.vd_id, 0xffff);
  // All 32 bytes when the name has no terminator.
  char name[sizeof(s.name) + 1];
  fmt_printable(s.name, sizeof(s.name), name, sizeof(name));
  printf("Name                     | %.32s\n", name);
  printf("Capacity                 | ");
  fmt_capacity_mb(s.capacity_mb, FMT_CAP_PLAIN);
  printf("\nTask Status              | %s", vd_task_status_word(s.task_status));
  printf("\nVD Status                | ");
  fmt_vd_state(s.state);
  printf("\nRate                     | ");
  fmt_task_rate(s.rate);
  printf("\nSanitize Mode            | %s\n", vd_sanitize_mode_word(s.mode));
  printf("Progress                 | ");
  fmt_percent(s.progress);
  printf("\nEstimated Time           | ");
  // 0xffff minutes means no estimate.
  if (s.minutes_left == 0xffff) {
    printf("NA\n");
  } else {
    printf("%u min\n", s.minutes_left);
  }
  out_print_rule("-", OUT_RULE_WIDTH);
  return 0;
}

int vd_show_sanitize_json(struct cli_minor_node *node) {
  struct json_object *data = vd_command_data(vd_root_of(node));
  if (data == nullptr) return 0;
  const struct vd_sanitize_info s = vd_record<struct vd_sanitize_info>(node->data);
  // strnlen bounds the name to its 32 bytes, so an unterminated name is never read past the field.
  const std::string name(s.name, strnlen(s.name, sizeof(s.name)));
  const struct json_row rows[] = {
      json_row_u64("ID", s.vd_id, 0xffff),
      json_row_str("Name", name.c_str()),
      json_row_obj("Capacity", fmt_capacity_mb_json(s.capacity_mb)),
      json_row_str("TaskStatus", vd_task_status_word(s.task_status)),
      json_row_obj("VD_Status", fmt_vd_state_json(s.state)),
      json_row_obj("Rate", fmt_task_rate_json(s.rate)),
      json_row_str("SanitizeMode", vd_sanitize_mode_word(s.mode)),
      json_row_obj("Progress", fmt_num_json(nullptr, s.progress, 255, "%u", "%")),
      json_row_obj("EstimatedTime", fmt_num_json(nullptr, s.minutes_left, 0xffff, "%u", " min")),
  };
  // The rows go straight into CommandData, not under a section key as in the show output.
  json_fill_object(data, rows, sizeof(rows) / sizeof(rows[0]));
  return 0;
}

// Uses a 55-column rule, not OUT_RULE_WIDTH; Delay appears only under the marker, with 255 hours
// printed as NA.
int vd_show_ccheck_print(struct cli_minor_node *node) {
  const struct vd_ccheck_info c = vd_record<struct vd_ccheck_info>(node->data);
  printf("               Consistency Check Information\n");
  out_print_rule("-", 55);
  printf("ID                      | ");
  vd_print_u_or_na(c.vd_id, 0xffff);
  printf("CCheck Switch           | %s\n", c.on == 1 ? "On" : "Off");
  if (c.opt_valid == VD_OPT_FIELDS_VALID) {
    printf("Delay                   | ");
    if (c.delay_hours == 255) {
      printf("NA\n");
    } else {
      printf("%u h\n", c.delay_hours);
    }
  }
  printf("Period                  | %u day\n", c.period_days);
  printf("Rate                    | ");
  fmt_task_rate(c.rate);
  printf("\nRepair                  | %s\n", c.repair == 1 ? "Off" : "On");
  printf("Run status              | %s\n", c.running != 0 ? "run" : "stop");
  printf("Progress                | ");
  fmt_percent(c.progress);
  printf("\nEstimated Time          | ");
  // 0xffff minutes means no estimate.
  if (c.minutes_left == 0xffff) {
    printf("NA\n");
  } else {
    printf("%u min\n", c.minutes_left);
  }
  out_print_rule("-", 55);
  return 0;
}

// The first 4 bytes of the page hold the count, read as zero when the page is null; the total is
// printed before that null check.
int vd_show_inconsistent_print(struct cli_minor_node *node) {
  const auto *page = static_cast<const uint8_t *>(node->data);
  const uint32_t count = vd_record<uint32_t>(page);
  printf("Total stripe number is %u\n", count);
  if (count == 0 || page == nullptr) return 0;
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("ID   Strip_Index   LBA_Begin   LBA_Len\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  for (uint32_t i = 0; i < count && i < VD_STRIPE_SHOWN_MAX; i++) {
    // Entry i starts at 8 + 24 * i, e.g. entry 2 at byte 56; a count above 100 shows only the
    // first 100.
    const struct vd_inconsistent_stripe e =
        vd_record<struct vd_inconsistent_stripe>(page + VD_STRIPES_OFF + i * sizeof(vd_inconsistent_stripe));
    printf("%-5u", e.id);
    printf("%-14u", e.strip_index);
    if (e.first_lba == UINT64_MAX) {
      // Twelve columns, the same width as "%-12llu".
      printf("NA          ");
    } else {
      printf("%-12llu", static_cast<unsigned long long>(e.first_lba));
    }
    if (e.lba_len == UINT64_MAX) {
      printf("NA\n");
    } else {
      printf("%-llu\n", static_cast<unsigned long long>(e.lba_len));
    }
  }
  out_print_rule("-", OUT_RULE_WIDTH);
  return 0;
}

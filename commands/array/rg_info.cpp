// cx:rgx show: the RAID group's record with its member virtual drives,
// member drives, hot spares and block map.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "base/diag.h"
#include "cli/cli_fmt.h"
#include "cli/cli_out.h"
#include "commands/array/array_cmds.h"
#include "lib/lib_param.h"
#include "vellumc/vellumc.h"

namespace {

// These are the capacities of the record's arrays. Counts read from the record are clamped to them
// before any indexing.
constexpr uint32_t kMemberMax = 80;
constexpr uint32_t kSpareMax = 8;
constexpr uint32_t kVdMax = 32;
constexpr uint32_t kBlockMax = 36;
// Drives printed per group. kCellWidth keeps the centred numbers under the enclosure:slot columns.
constexpr uint32_t kGroupWidth = 9;
constexpr size_t kCellWidth = 11;  // one fmt_enc_slot column

// The 8-byte entry of one drive as it lies in the reply. The static_assert pins the size and
// offsets, so any change of padding fails the build.
struct rg_drive_entry {
  uint16_t enc_id;
  uint16_t slot_id;
  uint16_t did;
  uint8_t subgroup;
  uint8_t rsvd;
};
static_assert(sizeof(rg_drive_entry) == 8 && offsetof(rg_drive_entry, did) == 4 &&
                  offsetof(rg_drive_entry, subgroup) == 6,
              "rg_drive_entry layout");

// One row of the block map. rsvd pads the row to 32 bytes so the array stride matches the reply.
struct rg_block {
  uint64_t capacity_mb;
  uint64_t start_lba;
  uint64_t end_lba;
  uint16_t vd_id;
  uint8_t used;
  uint8_t rsvd[5];
};
static_assert(sizeof(rg_block) == 32 && offsetof(rg_block, start_lba) == 8 && offsetof(rg_block, end_lba) == 16 &&
                  offsetof(rg_block, vd_id) == 24 && offsetof(rg_block, used) == 26,
              "rg_block layout");

// rg_info mirrors the reply bytes, and the static_assert below pins every offset. rsvd0 fills
// bytes 136 to 141 so spare_num lands at 142. rsvd1 moves blocks to 856, and 856 + 36 * 32 = 2008.
struct rg_info {
  uint8_t rg_id;
  uint8_t raid_level;
  uint8_t state;
  uint8_t sg_num;
  uint8_t pd_per_sg;
  uint8_t member_num;
  uint8_t copyback;
  uint8_t pdcache;
  uint16_t vd_ids[kVdMax];
  uint32_t block_size;
  uint16_t aligned_mb;
  uint16_t vd_num;
  char name[32];
  uint64_t total_mb;
  uint64_t free_mb;
  uint64_t sg_free_mb;
  uint8_t rsvd0[6];
  uint8_t spare_num;
  uint8_t task;
  struct rg_drive_entry members[kMemberMax];
  struct rg_drive_entry spares[kSpareMax];
  uint8_t free_block_num;
  uint8_t block_num;
  uint8_t block_type;
  uint8_t rsvd1[5];
  struct rg_block blocks[kBlockMax];
};
static_assert(offsetof(rg_info, vd_ids) == 8 && offsetof(rg_info, block_size) == 72 &&
                  offsetof(rg_info, aligned_mb) == 76 && offsetof(rg_info, vd_num) == 78 &&
                  offsetof(rg_info, name) == 80 && offsetof(rg_info, total_mb) == 112 &&
                  offsetof(rg_info, free_mb) == 120 && offsetof(rg_info, sg_free_mb) == 128 &&
                  offsetof(rg_info, spare_num) == 142 && offsetof(rg_info, task) == 143 &&
                  offsetof(rg_info, members) == 144 && offsetof(rg_info, spares) == 784 &&
                  offsetof(rg_info, free_block_num) == 848 && offsetof(rg_info, block_num) == 849 &&
                  offsetof(rg_info, block_type) == 850 && offsetof(rg_info, blocks) == 856 &&
                  sizeof(rg_info) == 2008,
              "rg_info layout");
// record_of copies sizeof(rg_info) bytes from the reply page, and this keeps that copy within the
// page.
static_assert(sizeof(rg_info) <= LIB_PAGE_LEN, "record within the reply page");

// The bytes are copied into a zero-initialised value rather than read in place, which makes no
// alignment assumption about the page. A null page gives an all-zero record.
rg_info record_of(const void *page) {
  rg_info rec{};
  if (page != nullptr) memcpy_s(&rec, sizeof(rec), page, sizeof(rec));
  return rec;
}

// A count the record announces, kept within the room it has.
uint32_t within(uint32_t count, uint32_t room, const char *what) {
  // Example: a member_num of 90 prints a warning and returns 80, so only the 80 stored entries are
  // printed.
  if (count <= room) return count;
  diag(0, "[warning] %s number %u exceeds %u, only %u are shown\n", what, count, room, room);
  return room;
}

// Each word is padded to nine characters, so the column width stays the same whatever the task.
const char *task_word(uint8_t task) {
  switch (task) {
    case 0:
      return "Rebuild  ";
    case 1:
      return "Copyback ";
    case 2:
      return "Precopy  ";
    default:
      return "NA       ";
  }
}

const char *pdcache_word(uint8_t pdcache) {
  switch (pdcache) {
    case 0:
      return "Off";
    case 1:
      return "On";
    case 2:
      return "Default";
    default:
      return "NA";
  }
}

// capacity_line prints the capacity, then the sector count derived from it with the record's block
// size.
void capacity_line(uint64_t mb, uint32_t block_size) {
  fmt_capacity_mb(mb, FMT_CAP_PLAIN);
  fmt_sectors_of_mb(mb, block_size);
}

// One line of numbers centred in the enclosure:slot columns.
int number_line(const char *label, const uint32_t *values, uint32_t n) {
  printf("%s", label);
  for (uint32_t i = 0; i < n; ++i) {
    char text[16];
    // A negative sprintf_s result is passed back and stops the listing. Otherwise the length
    // drives the centring.
    int len = sprintf_s(text, sizeof(text), "%u", values[i]);
    if (len < 0) {
      diag(0, "[ERROR] sprintf_s failed, ret:%d\n", len);
      return len;
    }
    fmt_centered(text, static_cast<size_t>(len), kCellWidth);
  }
  printf("\n");
  return 0;
}

// Members or hot spares, nine to a group; the index counts from 1 across groups.
int print_drive_groups(const rg_drive_entry *drives, uint32_t count) {
  // Example: a count of 20 prints groups starting at 0, 9 and 18, with 9, 9 and 2 drives, indexed
  // 1..9, 10..18 and 19..20.
  for (uint32_t first = 0; first < count; first += kGroupWidth) {
    const rg_drive_entry *e = drives + first;
    uint32_t n = count - first < kGroupWidth ? count - first : kGroupWidth;
    // Since n never exceeds kGroupWidth, these fixed arrays always hold a whole group.
    uint32_t index[kGroupWidth], did[kGroupWidth], sg[kGroupWidth];
    for (uint32_t i = 0; i < n; ++i) {
      index[i] = first + i + 1;
      did[i] = e[i].did;
      sg[i] = e[i].subgroup;
    }
    int rc = number_line("Index     ", index, n);
    if (rc != 0) return rc;
    out_print_rule("-", OUT_RULE_WIDTH);
    printf("Enc:Slot  ");
    for (uint32_t i = 0; i < n; ++i) fmt_enc_slot(e[i].enc_id, e[i].slot_id);
    printf("\n");
    out_print_rule("-", OUT_RULE_WIDTH);
    rc = number_line("Did       ", did, n);
    if (rc != 0) return rc;
    out_print_rule("-", OUT_RULE_WIDTH);
    rc = number_line("Sub_Group ", sg, n);
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace

int rg_show_print(struct cli_major_node *node) {
  const rg_info rg = record_of(node->data);
  printf("     RAID Group Major Information :\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("ID                      | ");
  // An id of 255 is printed as NA instead of a number.
  if (rg.rg_id == 255) {
    printf("NA\n");
  } else {
    printf("%u\n", rg.rg_id);
  }
  // %.32s caps the output at the field's 32 bytes even when the name has no terminator.
  printf("Name                    | %.32s\n", fmt_shown(rg.name, sizeof(rg.name)).s);
  printf("RAID Level              | ");
  fmt_raid_level(rg.raid_level);
  printf("\nStatus                  | ");
  fmt_rg_status(rg.state);
  printf("\nTotal Capacity          | ");
  capacity_line(rg.total_mb, rg.block_size);
  printf("\nFree Capacity           | ");
  capacity_line(rg.free_mb, rg.block_size);
  printf("\nCurrent Background Task | %s\n", task_word(rg.task));

  out_print_rule("-", OUT_RULE_WIDTH);
  printf("     RAID Group Details :\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("CopyBack Switch         | %s\n", rg.copyback == 0 ? "Off" : "On");
  printf("PD Cache                | %s", pdcache_word(rg.pdcache));
  printf("\nLogical Block Size      | %uB\n", rg.block_size);
  printf("Block Type              | ");
  fmt_sector_format(rg.block_type);
  printf("\nSub Group Number        | %u\n", rg.sg_num);
  printf("Sub Group Drive Number  | %u\n", rg.pd_per_sg);
  printf("Sub Group Free Capacity | ");
  capacity_line(rg.sg_free_mb, rg.block_size);
  printf("\nAligned Size            | %uMB\n", rg.aligned_mb);
  printf("Virtual Drive Number    | %u\n", rg.vd_num);
  printf("Member VD List          | ");
  // vd_num is 16-bit and can exceed the 32 ids the record holds, so the loop stops at whichever
  // limit comes first.
  for (uint32_t i = 0; i < rg.vd_num && i < kVdMax; ++i) printf("%u ", rg.vd_ids[i]);
  printf("\n");

  // The clamped count is used both for the printed number and for the entries walked.
  const uint32_t members = within(rg.member_num, kMemberMax, "member drive");
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("     RAID Group Member Drive Infomation :\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("Member Drive Number is %u\n", members);
  int rc = print_drive_groups(rg.members, members);
  if (rc != 0) return rc;

  const uint32_t spares = within(rg.spare_num, kSpareMax, "hot spare drive");
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("\n     RAID Group Hotspare Drive Infomation :\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("Hotspare Drive Number %u\n", spares);
  rc = print_drive_groups(rg.spares, spares);
  if (rc != 0) return rc;

  out_print_rule("-", OUT_RULE_WIDTH);
  printf("\n     RAID Group Block Infomation :\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("Total Block Number      | %u\n", rg.block_num);
  printf("Free Block Number       | %u\n", rg.free_block_num);
  printf("RAID Group Block Number %u\n", rg.block_num);
  // With no blocks the table header is skipped and the run succeeds.
  if (rg.block_num == 0) return 0;
  printf("Index  Capacity   Used  VD_ID  Start_lba          End_lba\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  // The totals above show block_num unclamped, but only the first 36 rows exist in the record.
  for (uint32_t i = 0; i < rg.block_num && i < kBlockMax; ++i) {
    const rg_block &b = rg.blocks[i];
    printf("%-6u ", i);
    fmt_capacity_mb(b.capacity_mb, FMT_CAP_COLUMN);
    printf(" %-5s ", b.used != 0 ? "Yes" : "No");
    // 0xffff marks a block with no virtual drive. NA is padded to the same five-character width as
    // an id.
    if (b.vd_id == 0xffff) {
      printf("NA   ");
    } else {
      printf("%-5u", b.vd_id);
    }
    printf(" 0x%-16llx ", static_cast<unsigned long long>(b.start_lba));
    printf("0x%-16llx\n", static_cast<unsigned long long>(b.end_lba));
  }
  return 0;
}

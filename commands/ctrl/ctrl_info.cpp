// cx show info: what the controller supports, from its capability record.
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "base/diag.h"
#include "base/result.h"
#include "cli/cli_fmt.h"
#include "cli/cli_json.h"
#include "cli/cli_out.h"
#include "cli/cli_util.h"
#include "commands/cmd_node.h"
#include "commands/ctrl/ctrl_cmds.h"
#include "lib/lib_param.h"
#include "vellumc/vellumc.h"

namespace {

// Reply of ADM_CMD_GET_CTRL_INFO, at the start of the reply page.
struct cmd_controller_info {
  // These two reserved bytes put ctrl_mode at offset 2, as the layout assert checks.
  uint8_t rsvd0[2];
  // An index into mode_text's five names; 5 and above print as NA.
  uint8_t ctrl_mode;
  // Bit i set means rg_task_names[i]; bits past the fifth name are never read.
  uint8_t rg_task_support;
  uint8_t mode_support;
  // Bits 0 to 6 stand for raid0, raid1, raid10, raid5, raid50, raid6 and raid60, the order of both
  // raid_level_names and the bit fields of raid_levels.
  uint8_t raid_level_support;
  uint8_t expander_support;
  uint8_t rsvd1;
  uint16_t max_pd_number;
  uint16_t max_hdd_number;
  uint16_t max_ssd_number;
  uint8_t rsvd2[2];
  // The levels without sub-groups use two bytes here. level_counts reaches every level's bytes
  // through the offsets stored in raid_levels, never through these field names.
  uint8_t raid0_hdd[2];  // minimum, maximum
  uint8_t raid1_hdd[2];
  uint8_t raid5_hdd[2];
  uint8_t raid6_hdd[2];
  uint8_t raid10_hdd[3];  // minimum, maximum, maximum sub-groups
  uint8_t raid50_hdd[3];
  uint8_t raid60_hdd[3];
  // This single byte sits at 0x21, so the 16-bit vd_op_support that follows lands aligned at 0x22
  // with no padding.
  uint8_t pd_op_support;
  // Sixteen bits because vd_op_names has nine entries, more than a byte holds.
  uint16_t vd_op_support;
  uint8_t raid0_ssd[2];
  uint8_t raid1_ssd[2];
  uint8_t raid5_ssd[2];
  uint8_t raid6_ssd[2];
  uint8_t raid10_ssd[3];
  uint8_t raid50_ssd[3];
  uint8_t raid60_ssd[3];
  uint8_t max_vd_expand_times;
  uint8_t max_vd_number;
  uint8_t spare_support;
  uint8_t hsp_per_raid;
  uint8_t max_globhps;
  uint8_t foreign_import;
  uint8_t phy_number;
  uint8_t drive_support;
  uint8_t rsvd3[3];
  uint8_t pf_number;
  // Only the low four bits are read, by pf_type_text.
  uint8_t pf_type;
  // Codes 0 to 3 are named by ep_width_text; higher codes print as NA.
  uint8_t ep_pcie_width;
  uint8_t ep_pcie_speed;
  uint8_t rsvd4[4];
  uint16_t vd_number_per_rg;
  uint16_t rg_number;
  // Only bit 0 is read, by bp_support_text.
  uint8_t bp_support;
  uint8_t rsvd5[7];
  uint8_t sas_speed;
  uint8_t pcie_rp_speed;
  uint8_t rsvd6[2];
  // The stripe and su fields are printed with a KB suffix in both text and JSON.
  uint32_t max_hdd_stripe;
  uint32_t max_ssd_stripe;
  uint16_t min_hdd_stripe;
  uint16_t min_ssd_stripe;
  uint16_t max_su;
  uint16_t min_su;
};
// info_of reads this struct straight over the reply bytes. If a field moved, it would silently
// read the wrong bytes, so these asserts stop the build instead.
static_assert(sizeof(cmd_controller_info) == 0x68, "cmd_controller_info is 104 bytes");
static_assert(offsetof(cmd_controller_info, ctrl_mode) == 0x02 &&
                  offsetof(cmd_controller_info, expander_support) == 0x06 &&
                  offsetof(cmd_controller_info, max_pd_number) == 0x08 &&
                  offsetof(cmd_controller_info, max_ssd_number) == 0x0C &&
                  offsetof(cmd_controller_info, raid0_hdd) == 0x10 && offsetof(cmd_controller_info, raid6_hdd) == 0x16 &&
                  offsetof(cmd_controller_info, raid10_hdd) == 0x18 &&
                  offsetof(cmd_controller_info, raid60_hdd) == 0x1E &&
                  offsetof(cmd_controller_info, pd_op_support) == 0x21 &&
                  offsetof(cmd_controller_info, vd_op_support) == 0x22 &&
                  offsetof(cmd_controller_info, raid0_ssd) == 0x24 &&
                  offsetof(cmd_controller_info, raid10_ssd) == 0x2C &&
                  offsetof(cmd_controller_info, raid60_ssd) == 0x32 &&
                  offsetof(cmd_controller_info, max_vd_expand_times) == 0x35 &&
                  offsetof(cmd_controller_info, drive_support) == 0x3C &&
                  offsetof(cmd_controller_info, pf_number) == 0x40 &&
                  offsetof(cmd_controller_info, ep_pcie_speed) == 0x43 &&
                  offsetof(cmd_controller_info, vd_number_per_rg) == 0x48 &&
                  offsetof(cmd_controller_info, bp_support) == 0x4C && offsetof(cmd_controller_info, sas_speed) == 0x54 &&
                  offsetof(cmd_controller_info, max_hdd_stripe) == 0x58 &&
                  offsetof(cmd_controller_info, min_hdd_stripe) == 0x60 && offsetof(cmd_controller_info, min_su) == 0x66,
              "cmd_controller_info layout");

// Size of every joined-name buffer. ctrl_show_info_join_name assumes it, so a caller's buffer must
// be at least this long. The longest join, all nine vd_op_names with eight commas, takes 80
// characters plus the terminator.
#define INFO_LIST_LEN 128

// Pairs a name table with its length, so list_text stops at the last name and ignores higher bits.
struct name_list {
  const char *const *names;
  uint32_t count;
};

// The position of each name in these tables is its bit number in the matching support field.
constexpr const char *rg_task_names[] = {"rebuild", "precopy", "copyback", "patrolread", "expand drive"};
constexpr const char *mode_names[] = {"raid", "passthru", "rawdrive"};
constexpr const char *raid_level_names[] = {"raid0", "raid1", "raid10", "raid5", "raid50", "raid6", "raid60"};
constexpr const char *vd_op_names[] = {"repair",          "expand",    "create",   "delete", "front init",
                                       "background init", "fast init", "sanitize", "ccheck"};
constexpr const char *pd_op_names[] = {"sanitize", "erase", "smart_polling"};
constexpr const char *spare_names[] = {"global hotspare", "local hotspare", "emergency hotspare"};
// Only bit 0 of drive_support has a name.
constexpr const char *drive_names[] = {"SCSI"};

template <size_t N>
constexpr name_list list_of(const char *const (&names)[N]) {
  return {names, static_cast<uint32_t>(N)};
}

// One RAID level: its bit in raid_level_support, its number and where its
// drive counts lie in the record.
struct raid_level_row {
  // Bit position in raid_level_support, tested before the level is printed.
  uint32_t bit;
  // Appended to each label; for example "Max HDD Number Raid" with "10" gives "Max HDD Number
  // Raid10".
  const char *number;
  // Byte offsets into cmd_controller_info, read as raw bytes by level_counts.
  size_t hdd_offset;
  size_t ssd_offset;
  // Set for 10, 50 and 60, whose fields hold a third byte.
  bool sub_groups;
};

// Rows are ordered by bit, so text and JSON both list the levels as 0, 1, 10, 5, 50, 6, 60.
constexpr raid_level_row raid_levels[] = {
    {0, "0", offsetof(cmd_controller_info, raid0_hdd), offsetof(cmd_controller_info, raid0_ssd), false},
    {1, "1", offsetof(cmd_controller_info, raid1_hdd), offsetof(cmd_controller_info, raid1_ssd), false},
    {2, "10", offsetof(cmd_controller_info, raid10_hdd), offsetof(cmd_controller_info, raid10_ssd), true},
    {3, "5", offsetof(cmd_controller_info, raid5_hdd), offsetof(cmd_controller_info, raid5_ssd), false},
    {4, "50", offsetof(cmd_controller_info, raid50_hdd), offsetof(cmd_controller_info, raid50_ssd), true},
    {5, "6", offsetof(cmd_controller_info, raid6_hdd), offsetof(cmd_controller_info, raid6_ssd), false},
    {6, "60", offsetof(cmd_controller_info, raid60_hdd), offsetof(cmd_controller_info, raid60_ssd), true},
};

// The counts of a level, in output order, with their label words.
struct level_count {
  const char *text_label;
  const char *json_key;
  // The raw byte, printed as is with no NA translation in the text output.
  uint8_t value;
};

// Fills out with the 4 or 6 counts of a level; returns how many.
uint32_t level_counts(const cmd_controller_info *info, const raid_level_row &lv, level_count *out) {
  // The stored offsets count bytes, so the arithmetic goes through a byte pointer rather than the
  // struct pointer.
  const auto *raw = reinterpret_cast<const uint8_t *>(info);
  const uint8_t *hdd = raw + lv.hdd_offset;
  const uint8_t *ssd = raw + lv.ssd_offset;
  uint32_t n = 0;
  out[n++] = {"Min HDD Number Raid", "MinHDDNumberRaid", hdd[0]};
  out[n++] = {"Max HDD Number Raid", "MaxHDDNumberRaid", hdd[1]};
  if (lv.sub_groups) out[n++] = {"Max HDD SubRg Number Raid", "MaxHDDSubRgNumberRaid", hdd[2]};
  out[n++] = {"Min SSD Number Raid", "MinSSDNumberRaid", ssd[0]};
  out[n++] = {"Max SSD Number Raid", "MaxSSDNumberRaid", ssd[1]};
  if (lv.sub_groups) out[n++] = {"Max SSD SubRg Number Raid", "MaxSSDSubRgNumberRaid", ssd[2]};
  return n;
}
#define LEVEL_COUNTS_MAX 6
// Room for the longest text label, "Max SSD SubRg Number Raid" plus "60", which is 27 characters.
// The JSON keys are shorter.
#define LEVEL_LABEL_LEN 40

const char *mode_text(uint8_t mode) {
  static constexpr const char *modes[] = {"HBA", "RAID", "HBA For Storage", "JBod", "other"};
  // For example, mode 1 gives "RAID" and mode 9 gives "NA".
  return mode < 5 ? modes[mode] : "NA";
}

const char *foreign_import_text(uint8_t v) {
  // Any value other than 0 or 1 reads as NA.
  if (v == 1) return "Yes";
  if (v == 0) return "No";
  return "NA";
}

const char *pf_type_text(uint8_t v) {
  static constexpr const char *types[] = {"Disable", "SCSI", "NVMe"};
  // The high nibble is dropped: 0x12 gives 2, "NVMe", and 0x13 gives 3, "NA".
  uint8_t t = v & 0x0f;
  return t <= 2 ? types[t] : "NA";
}

const char *ep_width_text(uint8_t v) {
  static constexpr const char *widths[] = {"Unknow", "x4", "x8", "x16"};
  return v <= 3 ? widths[v] : "NA";
}

// Only bit 0 counts, so 0xFE reads as "No".
const char *bp_support_text(uint8_t v) { return (v & 1) != 0 ? "Yes" : "No"; }

// Names of the set bits joined with commas, or "NA" when none is set.
void list_text(const name_list &list, uint32_t bits, char *buf, size_t size) {
  // Zeroing first gives strcat_s a terminated start and lets the final check detect that no name
  // was joined.
  memset_s(buf, size, 0, size);
  int joined = 0;
  for (uint32_t bit = 0; bit < list.count; ++bit) {
    // Example: rg_task_support 0x05 joins bits 0 and 2 as "rebuild,copyback".
    if (util_test_bit(bits, bit) == 0) continue;
    // When a join fails, the loop stops and later names are not added.
    if (ctrl_show_info_join_name(buf, list.names[bit], joined) != 0) break;
    // Set only after the first name, so commas appear between names and never in front of the
    // first.
    joined = 1;
  }
  if (buf[0] == '\0') strcpy_s(buf, size, "NA");
}

// The label already carries the padding and bar, so the names follow it directly.
void print_list_line(const char *label, const name_list &list, uint32_t bits) {
  char text[INFO_LIST_LEN];
  list_text(list, bits, text, sizeof(text));
  printf("%s%s\n", label, text);
}

// The same joined text as the printed line, as one JSON string rather than an array.
json_object *list_json(const name_list &list, uint32_t bits) {
  char text[INFO_LIST_LEN];
  list_text(list, bits, text, sizeof(text));
  return json_object_new_string(text);
}

void print_levels(const cmd_controller_info *info) {
  for (const raid_level_row &lv : raid_levels) {
    // A level whose bit is clear prints no rows at all.
    if (util_test_bit(info->raid_level_support, lv.bit) == 0) continue;
    level_count counts[LEVEL_COUNTS_MAX];
    uint32_t n = level_counts(info, lv, counts);
    for (uint32_t i = 0; i < n; ++i) {
      char label[LEVEL_LABEL_LEN];
      // A label that fails to format drops just that row.
      if (sprintf_s(label, sizeof(label), "%s%s", counts[i].text_label, lv.number) < 0) continue;
      // Padding to 29 lines the bar up with the fixed labels in ctrl_show_info_print.
      printf("%-29s| %u\n", label, counts[i].value);
    }
  }
}

const cmd_controller_info *info_of(const cli_minor_node *node) {
  // node->data is taken as the record at the start of the reply page. A null node gives null,
  // which both callers report as RES_FAIL.
  return node != nullptr ? static_cast<const cmd_controller_info *>(node->data) : nullptr;
}

// JSON builders, run in order; each adds its rows to obj (json_fill_object
// releases obj when a row fails).
typedef int (*info_builder)(json_object *obj, const cmd_controller_info *info);

int build_supports(json_object *obj, const cmd_controller_info *info) {
  const json_row rows[] = {
      json_row_str("CtrlMod", mode_text(info->ctrl_mode)),
      json_row_obj("RgTaskSupport", list_json(list_of(rg_task_names), info->rg_task_support)),
      json_row_obj("ModSupport", list_json(list_of(mode_names), info->mode_support)),
      json_row_obj("RaidLevelSupport", list_json(list_of(raid_level_names), info->raid_level_support)),
      json_row_u64("ExpanderSupport", info->expander_support, 0xff),
      json_row_obj("VDOpSupport", list_json(list_of(vd_op_names), info->vd_op_support)),
      json_row_obj("PDOpSupport", list_json(list_of(pd_op_names), info->pd_op_support)),
  };
  // The row count comes from the array, so adding a row needs no other change.
  return json_fill_object(obj, rows, sizeof(rows) / sizeof(rows[0]));
}

int build_maxima(json_object *obj, const cmd_controller_info *info) {
  const json_row rows[] = {
      json_row_u64("MaxPDNumber", info->max_pd_number, 0xffff),
      json_row_u64("MaxHDDNumber", info->max_hdd_number, 0xffff),
      json_row_u64("MaxSSDNumber", info->max_ssd_number, 0xffff),
  };
  return json_fill_object(obj, rows, sizeof(rows) / sizeof(rows[0]));
}

// Level is an index into raid_levels, not the support bit; build_level<2> is raid10.
template <size_t Level>
int build_level(json_object *obj, const cmd_controller_info *info) {
  const raid_level_row &lv = raid_levels[Level];
  // An unsupported level adds no keys and still succeeds, so the next builder runs.
  if (util_test_bit(info->raid_level_support, lv.bit) == 0) return 0;
  level_count counts[LEVEL_COUNTS_MAX];
  uint32_t n = level_counts(info, lv, counts);
  // The keys live in this frame until json_fill_object has returned, because the rows are built
  // from these buffers.
  char keys[LEVEL_COUNTS_MAX][LEVEL_LABEL_LEN];
  json_row rows[LEVEL_COUNTS_MAX];
  for (uint32_t i = 0; i < n; ++i) {
    if (sprintf_s(keys[i], sizeof(keys[i]), "%s%s", counts[i].json_key, lv.number) < 0) {
      // obj is released here, just as json_fill_object releases it on failure. The caller
      // therefore never releases it after a nonzero return.
      json_object_put(obj);
      return RES_EINVAL;
    }
    rows[i] = json_row_u64(keys[i], counts[i].value, 0xff);
  }
  return json_fill_object(obj, rows, n);
}

int build_limits(json_object *obj, const cmd_controller_info *info) {
  const json_row rows[] = {
      json_row_u64("MaxVDExpandTimes", info->max_vd_expand_times, 0xff),
      json_row_u64("MaxVDNumber", info->max_vd_number, 0xff),
      json_row_obj("SparesSupport", list_json(list_of(spare_names), info->spare_support)),
      json_row_u64("HspPerRaid", info->hsp_per_raid, 0xff),
      json_row_str("ForeignImportSupport", foreign_import_text(info->foreign_import)),
      json_row_u64("MaxGlobhps", info->max_globhps, 0xff),
      json_row_u64("PhyNumber", info->phy_number, 0xff),
      json_row_obj("DriveSupport", list_json(list_of(drive_names), info->drive_support)),
      json_row_u64("PFNumber", info->pf_number, 0xff),
      json_row_obj("PFType", json_object_new_string(pf_type_text(info->pf_type))),
      json_row_str("EP_PCIeWidth", ep_width_text(info->ep_pcie_width)),
      json_row_obj("EP_PCIeSpeed", fmt_num_json(nullptr, info->ep_pcie_speed, 0, "%u", "GT/s")),
      json_row_u64("VDNumberPerRg", info->vd_number_per_rg, 0xffff),
      json_row_u64("RgNumber", info->rg_number, 0xffff),
      json_row_str("BpSupport", bp_support_text(info->bp_support)),
      json_row_obj("SASContrllerSpeed", fmt_num_json(nullptr, info->sas_speed, 0, "%u", "Gb/s")),
      json_row_obj("PCIeRPSpeed", fmt_num_json(nullptr, info->pcie_rp_speed, 0, "%u", "GT/s")),
      json_row_obj("MaxHDDStripeSize", fmt_num_json(nullptr, info->max_hdd_stripe, 0, "%u", "KB")),
      json_row_obj("MaxSSDStripeSize", fmt_num_json(nullptr, info->max_ssd_stripe, 0, "%u", "KB")),
      json_row_obj("MinHDDStripeSize", fmt_num_json(nullptr, info->min_hdd_stripe, 0, "%u", "KB")),
      json_row_obj("MinSSDStripeSize", fmt_num_json(nullptr, info->min_ssd_stripe, 0, "%u", "KB")),
      json_row_obj("MaxSuSize", fmt_num_json(nullptr, info->max_su, 0, "%u", "KB")),
      json_row_obj("MinSuSize", fmt_num_json(nullptr, info->min_su, 0, "%u", "KB")),
  };
  static_assert(sizeof(rows) / sizeof(rows[0]) == 23, "23 limit rows");
  // A failed fill has already released obj, and the caller relies on that.
  return json_fill_object(obj, rows, sizeof(rows) / sizeof(rows[0]));
}

// JSON keys are added in this order: supports, maxima, the seven levels in raid_levels order, then
// limits. This matches the text output.
constexpr info_builder info_builders[] = {
    build_supports, build_maxima,   build_level<0>, build_level<1>, build_level<2>,
    build_level<3>, build_level<4>, build_level<5>, build_level<6>, build_limits,
};
// Two fixed builders, one per raid_levels row, and build_limits make ten.
static_assert(sizeof(info_builders) / sizeof(info_builders[0]) == 10, "ten builders");

}  // namespace

// buf must hold INFO_LIST_LEN bytes. A nonzero not_first puts a comma before the name, and the
// first strcat_s error is returned.
int ctrl_show_info_join_name(char *buf, const char *name, int not_first) {
  if (not_first != 0) {
    int ret = strcat_s(buf, INFO_LIST_LEN, ",");
    if (ret != 0) return ret;
  }
  return strcat_s(buf, INFO_LIST_LEN, name);
}

int ctrl_show_info_print(struct cli_minor_node *node) {
  // Each printed line reads one field of the record. The levels come from print_levels, between
  // the maxima and the limits.
  const cmd_controller_info *info = info_of(node);
  if (info == nullptr) {
    diag(0, "cmd_controller_info is NULL.\n");
    return RES_FAIL;
  }
  out_print_rule("-", 55);
  printf("Ctrl Mod                     | %s\n", mode_text(info->ctrl_mode));
  print_list_line("Rg Task Support              | ", list_of(rg_task_names), info->rg_task_support);
  print_list_line("Mod Support                  | ", list_of(mode_names), info->mode_support);
  print_list_line("Raid Level Support           | ", list_of(raid_level_names), info->raid_level_support);
  printf("Expander Support             | %u\n", info->expander_support);
  print_list_line("VD OP Support                | ", list_of(vd_op_names), info->vd_op_support);
  print_list_line("PD OP Support                | ", list_of(pd_op_names), info->pd_op_support);
  printf("Max PD Number                | %u\n", info->max_pd_number);
  printf("Max HDD Number               | %u\n", info->max_hdd_number);
  printf("Max SSD Number               | %u\n", info->max_ssd_number);
  print_levels(info);
  printf("Max VD Expand Times          | %u\n", info->max_vd_expand_times);
  printf("Max VD Number                | %u\n", info->max_vd_number);
  print_list_line("Spares Support               | ", list_of(spare_names), info->spare_support);
  printf("Hsp Per Raid                 | %u\n", info->hsp_per_raid);
  printf("Foreign Import Support       | %s\n", foreign_import_text(info->foreign_import));
  printf("Max Globhps                  | %u\n", info->max_globhps);
  printf("Phy Number                   | %u\n", info->phy_number);
  print_list_line("Drive Support                | ", list_of(drive_names), info->drive_support);
  printf("PF Number                    | %u\n", info->pf_number);
  printf("PF Type                      | %s\n", pf_type_text(info->pf_type));
  printf("EP PCIe Width                | %s\n", ep_width_text(info->ep_pcie_width));
  printf("EP PCIe Speed                | %uGT/s\n", info->ep_pcie_speed);
  printf("VD Number Per Rg             | %u\n", info->vd_number_per_rg);
  printf("Rg Number                    | %u\n", info->rg_number);
  printf("Bp Support                   | %s\n", bp_support_text(info->bp_support));
  printf("SAS Contrller Speed          | %uGb/s\n", info->sas_speed);
  printf("PCIe RP Speed                | %uGT/s\n", info->pcie_rp_speed);
  printf("Max HDD Stripe Size          | %uKB\n", info->max_hdd_stripe);
  printf("Max SSD Stripe Size          | %uKB\n", info->max_ssd_stripe);
  printf("Min HDD Stripe Size          | %uKB\n", info->min_hdd_stripe);
  printf("Min SSD Stripe Size          | %uKB\n", info->min_ssd_stripe);
  printf("Max Su Size                  | %uKB\n", info->max_su);
  printf("Min Su Size                  | %uKB\n", info->min_su);
  out_print_rule("-", 55);
  return 0;
}

// Builds one flat object from all the builders before handing it to the node.
int ctrl_show_info_json(struct cli_minor_node *node) {
  const cmd_controller_info *info = info_of(node);
  if (info == nullptr) return RES_FAIL;
  json_object *obj = json_object_new_object();
  // A missing object is reported as CLI_ERR_OS, not RES_FAIL, so the two causes stay apart.
  if (obj == nullptr) return CLI_ERR_OS;
  for (info_builder build : info_builders) {
    int ret = build(obj, info);
    if (ret != 0) return ret;  // the failed fill released obj
  }
  return cmd_set_json_data(node, obj);
}

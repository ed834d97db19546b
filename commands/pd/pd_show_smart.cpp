// cx:ex:sx show smart: the drive's SMART data by drive type. A SAS drive
// with the full form gets the report of its own SCSI log pages.
#include <stddef.h>
#include <stdio.h>

#include <string>

#include "base/result.h"
#include "cli/cli_out.h"
#include "commands/cmd_node.h"
#include "commands/cmd_row.h"
#include "commands/pd/pd_cmds.h"
#include "commands/pd/smart/scsi_log.h"
#include "commands/pd/smart/smart_info.h"

namespace {

// All ones marks an unknown FRU in the SAS summary.
constexpr uint32_t kNa32 = 0xffffffffu;

struct ata_name_row {
  uint16_t id;
  const char *name;
};

// Names of the short table, stored exactly so.
constexpr ata_name_row ata_names[] = {
    {1, "Raw Read Error Rate"}, {2, "Throughput Performance"}, {3, "Spin Up Time"},
    {4, "Start Stop Count"}, {5, "Reallocated Sector Ct"}, {6, "Read Channel Margin"},
    {7, "Seek Error Rate"}, {8, "Seek Time Performance"}, {9, "Power On Hours"},
    {10, "Spin Retry Count"}, {11, "Calibration Retry Count"}, {12, "Power Cycle Count"},
    {13, "Read Soft Error Rate"}, {170, "Reserved Block Count"}, {171, "Program Fail Count"},
    {172, "Erase Fail Count"}, {175, "Program Fail Count Chip"}, {176, "Erase Fail Count Chip"},
    {177, "Wear Leveling Count"}, {178, "Used Rsvd Blk Cnt Chip"}, {179, "Used Rsvd Blk Cnt Tot"},
    {180, "Unused Rsvd Blk Cnt Tot"}, {181, "Program Fail Cnt Total"}, {182, "Erase Fail Count Total"},
    {183, "Runtime Bad Block"}, {184, "End-to-End Error"}, {187, "Reported Uncorrect"},
    {188, "Command Timeout"}, {189, "High Fly Writes"}, {190, "Airflow Temperature Cel"},
    {191, "G-Sense Error Rate"}, {192, "Power-Off Retract Count"}, {193, "Load Cycle Count"},
    {194, "Temperature Celsius"}, {195, "Hardware ECC Recovered"}, {196, "Reallocated Event Count"},
    {197, "Current Pending Sector"}, {198, "Offline Uncorrectable"}, {199, "UDMA CRC Error Count"},
    {200, "Multi Zone Error Rate"}, {201, "Soft Read Error Rate"}, {202, "Data Address Mark Errs"},
    {203, "Run Out Cancel"}, {204, "Soft ECC Correction"}, {205, "Thermal Asperity Rate"},
    {206, "Flying Height"}, {207, "Spin High Current"}, {208, "Spin Buzz"},
    {209, "Offline Seek Performnce"}, {220, "Disk Shift"}, {221, "G-Sense Error Rate"},
    {222, "Loaded Hours"}, {223, "Load Retry Count"}, {224, "Load Friction"},
    {225, "Load Cycle Count"}, {226, "Load-in Time"}, {227, "Torq-amp Count"},
    {228, "Power-off Retract Count"}, {230, "Head Amplitude"}, {231, "Temperature Celsius"},
    {232, "Available Reservd Space"}, {233, "Media Wearout Indicator"}, {240, "Head Flying Hours"},
    {241, "Total LBAs Written"}, {242, "Total LBAs Read"}, {250, "Read Error Retry Rate"},
    {254, "Free Fall Sensor"},
};

// Indexed by NVMe attribute id: 30 names for ids 0 to 29, and print_nvme shows NA for any id past
// the end.
const char *const nvme_names[] = {"Critical warning",
                                  "Composite Temperature(K/C)",
                                  "Available Spare(%)",
                                  "Available Spare Threshold(%)",
                                  "Percentage Used(%)",
                                  "Endurance Group Critical Warning Summary",
                                  "Data Units Read(1000*512B)",
                                  "Data Units Written(1000*512B)",
                                  "Host Read Commands",
                                  "Host Write Commands",
                                  "Controller Busy Time(m)",
                                  "Power Cycles",
                                  "Power On Hours(h)",
                                  "Unsafe Shutdowns",
                                  "Media and Data Integrity Errors",
                                  "Number of Error Information Log Entries",
                                  "Warning Composite Temperature Time(m)",
                                  "Critical Composite Temperature Time(m)",
                                  "Temperature Sensor 1(K)",
                                  "Temperature Sensor 2(K)",
                                  "Temperature Sensor 3(K)",
                                  "Temperature Sensor 4(K)",
                                  "Temperature Sensor 5(K)",
                                  "Temperature Sensor 6(K)",
                                  "Temperature Sensor 7(K)",
                                  "Temperature Sensor 8(K)",
                                  "Thermal temp1 Transition Count",
                                  "Thermal temp2 Transition Count",
                                  "Thermal mngt temp1 time(s)",
                                  "Thermal mngt temp2 time(s)"};

// Linear scan where the first match wins; an id absent from the table, such as 14, gets Unknown
// Attribute.
const char *ata_name(uint16_t id) {
  for (const ata_name_row &row : ata_names) {
    if (row.id == id) return row.name;
  }
  return "Unknown Attribute";
}

// The drive of the command's path, for the pass-through.
scsi_log_target target_of(const cli_minor_node *node) {
  // Starts zeroed, so a node lacking its major, slot type or root yields slot, enclosure and card
  // 0.
  scsi_log_target t{};
  const cli_type_node *slot = node != nullptr && node->major != nullptr ? node->major->type : nullptr;
  const cli_root *root = slot != nullptr ? slot->root : nullptr;
  if (root == nullptr) return t;
  // The slot is the drive's own type node; enclosure and controller come from the run root's type
  // table and stay 0 when absent, and the card id keeps only the low 8 bits.
  t.slot_id = slot->cur_id;
  if (root->types[CLI_TYPE_ENCL] != nullptr) t.enc_id = root->types[CLI_TYPE_ENCL]->cur_id;
  if (root->types[CLI_TYPE_CTRL] != nullptr) t.card_id = static_cast<uint8_t>(root->types[CLI_TYPE_CTRL]->cur_id);
  return t;
}

// The reply of a SAS drive with its log pages, which the handler reads
// before the report so that their failure is the command's.
struct sas_smart_reply {
  smart_info info;
  scsi_log_state log;
};
// info must stay first, because the print handler reads the same data pointer both as smart_info
// and as this reply.
static_assert(offsetof(sas_smart_reply, info) == 0, "the reply first");

// The log-page report applies only to a SAS drive whose optional fields are marked valid; any
// other SAS reply gets the short summary.
bool sas_full(const smart_info *s) { return s->drive_type == SMART_DRIVE_SAS && s->validity == SMART_OPT_FIELDS_VALID; }

void print_sas_summary(const smart_sas_body &sas) {
  printf("              SAS Drive Smart Information\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("ASC                     | %u\n", sas.asc);
  printf("ASCQ                    | %u\n", sas.ascq);
  if (sas.fru == kNa32) printf("FRU                     | NA\n");
  else printf("FRU                     | %u\n", sas.fru);
  out_print_rule("-", OUT_RULE_WIDTH);
}

void print_sata_short(const smart_info *s) {
  // Headings 0 and 1 pick the title; any other value prints the table with no title.
  if (s->heading == 0) printf("              Vendor Specific SMART Attributes with Thresholds\n");
  else if (s->heading == 1) printf("              Man-made SMART Attributes with Thresholds\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("ID    ATTRIBUTE_NAME           VALUE  WORST  THRESH  TYPE      UPDATED\n");
  // Bounded by both the reported count and SMART_MAX_ENTRIES, so a count larger than the array
  // cannot read past it.
  for (uint32_t i = 0; i < s->count && i < SMART_MAX_ENTRIES; ++i) {
    const smart_ata_attr &a = s->body.ata.attrs[i];
    // The name is padded and cut to 25 columns and the type text to 10, keeping the columns
    // aligned.
    printf("%-6u%-*.*s%-7u%-7u%-8u%-10.10s%-10s\n", a.id, 25, 25, ata_name(a.id), a.value, a.worst, a.threshold,
           smart_attr_type_text(a.prefail), smart_attr_updated_text(a.online));
  }
  out_print_rule("-", OUT_RULE_WIDTH);
}

// A 128-bit counter in decimal.
std::string decimal128(uint64_t high, uint64_t low) {
  // high fills the upper 64 bits: high 1 and low 0 give 18446744073709551616.
  unsigned __int128 v = static_cast<unsigned __int128>(high) << 64 | low;
  std::string s;
  // Digits are produced least significant first and inserted at the front, and the do-while makes
  // a zero value print "0".
  do {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  return s;
}

void print_nvme(const smart_info *s) {
  printf("              Nvme Drive Smart Information List\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("Attr ID   Attribute                                 Value\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  for (uint32_t i = 0; i < s->count && i < SMART_MAX_ENTRIES; ++i) {
    const smart_nvme_attr &a = s->body.nvme[i];
    // An id past the name table shows NA for its name, and since no branch below matches it, its
    // value prints NA too.
    const char *name = a.id < sizeof(nvme_names) / sizeof(nvme_names[0]) ? nvme_names[a.id] : "NA";
    printf("%-10u%-42.42s", a.id, name);
    unsigned long long v = a.value;
    if (a.id == 1) {
      // Id 1 prints two numbers, the value plus 273 and then the value itself: 35 prints 308/35.
      printf("%llu/%llu \n", v + 273, v);
    } else if (a.id == 0 || (a.id >= 2 && a.id <= 5) || (a.id >= 16 && a.id <= 29)) {
      printf("%llu \n", v);
    } else if (a.id >= 6 && a.id <= 15) {
      // The controller gives the low half first, the high half second.
      printf("%s \n", decimal128(a.value2, a.value).c_str());
    } else {
      printf("NA\n");
    }
  }
  out_print_rule("-", OUT_RULE_WIDTH);
}

}  // namespace

int pd_show_smart_exec(struct cli_minor_node *node, struct cli_type_node *type) {
  // The request fills node->data; on failure, or when there is no reply, the result passes through
  // unchanged.
  int ret = cmd_row_send(node, type);
  if (ret != 0 || node->data == nullptr) return ret;
  const auto *s = static_cast<const smart_info *>(node->data);
  if (s->drive_type > SMART_DRIVE_NVME) {
    // Refused before the status block, which then shows the failure; in
    // JSON mode standard output carries the document alone.
    if (type == nullptr || type->root == nullptr || type->root->json_mode == 0)
      printf("Drive Type [%d] Error\n", s->drive_type);
    return RES_EINVAL;
  }
  // Only a full SAS reply needs more work here; every other reply is printed from what the request
  // returned.
  if (!sas_full(s)) return 0;
  // What the report needs before its first line: a failure here is the
  // command's.
  auto *kept = cmd_keep_reply<sas_smart_reply, smart_info>(node);
  if (kept == nullptr) return RES_ENOMEM;
  scsi_log_target t = target_of(node);
  // The log pages are read through the pass-through to the drive the path names.
  scsi_log_dev dev = scsi_log_passthru_dev(&t);
  // The MODE SENSE form learnt from the run's earlier drives, and kept for
  // its later ones.
  cli_root *run = cmd_root_of(node);
  // With a run root, the state starts from the size it remembers; without one it starts at 0.
  kept->log.mode_sense_size = run != nullptr ? run->scsi_mode_sense_size : 0;
  ret = scsi_log_prepare(&dev, &kept->log);
  // Written back whether or not prepare succeeded, so whatever size it settled on carries over to
  // the next drive in the run.
  if (run != nullptr) run->scsi_mode_sense_size = kept->log.mode_sense_size;
  return ret;
}

int pd_show_smart_print(struct cli_minor_node *node) {
  // Nothing to print without a reply, and that is not an error.
  if (node == nullptr || node->data == nullptr) return 0;
  const auto *s = static_cast<const smart_info *>(node->data);
  // SAS is checked before the count test, so a SAS reply prints even with a count of 0.
  if (s->drive_type == SMART_DRIVE_SAS) {
    if (sas_full(s)) {
      scsi_log_target t = target_of(node);
      scsi_log_dev dev = scsi_log_passthru_dev(&t);
      // The log state is the one scsi_log_prepare filled during exec, read through the same data
      // pointer.
      scsi_log_print_report(&dev, &static_cast<sas_smart_reply *>(node->data)->log);
    } else {
      print_sas_summary(s->body.sas);
    }
    return 0;
  }
  // Reached only by a type above NVMe; the message here prints whatever the output mode.
  if (s->drive_type > SMART_DRIVE_NVME) {
    printf("Drive Type [%d] Error\n", s->drive_type);
    return RES_EINVAL;
  }
  // A reply with no entries prints a framed notice instead of an empty table.
  if (s->count == 0) {
    out_print_rule("-", OUT_RULE_WIDTH);
    printf("Smart info num is zero\n");
    out_print_rule("-", OUT_RULE_WIDTH);
    return 0;
  }
  if (s->drive_type == SMART_DRIVE_SATA) {
    // The full SATA form goes to the shared attribute printer, and the closing rule is added here
    // after it.
    if (s->validity == SMART_OPT_FIELDS_VALID) {
      smart_print_ata_attributes(s);
      out_print_rule("-", OUT_RULE_WIDTH);
    } else {
      print_sata_short(s);
    }
    return 0;
  }
  // Any type up to NVMe that is neither SAS nor SATA reaches the NVMe table.
  print_nvme(s);
  return 0;
}

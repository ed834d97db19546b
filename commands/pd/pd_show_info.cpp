// cx:ex:sx show: everything the controller knows about one drive.
#include <stdint.h>
#include <stdio.h>

#include <json-c/json.h>

#include "base/result.h"
#include "cli/cli_fmt.h"
#include "cli/cli_json.h"
#include "cli/cli_out.h"
#include "commands/pd/pd_cmds.h"
#include "commands/pd/pd_info.h"
#include "lib/lib_disk.h"
#include "lib/lib_param.h"
#include "lib/lib_req.h"
#include "vellumc/vellumc.h"

namespace {

// Each sentinel is all ones at its field's width: 0xffff marks an unknown 16-bit field, so an
// enclosure id of 65535 prints NA.
constexpr uint16_t k_na16 = 0xffff;
constexpr uint8_t k_na8 = 0xff;
constexpr uint32_t k_na32 = 0xffffffffu;
// Used for 64-bit fields such as the power-on hours and, in JSON, the SAS address and WWN.
constexpr uint64_t k_na64 = UINT64_MAX;
// Size of the host disk name buffer that os_drive fills.
constexpr size_t k_disk_name_len = 255;

// Any nonzero byte counts as true, so flags & 2u, which is 2 when set, still reads as Yes.
const char *true_false(uint8_t v) { return v != 0 ? "True" : "False"; }
const char *yes_no(uint8_t v) { return v != 0 ? "Yes" : "No"; }
const char *on_off(uint8_t v) { return v != 0 ? "On" : "Off"; }
// Only the value 1 means spun down; 0 and any other value print Spin Up.
const char *spin_text(uint8_t hibernated) { return hibernated == 1 ? "Spin Down" : "Spin Up"; }
// A zero shows NA rather than a disabled word.
const char *ncq_enable_text(uint8_t v) { return v != 0 ? "Enable" : "NA"; }

// The code indexes the word table directly: 3 gives "2.5 inch", 0 gives NA, and 6 or more falls to
// UNKNOW.
const char *form_factor_text(uint8_t code) {
  static const char *const words[] = {"NA", "5.25 inch", "3.5 inch", "2.5 inch", "1.8 inch",
                                      "less than 1.8 inch"};
  return code < sizeof(words) / sizeof(words[0]) ? words[code] : "UNKNOW";
}

// The text cell is padded to 15; JSON takes the word alone.
struct task_word {
  uint8_t code;
  const char *cell;
  const char *word;
};
// Each task is a single bit, and find_task needs an exact match, so a drive reporting two tasks at
// once, such as 3, shows NA.
constexpr task_word task_words[] = {{1, "Reconstructing ", "Reconstructing"},
                                    {2, "Patrolreading  ", "Patrolreading"},
                                    {4, "Copybacking    ", "Copybacking"},
                                    {8, "Sanitizing     ", "Sanitizing"}};
// Linear scan of the four rows; NULL when the code matches none.
const task_word *find_task(uint8_t code) {
  for (const task_word &t : task_words) {
    if (t.code == code) return &t;
  }
  return nullptr;
}

// The reply page of the node, or NULL before a successful request.
const pd_info *info_of(const cli_major_node *node) {
  return node != nullptr ? static_cast<const pd_info *>(node->data) : nullptr;
}

// Host disk of a drive the controller exposes; "NA" for any other drive
// and for a failed lookup.
void os_drive(const pd_info *pd, char (&buf)[k_disk_name_len]) {
  // The lookup matches by role, interface and WWN; a failed lookup and a result for which
  // fmt_str_or_na hands back a pointer other than buf both end as NA.
  if (util_find_os_drive(buf, sizeof(buf), pd->role, pd->intf, pd->wwn) != 0 ||
      fmt_str_or_na(buf, sizeof(buf)) != buf) {
    (void)strcpy_s(buf, sizeof(buf), "NA");
  }
}

// The number and its unit, or "NA" for the field's sentinel.
void print_u_or_na(uint64_t v, uint64_t na, const char *unit = "") {
  // The value is widened to 64 bits before the compare, so each caller passes the sentinel of the
  // field's own width: a one-byte rg_id of 255 matches k_na8.
  if (v == na) {
    printf("NA\n");
  } else {
    printf("%llu%s\n", static_cast<unsigned long long>(v), unit);
  }
}

void print_major(const pd_info *pd) {
  printf("\n     Drive Major Information :\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("Enc                     | ");
  print_u_or_na(pd->enc_id, k_na16);
  printf("Slot                    | ");
  print_u_or_na(pd->slot_id, k_na16);
  printf("DID                     | ");
  print_u_or_na(pd->did, k_na16);
  printf("Intf                    | ");
  // The value formatters end without a newline, which is why the next label starts with \n.
  fmt_intf_type(pd->intf);
  printf("\nMedia Type              | ");
  fmt_media_type(pd->media);
  printf("\nLink Speed              | ");
  fmt_link_speed(pd->link_speed);
  printf("\nCapacity                | ");
  // Capacity is printed in bytes, then followed by its sector count, derived from the logical
  // sector size.
  fmt_capacity_bytes(pd->capacity, FMT_CAP_PLAIN);
  // An unknown sector size counts no sectors.
  fmt_sectors_of_bytes(pd->capacity, pd->logical_sector == k_na32 ? 0 : pd->logical_sector);
  printf("\nHibernated Status       | %s\n", spin_text(pd->hibernated));
  // Caps the model at 40 characters in the table; JSON takes fmt_str_or_na's text without that
  // cap.
  printf("Model                   | %.40s\n", fmt_shown_or_na(pd->model, sizeof(pd->model)).s);
}

void print_logical(const pd_info *pd) {
  printf("\n     Drive Logical Infomation :\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("Type                    | ");
  fmt_drive_role(pd->role);
  printf("\nStatus                  | ");
  fmt_pd_state(pd->state);
  printf("\nIs Hotspare Drive       | %s\n", true_false(pd->hotspare));
  printf("Is Boot Drive           | %s\n", true_false(pd->boot));
  printf("Asso Enc                | ");
  print_u_or_na(pd->asso_enc, k_na16);
  printf("Asso Slot               | ");
  print_u_or_na(pd->asso_slot, k_na16);
  printf("Asso Device Id          | ");
  print_u_or_na(pd->asso_did, k_na16);
  printf("RAID Group ID           | ");
  // The RAID group id is a single byte, so its sentinel is 0xff, not 0xffff.
  print_u_or_na(pd->rg_id, k_na8);
  printf("RAID Group Level        | ");
  fmt_raid_level(pd->rg_level);
  printf("\nRAID Group Capacity     | ");
  fmt_capacity_mb(pd->rg_capacity, FMT_CAP_PLAIN);
  printf("\n");
}

void print_health(const pd_info *pd) {
  printf("\n     Drive Health Status :\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("Prefail                 | %s\n", yes_no(pd->prefail));
  printf("Media Error Count       | %u\n", pd->media_errors);
  printf("Other Error Count       | %u\n", pd->other_errors);
  printf("Locate Led Status       | %s\n", on_off(pd->locate_led));
}

void print_detail(const pd_info *pd) {
  char disk[k_disk_name_len] = {};
  // Filled before any row is printed; it holds NA when the drive has no host disk.
  os_drive(pd, disk);
  const task_word *task = find_task(pd->task);
  printf("\n     Drive Detail Information :\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  // The SAS address has a 0x prefix and no zero padding here; the JSON form pads to 16 hex digits.
  printf("SAS Address             | 0x%-llx\n", static_cast<unsigned long long>(pd->sas_address));
  // The WWN prints without a prefix in the table, while JSON adds 0x.
  printf("Drive WWN               | %-llx\n", static_cast<unsigned long long>(pd->wwn));
  printf("OS Drive Letter         | %s\n", disk);
  printf("Vendor                  | %s\n", fmt_shown_or_na(pd->vendor, sizeof(pd->vendor)).s);
  printf("Serial Number           | %s\n", fmt_shown_or_na(pd->serial, sizeof(pd->serial)).s);
  printf("Firmware Version        | %s\n", fmt_shown_or_na(pd->firmware, sizeof(pd->firmware)).s);
  printf("Drive Max Speed         | ");
  fmt_link_speed(pd->max_speed);
  printf("\nLogical Sector Size     | ");
  print_u_or_na(pd->logical_sector, k_na32, "B");
  printf("Physical Sector Size    | ");
  print_u_or_na(pd->physical_sector, k_na32, "B");
  printf("Drive Temperature       | ");
  // Temperature is one byte, so 255 shows NA; any other value takes a c suffix, e.g. 38c.
  print_u_or_na(pd->temperature, k_na8, "c");
  printf("Drive size              | %s\n", form_factor_text(pd->form_factor));
  printf("Drive Cache Switch      | %s\n", on_off(pd->cache_on));
  printf("Ncq Support             | %s\n", true_false(pd->ncq_supported));
  printf("Ncq Enable              | %s\n", ncq_enable_text(pd->ncq_enabled));
  printf("SED Capable             | %s\n", true_false(pd->sed_capable));
  printf("SED Enabled             | %s\n", true_false(pd->sed_enabled));
  printf("Power On Time           | ");
  // Hours are 64 bits wide, and only all ones reads as unknown.
  print_u_or_na(pd->power_on_hours, k_na64, "h");
  printf("Connected Port Id       | %u\n", pd->port_id);
  printf("Phy Max Speed           | ");
  fmt_link_speed(pd->phy_max_speed);
  printf("\nRotation Rate           | ");
  fmt_rotation_rate(pd->rotation);
  printf("\nResidual Wearout        | ");
  print_u_or_na(pd->wearout, k_na8);
  // The cells are pre-padded to 15 characters and NA is padded to match, keeping the column even;
  // no newline follows, because the next label starts with one.
  printf("Current Task            | %s", task != nullptr ? task->cell : "NA             ");
  printf("\nTask Remaining Time     | ");
  print_u_or_na(pd->task_minutes, k_na16, "min");
  printf("Task Progress           | ");
  fmt_percent(pd->task_progress);
  // Bit 0 of flags is FUA support and bit 1 a slow drive; each bit is tested on its own.
  printf("\nFua Support             | %s\n", yes_no(pd->flags & 1u));
  printf("Slow Drive              | %s\n", yes_no(pd->flags & 2u));
}

// The record marks an unknown sector size with all ones, which the size
// formatter would print as a number.
json_object *sector_size_json(uint32_t size) {
  // For example, 0xffffffff gives the string NA, while 512 goes on to the size formatter.
  return size == k_na32 ? json_object_new_string("NA") : fmt_sector_size_json(size);
}

json_object *major_json(const pd_info *pd) {
  // Numeric rows carry their field's sentinel beside the value, as print_u_or_na takes it in the
  // text form.
  const json_row rows[] = {
      json_row_u64("Enc", pd->enc_id, k_na16),
      json_row_u64("Slot", pd->slot_id, k_na16),
      json_row_u64("DID", pd->did, k_na16),
      json_row_obj("Intf", fmt_intf_type_json(pd->intf)),
      json_row_obj("MediaType", fmt_media_type_json(pd->media)),
      json_row_obj("LinkSpeed", fmt_link_speed_json(pd->link_speed)),
      json_row_obj("Capacity", fmt_capacity_bytes_json(pd->capacity)),
      json_row_str("HibernatedStatus", spin_text(pd->hibernated)),
      json_row_str("Model", fmt_str_or_na(pd->model, sizeof(pd->model))),
  };
  // The row count comes from the array, so adding a row needs no other change.
  return json_create_object(rows, sizeof(rows) / sizeof(rows[0]));
}

json_object *logical_json(const pd_info *pd) {
  const json_row rows[] = {
      json_row_obj("Type", fmt_drive_role_json(pd->role)),
      json_row_obj("Status", fmt_pd_state_json(pd->state)),
      json_row_str("IsHotspareDrive", true_false(pd->hotspare)),
      json_row_str("IsBootDrive", true_false(pd->boot)),
      json_row_u64("AssoEnc", pd->asso_enc, k_na16),
      json_row_u64("AssoSlot", pd->asso_slot, k_na16),
      json_row_u64("AssoDeviceId", pd->asso_did, k_na16),
      json_row_u64("RAIDGroupID", pd->rg_id, k_na8),
      json_row_obj("RAIDGroupLevel", fmt_raid_level_json(pd->rg_level)),
      json_row_obj("RAIDGroupCapacity", fmt_capacity_mb_json(pd->rg_capacity)),
  };
  return json_create_object(rows, sizeof(rows) / sizeof(rows[0]));
}

json_object *health_json(const pd_info *pd) {
  const json_row rows[] = {
      json_row_str("Prefail", yes_no(pd->prefail)),
      json_row_u64("MediaErrorCount", pd->media_errors, k_na8),
      json_row_u64("OtherErrorCount", pd->other_errors, k_na8),
      json_row_str("LocateLedStatus", on_off(pd->locate_led)),
  };
  return json_create_object(rows, sizeof(rows) / sizeof(rows[0]));
}

json_object *detail_json(const pd_info *pd) {
  char disk[k_disk_name_len] = {};
  // Same lookups as print_detail, so both forms report the same disk and task.
  os_drive(pd, disk);
  const task_word *task = find_task(pd->task);
  const json_row rows[] = {
      json_row_obj("SasAddress", fmt_num_json("0x", pd->sas_address, k_na64, "%.16llx", nullptr)),
      json_row_obj("DriveWWN", fmt_num_json("0x", pd->wwn, k_na64, "%.16llx", nullptr)),
      json_row_str("OSDriveLetter", disk),
      json_row_str("Vendor", fmt_str_or_na(pd->vendor, sizeof(pd->vendor))),
      json_row_str("SerialNumber", fmt_str_or_na(pd->serial, sizeof(pd->serial))),
      json_row_str("FirmwareVersion", fmt_str_or_na(pd->firmware, sizeof(pd->firmware))),
      json_row_obj("DriveMaxSpeed", fmt_link_speed_json(pd->max_speed)),
      json_row_obj("LogicalSectorSize", sector_size_json(pd->logical_sector)),
      json_row_obj("PhysicalSectorSize", sector_size_json(pd->physical_sector)),
      json_row_obj("DriveTemperature", fmt_num_json(nullptr, pd->temperature, k_na8, "%lld", "c")),
      json_row_obj("Drivesize", json_object_new_string(form_factor_text(pd->form_factor))),
      json_row_str("DriveCacheSwitch", on_off(pd->cache_on)),
      json_row_str("NcqSupport", true_false(pd->ncq_supported)),
      json_row_str("NcqEnable", ncq_enable_text(pd->ncq_enabled)),
      json_row_str("SEDCapable", true_false(pd->sed_capable)),
      json_row_str("SEDEnabled", true_false(pd->sed_enabled)),
      json_row_obj("PowerOnTime", fmt_num_json(nullptr, pd->power_on_hours, k_na64, nullptr, " h")),
      json_row_u64("ConnectedPortId", pd->port_id, k_na8),
      json_row_obj("PhyMaxSpeed", fmt_link_speed_json(pd->phy_max_speed)),
      json_row_obj("RotationRate", fmt_rotation_rate_json(pd->rotation)),
      json_row_u64("ResidualWearout", pd->wearout, k_na8),
      json_row_obj("CurrentTask", json_object_new_string(task != nullptr ? task->word : "NA")),
      json_row_obj("TaskRemainingTime", fmt_num_json(nullptr, pd->task_minutes, k_na16, nullptr, "min")),
      json_row_obj("TaskProgress", fmt_num_json(nullptr, pd->task_progress, k_na8, nullptr, "%")),
      json_row_str("FuaSupport", yes_no(pd->flags & 1u)),
      json_row_str("SlowDrive", yes_no(pd->flags & 2u)),
  };
  return json_create_object(rows, sizeof(rows) / sizeof(rows[0]));
}

}  // namespace

int pd_show_print(struct cli_major_node *node) {
  // Without a reply page nothing prints, and the result stays 0.
  const pd_info *pd = info_of(node);
  if (pd == nullptr) return 0;
  // Sections print in a fixed order: major, logical, health, then detail.
  print_major(pd);
  print_logical(pd);
  print_health(pd);
  print_detail(pd);
  return 0;
}

int pd_show_json(struct cli_major_node *node) {
  const pd_info *pd = info_of(node);
  // Unlike the text printer, this treats a missing reply as an error, as it does a node with no
  // run root to hold the document.
  if (pd == nullptr || node->type == nullptr || node->type->root == nullptr) return RES_EINVAL;
  // The four sections go into the CommandData object of the run's JSON document, which must
  // already exist.
  json_object *data = json_object_object_get(node->type->root->root_json, "CommandData");
  if (data == nullptr) return RES_EINVAL;
  struct member {
    const char *key;
    json_object *(*build)(const pd_info *);
  };
  // Key order follows the text sections, and the keys keep their spelling as stored, including
  // Infomation.
  static constexpr member members[] = {{"DriveMajorInformation", major_json},
                                       {"DriveLogicalInfomation", logical_json},
                                       {"DriveHealthStatus", health_json},
                                       {"DriveDetailInformation", detail_json}};
  for (const member &m : members) {
    json_object *obj = m.build(pd);
    // A section that fails to build stops the loop with RES_EINVAL; sections added before it stay
    // in CommandData.
    if (obj == nullptr) return RES_EINVAL;
    int ret = json_add_obj(data, m.key, obj);
    // json_add_obj's own error is passed on as is.
    if (ret != 0) return ret;
  }
  return 0;
}

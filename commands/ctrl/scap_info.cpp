// cx:sc show supercap and selflearn: the super-capacitor pack's identity,
// state and alarms, and its self-learn cycle.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <time.h>

#include "base/result.h"
#include "cli/cli_fmt.h"
#include "commands/cmd_node.h"
#include "commands/ctrl/ctrl_cmds.h"
#include "vellumc/vellumc.h"

namespace {

// The 136-byte super-capacitor reply, read in place. Voltage is in 0.1 V steps and design capacity
// in 0.01 F steps. The text fields are fixed width with no guaranteed NUL, which is why they are
// printed with print_field.
struct scap_info {
  uint8_t voltage;  // 0.1 V
  uint8_t pcb_version;
  int8_t temperature;
  int8_t alarm_temp;
  uint32_t design_capacity;  // 0.01 F
  char module_version[8];
  char scap_version[8];
  char device_name[16];
  char vendor_name[8];
  char scap_sn[16];
  char pack_sn[16];
  char scap_date[12];
  char pack_date[12];
  char pack_assm_no[8];
  char pcb_assm_no[16];
  uint8_t present;
  uint8_t learn_status;
  uint8_t vendor_id;
  uint8_t flash_erase;
  uint8_t flags;
  uint8_t status;
  uint8_t iic_signal;
  uint8_t rsvd;
};
static_assert(sizeof(scap_info) == 0x88, "scap_info is 136 bytes");
static_assert(offsetof(scap_info, design_capacity) == 0x04 && offsetof(scap_info, module_version) == 0x08 &&
                  offsetof(scap_info, scap_version) == 0x10 && offsetof(scap_info, device_name) == 0x18 &&
                  offsetof(scap_info, vendor_name) == 0x28 && offsetof(scap_info, scap_sn) == 0x30 &&
                  offsetof(scap_info, pack_sn) == 0x40 && offsetof(scap_info, scap_date) == 0x50 &&
                  offsetof(scap_info, pack_date) == 0x5C && offsetof(scap_info, pack_assm_no) == 0x68 &&
                  offsetof(scap_info, pcb_assm_no) == 0x70 && offsetof(scap_info, present) == 0x80 &&
                  offsetof(scap_info, flash_erase) == 0x83 && offsetof(scap_info, flags) == 0x84 &&
                  offsetof(scap_info, iic_signal) == 0x86,
              "scap_info layout");

// The 24-byte self-learn reply. The two times are in seconds, and 0 means no such run, shown as
// "NA".
struct scap_selflearn_info {
  uint8_t present;
  uint8_t last_status;
  uint8_t rsvd[2];
  uint32_t cycle_days;
  uint64_t last_time;
  uint64_t next_time;
};
static_assert(sizeof(scap_selflearn_info) == 0x18, "scap_selflearn_info is 24 bytes");
static_assert(offsetof(scap_selflearn_info, cycle_days) == 0x04 &&
                  offsetof(scap_selflearn_info, last_time) == 0x08 &&
                  offsetof(scap_selflearn_info, next_time) == 0x10,
              "scap_selflearn_info layout");

// Bits of scap_info.flags. Each alarm line in scap_show_supercap_print tests one of them.
constexpr uint8_t kFlagPmosClosed = 0x01;
constexpr uint8_t kFlagHighTemp = 0x02;
constexpr uint8_t kFlagVoltageLow = 0x04;
constexpr uint8_t kFlagLowCapacity = 0x08;
constexpr uint8_t kFlagReplace = 0x10;
constexpr uint8_t kFlagNoOffloadSpace = 0x20;
constexpr uint8_t kFlagPackMissing = 0x40;

constexpr size_t kTimeText = 128;

// The reply and its learn times as text, made by the handler so that a
// failed conversion is the command's status and nothing is printed after a
// success.
struct selflearn_reply {
  // The static_assert keeps info at offset 0, so a pointer to the whole kept struct is also a
  // pointer to the reply fields.
  scap_selflearn_info info;
  char next_text[kTimeText];
  char last_text[kTimeText];
};
static_assert(offsetof(selflearn_reply, info) == 0, "the reply first");


const char *yes_no(bool v) { return v ? "Yes" : "No"; }

// The whole field, bytes outside the printable range as blanks.
void print_field(const char *field, size_t width) {
  // Prints exactly width bytes, even past a NUL, so each field keeps its full width. For example,
  // "AB\0\0" with a width of 4 prints "AB" and two blanks.
  for (size_t i = 0; i < width; ++i) {
    unsigned char c = static_cast<unsigned char>(field[i]);
    putchar(c >= 0x20 && c <= 0x7e ? c : ' ');
  }
}

// Codes 0 to 3 have words, and any other value prints NA. For example, 2 gives "Failed".
const char *flash_erase_text(uint8_t code) {
  static constexpr const char *words[] = {"No", "OK", "Failed", "Doing"};
  return code < 4 ? words[code] : "NA";
}

// A time of 0 becomes "NA". Otherwise the seconds are formatted as local time, and a nonzero
// result from either path is returned to the caller.
int learn_time_text(uint64_t seconds, char *buf, size_t size) {
  if (seconds == 0) return strcpy_s(buf, size, "NA");
  return fmt_local_time(static_cast<time_t>(seconds), buf, size);
}

}  // namespace

// When the pack-missing bit is set, only that one line is printed and nothing else of the reply.
// Note the two senses: status 1 means OK, but iic_signal 1 means Failed.
int scap_show_supercap_print(struct cli_minor_node *node) {
  const auto *sc = static_cast<const scap_info *>(node->data);
  if (sc == nullptr) return RES_FAIL;
  if ((sc->flags & kFlagPackMissing) != 0) {
    printf("Pack Missing                  | %s\n", "Yes");
    return 0;
  }
  printf("Present                       | %s\n", fmt_yes_no_str(sc->present));
  printf("Status                        | %s\n", sc->status == 1 ? "OK" : "Failed");
  printf("Flash erase status            | %s\n", flash_erase_text(sc->flash_erase));
  printf("Replacement required          | %s\n", yes_no((sc->flags & kFlagReplace) != 0));
  printf("Space to cache offload        | %s\n", (sc->flags & kFlagNoOffloadSpace) != 0 ? "No" : "Yes");
  printf("Device Name                   | ");
  print_field(sc->device_name, sizeof(sc->device_name));
  printf("\nP-MOSFET status               | %s\n", (sc->flags & kFlagPmosClosed) != 0 ? "Close" : "Open");
  printf("IIC SIGNAL status             | %s\n", sc->iic_signal == 1 ? "Failed" : "OK");
  printf("Temperature                   | %dc\n", sc->temperature);
  // The raw value is tenths of a volt. For example, 52 prints as 5.2V.
  printf("Voltage                       | %.1fV\n", sc->voltage / 10.0);
  printf("Date of Manufacture           | ");
  print_field(sc->pack_date, sizeof(sc->pack_date));
  printf("\nSN                            | ");
  print_field(sc->pack_sn, sizeof(sc->pack_sn));
  printf("\nVendor Id                     | %02x\n", sc->vendor_id);
  printf("Vendor Name                   | ");
  print_field(sc->vendor_name, sizeof(sc->vendor_name));
  // The raw value is hundredths of a farad. For example, 1500 prints as 15.00F.
  printf("\nDesign Capacity               | %.2fF\n", sc->design_capacity / 100.0);
  printf("Supercap Version              | ");
  print_field(sc->scap_version, sizeof(sc->scap_version));
  printf("\nSupercap SN                   | ");
  print_field(sc->scap_sn, sizeof(sc->scap_sn));
  printf("\nSupercap Date of Manufacture  | ");
  print_field(sc->scap_date, sizeof(sc->scap_date));
  printf("\nPCBAssmNO                     | ");
  print_field(sc->pcb_assm_no, sizeof(sc->pcb_assm_no));
  printf("\nPCB Version                   | ");
  // Versions 0 to 25 print as the letters A to Z, so 2 gives 'C'. Versions 26 and up print as a
  // number.
  if (sc->pcb_version <= 25) {
    putchar('A' + sc->pcb_version);
  } else {
    printf("%u", sc->pcb_version);
  }
  printf("\nPackAssmNo                    | ");
  print_field(sc->pack_assm_no, sizeof(sc->pack_assm_no));
  printf("\nModule Version                | ");
  print_field(sc->module_version, sizeof(sc->module_version));
  printf("\nAlarm Temp                    | %dc\n", sc->alarm_temp);
  printf("Learn Status                  | ");
  fmt_learn_status(sc->learn_status);
  printf("\nHigh Temperature Alarm        | %s\n", yes_no((sc->flags & kFlagHighTemp) != 0));
  printf("Voltage Low Alarm             | %s\n", yes_no((sc->flags & kFlagVoltageLow) != 0));
  printf("Pack Missing                  | %s\n", yes_no((sc->flags & kFlagPackMissing) != 0));
  printf("Low Capacity Alarm            | %s\n", yes_no((sc->flags & kFlagLowCapacity) != 0));
  return 0;
}

// Sends the request first, then swaps the reply for a selflearn_reply that also holds both times
// as text. The next time is converted before the last time, and the first failure becomes the
// command's status. A failed allocation returns RES_ENOMEM.
int scap_show_selflearn_exec(struct cli_minor_node *node, struct cli_type_node *type) {
  int ret = cmd_row_send(node, type);
  if (ret != 0) return ret;
  if (node->data == nullptr) return RES_FAIL;
  auto *kept = cmd_keep_reply<selflearn_reply, scap_selflearn_info>(node);
  if (kept == nullptr) return RES_ENOMEM;
  ret = learn_time_text(kept->info.next_time, kept->next_text, sizeof(kept->next_text));
  if (ret != 0) return ret;
  return learn_time_text(kept->info.last_time, kept->last_text, sizeof(kept->last_text));
}

// Relies on scap_show_selflearn_exec having already filled both time strings. This function only
// prints the stored text.
int scap_show_selflearn_print(struct cli_minor_node *node) {
  const auto *kept = static_cast<const selflearn_reply *>(node->data);
  if (kept == nullptr) return RES_FAIL;
  const scap_selflearn_info *sl = &kept->info;
  printf("Present            | %s\n", fmt_yes_no_str(sl->present));
  printf("Learn cycle        | %uday\n", sl->cycle_days);
  printf("Last learn status  | ");
  fmt_learn_status(sl->last_status);
  printf("\nLast learn time    | %s\n", kept->last_text);
  printf("Next learn time    | %s\n", kept->next_text);
  return 0;
}

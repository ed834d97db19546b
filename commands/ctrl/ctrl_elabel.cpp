// cx show elabel, scaplearn and backupcap: the board's electronic label and
// the readings of the last super-capacitor learn cycle.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "base/result.h"
#include "cli/cli_fmt.h"
#include "cli/cli_msg.h"
#include "commands/cmd_node.h"
#include "commands/ctrl/ctrl_cmds.h"
#include "lib/adm_cmd.h"

namespace {

// Layout of the electronic-label reply page: eleven fixed-width text fields back to back, 620
// bytes in all, read in place through the offsets that elabel_lines records.
struct elabel_info {
  char board_type[32];
  char bar_code[32];
  char item[32];
  char description[300];
  char manufactured[32];
  char vendor_name[32];
  char issue_number[32];
  char clei_code[32];
  char bom[32];
  char model[32];
  char pcb[32];
};
// These asserts pin the page layout: three 32-byte fields put description at 96, its 300 bytes put
// manufactured at 396, and the six 32-byte fields after it end at 620 with pcb at 588.
static_assert(offsetof(elabel_info, description) == 96, "label layout");
static_assert(offsetof(elabel_info, manufactured) == 396, "label layout");
static_assert(offsetof(elabel_info, pcb) == 588 && sizeof(elabel_info) == 620, "label layout");

// One printed row: the label shown before "=", and the byte offset and width of its field inside
// elabel_info.
struct elabel_line {
  const char *label;
  size_t offset;
  size_t size;
};

static_assert(sizeof(elabel_info::description) <= FMT_SHOWN_MAX, "the longest text is shown whole");

// Table order is print order; each size must match the width of its field, so a change to
// elabel_info has to be mirrored here.
constexpr elabel_line elabel_lines[] = {
    {"BoardType", offsetof(elabel_info, board_type), 32},
    {"BarCode", offsetof(elabel_info, bar_code), 32},
    {"Item", offsetof(elabel_info, item), 32},
    {"Description", offsetof(elabel_info, description), 300},
    {"Manufactured", offsetof(elabel_info, manufactured), 32},
    {"VendorName", offsetof(elabel_info, vendor_name), 32},
    {"IssueNumber", offsetof(elabel_info, issue_number), 32},
    {"CLEICode", offsetof(elabel_info, clei_code), 32},
    {"BOM", offsetof(elabel_info, bom), 32},
    {"Model", offsetof(elabel_info, model), 32},
    {"PCB", offsetof(elabel_info, pcb), 32},
};

// Reply of the learn query: esr and cf are in hundredths and printed divided by 100; rsvd pads so
// that high_cap_mv sits at offset 18.
struct scap_learn_info {
  uint64_t esr;  // hundredths
  uint64_t cf;   // hundredths
  uint8_t status;
  uint8_t rsvd;
  uint16_t high_cap_mv;
};
static_assert(offsetof(scap_learn_info, status) == 16 && offsetof(scap_learn_info, high_cap_mv) == 18,
              "learn reply layout");

// Reply of the backup-capacity query, printed in microfarads.
struct backup_cap_info {
  uint64_t backup_cap_uf;
};

// The reply page, or NULL (with a diagnostic) when there is none.
const void *reply_or_diag(const struct cli_minor_node *node, const char *what) {
  // Fetches the node's reply page; on NULL the diagnostic names the expected structure, so the
  // caller only has to return RES_FAIL.
  const void *data = cmd_reply_of<void>(node);
  if (data == nullptr) diag(0, "%s is NULL\n", what);
  return data;
}

}  // namespace

// Walks elabel_lines and hands the formatter each field by its offset from the page start and its
// own width.
int ctrl_show_elabel_print(struct cli_minor_node *node) {
  const auto *base = static_cast<const char *>(reply_or_diag(node, "elabel_info"));
  if (base == nullptr) return RES_FAIL;
  for (const elabel_line &line : elabel_lines) {
    printf("%s=%s\n", line.label, fmt_shown_or_na(base + line.offset, line.size).s);
  }
  return 0;
}

int ctrl_show_scaplearn_print(struct cli_minor_node *node) {
  const auto *info = static_cast<const scap_learn_info *>(reply_or_diag(node, "scap_learn_info"));
  if (info == nullptr) return RES_FAIL;
  printf("Learn Status  | ");
  fmt_learn_status(info->status);
  // A stored esr of 1234 prints as 12.34.
  printf("\nSuper Cap Esr | %.2f\n", static_cast<double>(info->esr) / 100);
  printf("Super Cap Cf  | %.2f\n", static_cast<double>(info->cf) / 100);
  printf("High Cap Vol  | %u mV\n", static_cast<unsigned>(info->high_cap_mv));
  return 0;
}

int ctrl_show_backupcap_print(struct cli_minor_node *node) {
  const auto *info = static_cast<const backup_cap_info *>(reply_or_diag(node, "backup_cap_info"));
  if (info == nullptr) return RES_FAIL;
  // Cast to unsigned long long to match %llu whatever width uint64_t has on the platform.
  printf("Backup Cap Cf  | %lluuF\n", static_cast<unsigned long long>(info->backup_cap_uf));
  return 0;
}

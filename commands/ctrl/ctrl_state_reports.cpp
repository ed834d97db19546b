// cx show adc, patrolread, bootwithpinnedcache, bst, pinnedcache and config:
// read-only reports of the controller's state, text only.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "base/diag.h"
#include "base/result.h"
#include "cli/cli_fmt.h"
#include "cli/cli_out.h"
#include "commands/ctrl/ctrl_cmds.h"
#include "commands/pd/pd_bst.h"
#include "lib/lib_list.h"
#include "lib/lib_param.h"
#include "vellumc/vellumc.h"

namespace {

// Rule width for the patrolread report only; the other reports use OUT_RULE_WIDTH.
constexpr uint32_t kShortRule = 55;
// Only this exact marker in valid makes delay_hours trustworthy; any other value hides the delay
// line.
constexpr uint16_t kOptValid = 0xAABB;

// Read straight from node->data as the reply bytes. The static_assert pins 10 bytes with valid at
// offset 8, so fields must not be reordered or resized.
struct patrolread_info {
  uint8_t period_days;
  uint8_t sw;
  uint8_t rate;
  uint8_t drive_parallel;
  uint8_t run;
  uint8_t finished;
  uint8_t running;
  uint8_t delay_hours;
  uint16_t valid;  // OPT_FIELDS_VALID when delay_hours is filled
};
static_assert(sizeof(patrolread_info) == 10 && offsetof(patrolread_info, valid) == 8, "patrolread_info layout");

// rsvd[7] keeps ccheck_sw at offset 12 and patrol_sw at 16; the assert fails if a field is added
// above them.
struct raid_glb_cfg {
  uint8_t precopy_sw;
  uint8_t precopy_rate;
  uint8_t copyback_sw;
  uint8_t copyback_rate;
  uint8_t ehsp_sw;
  uint8_t rsvd[7];
  uint8_t ccheck_sw;
  uint8_t ccheck_repair;  // 0 on
  uint8_t ccheck_rate;
  uint8_t ccheck_period;
  uint8_t patrol_sw;
  uint8_t patrol_rate;
  uint8_t patrol_parallel;
  uint8_t patrol_period;
  uint8_t bginit_rate;
  uint8_t rebuild_rate;
  uint8_t sanitize_rate;
};
static_assert(sizeof(raid_glb_cfg) == 23 && offsetof(raid_glb_cfg, ccheck_sw) == 12 &&
                  offsetof(raid_glb_cfg, patrol_sw) == 16 && offsetof(raid_glb_cfg, sanitize_rate) == 22,
              "raid_glb_cfg layout");

struct pinned_entry {
  uint8_t vd_id;
  uint8_t state;
};
// count comes from the controller and may exceed the 126 entries, so every reader checks it
// against kMaxPinned before indexing.
struct pinned_list {
  uint32_t count;
  pinned_entry entries[126];
};
// Must equal the entries array length; the static_assert ties the struct size to 4 + 2 *
// kMaxPinned.
constexpr uint32_t kMaxPinned = 126;
static_assert(offsetof(pinned_list, entries) == 4 && sizeof(pinned_list) == 4 + 2 * kMaxPinned,
              "pinned_list layout");

// The drive form's entry, page and limits.
constexpr uint32_t kBstPerRequest = PD_BST_PER_PAGE;
constexpr uint32_t kBstMax = PD_BST_MAX;
constexpr uint32_t kBstItemsOffset = PD_BST_ITEMS_OFFSET;
// The fetch keeps room for one page past the limit, so that a controller
// answering more than the list can hold is seen, not cut short.
constexpr uint32_t kBstFetchRoom = (kBstMax / kBstPerRequest + 1) * kBstPerRequest;
// (max / per) * per is at most max, so the second test also requires kBstMax not to be a multiple
// of kBstPerRequest. For example, with 16 per page and a limit of 40, the room is 48 and 48 - 16 =
// 32 < 40. A limit of 32 would give 48 - 16 = 32, which fails the assert.
static_assert(kBstFetchRoom > kBstMax && kBstFetchRoom - kBstPerRequest < kBstMax, "one page past the limit");
// Bytes 4-7 of the controller form: every drive.
constexpr uint32_t kBstAllDrives = 0x1FFFF;

// Only exactly 1 is On; 0, 2 and 255 all print Off.
const char *on_off(uint8_t v) { return v == 1 ? "On" : "Off"; }

// "NA" and a newline for 255, else the number and the suffix.
void print_u8_or_na(uint8_t v, const char *suffix) {
  // 255 prints its own newline and drops the suffix, so a delay of 255 shows "NA", not "NA h".
  if (v == 0xff) {
    printf("NA\n");
  } else {
    printf("%u%s", v, suffix);
  }
}

}  // namespace

// Reads five int32 values from the reply: indices 0 to 2 in mV and index 4 in mW. Index 3 is never
// read and is always shown as NA.
int ctrl_show_adc_print(struct cli_minor_node *node) {
  const auto *ch = static_cast<const int32_t *>(node->data);
  if (ch == nullptr) return RES_FAIL;
  for (int i = 0; i < 3; ++i) printf("channel%d :%dmV\n", i, ch[i]);
  printf("channel%d :NA\n", 3);
  printf("channel%d :%dmW\n", 4, ch[4]);
  return 0;
}

int ctrl_show_patrolread_print(struct cli_minor_node *node) {
  const auto *pr = static_cast<const patrolread_info *>(node->data);
  if (pr == nullptr) return RES_FAIL;
  printf("                    Patrolread Information\n");
  out_print_rule("-", kShortRule);
  printf("Patrolread Switch       | %s\n", on_off(pr->sw));
  // The delay line appears only when the marker is present; period, rate and the counts are
  // printed unconditionally.
  if (pr->valid == kOptValid) {
    printf("Patrolread Delay        | ");
    print_u8_or_na(pr->delay_hours, " h\n");
  }
  printf("Patrolread Period       | ");
  print_u8_or_na(pr->period_days, " day\n");
  printf("Patrolread Rate         | ");
  fmt_task_rate(pr->rate);
  printf("\nDrive Parall Num        | ");
  print_u8_or_na(pr->drive_parallel, "\n");
  printf("Run Status              | %s\n", pr->run != 0 ? "run" : "stop");
  printf("Finish Drive Sum        | ");
  print_u8_or_na(pr->finished, "\n");
  printf("Running Drive Sum       | ");
  print_u8_or_na(pr->running, "\n");
  out_print_rule("-", kShortRule);
  return 0;
}

// Any nonzero result0 means On.
int ctrl_show_bootwithpinnedcache_print(struct cli_minor_node *node) {
  printf("Boot With Pinned Cache Switch = %s\n", node->result0 == 0 ? "Off" : "On");
  return 0;
}

// Reset to zero first, so an early failure leaves the print with no items. Bytes 4 to 7 select
// every drive. The offsets tell cmd_get_paged_list where the start index (20), requested count
// (22), returned count (0) and items sit in each page.
int ctrl_show_bst_exec(struct cli_minor_node *node, struct cli_type_node *) {
  if (node == nullptr || node->req == nullptr) return CLI_ERR_NULL_INPUT;
  node->item_num = 0;
  struct lib_param req{};
  req.opcode = node->req->kind;
  req.subopcode = node->req->code;
  req.param_len = node->req->block_len;
  memcpy_s(req.param.bytes + 4, 4, &kBstAllDrives, 4);
  struct ctrl_param desc{};
  desc.need = kBstPerRequest;
  desc.supported = kBstFetchRoom;
  desc.item_size = sizeof(bst_entry);
  desc.start_offset = 20;
  desc.need_offset = 22;
  desc.returned_offset = 0;
  desc.items_offset = kBstItemsOffset;
  desc.obj_type = node->req->obj;
  int ret = cmd_get_paged_list(node, &req, &desc);
  if (ret != 0) return ret;
  // The fetch room lets the reply overshoot kBstMax; such an answer is rejected rather than
  // truncated.
  if (desc.had > kBstMax) {
    diag(0, "Number of items wrong, returned %u, supported %u\n", desc.had, kBstMax);
    return RES_FAIL;
  }
  node->item_num = desc.had;
  return 0;
}

int ctrl_show_bst_print(struct cli_minor_node *node) {
  if (node == nullptr) return RES_FAIL;
  return pd_print_bst_list(node, node->item_num);
}

// An over-large count fails the command but sets print_anyway, so the print function can report
// the bad count.
int ctrl_show_pinnedcache_exec(struct cli_minor_node *node, struct cli_type_node *type) {
  int ret = cmd_row_send(node, type);
  if (ret != 0) return ret;
  const auto *list = static_cast<const pinned_list *>(node->data);
  if (list == nullptr) return RES_FAIL;
  // More entries than the reply holds is a broken answer; the text says so.
  if (list->count > kMaxPinned) {
    node->print_anyway = 1;
    return RES_FAIL;
  }
  return 0;
}

int ctrl_show_pinnedcache_print(struct cli_minor_node *node) {
  const auto *list = static_cast<const pinned_list *>(node->data);
  if (list == nullptr) return RES_FAIL;
  // An empty list is a normal result with its own message and no table.
  if (list->count == 0) {
    printf("controller has no pinnedcache\n");
    return 0;
  }
  if (list->count > kMaxPinned) {
    printf("pinnedcache vd num(%u) is error\n", list->count);
    return RES_FAIL;
  }
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("VDID   Status\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  // The count is known to be at most 126 here, so indexing entries stays in bounds.
  for (uint32_t i = 0; i < list->count; ++i) {
    printf("%-7u", list->entries[i].vd_id);
    fmt_vd_state(list->entries[i].state);
    printf("\n");
  }
  out_print_rule("-", OUT_RULE_WIDTH);
  return 0;
}

// Unlike patrol_period, ccheck_period is printed raw, so 255 shows as "255 day", not NA.
int ctrl_show_config_print(struct cli_minor_node *node) {
  const auto *c = static_cast<const raid_glb_cfg *>(node->data);
  if (c == nullptr) return RES_FAIL;
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("                 Raid Global Config Information\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("Precopy Switch             | %s\n", on_off(c->precopy_sw));
  printf("Emergency Hotspare Switch  | %s\n", on_off(c->ehsp_sw));
  printf("CopyBack Switch            | %s\n", on_off(c->copyback_sw));
  printf("Bginit Rate                | ");
  fmt_task_rate(c->bginit_rate);
  printf("\nRebuild Rate               | ");
  fmt_task_rate(c->rebuild_rate);
  printf("\nCopyBack Rate              | ");
  fmt_task_rate(c->copyback_rate);
  printf("\nPreCopy Rate               | ");
  fmt_task_rate(c->precopy_rate);
  printf("\nSanitize Rate              | ");
  fmt_task_rate(c->sanitize_rate);
  printf("\nCCheck Switch              | %s\n", on_off(c->ccheck_sw));
  printf("CCheck Period              | %u day\n", c->ccheck_period);
  printf("CCheck Rate                | ");
  fmt_task_rate(c->ccheck_rate);
  // Inverted relative to on_off: 0 means On and any other value means Off.
  printf("\nCCheck Repair Switch       | %s\n", c->ccheck_repair == 0 ? "On" : "Off");
  printf("Patrolread Switch          | %s\n", on_off(c->patrol_sw));
  printf("Patrolread Period          | ");
  print_u8_or_na(c->patrol_period, " day\n");
  printf("Patrolread Rate            | ");
  fmt_task_rate(c->patrol_rate);
  printf("\nDrive Parall Num           | %u\n", c->patrol_parallel);
  out_print_rule("-", OUT_RULE_WIDTH);
  return 0;
}

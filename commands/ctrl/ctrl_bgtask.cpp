// cx show ccheck and cx show bgtask: the consistency-check settings and the
// background tasks the controller runs.
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "cli/cli_fmt.h"
#include "cli/cli_out.h"
#include "commands/ctrl/ctrl_cmds.h"

namespace {

// Width of the dash rules that frame the consistency-check table.
constexpr uint32_t kRule = 55;
// Value of validity that marks the delay byte as filled in; any other value leaves the Delay line
// out.
constexpr uint16_t kOptFieldsValid = 0xAABB;

// Reply of ADM_CMD_SHOW_CONSIS_CHECK.
struct ccheck_info {
  uint8_t sw;
  uint8_t period;
  uint8_t rate;
  uint8_t repair;
  uint8_t run;
  uint8_t total_num;
  uint8_t completed_num;
  uint8_t delay;
  uint16_t validity;
};
// These asserts pin the struct to the reply's byte layout with no padding, so the memcpy from
// node->data lines each field up with its byte.
static_assert(sizeof(ccheck_info) == 10);
static_assert(offsetof(ccheck_info, delay) == 7 && offsetof(ccheck_info, validity) == 8);

// One task of the ADM_CMD_SHOW_BGTASK reply, 12 bytes from offset 8.
struct bgtask_entry {
  uint8_t type;
  uint8_t progress;
  uint8_t rate;
  uint8_t rsvd0;
  uint16_t obj_id;
  uint16_t time_left;
  uint8_t rsvd1[4];
};
static_assert(sizeof(bgtask_entry) == 12);
static_assert(offsetof(bgtask_entry, obj_id) == 4 && offsetof(bgtask_entry, time_left) == 6);

// The count sits in byte 1 of the page and entries start at byte 8, each 12 bytes apart: entry 2
// begins at 8 + 2 * 12 = 32.
constexpr uint32_t kBgtaskCountOff = 1;
constexpr uint32_t kBgtaskItemsOff = 8;
// At most 32 rows print even when the count byte is larger, so reads stop at 8 + 32 * 12 = 392
// bytes.
constexpr uint32_t kBgtaskShown = 32;

// Prints the label, then the count, or NA when the byte is 0xFF.
void print_count_or_na(const char *label, uint8_t v) {
  fputs(label, stdout);
  if (v == 0xFF) {
    puts("NA");
  } else {
    printf("%u\n", v);
  }
}

// Name and object-kind cells of a task code.
struct task_kind {
  const char *name;
  const char *kind;
};

// The name and kind cells are padded to 13 and 9 characters, the widths of the Name and Type
// headers. Codes without a case, 6 among them, print NA in both cells.
task_kind task_kind_of(uint8_t code) {
  switch (code) {
    case 1: return {"copyback     ", "RG       "};
    case 2: return {"precopy      ", "RG       "};
    case 3: return {"bginit       ", "VD       "};
    case 4: return {"rebuild      ", "RG       "};
    case 5: return {"sanitize     ", "VD       "};
    case 7: return {"ccheck       ", "VD       "};
    case 8: return {"patrolread   ", "PD       "};
    case 9: return {"frontinit    ", "VD       "};
    default: return {"NA           ", "NA       "};
  }
}

}  // namespace

// Nothing prints when the reply is absent. Copying into a local lets each field be read by name at
// its asserted offset.
int ctrl_show_ccheck_print(struct cli_minor_node *node) {
  if (node->data == nullptr) return 0;
  ccheck_info c;
  memcpy(&c, node->data, sizeof(c));
  puts("               Consistency Check Information");
  out_print_rule("-", kRule);
  printf("CCheck Switch               | %s\n", c.sw == 1 ? "On" : "Off");
  if (c.validity == kOptFieldsValid) {
    fputs("Delay                       | ", stdout);
    if (c.delay == 0xFF) {
      puts("NA");
    } else {
      printf("%u h\n", c.delay);
    }
  }
  printf("Period                      | %u day\n", c.period);
  fputs("Rate                        | ", stdout);
  fmt_task_rate(c.rate);
  printf("\nRepair                      | %s\n", c.repair == 1 ? "Off" : "On");
  printf("Run status                  | %s\n", c.run == 0 ? "stop" : "run");
  print_count_or_na("Total Number Of CCheck      | ", c.total_num);
  print_count_or_na("Completed Number Of CCheck  | ", c.completed_num);
  out_print_rule("-", kRule);
  return 0;
}

int ctrl_show_bgtask_print(struct cli_minor_node *node) {
  const uint8_t *page = static_cast<const uint8_t *>(node->data);
  if (page == nullptr) return 0;
  // The header line shows the full count byte even when fewer rows follow.
  uint32_t count = page[kBgtaskCountOff];
  printf("Background task num is %u\n", count);
  if (count == 0) return 0;
  out_print_rule("-", OUT_RULE_WIDTH);
  puts("Background Task Information");
  out_print_rule("-", OUT_RULE_WIDTH);
  puts("Name         Type     ID   Rate   Progress TimeLeft");
  for (uint32_t i = 0; i < count && i < kBgtaskShown; ++i) {
    bgtask_entry e;
    memcpy(&e, page + kBgtaskItemsOff + i * sizeof(e), sizeof(e));
    task_kind k = task_kind_of(e.type);
    fputs(k.name, stdout);
    fputs(k.kind, stdout);
    // An id or time left of 0xFFFF prints NA; otherwise the id fills 5 columns, left aligned under
    // ID.
    if (e.obj_id == 0xFFFF) {
      fputs("NA   ", stdout);
    } else {
      printf("%-5u", e.obj_id);
    }
    fmt_task_rate(e.rate);
    fmt_percent(e.progress);
    if (e.time_left == 0xFFFF) {
      puts("NA");
    } else {
      printf("%u min\n", e.time_left);
    }
  }
  out_print_rule("-", OUT_RULE_WIDTH);
  return 0;
}

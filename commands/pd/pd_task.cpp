// cx:ex:sx show patrolread, erase, sanitize and pdcache: the progress of
// the drive's background tasks and its write-cache switch.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "base/result.h"
#include "cli/cli_fmt.h"
#include "cli/cli_json.h"
#include "cli/cli_out.h"
#include "commands/cmd_node.h"
#include "commands/pd/pd_cmds.h"

namespace {

// The patrolread reply carries this word when its delay byte holds a real value, and only then is
// the delay row printed.
constexpr uint16_t k_valid = 0xAABB;
// 65535 minutes and a 255 percent or delay mean NA, both in the text lines and in the JSON values.
constexpr uint16_t k_na16 = 0xffff;
constexpr uint8_t k_na8 = 0xff;
// This is the width of the dashed rules that frame the patrolread table.
constexpr uint32_t k_rule = 55;

struct pd_patrolread_info {
  uint16_t minutes;  // 0xffff: NA
  uint8_t rate;
  uint8_t running;
  uint8_t progress;  // 255: NA
  uint8_t delay;     // hours, 255: NA; read only under validity
  uint16_t validity;
};
// The reply block is read straight through this struct, so these checks pin the 8-byte layout the
// drive answer is read with.
static_assert(sizeof(pd_patrolread_info) == 8 && offsetof(pd_patrolread_info, rate) == 2 &&
                  offsetof(pd_patrolread_info, running) == 3 &&
                  offsetof(pd_patrolread_info, progress) == 4 &&
                  offsetof(pd_patrolread_info, delay) == 5 &&
                  offsetof(pd_patrolread_info, validity) == 6,
              "pd_patrolread_info layout");

struct pd_sanitize_info {
  uint8_t progress;  // 255: NA
  uint8_t rsvd;
  uint16_t minutes;  // 0xffff: NA
};
// Minutes sit at offset 2, after the progress byte and a reserved byte.
static_assert(offsetof(pd_sanitize_info, minutes) == 2, "pd_sanitize_info layout");

// "%u<unit>" and a newline, or the line "NA".
void print_minutes(uint32_t minutes, const char *unit) {
  // Only exactly 65535 prints NA, so a wider value, such as result1 on the erase path, prints as a
  // number.
  if (minutes == k_na16) {
    printf("NA\n");
  } else {
    printf("%u%s\n", minutes, unit);
  }
}

// The key names the task, and the NA sentinels 255 and 65535 go to the formatter with the "%" and
// " min" suffixes.
int progress_json(const cli_minor_node *node, const char *progress_key, uint64_t progress,
                  uint64_t minutes) {
  const json_row rows[] = {
      json_row_obj(progress_key, fmt_num_json(nullptr, progress, k_na8, nullptr, "%")),
      json_row_obj("EstimatedTime", fmt_num_json(nullptr, minutes, k_na16, nullptr, " min")),
  };
  return cmd_set_json_data(node, json_create_object(rows, sizeof(rows) / sizeof(rows[0])));
}

}  // namespace

int pd_show_patrolread_print(struct cli_minor_node *node) {
  // With no reply block nothing is printed and RES_FAIL is returned.
  const auto *info = cmd_reply_of<pd_patrolread_info>(node);
  if (info == nullptr) return RES_FAIL;
  printf("                Drive Patrolread Information\n");
  out_print_rule("-", k_rule);
  printf("Run Status              | %s\n", info->running != 0 ? "run" : "stop");
  // With any other validity word the delay row is left out, not printed as NA.
  if (info->validity == k_valid) {
    printf("Patrolread Delay        | ");
    if (info->delay == k_na8) {
      printf("NA\n");
    } else {
      printf("%u h\n", static_cast<unsigned>(info->delay));
    }
  }
  printf("Patrolread Rate         | ");
  fmt_task_rate(info->rate);
  // The rate and percent formatters end without a newline, so each following label starts with
  // one.
  printf("\nPatrolread progress     | ");
  fmt_percent(info->progress);
  printf("\nEstimated time          | ");
  print_minutes(info->minutes, "(min)");
  out_print_rule("-", k_rule);
  return 0;
}

int pd_show_sanitize_print(struct cli_minor_node *node) {
  const auto *info = cmd_reply_of<pd_sanitize_info>(node);
  if (info == nullptr) return RES_FAIL;
  printf("Sanitize Progress         | ");
  fmt_percent(info->progress);
  printf("\nEstimated Time            | ");
  // The unit here is " min", while patrolread prints "(min)".
  print_minutes(info->minutes, " min");
  return 0;
}

int pd_show_sanitize_json(struct cli_minor_node *node) {
  const auto *info = cmd_reply_of<pd_sanitize_info>(node);
  if (info == nullptr) return RES_FAIL;
  return progress_json(node, "SanitizeProgress", info->progress, info->minutes);
}

// The answer comes in the result words: percent in result0, minutes in result1.
int pd_show_erase_print(struct cli_minor_node *node) {
  if (node == nullptr) return RES_FAIL;
  printf("Erase Progress         | ");
  // Only the low byte of result0 is taken as the percent.
  fmt_percent(static_cast<uint8_t>(node->result0 & 0xff));
  printf("\nEstimated Time         | ");
  print_minutes(node->result1, " min");
  return 0;
}

int pd_show_erase_json(struct cli_minor_node *node) {
  if (node == nullptr) return RES_FAIL;
  // Here result0 goes to the JSON whole, not masked to a byte.
  return progress_json(node, "EraseProgress", node->result0, node->result1);
}

int pd_show_pdcache_print(struct cli_minor_node *node) {
  if (node == nullptr) return RES_FAIL;
  // Any nonzero result0 counts as On.
  printf("Drive Cache switch = %s\n", node->result0 != 0 ? "On" : "Off");
  return 0;
}

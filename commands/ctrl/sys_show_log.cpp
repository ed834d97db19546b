// show log path=DIR out_file=FILE [timezone=+hhmm|-hhmm]: a directory of
// fetched files decoded offline, no controller involved.
#include <stdio.h>
#include <string.h>

#include "base/diag.h"
#include "base/result.h"
#include "cli/cli_file.h"
#include "cli/cli_fmt.h"
#include "cli/cli_msg.h"
#include "cli/cli_param.h"
#include "cli/cli_util.h"
#include "commands/ctrl/ctrl_cmds.h"
#include "decode/log_dir.h"
#include "decode/log_file.h"
#include "decode/log_item.h"
#include "decode/log_run.h"

namespace {

constexpr size_t OUT_FILE_MAX = 766;
constexpr size_t ZONE_LEN = 5;

// "+hhmm" or "-hhmm", at most 12:00 and 59 minutes: 0, or -65541.
int parse_time_zone(const char *text, struct input_time_zone *tz) {
  if (strlen(text) != ZONE_LEN || (text[0] != '+' && text[0] != '-') ||
      util_is_decimal(text + 1, ZONE_LEN - 1) != 0) {
    return CLI_ERR_PARAM_MISMATCH;
  }
  unsigned n = 0;
  for (size_t i = 1; i < ZONE_LEN; i++) n = n * 10 + static_cast<unsigned>(text[i] - '0');
  if (n > 1200 || n % 100 > 59) return CLI_ERR_PARAM_MISMATCH;
  tz->hours = n / 100;
  tz->minutes = n % 100;
  tz->sign = text[0] == '+' ? 1 : 2;
  tz->offset = tz->hours * 3600 + tz->minutes * 60;
  return 0;
}

// A required text row: 0, -65555 missing, -65558 longer than max.
int text_param(struct cli_minor_node *node, const char *name, size_t max, const char **value) {
  cli_param *row = param_find(name, node->params, node->param_num);
  if (row == nullptr || row->value == nullptr) return CLI_ERR_OS;
  if (strlen(row->value) > max) return CLI_ERR_TOO_LONG;
  *value = row->value;
  return 0;
}

}  // namespace

int sys_show_log_exec(struct cli_minor_node *node, struct cli_type_node *) {
  if (node == nullptr) return CLI_ERR_OS;
  const char *dir = nullptr;
  const char *out = nullptr;
  int r = text_param(node, "path", FILE_PARAM_PATH_MAX, &dir);
  if (r == 0) r = text_param(node, "out_file", OUT_FILE_MAX, &out);
  if (r != 0) return r;
  cli_param *zone = param_find("timezone", node->params, node->param_num);
  if (zone == nullptr) return RES_EINVAL;
  // The run of this command: without the word the host's zone, and nothing
  // of an earlier run in the same process is kept.
  log_run run;
  if (zone->given == 1 && zone->value != nullptr) {
    r = parse_time_zone(zone->value, &run.time_zone);
    if (r != 0) return r;
  }
  // The directory of the outputs is checked before anything is decoded.
  r = log_run_out_dir(&run, out);
  if (r < 0) return r;
  int found = 0;
  int log_r = log_parse_dir(&run, dir, out, &found);
  if (log_r != 0) diag(0, "parse log file failed!,ret(%d)\n", log_r);
  r = nandlog_parse_dir(&run, dir, out, &found);
  if (r != 0) diag(0, "parse nand log file failed!,ret(%d)\n", r);
  if (found == 0) cli_msg("This directory(%s) has no files that can be parsed\n", fmt_shown_path(dir).s);
  // A file that failed to decode fails the command, whichever scan met it.
  return log_r != 0 ? log_r : r;
}

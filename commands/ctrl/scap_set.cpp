// The super-capacitor's set verb: cx:sc set alarm, learn.
#include <stdio.h>
#include <string.h>
#include <time.h>

#include "base/diag.h"
#include "base/result.h"
#include "cli/cli_fmt.h"
#include "cli/cli_model.h"
#include "cli/cli_param.h"
#include "cli/cli_util.h"
#include "commands/cmd_store.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/ctrl/ctrl_cmds.h"

#define SCAP_TIME_FORMAT "%Y-%m-%d,%H:%M:%S"
// The controller counts learn runs in 32-bit seconds; none may go past this.
#define SCAP_LEARN_LIMIT "2100-01-01,12:00:00"
#define SCAP_DAY_SECONDS 86400

// Alarm temperature in degrees, within the row's bounds.
static int scap_set_alarm_parse_temp(struct cli_param *row, void *block) {
  if (row->value == nullptr) return CLI_ERR_PARAM_MISMATCH;
  int32_t temp = 0;
  int rc = param_parse_num(row->value, static_cast<uint32_t>(strnlen(row->value, 64)), PARAM_NUM_S32,
                           &temp);
  if (rc != 0) return rc;
  if (temp < row->min || temp > row->max) return CLI_ERR_OUT_OF_RANGE;
  cmd_store_le(block, row->offset, row->width, static_cast<uint32_t>(temp));
  return 0;
}

// Local time text to seconds; -1 when the text does not match the format.
static time_t scap_parse_local_time(const char *text) {
  struct tm tm{};
  const char *end = strptime(text, SCAP_TIME_FORMAT, &tm);
  if (end == nullptr || *end != '\0') return -1;
  tm.tm_isdst = -1;
  return mktime(&tm);
}

// Start of the next learn run: now unless given, at most one day ahead, and
// the cycle (stored before, at offset 0) must not carry it past the limit.
// The sum is taken in 64 bits: a cycle of 49711 days wraps 32 bits.
static int scap_set_learn_parse_starttime(struct cli_param *row, void *block) {
  time_t now = time(nullptr);
  if (now < 0) return CLI_ERR_OS;
  char now_text[128];
  int rc = fmt_local_time(now, now_text, sizeof(now_text));
  if (rc != 0) return rc;
  time_t start = now;
  const char *value = row->value != nullptr ? row->value : "";
  if (row->given) {
    start = scap_parse_local_time(value);
    if (start == -1) {
      diag(0, "param %s value %s does not match %s, now %s\n", row->name, value, SCAP_TIME_FORMAT, now_text);
      return CLI_ERR_PARAM_MISMATCH;
    }
  }
  if (start < now || start > now + SCAP_DAY_SECONDS) {
    diag(0, "param %s value %s is not within a day from now %s\n", row->name, value, now_text);
    return CLI_ERR_OUT_OF_RANGE;
  }
  time_t limit = scap_parse_local_time(SCAP_LEARN_LIMIT);
  const uint8_t *b = static_cast<const uint8_t *>(block);
  uint32_t cycle = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                   static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
  if (limit == -1 || static_cast<int64_t>(start) + static_cast<int64_t>(cycle) * SCAP_DAY_SECONDS >
                         static_cast<int64_t>(limit)) {
    diag(0, "param %s value %s with the cycle passes %s\n", row->name, value, SCAP_LEARN_LIMIT);
    return CLI_ERR_OUT_OF_RANGE;
  }
  cmd_store_le(block, row->offset, row->width, static_cast<uint32_t>(start));
  return 0;
}

static struct cli_param scap_set_alarm_params[] = {
    row_custom("temp", scap_set_alarm_parse_temp, 4, 0, CMD_REQUIRED, 60, 70),
};
static struct cli_param scap_set_learn_params[] = {
    row_num("cycle", PARAM_OP_UINT32, 0, CMD_REQUIRED, 1, 4294967295LL),
    row_custom("starttime", scap_set_learn_parse_starttime, 4, 4, "0"),
};
CMD_USAGE(scap_set_alarm_help, "%s cx:sc set alarm temp=x\n")
CMD_USAGE(scap_set_learn_help, "%s cx:sc set learn cycle=x [starttime=yyyy-MM-dd,hh:mm:ss]\n")

static const struct cli_minor_cmd scap_set_minors[] = {SCAP_SET_ROWS(CMD_TABLE)};

static const struct cli_major_cmd scap_set_record = cmd_major("set", scap_set_minors);

struct cli_major_node *scap_set_cmds(void) { return cli_create_major(&scap_set_record); }

// Background tasks of the firmware model: patrol read and consistency
// check (their settings, start and stop), the list of running tasks and the
// task rates.
//
// Tasks are entries of the controller's "tasks" array: {"type" task code,
// "obj_id", "rate", "start" and "seconds" in simulated clock seconds};
// "progress" and "time_left" in an entry replace the values the clock
// gives. A task is shown from its start until it has run its seconds. The
// settings of patrol read and consistency check are the objects
// "patrolread" and "ccheck" of the controller's "settings"; the other rates
// are kept as sim/fw_settings.h says.
#include <json-c/json.h>

#include "sim/fw_settings.h"

namespace {

constexpr uint16_t kOptFieldsValid = 0xAABB;

constexpr uint8_t kTaskCcheck = 7;
constexpr uint8_t kTaskPatrolread = 8;
constexpr int64_t kPatrolSeconds = 3600;  // one drive read through
constexpr int64_t kCcheckSeconds = 1800;  // one virtual drive checked

int64_t now(fw_ctx *ctx) { return fw_clock(ctx->state); }

enum task_phase { WAITING, RUNNING, DONE };

task_phase phase_of(fw_ctx *ctx, json_object *t) {
  if (json_object_object_get(t, "progress") != nullptr) return RUNNING;
  int64_t start = fw_int(t, "start", 0);
  int64_t t_now = now(ctx);
  if (t_now < start) return WAITING;
  return t_now - start >= fw_int(t, "seconds", 0) ? DONE : RUNNING;
}

// The settings of one task kind, named by their fields.
struct task_kind {
  uint16_t code;
  uint8_t type;
  const char *key;
  const char *field3;  // byte 3 of the block: "drivenum" or "repair"
  int64_t period_min, period_max;
  int64_t dflt_period, dflt_field3;
};
constexpr task_kind task_kinds[] = {
    {0x509, kTaskPatrolread, "patrolread", "drivenum", 1, 60, 7, 4},
    {0x523, kTaskCcheck, "ccheck", "repair", 0, 255, 30, 0},
};

const task_kind *task_kind_of(uint16_t code) {
  for (const task_kind &k : task_kinds) {
    if (k.code == code) return &k;
  }
  return nullptr;
}

json_object *task_settings(fw_ctx *ctx, const task_kind &k) {
  return fw_object_of(ctx, fw_object_of(ctx, ctx->ctrl, "settings"), k.key);
}

json_object *task_settings_or_null(fw_ctx *ctx, const task_kind &k) {
  return json_object_object_get(json_object_object_get(ctx->ctrl, "settings"), k.key);
}

void stop_tasks(fw_ctx *ctx, uint8_t type) {
  json_object *tasks = json_object_object_get(ctx->ctrl, "tasks");
  for (size_t i = tasks != nullptr ? json_object_array_length(tasks) : 0; i-- > 0;) {
    if (fw_int(json_object_array_get_idx(tasks, i), "type", -1) == type) fw_remove(ctx, tasks, i);
  }
}

// Stop (op 0, every byte zero), start (1) and set (2) of patrol read and
// consistency check: bits of byte 8 tell which of period, rate, byte 3 and
// delay the user gave.
uint32_t set_bgtask(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  const task_kind *k = task_kind_of(r.code);
  if (k == nullptr || r.kind != FW_KIND_NO_DATA || r.param_len != 12 || !fw_zero(r.param, 9, 12)) return FW_ST_INVALID;
  uint8_t op = r.param[0], period = r.param[1], rate = r.param[2], field3 = r.param[3], mask = r.param[8];
  uint32_t delay = fw_get32(r.param, 4);
  if (op > 2 || mask > 0xf) return FW_ST_INVALID;
  if (op == 0) {
    if (!fw_zero(r.param, 0, 12)) return FW_ST_INVALID;
    json_object *s = task_settings_or_null(ctx, *k);
    if (s != nullptr && fw_int(s, "run", 0) != 0) fw_set_int(ctx, s, "run", 0);
    stop_tasks(ctx, k->type);
    return FW_ST_OK;
  }
  if (op == 2 && (mask == 0 || (mask & 8) != 0 || delay != 0)) return FW_ST_INVALID;
  if ((mask & 1) != 0 && (period < k->period_min || period > k->period_max)) return FW_ST_INVALID;
  if ((mask & 2) != 0 && (rate < 1 || rate > 3)) return FW_ST_INVALID;
  if ((mask & 4) != 0 && k->type == kTaskCcheck && field3 > 1) return FW_ST_INVALID;
  if ((mask & 8) != 0 && (delay < 1 || delay > 24)) return FW_ST_INVALID;
  if ((mask & 8) == 0 && delay != 0) return FW_ST_INVALID;
  json_object *s = task_settings(ctx, *k);
  if ((mask & 1) != 0) fw_set_int(ctx, s, "period", period);
  if ((mask & 2) != 0) fw_set_int(ctx, s, "rate", rate);
  if ((mask & 4) != 0) fw_set_int(ctx, s, k->field3, field3);
  if (op == 2) return FW_ST_OK;

  // A start switches the task on and runs it over every drive (patrol read)
  // or virtual drive (consistency check), after the delay.
  fw_set_int(ctx, s, "sw", 1);
  fw_set_int(ctx, s, "run", 1);
  fw_set_int(ctx, s, "delay", (mask & 8) != 0 ? delay : 0);
  stop_tasks(ctx, k->type);
  json_object *objs = json_object_object_get(ctx->ctrl, k->type == kTaskPatrolread ? "drives" : "virtual_drives");
  json_object *tasks = fw_array_of(ctx, ctx->ctrl, "tasks");
  int64_t start = now(ctx) + static_cast<int64_t>((mask & 8) != 0 ? delay : 0) * 3600;
  for (size_t i = 0; objs != nullptr && i < json_object_array_length(objs); ++i) {
    json_object *o = json_object_array_get_idx(objs, i);
    json_object *t = json_object_new_object();
    json_object_object_add(t, "type", json_object_new_int(k->type));
    json_object_object_add(t, "obj_id", json_object_new_int64(fw_int(o, k->type == kTaskPatrolread ? "did" : "id", 0xffff)));
    json_object_object_add(t, "rate", json_object_new_int64(fw_int(s, "rate", 1)));
    json_object_object_add(t, "start", json_object_new_int64(start));
    json_object_object_add(t, "seconds",
                           json_object_new_int64(k->type == kTaskPatrolread ? kPatrolSeconds : kCcheckSeconds));
    fw_append(ctx, tasks, t);
  }
  return FW_ST_OK;
}

// Consistency check settings and progress; a controller's settings.ccheck
// "validity" replaces the validity word.
uint32_t show_ccheck(fw_ctx *ctx) {
  if (!fw_plain_read(ctx, 10)) return FW_ST_INVALID;
  const task_kind &k = task_kinds[1];
  json_object *s = task_settings_or_null(ctx, k);
  json_object *tasks = json_object_object_get(ctx->ctrl, "tasks");
  int64_t total = 0, done = 0, running = 0;
  for (size_t i = 0; tasks != nullptr && i < json_object_array_length(tasks); ++i) {
    json_object *t = json_object_array_get_idx(tasks, i);
    if (fw_int(t, "type", -1) != kTaskCcheck) continue;
    ++total;
    task_phase p = phase_of(ctx, t);
    if (p == DONE) ++done;
    if (p != DONE) ++running;
  }
  uint8_t *d = ctx->din;
  size_t n = ctx->din_len;
  fw_put8(d, n, 0, static_cast<uint64_t>(fw_int(s, "sw", 0)));
  fw_put8(d, n, 1, static_cast<uint64_t>(fw_int(s, "period", k.dflt_period)));
  fw_put8(d, n, 2, static_cast<uint64_t>(fw_int(s, "rate", 1)));
  fw_put8(d, n, 3, static_cast<uint64_t>(fw_int(s, "repair", k.dflt_field3)));
  fw_put8(d, n, 4, fw_int(s, "run", 0) != 0 && running != 0 ? 1 : 0);
  fw_put8(d, n, 5, static_cast<uint64_t>(fw_int(s, "total_num", total)));
  fw_put8(d, n, 6, static_cast<uint64_t>(fw_int(s, "completed_num", done)));
  fw_put8(d, n, 7, static_cast<uint64_t>(fw_int(s, "delay", 0)));
  fw_put16(d, n, 8, static_cast<uint64_t>(fw_int(s, "validity", kOptFieldsValid)));
  return FW_ST_OK;
}

// Tasks running now, at most as many as the page and the 8-bit count hold.
uint32_t show_bgtask(fw_ctx *ctx) {
  if (!fw_plain_read(ctx, 8)) return FW_ST_INVALID;
  json_object *tasks = json_object_object_get(ctx->ctrl, "tasks");
  size_t count = 0;
  int64_t t_now = now(ctx);
  for (size_t i = 0; tasks != nullptr && i < json_object_array_length(tasks) && count < 255; ++i) {
    json_object *t = json_object_array_get_idx(tasks, i);
    if (phase_of(ctx, t) != RUNNING) continue;
    size_t at = 8 + 12 * count;
    if (at + 12 > ctx->din_len) break;
    int64_t seconds = fw_int(t, "seconds", 0);
    int64_t ran = t_now - fw_int(t, "start", 0);
    int64_t progress = seconds > 0 ? ran * 100 / seconds : 0;
    int64_t left_min = (seconds - ran + 59) / 60;
    fw_put8(ctx->din, ctx->din_len, at, static_cast<uint64_t>(fw_int(t, "type", 0)));
    fw_put8(ctx->din, ctx->din_len, at + 1, static_cast<uint64_t>(fw_int(t, "progress", progress)));
    fw_put8(ctx->din, ctx->din_len, at + 2, static_cast<uint64_t>(fw_int(t, "rate", 1)));
    fw_put16(ctx->din, ctx->din_len, at + 4, static_cast<uint64_t>(fw_int(t, "obj_id", 0xffff)));
    fw_put16(ctx->din, ctx->din_len, at + 6, static_cast<uint64_t>(fw_int(t, "time_left", left_min)));
    ++count;
  }
  fw_put8(ctx->din, ctx->din_len, 1, count);
  return FW_ST_OK;
}

// Rates by task code; patrol read and consistency check keep theirs with
// their other settings.
const char *rate_key(uint8_t func) {
  switch (func) {
    case 1: return "copyback_rate";
    case 2: return "precopy_rate";
    case 3: return "bginit_rate";
    case 4: return "rebuild_rate";
    case 5: return "sanitize_rate";
    case 9: return "frontinit_rate";
    default: return nullptr;
  }
}

uint32_t set_bgrate(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != FW_KIND_NO_DATA || r.param_len != 4 || !fw_zero(r.param, 2, 4)) return FW_ST_INVALID;
  uint8_t func = r.param[0], rate = r.param[1];
  if (rate < 1 || rate > 3) return FW_ST_INVALID;
  if (func == kTaskCcheck || func == kTaskPatrolread) {
    fw_set_int(ctx, task_settings(ctx, task_kinds[func == kTaskPatrolread ? 0 : 1]), "rate", rate);
    return FW_ST_OK;
  }
  const char *key = rate_key(func);
  if (key == nullptr) return FW_ST_INVALID;
  fw_setting_keep(ctx, key, rate, false);
  return FW_ST_OK;
}

}  // namespace

const fw_handler_row fw_ctrl_task_rows[] = {
    {0x509, set_bgtask}, {0x523, set_bgtask}, {0x524, show_ccheck}, {0x504, show_bgtask}, {0x503, set_bgrate},
};
const size_t fw_ctrl_task_rows_num = sizeof(fw_ctrl_task_rows) / sizeof(fw_ctrl_task_rows[0]);

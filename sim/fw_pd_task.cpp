// Background tasks of one drive in the firmware model: patrol read, erase
// and sanitize. A task keeps its start on the simulated clock and its
// length in the drive's entry; its progress is read off the clock, so
// `corvexsim clock` moves it on.
#include <json-c/json.h>

#include "sim/fw_pd_frame.h"

namespace {

constexpr uint32_t kEraseOp = 0x786;          // invalid erase status
constexpr uint32_t kSanitizeFailed = 0x78a;   // send sanitize failed
constexpr uint32_t kPdcacheGet = 0x788;       // failed to get the pdcache state
constexpr uint32_t kNotErasing = 0x797;
constexpr uint32_t kNotErasingFailed = 0x798;  // the last erase failed
constexpr uint32_t kErasing = 0x799;
constexpr uint32_t kSanitizeType = 0x796;
constexpr uint32_t kPatrolStart = 0x7e5;
constexpr uint32_t kPatrolQuery = 0x7e9;
constexpr uint16_t kValid = 0xAABB;

enum : int64_t { kRoleFree = 1 };
enum : int64_t { kStFault = 3, kStBad = 5 };

bool failed_drive(json_object *d) {
  int64_t st = fw_int(d, "state", 0);
  return st == kStFault || st == kStBad;
}

// Where a task stands at `now`: percent done and minutes left.
struct progress {
  bool started;  // past its delay
  bool done;
  int64_t percent;
  int64_t minutes;
};

progress progress_of(json_object *task, int64_t now) {
  int64_t start = fw_int(task, "start", now);
  int64_t len = fw_int(task, "seconds", 1);
  if (len < 1) len = 1;
  progress p{};
  p.started = now >= start;
  int64_t elapsed = p.started ? now - start : 0;
  p.done = elapsed >= len;
  p.percent = p.done ? 100 : elapsed * 100 / len;
  int64_t left = p.done ? 0 : start + len - now;
  p.minutes = (left + 59) / 60;
  return p;
}

bool running(json_object *d, const char *task, int64_t now) {
  json_object *t = json_object_object_get(d, task);
  return t != nullptr && !progress_of(t, now).done;
}

json_object *new_task(int64_t start, int64_t seconds) {
  json_object *t = json_object_new_object();
  json_object_object_add(t, "start", json_object_new_int64(start));
  json_object_object_add(t, "seconds", json_object_new_int64(seconds < 60 ? 60 : seconds));
  return t;
}

void put_int(json_object *t, const char *key, int64_t v) {
  json_object_object_add(t, key, json_object_new_int64(v));
}

// Bytes per second of a patrol read at the controller's rate (1 low .. 3 high).
int64_t patrol_rate(fw_ctx *ctx) {
  json_object *settings = json_object_object_get(ctx->ctrl, "settings");
  int64_t rate = fw_int(settings, "patrolread_rate", 2);
  return rate >= 1 && rate <= 3 ? rate : 2;
}

// ADM_CMD_SET_DISK_PATROLREAD: byte 8 1 start, 0 stop; bytes 12-15 the
// delay in hours (0 to 24, 0 when stopping). Not behind fw_pd_on_drive:
// bytes 9-11 are refused before the drive is looked up.
uint32_t set_patrolread(fw_ctx *ctx) {
  json_object *d = nullptr;
  const fw_request &r = *ctx->req;
  if (r.kind != FW_KIND_NO_DATA || r.param_len != 16 || fw_get32(r.param, 4) != 0 || r.param[9] != 0 ||
      fw_get16(r.param, 10) != 0)
    return FW_ST_INVALID;
  uint32_t st = fw_pd_request(ctx, FW_KIND_NO_DATA, 16, 8, &d);
  if (st != FW_ST_OK) return st;
  uint8_t op = r.param[8];
  uint32_t delay = fw_get32(r.param, 12);
  if (op > 1 || delay > 24 || (op == 0 && delay != 0)) return FW_ST_INVALID;
  const int64_t now = fw_pd_clock(ctx);
  if (op == 0) {
    if (json_object_object_get(d, "patrolread") != nullptr) fw_unset(ctx, d, "patrolread");
    return FW_ST_OK;
  }
  if (failed_drive(d) || running(d, "patrolread", now)) return kPatrolStart;
  if (running(d, "erase", now) || running(d, "sanitize", now)) return FW_PD_BAD_STATE;
  int64_t rate = patrol_rate(ctx);
  json_object *t = new_task(now + 3600 * static_cast<int64_t>(delay), fw_pd_capacity(d) / (rate * 100000000LL));
  put_int(t, "delay", delay);
  put_int(t, "rate", rate);
  fw_set(ctx, d, "patrolread", t);
  return FW_ST_OK;
}

// ADM_CMD_SHOW_DISK_PATROLREAD: {minutes, rate, running, progress, delay,
// validity}. "patrolread_validity" in the drive stands for a controller
// that leaves the delay unfilled.
uint32_t show_patrolread(fw_ctx *ctx, json_object *d) {
  if (failed_drive(d)) return kPatrolQuery;
  uint8_t *p = ctx->din;
  const size_t n = ctx->din_len;
  json_object *t = json_object_object_get(d, "patrolread");
  int64_t minutes = 0xffff, rate = patrol_rate(ctx), run = 0, percent = 255, delay = 255;
  if (t != nullptr) {
    progress pr = progress_of(t, fw_pd_clock(ctx));
    rate = fw_int(t, "rate", rate);
    run = pr.started && !pr.done ? 1 : 0;
    percent = pr.percent;
    minutes = pr.minutes;
    delay = fw_int(t, "delay", 0);
  }
  fw_put16(p, n, 0, minutes);
  fw_put8(p, n, 2, rate);
  fw_put8(p, n, 3, run);
  fw_put8(p, n, 4, percent);
  fw_put8(p, n, 5, delay);
  fw_put16(p, n, 6, fw_int(d, "patrolread_validity", kValid));
  return FW_ST_OK;
}

// ADM_CMD_SET_DISK_ERASE: byte 8 1 start (9 passes mode 1, 3 or 9; 10 and
// 11 the patterns), 2 stop (9 to 11 zero). Only a free drive is erased.
uint32_t set_erase(fw_ctx *ctx, json_object *d) {
  const uint8_t *b = ctx->req->param;
  const int64_t now = fw_pd_clock(ctx);
  if (b[8] == 2) {
    if (b[9] != 0 || b[10] != 0 || b[11] != 0) return FW_ST_INVALID;
    if (!running(d, "erase", now)) return kNotErasing;
    fw_unset(ctx, d, "erase");
    return FW_ST_OK;
  }
  if (b[8] != 1) return kEraseOp;
  uint8_t mode = b[9];
  if (mode != 1 && mode != 3 && mode != 9) return FW_ST_INVALID;
  if (running(d, "erase", now)) return kErasing;
  if (fw_int(d, "role", 0) != kRoleFree || failed_drive(d) || running(d, "sanitize", now) ||
      running(d, "patrolread", now))
    return FW_PD_BAD_STATE;
  json_object *t = new_task(now, mode * (fw_pd_capacity(d) / 200000000LL));
  put_int(t, "mode", mode);
  put_int(t, "pa", b[10]);
  put_int(t, "pb", b[11]);
  fw_set(ctx, d, "erase", t);
  if (json_object_object_get(d, "erase_failed") != nullptr) fw_unset(ctx, d, "erase_failed");
  return FW_ST_OK;
}

// ADM_CMD_SHOW_DISK_ERASE: percent in result0, minutes in result1, both
// NA without an erase. A finished erase stays at 100 % until the next one.
uint32_t show_erase(fw_ctx *ctx, json_object *d) {
  if (fw_int(d, "erase_failed", 0) != 0) return kNotErasingFailed;
  json_object *t = json_object_object_get(d, "erase");
  int64_t percent = 255, minutes = 0xffff;
  if (t != nullptr) {
    progress pr = progress_of(t, fw_pd_clock(ctx));
    percent = pr.percent;
    minutes = pr.minutes;
  }
  ctx->result0 = static_cast<uint32_t>(fw_int(d, "erase_result0", percent));
  ctx->result1 = static_cast<uint32_t>(fw_int(d, "erase_result1", minutes));
  return FW_ST_OK;
}

// Seconds a sanitize of this method takes, or 0 when the drive cannot do it:
// overwrite on any drive, block erase on solid-state drives, crypto erase
// on self-encrypting and NVMe drives.
int64_t sanitize_seconds(json_object *d, uint8_t mode) {
  int64_t intf = fw_int(d, "intf", 0);
  switch (mode) {
    case 1:
      return fw_pd_capacity(d) / 200000000LL;
    case 2:
      return fw_int(d, "media", 0) == 1 ? 600 : 0;
    case 3:
      return fw_int(d, "sed", 0) == 1 || intf == FW_PD_INTF_NVME ? 60 : 0;
    default:
      return 0;
  }
}

// ADM_CMD_SET_DISK_SANITIZE: byte 8 the method, 1 overwrite, 2 block
// erase, 3 crypto erase. A sanitize cannot be stopped.
uint32_t set_sanitize(fw_ctx *ctx, json_object *d) {
  uint8_t mode = ctx->req->param[8];
  const int64_t now = fw_pd_clock(ctx);
  int64_t seconds = sanitize_seconds(d, mode);
  if (seconds == 0) return kSanitizeType;
  if (fw_int(d, "sanitize_fails", 0) != 0) return kSanitizeFailed;
  if (fw_int(d, "role", 0) != kRoleFree || failed_drive(d) || running(d, "sanitize", now) ||
      running(d, "erase", now) || running(d, "patrolread", now))
    return FW_PD_BAD_STATE;
  json_object *t = new_task(now, seconds);
  put_int(t, "mode", mode);
  fw_set(ctx, d, "sanitize", t);
  return FW_ST_OK;
}

// ADM_CMD_SHOW_SANITIZE_PROGRESS: {progress, rsvd, minutes}; NA without a
// sanitize, 100 % after one.
uint32_t show_sanitize(fw_ctx *ctx, json_object *d) {
  json_object *t = json_object_object_get(d, "sanitize");
  int64_t percent = 255, minutes = 0xffff;
  if (t != nullptr) {
    progress pr = progress_of(t, fw_pd_clock(ctx));
    percent = pr.percent;
    minutes = pr.minutes;
  }
  fw_put8(ctx->din, ctx->din_len, 0, percent);
  fw_put16(ctx->din, ctx->din_len, 2, minutes);
  return FW_ST_OK;
}

// ADM_CMD_SHOW_DISK_CACHE: result0 nonzero when the write cache is on.
uint32_t show_cache(fw_ctx *ctx, json_object *d) {
  if (fw_int(d, "pdcache_supported", 1) == 0) return kPdcacheGet;
  ctx->result0 = static_cast<uint32_t>(fw_int(d, "cache_on", 0));
  return FW_ST_OK;
}

}  // namespace

uint32_t fw_pd_request(fw_ctx *ctx, uint8_t kind, uint16_t len, size_t used, json_object **drive) {
  const fw_request &r = *ctx->req;
  if (r.kind != kind || r.param_len != len || fw_get32(r.param, 4) != 0 || !fw_zero(r.param, 8 + used, len))
    return FW_ST_INVALID;
  if (kind == FW_KIND_READ && ctx->din_len < FW_PAGE) return FW_ST_INVALID;
  *drive = fw_drive_at(ctx, fw_get16(r.param, 0), fw_get16(r.param, 2));
  return *drive != nullptr ? FW_ST_OK : FW_PD_NO_DRIVE;
}

int64_t fw_pd_clock(fw_ctx *ctx) { return fw_int(ctx->state, "clock", 0); }

bool fw_pd_current_task(fw_ctx *ctx, json_object *drive, int64_t *code, int64_t *percent, int64_t *minutes) {
  // The drive information names patrol read 2 and sanitize 8.
  static constexpr struct {
    const char *key;
    int64_t code;
  } kTasks[] = {{"sanitize", 8}, {"patrolread", 2}};
  const int64_t now = fw_pd_clock(ctx);
  for (const auto &t : kTasks) {
    json_object *task = json_object_object_get(drive, t.key);
    if (task == nullptr) continue;
    progress p = progress_of(task, now);
    if (!p.started || p.done) continue;
    *code = t.code;
    *percent = p.percent;
    *minutes = p.minutes;
    return true;
  }
  return false;
}

int64_t fw_pd_capacity(json_object *drive) {
  int64_t cap = fw_int(drive, "capacity", -1);
  return cap > 0 ? cap : 1000000000000LL;
}

const fw_handler_row fw_pd_task_rows[] = {
    {0x807, set_patrolread},
    {0x808, fw_pd_on_drive<FW_KIND_READ, 8, 0, show_patrolread>},
    {0x80f, fw_pd_on_drive<FW_KIND_NO_DATA, 16, 1, set_sanitize>},
    {0x810, fw_pd_on_drive<FW_KIND_NO_DATA, 24, 4, set_erase>},
    {0x811, fw_pd_on_drive<FW_KIND_READ, 8, 0, show_sanitize>},
    {0x812, fw_pd_on_drive<FW_KIND_RESULT, 8, 0, show_erase>},
    {0x814, fw_pd_on_drive<FW_KIND_RESULT, 8, 0, show_cache>},
};
const size_t fw_pd_task_rows_num = sizeof(fw_pd_task_rows) / sizeof(fw_pd_task_rows[0]);

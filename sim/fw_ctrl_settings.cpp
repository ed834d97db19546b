// Controller settings of the firmware model, and the simple ones.
//
// The simple settings are rows of one table: the set request's code, block
// length and the value's place, range and default, and the show request
// that reads it back. Their handler rows are made from the table, so a
// setting's codes stand in its row alone. The settings with several fields
// (sim/fw_ctrl_multi.cpp), the background tasks (sim/fw_ctrl_tasks.cpp)
// and repair, dump and reset (sim/fw_ctrl_repair.cpp) have handlers of
// their own; all keep their values as sim/fw_settings.h says.
#include <json-c/json.h>
#include <string.h>

#include <array>

#include "sim/fw_settings.h"

int64_t fw_setting(const fw_ctx *ctx, const char *key, int64_t dflt) {
  return fw_int(json_object_object_get(ctx->ctrl, "settings"), key, dflt);
}

int64_t fw_setting_next(const fw_ctx *ctx, const char *key, int64_t dflt) {
  json_object *pending = json_object_object_get(ctx->ctrl, "pending");
  json_object *v = nullptr;
  if (pending != nullptr && json_object_object_get_ex(pending, key, &v)) return json_object_get_int64(v);
  return fw_setting(ctx, key, dflt);
}

void fw_setting_keep(fw_ctx *ctx, const char *key, int64_t v, bool at_restart) {
  fw_set_int(ctx, fw_object_of(ctx, ctx->ctrl, at_restart ? "pending" : "settings"), key, v);
}

namespace {

enum show_form : uint8_t {
  SHOW_NONE,    // shown by a report of its own
  SHOW_RESULT,  // result0
  SHOW_PAGE,    // the current value at cur_off of the page, the next at next_off
};

struct simple_setting {
  const char *key;
  uint16_t set_code;
  uint16_t set_len;
  uint8_t off, width;  // of the value in the set block; every other byte is zero
  int64_t min, max;
  uint64_t allowed;  // values 0..63 the controller takes, as bits; 0: all of min..max
  bool at_restart;
  int64_t dflt;
  uint16_t show_code;
  show_form show;
  uint8_t show_width, cur_off, next_off;  // next_off 0: no next value
};

constexpr uint64_t kAll = 0;

// clang-format off
constexpr simple_setting simple_settings[] = {
  // key                  set    len off w  min max          allowed restart dflt  show   form         w  cur next
  {"precopy",             0x507, 4,  0, 1, 0, 1,             kAll,  false, 1,    0x508, SHOW_RESULT, 0, 0, 0},
  {"copyback",            0x505, 4,  0, 1, 0, 1,             kAll,  false, 1,    0x506, SHOW_RESULT, 0, 0, 0},
  {"ehsp",                0x50b, 4,  0, 1, 0, 1,             kAll,  false, 0,    0,     SHOW_NONE,   0, 0, 0},
  {"smart_polling",       0x525, 8,  0, 4, 60, 4294967295LL, kAll,  false, 3600, 0x526, SHOW_RESULT, 0, 0, 0},
  {"bootwithpinnedcache", 0x527, 4,  0, 1, 0, 1,             kAll,  false, 0,    0,     SHOW_NONE,   0, 0, 0},
  {"dha",                 0x552, 4,  0, 1, 0, 1,             kAll,  false, 1,    0x553, SHOW_RESULT, 0, 0, 0},
  {"loglevel",            0x544, 4,  0, 2, 0, 5,             kAll,  false, 3,    0x545, SHOW_PAGE,   2, 0, 0},
  {"tspfreq",             0x7a,  4,  0, 4, 0, 1,             kAll,  true,  1,    0x7b,  SHOW_PAGE,   4, 0, 4},
  {"jbod",                0x50d, 4,  0, 1, 0, 2,             0x5,   false, 0,    0,     SHOW_NONE,   0, 0, 0},
  {"vdfc",                0x55a, 4,  0, 1, 0, 2,             kAll,  true,  0,    0x55b, SHOW_PAGE,   4, 0, 4},
  {"repair_policy",       0x549, 4,  0, 4, 0, 1,             kAll,  false, 0,    0x54a, SHOW_RESULT, 0, 0, 0},
};
// clang-format on

const simple_setting *setting_of(uint16_t code, bool set) {
  for (const simple_setting &s : simple_settings) {
    if ((set ? s.set_code : s.show_code) == code) return &s;
  }
  return nullptr;
}

bool value_ok(const simple_setting &s, int64_t v) {
  if (v < s.min || v > s.max) return false;
  return s.allowed == kAll || (v < 64 && (s.allowed >> v & 1) != 0);
}

uint32_t set_simple(fw_ctx *ctx) {
  const simple_setting *s = setting_of(ctx->req->code, true);
  const fw_request &r = *ctx->req;
  if (s == nullptr || r.kind != FW_KIND_NO_DATA || r.param_len != s->set_len) return FW_ST_INVALID;
  if (!fw_zero(r.param, 0, s->off) || !fw_zero(r.param, s->off + s->width, s->set_len)) return FW_ST_INVALID;
  int64_t v = static_cast<int64_t>(fw_get_le(r.param, s->off, s->width));
  if (!value_ok(*s, v)) return FW_ST_INVALID;
  fw_setting_keep(ctx, s->key, v, s->at_restart);
  return FW_ST_OK;
}

uint32_t show_simple(fw_ctx *ctx) {
  const simple_setting *s = setting_of(ctx->req->code, false);
  if (s == nullptr) return FW_ST_INVALID;
  if (s->show == SHOW_RESULT) {
    if (!fw_plain_result(ctx)) return FW_ST_INVALID;
    ctx->result0 = static_cast<uint32_t>(fw_setting(ctx, s->key, s->dflt));
    return FW_ST_OK;
  }
  if (!fw_plain_read(ctx, 8)) return FW_ST_INVALID;
  uint64_t cur = static_cast<uint64_t>(fw_setting(ctx, s->key, s->dflt));
  fw_put_le(ctx->din, ctx->din_len, s->cur_off, s->show_width, cur);
  if (s->next_off != 0) {
    uint64_t next = static_cast<uint64_t>(fw_setting_next(ctx, s->key, s->dflt));
    fw_put_le(ctx->din, ctx->din_len, s->next_off, s->show_width, next);
  }
  return FW_ST_OK;
}

// A set row for every setting, a show row for each read back by a show of
// its own.
constexpr size_t kSimpleRows = [] {
  size_t n = 0;
  for (const simple_setting &s : simple_settings) n += s.show == SHOW_NONE ? 1 : 2;
  return n;
}();

constexpr std::array<fw_handler_row, kSimpleRows> simple_rows = [] {
  std::array<fw_handler_row, kSimpleRows> rows{};
  size_t n = 0;
  for (const simple_setting &s : simple_settings) {
    rows[n++] = {s.set_code, set_simple};
    if (s.show != SHOW_NONE) rows[n++] = {s.show_code, show_simple};
  }
  return rows;
}();

}  // namespace

bool fw_is_simple_setting(const char *key) {
  for (const simple_setting &s : simple_settings) {
    if (strcmp(key, s.key) == 0) return true;
  }
  return false;
}

constinit const fw_handler_row *const fw_ctrl_simple_rows = simple_rows.data();
constinit const size_t fw_ctrl_simple_rows_num = simple_rows.size();

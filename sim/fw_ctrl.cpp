// Controller commands of the firmware model: status record (0x520),
// capability record (0x517) and repair progress (0x548).
//
// Each reply field has a value derived from the controller's state (drive
// counts, pinned cache, its PCI functions) that an entry of the same name in
// the controller's "status" or "info" object replaces, so tests can set any
// field to an awkward value: all ones, text that fills its field without a
// terminator, any fault state or error bit.
#include <json-c/json.h>
#include <string.h>

#include "sim/fw_util.h"

namespace {

// NUM fields take a number written little-endian over their width with fw_put_le; TEXT fields take
// the value's string, placed in width bytes at the offset by fw_put_text.
enum field_kind { NUM, TEXT };

// One field of a reply record: the key looked up in the derived and override objects, its byte
// offset in the data-in buffer, and its width in bytes.
struct reply_field {
  const char *name;
  size_t offset;
  size_t width;
  field_kind kind;
};

// ctrl_status_info, 200 bytes.
constexpr reply_field status_fields[] = {
    {"pf0_enable", 0x0c, 1, NUM},
    {"pf1_enable", 0x0d, 1, NUM},
    {"ep_pcie_width", 0x0e, 1, NUM},
    {"ep_pcie_speed", 0x0f, 1, NUM},
    {"sas_address", 0x10, 8, NUM},
    {"chip_name", 0x18, 16, TEXT},
    {"chip_version", 0x28, 8, TEXT},
    {"die_id0", 0x30, 4, NUM},
    {"die_id1", 0x34, 4, NUM},
    {"die_id2", 0x38, 4, NUM},
    {"die_id3", 0x3c, 4, NUM},
    {"die_id4", 0x40, 4, NUM},
    {"board_sn", 0x48, 32, TEXT},
    {"fw_version0", 0x68, 16, TEXT},
    {"fw_version1", 0x78, 16, TEXT},
    {"current_fw", 0x88, 1, NUM},
    {"temperature", 0x8a, 2, NUM},
    {"pd_number", 0x8c, 2, NUM},
    {"vd_number", 0x8e, 2, NUM},
    {"vd_degrade_number", 0x90, 2, NUM},
    {"vd_fault_number", 0x92, 2, NUM},
    {"raid_number", 0x94, 2, NUM},
    {"prefail_number", 0x96, 2, NUM},
    {"fail_number", 0x98, 2, NUM},
    {"ddr_size", 0x9a, 2, NUM},
    {"ddr_ecc_count", 0x9c, 2, NUM},
    {"ddr_ecc_bucket_size", 0x9e, 2, NUM},
    {"ddr_ce_count", 0xa0, 2, NUM},
    {"ddr_uce_count", 0xa2, 2, NUM},
    {"sram_ecc_count", 0xa4, 2, NUM},
    {"sram_uce_count", 0xa6, 2, NUM},
    {"cache_pinned", 0xa8, 1, NUM},
    {"fault_state", 0xa9, 1, NUM},
    {"hw_err", 0xaa, 2, NUM},
    {"clk_err", 0xac, 1, NUM},
    {"power_err", 0xad, 1, NUM},
    {"capacity_err", 0xae, 1, NUM},
    {"flash_err", 0xaf, 1, NUM},
    {"board_name", 0xb0, 24, TEXT},
};
// Status record length passed to fw_plain_read. The last field, board_name at 0xb0 with 24 bytes,
// ends at 0xc8 = 200, exactly the record's end.
constexpr size_t kStatusLen = 0xc8;

// cmd_controller_info, 104 bytes.
constexpr reply_field info_fields[] = {
    {"ctrl_mode", 0x02, 1, NUM},
    {"rg_task_support", 0x03, 1, NUM},
    {"mode_support", 0x04, 1, NUM},
    {"raid_level_support", 0x05, 1, NUM},
    {"expander_support", 0x06, 1, NUM},
    {"max_pd_number", 0x08, 2, NUM},
    {"max_hdd_number", 0x0a, 2, NUM},
    {"max_ssd_number", 0x0c, 2, NUM},
    {"raid0_hdd_min", 0x10, 1, NUM},
    {"raid0_hdd_max", 0x11, 1, NUM},
    {"raid1_hdd_min", 0x12, 1, NUM},
    {"raid1_hdd_max", 0x13, 1, NUM},
    {"raid5_hdd_min", 0x14, 1, NUM},
    {"raid5_hdd_max", 0x15, 1, NUM},
    {"raid6_hdd_min", 0x16, 1, NUM},
    {"raid6_hdd_max", 0x17, 1, NUM},
    {"raid10_hdd_min", 0x18, 1, NUM},
    {"raid10_hdd_max", 0x19, 1, NUM},
    {"raid10_hdd_subrg", 0x1a, 1, NUM},
    {"raid50_hdd_min", 0x1b, 1, NUM},
    {"raid50_hdd_max", 0x1c, 1, NUM},
    {"raid50_hdd_subrg", 0x1d, 1, NUM},
    {"raid60_hdd_min", 0x1e, 1, NUM},
    {"raid60_hdd_max", 0x1f, 1, NUM},
    {"raid60_hdd_subrg", 0x20, 1, NUM},
    {"pd_op_support", 0x21, 1, NUM},
    {"vd_op_support", 0x22, 2, NUM},
    {"raid0_ssd_min", 0x24, 1, NUM},
    {"raid0_ssd_max", 0x25, 1, NUM},
    {"raid1_ssd_min", 0x26, 1, NUM},
    {"raid1_ssd_max", 0x27, 1, NUM},
    {"raid5_ssd_min", 0x28, 1, NUM},
    {"raid5_ssd_max", 0x29, 1, NUM},
    {"raid6_ssd_min", 0x2a, 1, NUM},
    {"raid6_ssd_max", 0x2b, 1, NUM},
    {"raid10_ssd_min", 0x2c, 1, NUM},
    {"raid10_ssd_max", 0x2d, 1, NUM},
    {"raid10_ssd_subrg", 0x2e, 1, NUM},
    {"raid50_ssd_min", 0x2f, 1, NUM},
    {"raid50_ssd_max", 0x30, 1, NUM},
    {"raid50_ssd_subrg", 0x31, 1, NUM},
    {"raid60_ssd_min", 0x32, 1, NUM},
    {"raid60_ssd_max", 0x33, 1, NUM},
    {"raid60_ssd_subrg", 0x34, 1, NUM},
    {"max_vd_expand_times", 0x35, 1, NUM},
    {"max_vd_number", 0x36, 1, NUM},
    {"spare_support", 0x37, 1, NUM},
    {"hsp_per_raid", 0x38, 1, NUM},
    {"max_globhps", 0x39, 1, NUM},
    {"foreign_import", 0x3a, 1, NUM},
    {"phy_number", 0x3b, 1, NUM},
    {"drive_support", 0x3c, 1, NUM},
    {"pf_number", 0x40, 1, NUM},
    {"pf_type", 0x41, 1, NUM},
    {"ep_pcie_width", 0x42, 1, NUM},
    {"ep_pcie_speed", 0x43, 1, NUM},
    {"vd_number_per_rg", 0x48, 2, NUM},
    {"rg_number", 0x4a, 2, NUM},
    {"bp_support", 0x4c, 1, NUM},
    {"sas_speed", 0x54, 1, NUM},
    {"pcie_rp_speed", 0x55, 1, NUM},
    {"max_hdd_stripe", 0x58, 4, NUM},
    {"max_ssd_stripe", 0x5c, 4, NUM},
    {"min_hdd_stripe", 0x60, 2, NUM},
    {"min_ssd_stripe", 0x62, 2, NUM},
    {"max_su", 0x64, 2, NUM},
    {"min_su", 0x66, 2, NUM},
};
// Capability record length, 0x68 = 104. min_su at 0x66 with width 2 is the last field and ends at
// this length.
constexpr size_t kInfoLen = 0x68;

// Capabilities of the model's controller.
constexpr struct {
  // Keys match info_fields names. pf_number has no entry here because info_from_state derives it
  // from the controller's "functions" array.
  const char *name;
  int64_t value;
} info_defaults[] = {
    {"ctrl_mode", 1},         {"rg_task_support", 0x1f}, {"mode_support", 0x07},  {"raid_level_support", 0x7f},
    {"expander_support", 1},  {"max_pd_number", 256},    {"max_hdd_number", 240}, {"max_ssd_number", 240},
    {"raid0_hdd_min", 1},     {"raid0_hdd_max", 32},     {"raid1_hdd_min", 2},    {"raid1_hdd_max", 32},
    {"raid5_hdd_min", 3},     {"raid5_hdd_max", 32},     {"raid6_hdd_min", 4},    {"raid6_hdd_max", 32},
    {"raid10_hdd_min", 4},    {"raid10_hdd_max", 32},    {"raid10_hdd_subrg", 8}, {"raid50_hdd_min", 6},
    {"raid50_hdd_max", 32},   {"raid50_hdd_subrg", 8},   {"raid60_hdd_min", 8},   {"raid60_hdd_max", 32},
    {"raid60_hdd_subrg", 8},  {"pd_op_support", 0x07},   {"vd_op_support", 0x1ff}, {"raid0_ssd_min", 1},
    {"raid0_ssd_max", 32},    {"raid1_ssd_min", 2},      {"raid1_ssd_max", 32},   {"raid5_ssd_min", 3},
    {"raid5_ssd_max", 32},    {"raid6_ssd_min", 4},      {"raid6_ssd_max", 32},   {"raid10_ssd_min", 4},
    {"raid10_ssd_max", 32},   {"raid10_ssd_subrg", 8},   {"raid50_ssd_min", 6},   {"raid50_ssd_max", 32},
    {"raid50_ssd_subrg", 8},  {"raid60_ssd_min", 8},     {"raid60_ssd_max", 32},  {"raid60_ssd_subrg", 8},
    {"max_vd_expand_times", 8}, {"max_vd_number", 64},   {"spare_support", 0x07}, {"hsp_per_raid", 4},
    {"max_globhps", 16},      {"foreign_import", 1},     {"phy_number", 16},      {"drive_support", 1},
    {"pf_type", 1},           {"ep_pcie_width", 2},      {"ep_pcie_speed", 16},   {"vd_number_per_rg", 16},
    {"rg_number", 64},        {"bp_support", 1},         {"sas_speed", 12},       {"pcie_rp_speed", 16},
    {"max_hdd_stripe", 1024}, {"max_ssd_stripe", 1024},  {"min_hdd_stripe", 64},  {"min_ssd_stripe", 64},
    {"max_su", 1024},         {"min_su", 32},
};

// Length of the controller's member named key, as fw_len reports it. It is re-read on every call.
size_t array_len(json_object *ctrl, const char *key) { return fw_len(json_object_object_get(ctrl, key)); }

// Members of an array of the controller whose key holds value.
int64_t count_where(json_object *ctrl, const char *array, const char *key, int64_t value) {
  // A missing array leaves the count at 0. A member without key reads as -1, so it never matches
  // the values callers pass (1, 2 or 3).
  json_object *a = json_object_object_get(ctrl, array);
  int64_t n = 0;
  for (size_t i = 0; a != nullptr && i < array_len(ctrl, array); ++i) {
    if (fw_int(json_object_array_get_idx(a, i), key, -1) == value) ++n;
  }
  return n;
}

// The status record as the controller's state makes it, before overrides.
json_object *status_from_state(const fw_ctx *ctx) {
  json_object *ctrl = ctx->ctrl;
  json_object *s = json_object_new_object();
  // The helpers add derived entries to s; json_object_object_add replaces an entry of the same
  // key.
  auto num = [s](const char *k, int64_t v) { json_object_object_add(s, k, json_object_new_int64(v)); };
  auto text = [s](const char *k, const char *v) { json_object_object_add(s, k, json_object_new_string(v)); };
  // A non-empty "pinned_cache" array sets both cache_pinned (1) and fault_state (2). With it
  // empty, both are 0.
  bool pinned = array_len(ctrl, "pinned_cache") != 0;
  num("pf0_enable", 1);
  // The second PCI function reports enabled only when "functions" holds more than one entry.
  num("pf1_enable", array_len(ctrl, "functions") > 1 ? 1 : 0);
  num("ep_pcie_width", 8);
  num("ep_pcie_speed", 4);
  // Each controller gets its own address by adding its index: controller 1 gives
  // 0x5000c2a012345601.
  num("sas_address", static_cast<int64_t>(0x5000c2a012345600LL + ctx->ctrl_index));
  text("chip_name", "CX3100");
  text("chip_version", "B02");
  // Only the last die word depends on the controller index. The other four are the same for every
  // controller.
  const int64_t die[] = {0x1f2e3d4c, 0x00c0ffee, 0x12345678, 0x9abcdef0, 0x00000007 + ctx->ctrl_index};
  const char *die_keys[] = {"die_id0", "die_id1", "die_id2", "die_id3", "die_id4"};
  for (size_t i = 0; i < 5; ++i) num(die_keys[i], die[i]);
  // Index 0 gets the first serial and every other index the second, so controllers 1 and 2 report
  // the same board_sn.
  text("board_sn", ctx->ctrl_index == 0 ? "CXB2612000123" : "CXB2612000456");
  text("fw_version0", "3.1.4.2");
  text("fw_version1", "3.1.3.9");
  num("current_fw", 0);
  num("temperature", 48);
  // Drive, virtual-drive and group counts follow the live arrays, so creating or deleting in the
  // state changes the next status reply.
  num("pd_number", static_cast<int64_t>(array_len(ctrl, "drives")));
  num("vd_number", static_cast<int64_t>(array_len(ctrl, "virtual_drives")));
  // A virtual drive with state 3 counts as degraded and one with state 2 as faulted. For drives,
  // state 3 counts as failed and prefail 1 as prefail.
  num("vd_degrade_number", count_where(ctrl, "virtual_drives", "state", 3));
  num("vd_fault_number", count_where(ctrl, "virtual_drives", "state", 2));
  num("raid_number", static_cast<int64_t>(array_len(ctrl, "raid_groups")));
  num("prefail_number", count_where(ctrl, "drives", "prefail", 1));
  num("fail_number", count_where(ctrl, "drives", "state", 3));
  num("ddr_size", 4096);
  num("ddr_ecc_count", 0);
  num("ddr_ecc_bucket_size", 16);
  num("ddr_ce_count", 0);
  num("ddr_uce_count", 0);
  num("sram_ecc_count", 0);
  num("sram_uce_count", 0);
  num("cache_pinned", pinned ? 1 : 0);
  num("fault_state", pinned ? 2 : 0);
  num("hw_err", 0);
  num("clk_err", 0);
  num("power_err", 0);
  num("capacity_err", 0);
  num("flash_err", 0);
  text("board_name", "CX3100-16i");
  return s;
}

// The context is used only for pf_number: one entry per element of the controller's "functions"
// array.
json_object *info_from_state(const fw_ctx *ctx) {
  json_object *s = json_object_new_object();
  for (const auto &d : info_defaults) json_object_object_add(s, d.name, json_object_new_int64(d.value));
  json_object_object_add(s, "pf_number",
                         json_object_new_int64(static_cast<int64_t>(array_len(ctx->ctrl, "functions"))));
  return s;
}

// A negative number is reinterpreted as unsigned, so -1 yields all ones. A value above INT64_MAX
// reads as non-negative from json_object_get_int64, so json_object_get_uint64 is used to keep its
// full value.
uint64_t number_of(json_object *v) {
  int64_t i = json_object_get_int64(v);
  return i < 0 ? static_cast<uint64_t>(i) : json_object_get_uint64(v);
}

// Writes the fields of a record: the override of the controller's object
// named `overrides` when there is one, else the derived value.
void write_record(uint8_t *buf, size_t len, const reply_field *fields, size_t n, json_object *derived,
                  json_object *overrides) {
  // An override entry wins over the derived one. The derived object is consulted only when there
  // is no overrides object or it lacks this field's key.
  for (size_t i = 0; i < n; ++i) {
    const reply_field &f = fields[i];
    json_object *v = nullptr;
    if (overrides == nullptr || !json_object_object_get_ex(overrides, f.name, &v)) {
      json_object_object_get_ex(derived, f.name, &v);
    }
    // A field found in neither object is skipped, leaving whatever the buffer held at that offset.
    if (v == nullptr) continue;
    if (f.kind == TEXT) {
      // An override of any JSON type is accepted here. json_object_get_string gives a number its
      // JSON text, so a numeric override of a TEXT field is written as digits.
      fw_put_text(buf, len, f.offset, f.width, json_object_get_string(v));
    } else {
      fw_put_le(buf, len, f.offset, f.width, number_of(v));
    }
  }
}

// N is deduced from the table, so every row of the table passed in is written. The overrides
// object is borrowed from the controller and may be null, in which case only derived values are
// used.
template <size_t N>
uint32_t answer_record(fw_ctx *ctx, const reply_field (&fields)[N], size_t record_len,
                       json_object *(*derive)(const fw_ctx *), const char *overrides) {
  // When fw_plain_read rejects the request for this record length, the handler returns before
  // building any derived state or touching the buffer.
  if (!fw_plain_read(ctx, record_len)) return FW_ST_INVALID;
  // The derived object is freshly built, so it is released with json_object_put once the record is
  // written.
  json_object *derived = derive(ctx);
  write_record(ctx->din, ctx->din_len, fields, N, derived, json_object_object_get(ctx->ctrl, overrides));
  json_object_put(derived);
  return FW_ST_OK;
}

// ADM_CMD_GET_CTRL_STATUS: no parameters; the status record from byte 0.
uint32_t get_ctrl_status(fw_ctx *ctx) {
  // Overrides come from the controller's "status" object.
  return answer_record(ctx, status_fields, kStatusLen, status_from_state, "status");
}

// ADM_CMD_GET_CTRL_INFO: no parameters; the capability record from byte 0.
uint32_t get_ctrl_info(fw_ctx *ctx) { return answer_record(ctx, info_fields, kInfoLen, info_from_state, "info"); }

// ADM_CMD_USER_RECOVERY_PROCESS: no parameters, no data; the percentage of
// the running repair in the first result word.
uint32_t get_repair_progress(fw_ctx *ctx) {
  // The value is read straight from the controller's "repair_progress", defaulting to 0. A
  // negative value wraps in the cast, so -1 becomes 0xffffffff.
  if (!fw_plain_result(ctx)) return FW_ST_INVALID;
  ctx->result0 = static_cast<uint32_t>(fw_int(ctx->ctrl, "repair_progress", 0));
  return FW_ST_OK;
}

}  // namespace

// Each row pairs an admin command code with the handler that answers it.
const fw_handler_row fw_ctrl_rows[] = {
    {0x520, get_ctrl_status},
    {0x517, get_ctrl_info},
    {0x548, get_repair_progress},
};
// The row count is computed from the array size, so a row added above is counted without another
// edit.
const size_t fw_ctrl_rows_num = sizeof(fw_ctrl_rows) / sizeof(fw_ctrl_rows[0]);

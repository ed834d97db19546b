// Firmware model: decodes each SG_IO request exactly as the driver receives
// it, refuses a malformed one like the driver, answers the known admin codes
// and journals every request.
#include "sim/sim_fw.h"

#include <errno.h>
#include <fcntl.h>
#include <json-c/json.h>
#include <linux/bsg.h>
#include <scsi/sg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "sim/sim.h"
#include "sim/sim_parse.h"
#include "vellumc/vellumc.h"

namespace {

constexpr uint32_t kReqLen = 144;
constexpr uint32_t kRespLen = 96;
constexpr uint32_t kExtraTimeout = 600000;
constexpr uint16_t kScsiPassthru = 0x51e;
constexpr uint16_t kNvmePassthru = 0x51f;

const uint8_t *ptr_of(uint64_t addr) { return reinterpret_cast<const uint8_t *>(static_cast<uintptr_t>(addr)); }

// The kernel's time-out: ten minutes above the controller's, at most all ones.
bool kernel_timeout_ok(const sg_io_v4 &h, uint32_t timeout_ms) {
  uint64_t want = static_cast<uint64_t>(timeout_ms) + kExtraTimeout;
  if (want > UINT32_MAX) want = UINT32_MAX;
  return timeout_ms != 0 && h.timeout == want;
}

bool zero(const uint8_t *p, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

std::string hex(const uint8_t *p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// The request as decoded, with what the journal records.
struct decoded {
  fw_request req;
  const sg_io_v4 *hdr;
  const char *reject;  // reason of a refusal, or NULL
};

const char *check_header(const sg_io_v4 &h) {
  if (h.guard != 'Q') return "guard";
  if (h.protocol != BSG_PROTOCOL_SCSI || h.subprotocol != BSG_SUB_PROTOCOL_SCSI_TRANSPORT) return "protocol";
  if (h.request_len != kReqLen || h.request == 0) return "request_len";
  if (h.request_tag != 0 || h.request_attr != 0 || h.request_priority != 0 || h.request_extra != 0)
    return "request fields";
  if (h.dout_iovec_count != 0 || h.din_iovec_count != 0) return "iovec";
  if (h.flags != 0 || h.usr_ptr != 0 || h.spare_in != 0) return "flags";
  if (h.driver_status != 0 || h.transport_status != 0 || h.device_status != 0 || h.retry_delay != 0 ||
      h.info != 0 || h.duration != 0 || h.response_len != 0 || h.din_resid != 0 || h.dout_resid != 0 ||
      h.generated_tag != 0 || h.spare_out != 0)
    return "output fields";
  return nullptr;
}

// Data phase of a kind: 0 none, 1 to the controller, 2 from it.
const char *check_data(const sg_io_v4 &h, int dir, uint32_t len, uint64_t addr) {
  if (dir == 0) {
    if (len != 0 || addr != 0) return "data on a no-data request";
    if (h.din_xfer_len != 0 || h.din_xferp != 0 || h.dout_xfer_len != 0 || h.dout_xferp != 0)
      return "data phase on a no-data request";
    return nullptr;
  }
  if (len == 0 || addr == 0) return "missing data buffer";
  if (dir == 1) {
    if (h.dout_xfer_len != len || h.dout_xferp != addr || h.din_xfer_len != 0 || h.din_xferp != 0)
      return "data-out does not match the message";
  } else {
    if (h.din_xfer_len != len || h.din_xferp != addr || h.dout_xfer_len != 0 || h.dout_xferp != 0)
      return "data-in does not match the message";
  }
  return nullptr;
}

const char *decode_admin(const sg_io_v4 &h, const uint8_t *b, fw_request *r) {
  if (h.max_response_len != kRespLen || h.response == 0) return "response buffer";
  r->kind = b[8];
  if (!zero(b, 9, 16)) return "reserved bytes 9-15";
  r->code = fw_get16(b, 16);
  if (fw_get16(b, 18) != 0) return "reserved bytes 18-19";
  uint16_t dl16 = fw_get16(b, 20);
  r->param_len = fw_get16(b, 22);
  if (!zero(b, 24, 32)) return "reserved bytes 24-31";
  uint64_t addr = fw_get64(b, 32);
  if (fw_get32(b, 40) != 0) return "reserved bytes 40-43";
  r->data_len = fw_get32(b, 44);
  if (dl16 != r->data_len) return "data lengths differ";
  r->timeout_ms = fw_get32(b, 72);
  if (fw_get32(b, 76) != 0) return "result word set";
  if (!zero(b, 80, kReqLen)) return "reserved bytes 80-143";
  if (!kernel_timeout_ok(h, r->timeout_ms)) return "timeout";
  const uint8_t *inl = b + 48;
  int dir = 0;
  switch (r->kind) {
    case 0xC0:
    case 0xC4:
      dir = 0;
      break;
    case 0xC1:
      dir = 1;
      break;
    case 0xC2:
      dir = 2;
      break;
    case 0xC3: {
      if (r->param_len <= 24 || r->param_len > FW_PAGE) return "long parameter length";
      if (r->data_len != r->param_len) return "long parameters: data length is not the parameter length";
      if (!zero(inl, 0, 24)) return "long parameters: inline bytes set";
      const char *why = check_data(h, 1, r->data_len, addr);
      if (why != nullptr) return why;
      memcpy_s(r->param, sizeof(r->param), ptr_of(addr), r->param_len);
      return nullptr;
    }
    default:
      return "request kind";
  }
  if (r->param_len > 24) return "parameter length above 24";
  if (!zero(inl, r->param_len, 24)) return "inline bytes beyond the parameter length";
  memcpy_s(r->param, sizeof(r->param), inl, r->param_len);
  if (r->code == kNvmePassthru && r->kind == 0xC1) {
    // The parameters hold the address of an NVMe admin command record, which
    // carries its own data address: the request itself has no data phase.
    if (r->param_len != 8 || fw_get64(r->param, 0) == 0) return "nvme command record";
    memcpy_s(r->nvme_cmd, sizeof(r->nvme_cmd), ptr_of(fw_get64(r->param, 0)), sizeof(r->nvme_cmd));
    return check_data(h, 0, r->data_len, addr);
  }
  return check_data(h, dir, r->data_len, addr);
}

const char *decode_scsi(const sg_io_v4 &h, const uint8_t *b, fw_request *r) {
  r->kind = b[8];
  if (!zero(b, 9, 16)) return "reserved bytes 9-15";
  r->sense_len = fw_get16(b, 16);
  r->cdb_len = b[18];
  if (b[19] != 0) return "reserved byte 19";
  r->code = fw_get16(b, 20);
  if (r->code != kScsiPassthru) return "pass-through code";
  if (!zero(b, 22, 32)) return "reserved bytes 22-31";
  uint64_t addr = fw_get64(b, 32);
  if (!zero(b, 40, 48)) return "reserved bytes 40-47";
  r->enc_id = fw_get16(b, 48);
  r->slot_id = fw_get16(b, 50);
  if (!zero(b, 55, 68)) return "reserved bytes 55-67";
  r->data_len = fw_get32(b, 68);
  if (r->cdb_len == 0 || r->cdb_len > 32) return "cdb length";
  if (!zero(b + 72, r->cdb_len, 32)) return "cdb bytes beyond its length";
  memcpy_s(r->cdb, sizeof(r->cdb), b + 72, r->cdb_len);
  uint64_t sense = fw_get64(b, 104);
  if (!zero(b, 112, 128)) return "reserved bytes 112-127";
  r->timeout_ms = fw_get32(b, 128);
  if (!zero(b, 132, kReqLen)) return "reserved bytes 132-143";
  if (!kernel_timeout_ok(h, r->timeout_ms)) return "timeout";
  if (h.response != sense || h.max_response_len != r->sense_len) return "sense buffer";
  switch (r->kind) {
    case 0xC0:
      return check_data(h, 0, r->data_len, addr);
    case 0xC1:
      return check_data(h, 1, r->data_len, addr);
    case 0xC2:
      return check_data(h, 2, r->data_len, addr);
    default:
      return "request kind";
  }
}

json_object *find_function(json_object *st, const char *addr, int *ctrl, int *pf) {
  json_object *ctrls = json_object_object_get(st, "controllers");
  for (size_t c = 0; ctrls != nullptr && c < json_object_array_length(ctrls); ++c) {
    json_object *co = json_object_array_get_idx(ctrls, c);
    json_object *fns = json_object_object_get(co, "functions");
    for (size_t i = 0; fns != nullptr && i < json_object_array_length(fns); ++i) {
      if (strcmp(fw_str(json_object_array_get_idx(fns, i), "addr", ""), addr) == 0) {
        *ctrl = static_cast<int>(c);
        *pf = static_cast<int>(i);
        return co;
      }
    }
  }
  return nullptr;
}

// The first fault for this code; consumed when it is a one-shot fault.
json_object *take_fault(json_object *st, uint16_t code, bool *consumed) {
  json_object *faults = json_object_object_get(st, "faults");
  for (size_t i = 0; faults != nullptr && i < json_object_array_length(faults); ++i) {
    json_object *f = json_object_array_get_idx(faults, i);
    int64_t c = fw_int(f, "code", -1);
    if (c != -1 && c != code) continue;
    // A fault for the middle of a transfer lets its first matches through.
    int64_t after = fw_int(f, "after", 0);
    if (after > 0) {
      json_object_object_add(f, "after", json_object_new_int64(after - 1));
      *consumed = true;
      continue;
    }
    json_object *keep = json_object_get(f);
    json_object *once = json_object_object_get(f, "once");
    if (once != nullptr && json_object_get_boolean(once)) {
      json_object_array_del_idx(faults, i, 1);
      *consumed = true;
    }
    return keep;
  }
  return nullptr;
}

void journal(const char *root, json_object *st, const decoded &d, int ctrl, int pf, uint32_t status, int err) {
  json_object *e = json_object_new_object();
  int64_t seq = fw_int(st, "seq", 0) + 1;
  json_object_object_add(st, "seq", json_object_new_int64(seq));
  auto add = [e](const char *k, int64_t v) { json_object_object_add(e, k, json_object_new_int64(v)); };
  add("seq", seq);
  add("ctrl", ctrl);
  add("pf", pf);
  const fw_request &r = d.req;
  add("msg", r.msg_code);
  add("kind", r.kind);
  add("code", r.code);
  add("param_len", r.param_len);
  json_object_object_add(e, "param", json_object_new_string(hex(r.param, r.param_len).c_str()));
  add("data_len", r.data_len);
  add("din", d.hdr->din_xfer_len);
  add("dout", d.hdr->dout_xfer_len);
  add("timeout", r.timeout_ms);
  add("kernel_timeout", d.hdr->timeout);
  add("max_response_len", d.hdr->max_response_len);
  if (r.msg_code == 1) {
    add("enc", r.enc_id);
    add("slot", r.slot_id);
    add("sense_len", r.sense_len);
    json_object_object_add(e, "cdb", json_object_new_string(hex(r.cdb, r.cdb_len).c_str()));
  }
  if (r.code == kNvmePassthru && r.kind == 0xC1 && d.reject == nullptr)
    json_object_object_add(e, "nvme_cmd", json_object_new_string(hex(r.nvme_cmd, sizeof(r.nvme_cmd)).c_str()));
  add("status", status);
  add("errno", err);
  if (d.hdr->din_resid != 0) add("din_resid", d.hdr->din_resid);
  if (d.reject != nullptr) json_object_object_add(e, "reject", json_object_new_string(d.reject));
  sim_journal_append(root, e);
  json_object_put(e);
}

// Whether every handler is checked for changes it did not mark: always in
// the sanitizer build (which runs every test), else on request.
bool check_changes(void) {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#else
  static const bool on = getenv("CORVEX_SIM_CHECK_CHANGES") != nullptr;
  return on;
#endif
}

// A handler that changes the state without saying so would lose the change
// at the end of the run: such a slip stops the program at once.
uint32_t run_handler(fw_handler_fn fn, fw_ctx *ctx) {
  if (!check_changes()) return fn(ctx);
  std::string before = json_object_to_json_string_ext(ctx->state, JSON_C_TO_STRING_PLAIN);
  uint32_t status = fn(ctx);
  if (!ctx->changed && before != json_object_to_json_string_ext(ctx->state, JSON_C_TO_STRING_PLAIN)) {
    fprintf(stderr, "corvexcli-sim: the handler of 0x%x changed the state without fw_changed\n",
            ctx->req->code);
    abort();
  }
  return status;
}

int fail(int err) {
  errno = err;
  return -1;
}

}  // namespace

void sim_journal_append(const char *root, json_object *entry) {
  std::string line = json_object_to_json_string_ext(entry, JSON_C_TO_STRING_PLAIN);
  line += "\n";
  sim_hold hold(root);
  int fd = hold.ok() ? sim_run_journal_fd() : -1;
  if (fd < 0) return;
  ssize_t n = write(fd, line.data(), line.size());
  (void)n;
}

void fw_changed(fw_ctx *ctx) { ctx->changed = true; }

void fw_set(fw_ctx *ctx, json_object *obj, const char *key, json_object *value) {
  json_object_object_add(obj, key, value);
  fw_changed(ctx);
}

void fw_set_int(fw_ctx *ctx, json_object *obj, const char *key, int64_t v) {
  fw_set(ctx, obj, key, json_object_new_int64(v));
}

void fw_set_str(fw_ctx *ctx, json_object *obj, const char *key, const char *text) {
  fw_set(ctx, obj, key, json_object_new_string(text));
}

void fw_unset(fw_ctx *ctx, json_object *obj, const char *key) {
  json_object_object_del(obj, key);
  fw_changed(ctx);
}

void fw_append(fw_ctx *ctx, json_object *array, json_object *value) {
  json_object_array_add(array, value);
  fw_changed(ctx);
}

void fw_remove(fw_ctx *ctx, json_object *array, size_t idx) {
  json_object_array_del_idx(array, idx, 1);
  fw_changed(ctx);
}

uint16_t fw_get16(const uint8_t *p, size_t off) { return static_cast<uint16_t>(p[off] | p[off + 1] << 8); }

uint32_t fw_get32(const uint8_t *p, size_t off) {
  return static_cast<uint32_t>(fw_get16(p, off)) | static_cast<uint32_t>(fw_get16(p, off + 2)) << 16;
}

uint64_t fw_get64(const uint8_t *p, size_t off) {
  return static_cast<uint64_t>(fw_get32(p, off)) | static_cast<uint64_t>(fw_get32(p, off + 4)) << 32;
}

static void put_le(uint8_t *buf, size_t len, size_t off, uint64_t v, size_t width) {
  if (buf == nullptr || off > len || width > len - off) return;
  for (size_t i = 0; i < width; ++i) buf[off + i] = static_cast<uint8_t>(v >> (8 * i));
}

void fw_put8(uint8_t *buf, size_t len, size_t off, uint64_t v) { put_le(buf, len, off, v, 1); }
void fw_put16(uint8_t *buf, size_t len, size_t off, uint64_t v) { put_le(buf, len, off, v, 2); }
void fw_put32(uint8_t *buf, size_t len, size_t off, uint64_t v) { put_le(buf, len, off, v, 4); }
void fw_put64(uint8_t *buf, size_t len, size_t off, uint64_t v) { put_le(buf, len, off, v, 8); }

void fw_put_text(uint8_t *buf, size_t len, size_t off, size_t width, const char *text) {
  if (buf == nullptr || text == nullptr || off > len || width > len - off) return;
  size_t n = strnlen(text, width);
  // The rest of the field is NUL, as the firmware writes its texts.
  memset_s(buf + off, width, 0, width);
  memcpy_s(buf + off, width, text, n);
}

int64_t fw_int(json_object *obj, const char *key, int64_t dflt) {
  json_object *v = nullptr;
  if (obj == nullptr || !json_object_object_get_ex(obj, key, &v) || v == nullptr) return dflt;
  return json_object_get_int64(v);
}

const char *fw_str(json_object *obj, const char *key, const char *dflt) {
  json_object *v = nullptr;
  if (obj == nullptr || !json_object_object_get_ex(obj, key, &v) || !json_object_is_type(v, json_type_string))
    return dflt;
  return json_object_get_string(v);
}

int64_t fw_int(fw_flat_item &item, const char *key, int64_t dflt) {
  const sim_flat_entry *e = sim_flat_find(item.obj, key);
  if (e == nullptr || e->kind == sim_flat_kind::null) return dflt;
  if (e->kind == sim_flat_kind::string) item.ok = false;  // json-c parses the text
  return e->num;
}

const char *fw_str(fw_flat_item &item, const char *key, const char *dflt) {
  const sim_flat_entry *e = sim_flat_find(item.obj, key);
  return e != nullptr && e->kind == sim_flat_kind::string ? e->str : dflt;
}

json_object *fw_drive_at(fw_ctx *ctx, int64_t enc, int64_t slot) {
  json_object *drives = json_object_object_get(ctx->ctrl, "drives");
  size_t n = drives != nullptr ? json_object_array_length(drives) : 0;
  for (size_t i = 0; i < n; ++i) {
    json_object *d = json_object_array_get_idx(drives, i);
    if (fw_int(d, "enc", -1) == enc && fw_int(d, "slot", -1) == slot) return d;
  }
  return nullptr;
}

fw_handler_fn fw_find_handler(uint16_t code) {
  for (size_t f = 0; f < fw_family_num; ++f) {
    for (size_t i = 0; i < fw_families[f].num; ++i) {
      if (fw_families[f].rows[i].code == code) return fw_families[f].rows[i].fn;
    }
  }
  return nullptr;
}

uint32_t fw_write_list(fw_ctx *ctx, json_object *items, uint32_t first, uint32_t asked, size_t count_off,
                       size_t items_off, size_t item_size, fw_item_writer write_item, fw_flat_writer write_flat) {
  size_t total = items != nullptr ? json_object_array_length(items) : 0;
  size_t room = ctx->din_len > items_off ? (ctx->din_len - items_off) / item_size : 0;
  size_t n = first < total ? total - first : 0;
  if (n > asked) n = asked;
  if (n > room) n = room;
  uint32_t count = static_cast<uint32_t>(n);
  if (ctx->reply_fault != nullptr && strcmp(ctx->reply_fault, "over_need") == 0) {
    count = asked + 1;
    if (n < room && first + n < total) ++n;
  } else if (ctx->reply_fault != nullptr && strcmp(ctx->reply_fault, "beyond_page") == 0) {
    count = asked;
  }
  if (write_flat == nullptr) sim_run_fill(items, first, n);
  sim_flat_object flat;
  for (size_t i = 0; i < n; ++i) {
    uint8_t *entry = ctx->din + items_off + i * item_size;
    const char *text = nullptr;
    size_t len = 0;
    if (write_flat != nullptr) {
      // json-c objects for a whole page cost more than the request.
      if (sim_run_unread(items, first + i, &text, &len) && sim_flat_parse(text, len, &flat) &&
          write_flat(flat, entry, item_size))
        continue;
      sim_run_fill(items, first + i, 1);
    }
    write_item(json_object_array_get_idx(items, first + i), entry, item_size);
  }
  fw_put16(ctx->din, ctx->din_len, count_off, count);
  return FW_ST_OK;
}

int sim_fw_ioctl(const char *root, int fd, unsigned long request, void *arg) {
  if (request != SG_IO || arg == nullptr) return fail(ENOTTY);
  char node[64] = {0};
  ssize_t got = pread(fd, node, sizeof(node) - 1, 0);
  if (got <= 0) return fail(ENOTTY);
  node[strcspn(node, "\n")] = '\0';
  // A host disk node answers SG_IO itself.
  if (strncmp(node, "disk ", 5) == 0) return sim_disk_ioctl(root, fd, arg);
  sim_hold hold(root);
  json_object *st = hold.ok() ? sim_run_state_partial() : nullptr;
  if (st == nullptr) return fail(ENODEV);
  int ctrl = -1;
  int pf = -1;
  json_object *co = find_function(st, node, &ctrl, &pf);
  if (co == nullptr) return fail(ENODEV);
  auto *hdr = static_cast<sg_io_v4 *>(arg);
  static decoded d;  // the 4 KiB parameter copy stays off the stack
  memset_s(&d, sizeof(d), 0, sizeof(d));
  d.hdr = hdr;
  d.reject = check_header(*hdr);
  const uint8_t *blk = ptr_of(hdr->request);
  if (d.reject == nullptr) {
    d.req.msg_code = fw_get32(blk, 0);
    if (fw_get32(blk, 4) != 0) d.reject = "reserved bytes 4-7";
    else if (d.req.msg_code == 0) d.reject = decode_admin(*hdr, blk, &d.req);
    else if (d.req.msg_code == 1) d.reject = decode_scsi(*hdr, blk, &d.req);
    else d.reject = "message code";
  }
  if (d.reject != nullptr) {
    journal(root, st, d, ctrl, pf, 0, EINVAL);
    return fail(EINVAL);
  }
  fw_ctx ctx = {};
  ctx.state = st;
  ctx.ctrl = co;
  ctx.ctrl_index = ctrl;
  ctx.pf = pf;
  ctx.root = root;
  ctx.req = &d.req;
  if (d.req.kind == 0xC2) {
    ctx.din = const_cast<uint8_t *>(ptr_of(hdr->din_xferp));
    ctx.din_len = hdr->din_xfer_len;
  } else if (d.req.kind == 0xC1) {
    ctx.dout = ptr_of(hdr->dout_xferp);
    ctx.dout_len = hdr->dout_xfer_len;
  }
  if (d.req.msg_code == 1) {
    ctx.sense = const_cast<uint8_t *>(ptr_of(hdr->response));
    ctx.sense_cap = hdr->max_response_len;
  }
  uint32_t status = FW_ST_OK;
  int err = 0;
  bool consumed = false;
  json_object *fault = take_fault(st, d.req.code, &consumed);
  if (consumed) sim_run_changed();
  const char *fkind = fw_str(fault, "kind", "");
  if (fault != nullptr && strcmp(fkind, "errno") == 0) {
    err = static_cast<int>(fw_int(fault, "value", EIO));
  } else if (fault != nullptr && strcmp(fkind, "status") == 0) {
    status = static_cast<uint32_t>(fw_int(fault, "value", 0));
  } else {
    if (fault != nullptr && strcmp(fkind, "reply") == 0) ctx.reply_fault = fw_str(fault, "what", nullptr);
    fw_handler_fn fn = fw_find_handler(d.req.code);
    // The drives are read in full for every handler but those that read
    // only the entries they list (and when changes are checked, which
    // compares the whole state).
    if (fn != nullptr && (check_changes() || !fw_reads_listed_drives_only(d.req.code))) sim_run_fill_all();
    // A real controller's reused buffers hold old bytes: what a handler
    // leaves unwritten (reserved and unused bytes) is never zero, so a
    // field read too wide or at a wrong offset shows.
    if (fn != nullptr && ctx.din != nullptr) memset(ctx.din, FW_REPLY_FILL, ctx.din_len);
    status = fn != nullptr ? run_handler(fn, &ctx) : FW_ST_UNSUPPORTED;
    if (ctx.changed) sim_run_changed();
  }
  if (err == 0) {
    hdr->device_status = status & 0xff;
    hdr->transport_status = status >> 8;
    if (d.req.msg_code == 0) {
      auto *resp = const_cast<uint8_t *>(ptr_of(hdr->response));
      fw_put32(resp, hdr->max_response_len, 0, ctx.result0);
      fw_put32(resp, hdr->max_response_len, 4, ctx.result1);
      hdr->response_len = 8;
    } else {
      hdr->response_len = ctx.sense_len;
      if (ctx.din_counted && ctx.din_done <= ctx.din_len) hdr->din_resid = static_cast<int>(ctx.din_len - ctx.din_done);
    }
  }
  journal(root, st, d, ctrl, pf, status, err);
  // Surprise removal once the answer is out: the functions read as all ones.
  bool unplug = ctx.reply_fault != nullptr && strcmp(ctx.reply_fault, "unplug") == 0;
  json_object *fns = unplug ? json_object_object_get(co, "functions") : nullptr;
  for (size_t i = 0; fns != nullptr && i < json_object_array_length(fns); ++i)
    json_object_object_add(json_object_array_get_idx(fns, i), "vendor", json_object_new_int(0xffff));
  if (unplug) {
    sim_run_changed();
    sim_sync_host(root);
  }
  json_object_put(fault);
  return err != 0 ? fail(err) : 0;
}

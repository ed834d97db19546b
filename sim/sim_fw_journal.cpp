// Fault injection and the journal of the firmware model: the faults the
// state holds for an admin code, and one journal line per request.
#include "sim/sim_fw_journal.h"

#include <json-c/json.h>
#include <unistd.h>

#include <string>

#include "sim/fw_util.h"
#include "sim/sim.h"

namespace {

// Lower-case hex, two digits per byte, high nibble first: the bytes 0x0a and 0xff give "0aff", and
// n of 0 gives an empty string.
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

}  // namespace

json_object *fw_take_fault(json_object *st, uint16_t code, bool *consumed) {
  json_object *faults = json_object_object_get(st, "faults");
  // Faults are tried in array order, and the first one whose code is -1 or equals this code is the
  // candidate.
  for (size_t i = 0; faults != nullptr && i < json_object_array_length(faults); ++i) {
    json_object *f = json_object_array_get_idx(faults, i);
    int64_t c = fw_int(f, "code", -1);
    if (c != -1 && c != code) continue;
    // A fault for the middle of a transfer lets its first matches through.
    int64_t after = fw_int(f, "after", 0);
    // A fault with after 2 lets two matching requests pass and fires on the third; each pass
    // rewrites the count in the state, hence *consumed.
    if (after > 0) {
      json_object_object_add(f, "after", json_object_new_int64(after - 1));
      *consumed = true;
      continue;
    }
    // The reference is taken before any deletion, so a one-shot fault outlives its removal from
    // the array; a fault without once stays and fires on every later match.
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

void fw_journal(const char *root, json_object *st, const fw_decoded &d, int ctrl, int pf, uint32_t status, int err) {
  json_object *e = json_object_new_object();
  // Each call raises the state's seq by one, so the state changes on every journaled request.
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
  // The command record is copied only when decoding succeeds, so a refused request logs none.
  if (r.code == FW_CODE_NVME_PASSTHRU && r.kind == FW_KIND_WRITE && d.reject == nullptr)
    json_object_object_add(e, "nvme_cmd", json_object_new_string(hex(r.nvme_cmd, sizeof(r.nvme_cmd)).c_str()));
  add("status", status);
  add("errno", err);
  if (d.hdr->din_resid != 0) add("din_resid", d.hdr->din_resid);
  if (d.reject != nullptr) json_object_object_add(e, "reject", json_object_new_string(d.reject));
  sim_journal_append(root, e);
  json_object_put(e);
}

void sim_journal_append(const char *root, json_object *entry) {
  // One plain JSON object per line. When the hold fails or no journal descriptor is open, the line
  // is dropped, and the result of write is not checked.
  std::string line = json_object_to_json_string_ext(entry, JSON_C_TO_STRING_PLAIN);
  line += "\n";
  sim_hold hold(root);
  int fd = hold.ok() ? sim_run_journal_fd() : -1;
  if (fd < 0) return;
  ssize_t n = write(fd, line.data(), line.size());
  (void)n;
}

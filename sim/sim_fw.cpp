// Firmware model: each SG_IO request is decoded as the driver receives it
// (sim_fw_decode.cpp), refused when malformed, answered by the handler of
// its admin code or by a fault (sim_fw_journal.cpp), and journaled. Also
// the paged-list writer the list handlers share.
#include "sim/sim_fw.h"

#include <errno.h>
#include <json-c/json.h>
#include <linux/bsg.h>
#include <scsi/sg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "sim/fw_util.h"
#include "sim/sim.h"
#include "sim/sim_fw_decode.h"
#include "sim/sim_fw_journal.h"
#include "sim/sim_parse.h"
#include "vellumc/vellumc.h"

namespace {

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

// What a handler of this request works on: its buffers as the header gives them.
void bind_buffers(fw_ctx *ctx, const sg_io_v4 *hdr) {
  if (ctx->req->kind == FW_KIND_READ) {
    ctx->din = const_cast<uint8_t *>(fw_ptr_of(hdr->din_xferp));
    ctx->din_len = hdr->din_xfer_len;
  } else if (ctx->req->kind == FW_KIND_WRITE) {
    ctx->dout = fw_ptr_of(hdr->dout_xferp);
    ctx->dout_len = hdr->dout_xfer_len;
  }
  if (ctx->req->msg_code == 1) {
    ctx->sense = const_cast<uint8_t *>(fw_ptr_of(hdr->response));
    ctx->sense_cap = hdr->max_response_len;
  }
}

// The controller status of the request: the fault's errno (in *err) or
// status, else the handler's answer with a reply fault handed to it.
uint32_t answer(fw_ctx *ctx, json_object *fault, int *err) {
  const char *fkind = fw_str(fault, "kind", "");
  if (fault != nullptr && strcmp(fkind, "errno") == 0) {
    *err = static_cast<int>(fw_int(fault, "value", EIO));
    return FW_ST_OK;
  }
  if (fault != nullptr && strcmp(fkind, "status") == 0) return static_cast<uint32_t>(fw_int(fault, "value", 0));
  if (fault != nullptr && strcmp(fkind, "reply") == 0) ctx->reply_fault = fw_str(fault, "what", nullptr);
  // A slow controller: answered as usual, after the fault's milliseconds.
  if (fault != nullptr && strcmp(fkind, "delay") == 0) {
    const int64_t ms = fw_int(fault, "value", 0);
    struct timespec t = {static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
  }
  uint16_t code = ctx->req->code;
  fw_handler_fn fn = fw_find_handler(code);
  if (fn == nullptr) return FW_ST_UNSUPPORTED;
  // The drives are read in full for every handler but those that read
  // only the entries they list (and when changes are checked, which
  // compares the whole state).
  if (check_changes() || !fw_reads_listed_drives_only(code)) sim_run_fill_all();
  // A real controller's reused buffers hold old bytes: what a handler
  // leaves unwritten (reserved and unused bytes) is never zero, so a
  // field read too wide or at a wrong offset shows.
  if (ctx->din != nullptr) memset(ctx->din, FW_REPLY_FILL, ctx->din_len);
  uint32_t status = run_handler(fn, ctx);
  if (ctx->changed) sim_run_changed();
  return status;
}

// The answer as the driver hands it back: the status, and the result
// words or the sense data with the residual.
void put_answer(sg_io_v4 *hdr, const fw_ctx &ctx, uint32_t status) {
  hdr->device_status = status & 0xff;
  hdr->transport_status = status >> 8;
  if (ctx.req->msg_code == 0) {
    auto *resp = const_cast<uint8_t *>(fw_ptr_of(hdr->response));
    fw_put32(resp, hdr->max_response_len, 0, ctx.result0);
    fw_put32(resp, hdr->max_response_len, 4, ctx.result1);
    hdr->response_len = 8;
  } else {
    hdr->response_len = ctx.sense_len;
    if (ctx.din_counted && ctx.din_done <= ctx.din_len) hdr->din_resid = static_cast<int>(ctx.din_len - ctx.din_done);
  }
}

// Surprise removal once the answer is out: the functions read as all ones.
void unplug(const char *root, json_object *co) {
  json_object *fns = json_object_object_get(co, "functions");
  for (size_t i = 0; fns != nullptr && i < json_object_array_length(fns); ++i)
    json_object_object_add(json_object_array_get_idx(fns, i), "vendor", json_object_new_int(0xffff));
  sim_run_changed();
  sim_sync_host(root);
}

int fail(int err) {
  errno = err;
  return -1;
}

}  // namespace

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
  static fw_decoded d;  // the 4 KiB parameter copy stays off the stack
  fw_decode(hdr, &d);
  if (d.reject != nullptr) {
    fw_journal(root, st, d, ctrl, pf, 0, EINVAL);
    return fail(EINVAL);
  }
  fw_ctx ctx = {};
  ctx.state = st;
  ctx.ctrl = co;
  ctx.ctrl_index = ctrl;
  ctx.pf = pf;
  ctx.root = root;
  ctx.req = &d.req;
  bind_buffers(&ctx, hdr);
  bool consumed = false;
  json_object *fault = fw_take_fault(st, d.req.code, &consumed);
  if (consumed) sim_run_changed();
  int err = 0;
  uint32_t status = answer(&ctx, fault, &err);
  if (err == 0) put_answer(hdr, ctx, status);
  fw_journal(root, st, d, ctrl, pf, status, err);
  if (ctx.reply_fault != nullptr && strcmp(ctx.reply_fault, "unplug") == 0) unplug(root, co);
  json_object_put(fault);
  return err != 0 ? fail(err) : 0;
}

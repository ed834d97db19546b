/*
 * Turns a lastword.bin image into text in the run's single lastword output. lastword_parse_file
 * opens the input; lastword_parse_fd opens the output, reads the whole file and hands it to
 * lastword_parse_image. That function cuts a file of exactly LASTWORD_FILE_MAX bytes into four
 * 0x8000-byte slots and treats any other size as one slot. lastword_parse_slot checks each slot's
 * magic and module count, then walks module entries, each a 24-byte head followed by its data, and
 * sends the valid ones by mod_id to the exception or service printer. Every line goes through
 * lastword_printf, which writes only once the output is open.
 */
#include "decode/lastword.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <memory>
#include <new>

#include "cli/cli_fmt.h"
#include "cli/cli_msg.h"
#include "cli/cli_out.h"
#include "cli/cli_util.h"
#include "decode/log_common.h"
#include "decode/log_item.h"
#include "decode/log_run.h"
#include "vellumc/vellumc.h"

namespace {

// The result when the buffer cannot be allocated or the file cannot be read whole; other failures
// keep the open and close codes.
constexpr int ERR_READ = -22;

using lastword_handler = int (*)(struct log_run *, const uint8_t *, uint32_t);
// Indexed by mod_id: 0 decodes exception information and 1 service information.
// lastword_parse_slot rejects any mod_id at or past the table's two entries.
const lastword_handler lastword_mod_handlers[] = {lastword_print_exc_info,
                                                  lastword_print_svc_info};

// Names for exc_type 0 to 3; a larger value is printed as hex instead.
const char *const EXC_TYPE_NAMES[] = {"OS_EXCEPT_ESR", "OS_EXCEPT_OTHER_CORE",
                                      "OS_EXCEPT_FATALERROR", "OS_EXCEPT_STACKOVERFLOW"};

// Splits a 64-bit value into halves for 32-bit %x conversions: 0x0000001234567890 gives hi 0x12
// and lo 0x34567890.
uint32_t hi(uint64_t v) { return static_cast<uint32_t>(v >> 32); }
uint32_t lo(uint64_t v) { return static_cast<uint32_t>(v); }

// Xn of the descending register array.
uint64_t gen_reg(const ExcInfo &e, unsigned n) { return e.gen_regs[LASTWORD_GEN_REGS - 1 - n]; }

// A version text may fill its field without a terminator.
int text_len(const char *text, size_t size) { return static_cast<int>(strnlen(text, size)); }

// One line with two registers, each shown as its high half followed by its low half padded to
// eight hex digits.
void print_reg_pair(log_run *run, const char *name_a, uint64_t a, const char *name_b, uint64_t b) {
  lastword_printf(run, "%s:0x%-8x%08x  %s:0x%-8x%08x\n", name_a, hi(a), lo(a), name_b, hi(b), lo(b));
}

// Shows the two recorded stacks, skipping one marked hidden or holding no layers; a layer_cnt
// above 10 is capped so that only the stored layer array is read.
void print_call_stacks(log_run *run, const call_stack_in_lastword &cs) {
  for (uint32_t s = 0; s < 2; s++) {
    const lastword_stack &st = cs.stack[s];
    if (st.hidden != 0 || st.layer_cnt == 0) continue;
    lastword_printf(run, "call stack info[%u]:\n", s);
    uint32_t n = st.layer_cnt < LASTWORD_STACK_LAYERS ? st.layer_cnt : LASTWORD_STACK_LAYERS;
    for (uint32_t i = 0; i < n; i++) {
      lastword_printf(run, "layer%u : 0x%8x%08x  ---\n", i, hi(st.layer[i]), lo(st.layer[i]));
    }
  }
}

// Dumps the copied stack 16 bytes per line, labelling each line with cur_sp plus 16 per line; a
// span that is not a multiple of 16 loses its last partial line.
void print_stack_dump(log_run *run, const ExcInfo &e, const uint8_t *stack, uint32_t span) {
  lastword_printf(run, "\r\nDump stack when exceptioin occurs, 16Bytes per line.\n");
  uint32_t lines = span / 16;
  for (uint32_t i = 0; i < lines; i++) {
    uint32_t w[4];
    if (memcpy_s(w, sizeof(w), stack + static_cast<size_t>(i) * 16, sizeof(w)) != 0) break;
    uint64_t addr = e.cur_sp + static_cast<uint64_t>(i) * 16;
    lastword_printf(run, "0x%08x%08x:0x%08x ", hi(addr), lo(addr), w[0]);
    lastword_printf(run, "0x%08x 0x%08x 0x%08x\n", w[1], w[2], w[3]);
  }
  lastword_printf(run, "\r\n==================== Exception Info End ====================\r\n");
}

}  // namespace

// Nothing is written when run is null or its first lastword output is not open, so every printer
// here stays silent until lastword_parse_fd has opened it. Each line is flushed at once, so the
// file keeps everything printed before a later failure.
void lastword_printf(struct log_run *run, const char *format, ...) {
  FILE *out = run != nullptr ? run->lastword_out_files[0].fp : nullptr;
  if (out == nullptr || format == nullptr) return;
  char buf[LASTWORD_PRINTF_SIZE];
  va_list ap;
  va_start(ap, format);
  int n = vsprintf_s(buf, sizeof(buf), format, ap);
  va_end(ap);
  // When formatting fails, for example on text longer than the 1024-byte buffer, the whole line is
  // dropped after a diagnostic.
  if (n < 0) {
    diag(0, "lastword text does not fit\n");
    return;
  }
  fputs(buf, out);
  fflush(out);
}

// The data is the 192-byte call-stack block, then the 520-byte ExcInfo, then the stack copy, so
// anything under 712 bytes is refused with a line.
int lastword_print_exc_info(struct log_run *run, const uint8_t *data, uint32_t length) {
  if (data == nullptr || length < LASTWORD_EXC_STACK_AT) {
    lastword_printf(run, "data is NULL or dirty.\n");
    return 0;
  }
  call_stack_in_lastword cs;
  ExcInfo e;
  if (memcpy_s(&cs, sizeof(cs), data, sizeof(cs)) != 0 ||
      memcpy_s(&e, sizeof(e), data + sizeof(cs), sizeof(e)) != 0) {
    lastword_printf(run, "copy call_stack or exc_info failed.\n");
    return 0;
  }
  lastword_printf(run, "\r\n==================== Exception Info Begin ====================\r\n");
  if (e.exc_type < sizeof(EXC_TYPE_NAMES) / sizeof(EXC_TYPE_NAMES[0])) {
    lastword_printf(run, "Exception Type:%s.\n", EXC_TYPE_NAMES[e.exc_type]);
  } else {
    lastword_printf(run, "Exception Type:0x%x.\n", e.exc_type);
  }
  lastword_printf(run, "<Syndrome Regs>\n");
  print_reg_pair(run, "PC   ", e.pc, "SP   ", e.sp);
  print_reg_pair(run, "ESR  ", e.esr, "SPSR ", e.spsr);
  print_reg_pair(run, "FAR  ", e.far_reg, "SCTLR", e.sctlr);
  print_reg_pair(run, "TTBR0", e.ttbr0, "TTBR1", e.ttbr1);
  print_reg_pair(run, "TCR  ", e.tcr, "MAIR ", e.mair);
  print_reg_pair(run, "VBAR ", e.vbar, "CURR_EL", e.curr_el);
  lastword_printf(run, "<General regs>\n");
  // Prints X0 to X29, three per line with the third ending the line; gen_reg reverses the index,
  // so X0 is gen_regs[31] and X29 is gen_regs[2].
  for (unsigned n = 0; n < 30; n++) {
    uint64_t v = gen_reg(e, n);
    lastword_printf(run, n % 3 == 2 ? "X%-2u:0x%-8x%08x\n" : "X%-2u:0x%-8x%08x    ", n, hi(v), lo(v));
  }
  // X30 comes from gen_regs[1] and XZR from gen_regs[0], which ends the register block.
  uint64_t x30 = gen_reg(e, 30);
  lastword_printf(run, "X30:0x%-8x%08x    XZR:0x%-8x%08x\n", hi(x30), lo(x30), hi(e.gen_regs[0]),
                  lo(e.gen_regs[0]));
  print_call_stacks(run, cs);
  lastword_printf(run, "Exception CpuTick: 0x%08x 0x%08x\n", e.cpu_tick[0], e.cpu_tick[1]);
  lastword_printf(run, "Exception Cause  : %u\n", e.exc_type);
  lastword_printf(run, "Os Version       : %.*s\n", text_len(e.os_version, sizeof(e.os_version)),
                  e.os_version);
  lastword_printf(run, "App Version      : %.*s\n", text_len(e.app_version, sizeof(e.app_version)),
                  e.app_version);
  lastword_printf(run, "CPU Type         : 0x%08x\n", e.cpu_type);
  lastword_printf(run, "CPU ID           : 0x%08x\n", e.cpu_id);
  lastword_printf(run, "Thread Type      : 0x%08x\n", e.thread_type);
  lastword_printf(run, "Thread ID        : 0x%08x\n", e.thread_id);
  lastword_printf(run, "Byte Order       : 0x%08x\n", e.byte_order);
  lastword_printf(run, "Nest Count       : 0x%08x\n", e.nest_cnt);
  lastword_printf(run, "Fatal Err No     : 0x%08x\n", e.fatal_err_no);
  lastword_printf(run, "Current SP       : 0x%08x%08x\n", hi(e.cur_sp), lo(e.cur_sp));
  lastword_printf(run, "Stack Bottom     : 0x%08x%08x\n", hi(e.stack_bottom), lo(e.stack_bottom));
  // Unsigned 64-bit: a bottom below the SP wraps and cannot match a length.
  uint64_t expect = LASTWORD_EXC_STACK_AT + (e.stack_bottom - e.cur_sp);
  // The stack copy is dumped only when its size is exactly stack_bottom - cur_sp: with cur_sp
  // 0x1000 and stack_bottom 0x1100, length must be 712 + 256 = 968, which gives 16 lines.
  if (expect == length) {
    print_stack_dump(run, e, data + LASTWORD_EXC_STACK_AT, length - LASTWORD_EXC_STACK_AT);
  } else {
    lastword_printf(run, "invalid length.(0x%x)\n", length);
  }
  return 0;
}

// Needs exactly 24 bytes; any other length gets a line suggesting a tool version mismatch.
int lastword_print_svc_info(struct log_run *run, const uint8_t *data, uint32_t length) {
  if (data == nullptr) {
    lastword_printf(run, "data is NULL.\n");
    return 0;
  }
  exc_svc_info s;
  if (length != sizeof(s) || memcpy_s(&s, sizeof(s), data, sizeof(s)) != 0) {
    lastword_printf(run, "invalid length.(0x%x), please check tool version!\n", length);
    return 0;
  }
  lastword_printf(run, "max core num:%u\n", s.max_core_num);
  char date[64] = "";
  // host_ms is split into whole seconds for get_time_format and a three-digit millisecond part:
  // 1500 ms prints the time of second 1 followed by .500.
  int r = get_time_format(s.host_ms / 1000, date, sizeof(date), &run->time_zone);
  if (r == 0) {
    lastword_printf(run, "[%s.%03llu]", date, static_cast<unsigned long long>(s.host_ms % 1000));
  } else {
    lastword_printf(run, "get_time_format failed(%d)\n", r);
  }
  lastword_printf(run, ",host ms:%llu,chip ms:%llu\n", static_cast<unsigned long long>(s.host_ms),
                  static_cast<unsigned long long>(s.chip_ms));
  return 0;
}

// Reads the 12-byte header, requires LASTWORD_MAGIC and at most LASTWORD_MOD_MAX modules, then
// walks the modules with c as the offset of the next 24-byte head. A module with nonzero status is
// reported and its length still skipped. An unknown mod_id, or a length that runs past the slot,
// ends the slot. Every path returns 0.
int lastword_parse_slot(struct log_run *run, const uint8_t *slot, uint32_t size) {
  lastword_header h;
  if (slot == nullptr || size < sizeof(h) || memcpy_s(&h, sizeof(h), slot, sizeof(h)) != 0) {
    lastword_printf(run, "error lastword.bin header\n");
    return 0;
  }
  if (h.magic != LASTWORD_MAGIC) {
    lastword_printf(run, "no lastword or err\n");
    return 0;
  }
  if (h.mod_cnt > LASTWORD_MOD_MAX) {
    lastword_printf(run, "mod_cnt:0x%x too long\n", h.mod_cnt);
    return 0;
  }
  lastword_printf(run, "mod_cnt:0x%x\n", h.mod_cnt);
  // 64-bit offsets: a lying length cannot wrap back into the slot.
  uint64_t c = sizeof(h);
  constexpr uint64_t HEAD = sizeof(os_lastword_mod_entry_s);
  for (uint32_t i = 0; i < h.mod_cnt; i++) {
    os_lastword_mod_entry_s m;
    if (c + HEAD > size || memcpy_s(&m, sizeof(m), slot + c, sizeof(m)) != 0) {
      lastword_printf(run, "error lastword.bin mod_entry\n");
      return 0;
    }
    lastword_printf(run, "mod_id:0x%x lastword ->\n", m.mod_id);
    if (m.status != 0) {
      lastword_printf(run, "mod_id:%u, status:%u.\n", m.mod_id, m.status);
    } else if (m.mod_id >= sizeof(lastword_mod_handlers) / sizeof(lastword_mod_handlers[0])) {
      lastword_printf(run, "[warning] modid(%u) is error\n", m.mod_id);
      return 0;
    } else if (m.length > size - c - HEAD) {
      lastword_printf(run, "error lastword.bin data\n");
      return 0;
    } else {
      lastword_mod_handlers[m.mod_id](run, slot + c + HEAD, m.length);
    }
    c += HEAD + m.length;
  }
  return 0;
}

// Slots are parsed one after another, and a bad slot stops only its own decoding, not the rest.
void lastword_parse_image(struct log_run *run, const uint8_t *data, uint32_t size) {
  if (size == LASTWORD_FILE_MAX) {
    for (uint32_t at = 0; at < LASTWORD_FILE_MAX; at += LASTWORD_SLOT_SIZE) {
      lastword_parse_slot(run, data + at, LASTWORD_SLOT_SIZE);
    }
  } else {
    lastword_parse_slot(run, data, size);
  }
}

// Opens the one output before reading, and once it is open, lists and closes it on every path. A
// read error takes precedence; otherwise the close result is returned.
int lastword_parse_fd(struct log_run *run, int fd, const char *path, const char *prefix, const char *out_file) {
  if (run == nullptr || path == nullptr) return CLI_ERR_OPEN;
  if (fd < 0) {
    diag(0, "open lastword file(%s) failed\n", path);
    return CLI_ERR_OPEN;
  }
  int r = log_run_open_outputs(run, "", prefix != nullptr ? prefix : "", out_file, run->lastword_out_files, 1);
  if (r != 0) return r;
  cli_msg("parse %s start.\n", fmt_shown_path(path).s);
  struct stat st;
  // A failed fstat counts as size 0, which takes the warning branch and leaves r at 0.
  uint64_t size = fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  if (size == 0 || size > LASTWORD_FILE_MAX) {
    cli_msg("[warning] lastword file(%s) size(%llu) error\n", fmt_shown_path(path).s,
           static_cast<unsigned long long>(size));
  } else {
    // The nothrow new gives null on failure, which is reported as ERR_READ rather than thrown.
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size]);
    if (data == nullptr) {
      diag(0, "malloc lastword buffer failed\n");
      r = ERR_READ;
    } else if (log_read_fd_at(fd, data.get(), 0, size) != 0) {
      diag(0, "read lastword file(%s) failed\n", path);
      r = ERR_READ;
    } else {
      // size is at most LASTWORD_FILE_MAX here, so it fits the 32-bit parameter.
      lastword_parse_image(run, data.get(), static_cast<uint32_t>(size));
    }
  }
  file_list_outputs(run->lastword_out_files, 1);
  int c = log_run_close_outputs(run, run->lastword_out_files, 1);
  return r != 0 ? r : c;
}

// The descriptor from log_run_open_input is held in fd_closer for the parse; lastword_parse_fd
// reports a negative one as an open failure.
int lastword_parse_file(struct log_run *run, const char *path, const char *prefix, const char *out_file) {
  if (run == nullptr || path == nullptr) return CLI_ERR_OPEN;
  fd_closer in{log_run_open_input(run, path)};
  return lastword_parse_fd(run, in.fd, path, prefix, out_file);
}

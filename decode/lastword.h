// Last-word records of lastword.bin: the firmware's record of a fatal
// exception (call stacks, registers, versions, a stack copy) and a service
// record with its clocks, decoded into one "lastword" text file.
#ifndef CORVEX_DECODE_LASTWORD_H
#define CORVEX_DECODE_LASTWORD_H

#include <stddef.h>
#include <stdint.h>

#include "cli/cli_file.h"

struct log_run;

#define LASTWORD_MAGIC 0xabcddcbau
#define LASTWORD_FILE_MAX 0x20000u   // a file of exactly this size holds four slots
#define LASTWORD_SLOT_SIZE 0x8000u
#define LASTWORD_MOD_MAX 2
#define LASTWORD_PRINTF_SIZE 1024
#define LASTWORD_STACK_LAYERS 10
#define LASTWORD_GEN_REGS 32

struct lastword_header {
  uint32_t magic;
  uint32_t mod_cnt;
  uint32_t rsvd;
};
static_assert(sizeof(lastword_header) == 12);
static_assert(offsetof(lastword_header, mod_cnt) == 4);

struct os_lastword_mod_entry_s {
  uint32_t mod_id;  // 0 exception information, 1 service information
  uint32_t status;  // 0: the data is valid
  uint32_t length;  // of the data after this head
  uint8_t rsvd[12];
};
static_assert(sizeof(os_lastword_mod_entry_s) == 24);
static_assert(offsetof(os_lastword_mod_entry_s, status) == 4 &&
              offsetof(os_lastword_mod_entry_s, length) == 8);

struct lastword_stack {
  uint32_t layer_cnt;
  uint32_t rsvd0;
  uint64_t layer[LASTWORD_STACK_LAYERS];
  uint32_t rsvd1;
  uint32_t hidden;  // nonzero: not shown
};
static_assert(sizeof(lastword_stack) == 96);
static_assert(offsetof(lastword_stack, layer) == 8 && offsetof(lastword_stack, hidden) == 92);

struct call_stack_in_lastword {
  struct lastword_stack stack[2];
};
static_assert(sizeof(call_stack_in_lastword) == 192);

struct ExcInfo {
  char os_version[48];
  char app_version[64];
  uint32_t exc_type;  // also the cause
  uint32_t thread_type;
  uint32_t thread_id;
  uint16_t byte_order;
  uint16_t cpu_type;
  uint32_t cpu_id;
  uint32_t cpu_tick[2];
  uint32_t nest_cnt;
  uint32_t fatal_err_no;
  uint32_t rsvd;
  uint64_t cur_sp;
  uint64_t stack_bottom;
  uint64_t ttbr0;
  uint64_t ttbr1;
  uint64_t tcr;
  uint64_t mair;
  uint64_t sctlr;
  uint64_t vbar;
  uint64_t curr_el;
  uint64_t sp;  // at the exception
  uint64_t pc;
  uint64_t spsr;
  uint64_t far_reg;
  uint64_t esr;
  uint64_t gen_regs[LASTWORD_GEN_REGS];  // XZR, X30, X29, ..., X0
};
static_assert(sizeof(ExcInfo) == 520);
static_assert(offsetof(ExcInfo, app_version) == 48 && offsetof(ExcInfo, exc_type) == 112);
static_assert(offsetof(ExcInfo, byte_order) == 124 && offsetof(ExcInfo, cpu_type) == 126);
static_assert(offsetof(ExcInfo, cpu_id) == 128 && offsetof(ExcInfo, cpu_tick) == 132);
static_assert(offsetof(ExcInfo, nest_cnt) == 140 && offsetof(ExcInfo, fatal_err_no) == 144);
static_assert(offsetof(ExcInfo, cur_sp) == 152 && offsetof(ExcInfo, stack_bottom) == 160);
static_assert(offsetof(ExcInfo, ttbr0) == 168 && offsetof(ExcInfo, sctlr) == 200);
static_assert(offsetof(ExcInfo, sp) == 224 && offsetof(ExcInfo, pc) == 232);
static_assert(offsetof(ExcInfo, esr) == 256 && offsetof(ExcInfo, gen_regs) == 264);

#define LASTWORD_EXC_STACK_AT (sizeof(call_stack_in_lastword) + sizeof(ExcInfo))  // 712
static_assert(LASTWORD_EXC_STACK_AT == 712);

struct exc_svc_info {
  uint32_t max_core_num;
  uint32_t rsvd;
  uint64_t host_ms;  // since the epoch
  uint64_t chip_ms;
};
static_assert(sizeof(exc_svc_info) == 24);
static_assert(offsetof(exc_svc_info, host_ms) == 8 && offsetof(exc_svc_info, chip_ms) == 16);

// Decodes the record file at path into the run's "lastword" output named
// from prefix and out_file. 0 (also for a file size out of range, after a
// warning); -65544 when it cannot be opened or is not a regular file; the
// output-opening errors; -22 when memory is short or the file cannot be
// read whole; -65555 when the output could not be written whole.
int lastword_parse_file(struct log_run *run, const char *path, const char *prefix, const char *out_file);
// The same for the file open on fd (path names it in messages).
int lastword_parse_fd(struct log_run *run, int fd, const char *path, const char *prefix, const char *out_file);
// The contents of a whole lastword.bin (1 to LASTWORD_FILE_MAX bytes, as
// read) into the run's open output: four slots when it is exactly
// LASTWORD_FILE_MAX bytes, else one.
void lastword_parse_image(struct log_run *run, const uint8_t *data, uint32_t size);
// Formats into 1024 bytes and writes to the run's open output; a longer
// text is dropped, write failures are not reported.
void lastword_printf(struct log_run *run, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Each decodes into the run's open output and ends with 0.
int lastword_parse_slot(struct log_run *run, const uint8_t *slot, uint32_t size);
int lastword_print_exc_info(struct log_run *run, const uint8_t *data, uint32_t length);
int lastword_print_svc_info(struct log_run *run, const uint8_t *data, uint32_t length);

#endif

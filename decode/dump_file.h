// dump.bin of the controller: its register list, the register words of the
// eight SerDes macros and the module data dumps, turned into the "regdump",
// "sdsdump" and "datadump" texts. The module table hands each module to its
// decoder; modules it does not know are hex-dumped.
#ifndef CORVEX_DECODE_DUMP_FILE_H
#define CORVEX_DECODE_DUMP_FILE_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "cli/cli_file.h"
#include "decode/dump_module.h"

struct log_run;

#define DUMP_FILE_MAGIC 0x5b5c5d5eu
#define DUMP_REG_DESC_MAGIC 0x5a5b5c5du
#define DUMP_MGT_MAGIC 0x5e5f5051u
#define DUMP_REG_LIST_AT 0x10u
#define DUMP_REG_LIST_END 0xFFFFu  // the list stops once the position passes it
#define DUMP_REG_DESC_AT 0x10000u
#define DUMP_MODULES_AT 0x20000u
#define DUMP_MACROS 8
#define DUMP_MACRO_ENTRIES 60
#define DUMP_MOD_LEN_MAX 0x500000u  // longer entries carry no data
#define DUMP_PRINT_SIZE 1024        // one print's text, with its terminator
#define DUMP_HEX_PER_LINE 30

struct dump_file_header {
  uint32_t magic;
  uint8_t type;  // 1 "ras", 2 "reg"
  uint8_t rsvd[3];
  uint64_t time_ms;  // since the epoch
};
static_assert(sizeof(dump_file_header) == 16);
static_assert(offsetof(dump_file_header, type) == 4 && offsetof(dump_file_header, time_ms) == 8);

struct __attribute__((packed)) dump_reg_record {
  uint64_t addr;
  uint32_t value;
};
static_assert(sizeof(dump_reg_record) == 12);

struct __attribute__((packed)) reg_desc_entry {
  uint8_t rsvd;
  uint8_t valid;
  uint16_t word_cnt;
  uint64_t start_addr;
};
static_assert(sizeof(reg_desc_entry) == 12);
static_assert(offsetof(reg_desc_entry, word_cnt) == 2 && offsetof(reg_desc_entry, start_addr) == 4);

struct __attribute__((packed)) reg_desc {
  uint32_t sds_marco_reg_magic;
  uint8_t macro_id;
  uint8_t valid;
  uint8_t ds_num;
  uint8_t rsvd;
  reg_desc_entry entry[DUMP_MACRO_ENTRIES];
};
static_assert(sizeof(reg_desc) == 728);
static_assert(offsetof(reg_desc, macro_id) == 4 && offsetof(reg_desc, ds_num) == 6 &&
              offsetof(reg_desc, entry) == 8);

struct dump_mod_entry {
  uint16_t mod_id;
  uint16_t flag;
  uint32_t length;
};
static_assert(sizeof(dump_mod_entry) == 8);
static_assert(offsetof(dump_mod_entry, flag) == 2 && offsetof(dump_mod_entry, length) == 4);

struct data_dump_mgt {
  uint32_t magic;
  uint32_t mod_cnt;
  uint32_t rsvd;
};
static_assert(sizeof(data_dump_mgt) == 12);

struct dump_mod_cfg {
  uint16_t mod_id;
  const char *name;
  dump_decoder_fn decoder;  // null: hex-dumped as an unknown module
};

extern const struct dump_mod_cfg dump_mod_table[7];

// One output text of the reader, written a buffer at a time.
#define DUMP_OUT_BUF_SIZE (64 * 1024)
struct dump_out {
  FILE *fp;
  size_t used;
  int failed;  // a write was short
  char buf[DUMP_OUT_BUF_SIZE];
};
void dump_out_init(struct dump_out *out, FILE *fp);
// Writes what is buffered in one write: 0, or -5 when it fell short.
int dump_out_flush(struct dump_out *out);

// The dump_print_fn of dump.bin; ctx is a struct dump_out. A text of more
// than 1023 characters is dropped whole.
void dump_fprintf(void *ctx, const char *format, ...) __attribute__((format(printf, 2, 3)));
// "[date.ms][ms]\n" in the run's time zone (that of show log); nothing when
// no date text can be made.
void dump_print_time_line(const struct log_run *run, uint64_t ms, struct dump_out *out);

struct reg_words_line {
  uint64_t addr;          // of the first word
  const uint32_t *words;  // all in the same 16-byte line
  uint32_t count;         // 0 to 4
};
// "0x<line address>:  <words> *<characters>*" into buffer; mode 2 shows the
// words. 0, or a negative code when the line does not fit or is not one line.
int ctrl_format_reg_line(char *buffer, size_t size, const struct reg_words_line *line, int mode);
// The 36-character words column: 0 or the failing routine's code.
int ctrl_format_reg_words(char *buffer, size_t size, const struct reg_words_line *line);

// The three texts of an image held in memory: outs are regdump, sdsdump and
// datadump. The result codes of dump_parse_file after its outputs are open.
int dump_parse_image(const struct log_run *run, const uint8_t *image, uint64_t size,
                     struct dump_out *outs[3]);

// Decodes path into the run's three outputs named from prefix and out_file.
// 0 (also for an empty file or one without module data); -65544 open
// failures, also for a path that is not a regular file; -65556 bad header;
// -65555 register list cut short; -22 bad SerDes registers; 5 the trailer,
// a module head or module data cut short; 12 no memory; naming errors;
// -65555 an output that could not be written.
int dump_parse_file(struct log_run *run, const char *path, const char *prefix, const char *out_file);
// The same for the file open on fd (path names it in messages).
int dump_parse_fd(struct log_run *run, int fd, const char *path, const char *prefix, const char *out_file);
// dump.bin at path decoded into out_dir as the download does it (file.txt).
int dump_decode_to_dir(struct log_run *run, const char *path, const char *out_dir);

#endif

// Firmware log items (32 bytes each) inside log areas that start with a
// 96-byte management header, and their text lines: bracketed prefixes, the
// source position and the message found in an unpacked index text, filled
// with the item's arguments. Also the date text of every controller time.
#ifndef CORVEX_DECODE_LOG_ITEM_H
#define CORVEX_DECODE_LOG_ITEM_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "decode/log_index.h"

struct log_run;

#define LOG_ITEM_SIZE 32
#define LOG_MGMT_SIZE 96
#define LOG_MGMT_MAGIC 0x1B1C1D1Eu
#define LOG_ITEMS_AFTER_MGMT 2048  // items start this far after the header
#define LOG_TAG_FILE_ID 0x7FFF
#define LOG_FPRINTF_SIZE 128
#define LOG_MSG_SIZE 1024

struct log_item {
  uint64_t head;  // type, level, sequence, raw flag, file id, line
  uint64_t time_ms;
  uint32_t args[4];
};
static_assert(sizeof(log_item) == LOG_ITEM_SIZE);
static_assert(offsetof(log_item, time_ms) == 8 && offsetof(log_item, args) == 16);

inline uint32_t log_item_type(const log_item *it) { return it->head & 0x7; }
inline uint32_t log_item_level(const log_item *it) { return (it->head >> 3) & 0x7; }
inline uint32_t log_item_index(const log_item *it) { return (it->head >> 6) & 0xFFFFFF; }
// Bits 30-31 equal to 1: the message alone, without prefixes.
inline bool log_item_raw(const log_item *it) { return ((it->head >> 30) & 0x3) == 1; }
inline uint16_t log_item_file_id(const log_item *it) {
  return static_cast<uint16_t>(it->head >> 32);
}
inline uint16_t log_item_line(const log_item *it) { return static_cast<uint16_t>(it->head >> 48); }

struct mgmt {
  uint32_t magic;
  uint8_t rsvd0[32];
  uint32_t rsv_num;
  uint32_t total_num;
  uint8_t rsvd1[16];
  uint32_t flash_cnt;
  uint32_t flash_cnt_valid;
  uint8_t rsvd2[4];
  uint16_t mgmt_ver[4];
  uint8_t rsvd3[8];
  uint8_t sort_flag;
  uint8_t rsvd4[7];
};
static_assert(sizeof(mgmt) == LOG_MGMT_SIZE);
static_assert(offsetof(mgmt, rsv_num) == 36 && offsetof(mgmt, total_num) == 40);
static_assert(offsetof(mgmt, flash_cnt) == 60 && offsetof(mgmt, flash_cnt_valid) == 64);
static_assert(offsetof(mgmt, mgmt_ver) == 72 && offsetof(mgmt, sort_flag) == 88);

// The 64-bit value of four 16-bit version numbers a.b.c.d.
uint64_t log_version_value(const uint16_t ver[4]);

enum log_print_mode_t : int {
  LOG_MODE_NORMAL = 0,
  LOG_MODE_KEY = 2,   // AP key log
  LOG_MODE_OPER = 3,  // AP operation log
};

struct input_time_zone {
  uint8_t sign;  // 0 host local time, 1 "+", 2 "-"
  uint64_t hours;
  uint64_t minutes;
  uint64_t offset;  // seconds
};
// "%Y-%m-%d %H:%M:%S" of seconds in the zone of tz: 0, or -65555 when the
// time cannot be converted or the sign is unknown.
int get_time_format(uint64_t seconds, char *buf, size_t size, const struct input_time_zone *tz);

// One area being read.
struct log_area_ctx {
  FILE *in;
  const char *index_path;  // unpacked index text
  uint64_t index_ver;
  struct mgmt hdr;  // its sort flag decides the ordering
};

// An unpacked index text read once: for each (file id, line number) the
// first line of the text that parses to it, and for each (file id,
// operation number) the first OPER_LOG line that carries it, as a scan of
// the text from its first line with a 1024-byte line buffer finds them.
struct log_index_entry {
  const char *line;     // the line as the reader holds it
  size_t name_len;      // characters before its first ':'
  uint16_t line_num;    // its line number
  int message_state;    // 0 not looked at yet, 1 set, -1 none, -2 too long
  const char *message;  // the unescaped message
  const struct log_msg_plan *plan;  // the message read for rendering
};
struct log_index_map;
// The map of the text at path, kept in the run and read again only when
// the file changed (another file, size or time); NULL when it cannot be
// opened.
const struct log_index_map *log_index_map_get(struct log_run *run, const char *path);
// The entry of an item's key in the normal or the operation-log lookup, or NULL.
struct log_index_entry *log_index_map_entry(const struct log_index_map *map, bool oper, uint16_t file_id,
                                            uint16_t lookup);
// The entry's message, unescaped, and its plan (kept in the map for the
// next item of the line): 0, or -22 when the line holds none.
int log_index_entry_message(const struct log_index_map *map, struct log_index_entry *e, const char **text);
// Reads the entry's message into its plan without a word on failure: 0, or -22.
int log_index_entry_prepare(const struct log_index_map *map, struct log_index_entry *e);
// Starts loading what a lookup of the key touches, in three stages (0 the
// table, 1 the entry, 2 its plan), each some items before the next.
void log_index_map_prefetch(const struct log_index_map *map, bool oper, uint16_t file_id, uint16_t lookup,
                            int stage);
// Lines of the text (a line too long for the reader counts as one).
size_t log_index_map_lines(const struct log_index_map *map);
// Drops the maps the run loaded.
void log_index_map_forget(struct log_run *run);

// Formats into 128 bytes, writes and flushes: 0, or -1 when the text does
// not fit or cannot be written.
int log_fprintf(FILE *out, const char *format, ...) __attribute__((format(printf, 2, 3)));
// 0; -65555 when the position cannot be set; -65556 on a short read.
int log_read_area_header(FILE *in, uint64_t offset, struct mgmt *hdr);
// Reads one item into items[*count] and counts it in the run; items of all
// zero or all 0xFF bytes are counted as not parsed and not stored. A full
// array (*count == capacity) is a short read. 0, -65555 or -65556.
int log_read_item(struct log_run *run, FILE *in, uint64_t offset, struct log_item *items,
                  uint32_t *count, uint32_t capacity);
// Reads `wanted` items from offset with one read, as log_read_item would
// one after another: each counted, stored unless empty; a file that ends
// early ends it with -65556 after the items it holds.
int log_read_items(struct log_run *run, FILE *in, uint64_t offset, uint64_t wanted,
                   struct log_item *items, uint32_t *count, uint32_t capacity);
// Reads length / 32 items from offset and prints them. 0 when length < 32.
int log_print_item_range(struct log_run *run, const struct log_area_ctx *ctx, uint64_t offset,
                         uint64_t length, FILE *out);
// Orders the items by sequence unless sort_flag is set, then prints each
// in the run's print mode, looking them up in the index text read once,
// through one buffered output flushed at the end.
int log_print_items(struct log_run *run, uint8_t sort_flag, struct log_item *items,
                    uint32_t count, const char *index_path, FILE *out);
// "[warning] "mgmt_ver[a.b.c.d] != index_ver[a.b.c.d]" or "... == ...".
int log_print_version_compare(uint64_t log_ver, uint64_t index_ver, FILE *out);

// Unescapes a quoted index message into out (at most size - 1 characters).
void log_unescape_message(const char *src, size_t len, char *out, size_t size);
// Prints an unescaped message with the item's arguments. Integer,
// character and pointer conversions take an argument, the first four in
// order (a pointer prints as the engine prints one, "0x..." or "(nil)";
// nothing is read through it); string, floating and %n conversions and the
// fifth conversion on print as text. 0, or -1 when the text does not fit.
int log_render_message(const char *format, const uint32_t args[4], char *out, size_t size);

#endif

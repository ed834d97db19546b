#include "decode/log_item.h"

#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "base/result.h"
#include "cli/cli_msg.h"
#include "cli/cli_out.h"
#include "cli/cli_util.h"
#include "decode/log_common.h"
#include "decode/log_plan.h"
#include "decode/log_run.h"
#include "vellumc/vellumc.h"

namespace {

const char *const TAG_NAMES[] = {"IMU", "APFW", "APKEY"};
constexpr uint32_t TAG_TYPE_MAGIC = 0;
constexpr uint32_t TAG_TYPE_VERSION = 1;

template <size_t N>
const char *name_of(const char *const (&names)[N], uint32_t value, const char *other) {
  return value < N ? names[value] : other;
}

// The output of one list of items, gathered and written in large pieces:
// one write per 256 KiB instead of a flush per field.
class out_buffer {
 public:
  // The program's one buffer is taken when free (lists are printed one at
  // a time), so that a list of a few items costs no fresh 260 KiB.
  explicit out_buffer(FILE *out) : out_(out) {
    static std::unique_ptr<char[]> shared(new char[kPiece + kSlack]);
    static bool shared_in_use = false;
    if (!shared_in_use) {
      buf_ = shared.get();
      in_use_ = &shared_in_use;
      shared_in_use = true;
    } else {
      own_.reset(new char[kPiece + kSlack]);
      buf_ = own_.get();
    }
  }
  ~out_buffer() {
    if (in_use_ != nullptr) *in_use_ = false;
  }
  out_buffer(const out_buffer &) = delete;
  out_buffer &operator=(const out_buffer &) = delete;
  void add(const char *text, size_t len) {
    if (len > kSlack) {
      write_out();
      write_raw(text, len);
      return;
    }
    memcpy(space(len), text, len);
    len_ += len;
  }
  void add(const char *text) { add(text, strlen(text)); }
  void add_char(char c) {
    *space(1) = c;
    len_++;
  }
  // Room for n (at most kSlack) more characters at the end; commit() takes them.
  char *space(size_t n) {
    if (len_ + n > kPiece + kSlack || len_ >= kPiece) write_out();
    // n is at most kSlack: an empty buffer always has the room.
    return buf_ + len_;
  }
  void commit(size_t n) { len_ += n; }
  static constexpr size_t kSlack = 4096;
  // A field as the bounded formatter gives it (128 bytes with the NUL):
  // -1 and nothing written when it does not fit.
  int addf(const char *format, ...) __attribute__((format(printf, 2, 3))) {
    char text[LOG_FPRINTF_SIZE];
    va_list ap;
    va_start(ap, format);
    int n = vsprintf_s(text, sizeof(text), format, ap);
    va_end(ap);
    if (n < 0) return -1;
    add(text, static_cast<size_t>(n));
    return 0;
  }
  // Everything gathered into the stream, flushed: 0, or -1 when a write
  // failed (also an earlier one).
  int flush() {
    write_out();
    if (out_ == nullptr || fflush(out_) != 0) failed_ = true;
    return failed_ ? -1 : 0;
  }

 private:
  static constexpr size_t kPiece = 262144;
  void write_raw(const char *text, size_t len) {
    if (out_ == nullptr || fwrite(text, 1, len, out_) != len) failed_ = true;
  }
  void write_out() {
    if (len_ == 0) return;
    write_raw(buf_, len_);
    len_ = 0;
  }
  FILE *out_;
  char *buf_ = nullptr;
  std::unique_ptr<char[]> own_;
  bool *in_use_ = nullptr;
  size_t len_ = 0;
  bool failed_ = false;
};

// Decimal digits of v at the end of a 20-byte field; their start.
char *decimal(char *end, uint64_t v) {
  do {
    *--end = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  return end;
}


// The date field "[%s.%03llu]". The text of a second is a function of
// the second and the zone alone, so the texts of recent seconds are kept
// (items sorted by sequence jump about in time).
struct date_field {
  struct slot {
    uint64_t seconds;
    uint64_t generation;  // the list it was made for
    uint8_t len;
    char text[39];
  };
  static constexpr size_t kSlots = 2048;
  // Kept for the program, taken afresh by each list: the host's zone may
  // change between lists, never within one.
  static slot *slots() {
    static std::unique_ptr<slot[]> s(new slot[kSlots]());
    return s.get();
  }
  static uint64_t next_generation() {
    static uint64_t g = 0;
    return ++g;
  }
  explicit date_field(const log_run *run) : zone(&run->time_zone), tz(run->time_zone) {}
  const input_time_zone *zone;  // the run's
  uint64_t generation = next_generation();
  input_time_zone tz;
  char text[64] = "";  // a text too long for a slot
  void add(const log_item *it, out_buffer &o) {
    uint64_t s = it->time_ms / 1000;
    if (zone->sign != tz.sign || zone->offset != tz.offset) {
      generation = next_generation();
      tz = *zone;
    }
    slot &sl = slots()[s % kSlots];
    const char *date = sl.text;
    size_t len = sl.len;
    if (sl.seconds != s || sl.generation != generation) {
      if (get_time_format(s, text, sizeof(text), zone) != 0) text[0] = '\0';
      len = strlen(text);
      date = text;
      if (len < sizeof(sl.text)) {
        memcpy(sl.text, text, len + 1);
        sl.len = static_cast<uint8_t>(len);
        sl.seconds = s;
        sl.generation = generation;
      }
    }
    unsigned ms = static_cast<unsigned>(it->time_ms % 1000);
    char *field = o.space(len + 6);
    field[0] = '[';
    memcpy(field + 1, date, len);
    char *p = field + 1 + len;
    *p++ = '.';
    *p++ = static_cast<char>('0' + ms / 100);
    *p++ = static_cast<char>('0' + ms / 10 % 10);
    *p++ = static_cast<char>('0' + ms % 10);
    *p++ = ']';
    o.commit(static_cast<size_t>(p - field));
  }
};

// Prefix fields, each one bracketed text.
void field_index(const log_item *it, out_buffer &o) {
  char digits[24];
  char *end = digits + sizeof(digits);
  *--end = ']';
  char *p = decimal(end, log_item_index(it));
  *--p = '[';
  o.add(p, static_cast<size_t>(digits + sizeof(digits) - p));
}
// Bracketed names, each with room for a copy of 16 bytes.
struct bracketed {
  char text[16];
  size_t len;
};
constexpr bracketed kNA = {"[NA]", 4};
constexpr bracketed kTypes[] = {{"[COM]", 5}, {"[RSV]", 5}};
constexpr bracketed kLevels[] = {{"[FATAL]", 7}, {"[ERR]", 5},  {"[WARN]", 6},
                                 {"[PRINT]", 7}, {"[INFO]", 6}, {"[DEBUG]", 7}};
constexpr bracketed kKey = {"[KEY]", 5};
constexpr bracketed kOper = {"[OPER]", 6};

void add_name(out_buffer &o, const bracketed &b) {
  memcpy(o.space(16), b.text, 16);
  o.commit(b.len);
}
void field_type(const log_item *it, out_buffer &o) {
  add_name(o, log_item_type(it) < std::size(kTypes) ? kTypes[log_item_type(it)] : kNA);
}
void field_key(const log_item *it, out_buffer &o) { add_name(o, log_item_type(it) <= 1 ? kKey : kNA); }
void field_oper(const log_item *, out_buffer &o) { add_name(o, kOper); }
void field_level(const log_item *it, out_buffer &o) {
  add_name(o, log_item_level(it) < std::size(kLevels) ? kLevels[log_item_level(it)] : kNA);
}

using field_fn = void (*)(const log_item *, out_buffer &);
struct log_prefix_row {
  int mode;
  field_fn fields[3];  // after the date
};
// The last row serves every other mode.
const log_prefix_row log_prefix_writers[] = {
    {LOG_MODE_KEY, {field_index, field_key, field_level}},
    {LOG_MODE_OPER, {field_index, field_oper, field_level}},
    {LOG_MODE_NORMAL, {field_index, field_type, field_level}},
};

const log_prefix_row *prefix_row(int mode) {
  for (const log_prefix_row &r : log_prefix_writers) {
    if (r.mode == mode) return &r;
  }
  return &log_prefix_writers[std::size(log_prefix_writers) - 1];
}

// None of the prefix fields can outgrow the formatter's 128 bytes: the
// date text has at most 63 characters.
void write_prefix(const log_item *it, const log_prefix_row *row, date_field &date, out_buffer &o) {
  date.add(it, o);
  for (field_fn fn : row->fields) fn(it, o);
}

bool all_bytes(const void *data, size_t len, uint8_t value) {
  const uint8_t *p = static_cast<const uint8_t *>(data);
  for (size_t i = 0; i < len; i++) {
    if (p[i] != value) return false;
  }
  return true;
}

int version_compare(uint64_t log_ver, uint64_t index_ver, out_buffer &o) {
  auto part = [](uint64_t v, int i) { return static_cast<unsigned>((v >> (16 * i)) & 0xFFFF); };
  if (log_ver != index_ver) o.add("[warning] ");
  return o.addf("mgmt_ver[%u.%u.%u.%u] %s index_ver[%u.%u.%u.%u]", part(log_ver, 0), part(log_ver, 1),
                part(log_ver, 2), part(log_ver, 3), log_ver == index_ver ? "==" : "!=", part(index_ver, 0),
                part(index_ver, 1), part(index_ver, 2), part(index_ver, 3));
}

// index_ver: the version of the index in use, 0 when unset.
int print_tag(const log_item *it, uint64_t index_ver, date_field &date, out_buffer &o) {
  date.add(it, o);
  int r = o.addf("[%u][TAG][%s]", log_item_index(it), name_of(TAG_NAMES, it->args[1], "UNKNOW"));
  if (r != 0) return r;
  if (it->args[0] == TAG_TYPE_MAGIC) {
    r = o.addf("magic[%#x]\n", it->args[2]);
  } else if (it->args[0] == TAG_TYPE_VERSION) {
    uint64_t ver = it->args[2] | (static_cast<uint64_t>(it->args[3]) << 32);
    if (index_ver != 0) r = version_compare(ver, index_ver, o);
    // The line ends even without an index version to compare with.
    if (r == 0) o.add_char('\n');
  } else {
    r = o.addf("unkonw tag type[%#x]\n", it->args[0]);
  }
  return r;
}

int print_item(log_run *run, const log_item *item, const log_index_map *map, const log_prefix_row *row,
               date_field &date, out_buffer &o);

// The line number an item is looked up by.
uint16_t lookup_line(const log_item *item) {
  uint16_t file_id = log_item_file_id(item);
  return (file_id >> 8) == 0x7E ? static_cast<uint16_t>(item->args[0] >> 16) : log_item_line(item);
}

// Lookups started ahead of the items, so their memory is loaded by the
// time an item is printed: the table slot 3 * kAhead items before, the
// entry 2 * kAhead, the plan kAhead.
constexpr uint32_t kAhead = 6;
void prefetch_ahead(const log_item *items, uint32_t i, uint32_t count, const log_index_map *map, bool oper) {
  for (int stage = 0; stage < 3; stage++) {
    uint32_t at = i + (3 - static_cast<uint32_t>(stage)) * kAhead;
    if (at >= count) continue;
    const log_item *it = &items[at];
    if (log_item_file_id(it) == LOG_TAG_FILE_ID) continue;
    log_index_map_prefetch(map, oper, log_item_file_id(it), lookup_line(it), stage);
  }
}

}  // namespace

uint64_t log_version_value(const uint16_t ver[4]) {
  uint64_t v = 0;
  for (int i = 3; i >= 0; i--) v = (v << 16) | ver[i];
  return v;
}

int get_time_format(uint64_t seconds, char *buf, size_t size, const struct input_time_zone *tz) {
  if (buf == nullptr || size == 0 || tz == nullptr) return CLI_ERR_OS;
  buf[0] = '\0';
  struct tm tm_val;
  struct tm *done = nullptr;
  // Far beyond any year a tm holds; keeps the sums below in range.
  constexpr uint64_t LIMIT = 1ull << 55;
  if (seconds < LIMIT && tz->offset < LIMIT) {
    int64_t s = static_cast<int64_t>(seconds);
    int64_t off = static_cast<int64_t>(tz->offset);
    time_t t = 0;
    if (tz->sign == 0) {
      t = static_cast<time_t>(s);
      done = localtime_r(&t, &tm_val);
    } else if (tz->sign == 1 || tz->sign == 2) {
      t = static_cast<time_t>(tz->sign == 1 ? s + off : s - off);
      done = gmtime_r(&t, &tm_val);
    }
  }
  if (done == nullptr) {
    diag(0, "get time failed!");
    return CLI_ERR_OS;
  }
  if (strftime(buf, size, "%Y-%m-%d %H:%M:%S", &tm_val) == 0) buf[0] = '\0';
  return 0;
}

int log_fprintf(FILE *out, const char *format, ...) {
  char buf[LOG_FPRINTF_SIZE];
  va_list ap;
  va_start(ap, format);
  int n = vsprintf_s(buf, sizeof(buf), format, ap);
  va_end(ap);
  if (n < 0 || out == nullptr) return -1;
  if (fputs(buf, out) == EOF || fflush(out) != 0) return -1;
  return 0;
}

int log_read_area_header(FILE *in, uint64_t offset, struct mgmt *hdr) {
  if (offset > INT64_MAX || fseeko(in, static_cast<off_t>(offset), SEEK_SET) != 0) {
    return CLI_ERR_OS;
  }
  if (fread(hdr, sizeof(*hdr), 1, in) != 1) return CLI_ERR_LOG_FILE;
  return 0;
}

int log_read_item(struct log_run *run, FILE *in, uint64_t offset, struct log_item *items,
                  uint32_t *count, uint32_t capacity) {
  if (offset > INT64_MAX || fseeko(in, static_cast<off_t>(offset), SEEK_SET) != 0) {
    return CLI_ERR_OS;
  }
  log_item item;
  if (fread(&item, sizeof(item), 1, in) != 1) return CLI_ERR_LOG_FILE;
  run->log_total_num++;
  if (all_bytes(&item, sizeof(item), 0) || all_bytes(&item, sizeof(item), 0xFF)) {
    run->log_no_parse_num++;
    return 0;
  }
  if (*count >= capacity) return CLI_ERR_LOG_FILE;
  items[*count] = item;
  (*count)++;
  return 0;
}

int log_read_items(struct log_run *run, FILE *in, uint64_t offset, uint64_t wanted,
                   struct log_item *items, uint32_t *count, uint32_t capacity) {
  if (wanted == 0) return 0;
  if (offset > INT64_MAX || fseeko(in, static_cast<off_t>(offset), SEEK_SET) != 0) return CLI_ERR_OS;
  // One read for the run; a file that ends early gives the items it holds
  // and then the failure a read of the next one would give.
  constexpr size_t kChunk = 2048;
  std::vector<log_item> chunk(static_cast<size_t>(std::min<uint64_t>(wanted, kChunk)));
  uint64_t done = 0;
  while (done < wanted) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(wanted - done, chunk.size()));
    size_t got = fread(chunk.data(), sizeof(log_item), n, in);
    for (size_t i = 0; i < got; i++) {
      run->log_total_num++;
      if (all_bytes(&chunk[i], sizeof(log_item), 0) || all_bytes(&chunk[i], sizeof(log_item), 0xFF)) {
        run->log_no_parse_num++;
        continue;
      }
      if (*count >= capacity) return CLI_ERR_LOG_FILE;
      items[(*count)++] = chunk[i];
    }
    if (got < n) return CLI_ERR_LOG_FILE;
    done += n;
  }
  return 0;
}

namespace {

// Orders items by their 24-bit sequence number, equal numbers in the
// file's order: two counting passes of 12 bits over the positions, then
// one move of the items (a comparison sort moves each 32-byte item many
// times).
int order_by_sequence(log_item *items, uint32_t count) {
  bool ordered = true;
  for (uint32_t i = 1; i < count && ordered; i++) ordered = log_item_index(&items[i - 1]) <= log_item_index(&items[i]);
  if (ordered) return 0;
  constexpr uint32_t kBits = 12;
  constexpr uint32_t kBuckets = 1u << kBits;
  std::unique_ptr<uint32_t[]> keys(new (std::nothrow) uint32_t[count]);
  std::unique_ptr<uint32_t[]> pos(new (std::nothrow) uint32_t[count]);
  std::unique_ptr<uint32_t[]> next(new (std::nothrow) uint32_t[count]);
  std::unique_ptr<log_item[]> moved(new (std::nothrow) log_item[count]);
  if (keys == nullptr || pos == nullptr || next == nullptr || moved == nullptr) return -1;
  for (uint32_t i = 0; i < count; i++) {
    keys[i] = log_item_index(&items[i]);
    pos[i] = i;
  }
  for (uint32_t shift = 0; shift < 24; shift += kBits) {
    uint32_t start[kBuckets] = {};
    for (uint32_t i = 0; i < count; i++) start[(keys[pos[i]] >> shift) & (kBuckets - 1)]++;
    uint32_t sum = 0;
    for (uint32_t &b : start) {
      uint32_t n = b;
      b = sum;
      sum += n;
    }
    for (uint32_t i = 0; i < count; i++) next[start[(keys[pos[i]] >> shift) & (kBuckets - 1)]++] = pos[i];
    pos.swap(next);
  }
  for (uint32_t i = 0; i < count; i++) moved[i] = items[pos[i]];
  std::copy(moved.get(), moved.get() + count, items);
  return 0;
}

}  // namespace

int log_print_item_range(struct log_run *run, const struct log_area_ctx *ctx, uint64_t offset,
                         uint64_t length, FILE *out) {
  if (length < LOG_ITEM_SIZE) return 0;
  uint64_t wanted = length / LOG_ITEM_SIZE;
  // Memory for no more items than the file holds from offset: the length
  // is the file's word and may be anything.
  uint64_t size = file_stream_size(ctx->in);
  uint64_t avail = offset < size ? (size - offset) / LOG_ITEM_SIZE : 0;
  uint32_t capacity = static_cast<uint32_t>(std::min<uint64_t>({wanted, avail, UINT32_MAX}));
  std::unique_ptr<log_item[]> items(new (std::nothrow) log_item[capacity > 0 ? capacity : 1]);
  if (items == nullptr) return CLI_ERR_OS;
  uint32_t count = 0;
  int r = log_read_items(run, ctx->in, offset, wanted, items.get(), &count, capacity);
  if (r != 0) {
    diag(0, "count log_item error, ret(%d).\n", r);
    return r;
  }
  return log_print_items(run, ctx->hdr.sort_flag, items.get(), count, ctx->index_path, out);
}

int log_print_items(struct log_run *run, uint8_t sort_flag, struct log_item *items,
                    uint32_t count, const char *index_path, FILE *out) {
  if (count == 0) return 0;
  if (sort_flag == 0 && order_by_sequence(items, count) != 0) return CLI_ERR_OS;
  out_buffer o(out);
  date_field date(run);
  const log_prefix_row *row = prefix_row(run->log_print_mode);
  bool oper = run->log_print_mode == LOG_MODE_OPER;
  // The index text is read at the first item that needs it, once for the
  // whole list.
  const log_index_map *map = nullptr;
  int r = 0;
  for (uint32_t i = 0; i < count && r == 0; i++) {
    if (log_item_file_id(&items[i]) == LOG_TAG_FILE_ID) {
      r = print_tag(&items[i], run->g_index_ver, date, o);
      continue;
    }
    if (map == nullptr && (map = log_index_map_get(run, index_path)) == nullptr) {
      diag(0, "index file(%s) open failed\n", index_path);
      r = CLI_ERR_OPEN;
      break;
    }
    prefetch_ahead(items, i, count, map, oper);
    r = print_item(run, &items[i], map, row, date, o);
  }
  // What was written before a failure stays, as a line cut short.
  int w = o.flush();
  return r != 0 ? r : w;
}

int log_print_version_compare(uint64_t log_ver, uint64_t index_ver, FILE *out) {
  out_buffer o(out);
  int r = version_compare(log_ver, index_ver, o);
  int w = o.flush();
  return r != 0 ? r : w;
}

void log_unescape_message(const char *src, size_t len, char *out, size_t size) {
  if (size == 0) return;
  size_t o = 0;
  size_t i = 0;
  auto put = [&](char c) {
    if (o < size - 1) out[o++] = c;
  };
  while (i < len && o < size - 1) {
    if (i == len - 1) {
      put(src[i]);
      break;
    }
    char c = src[i];
    char n = src[i + 1];
    if (c == '\\' && (n == 'n' || n == 'r' || n == '"' || n == 't')) {
      if (n == 't') {
        for (int k = 0; k < 4; k++) put(' ');
      } else {
        put(n == 'n' ? '\n' : n == 'r' ? '\r' : '"');
      }
      i += 2;
    } else if (c == '"' && n == '"') {
      i += 2;  // seam of two concatenated literals
    } else {
      put(c);
      i++;
    }
  }
  out[o] = '\0';
}

int log_render_message(const char *format, const uint32_t args[4], char *out, size_t size) {
  if (size == 0) return -1;
  log_plan_ptr plan = log_plan_make(format, "", 0);
  if (plan == nullptr) return -1;
  // Rendered with room for the copies in pieces, then copied whole.
  char local[LOG_MSG_SIZE + LOG_PLAN_SLACK];
  std::unique_ptr<char[]> heap;
  char *buf = local;
  if (size > LOG_MSG_SIZE) {
    heap.reset(new (std::nothrow) char[size + LOG_PLAN_SLACK]);
    if (heap == nullptr) return -1;
    buf = heap.get();
  }
  size_t len = 0;
  int r = log_plan_render(*plan, args, buf, size, &len);
  memcpy(out, buf, r == 0 ? len + 1 : 1);
  if (r != 0) out[0] = '\0';
  return r;
}

namespace {

// One item's line: prefixes, source position and message, or nothing when
// the index has no line for it.
int print_item(log_run *run, const log_item *item, const log_index_map *map, const log_prefix_row *row,
               date_field &date, out_buffer &o) {
  uint16_t file_id = log_item_file_id(item);
  uint16_t lookup = lookup_line(item);
  bool oper = run->log_print_mode == LOG_MODE_OPER;
  log_index_entry *e = log_index_map_entry(map, oper, file_id, lookup);
  if (e == nullptr) return 0;
  uint16_t printed = oper ? e->line_num : log_item_line(item);
  if (e->name_len > LOG_INDEX_NAME_MAX) return CLI_ERR_OS;
  if (!log_item_raw(item)) {
    write_prefix(item, row, date, o);
    // "[%s:%u]" in the formatter's 128 bytes.
    char digits[8];
    char *end = digits + sizeof(digits);
    char *num = decimal(end, printed);
    size_t num_len = static_cast<size_t>(end - num);
    if (e->name_len + num_len + 3 >= LOG_FPRINTF_SIZE) {
      diag(0, "write log linenum str failed");
      return -1;
    }
    char *f = o.space(e->name_len + num_len + 3 + 16);
    // "[name:" from the plan (one block with the message), else from the
    // line, which is kept with 16 NULs after it.
    if (log_index_entry_prepare(map, e) == 0) {
      log_copy_pieces(f, e->plan->head(), e->name_len + 2);
    } else {
      f[0] = '[';
      log_copy_pieces(f + 1, e->line, e->name_len);
      f[1 + e->name_len] = ':';
    }
    memcpy(f + 2 + e->name_len, num, num_len);
    f[2 + e->name_len + num_len] = ']';
    o.commit(e->name_len + num_len + 3);
  }
  const char *text = nullptr;
  if (log_index_entry_message(map, e, &text) != 0) return RES_EINVAL;
  // Rendered in place; taken only when it fits the formatter's buffer.
  static_assert(LOG_MSG_SIZE <= out_buffer::kSlack);
  char *printed_text = o.space(LOG_MSG_SIZE + LOG_PLAN_SLACK);
  size_t len = 0;
  int r = log_plan_render(*e->plan, item->args, printed_text, LOG_MSG_SIZE, &len);
  if (r != 0) {
    diag(0, "printf format failed,src_str(%s).\n", text);
    return r;
  }
  // A %c of 0 ends the text there.
  o.commit(e->plan->may_hold_nul ? strnlen(printed_text, len) : len);
  run->log_success_num++;
  return 0;
}

}  // namespace

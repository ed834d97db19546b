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

#include "cli/cli_msg.h"
#include "cli/cli_out.h"
#include "cli/cli_util.h"
#include "decode/log_common.h"
#include "vellumc/vellumc.h"

int log_print_mode = LOG_MODE_NORMAL;
uint64_t g_index_ver = 0;
uint32_t log_total_num = 0;
uint32_t log_no_parse_num = 0;
uint32_t log_success_num = 0;

namespace {

input_time_zone run_time_zone = {0, 0, 0, 0};

const char *const LEVEL_NAMES[] = {"FATAL", "ERR", "WARN", "PRINT", "INFO", "DEBUG"};
const char *const TYPE_NAMES[] = {"COM", "RSV"};
const char *const TAG_NAMES[] = {"IMU", "APFW", "APKEY"};
constexpr uint32_t TAG_TYPE_MAGIC = 0;
constexpr uint32_t TAG_TYPE_VERSION = 1;
constexpr int MAX_ARGS = 4;

template <size_t N>
const char *name_of(const char *const (&names)[N], uint32_t value, const char *other) {
  return value < N ? names[value] : other;
}

// The output of one list of items, gathered and written in large pieces:
// one write per 64 KiB instead of a flush per field.
class out_buffer {
 public:
  explicit out_buffer(FILE *out) : out_(out) { buf_.reserve(kPiece + LOG_MSG_SIZE * 2); }
  out_buffer(const out_buffer &) = delete;
  out_buffer &operator=(const out_buffer &) = delete;
  void add(const char *text, size_t len) {
    buf_.append(text, len);
    if (buf_.size() >= kPiece) write_out();
  }
  void add(const char *text) { add(text, strlen(text)); }
  void add_char(char c) { buf_.push_back(c); }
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
  static constexpr size_t kPiece = 65536;
  void write_out() {
    if (buf_.empty()) return;
    if (out_ == nullptr || fwrite(buf_.data(), 1, buf_.size(), out_) != buf_.size()) failed_ = true;
    buf_.clear();
  }
  FILE *out_;
  std::string buf_;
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

void add_bracketed(out_buffer &o, const char *text) {
  o.add_char('[');
  o.add(text);
  o.add_char(']');
}

// The date field "[%s.%03llu]"; the text of the last second is kept, as
// items come in runs of the same second.
struct date_field {
  uint64_t seconds = UINT64_MAX;
  input_time_zone tz{};
  char text[64] = "";
  size_t len = 0;
  void add(const log_item *it, out_buffer &o) {
    uint64_t s = it->time_ms / 1000;
    const input_time_zone *zone = get_input_time_zone();
    if (s != seconds || zone->sign != tz.sign || zone->offset != tz.offset) {
      if (get_time_format(s, text, sizeof(text), zone) != 0) text[0] = '\0';
      len = strlen(text);
      seconds = s;
      tz = *zone;
    }
    unsigned ms = static_cast<unsigned>(it->time_ms % 1000);
    char field[72];
    field[0] = '[';
    memcpy(field + 1, text, len);
    char *p = field + 1 + len;
    *p++ = '.';
    *p++ = static_cast<char>('0' + ms / 100);
    *p++ = static_cast<char>('0' + ms / 10 % 10);
    *p++ = static_cast<char>('0' + ms % 10);
    *p++ = ']';
    o.add(field, static_cast<size_t>(p - field));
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
void field_type(const log_item *it, out_buffer &o) {
  add_bracketed(o, name_of(TYPE_NAMES, log_item_type(it), "NA"));
}
void field_key(const log_item *it, out_buffer &o) { add_bracketed(o, log_item_type(it) <= 1 ? "KEY" : "NA"); }
void field_oper(const log_item *, out_buffer &o) { add_bracketed(o, "OPER"); }
void field_level(const log_item *it, out_buffer &o) {
  add_bracketed(o, name_of(LEVEL_NAMES, log_item_level(it), "NA"));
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

const log_prefix_row *prefix_row(void) {
  for (const log_prefix_row &r : log_prefix_writers) {
    if (r.mode == log_print_mode) return &r;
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

int print_tag(const log_item *it, date_field &date, out_buffer &o) {
  date.add(it, o);
  int r = o.addf("[%u][TAG][%s]", log_item_index(it), name_of(TAG_NAMES, it->args[1], "UNKNOW"));
  if (r != 0) return r;
  if (it->args[0] == TAG_TYPE_MAGIC) {
    r = o.addf("magic[%#x]\n", it->args[2]);
  } else if (it->args[0] == TAG_TYPE_VERSION) {
    uint64_t ver = it->args[2] | (static_cast<uint64_t>(it->args[3]) << 32);
    if (g_index_ver != 0) r = version_compare(ver, g_index_ver, o);
    // The line ends even without an index version to compare with.
    if (r == 0) o.add_char('\n');
  } else {
    r = o.addf("unkonw tag type[%#x]\n", it->args[0]);
  }
  return r;
}

int print_item(const log_item *item, const log_index_map *map, const log_prefix_row *row, date_field &date,
               out_buffer &o);

// Appends text; -1 when it does not fit.
int append(char *out, size_t size, size_t *pos, const char *text, size_t len) {
  if (len >= size - *pos) return -1;
  if (len > 0 && memcpy_s(out + *pos, size - *pos, text, len) != 0) return -1;
  *pos += len;
  out[*pos] = '\0';
  return 0;
}

// One integer or character conversion with its argument, as printf would
// read the 64-bit slot of a widened 32-bit value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
int format_one(char *dst, size_t size, const char *conv_text, char conv, const char *length,
               uint64_t arg) {
  if (conv == 'c') return sprintf_s(dst, size, conv_text, static_cast<int>(static_cast<unsigned char>(arg)));
  // The value itself, never what it points at.
  if (conv == 'p') return sprintf_s(dst, size, conv_text, reinterpret_cast<void *>(static_cast<uintptr_t>(arg)));
  bool is_signed = conv == 'd' || conv == 'i';
  bool wide = length[0] == 'l' || length[0] == 'j' || length[0] == 'z' || length[0] == 't' ||
              length[0] == 'q';
  if (is_signed) {
    long long v;
    if (wide) v = static_cast<long long>(arg);
    else if (strcmp(length, "hh") == 0) v = static_cast<int8_t>(arg);
    else if (length[0] == 'h') v = static_cast<int16_t>(arg);
    else v = static_cast<int32_t>(static_cast<uint32_t>(arg));
    return sprintf_s(dst, size, conv_text, v);
  }
  unsigned long long v;
  if (wide) v = arg;
  else if (strcmp(length, "hh") == 0) v = static_cast<uint8_t>(arg);
  else if (length[0] == 'h') v = static_cast<uint16_t>(arg);
  else v = static_cast<uint32_t>(arg);
  return sprintf_s(dst, size, conv_text, v);
}
#pragma GCC diagnostic pop

bool is_flag(char c) { return c == '-' || c == '+' || c == ' ' || c == '#' || c == '0'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads a conversion at fmt (just after '%'). Builds a printf conversion with the
// length "ll" for integers; false when it is not an integer, character or
// pointer conversion. *used is the length of the text it covers.
bool parse_conversion(const char *fmt, char *conv_text, size_t conv_size, char *conv, char *length,
                      size_t *used) {
  size_t i = 0;
  size_t flags_start = 0;
  while (is_flag(fmt[i]) && i < 8) i++;
  size_t digits = 0;
  while (is_digit(fmt[i]) && digits < 4) i++, digits++;
  if (is_digit(fmt[i])) return false;
  bool precision = false;
  if (fmt[i] == '.') {
    precision = true;
    i++;
    digits = 0;
    while (is_digit(fmt[i]) && digits < 4) i++, digits++;
    if (is_digit(fmt[i])) return false;
  }
  size_t body_len = i - flags_start;
  size_t l = 0;
  while (l < 2 && (fmt[i] == 'h' || fmt[i] == 'l' || fmt[i] == 'j' || fmt[i] == 'z' ||
                   fmt[i] == 't' || fmt[i] == 'q')) {
    length[l++] = fmt[i++];
  }
  length[l] = '\0';
  char c = fmt[i];
  bool integer = c == 'd' || c == 'i' || c == 'u' || c == 'x' || c == 'X' || c == 'o';
  bool character = c == 'c' && l == 0 && !precision;
  bool pointer = c == 'p' && l == 0;
  if (!integer && !character && !pointer) return false;
  if (l == 2 && length[0] != length[1]) return false;
  *conv = c;
  *used = i + 1;
  return sprintf_s(conv_text, conv_size, "%%%.*s%s%c", static_cast<int>(body_len), fmt,
                   integer ? "ll" : "", c) > 0;
}

}  // namespace

uint64_t log_version_value(const uint16_t ver[4]) {
  uint64_t v = 0;
  for (int i = 3; i >= 0; i--) v = (v << 16) | ver[i];
  return v;
}

struct input_time_zone *get_input_time_zone(void) { return &run_time_zone; }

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

int log_read_item(FILE *in, uint64_t offset, struct log_item *items, uint32_t *count,
                  uint32_t capacity) {
  if (offset > INT64_MAX || fseeko(in, static_cast<off_t>(offset), SEEK_SET) != 0) {
    return CLI_ERR_OS;
  }
  log_item item;
  if (fread(&item, sizeof(item), 1, in) != 1) return CLI_ERR_LOG_FILE;
  log_total_num++;
  if (all_bytes(&item, sizeof(item), 0) || all_bytes(&item, sizeof(item), 0xFF)) {
    log_no_parse_num++;
    return 0;
  }
  if (*count >= capacity) return CLI_ERR_LOG_FILE;
  items[*count] = item;
  (*count)++;
  return 0;
}

int log_read_items(FILE *in, uint64_t offset, uint64_t wanted, struct log_item *items, uint32_t *count,
                   uint32_t capacity) {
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
      log_total_num++;
      if (all_bytes(&chunk[i], sizeof(log_item), 0) || all_bytes(&chunk[i], sizeof(log_item), 0xFF)) {
        log_no_parse_num++;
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

int log_print_item_range(const struct log_area_ctx *ctx, uint64_t offset, uint64_t length,
                         FILE *out) {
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
  int r = log_read_items(ctx->in, offset, wanted, items.get(), &count, capacity);
  if (r != 0) {
    diag(0, "count log_item error, ret(%d).\n", r);
    return r;
  }
  return log_print_items(ctx->hdr.sort_flag, items.get(), count, ctx->index_path, out);
}

int log_print_items(uint8_t sort_flag, struct log_item *items, uint32_t count,
                    const char *index_path, FILE *out) {
  if (count == 0) return 0;
  if (sort_flag == 0) {
    // Stable, so that equal sequence numbers keep the file's order.
    std::stable_sort(items, items + count, [](const log_item &a, const log_item &b) {
      return log_item_index(&a) < log_item_index(&b);
    });
  }
  out_buffer o(out);
  date_field date;
  const log_prefix_row *row = prefix_row();
  // The index text is read at the first item that needs it, once for the
  // whole list.
  const log_index_map *map = nullptr;
  int r = 0;
  for (uint32_t i = 0; i < count && r == 0; i++) {
    if (log_item_file_id(&items[i]) == LOG_TAG_FILE_ID) {
      r = print_tag(&items[i], date, o);
      continue;
    }
    if (map == nullptr && (map = log_index_map_get(index_path)) == nullptr) {
      diag(0, "index file(%s) open failed\n", index_path);
      r = CLI_ERR_OPEN;
      break;
    }
    r = print_item(&items[i], map, row, date, o);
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
  out[0] = '\0';
  size_t pos = 0;
  int used_args = 0;
  const char *p = format;
  while (*p != '\0') {
    const char *pct = strchr(p, '%');
    size_t lit = pct != nullptr ? static_cast<size_t>(pct - p) : strlen(p);
    if (append(out, size, &pos, p, lit) != 0) return -1;
    if (pct == nullptr) break;
    p = pct + 1;
    if (*p == '%') {
      if (append(out, size, &pos, "%", 1) != 0) return -1;
      p++;
      continue;
    }
    char conv_text[32];
    char conv = 0;
    char length[3];
    size_t used = 0;
    if (used_args < MAX_ARGS && parse_conversion(p, conv_text, sizeof(conv_text), &conv, length, &used)) {
      int n = format_one(out + pos, size - pos, conv_text, conv, length, args[used_args]);
      if (n < 0) return -1;
      pos += static_cast<size_t>(n);
      used_args++;
      p += used;
      continue;
    }
    // Anything else prints as the text it is, and takes no argument.
    if (append(out, size, &pos, "%", 1) != 0) return -1;
  }
  return 0;
}

namespace {

// One item's line: prefixes, source position and message, or nothing when
// the index has no line for it.
int print_item(const log_item *item, const log_index_map *map, const log_prefix_row *row, date_field &date,
               out_buffer &o) {
  uint16_t file_id = log_item_file_id(item);
  uint16_t lookup = (file_id >> 8) == 0x7E ? static_cast<uint16_t>(item->args[0] >> 16)
                                           : log_item_line(item);
  bool oper = log_print_mode == LOG_MODE_OPER;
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
    o.add_char('[');
    o.add(e->line, e->name_len);
    o.add_char(':');
    o.add(num, num_len);
    o.add_char(']');
  }
  const char *text = nullptr;
  if (log_index_entry_message(map, e, &text) != 0) return -22;
  char printed_text[LOG_MSG_SIZE];
  int r = log_render_message(text, item->args, printed_text, sizeof(printed_text));
  if (r != 0) {
    diag(0, "printf format failed,src_str(%s).\n", text);
    return r;
  }
  o.add(printed_text);
  log_success_num++;
  return 0;
}

}  // namespace

int log_print_item(const struct log_item *item, const char *index_path, FILE *out) {
  const log_index_map *map = log_index_map_get(index_path);
  if (map == nullptr) {
    diag(0, "index file(%s) open failed\n", index_path);
    return CLI_ERR_OPEN;
  }
  out_buffer o(out);
  date_field date;
  int r = print_item(item, map, prefix_row(), date, o);
  int w = o.flush();
  return r != 0 ? r : w;
}

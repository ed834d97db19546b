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

// Prefix fields, each one bracketed text.
int field_date(const log_item *it, FILE *out) {
  char date[64] = "";
  if (get_time_format(it->time_ms / 1000, date, sizeof(date), get_input_time_zone()) != 0) {
    date[0] = '\0';
  }
  return log_fprintf(out, "[%s.%03llu]", date, static_cast<unsigned long long>(it->time_ms % 1000));
}
int field_index(const log_item *it, FILE *out) { return log_fprintf(out, "[%u]", log_item_index(it)); }
int field_type(const log_item *it, FILE *out) {
  return log_fprintf(out, "[%s]", name_of(TYPE_NAMES, log_item_type(it), "NA"));
}
int field_key(const log_item *it, FILE *out) {
  return log_fprintf(out, "[%s]", log_item_type(it) <= 1 ? "KEY" : "NA");
}
int field_oper(const log_item *, FILE *out) { return log_fprintf(out, "[%s]", "OPER"); }
int field_level(const log_item *it, FILE *out) {
  return log_fprintf(out, "[%s]", name_of(LEVEL_NAMES, log_item_level(it), "NA"));
}

using field_fn = int (*)(const log_item *, FILE *);
struct log_prefix_row {
  int mode;
  field_fn fields[4];
};
// The last row serves every other mode.
const log_prefix_row log_prefix_writers[] = {
    {LOG_MODE_KEY, {field_date, field_index, field_key, field_level}},
    {LOG_MODE_OPER, {field_date, field_index, field_oper, field_level}},
    {LOG_MODE_NORMAL, {field_date, field_index, field_type, field_level}},
};

int write_prefix(const log_item *it, FILE *out) {
  const log_prefix_row *row = &log_prefix_writers[std::size(log_prefix_writers) - 1];
  for (const log_prefix_row &r : log_prefix_writers) {
    if (r.mode == log_print_mode) {
      row = &r;
      break;
    }
  }
  for (field_fn fn : row->fields) {
    int r = fn(it, out);
    if (r != 0) return r;
  }
  return 0;
}

// The index text for reading, never through a planted link.
FILE *open_index(const char *path) {
  int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  FILE *fp = fdopen(fd, "r");
  if (fp == nullptr) close(fd);
  return fp;
}

// 1 a whole line in buf, 0 a line too long for buf (skipped whole, so its
// tail is never taken for a line of its own), -1 at the end.
int read_index_line(FILE *fp, char *buf, int size) {
  if (fgets(buf, size, fp) == nullptr) return -1;
  size_t len = strlen(buf);
  if (len > 0 && buf[len - 1] == '\n') return 1;
  int c = getc(fp);
  if (c == EOF || c == '\n') return 1;
  while (c != EOF && c != '\n') c = getc(fp);
  return 0;
}

bool all_bytes(const void *data, size_t len, uint8_t value) {
  const uint8_t *p = static_cast<const uint8_t *>(data);
  for (size_t i = 0; i < len; i++) {
    if (p[i] != value) return false;
  }
  return true;
}

int print_tag(const log_item *it, FILE *out) {
  int r = field_date(it, out);
  if (r == 0) {
    r = log_fprintf(out, "[%u][TAG][%s]", log_item_index(it), name_of(TAG_NAMES, it->args[1], "UNKNOW"));
  }
  if (r != 0) return r;
  if (it->args[0] == TAG_TYPE_MAGIC) {
    r = log_fprintf(out, "magic[%#x]\n", it->args[2]);
  } else if (it->args[0] == TAG_TYPE_VERSION) {
    uint64_t ver = it->args[2] | (static_cast<uint64_t>(it->args[3]) << 32);
    if (g_index_ver != 0) r = log_print_version_compare(ver, g_index_ver, out);
    // The line ends even without an index version to compare with.
    if (r == 0) r = log_fprintf(out, "\n");
  } else {
    r = log_fprintf(out, "unkonw tag type[%#x]\n", it->args[0]);
  }
  fflush(out);
  return r;
}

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
// length "ll" for integers; false when it is not an integer or character
// conversion. *used is the length of the text it covers.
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
  if (!integer && !character) return false;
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
  for (uint64_t i = 0; i < wanted; i++) {
    int r = log_read_item(ctx->in, offset + i * LOG_ITEM_SIZE, items.get(), &count, capacity);
    if (r != 0) {
      diag(0, "count log_item error, ret(%d).\n", r);
      return r;
    }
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
  for (uint32_t i = 0; i < count; i++) {
    int r = log_item_file_id(&items[i]) == LOG_TAG_FILE_ID ? print_tag(&items[i], out)
                                                          : log_print_item(&items[i], index_path, out);
    if (r != 0) return r;
  }
  return 0;
}

int log_print_version_compare(uint64_t log_ver, uint64_t index_ver, FILE *out) {
  auto part = [](uint64_t v, int i) { return static_cast<unsigned>((v >> (16 * i)) & 0xFFFF); };
  int r = log_ver != index_ver ? log_fprintf(out, "[warning] ") : 0;
  if (r == 0) {
    r = log_fprintf(out, "mgmt_ver[%u.%u.%u.%u] %s index_ver[%u.%u.%u.%u]", part(log_ver, 0),
                    part(log_ver, 1), part(log_ver, 2), part(log_ver, 3),
                    log_ver == index_ver ? "==" : "!=", part(index_ver, 0), part(index_ver, 1),
                    part(index_ver, 2), part(index_ver, 3));
  }
  return r;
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

int log_print_item(const struct log_item *item, const char *index_path, FILE *out) {
  log_file_ptr idx(open_index(index_path));
  if (idx == nullptr) {
    diag(0, "index file(%s) open failed\n", index_path);
    return CLI_ERR_OPEN;
  }
  uint16_t file_id = log_item_file_id(item);
  uint16_t lookup = (file_id >> 8) == 0x7E ? static_cast<uint16_t>(item->args[0] >> 16)
                                           : log_item_line(item);
  char line[LOG_INDEX_LINE_SIZE];
  uint16_t printed = 0;
  for (;;) {
    int got = read_index_line(idx.get(), line, sizeof(line));
    if (got < 0) return 0;
    if (got == 0) continue;
    uint16_t fid = 0;
    uint16_t lnum = 0;
    if (log_print_mode == LOG_MODE_OPER) {
      uint16_t oper = 0;
      if (strstr(line, "OPER_LOG") == nullptr || log_parse_index_line(line, &fid, &lnum) != 0 ||
          fid != file_id || log_parse_oper_num(line, &oper) != 0 || oper != lookup) {
        continue;
      }
      printed = lnum;
    } else {
      if (log_parse_index_line(line, &fid, &lnum) != 0 || fid != file_id || lnum != lookup) {
        continue;
      }
      printed = log_item_line(item);
    }
    break;
  }
  size_t name_len = static_cast<size_t>(strchr(line, ':') - line);
  if (name_len > LOG_INDEX_NAME_MAX) return CLI_ERR_OS;
  char name[LOG_INDEX_NAME_MAX + 1];
  if (name_len > 0 && memcpy_s(name, sizeof(name), line, name_len) != 0) return CLI_ERR_OS;
  name[name_len] = '\0';
  if (!log_item_raw(item)) {
    int r = write_prefix(item, out);
    if (r == 0) r = log_fprintf(out, "[%s:%u]", name, printed);
    if (r != 0) {
      diag(0, "write log linenum str failed");
      return r;
    }
  }
  const char *msg = nullptr;
  size_t msg_len = 0;
  if (log_index_message(line, &msg, &msg_len) != 0) {
    diag(0, "[error] index file str(%s) is error\n", line);
    return -22;
  }
  if (msg_len > LOG_MSG_SIZE - 1) {
    diag(0, "copy print_str failed, ret:%d\n", -22);
    return -22;
  }
  char text[LOG_MSG_SIZE];
  log_unescape_message(msg, msg_len, text, sizeof(text));
  char printed_text[LOG_MSG_SIZE];
  int r = log_render_message(text, item->args, printed_text, sizeof(printed_text));
  if (r != 0) {
    diag(0, "printf format failed,src_str(%s).\n", text);
    return r;
  }
  if (fputs(printed_text, out) == EOF || fflush(out) != 0) return -1;
  log_success_num++;
  return 0;
}

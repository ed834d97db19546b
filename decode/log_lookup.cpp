// Index texts read once per decode into maps from an item's key to the
// first matching line. The lines are taken exactly as the line reader takes
// them (a 1024-byte buffer: a line of up to 1023 characters is whole, a
// longer one is skipped whole, a NUL ends the text of its line), so every
// item finds the line a scan of the text from its first line would find.
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

#include "base/diag.h"
#include "cli/cli_msg.h"
#include "decode/log_item.h"
#include "vellumc/vellumc.h"

struct log_index_map {
  std::string path;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  size_t lines = 0;
  std::deque<std::string> texts;  // the kept lines and messages (stable addresses)
  std::unordered_map<uint32_t, log_index_entry> normal;
  std::unordered_map<uint32_t, log_index_entry> oper;
};

namespace {

constexpr size_t kLineChars = LOG_INDEX_LINE_SIZE - 1;  // what one read of the buffer takes

uint32_t key_of(uint16_t file_id, uint16_t n) { return static_cast<uint32_t>(file_id) << 16 | n; }

bool read_all(int fd, std::string *out) {
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof(buf));
    if (n < 0) return false;
    if (n == 0) return true;
    out->append(buf, static_cast<size_t>(n));
  }
}

// Calls take(text, len) for each line the reader takes whole, in order.
template <class F>
void for_each_line(const std::string &data, F take) {
  const char *d = data.data();
  size_t n = data.size();
  size_t pos = 0;
  while (pos < n) {
    // One read of the buffer: up to 1023 characters, ending after a newline.
    size_t lim = n - pos < kLineChars ? n - pos : kLineChars;
    const void *nl = memchr(d + pos, '\n', lim);
    size_t got = nl != nullptr ? static_cast<size_t>(static_cast<const char *>(nl) - (d + pos)) + 1 : lim;
    size_t len = strnlen(d + pos, got);  // the text ends at a NUL
    size_t next = pos + got;
    bool whole = true;
    if (len == 0 || d[pos + len - 1] != '\n') {
      // Then one character more: the end or a newline makes the line whole,
      // anything else is skipped up to the next newline.
      if (next < n && d[next] == '\n') {
        next++;
      } else if (next < n) {
        const void *end = memchr(d + next, '\n', n - next);
        next = end != nullptr ? static_cast<size_t>(static_cast<const char *>(end) - d) + 1 : n;
        whole = false;
      }
    }
    if (whole) take(d + pos, len);
    pos = next;
  }
}

std::unique_ptr<log_index_map> load(const char *path, int fd, const struct stat &sb) {
  auto map = std::make_unique<log_index_map>();
  std::string data;
  if (!read_all(fd, &data)) return nullptr;
  map->path = path;
  map->dev = sb.st_dev;
  map->ino = sb.st_ino;
  map->size = sb.st_size;
  map->mtime = sb.st_mtim;
  map->normal.reserve(data.size() / 64);
  for_each_line(data, [&](const char *text, size_t len) {
    map->lines++;
    char line[LOG_INDEX_LINE_SIZE];
    memcpy(line, text, len);
    line[len] = '\0';
    uint16_t fid = 0;
    uint16_t lnum = 0;
    if (log_parse_index_line(line, &fid, &lnum) != 0) return;
    uint16_t oper = 0;
    bool is_oper = strstr(line, "OPER_LOG") != nullptr && log_parse_oper_num(line, &oper) == 0;
    bool new_normal = map->normal.find(key_of(fid, lnum)) == map->normal.end();
    bool new_oper = is_oper && map->oper.find(key_of(fid, oper)) == map->oper.end();
    if (!new_normal && !new_oper) return;  // a later line of keys already had
    map->texts.emplace_back(line, len);
    log_index_entry e = {map->texts.back().c_str(), static_cast<size_t>(strchr(line, ':') - line), lnum, 0,
                         nullptr};
    if (new_normal) map->normal.emplace(key_of(fid, lnum), e);
    if (new_oper) map->oper.emplace(key_of(fid, oper), e);
  });
  return map;
}

// The texts of one decode: the AP and the IMU index.
constexpr size_t kMaps = 2;
std::unique_ptr<log_index_map> g_maps[kMaps];
size_t g_next = 0;

}  // namespace

const log_index_map *log_index_map_get(const char *path) {
  if (path == nullptr) return nullptr;
  // Never through a planted link.
  int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat sb;
  if (fstat(fd, &sb) != 0) {
    close(fd);
    return nullptr;
  }
  for (const auto &m : g_maps) {
    if (m != nullptr && m->path == path && m->dev == sb.st_dev && m->ino == sb.st_ino && m->size == sb.st_size &&
        m->mtime.tv_sec == sb.st_mtim.tv_sec && m->mtime.tv_nsec == sb.st_mtim.tv_nsec) {
      close(fd);
      return m.get();
    }
  }
  std::unique_ptr<log_index_map> map = load(path, fd, sb);
  close(fd);
  if (map == nullptr) return nullptr;
  // The slot of the same path, or the older of the two.
  size_t slot = g_next;
  for (size_t i = 0; i < kMaps; i++) {
    if (g_maps[i] != nullptr && g_maps[i]->path == path) slot = i;
  }
  if (slot == g_next) g_next = (g_next + 1) % kMaps;
  g_maps[slot] = std::move(map);
  return g_maps[slot].get();
}

log_index_entry *log_index_map_entry(const log_index_map *map, bool oper, uint16_t file_id, uint16_t lookup) {
  if (map == nullptr) return nullptr;
  auto &table = const_cast<log_index_map *>(map)->*(oper ? &log_index_map::oper : &log_index_map::normal);
  auto it = table.find(key_of(file_id, lookup));
  return it != table.end() ? &it->second : nullptr;
}

int log_index_entry_message(const log_index_map *map, log_index_entry *e, const char **text) {
  if (e->message_state == 0) {
    const char *msg = nullptr;
    size_t msg_len = 0;
    if (log_index_message(e->line, &msg, &msg_len) != 0) {
      e->message_state = -1;
    } else if (msg_len > LOG_MSG_SIZE - 1) {
      e->message_state = -2;
    } else {
      char unescaped[LOG_MSG_SIZE];
      log_unescape_message(msg, msg_len, unescaped, sizeof(unescaped));
      auto *texts = &const_cast<log_index_map *>(map)->texts;
      texts->emplace_back(unescaped);
      e->message = texts->back().c_str();
      e->message_state = 1;
    }
  }
  if (e->message_state == -1) diag(0, "[error] index file str(%s) is error\n", e->line);
  if (e->message_state == -2) diag(0, "copy print_str failed, ret:%d\n", -22);
  if (e->message_state != 1) return -22;
  *text = e->message;
  return 0;
}

size_t log_index_map_lines(const log_index_map *map) { return map != nullptr ? map->lines : 0; }

void log_index_map_forget(void) {
  for (auto &m : g_maps) m.reset();
  g_next = 0;
}

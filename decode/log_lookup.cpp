// Index texts read once per decode into maps from an item's key to the
// first matching line. The lines are taken exactly as the line reader takes
// them (a 1024-byte buffer: a line of up to 1023 characters is whole, a
// longer one is skipped whole, a NUL ends the text of its line), so every
// item finds the line a scan of the text from its first line would find.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "base/diag.h"
#include "base/result.h"
#include "cli/cli_msg.h"
#include "decode/log_item.h"
#include "decode/log_plan.h"
#include "decode/log_run.h"
#include "vellumc/vellumc.h"

namespace {

// (file id, number) -> entry number, open addressing with linear probing;
// kept at most half full, so a probe ends after a slot or two.
class flat_table {
 public:
  // The entry of key, or -1.
  int64_t find(uint32_t key) const {
    if (slots_.empty()) return -1;
    for (size_t i = home(key);; i = (i + 1) & mask_) {
      const slot &s = slots_[i];
      if (s.value == 0) return -1;
      if (s.key == key) return static_cast<int64_t>(s.value) - 1;
    }
  }
  void prefetch(uint32_t key) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[home(key)]);
  }
  // Adds key unless present; false when it was.
  bool insert(uint32_t key, uint32_t entry) {
    if ((used_ + 1) * 2 > slots_.size()) grow();
    for (size_t i = home(key);; i = (i + 1) & mask_) {
      slot &s = slots_[i];
      if (s.value == 0) {
        s = {key, entry + 1};
        used_++;
        return true;
      }
      if (s.key == key) return false;
    }
  }

 private:
  struct slot {
    uint32_t key;
    uint32_t value;  // entry + 1; 0 empty
  };
  size_t home(uint32_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_); }
  void grow() {
    std::vector<slot> old = std::move(slots_);
    size_t bits = old.empty() ? 10 : 64 - shift_ + 1;
    slots_.assign(size_t{1} << bits, slot{0, 0});
    mask_ = slots_.size() - 1;
    shift_ = 64 - static_cast<unsigned>(bits);
    used_ = 0;
    for (const slot &s : old) {
      if (s.value != 0) insert(s.key, s.value - 1);
    }
  }
  std::vector<slot> slots_;
  size_t mask_ = 0;
  unsigned shift_ = 64;
  size_t used_ = 0;
};

}  // namespace

struct log_index_map {
  std::string path;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  size_t lines = 0;
  std::deque<std::string> texts;  // the kept lines and messages (stable addresses)
  std::vector<log_plan_ptr> plans;
  std::vector<log_index_entry> entries;
  flat_table normal;
  flat_table oper;
};

namespace {

constexpr size_t kLineChars = LOG_INDEX_LINE_SIZE - 1;  // what one read of the buffer takes

uint32_t key_of(uint16_t file_id, uint16_t n) { return static_cast<uint32_t>(file_id) << 16 | n; }

// From the file's start whatever the descriptor's position: the run's own
// texts are read through the descriptor they were written with.
bool read_all(int fd, std::string *out) {
  char buf[65536];
  off_t at = 0;
  for (;;) {
    ssize_t n = pread(fd, buf, sizeof(buf), at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out->append(buf, static_cast<size_t>(n));
    at += n;
  }
}

// The index text at path: the run's own temporary texts through their
// descriptors (their names are gone), any other by its path, never
// through a planted link. A new descriptor, or -1.
int open_index_text(const log_run *run, const char *path) {
  if (run->ap_index_tmp_fd >= 0 && strcmp(path, run->ap_index_tmp_path) == 0) {
    return fcntl(run->ap_index_tmp_fd, F_DUPFD_CLOEXEC, 0);
  }
  if (run->imu_index_tmp_fd >= 0 && strcmp(path, run->imu_index_tmp_path) == 0) {
    return fcntl(run->imu_index_tmp_fd, F_DUPFD_CLOEXEC, 0);
  }
  return open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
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
    auto next = static_cast<uint32_t>(map->entries.size());
    bool new_normal = map->normal.insert(key_of(fid, lnum), next);
    bool new_oper = is_oper && map->oper.insert(key_of(fid, oper), next);
    if (!new_normal && !new_oper) return;  // a later line of keys already had
    map->texts.emplace_back(line, len);
    map->texts.back().append(16, '\0');  // room for copies of the name in pieces
    map->entries.push_back({map->texts.back().c_str(), static_cast<size_t>(strchr(line, ':') - line), lnum, 0,
                            nullptr, nullptr});
  });
  return map;
}

}  // namespace

// Here, where the maps it holds are known.
log_run::log_run() = default;
log_run::~log_run() { log_remove_index_files(this); }

const log_index_map *log_index_map_get(struct log_run *run, const char *path) {
  if (run == nullptr || path == nullptr) return nullptr;
  int fd = open_index_text(run, path);
  if (fd < 0) return nullptr;
  struct stat sb;
  if (fstat(fd, &sb) != 0) {
    close(fd);
    return nullptr;
  }
  for (const auto &m : run->index_maps) {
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
  size_t slot = run->next_map;
  for (size_t i = 0; i < LOG_RUN_INDEX_MAPS; i++) {
    if (run->index_maps[i] != nullptr && run->index_maps[i]->path == path) slot = i;
  }
  if (slot == run->next_map) run->next_map = (run->next_map + 1) % LOG_RUN_INDEX_MAPS;
  run->index_maps[slot] = std::move(map);
  return run->index_maps[slot].get();
}

log_index_entry *log_index_map_entry(const log_index_map *map, bool oper, uint16_t file_id, uint16_t lookup) {
  if (map == nullptr) return nullptr;
  auto *m = const_cast<log_index_map *>(map);
  int64_t at = (oper ? m->oper : m->normal).find(key_of(file_id, lookup));
  return at >= 0 ? &m->entries[static_cast<size_t>(at)] : nullptr;
}

int log_index_entry_prepare(const log_index_map *map, log_index_entry *e) {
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
      // The plan keeps "[name:" too, the start of the item's source position.
      char head[LOG_INDEX_NAME_MAX + 2];
      size_t name_len = e->name_len <= LOG_INDEX_NAME_MAX ? e->name_len : 0;
      head[0] = '[';
      memcpy(head + 1, e->line, name_len);
      head[1 + name_len] = ':';
      log_plan_ptr plan = log_plan_make(unescaped, head, name_len + 2);
      if (plan == nullptr) return RES_EINVAL;
      auto *m = const_cast<log_index_map *>(map);
      m->texts.emplace_back(unescaped);
      e->message = m->texts.back().c_str();
      e->plan = plan.get();
      m->plans.push_back(std::move(plan));
      e->message_state = 1;
    }
  }
  return e->message_state == 1 ? 0 : -22;
}

int log_index_entry_message(const log_index_map *map, log_index_entry *e, const char **text) {
  log_index_entry_prepare(map, e);
  if (e->message_state == -1) diag(0, "[error] index file str(%s) is error\n", e->line);
  if (e->message_state == -2) diag(0, "copy print_str failed, ret:%d\n", -22);
  if (e->message_state != 1) return RES_EINVAL;
  *text = e->message;
  return 0;
}

void log_index_map_prefetch(const log_index_map *map, bool oper, uint16_t file_id, uint16_t lookup, int stage) {
  if (map == nullptr) return;
  const flat_table &t = oper ? map->oper : map->normal;
  uint32_t key = key_of(file_id, lookup);
  if (stage == 0) {
    t.prefetch(key);
    return;
  }
  int64_t at = t.find(key);
  if (at < 0) return;
  const log_index_entry &e = map->entries[static_cast<size_t>(at)];
  if (stage == 1) {
    __builtin_prefetch(&e);
  } else if (e.plan != nullptr) {
    __builtin_prefetch(e.plan);
    __builtin_prefetch(reinterpret_cast<const char *>(e.plan) + 64);
  }
}

size_t log_index_map_lines(const log_index_map *map) { return map != nullptr ? map->lines : 0; }

void log_index_map_forget(struct log_run *run) {
  for (auto &m : run->index_maps) m.reset();
  run->next_map = 0;
}

// A run's hold on a root: the exclusive lock on the root directory for the
// whole read-modify-write, the state parsed once, saved once when something
// changed it, and the journal kept open.
//
// Several programs may work on one root at the same time (parallel test
// runs, corvexsim beside corvexcli-sim): the lock serialises them, and a
// state file is only ever replaced whole (unique temporary file, rename).
#include <errno.h>
#include <fcntl.h>
#include <json-c/json.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "sim/fw_util.h"
#include "sim/sim.h"
#include "sim/sim_parse.h"

namespace {

struct run_hold {
  std::string root;
  int dir_fd = -1;  // the locked root directory
  dev_t dev = 0;
  ino_t ino = 0;
  int depth = 0;
  bool loaded = false;
  bool changed = false;
  json_object *state = nullptr;
  int journal_fd = -1;
  // Drives not read yet, and the state text they are read from.
  std::string text;
  std::vector<sim_lazy_array> lazy;
};

// One root is held at a time; the progress thread never sends requests,
// but the lock keeps a second thread from seeing a half-made hold.
std::recursive_mutex g_lock;
run_hold g_run;

constexpr size_t kTailChunk = 16384;
constexpr char kSeqHead[] = "{\"seq\":";

// The seq of the last request line of the journal, 0 when there is none.
// Only the tail is read: runs that change nothing leave the state file as
// it is, so the journal is where the newest number lives.
int64_t journal_last_seq(int dir_fd) {
  int fd = openat(dir_fd, SIM_JOURNAL_FILE, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat sb;
  int64_t seq = 0;
  if (fstat(fd, &sb) == 0 && sb.st_size > 0) {
    off_t size = sb.st_size;
    size_t want = kTailChunk;
    std::string buf;
    for (;;) {
      size_t n = static_cast<size_t>(size) < want ? static_cast<size_t>(size) : want;
      buf.resize(n);
      if (pread(fd, buf.data(), n, size - static_cast<off_t>(n)) != static_cast<ssize_t>(n)) break;
      // The last line that starts with the seq key (disk lines carry none).
      size_t pos = buf.size();
      bool found = false;
      while (pos > 0) {
        size_t nl = buf.rfind('\n', pos - 1);
        size_t start = nl == std::string::npos ? 0 : nl + 1;
        if (start < buf.size() && (nl != std::string::npos || n == static_cast<size_t>(size)) &&
            buf.compare(start, sizeof(kSeqHead) - 1, kSeqHead) == 0) {
          seq = strtoll(buf.c_str() + start + sizeof(kSeqHead) - 1, nullptr, 10);
          found = true;
          break;
        }
        if (nl == std::string::npos) break;
        pos = nl;
      }
      if (found || n == static_cast<size_t>(size)) break;
      want *= 4;
    }
  }
  close(fd);
  return seq;
}

void drop_lazy(void) {
  for (sim_lazy_array &a : g_run.lazy) json_object_put(a.array);
  g_run.lazy.clear();
  g_run.text.clear();
  g_run.text.shrink_to_fit();
}

void drop_state(void) {
  drop_lazy();
  json_object_put(g_run.state);
  g_run.state = nullptr;
  g_run.loaded = false;
  g_run.changed = false;
}

}  // namespace

int sim_run_enter(const char *root) {
  if (root == nullptr) return -1;
  g_lock.lock();
  struct stat sb;
  if (stat(root, &sb) != 0) {
    g_lock.unlock();
    return -1;
  }
  if (g_run.depth > 0) {
    if (sb.st_dev != g_run.dev || sb.st_ino != g_run.ino) {
      fprintf(stderr, "corvexsim: %s is not the root in use (%s)\n", root, g_run.root.c_str());
      g_lock.unlock();
      return -1;
    }
    ++g_run.depth;
    return 0;  // the mutex stays held as long as the hold
  }
  int fd = open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    g_lock.unlock();
    return -1;
  }
  int r;
  do {
    r = flock(fd, LOCK_EX);
  } while (r != 0 && errno == EINTR);
  if (r != 0 || fstat(fd, &sb) != 0) {
    close(fd);
    g_lock.unlock();
    return -1;
  }
  g_run.root = root;
  g_run.dir_fd = fd;
  g_run.dev = sb.st_dev;
  g_run.ino = sb.st_ino;
  g_run.depth = 1;
  drop_state();
  return 0;
}

namespace {

bool read_file(const std::string &path, std::string *out) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat sb;
  if (fstat(fd, &sb) == 0 && sb.st_size > 0) out->reserve(static_cast<size_t>(sb.st_size));
  char buf[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = read(fd, buf, sizeof(buf));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    out->append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return ok;
}

// Parses the state file once per hold; with lazy, the drives of the
// controllers are read only when a request needs them.
void load_state(bool lazy) {
  g_run.loaded = true;
  std::string p = g_run.root + "/" + SIM_STATE_FILE;
  json_object *st = nullptr;
  if (read_file(p, &g_run.text)) st = sim_parse_state(g_run.text, lazy ? &g_run.lazy : nullptr);
  if (g_run.lazy.empty()) {
    g_run.text.clear();
    g_run.text.shrink_to_fit();
  }
  if (st != nullptr) {
    int64_t seq = journal_last_seq(g_run.dir_fd);
    if (seq > fw_int(st, "seq", 0)) json_object_object_add(st, "seq", json_object_new_int64(seq));
  }
  g_run.state = st;
}

void fill_all(void) {
  for (sim_lazy_array &a : g_run.lazy) sim_lazy_read(&a, g_run.text, 0, a.spans.size());
  drop_lazy();
}

}  // namespace

json_object *sim_run_state(void) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  if (g_run.depth == 0) return nullptr;
  if (!g_run.loaded) load_state(false);
  fill_all();
  return g_run.state;
}

json_object *sim_run_state_partial(void) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  if (g_run.depth == 0) return nullptr;
  if (!g_run.loaded) load_state(true);
  return g_run.state;
}

void sim_run_fill(json_object *array, size_t first, size_t n) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  for (sim_lazy_array &a : g_run.lazy) {
    if (a.array == array) sim_lazy_read(&a, g_run.text, first, n);
  }
}

bool sim_run_unread(json_object *array, size_t i, const char **text, size_t *len) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  for (const sim_lazy_array &a : g_run.lazy) {
    if (a.array != array) continue;
    if (i >= a.spans.size() || a.spans[i].second == 0) return false;
    *text = g_run.text.data() + a.spans[i].first;
    *len = a.spans[i].second;
    return true;
  }
  return false;
}

void sim_run_fill_all(void) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  fill_all();
}

void sim_run_changed(void) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  if (g_run.depth > 0 && g_run.state != nullptr) g_run.changed = true;
}

int sim_run_save(void) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  if (g_run.depth == 0 || !g_run.changed) return 0;
  fill_all();  // a state is saved whole
  json_object *st = json_object_get(g_run.state);
  int r = sim_state_save(g_run.root.c_str(), st);
  json_object_put(st);
  return r;
}

namespace {

// The state of a program's last hold, left unfreed at its end.
json_object *g_kept = nullptr;

int leave(bool keep) {
  if (g_run.depth == 0) return -1;
  int r = 0;
  if (g_run.depth == 1) {
    r = sim_run_save();
    if (keep) {
      json_object_put(g_kept);
      g_kept = g_run.state;
      g_run.state = nullptr;
    }
    drop_state();
    if (g_run.journal_fd >= 0) close(g_run.journal_fd);
    g_run.journal_fd = -1;
    close(g_run.dir_fd);  // releases the lock
    g_run.dir_fd = -1;
    g_run.root.clear();
  }
  --g_run.depth;
  g_lock.unlock();
  return r;
}

}  // namespace

int sim_run_leave(void) { return leave(false); }

// Freeing a parsed state object by object costs about what parsing it did:
// a program that ends anyway keeps it.
int sim_run_finish(void) { return leave(true); }

void sim_run_replace_state(const char *root, json_object *state) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  struct stat sb;
  if (g_run.depth == 0 || root == nullptr || stat(root, &sb) != 0 || sb.st_dev != g_run.dev ||
      sb.st_ino != g_run.ino) {
    return;
  }
  if (state != g_run.state) {
    drop_lazy();
    json_object_put(g_run.state);
    g_run.state = json_object_get(state);
  }
  g_run.loaded = true;
  g_run.changed = false;
}

void sim_run_discard(void) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  if (g_run.depth > 0) drop_state();
}

int sim_run_journal_fd(void) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  if (g_run.depth == 0) return -1;
  if (g_run.journal_fd < 0) {
    g_run.journal_fd = openat(g_run.dir_fd, SIM_JOURNAL_FILE, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  }
  return g_run.journal_fd;
}

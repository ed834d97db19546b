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

#include "sim/sim.h"
#include "sim/sim_fw.h"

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

void drop_state(void) {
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

json_object *sim_run_state(void) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  if (g_run.depth == 0) return nullptr;
  if (!g_run.loaded) {
    g_run.loaded = true;
    std::string p = g_run.root + "/" + SIM_STATE_FILE;
    json_object *st = json_object_from_file(p.c_str());
    if (st != nullptr && !json_object_is_type(st, json_type_object)) {
      json_object_put(st);
      st = nullptr;
    }
    if (st != nullptr) {
      int64_t seq = journal_last_seq(g_run.dir_fd);
      if (seq > fw_int(st, "seq", 0)) json_object_object_add(st, "seq", json_object_new_int64(seq));
    }
    g_run.state = st;
  }
  return g_run.state;
}

void sim_run_changed(void) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  if (g_run.depth > 0 && g_run.state != nullptr) g_run.changed = true;
}

int sim_run_save(void) {
  std::lock_guard<std::recursive_mutex> guard(g_lock);
  if (g_run.depth == 0 || !g_run.changed) return 0;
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

// Preloaded into a program under test (LD_PRELOAD): right after the first
// read that returns data from the file at CORVEX_SWAP_PATH, the file at
// CORVEX_SWAP_WITH is renamed over that path, once. So a program that opens
// the path again for its next read gets the other file, and one that reads
// through the descriptor it opened first does not. Every read entry point a
// build may call is covered (plain, positioned, fortified).
// The fortified headers would define read() inline here: this file defines
// the real entry points instead.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>

namespace {

std::atomic<bool> swapped{false};

bool names_path(int fd, const char *path) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  ssize_t n = readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  return strcmp(target, path) == 0;
}

void after_read(int fd, ssize_t got) {
  if (got <= 0 || swapped.load()) return;
  const int saved = errno;
  const char *path = getenv("CORVEX_SWAP_PATH");
  const char *with = getenv("CORVEX_SWAP_WITH");
  if (path != nullptr && with != nullptr && names_path(fd, path) && !swapped.exchange(true)) {
    if (rename(with, path) != 0) dprintf(2, "swap_on_read: rename %s: %s\n", with, strerror(errno));
  }
  errno = saved;
}

template <class Fn>
Fn next(const char *name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t read(int fd, void *buf, size_t n) {
  static auto real = next<ssize_t (*)(int, void *, size_t)>("read");
  ssize_t got = real(fd, buf, n);
  after_read(fd, got);
  return got;
}

ssize_t pread(int fd, void *buf, size_t n, off_t off) {
  static auto real = next<ssize_t (*)(int, void *, size_t, off_t)>("pread");
  ssize_t got = real(fd, buf, n, off);
  after_read(fd, got);
  return got;
}

ssize_t pread64(int fd, void *buf, size_t n, off_t off) {
  static auto real = next<ssize_t (*)(int, void *, size_t, off_t)>("pread64");
  ssize_t got = real(fd, buf, n, off);
  after_read(fd, got);
  return got;
}

ssize_t __read_chk(int fd, void *buf, size_t n, size_t buflen) {
  static auto real = next<ssize_t (*)(int, void *, size_t, size_t)>("__read_chk");
  ssize_t got = real(fd, buf, n, buflen);
  after_read(fd, got);
  return got;
}

ssize_t __pread_chk(int fd, void *buf, size_t n, off_t off, size_t buflen) {
  static auto real = next<ssize_t (*)(int, void *, size_t, off_t, size_t)>("__pread_chk");
  ssize_t got = real(fd, buf, n, off, buflen);
  after_read(fd, got);
  return got;
}

ssize_t __pread64_chk(int fd, void *buf, size_t n, off_t off, size_t buflen) {
  static auto real = next<ssize_t (*)(int, void *, size_t, off_t, size_t)>("__pread64_chk");
  ssize_t got = real(fd, buf, n, off, buflen);
  after_read(fd, got);
  return got;
}

}  // extern "C"

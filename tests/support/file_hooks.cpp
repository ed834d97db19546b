// Preloaded into a program under test (LD_PRELOAD, file_hooks.h): makes the
// races and deaths of file handling certain instead of rare.
// CORVEX_HOOK_SWAP_NAME, CORVEX_HOOK_SWAP_TARGET: right after a file of
// that name has been renamed into place (rename or renameat), a symbolic
// link to the target is renamed over it, once, as another process could.
// CORVEX_SWAP_PATH, CORVEX_SWAP_WITH: right after the first read that
// returns data from the file at that path, the other file is renamed over
// it, once. So a program that opens the path again for its next read gets
// the other file, and one that reads through the descriptor it opened
// first does not. Every read entry point a build may call is covered
// (plain, positioned, fortified).
// CORVEX_CUT_PATH, CORVEX_CUT_TO=N: right after the first read that
// returns data from the file at that path, the file is cut to N bytes,
// once, as its owner could while the program works on it.
// CORVEX_HOOK_HOLD_READS_OF=PATH: a read of the file at that path (a
// descriptor naming it, or fread on a stream on such a descriptor) waits
// for ever, as a read of /proc/kmsg waits for the kernel; only SIGKILL ends
// it. An empty file so held shows a program that reads past a file's size.
// The C library's own reads inside stdio cannot be caught: fread is held at
// its entry, a stream without a descriptor only at the reads it makes.
// CORVEX_HOOK_KILL_AT_GZREAD=N: the N-th gzread kills the process.
// CORVEX_HOOK_NO_TMPFILE=1: an open with O_TMPFILE fails with EOPNOTSUPP,
// as on a file system without unnamed files.
// The fortified headers would define read() inline here: this file defines
// the real entry points instead.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <string>

namespace {

std::atomic<bool> swapped{false};
std::atomic<bool> read_swapped{false};
std::atomic<bool> read_cut{false};
std::atomic<long> gzreads{0};

using renameat_fn = int (*)(int, const char *, int, const char *);
using rename_fn = int (*)(const char *, const char *);
using gzread_fn = int (*)(void *, void *, unsigned);

template <class F>
F next(const char *name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

const char *base_of(const char *path) {
  const char *slash = strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

void maybe_swap(int dir_fd, const char *new_path) {
  const char *name = getenv("CORVEX_HOOK_SWAP_NAME");
  const char *target = getenv("CORVEX_HOOK_SWAP_TARGET");
  if (name == nullptr || target == nullptr || strcmp(base_of(new_path), name) != 0) return;
  if (swapped.exchange(true)) return;
  std::string link = std::string(new_path) + ".hook-link";
  if (symlinkat(target, dir_fd, link.c_str()) != 0) return;
  next<renameat_fn>("renameat")(dir_fd, link.c_str(), dir_fd, new_path);
}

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
  if (got <= 0 || (read_swapped.load() && read_cut.load())) return;
  const int saved = errno;
  const char *path = getenv("CORVEX_SWAP_PATH");
  const char *with = getenv("CORVEX_SWAP_WITH");
  if (path != nullptr && with != nullptr && names_path(fd, path) && !read_swapped.exchange(true)) {
    if (next<rename_fn>("rename")(with, path) != 0) {
      dprintf(2, "file_hooks: rename %s: %s\n", with, strerror(errno));
    }
  }
  const char *cut = getenv("CORVEX_CUT_PATH");
  const char *to = getenv("CORVEX_CUT_TO");
  if (cut != nullptr && to != nullptr && names_path(fd, cut) && !read_cut.exchange(true)) {
    if (truncate(cut, atoll(to)) != 0) dprintf(2, "file_hooks: truncate %s: %s\n", cut, strerror(errno));
  }
  errno = saved;
}

// A read of the held file never returns.
void maybe_hold(int fd) {
  const char *path = getenv("CORVEX_HOOK_HOLD_READS_OF");
  if (path == nullptr || fd < 0 || !names_path(fd, path)) return;
  for (;;) sleep(3600);
}

// One read entry point: the hold, the real one, then the swap.
template <class... Args>
ssize_t read_hooked(ssize_t (*real)(int, Args...), int fd, Args... args) {
  maybe_hold(fd);
  ssize_t got = real(fd, args...);
  after_read(fd, got);
  return got;
}

}  // namespace

extern "C" int renameat(int old_dir, const char *old_path, int new_dir, const char *new_path) {
  int r = next<renameat_fn>("renameat")(old_dir, old_path, new_dir, new_path);
  if (r == 0) maybe_swap(new_dir, new_path);
  return r;
}

extern "C" int rename(const char *old_path, const char *new_path) {
  int r = next<rename_fn>("rename")(old_path, new_path);
  if (r == 0) maybe_swap(AT_FDCWD, new_path);
  return r;
}

extern "C" int gzread(void *file, void *buf, unsigned len) {
  const char *at = getenv("CORVEX_HOOK_KILL_AT_GZREAD");
  if (at != nullptr && gzreads.fetch_add(1) + 1 == atol(at)) raise(SIGKILL);
  return next<gzread_fn>("gzread")(file, buf, len);
}

extern "C" {

// openat and its 64-bit name: whichever the build's headers pick.
int openat(int dir_fd, const char *path, int flags, ...) {
  static auto real = next<int (*)(int, const char *, int, ...)>("openat");
  const char *no_tmpfile = getenv("CORVEX_HOOK_NO_TMPFILE");
  if ((flags & O_TMPFILE) == O_TMPFILE && no_tmpfile != nullptr && strcmp(no_tmpfile, "1") == 0) {
    errno = EOPNOTSUPP;
    return -1;
  }
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(ap, mode_t) : 0;
  va_end(ap);
  return real(dir_fd, path, flags, mode);
}

int openat64(int dir_fd, const char *path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(ap, mode_t) : 0;
  va_end(ap);
  return openat(dir_fd, path, flags, mode);
}

ssize_t read(int fd, void *buf, size_t n) {
  static auto real = next<ssize_t (*)(int, void *, size_t)>("read");
  return read_hooked(real, fd, buf, n);
}

ssize_t pread(int fd, void *buf, size_t n, off_t off) {
  static auto real = next<ssize_t (*)(int, void *, size_t, off_t)>("pread");
  return read_hooked(real, fd, buf, n, off);
}

ssize_t pread64(int fd, void *buf, size_t n, off_t off) {
  static auto real = next<ssize_t (*)(int, void *, size_t, off_t)>("pread64");
  return read_hooked(real, fd, buf, n, off);
}

ssize_t __read_chk(int fd, void *buf, size_t n, size_t buflen) {
  static auto real = next<ssize_t (*)(int, void *, size_t, size_t)>("__read_chk");
  return read_hooked(real, fd, buf, n, buflen);
}

ssize_t __pread_chk(int fd, void *buf, size_t n, off_t off, size_t buflen) {
  static auto real = next<ssize_t (*)(int, void *, size_t, off_t, size_t)>("__pread_chk");
  return read_hooked(real, fd, buf, n, off, buflen);
}

ssize_t __pread64_chk(int fd, void *buf, size_t n, off_t off, size_t buflen) {
  static auto real = next<ssize_t (*)(int, void *, size_t, off_t, size_t)>("__pread64_chk");
  return read_hooked(real, fd, buf, n, off, buflen);
}

size_t fread(void *buf, size_t size, size_t n, FILE *fp) {
  static auto real = next<size_t (*)(void *, size_t, size_t, FILE *)>("fread");
  maybe_hold(fileno(fp));
  return real(buf, size, n, fp);
}

size_t __fread_chk(void *buf, size_t buflen, size_t size, size_t n, FILE *fp) {
  static auto real = next<size_t (*)(void *, size_t, size_t, size_t, FILE *)>("__fread_chk");
  maybe_hold(fileno(fp));
  return real(buf, buflen, size, n, fp);
}

}  // extern "C"

// Preloaded into a program under test (LD_PRELOAD, file_hooks.h): makes the
// races and deaths of file handling certain instead of rare.
// CORVEX_HOOK_SWAP_NAME, CORVEX_HOOK_SWAP_TARGET: right after a file of
// that name has been renamed into place (rename or renameat), a symbolic
// link to the target is renamed over it, once, as another process could.
// CORVEX_HOOK_KILL_AT_GZREAD=N: the N-th gzread kills the process.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <string>

namespace {

std::atomic<bool> swapped{false};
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

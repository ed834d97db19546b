// Programs started while a guard lives run with file_hooks.cpp preloaded,
// which makes the races and deaths of file handling certain.
#ifndef CORVEX_TESTS_SUPPORT_FILE_HOOKS_H
#define CORVEX_TESTS_SUPPORT_FILE_HOOKS_H

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/preload.h"

namespace support {

// With the hooks' settings (file_hooks.cpp).
class file_hooks : public preloaded {
 public:
  explicit file_hooks(const settings &given) : preloaded(CORVEX_FILE_HOOKS_LIB, given) {}

 protected:
  // The hooks compare a path with the names of open descriptors, which are
  // resolved: the path must exist.
  static std::string resolved(const std::string &path) {
    char real[PATH_MAX];
    return realpath(path.c_str(), real) != nullptr ? real : path;
  }
};

// The file `with` renamed over `path` right after the first read from
// `path` returns data: the race of a user who replaces an input file while
// the program works on it.
class swap_on_first_read : public file_hooks {
 public:
  // path must exist (resolved).
  swap_on_first_read(const std::string &path, const std::string &with)
      : file_hooks({{"CORVEX_SWAP_PATH", resolved(path)}, {"CORVEX_SWAP_WITH", with}}) {}
};

// The file at path cut to size bytes right after the first read from it
// returns data: the race of a user who shortens an input file while the
// program works on it.
class cut_on_first_read : public file_hooks {
 public:
  // path must exist (resolved).
  cut_on_first_read(const std::string &path, long long size)
      : file_hooks({{"CORVEX_CUT_PATH", resolved(path)}, {"CORVEX_CUT_TO", std::to_string(size)}}) {}
};

// Every read of the file at path waits until the program is killed, as a
// read of /proc/kmsg waits for the kernel: held on an empty file, a program
// that reads past a file's size hangs instead of ending at once.
class hold_reads_of : public file_hooks {
 public:
  // path must exist (resolved).
  explicit hold_reads_of(const std::string &path)
      : file_hooks({{"CORVEX_HOOK_HOLD_READS_OF", resolved(path)}}) {}
};

// "/proc/kmsg" when this process may open it and it is what the hold
// imitates, a regular file of size 0 whose reads wait for the kernel; else
// "". It is only opened here, never read: a read takes the messages away.
inline std::string openable_kmsg() {
  int fd = open("/proc/kmsg", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "";
  struct stat st;
  const bool waits = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0;
  close(fd);
  return waits ? "/proc/kmsg" : "";
}

}  // namespace support

#endif

// Programs started while a guard lives run with file_hooks.cpp preloaded,
// which makes the races and deaths of file handling certain.
#ifndef CORVEX_TESTS_SUPPORT_FILE_HOOKS_H
#define CORVEX_TESTS_SUPPORT_FILE_HOOKS_H

#include <limits.h>
#include <stdlib.h>

#include <string>

#include "tests/support/preload.h"

namespace support {

// With the hooks' settings (file_hooks.cpp).
class file_hooks : public preloaded {
 public:
  explicit file_hooks(const settings &given) : preloaded(CORVEX_FILE_HOOKS_LIB, given) {}
};

// The file `with` renamed over `path` right after the first read from
// `path` returns data: the race of a user who replaces an input file while
// the program works on it.
class swap_on_first_read : public file_hooks {
 public:
  // path must exist: the hook compares it with the names of open
  // descriptors, which are resolved.
  swap_on_first_read(const std::string &path, const std::string &with)
      : file_hooks({{"CORVEX_SWAP_PATH", resolved(path)}, {"CORVEX_SWAP_WITH", with}}) {}

 private:
  static std::string resolved(const std::string &path) {
    char real[PATH_MAX];
    return realpath(path.c_str(), real) != nullptr ? real : path;
  }
};

}  // namespace support

#endif

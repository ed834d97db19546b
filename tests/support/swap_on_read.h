// A program started while this guard lives has the file `with` renamed over
// `path` right after its first read from `path` returns data
// (swap_on_read.cpp, preloaded): the race of a user who replaces an input
// file while the program works on it, made certain.
#ifndef CORVEX_TESTS_SUPPORT_SWAP_ON_READ_H
#define CORVEX_TESTS_SUPPORT_SWAP_ON_READ_H

#include <limits.h>
#include <stdlib.h>

#include <string>
#include <vector>

namespace support {

class swap_on_first_read {
 public:
  // path must exist: the preload compares it with the names of open
  // descriptors, which are resolved.
  swap_on_first_read(const std::string &path, const std::string &with) {
    char real[PATH_MAX];
    const std::string resolved = realpath(path.c_str(), real) != nullptr ? real : path;
    const char *asan = getenv("ASAN_OPTIONS");
    // The preloaded library comes before the sanitizer runtime.
    const std::string asan_options = (asan != nullptr ? std::string(asan) + ":" : "") + "verify_asan_link_order=0";
    set("LD_PRELOAD", CORVEX_SWAP_ON_READ_LIB);
    set("ASAN_OPTIONS", asan_options);
    set("CORVEX_SWAP_PATH", resolved);
    set("CORVEX_SWAP_WITH", with);
  }
  ~swap_on_first_read() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->was_set) {
        setenv(it->name.c_str(), it->value.c_str(), 1);
      } else {
        unsetenv(it->name.c_str());
      }
    }
  }
  swap_on_first_read(const swap_on_first_read &) = delete;
  swap_on_first_read &operator=(const swap_on_first_read &) = delete;

 private:
  struct saved {
    std::string name;
    bool was_set;
    std::string value;
  };
  void set(const char *name, const std::string &value) {
    const char *old = getenv(name);
    saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
    setenv(name, value.c_str(), 1);
  }
  std::vector<saved> saved_;
};

}  // namespace support

#endif

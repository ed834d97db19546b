// Programs started while a guard lives run with a library of the tests
// preloaded (LD_PRELOAD) and its settings in their environment; the old
// environment comes back when the guard goes.
#ifndef CORVEX_TESTS_SUPPORT_PRELOAD_H
#define CORVEX_TESTS_SUPPORT_PRELOAD_H

#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

namespace support {

class preloaded {
 public:
  // {"CORVEX_HOOK_SWAP_NAME", "ap.bin"}, ...
  using settings = std::vector<std::pair<std::string, std::string>>;
  preloaded(const char *lib, const settings &given) {
    set("LD_PRELOAD", lib);
    // The preloaded library comes before the sanitizer runtime.
    const char *asan = getenv("ASAN_OPTIONS");
    set("ASAN_OPTIONS", (asan != nullptr ? std::string(asan) + ":" : std::string()) + "verify_asan_link_order=0");
    for (const auto &s : given) set(s.first, s.second);
  }
  ~preloaded() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->was_set) {
        setenv(it->name.c_str(), it->value.c_str(), 1);
      } else {
        unsetenv(it->name.c_str());
      }
    }
  }
  preloaded(const preloaded &) = delete;
  preloaded &operator=(const preloaded &) = delete;

 private:
  struct saved {
    std::string name;
    bool was_set;
    std::string value;
  };
  void set(const std::string &name, const std::string &value) {
    const char *old = getenv(name.c_str());
    saved_.push_back({name, old != nullptr, old != nullptr ? old : ""});
    setenv(name.c_str(), value.c_str(), 1);
  }
  std::vector<saved> saved_;
};

}  // namespace support

#endif

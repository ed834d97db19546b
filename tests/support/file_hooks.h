// Programs started while a guard lives run with file_hooks.cpp preloaded
// and its settings in their environment.
#ifndef CORVEX_TESTS_SUPPORT_FILE_HOOKS_H
#define CORVEX_TESTS_SUPPORT_FILE_HOOKS_H

#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

namespace support {

class file_hooks {
 public:
  // {"CORVEX_HOOK_SWAP_NAME", "ap.bin"}, ...
  using settings = std::vector<std::pair<std::string, std::string>>;
  explicit file_hooks(settings given) : settings_(std::move(given)) {
    settings_.emplace_back("LD_PRELOAD", CORVEX_FILE_HOOKS_LIB);
    // The preloaded library comes before the sanitizer runtime.
    const char *asan = getenv("ASAN_OPTIONS");
    settings_.emplace_back("ASAN_OPTIONS",
                           (asan != nullptr ? std::string(asan) + ":" : std::string()) + "verify_asan_link_order=0");
    for (const auto &s : settings_) {
      const char *old = getenv(s.first.c_str());
      saved_.push_back({s.first, old != nullptr, old != nullptr ? old : ""});
      setenv(s.first.c_str(), s.second.c_str(), 1);
    }
  }
  ~file_hooks() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->set) {
        setenv(it->name.c_str(), it->value.c_str(), 1);
      } else {
        unsetenv(it->name.c_str());
      }
    }
  }
  file_hooks(const file_hooks &) = delete;
  file_hooks &operator=(const file_hooks &) = delete;

 private:
  struct saved {
    std::string name;
    bool set;
    std::string value;
  };
  settings settings_;
  std::vector<saved> saved_;
};

}  // namespace support

#endif

// A program started while this guard lives reads a wall clock that steps
// back one second at every time() (clock_back.cpp, preloaded).
#ifndef CORVEX_TESTS_SUPPORT_CLOCK_BACK_H
#define CORVEX_TESTS_SUPPORT_CLOCK_BACK_H

#include <stdlib.h>

#include <string>

namespace support {

class clock_stepping_back {
 public:
  clock_stepping_back() {
    save("LD_PRELOAD", &preload_);
    save("ASAN_OPTIONS", &asan_);
    setenv("LD_PRELOAD", CORVEX_CLOCK_BACK_LIB, 1);
    // The preloaded library comes before the sanitizer runtime.
    std::string asan = asan_.set ? asan_.value + ":" : "";
    setenv("ASAN_OPTIONS", (asan + "verify_asan_link_order=0").c_str(), 1);
  }
  ~clock_stepping_back() {
    restore("LD_PRELOAD", preload_);
    restore("ASAN_OPTIONS", asan_);
  }
  clock_stepping_back(const clock_stepping_back &) = delete;
  clock_stepping_back &operator=(const clock_stepping_back &) = delete;

 private:
  struct saved {
    bool set = false;
    std::string value;
  };
  static void save(const char *name, saved *s) {
    const char *v = getenv(name);
    s->set = v != nullptr;
    if (v != nullptr) s->value = v;
  }
  static void restore(const char *name, const saved &s) {
    if (s.set) {
      setenv(name, s.value.c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  saved preload_, asan_;
};

}  // namespace support

#endif

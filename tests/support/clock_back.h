// A program started while this guard lives reads a wall clock that steps
// back one second at every time() (clock_back.cpp, preloaded).
#ifndef CORVEX_TESTS_SUPPORT_CLOCK_BACK_H
#define CORVEX_TESTS_SUPPORT_CLOCK_BACK_H

#include "tests/support/preload.h"

namespace support {

class clock_stepping_back : public preloaded {
 public:
  clock_stepping_back() : preloaded(CORVEX_CLOCK_BACK_LIB, {}) {}
};

}  // namespace support

#endif

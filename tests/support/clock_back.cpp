// Preloaded into a program under test (LD_PRELOAD): time() steps back one
// second at every reading, from the wall clock at its first reading. So two
// readings of one run never agree, and the later one is always the earlier
// time.
#include <time.h>

#include <atomic>

namespace {
std::atomic<long> readings{0};
std::atomic<time_t> first{0};
}  // namespace

extern "C" time_t time(time_t *out) {
  if (first.load() == 0) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    time_t expected = 0;
    first.compare_exchange_strong(expected, ts.tv_sec);
  }
  const time_t now = first.load() - readings.fetch_add(1);
  if (out != nullptr) *out = now;
  return now;
}

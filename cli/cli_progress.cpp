#include "cli/cli_progress.h"

#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <time.h>

#include <atomic>

#include "base/diag.h"
#include "cli/cli_util.h"

namespace {

constexpr const char *LINE_ERASER =
    "                                                                 \r";

// The percent and the wake flag are shared with the display thread and
// guarded by state_lock; the rest is touched by the command's thread only.
std::atomic<int> running{0};
pthread_mutex_t state_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t state_cond;
bool wake = false;
double percent = 0.0;
pthread_t display_thread;
bool started = false;

// A wake-up is a flag as well as a signal, so one sent before the thread
// waits (a stop right after the start) is not lost.
void *prompt_info_thread(void *) {
  // A notice: in JSON mode the line stays off the document's stream.
  FILE *const out = notice_stream();
  unsigned dots = 0;
  for (;;) {
    struct timespec deadline;
    if (clock_gettime(CLOCK_MONOTONIC, &deadline) != 0) break;
    deadline.tv_sec += 1;
    if (pthread_mutex_lock(&state_lock) != 0) break;
    int rc = 0;
    while (!wake && rc == 0) rc = pthread_cond_timedwait(&state_cond, &state_lock, &deadline);
    bool woken = wake;
    wake = false;
    double shown = percent;
    if (pthread_mutex_unlock(&state_lock) != 0) break;

    fputs(LINE_ERASER, out);
    fprintf(out, "Upgrading (%.2f%%), Please wait and do not stop the process ", shown);
    if (woken) {
      dots = 0;
    } else {
      for (unsigned i = 0; i < dots % 5 + 1; i++) fputc('.', out);
      dots++;
    }
    fputc('\r', out);
    fflush(out);
    if (running.load() != 1) break;
  }
  fputs(LINE_ERASER, out);
  fflush(out);
  return nullptr;
}

// Under the lock: percent, wake-up flag and signal.
int post(bool set_percent, double value) {
  int ret = pthread_mutex_lock(&state_lock);
  if (ret != 0) {
    diag(0, "set progress mutex lock failed,ret:%d!\n", ret);
    return ret;
  }
  if (set_percent) percent = value;
  if (started) {
    wake = true;
    ret = pthread_cond_signal(&state_cond);
    if (ret != 0) diag(0, "set progress conditon signal failed,ret:%d!\n", ret);
  }
  pthread_mutex_unlock(&state_lock);
  return ret;
}

}  // namespace

int progress_start(void) {
  if (started) return EBUSY;
  pthread_condattr_t attr;
  int ret = pthread_condattr_init(&attr);
  if (ret == 0) {
    ret = pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    if (ret == 0) ret = pthread_cond_init(&state_cond, &attr);
    pthread_condattr_destroy(&attr);
  }
  if (ret != 0) {
    diag(0, "condition init failed,ret:%d!\n", ret);
    return ret;
  }
  pthread_mutex_lock(&state_lock);
  wake = false;
  pthread_mutex_unlock(&state_lock);
  running.store(1);
  ret = pthread_create(&display_thread, nullptr, prompt_info_thread, nullptr);
  if (ret != 0) {
    diag(0, "prompt_info_thread create failed, ret:%d!\n", ret);
    running.store(0);
    pthread_cond_destroy(&state_cond);
    return ret;
  }
  started = true;
  return 0;
}

int progress_set(double fraction) { return post(true, fraction * 100.0); }

int progress_set_from_file(FILE *fp, uint32_t total) {
  if (fp == nullptr || total == 0) return -22;
  off_t pos = ftello(fp);
  if (pos < 0) return -22;
  return progress_set(static_cast<double>(pos) / static_cast<double>(total));
}

void progress_stop(void) {
  if (!started) return;
  running.store(0);
  post(false, 0.0);
  pthread_join(display_thread, nullptr);
  pthread_cond_destroy(&state_cond);
  started = false;
}

double progress_percent(void) {
  pthread_mutex_lock(&state_lock);
  double shown = percent;
  pthread_mutex_unlock(&state_lock);
  return shown;
}

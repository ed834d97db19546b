#include "cli/cli_msg.h"

#include <stdarg.h>
#include <unistd.h>

void cli_msg_set_json(int on) { notice_set_json(on); }

FILE *cli_msg_stream(void) { return notice_stream(); }

void cli_msg(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  vfprintf(notice_stream(), format, ap);
  va_end(ap);
}

cli_help_guard::cli_help_guard(int json_mode) {
  if (json_mode == 0) return;
  // Every help routine prints to standard output: its descriptor is pointed
  // at standard error meanwhile.
  fflush(stdout);
  saved_ = dup(STDOUT_FILENO);
  if (saved_ >= 0 && dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    close(saved_);
    saved_ = -1;
  }
}

cli_help_guard::~cli_help_guard() {
  if (saved_ < 0) return;
  fflush(stdout);
  dup2(saved_, STDOUT_FILENO);
  close(saved_);
}

// The tool's own notices (operation log, output files, registration,
// prompts), on the notice stream of base/diag.h.
#ifndef CORVEX_CLI_MSG_H
#define CORVEX_CLI_MSG_H

#include <stdio.h>

#include "base/diag.h"

void cli_msg_set_json(int on);
FILE *cli_msg_stream(void);
void cli_msg(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Help and usage text printed after a refusal: in JSON mode it goes to
// standard error for the lifetime of this guard, so that standard output
// stays one document; text mode is left alone.
class cli_help_guard {
 public:
  explicit cli_help_guard(int json_mode);
  ~cli_help_guard();
  cli_help_guard(const cli_help_guard &) = delete;
  cli_help_guard &operator=(const cli_help_guard &) = delete;

 private:
  int saved_ = -1;
};

#endif

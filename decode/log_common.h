// Small helpers shared by the log readers.
#ifndef CORVEX_DECODE_LOG_COMMON_H
#define CORVEX_DECODE_LOG_COMMON_H

#include <stdio.h>
#include <string.h>

#include <memory>

#include "cli/cli_msg.h"

struct log_file_closer {
  void operator()(FILE *fp) const { fclose(fp); }
};
// A stream closed when it goes out of scope.
using log_file_ptr = std::unique_ptr<FILE, log_file_closer>;

// The file-name part of a path.
inline const char *log_file_name_of(const char *path) {
  const char *slash = strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

// The rule of 55 "-" between decoded files, on the notice stream so that a
// JSON document on standard output stays whole.
inline void log_print_rule(void) { cli_msg("%s\n", "-------------------------------------------------------"); }

#endif

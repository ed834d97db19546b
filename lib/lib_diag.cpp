/*
 * Prints printf-style diagnostics to standard output only when the utility debug level exceeds the
 * given threshold.
 */
#include "lib/lib_diag.h"

#include <stdarg.h>
#include <stdio.h>

#include "cli/cli_util.h"

int lib_diag_level(void) { return util_get_debug_level(); }

void lib_diag(int above, const char *format, ...) {
  if (lib_diag_level() <= above) return;
  va_list ap;
  va_start(ap, format);
  vprintf(format, ap);
  va_end(ap);
}

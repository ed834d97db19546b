#include "lib/lib_diag.h"

#include <stdarg.h>
#include <stdio.h>

int lib_diag_level(void) { return 0; }

void lib_diag(int above, const char *format, ...) {
  if (lib_diag_level() <= above) return;
  va_list ap;
  va_start(ap, format);
  vprintf(format, ap);
  va_end(ap);
}

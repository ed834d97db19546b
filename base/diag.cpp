/*
 * Keeps the JSON switch and the diagnostic level in file-local state that diag() and
 * notice_stream() read on each call.
 */
#include "base/diag.h"

#include <stdarg.h>

namespace {

bool g_json = false;
int32_t g_level = 0;

}  // namespace

void notice_set_json(int on) { g_json = on != 0; }

FILE *notice_stream(void) { return g_json ? stderr : stdout; }

int32_t diag_level(void) { return g_level; }

void diag_set_level(int32_t level) { g_level = level; }

void diag(int32_t level, const char *format, ...) {
  // A call prints only when the set level is strictly above its own: at the default 0 nothing
  // prints, and at level 1 only diag(0, ...) prints.
  if (g_level <= level) return;
  va_list ap;
  va_start(ap, format);
  vfprintf(notice_stream(), format, ap);
  va_end(ap);
}

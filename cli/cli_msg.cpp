#include "cli/cli_msg.h"

#include <stdarg.h>

namespace {
bool g_json = false;
}

void cli_msg_set_json(int on) { g_json = on != 0; }

FILE *cli_msg_stream(void) { return g_json ? stderr : stdout; }

void cli_msg(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  vfprintf(cli_msg_stream(), format, ap);
  va_end(ap);
}

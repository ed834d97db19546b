// The tool's notice stream and its internal diagnostics, for every layer.
//
// Notices (operation log, output files, registration, prompts) and
// diagnostics go to standard output, but to standard error while JSON mode
// is on, so that standard output then carries nothing but the document.
// Diagnostics are printed only while the diagnostic level is above the
// level they name; it stays 0 unless a caller raises it.
#ifndef CORVEX_BASE_DIAG_H
#define CORVEX_BASE_DIAG_H

#include <stdint.h>
#include <stdio.h>

void notice_set_json(int on);
FILE *notice_stream(void);

int32_t diag_level(void);
void diag_set_level(int32_t level);

// One diagnostic line (the format carries its own newline).
void diag(int32_t level, const char *format, ...) __attribute__((format(printf, 2, 3)));

#endif

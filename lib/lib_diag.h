// Internal diagnostics of the access layer, shown only above a diagnostic
// level (the level stays 0 unless a caller raises it).
#ifndef CORVEX_LIB_LIB_DIAG_H
#define CORVEX_LIB_LIB_DIAG_H

int lib_diag_level(void);
void lib_diag(int above, const char *format, ...) __attribute__((format(printf, 2, 3)));

#endif

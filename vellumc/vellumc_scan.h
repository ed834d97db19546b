// Formatted input (section of vellumc.h).
// Every %s, %c and %[ conversion takes, after its destination pointer, the
// destination's size in elements as an unsigned int. No format attributes:
// the compiler's scanf checks do not know those size arguments.
#ifndef VELLUMC_SCAN_H
#define VELLUMC_SCAN_H

int sscanf_s(const char *buffer, const char *format, ...);
int vsscanf_s(const char *buffer, const char *format, va_list args);
int scanf_s(const char *format, ...);
int vscanf_s(const char *format, va_list args);
int fscanf_s(FILE *stream, const char *format, ...);
int vfscanf_s(FILE *stream, const char *format, va_list args);

int swscanf_s(const wchar_t *buffer, const wchar_t *format, ...);
int vswscanf_s(const wchar_t *buffer, const wchar_t *format, va_list args);
int wscanf_s(const wchar_t *format, ...);
int vwscanf_s(const wchar_t *format, va_list args);
int fwscanf_s(FILE *stream, const wchar_t *format, ...);
int vfwscanf_s(FILE *stream, const wchar_t *format, va_list args);

#endif

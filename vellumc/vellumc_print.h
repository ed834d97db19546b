// Formatted output (section of vellumc.h).
#ifndef VELLUMC_PRINT_H
#define VELLUMC_PRINT_H

// Each routine returns the number of elements written (terminator not
// counted) or -1, and leaves a terminated string in dest whenever dest and
// dest_size are usable (dest_size 1 to VELLUMC_MAX_BYTES, or
// VELLUMC_MAX_WIDE for the wide forms). After a failure dest is the empty
// string, except that snprintf_s with count below dest_size keeps the first
// count characters of a text that did not fit. The clipped forms cut a long
// text at dest_size - 1 characters and return that length.
// The format language is printf's without n, a and A, with the sizes I,
// I32, I64, w, q, Z, N and the conversions C and S.

int sprintf_s(char *dest, size_t dest_size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int vsprintf_s(char *dest, size_t dest_size, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));
int snprintf_s(char *dest, size_t dest_size, size_t count, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
int vsnprintf_s(char *dest, size_t dest_size, size_t count, const char *format, va_list args)
    __attribute__((format(printf, 4, 0)));
int snprintf_clipped(char *dest, size_t dest_size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int vsnprintf_clipped(char *dest, size_t dest_size, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));
int swprintf_s(wchar_t *dest, size_t dest_size, const wchar_t *format, ...);
int vswprintf_s(wchar_t *dest, size_t dest_size, const wchar_t *format, va_list args);

#endif

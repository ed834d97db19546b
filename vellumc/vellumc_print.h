// Formatted output (section of vellumc.h).
#ifndef VELLUMC_PRINT_H
#define VELLUMC_PRINT_H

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

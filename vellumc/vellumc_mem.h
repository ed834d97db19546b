// Memory and string routines (section of vellumc.h).
#ifndef VELLUMC_MEM_H
#define VELLUMC_MEM_H

int memcpy_s(void *dest, size_t dest_size, const void *src, size_t count);
int memmove_s(void *dest, size_t dest_size, const void *src, size_t count);
int memset_s(void *dest, size_t dest_size, int value, size_t count);
int wmemcpy_s(wchar_t *dest, size_t dest_size, const wchar_t *src, size_t count);
int wmemmove_s(wchar_t *dest, size_t dest_size, const wchar_t *src, size_t count);
int memcpy_inline_checked(void *dest, size_t dest_size, const void *src, size_t count);
int memcpy_inline(void *dest, size_t dest_size, const void *src, size_t count);
int memset_inline_checked(void *dest, size_t dest_size, int value, size_t count);
int memset_inline(void *dest, size_t dest_size, int value, size_t count);
const char *vellumc_version(uint16_t *ver_number);

// A string routine returns VELLUMC_OK, or an error code with VELLUMC_CLEARED added when dest was
// emptied. A bad dest_size or a null dest returns the plain code and leaves dest untouched.
int strcpy_s(char *dest, size_t dest_size, const char *src);
int strncpy_s(char *dest, size_t dest_size, const char *src, size_t count);
int strcat_s(char *dest, size_t dest_size, const char *src);
int strncat_s(char *dest, size_t dest_size, const char *src, size_t count);
// A null str continues from *context. When no token is left, the routine returns null and leaves
// *context on the terminator.
char *strtok_s(char *str, const char *delimiters, char **context);
// Returns null for a null buffer, a bad size or a failed read. Otherwise it strips every trailing
// '\n' and '\r' from the line.
char *gets_s(char *buffer, size_t dest_size);
// The wide forms follow the same rules as the narrow ones, but with a limit of VELLUMC_MAX_WIDE
// elements.
int wcscpy_s(wchar_t *dest, size_t dest_size, const wchar_t *src);
int wcsncpy_s(wchar_t *dest, size_t dest_size, const wchar_t *src, size_t count);
int wcscat_s(wchar_t *dest, size_t dest_size, const wchar_t *src);
int wcsncat_s(wchar_t *dest, size_t dest_size, const wchar_t *src, size_t count);
wchar_t *wcstok_s(wchar_t *str, const wchar_t *delimiters, wchar_t **context);

#endif

// Temporary formatted output over the C library until the engine lands.
#include "vellumc/vellumc.h"

#include <string.h>

namespace {

// Accepts sizes 1 to limit: size 0 wraps to the largest size_t and fails, size 1 gives 0 < limit.
bool usable(size_t size, size_t limit) { return size - 1 < limit; }

// -2: did not fit (cut text kept), -1: other failure.
int core(char *dest, size_t dest_size, const char *format, va_list args) {
  // vsnprintf returns the length the whole text needs, so with dest_size 4 and "hello" it gives 5,
  // keeps "hel" and the next test returns -2.
  int n = vsnprintf(dest, dest_size, format, args);
  if (n < 0) {
    dest[0] = '\0';
    return -1;
  }
  if (static_cast<size_t>(n) >= dest_size) return -2;
  return n;
}

}  // namespace

int vsprintf_s(char *dest, size_t dest_size, const char *format, va_list args) {
  if (format == nullptr || dest == nullptr) {
    // The empty string is written only where dest exists and its size passed the range check.
    if (dest != nullptr && usable(dest_size, VELLUMC_MAX_BYTES)) dest[0] = '\0';
    return -1;
  }
  if (!usable(dest_size, VELLUMC_MAX_BYTES)) return -1;
  int r = core(dest, dest_size, format, args);
  if (r < 0) {
    dest[0] = '\0';
    return -1;
  }
  return r;
}

int vsnprintf_s(char *dest, size_t dest_size, size_t count, const char *format, va_list args) {
  if (format == nullptr || dest == nullptr) {
    if (dest != nullptr && usable(dest_size, VELLUMC_MAX_BYTES)) dest[0] = '\0';
    return -1;
  }
  if (!usable(dest_size, VELLUMC_MAX_BYTES)) return -1;
  if (count > 0x7ffffffeUL) {
    dest[0] = '\0';
    return -1;
  }
  // A count below dest_size caps the output at count characters by giving core count + 1 elements;
  // a cut returns -1 with the cut text still in dest, e.g. count 3 and "hello" leave "hel".
  if (count < dest_size) {
    int r = core(dest, count + 1, format, args);
    if (r == -2) return -1;
    if (r < 0) dest[0] = '\0';
    return r;
  }
  // With count at or above dest_size the whole buffer is used, and any cut clears dest and returns
  // -1.
  int r = core(dest, dest_size, format, args);
  if (r < 0) {
    dest[0] = '\0';
    return -1;
  }
  return r;
}

int vsnprintf_clipped(char *dest, size_t dest_size, const char *format, va_list args) {
  if (format == nullptr || dest == nullptr) {
    if (dest != nullptr && usable(dest_size, VELLUMC_MAX_BYTES)) dest[0] = '\0';
    return -1;
  }
  if (!usable(dest_size, VELLUMC_MAX_BYTES)) return -1;
  int r = core(dest, dest_size, format, args);
  // A cut reports the characters kept: dest_size 4 and "hello" return 3 with "hel" stored.
  if (r == -2) return static_cast<int>(dest_size - 1);
  if (r < 0) dest[0] = '\0';
  return r;
}

int vswprintf_s(wchar_t *dest, size_t dest_size, const wchar_t *format, va_list args) {
  if (format == nullptr || dest == nullptr) {
    if (dest != nullptr && usable(dest_size, VELLUMC_MAX_WIDE)) dest[0] = L'\0';
    return -1;
  }
  if (!usable(dest_size, VELLUMC_MAX_WIDE)) return -1;
  // vswprintf returns a negative value both when the text does not fit and on other failures, so
  // each case leaves the empty string and returns -1.
  int n = vswprintf(dest, dest_size, format, args);
  if (n < 0) {
    dest[0] = L'\0';
    return -1;
  }
  return n;
}

int sprintf_s(char *dest, size_t dest_size, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = vsprintf_s(dest, dest_size, format, ap);
  va_end(ap);
  return r;
}

int snprintf_s(char *dest, size_t dest_size, size_t count, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = vsnprintf_s(dest, dest_size, count, format, ap);
  va_end(ap);
  return r;
}

int snprintf_clipped(char *dest, size_t dest_size, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = vsnprintf_clipped(dest, dest_size, format, ap);
  va_end(ap);
  return r;
}

int swprintf_s(wchar_t *dest, size_t dest_size, const wchar_t *format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = vswprintf_s(dest, dest_size, format, ap);
  va_end(ap);
  return r;
}

// Bounded formatted output: argument checks and outcomes around the engine.
#include "vellumc/print_engine.h"

namespace {

// A count above this limit is refused, and dest is emptied.
constexpr size_t kMaxCount = 0x7ffffffe;

// Size within 1 to limit.
inline bool usable(size_t size, size_t limit) { return size - 1 < limit; }

// Common first steps: NULL arguments and unusable sizes. Returns false when
// the call must fail; dest is then emptied when it can be used.
template <class C>
bool arguments_usable(C *dest, size_t dest_size, const C *format, size_t limit) {
  // dest is emptied only when it is set and its size is in range, since only then is its first
  // element known to exist.
  if (format == nullptr || dest == nullptr) {
    if (dest != nullptr && usable(dest_size, limit)) dest[0] = 0;
    return false;
  }
  return usable(dest_size, limit);
}

}  // namespace

int vsprintf_s(char *dest, size_t dest_size, const char *format, va_list args) {
  if (!arguments_usable(dest, dest_size, format, VELLUMC_MAX_BYTES)) return -1;
  // vsnprintf_core returns -2 when the text was cut, with the last element of dest as terminator,
  // and -1 for other failures.
  int r = vsnprintf_core(dest, dest_size, format, args);
  if (r < 0) {
    dest[0] = '\0';  // never a cut text
    return -1;
  }
  return r;
}

int vsnprintf_s(char *dest, size_t dest_size, size_t count, const char *format, va_list args) {
  if (!arguments_usable(dest, dest_size, format, VELLUMC_MAX_BYTES)) return -1;
  if (count > kMaxCount) {
    dest[0] = '\0';
    return -1;
  }
  // The engine gets count + 1 elements, so at most count characters plus a terminator: dest_size
  // 10, count 3 and "hello" leave "hel", and the call returns -1.
  if (count < dest_size) {
    int r = vsnprintf_core(dest, count + 1, format, args);
    if (r == -2) return -1;  // the first count characters stay
    if (r < 0) dest[0] = '\0';
    return r;
  }
  // With count at or above dest_size, a cut text is a failure and dest is emptied.
  int r = vsnprintf_core(dest, dest_size, format, args);
  if (r < 0) {
    dest[0] = '\0';
    return -1;
  }
  return r;
}

int vsnprintf_clipped(char *dest, size_t dest_size, const char *format, va_list args) {
  if (!arguments_usable(dest, dest_size, format, VELLUMC_MAX_BYTES)) return -1;
  int r = vsnprintf_core(dest, dest_size, format, args);
  // A cut is not a failure here: dest_size 4 and "hello" keep "hel" and return 3, the count of
  // characters kept.
  if (r == -2) return static_cast<int>(dest_size - 1);
  if (r < 0) dest[0] = '\0';
  return r;
}

// Sizes are checked in wide elements against VELLUMC_MAX_WIDE.
int vswprintf_s(wchar_t *dest, size_t dest_size, const wchar_t *format, va_list args) {
  if (!arguments_usable(dest, dest_size, format, VELLUMC_MAX_WIDE)) return -1;
  int r = vswprintf_core(dest, dest_size, format, args);
  if (r < 0) {
    dest[0] = L'\0';
    return -1;
  }
  return r;
}

// Each variadic form starts the list, hands it to its v form and ends it, returning that form's
// result.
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

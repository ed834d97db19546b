// Temporary memory routines over the C library until the real ones land.
#include "vellumc/vellumc.h"

#include <string.h>

// Sizes are unsigned, so a dest_size of 0 wraps to the largest value and is refused with the
// others above the limit: the usable range is 1 to VELLUMC_MAX_BYTES. Overlapping ranges are
// copied as by memmove.
int memcpy_s(void *dest, size_t dest_size, const void *src, size_t count) {
  if (dest_size - 1 >= VELLUMC_MAX_BYTES) return VELLUMC_ERANGE;
  if (dest == nullptr) return VELLUMC_EINVAL;
  if (src == nullptr) {
    memset(dest, 0, dest_size);
    return VELLUMC_EINVAL_CLEARED;
  }
  if (count > dest_size) {
    memset(dest, 0, dest_size);
    return VELLUMC_ERANGE_CLEARED;
  }
  if (count == 0 || dest == src) return VELLUMC_OK;
  memmove(dest, src, count);
  return VELLUMC_OK;
}

// A dest_size of 0 with a count of 0 passes here and stores nothing.
int memset_s(void *dest, size_t dest_size, int value, size_t count) {
  if (dest != nullptr && dest_size <= VELLUMC_MAX_BYTES && count <= dest_size) {
    memset(dest, value, count);
    return VELLUMC_OK;
  }
  if (dest_size - 1 >= VELLUMC_MAX_BYTES) return VELLUMC_ERANGE;
  if (dest == nullptr) return VELLUMC_EINVAL;
  // The whole of dest, not just count bytes, takes the value when count is larger than dest_size.
  memset(dest, value, dest_size);
  return VELLUMC_ERANGE_CLEARED;
}

int strcpy_s(char *dest, size_t dest_size, const char *src) {
  if (dest_size - 1 >= VELLUMC_MAX_BYTES) return VELLUMC_ERANGE;
  if (dest == nullptr) return VELLUMC_EINVAL;
  if (src == nullptr) {
    dest[0] = '\0';
    return VELLUMC_EINVAL_CLEARED;
  }
  // The scan stops at dest_size, so n equal to dest_size means no terminator fits: dest_size 4
  // refuses "abcd" but copies "abc" as 4 bytes.
  size_t n = strnlen(src, dest_size);
  if (n >= dest_size) {
    dest[0] = '\0';
    return VELLUMC_ERANGE_CLEARED;
  }
  memmove(dest, src, n + 1);
  return VELLUMC_OK;
}

int strncpy_s(char *dest, size_t dest_size, const char *src, size_t count) {
  if (dest_size - 1 >= VELLUMC_MAX_BYTES) return VELLUMC_ERANGE;
  if (dest == nullptr) return VELLUMC_EINVAL;
  if (src == nullptr) {
    dest[0] = '\0';
    return VELLUMC_EINVAL_CLEARED;
  }
  // The length is bounded by count, while dest must hold n plus a terminator: count 10, dest_size
  // 4 and "ab" give "ab".
  size_t n = strnlen(src, count);
  if (n >= dest_size) {
    dest[0] = '\0';
    return VELLUMC_ERANGE_CLEARED;
  }
  memmove(dest, src, n);
  dest[n] = '\0';
  return VELLUMC_OK;
}

int strcat_s(char *dest, size_t dest_size, const char *src) {
  if (dest_size - 1 >= VELLUMC_MAX_BYTES) return VELLUMC_ERANGE;
  if (dest == nullptr) return VELLUMC_EINVAL;
  // A dest with no terminator within dest_size is reported like a NULL src.
  size_t d = strnlen(dest, dest_size);
  if (src == nullptr || d == dest_size) {
    dest[0] = '\0';
    return VELLUMC_EINVAL_CLEARED;
  }
  size_t n = strlen(src);
  // The result needs d + n + 1 bytes: dest_size 8, d 3 and n 4 fit.
  if (d + n >= dest_size) {
    dest[0] = '\0';
    return VELLUMC_ERANGE_CLEARED;
  }
  memmove(dest + d, src, n + 1);
  return VELLUMC_OK;
}

char *strtok_s(char *str, const char *delimiters, char **context) {
  return strtok_r(str, delimiters, context);
}

// Checks shared by the routines of the library; not part of its interface.
#ifndef VELLUMC_INTERNAL_H
#define VELLUMC_INTERNAL_H

#include <stddef.h>
#include <stdint.h>

namespace vellumc_detail {

// A size is usable when it lies in 1..limit; 0 wraps round and fails too.
constexpr bool size_ok(size_t size, size_t limit) { return size - 1 <= limit - 1; }

inline uintptr_t addr(const void *p) { return reinterpret_cast<uintptr_t>(p); }

// The windows of n bytes at a and at b overlap, one starting strictly inside
// the other. Equal starts are each caller's own case. Compared as integers so
// that pointers into different objects may be compared.
inline bool overlap(const void *a, const void *b, size_t n) {
  uintptr_t x = addr(a), y = addr(b);
  return (x > y && x - y < n) || (y > x && y - x < n);
}

}  // namespace vellumc_detail

#endif

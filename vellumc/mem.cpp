// Bounded memory routines: copy, move and fill with a destination size.
#include <string.h>

#include <array>
#include <utility>

#include "vellumc/internal.h"
#include "vellumc/vellumc.h"

using vellumc_detail::addr;
using vellumc_detail::overlap;
using vellumc_detail::size_ok;

namespace {

constexpr size_t kInlineCopyMax = 64;
constexpr size_t kInlineFillMax = 32;

bool disjoint(const void *dest, const void *src, size_t count) {
  return dest != src && !overlap(dest, src, count);
}

// The immediate copy: both pointers set, count in 1..dest_size, no overlap.
// The size limit is tested by the callers that want it.
bool copy_ready(void *dest, size_t dest_size, const void *src, size_t count) {
  return dest != nullptr && src != nullptr && count != 0 && count <= dest_size &&
         disjoint(dest, src, count);
}

// Result of a copy or move that could not go ahead at once, in the order
// callers see; a move never gets past the count test.
int copy_failure(void *dest, size_t dest_size, const void *src, size_t count) {
  if (!size_ok(dest_size, VELLUMC_MAX_BYTES)) return VELLUMC_ERANGE;
  if (dest == nullptr) return VELLUMC_EINVAL;
  if (src == nullptr) {
    memset(dest, 0, dest_size);
    return VELLUMC_EINVAL_CLEARED;
  }
  if (count > dest_size) {
    memset(dest, 0, dest_size);
    return VELLUMC_ERANGE_CLEARED;
  }
  if (count != 0 && dest != src) {
    memset(dest, 0, dest_size);
    return VELLUMC_EOVERLAP_CLEARED;
  }
  return VELLUMC_OK;
}

// Small copies between 8-byte aligned blocks: one fixed size per entry, so
// each entry moves exactly its own count of bytes.
using fixed_copy_fn = void (*)(void *, const void *);

template <size_t N>
void copy_fixed(void *dest, const void *src) {
  __builtin_memcpy(dest, src, N);
}

template <size_t... I>
constexpr std::array<fixed_copy_fn, sizeof...(I) + 1> make_copy_table(std::index_sequence<I...>) {
  return {nullptr, &copy_fixed<I + 1>...};
}

constexpr auto kCopyTable = make_copy_table(std::make_index_sequence<kInlineCopyMax>{});

void copy_small(void *dest, const void *src, size_t count) {
  if (count > kInlineCopyMax) {
    memcpy(dest, src, count);
    return;
  }
  if (((addr(dest) | addr(src)) & 7) == 0) {
    kCopyTable[count](dest, src);
    return;
  }
  auto *d = static_cast<unsigned char *>(dest);
  const auto *s = static_cast<const unsigned char *>(src);
  for (size_t i = 0; i < count; ++i) d[i] = s[i];
}

// Small fills: whole words only as far as they fit in count, then the tail
// byte by byte, so nothing past count is stored.
void fill_small(void *dest, int value, size_t count) {
  if (count > kInlineFillMax) {
    memset(dest, value, count);
    return;
  }
  auto *d = static_cast<unsigned char *>(dest);
  auto byte = static_cast<unsigned char>(value);
  size_t i = 0;
  if ((addr(dest) & 7) == 0 && (byte == 0 || byte == 0xff)) {
    uint64_t word = byte == 0 ? 0 : ~uint64_t{0};
    for (; i + 8 <= count; i += 8) __builtin_memcpy(d + i, &word, 8);
  }
  for (; i < count; ++i) d[i] = byte;
}

int fill_failure(void *dest, size_t dest_size, int value) {
  if (!size_ok(dest_size, VELLUMC_MAX_BYTES)) return VELLUMC_ERANGE;
  if (dest == nullptr) return VELLUMC_EINVAL;
  memset(dest, value, dest_size);
  return VELLUMC_ERANGE_CLEARED;
}

// The wide forms check sizes in elements, then defer to the byte routine.
template <int (*ByteRoutine)(void *, size_t, const void *, size_t)>
int wide_copy(wchar_t *dest, size_t dest_size, const wchar_t *src, size_t count) {
  if (!size_ok(dest_size, VELLUMC_MAX_WIDE)) return VELLUMC_ERANGE;
  if (count > dest_size) {
    if (dest == nullptr) return VELLUMC_ERANGE;
    memset(dest, 0, dest_size * sizeof(wchar_t));
    return VELLUMC_ERANGE_CLEARED;
  }
  return ByteRoutine(dest, dest_size * sizeof(wchar_t), src, count * sizeof(wchar_t));
}

}  // namespace

int memcpy_s(void *dest, size_t dest_size, const void *src, size_t count) {
  if (dest_size <= VELLUMC_MAX_BYTES && copy_ready(dest, dest_size, src, count)) {
    memcpy(dest, src, count);
    return VELLUMC_OK;
  }
  return copy_failure(dest, dest_size, src, count);
}

int memmove_s(void *dest, size_t dest_size, const void *src, size_t count) {
  if (size_ok(dest_size, VELLUMC_MAX_BYTES) && dest != nullptr && src != nullptr &&
      count <= dest_size) {
    if (count != 0 && dest != src) memmove(dest, src, count);
    return VELLUMC_OK;
  }
  return copy_failure(dest, dest_size, src, count);
}

int memset_s(void *dest, size_t dest_size, int value, size_t count) {
  if (dest != nullptr && dest_size <= VELLUMC_MAX_BYTES && count <= dest_size) {
    memset(dest, value, count);
    return VELLUMC_OK;
  }
  return fill_failure(dest, dest_size, value);
}

int wmemcpy_s(wchar_t *dest, size_t dest_size, const wchar_t *src, size_t count) {
  return wide_copy<memcpy_s>(dest, dest_size, src, count);
}

int wmemmove_s(wchar_t *dest, size_t dest_size, const wchar_t *src, size_t count) {
  return wide_copy<memmove_s>(dest, dest_size, src, count);
}

int memcpy_inline_checked(void *dest, size_t dest_size, const void *src, size_t count) {
  if (dest_size <= VELLUMC_MAX_BYTES && copy_ready(dest, dest_size, src, count)) {
    copy_small(dest, src, count);
    return VELLUMC_OK;
  }
  return copy_failure(dest, dest_size, src, count);
}

// As memcpy_inline_checked, but trusts a size above the limit when the copy
// itself is sound.
int memcpy_inline(void *dest, size_t dest_size, const void *src, size_t count) {
  if (copy_ready(dest, dest_size, src, count)) {
    copy_small(dest, src, count);
    return VELLUMC_OK;
  }
  return copy_failure(dest, dest_size, src, count);
}

int memset_inline_checked(void *dest, size_t dest_size, int value, size_t count) {
  if (dest != nullptr && dest_size <= VELLUMC_MAX_BYTES && count <= dest_size) {
    fill_small(dest, value, count);
    return VELLUMC_OK;
  }
  return fill_failure(dest, dest_size, value);
}

int memset_inline(void *dest, size_t dest_size, int value, size_t count) {
  if (dest != nullptr && count <= dest_size) {
    fill_small(dest, value, count);
    return VELLUMC_OK;
  }
  return fill_failure(dest, dest_size, value);
}

const char *vellumc_version(uint16_t *ver_number) {
  if (ver_number != nullptr) *ver_number = 0x050B;
  return "Tavrel Vellum C 5.11";
}

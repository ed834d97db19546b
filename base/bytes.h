// Fields of byte buffers: big- and little-endian numbers of 16, 32 and 64
// bits read from any address (no alignment needed), and bit fields of a word.
#ifndef CORVEX_BASE_BYTES_H
#define CORVEX_BASE_BYTES_H

#include <stdint.h>

inline uint16_t bytes_be16(const uint8_t *p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t bytes_be32(const uint8_t *p) {
  return static_cast<uint32_t>(bytes_be16(p)) << 16 | bytes_be16(p + 2);
}
inline uint64_t bytes_be64(const uint8_t *p) {
  return static_cast<uint64_t>(bytes_be32(p)) << 32 | bytes_be32(p + 4);
}

inline uint16_t bytes_le16(const uint8_t *p) { return static_cast<uint16_t>(p[1] << 8 | p[0]); }
inline uint32_t bytes_le32(const uint8_t *p) {
  return static_cast<uint32_t>(bytes_le16(p + 2)) << 16 | bytes_le16(p);
}
inline uint64_t bytes_le64(const uint8_t *p) {
  return static_cast<uint64_t>(bytes_le32(p + 4)) << 32 | bytes_le32(p);
}

// Bits lo to lo + width - 1 of v, width 1 to 32.
inline unsigned bit_field(uint64_t v, unsigned lo, unsigned width) {
  return static_cast<unsigned>((v >> lo) & ((uint64_t{1} << width) - 1));
}
// The same for width 1 to 63, for the %ll conversions.
inline unsigned long long bit_field_ll(uint64_t v, unsigned lo, unsigned width) {
  return (v >> lo) & ((uint64_t{1} << width) - 1);
}

#endif

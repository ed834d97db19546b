// The byte and bit helpers of the decoders and the SCSI pages against
// glibc's byte-order conversions and a bit-by-bit reference.
#include <endian.h>
#include <gtest/gtest.h>
#include <string.h>

#include <bitset>

#include "base/bytes.h"

namespace {

// Every unaligned start in the buffer is read by each helper and compared with glibc's
// conversions.
TEST(Bytes, ReadersAgreeWithGlibcAtEveryAlignment) {
  uint8_t buf[24];
  // 37 is odd, so the 24 bytes all differ; a reader that swapped, skipped or repeated a byte gets
  // a different value.
  for (unsigned i = 0; i < sizeof(buf); i++) buf[i] = static_cast<uint8_t>(0xF1 - 37 * i);
  for (unsigned at = 0; at + 8 <= sizeof(buf); at++) {
    const uint8_t *p = buf + at;
    uint16_t v16;
    uint32_t v32;
    uint64_t v64;
    // memcpy copies the bytes into native words without regard to alignment, and the glibc
    // conversions then give the reference values.
    memcpy(&v16, p, 2);
    memcpy(&v32, p, 4);
    memcpy(&v64, p, 8);
    EXPECT_EQ(bytes_be16(p), be16toh(v16)) << at;
    EXPECT_EQ(bytes_be32(p), be32toh(v32)) << at;
    EXPECT_EQ(bytes_be64(p), be64toh(v64)) << at;
    EXPECT_EQ(bytes_le16(p), le16toh(v16)) << at;
    EXPECT_EQ(bytes_le32(p), le32toh(v32)) << at;
    EXPECT_EQ(bytes_le64(p), le64toh(v64)) << at;
  }
  // High bytes stay unsigned: no sign is spread into the upper half.
  const uint8_t ff[8] = {0xFF, 0xFE, 0x80, 0x7F, 0x00, 0x01, 0x80, 0xFF};
  EXPECT_EQ(bytes_be16(ff), 0xFFFEu);
  EXPECT_EQ(bytes_be32(ff), 0xFFFE807Fu);
  EXPECT_EQ(bytes_be64(ff), 0xFFFE807F000180FFull);
  // Little-endian reverses the eight bytes, so 0xFF at both ends fills both the top and bottom
  // bytes.
  EXPECT_EQ(bytes_le64(ff), 0xFF8001007F80FEFFull);
}

TEST(Bytes, BitFieldsAgreeWithBitByBitReference) {
  const uint64_t words[] = {0, ~0ull, 0x8000000000000001ull, 0x0123456789ABCDEFull, 0xB0C0E03ull};
  for (uint64_t v : words) {
    std::bitset<64> b(v);
    for (unsigned lo = 0; lo < 64; lo++) {
      for (unsigned width = 1; lo + width <= 64 && width <= 63; width++) {
        unsigned long long want = 0;
        // The field is built from its top bit down; for 0xB0C0E03 with lo 0 and width 4, bits 0011
        // give 3.
        for (unsigned k = width; k > 0; k--) want = want << 1 | b[lo + k - 1];
        ASSERT_EQ(bit_field_ll(v, lo, width), want) << v << " " << lo << " " << width;
        // Only fields of at most 32 bits are compared against bit_field.
        if (width <= 32) {
          ASSERT_EQ(bit_field(v, lo, width), want) << v << " " << lo << " " << width;
        }
      }
    }
  }
}

}  // namespace

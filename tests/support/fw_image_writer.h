// Writer of controller firmware image files for the tests and the
// benchmark: a 1024-byte header (algorithm, target table, body and header
// digests through OpenSSL) and a body of targets, valid or broken on
// purpose. Offsets are written from this file's own table, never from the
// tool's records.
#ifndef CORVEX_TESTS_SUPPORT_FW_IMAGE_WRITER_H
#define CORVEX_TESTS_SUPPORT_FW_IMAGE_WRITER_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace fwimg {

using bytes = std::vector<uint8_t>;

// Header offsets.
constexpr size_t HEADER_LEN = 1024;
constexpr size_t ALGO_AT = 4;
constexpr size_t COUNT_AT = 24;
constexpr size_t BODY_DIGEST_AT = 32;
constexpr size_t TABLE_AT = 64;
constexpr size_t ENTRY_LEN = 64;
constexpr size_t HEADER_DIGEST_AT = 992;

struct target {
  uint32_t type = 0;
  bytes data;             // placed in the body in table order
  int64_t offset = -1;    // the entry's offset; -1: where the data lies
  int64_t size = -1;      // the entry's size; -1: the data's size
};

struct image {
  uint32_t algo = 0;  // 0 SHA-256, 1 SM3, others as written
  std::vector<target> targets;
  int64_t count = -1;            // the header's target count; -1: the table's
  bool bad_header_digest = false;
  bool bad_body_digest = false;
  size_t body_padding = 0;       // bytes after the targets' data

  // The file's bytes.
  bytes build() const;
};

// Digest of data with algorithm 0 (SHA-256) or 1 (SM3); empty for others.
bytes digest(uint32_t algo, const uint8_t *data, size_t len);
std::string hex(const bytes &b);

// Target data of a component: the version entry the simulated controller
// reads (16-byte version text, 20-byte build time), then size - 36 bytes of
// a pattern from seed.
bytes component(const std::string &version, const std::string &time, size_t size, uint8_t seed);
// size bytes of a pattern from seed.
bytes pattern(size_t size, uint8_t seed);

// CRC-32 MSB first, polynomial 0x04C11DB7, register from 0, no inversion,
// computed bit by bit.
uint32_t crc32_msb(const uint8_t *data, size_t len);

void write_file(const std::string &path, const bytes &data);

}  // namespace fwimg

#endif

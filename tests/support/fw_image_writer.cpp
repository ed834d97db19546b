/*
 * Builds controller firmware image files and the data that goes inside them. image::build lays out
 * a 1024-byte header and then each target's data in table order. It fills the unread header bytes
 * with a marked filler, writes the algorithm, count and table entries, and then digests the body.
 * The header digest comes last because it covers the body digest. pattern drives a seeded xorshift
 * generator, component stamps a version entry over such a pattern, and crc32_msb and write_file
 * serve tests that check or store the result.
 */
#include "tests/support/fw_image_writer.h"

#include <openssl/evp.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>

namespace fwimg {

namespace {

// Little-endian store at a fixed offset into an already sized buffer, unlike a streaming append.
void put32(bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

bytes digest(uint32_t algo, const uint8_t *data, size_t len) {
  const EVP_MD *md = algo == 0 ? EVP_sha256() : algo == 1 ? EVP_sm3() : nullptr;
  if (md == nullptr) return {};
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (EVP_Digest(data, len, out, &n, md, nullptr) != 1) return {};
  return bytes(out, out + n);
}

std::string hex(const bytes &b) {
  static const char d[] = "0123456789abcdef";
  std::string s;
  for (uint8_t c : b) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

bytes pattern(size_t size, uint8_t seed) {
  bytes b(size);
  // The seed is offset by one so that seed 0 still gives a nonzero state; a zero state would make
  // every xorshift step produce zero bytes.
  uint32_t x = 0x9e3779b9u * (seed + 1u);
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b[i] = static_cast<uint8_t>(x);
  }
  return b;
}

bytes component(const std::string &version, const std::string &time, size_t size, uint8_t seed) {
  bytes b = pattern(size, seed);
  // Bytes 0 to 35 are cleared first, so text shorter than its 16- or 20-byte field is NUL-padded
  // and longer text is cut.
  for (size_t i = 0; i < 36 && i < size; ++i) b[i] = 0;
  for (size_t i = 0; i < version.size() && i < 16 && i < size; ++i) b[i] = static_cast<uint8_t>(version[i]);
  for (size_t i = 0; i < time.size() && i < 20 && 16 + i < size; ++i) b[16 + i] = static_cast<uint8_t>(time[i]);
  return b;
}

bytes image::build() const {
  size_t body = body_padding;
  for (const target &t : targets) body += t.data.size();
  bytes f(HEADER_LEN + body, 0);
  if (f.size() < HEADER_LEN || f.data() == nullptr) return {};
  // Bytes the tool does not read, so a misplaced field shows.
  put32(f, 0, 0x46585643);  // "CVXF"
  // Filler bytes (0xA8 to 0xB7 at offsets 8 to 23, 0xEE at 28 to 31) sit where the tool reads
  // nothing, so a field read from the wrong place shows up as an odd value.
  for (size_t i = 8; i < 24; ++i) f[i] = static_cast<uint8_t>(0xA0 + i);
  for (size_t i = 28; i < 32; ++i) f[i] = 0xEE;
  put32(f, ALGO_AT, algo);
  put32(f, COUNT_AT, count >= 0 ? static_cast<uint32_t>(count) : static_cast<uint32_t>(targets.size()));
  size_t at = HEADER_LEN;
  for (size_t i = 0; i < targets.size(); ++i) {
    const target &t = targets[i];
    size_t e = TABLE_AT + i * ENTRY_LEN;
    // Only entries that end at or before the header digest are written: 64 + 64i + 64 <= 992
    // allows i from 0 to 13, so 14 entries. Data of later targets is still placed in the body.
    if (e + ENTRY_LEN <= HEADER_DIGEST_AT) {
      put32(f, e, t.type);
      put32(f, e + 4, static_cast<uint32_t>(t.offset >= 0 ? t.offset : static_cast<int64_t>(at)));
      put32(f, e + 8, static_cast<uint32_t>(t.size >= 0 ? t.size : static_cast<int64_t>(t.data.size())));
      for (size_t k = 12; k < ENTRY_LEN; ++k) f[e + k] = static_cast<uint8_t>(0x30 + i);
    }
    std::copy(t.data.begin(), t.data.end(), f.begin() + static_cast<std::ptrdiff_t>(at));
    at += t.data.size();
  }
  for (size_t i = 0; i < body_padding; ++i) f[at + i] = static_cast<uint8_t>(i * 7);
  // Any algo other than 0 or 1 is digested with SHA-256, while the header keeps the algo as
  // written.
  const uint32_t md_algo = algo <= 1 ? algo : 0;
  bytes bd = digest(md_algo, f.data() + HEADER_LEN, f.size() - HEADER_LEN);
  if (bad_body_digest) bd[5] ^= 0x01;
  std::copy(bd.begin(), bd.end(), f.begin() + BODY_DIGEST_AT);
  // The header digest covers bytes 0 to 991, which include the body digest just copied to offset
  // 32. The body digest must therefore be in place first.
  bytes hd = digest(md_algo, f.data(), HEADER_DIGEST_AT);
  if (bad_header_digest) hd[31] ^= 0x80;
  std::copy(hd.begin(), hd.end(), f.begin() + HEADER_DIGEST_AT);
  return f;
}

uint32_t crc32_msb(const uint8_t *data, size_t len) {
  uint32_t r = 0;
  for (size_t i = 0; i < len; ++i) {
    r ^= static_cast<uint32_t>(data[i]) << 24;
    // Each byte enters the top 8 bits and is shifted out one bit at a time, with the polynomial
    // folded in whenever bit 31 was set.
    for (int b = 0; b < 8; ++b) r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04C11DB7u : r << 1;
  }
  return r;
}

void write_file(const std::string &path, const bytes &data) {
  FILE *f = fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  if (!data.empty()) fwrite(data.data(), 1, data.size(), f);
  fclose(f);
}

}  // namespace fwimg

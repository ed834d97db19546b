// The controller firmware image file and the chunk request of an upgrade:
// a 1024-byte header (two digests and the target table), then the targets'
// data. Numbers are little-endian.
#ifndef CORVEX_COMMANDS_CTRL_CTRL_FW_IMAGE_H
#define CORVEX_COMMANDS_CTRL_CTRL_FW_IMAGE_H

#include <stddef.h>
#include <stdint.h>
#include <time.h>

#define FW_IMG_HEADER_LEN 1024u
#define FW_IMG_HASHED_HEADER_LEN 992u
#define FW_IMG_MIN_SIZE 1025u
#define FW_IMG_MAX_SIZE 33554432u
#define FW_IMG_MAX_TARGETS 14u
#define FW_DIGEST_LEN 32u
#define FW_ALGO_SHA256 0u
#define FW_ALGO_SM3 1u
#define FW_CHUNK_LEN 4096u
#define FW_TARGET_BITMAP 0x3ffu
// The bitmap is 16 bits wide: a type at or above this has no bit in it.
#define FW_TARGET_TYPE_LIMIT 16u
#define FW_CHUNK_TIMEOUT_MS 600000u

enum fw_chunk_flags : uint8_t {
  FW_CHUNK_FIRST = 1,
  FW_CHUNK_MIDDLE = 2,
  FW_CHUNK_LAST = 4,
  FW_CHUNK_ONLY = 5,
};

struct fw_img_target {
  uint32_t type;  // bit number in the target bitmap
  int32_t offset;  // from the start of the file
  uint32_t size;
  uint8_t rsvd[52];
};
static_assert(sizeof(fw_img_target) == 64, "fw_img_target is 64 bytes");
static_assert(offsetof(fw_img_target, offset) == 4 && offsetof(fw_img_target, size) == 8,
              "fw_img_target layout");

struct fw_img_header {
  uint8_t rsvd0[4];
  uint32_t algo;
  uint8_t rsvd1[16];
  uint32_t target_num;
  uint8_t rsvd2[4];
  uint8_t body_digest[FW_DIGEST_LEN];
  fw_img_target targets[FW_IMG_MAX_TARGETS];
  uint8_t rsvd3[32];
  uint8_t header_digest[FW_DIGEST_LEN];
};
static_assert(sizeof(fw_img_header) == FW_IMG_HEADER_LEN, "fw_img_header is 1024 bytes");
static_assert(offsetof(fw_img_header, algo) == 4 && offsetof(fw_img_header, target_num) == 24 &&
                  offsetof(fw_img_header, body_digest) == 32 &&
                  offsetof(fw_img_header, targets) == 64 &&
                  offsetof(fw_img_header, header_digest) == FW_IMG_HASHED_HEADER_LEN,
              "fw_img_header layout");

// Parameter block of one ADM_CMD_UPDATE_FW chunk.
struct fw_chunk_param {
  uint16_t index;
  uint16_t bitmap;
  uint8_t type;
  uint8_t algo;
  uint8_t flags;  // fw_chunk_flags
  uint8_t rsvd;
  uint32_t target_size;
  uint32_t crc;
  uint32_t len;
};
static_assert(sizeof(fw_chunk_param) == 20, "fw_chunk_param is 20 bytes");
static_assert(offsetof(fw_chunk_param, type) == 4 && offsetof(fw_chunk_param, algo) == 5 &&
                  offsetof(fw_chunk_param, flags) == 6 && offsetof(fw_chunk_param, target_size) == 8 &&
                  offsetof(fw_chunk_param, crc) == 12 && offsetof(fw_chunk_param, len) == 16,
              "fw_chunk_param layout");

// Digest of data with algorithm 0 (SHA-256) or 1 (SM3) through OpenSSL's
// EVP interface into out (FW_DIGEST_LEN bytes); its length in *out_len.
// 0, or -22 for another algorithm ("algo %u not support" printed) or a
// failed digest.
int ctrl_fw_image_digest(uint32_t algo, const void *data, size_t len, uint8_t *out, uint32_t *out_len);

// The done line of a firmware transfer ("<text>done, duration: ...") on the
// notice stream; a clock that stands before start shows a duration of 0.
// It cannot fail: a finished transfer's result never depends on its line.
void fw_done_line(time_t start, const char *text);

#endif

// nandlog.bin: the log copies the controller keeps in NAND flash. A 64-byte
// header lists up to seven areas (AP firmware log, AP key log, IMU log, an
// image of dump.bin, an image of lastword.bin); the file holds log_cnt copies
// of those areas. Each copy's log areas go into one "nand" text file; the
// embedded dump and last-word images go to their own readers.
#ifndef CORVEX_DECODE_NANDLOG_H
#define CORVEX_DECODE_NANDLOG_H

#include <stddef.h>
#include <stdint.h>

#include "cli/cli_file.h"

struct log_run;

#define NANDLOG_MAGIC 0x5A5B5C5Du
#define NANDLOG_HEADER_SIZE 64
#define NANDLOG_DESC_MAX 7
#define NANDLOG_ALL_COPIES 255u
#define NANDLOG_COPY_RANGE_MAX (32u << 20)  // an embedded image copied out whole

enum nandlog_area_type : uint8_t {
  NAND_AREA_AP_FW = 0,
  NAND_AREA_AP_KEY = 1,
  NAND_AREA_IMU = 2,
  NAND_AREA_DUMP = 3,
  NAND_AREA_LASTWORD = 4,
};

struct nandlog_desc {
  uint32_t area_type;  // its low byte is the type
  uint32_t size;
};
static_assert(sizeof(nandlog_desc) == 8);

struct nandlog_header {
  uint32_t magic;
  uint8_t log_cnt;
  uint8_t rsvd[2];
  uint8_t desc_valid_num;
  nandlog_desc desc[NANDLOG_DESC_MAX];
};
static_assert(sizeof(nandlog_header) == NANDLOG_HEADER_SIZE);
static_assert(offsetof(nandlog_header, log_cnt) == 4 && offsetof(nandlog_header, desc_valid_num) == 7 &&
              offsetof(nandlog_header, desc) == 8);

// Where one area of a copy lies in the file.
struct nandlog_area {
  uint64_t offset;
  uint64_t size;
};

// Decodes nandlog.bin at path with the two index files beside it into the
// run's "nand" output, one copy at a time. id 255:
// every copy k, its outputs prefixed with k; any other id: the one copy the
// file holds, prefixed with id. 0 (also for an empty file); -65555 no size
// or a prefix not formed; -65544 not opened or not a regular file; -65556
// bad header, size or copy size; the index files' failures; the code of an
// output of a copy (its own or an embedded image's) that could not be made
// or written, although the results of the single areas are not collected.
int nandlog_parse_file(struct log_run *run, const char *path, const char *out_path, uint64_t id);
// The copy size of a header: the sum of its valid descriptors' sizes.
uint64_t nandlog_copy_size(const struct nandlog_header *hdr);
// Copies len bytes at offset of src into the file open on dst_fd (truncated
// first). len must be 1 to 32 MiB. 0; -65555 out of range, no memory, a
// short read or a failed write.
int log_copy_range_fd(const char *src, int dst_fd, uint64_t offset, uint32_t len);
// The same into the whole file dst (mode 0640).
int log_copy_file_range(const char *src, const char *dst, uint64_t offset, uint32_t len);

#endif

// The AP and IMU log files (ap.bin, imu.bin): a 64-byte table of up to seven
// areas, decoded as a pair with their index files into a "flash" and a "ram"
// text file.
#ifndef CORVEX_DECODE_LOG_FILE_H
#define CORVEX_DECODE_LOG_FILE_H

#include <stdint.h>
#include <stdio.h>

#include "cli/cli_file.h"
#include "decode/log_item.h"

struct log_run;

#define LOG_BIN_AREA_SLOTS 7
#define LOG_BIN_AREAS_MAX 6     // area_num above this is taken as this
#define LOG_BIN_ITEM_AREAS 5    // areas 0 to 4 hold items
#define LOG_OPER_AREA 5
#define LOG_OPER_BLOCK_SIZE 65536u
#define LOG_OPER_BLOCK_ITEMS 2047u
#define LOG_KEY_CNT_VALID 0x12345678u

struct log_bin_header {
  uint32_t area_num;
  uint32_t out_mask;  // bit i set: area i goes to "ram"
  uint32_t offset[LOG_BIN_AREA_SLOTS];
  uint32_t length[LOG_BIN_AREA_SLOTS];
};
static_assert(sizeof(log_bin_header) == 64);
static_assert(offsetof(log_bin_header, offset) == 8 && offsetof(log_bin_header, length) == 36);

struct flash_log_header {
  uint32_t magic;
  uint8_t rsvd[28];
};
static_assert(sizeof(flash_log_header) == 32);

enum { LOG_OUT_FLASH = 0, LOG_OUT_RAM = 1, LOG_OUT_NUM = 2 };

// Decodes the pair of ap.bin or imu.bin at path with both index files into
// the run's "flash" and "ram" outputs named from prefix and out_path. Each
// pair (its path up to "ap.bin" or "imu.bin") is decoded once per run; a
// later call for the same pair returns 0. -65544 when path names something
// other than a regular file (nothing is decoded); the failures of naming
// and opening the outputs and of unpacking the index files; -65555 when an
// output could not be written whole.
int log_parse_ap_imu_files(struct log_run *run, const char *path, const char *prefix, const char *out_path);
// The reserved (part 0) or normal (part 1) items of an IMU area.
int log_parse_imu_part(struct log_run *run, const struct log_area_ctx *ctx, FILE *out, int part,
                       uint64_t offset, uint64_t length);

#endif

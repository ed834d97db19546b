// Cache module of dump.bin: eight tables back to back whose lengths are the
// first 32 bytes of the module, each printed by its table decoder.
#ifndef CORVEX_DECODE_DUMP_CACHE_H
#define CORVEX_DECODE_DUMP_CACHE_H

#include <stddef.h>
#include <stdint.h>

#include "decode/dump_module.h"

#define CACHE_DUMP_TABLE_NUM 8
#define CACHE_LUN_NUM 127          // type and dirty bytes; byte 127 is not read
#define CACHE_LUN_TYPE_BYTES 128
#define CACHE_IO_COUNT_MAX 52
#define CACHE_TSP_DFX_MAX 43
#define CACHE_DIRTY_CHECK_MIN 132
#define CACHE_FREE_MEM_MIN 60

enum cache_lun_type : uint8_t {
  CACHE_LUN_NONE = 0,
  CACHE_LUN_AA = 1,
  CACHE_LUN_HDD = 2,
  CACHE_LUN_CACHE = 3,
};

// Cache LUN record; the named bit fields are taken out by the decoder.
struct cache_lun_rec {
  uint64_t dw0;          // bits 11-47 cache_lun_size in MB
  uint16_t flags;        // bits 0-7 switches, 12-15 cache_default_flowid
  uint16_t cachew_key_id;
  uint16_t cacher_key_id;
  uint8_t cachew_key_size;
  uint8_t cacher_key_size;
  uint64_t cachew_wb;    // bits 0-47 lba, 48-63 offset
  uint64_t cachew_exp;   // bits 0-47 lba, then state, seq_cnt, seq_enter, seq_exit
  uint16_t cachew_len[5];  // wb, flush, clean, dma, flush_th
  uint16_t cacher_pread_max;
  uint16_t cacher_pread_min;
  uint16_t cacher_state;   // bits 0-3 state, seq_cnt, seq_enter, seq_exit
  uint64_t cacher_exp;     // bits 0-47 lba, 48-63 pread_offset
  uint16_t cacher_dma_offset;
  uint16_t cacher_pread_len;
  uint16_t cacher_dma_len;
  uint16_t cacher_pload_len;
};
static_assert(sizeof(cache_lun_rec) == 64);
static_assert(offsetof(cache_lun_rec, flags) == 8 && offsetof(cache_lun_rec, cachew_key_id) == 10 &&
              offsetof(cache_lun_rec, cachew_key_size) == 14 &&
              offsetof(cache_lun_rec, cachew_wb) == 16 && offsetof(cache_lun_rec, cachew_exp) == 24 &&
              offsetof(cache_lun_rec, cachew_len) == 32 &&
              offsetof(cache_lun_rec, cacher_pread_max) == 42 &&
              offsetof(cache_lun_rec, cacher_state) == 46 && offsetof(cache_lun_rec, cacher_exp) == 48 &&
              offsetof(cache_lun_rec, cacher_dma_offset) == 56 &&
              offsetof(cache_lun_rec, cacher_pload_len) == 62);

struct hdd_lun_rec {
  uint32_t id;
  uint8_t rsvd0[2];
  uint8_t destage_overshooting;
  uint8_t slow_wt_en;
  uint64_t size;
  uint8_t rsvd1[40];
  uint16_t status;
  uint16_t readonly;
  uint16_t writethrough_enable;
  uint16_t lru_op_type;
  uint8_t ddma_en;
  uint8_t rg_id;
  uint16_t prefetch_type;
  uint16_t mirror_disk_num;
  uint8_t clear_op_type;
  uint8_t delete_pinned_op_type;
  uint32_t read_miss_measurement;
  uint32_t dirty_num;
  uint32_t wt_merge_size;
  uint32_t stripe_size;
  uint32_t stripe_unit_size;
  uint32_t destage_pick_num;
  uint32_t destage_len_ost_limit;
  uint32_t destage_num_ost_limit;
  uint32_t destage_allowed_ost;
  uint32_t destage_ost;
  uint64_t curr_destage_lba;
  uint8_t rsvd2[24];
};
static_assert(sizeof(hdd_lun_rec) == 144);
static_assert(offsetof(hdd_lun_rec, destage_overshooting) == 6 && offsetof(hdd_lun_rec, size) == 8 &&
              offsetof(hdd_lun_rec, status) == 56 && offsetof(hdd_lun_rec, lru_op_type) == 62 &&
              offsetof(hdd_lun_rec, ddma_en) == 64 && offsetof(hdd_lun_rec, prefetch_type) == 66 &&
              offsetof(hdd_lun_rec, clear_op_type) == 70 &&
              offsetof(hdd_lun_rec, read_miss_measurement) == 72 &&
              offsetof(hdd_lun_rec, destage_ost) == 108 &&
              offsetof(hdd_lun_rec, curr_destage_lba) == 112);

struct cache_chunk_row {
  uint32_t destage_len_ost;
  uint32_t destage_num_ost;
  uint32_t buffer_weight;
  uint32_t dirty_weight;
  uint32_t max_buffer_weight_tmp;
  uint32_t dirty_reduce_cnt;
  uint32_t queue_id;
  uint32_t last_lun;
};
static_assert(sizeof(cache_chunk_row) == 32);

// The table decoders: (the table's copy, its length, ctx, print).
int cache_dump_head(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int cache_dump_lun_table(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int cache_dump_io_count(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int cache_dump_chunk_cnt(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int cache_dump_queue_info(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int cache_dump_tsp_dfx(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int cache_dump_dirty_check(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int cache_dump_plat_free_mem(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);

#endif

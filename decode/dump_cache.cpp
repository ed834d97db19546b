/*
 * Decodes the cache module of a dump. The module starts with eight 32-bit table lengths, and
 * cache_parse_data_dump walks the tables back to back from offset 0. It copies each table into one
 * scratch buffer and hands that copy to the decoder at the same index of cache_dump_tables. Each
 * table decoder checks its own length, prints its fields through the caller's print callback and
 * ctx, and returns 0 even when it declines the table. The sizes of the name arrays bound how many
 * counters the io count and tsp dfx decoders print, and nothing is kept between calls.
 */
#include "decode/dump_cache.h"

#include <memory>
#include <new>

#include "base/bytes.h"
#include "base/result.h"
#include "vellumc/vellumc.h"

namespace {

// Row i decodes the table whose length is the i-th 32-bit word of the module. The order must match
// the layout of the tables, because each offset is the sum of the lengths before it in this order.
const dump_table_cfg cache_dump_tables[CACHE_DUMP_TABLE_NUM] = {
    {"CACHE_DATA_DUMP_HEAD", cache_dump_head},
    {"CACHE_LUN_TABLE", cache_dump_lun_table},
    {"CACHE_IO_COUNT", cache_dump_io_count},
    {"CACHE_CHUNK_CNT", cache_dump_chunk_cnt},
    {"CACHE_QUEUE_INFO", cache_dump_queue_info},
    {"CACHE_TSP_DFX", cache_dump_tsp_dfx},
    {"CACHE_DIRTY_CHECK", cache_dump_dirty_check},
    {"PLAT_FREE_MEM", cache_dump_plat_free_mem},
};

// Label of the i-th 8-byte counter of the io count table. cache_dump_io_count admits at most
// CACHE_IO_COUNT_MAX counters, so every index it prints has a label here.
const char *const cache_io_count_names[CACHE_IO_COUNT_MAX] = {
    "CACHE_RECEIVE_FROM_EP", "CACHE_BACK_TO_EP", "CACHE_RECEIVE_FROM_EP_PT", "CACHE_BACK_TO_EP_PT",
    "CACHE_RECEIVE_FROM_EP_DDMA", "CACHE_RECEIVE_FROM_EP_DDMA_R", "CACHE_RECEIVE_FROM_EP_DDMA_W",
    "CACHE_BACK_TO_EP_DDMA", "CACHE_BACK_TO_EP_DDMA_R", "CACHE_BACK_TO_EP_DDMA_W",
    "CACHE_RECEIVE_FROM_EP_RAID", "CACHE_RECEIVE_FROM_EP_RAID_R", "CACHE_RECEIVE_FROM_EP_RAID_W",
    "CACHE_BACK_TO_EP_RAID", "CACHE_BACK_TO_EP_RAID_R", "CACHE_BACK_TO_EP_RAID_W",
    "CACHE_BACK_TO_EP_R_ERR", "CACHE_BACK_TO_EP_W_ERR", "CACHE_SEND_TO_CHUNK_RAID_R",
    "CACHE_SEND_TO_CHUNK_RAID_W", "CACHE_WRITE_DMA_START", "CACHE_READ_DMA_START",
    "CACHE_WRITE_DMA_COMPLETE", "CACHE_READ_DMA_COMPLETE", "CACHE_SPLIT_READ", "CACHE_SPLIT_WRITE",
    "CACHE_SPLIT_READ_RETURN", "CACHE_SPLIT_WRITE_RETURN", "CACHE_DO_REQ", "CACHE_READ",
    "READ_HIT_DIRTY", "READ_HIT_CLEAN", "READ_MISS", "READ_MISS_RETURN", "CACHE_WRITE",
    "CACHE_WRITE_THROUGH_CNT", "CACHE_WRITE_THROUGH_SEQ_F_CNT", "CACHE_WRITE_THROUGH_SEQ_B_CNT",
    "CACHE_WRITE_THROUGH_MERGE_CNT", "CACHE_WRITE_BACK_CNT", "CACHE_WRITE_THROUGH_RETURN",
    "CACHE_DESTAGE_CNT", "CACHE_DESTAGE_CNT_RETURN", "CACHE_READ_HIT_DIRTY_RETRY_CNT",
    "CACHE_READ_DISK_CONFLICT_CNT", "CACHE_READ_HIT_DIRTY_RETRY", "CACHE_PERIOD_DESTAGE_CNT",
    "CACHE_DESTAGE_FUN_CNT", "CACHE_BP_RECOVER_SEND_TO_RAID", "CACHE_BP_RECOVER_GET_FROM_RAID",
    "CACHE_SEND_TO_RAID", "CACHE_GET_FROM_RAID",
};

// Label of the i-th 4-byte counter of the tsp dfx table. Each label already ends in a colon, so
// the decoder's format adds only a space and the value.
const char *const cache_tsp_dfx_names[CACHE_TSP_DFX_MAX] = {
    "IO write req rcved from EP:", "IO write req sent to RAID:", "IO write rsp rcvd from RAID:",
    "IO write rsp sent to EP:", "Write DMA initiated:", "Write DMA completed:",
    "IO write rcvd from EP total len:", "IO write DMA completed total len:",
    "IO write sent to RAID total len:", "IO write completed total len:",
    "IO read req rcvd from EP:", "IO read req sent to RAID:", "IO read rsp rcvd from RAID:",
    "IO read rsp sent to EP:", "Read DMA initiated:", "Read DMA completed:",
    "Flush cmd sent cnt:", "Flush cmd rcv cnt:", "Clean cmd sent cnt:", "Clean cmd rcv cnt:",
    "WB cnt:", "WB no buffer cnt:", "Flush total len:", "Clean total len:", "Input total len:",
    "Preload sent cnt:", "Preload rsp cnt:", "Sequential read hit cnt:",
    "Sequential read fake hit cnt:", "Sequential read not hit cnt:", "Return queue cmd cnt:",
    "Read DMA queue cmd cnt:", "Write DMA queue cmd cnt:", "FW queue cmd cnt:",
    "Wait queue cmd cnt:", "Input queue cmd cnt:", "IO write DMA err cnt:",
    "IO write rsp err from RAID:", "IO read DMA err cnt:", "IO read rsp err from RAID:",
    "Flush rsp err cnt:", "Clean rsp err cnt:", "Preload rsp err cnt:",
};

// Sizes of the LUN records by type; 0: the type has no record.
constexpr uint32_t lun_record_size(uint8_t type) {
  // The size is also the step cache_dump_lun_table takes to the next packed record. A type of size
  // 0 still gets its heading but consumes no bytes.
  switch (type) {
    case CACHE_LUN_AA: return 4;
    case CACHE_LUN_CACHE: return sizeof(cache_lun_rec);
    case CACHE_LUN_HDD: return sizeof(hdd_lun_rec);
    default: return 0;
  }
}

// Reads a little-endian value at off; the caller has checked the bounds.
template <typename T>
T get(const uint8_t *data, uint32_t off) {
  // Copying instead of casting lets off be any byte offset, with no alignment needed on data. The
  // value comes out in host byte order.
  T v{};
  memcpy_s(&v, sizeof(v), data + off, sizeof(v));
  return v;
}

void print_cache_lun(const cache_lun_rec &r, void *ctx, dump_print_fn print) {
  // bit_field_ll and bit_field are given the first bit and the width, matching the layouts in
  // cache_lun_rec: 11 and 37 cover bits 11-47, and 48 and 16 cover bits 48-63.
  print(ctx, "cache_lun_size: 0x%llx MB.\n", bit_field_ll(r.dw0, 11, 37));
  print(ctx, "cache table dw0: 0x%llx.\n", static_cast<unsigned long long>(r.dw0));
  print(ctx, "cache_lun_invalid: %d.\n", bit_field(r.flags, 0, 1));
  print(ctx, "cachew_join_en: %d.\n", bit_field(r.flags, 1, 1));
  print(ctx, "cachew_ddma_en: %d.\n", bit_field(r.flags, 2, 1));
  print(ctx, "cache_fua_dis: %d.\n", bit_field(r.flags, 3, 1));
  print(ctx, "cache_flow_en: %d.\n", bit_field(r.flags, 4, 1));
  print(ctx, "cacher_pread_en: %d.\n", bit_field(r.flags, 5, 1));
  print(ctx, "cacher_ddma_en: %d.\n", bit_field(r.flags, 6, 1));
  print(ctx, "cachew_wait_dis: %d.\n", bit_field(r.flags, 7, 1));
  print(ctx, "cache_default_flowid: %d.\n", bit_field(r.flags, 12, 4));
  print(ctx, "cachew_key_id: %d, cachew_key_size: %d MB.\n", r.cachew_key_id, r.cachew_key_size);
  print(ctx, "cacher_key_id: %d, cacher_key_size: %u MB.\n", r.cacher_key_id,
        static_cast<unsigned>(r.cacher_key_size));
  print(ctx, "cachew_wb_lba: 0x%llx.\n", bit_field_ll(r.cachew_wb, 0, 48));
  print(ctx, "cachew_wb_offset: %d.\n", bit_field(r.cachew_wb, 48, 16));
  print(ctx, "cachew_exp_lba: 0x%llx.\n", bit_field_ll(r.cachew_exp, 0, 48));
  print(ctx, "cachew_state: %d.\n", bit_field(r.cachew_exp, 48, 4));
  print(ctx, "cachew_seq_cnt: %d.\n", bit_field(r.cachew_exp, 52, 4));
  print(ctx, "cachew_seq_enter: %d.\n", bit_field(r.cachew_exp, 56, 4));
  print(ctx, "cachew_seq_exit: %d.\n", bit_field(r.cachew_exp, 60, 4));
  print(ctx, "cachew_wb_len: %d.\n", r.cachew_len[0]);
  print(ctx, "cachew_flush_len: %d.\n", r.cachew_len[1]);
  print(ctx, "cachew_clean_len: %d.\n", r.cachew_len[2]);
  print(ctx, "cachew_dma_len: %d.\n", r.cachew_len[3]);
  print(ctx, "cachew_flush_th: %d.\n", r.cachew_len[4]);
  print(ctx, "cacher_pread_max: %d.\n", r.cacher_pread_max);
  print(ctx, "cacher_pread_min: %d.\n", r.cacher_pread_min);
  print(ctx, "cacher_state: %d.\n", bit_field(r.cacher_state, 0, 4));
  print(ctx, "cacher_seq_cnt: %d.\n", bit_field(r.cacher_state, 4, 4));
  print(ctx, "cacher_seq_enter: %d.\n", bit_field(r.cacher_state, 8, 4));
  print(ctx, "cacher_seq_exit: %d.\n", bit_field(r.cacher_state, 12, 4));
  print(ctx, "cacher_exp_lba: 0x%llx.\n", bit_field_ll(r.cacher_exp, 0, 48));
  print(ctx, "cacher_pread_offset: %d.\n", bit_field(r.cacher_exp, 48, 16));
  print(ctx, "cacher_dma_offset: %d.\n", r.cacher_dma_offset);
  print(ctx, "cacher_pread_len: %d.\n", r.cacher_pread_len);
  print(ctx, "cacher_dma_len: %d.\n", r.cacher_dma_len);
  print(ctx, "cacher_pload_len: %d.\n", r.cacher_pload_len);
}

void print_hdd_lun(const hdd_lun_rec &r, void *ctx, dump_print_fn print) {
  print(ctx, "hdd lun id %u.\n", r.id);
  print(ctx, "hdd lun destage_overshooting %u.\n", static_cast<unsigned>(r.destage_overshooting));
  print(ctx, "hdd lun slow_wt_en %u.\n", static_cast<unsigned>(r.slow_wt_en));
  print(ctx, "hdd lun size %llx.\n", static_cast<unsigned long long>(r.size));
  print(ctx, "hdd lun status %u.\n", static_cast<unsigned>(r.status));
  print(ctx, "hdd lun readonly %d.\n", r.readonly);
  print(ctx, "hdd lun writethrough enable %d.\n", r.writethrough_enable);
  print(ctx, "hdd lun lru_op_type %u.\n", static_cast<unsigned>(r.lru_op_type));
  print(ctx, "hdd lun ddma_en %u.\n", static_cast<unsigned>(r.ddma_en));
  print(ctx, "hdd lun rg_id %u.\n", static_cast<unsigned>(r.rg_id));
  print(ctx, "hdd lun prefetch type %u.\n", static_cast<unsigned>(r.prefetch_type));
  print(ctx, "hdd lun mirror_disk_num %u.\n", static_cast<unsigned>(r.mirror_disk_num));
  print(ctx, "hdd lun clear_op_type %u.\n", static_cast<unsigned>(r.clear_op_type));
  print(ctx, "hdd lun delete_pinned_op_type %u.\n", static_cast<unsigned>(r.delete_pinned_op_type));
  print(ctx, "hdd lun prefetch read_miss_measurement %d.\n",
        static_cast<int>(r.read_miss_measurement));
  print(ctx, "hdd lun dirty_num %u.\n", r.dirty_num);
  print(ctx, "hdd lun wt_merge_size %u.\n", r.wt_merge_size);
  print(ctx, "hdd lun stripe_size %u.\n", r.stripe_size);
  print(ctx, "hdd lun stripe_unit_size %u.\n", r.stripe_unit_size);
  print(ctx, "hdd lun destage_pick_num %u.\n", r.destage_pick_num);
  print(ctx, "hdd lun destage_len_ost_limit %u.\n", r.destage_len_ost_limit);
  print(ctx, "hdd lun destage_num_ost_limit %u.\n", r.destage_num_ost_limit);
  print(ctx, "hdd lun destage_allowed_ost %u.\n", r.destage_allowed_ost);
  print(ctx, "hdd lun destage_ost %u.\n", r.destage_ost);
  print(ctx, "hdd lun curr_destage_lba %llx.\n", static_cast<unsigned long long>(r.curr_destage_lba));
}

// Prints one LUN's record from rec (size bytes of the table).
void print_lun_record(uint8_t type, const uint8_t *rec, uint32_t size, void *ctx,
                      dump_print_fn print) {
  // memcpy_s is given the destination's own size, so it fails and nothing is printed if size
  // exceeds it. The sizes from lun_record_size equal these destinations exactly: 4, 64 and 144.
  if (type == CACHE_LUN_AA) {
    uint32_t v = 0;
    if (memcpy_s(&v, sizeof(v), rec, size) == 0) print(ctx, "====>cache aa lun table %u.\n", v);
  } else if (type == CACHE_LUN_CACHE) {
    cache_lun_rec r;
    if (memcpy_s(&r, sizeof(r), rec, size) == 0) print_cache_lun(r, ctx, print);
  } else if (type == CACHE_LUN_HDD) {
    hdd_lun_rec r;
    if (memcpy_s(&r, sizeof(r), rec, size) == 0) print_hdd_lun(r, ctx, print);
  }
}

}  // namespace

int cache_dump_head(const uint8_t *, uint32_t len, void *ctx, dump_print_fn print) {
  print(ctx, "\ndump head len = 0x%x\n", len);
  return 0;
}

int cache_dump_lun_table(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  // The first CACHE_LUN_TYPE_BYTES bytes are the type array, so a table of 128 bytes or fewer
  // holds no record.
  if (data == nullptr || len <= CACHE_LUN_TYPE_BYTES) {
    print(ctx, "data is NULL or len %u is 0, fail to dump lun table.\n", len);
    return 0;
  }
  print(ctx, "====>start dump lun table, len %u.\n", len);
  // Records are packed after the type bytes in LUN order, one for each LUN whose type has a size.
  // pos advances only when a record is printed.
  uint32_t pos = CACHE_LUN_TYPE_BYTES;
  for (uint32_t i = 0; i < CACHE_LUN_NUM; i++) {
    uint8_t type = data[i];
    if (type == CACHE_LUN_NONE) continue;
    print(ctx, "====>cache lun[%u] table, lun_type[%u]:\n", i, static_cast<unsigned>(type));
    // Example: types 3, 0, 2 with len 128 + 64 + 144. LUN 0 prints from 128, LUN 1 is skipped, LUN
    // 2 prints from 192, and pos ends at 336.
    uint32_t size = lun_record_size(type);
    // A record cut short by the table's end is left out; later LUNs are still named.
    if (size == 0 || len - pos < size) continue;
    print_lun_record(type, data + pos, size, ctx, print);
    pos += size;
  }
  return 0;
}

int cache_dump_io_count(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  // (CACHE_IO_COUNT_MAX + 1) * 8 = 424, so len is at most 423 and len / 8 is at most 52 counters,
  // one per label. Trailing bytes that do not fill a counter are ignored.
  if (data == nullptr || len >= (CACHE_IO_COUNT_MAX + 1) * 8) {
    print(ctx, "Fail to dump io count.\n");
    return 0;
  }
  print(ctx, "<<<<<<<cache io count:\n");
  for (uint32_t i = 0; i < len / 8; i++) {
    print(ctx, "%s: %llu.\n", cache_io_count_names[i],
          static_cast<unsigned long long>(get<uint64_t>(data, i * 8)));
  }
  return 0;
}

int cache_dump_chunk_cnt(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  // The first 8 bytes are the used and max chunk counts; rows of cache_chunk_row follow them.
  if (data == nullptr || len < 8) {
    print(ctx, "Fail to dump chunk_cnt, len %u.\n", len);
    return 0;
  }
  print(ctx, "<<<<<<<cache chunk count len %u:\n", len);
  print(ctx, "used chunk cnt %u, max chunk cnt %u.\n", get<uint32_t>(data, 0), get<uint32_t>(data, 4));
  // Only whole 32-byte rows are printed: len 78 gives (78 - 8) / 32 = 2 rows and leaves 6 bytes
  // unread. The row index is printed as the rg id.
  uint32_t rows = (len - 8) / sizeof(cache_chunk_row);
  for (uint32_t i = 0; i < rows; i++) {
    cache_chunk_row r = get<cache_chunk_row>(data, 8 + i * static_cast<uint32_t>(sizeof(r)));
    print(ctx, "rg id %u flow ctrl info.\n", i);
    print(ctx, "destage_len_ost %u.\n", r.destage_len_ost);
    print(ctx, "destage_num_ost %u.\n", r.destage_num_ost);
    print(ctx, "buffer_weight %u.\n", r.buffer_weight);
    print(ctx, "dirty_weight %u.\n", r.dirty_weight);
    print(ctx, "max_buffer_weight_tmp %u.\n", r.max_buffer_weight_tmp);
    print(ctx, "dirty_reduce_cnt %u.\n", r.dirty_reduce_cnt);
    print(ctx, "queue_id %u.\n", r.queue_id);
    print(ctx, "last_lun %u.\n", r.last_lun);
  }
  return 0;
}

int cache_dump_queue_info(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  // There is no minimum length. len 0 prints only the heading, and each whole 8-byte pair is one
  // queue's head and tail.
  if (data == nullptr) {
    print(ctx, "Fail to dump queue_info.\n");
    return 0;
  }
  print(ctx, "<<<<<<<cache queue info:\n");
  for (uint32_t i = 0; i < len / 8; i++) {
    print(ctx, "queue id %d, head %u, tail %u.\n", static_cast<int>(i), get<uint32_t>(data, i * 8),
          get<uint32_t>(data, i * 8 + 4));
  }
  return 0;
}

int cache_dump_tsp_dfx(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  // (43 + 1) * 4 = 176, so at most 175 bytes pass and len / 4 is at most 43, the number of labels.
  if (data == nullptr || len >= (CACHE_TSP_DFX_MAX + 1) * 4) {
    print(ctx, "Fail to dump tsp_dfx.\n");
    return 0;
  }
  print(ctx, "<<<<<<<cache tsp dfx:\n");
  for (uint32_t i = 0; i < len / 4; i++) {
    print(ctx, "%s %u.\n", cache_tsp_dfx_names[i], get<uint32_t>(data, i * 4));
  }
  return 0;
}

int cache_dump_dirty_check(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  // CACHE_DIRTY_CHECK_MIN covers the 127 per-LUN bytes read below plus the 32-bit dirty chunk
  // count at offset 128. A nonzero byte marks its LUN dirty and is that LUN's check result.
  if (data == nullptr || len < CACHE_DIRTY_CHECK_MIN) {
    print(ctx, "Fail to dump dirty_check, len is %u.\n", len);
    return 0;
  }
  print(ctx, "<<<<<<<cache tsp dirty_check:\n");
  uint32_t dirty = 0;
  for (uint32_t i = 0; i < CACHE_LUN_NUM; i++) {
    if (data[i] == 0) continue;
    print(ctx, "The lun %d is dirty, check_result %u.\n", static_cast<int>(i),
          static_cast<unsigned>(data[i]));
    dirty++;
  }
  print(ctx, "The dirty lun num is %u.\n", dirty);
  print(ctx, "The dirty chunk num is %u.\n", get<uint32_t>(data, 128));
  return 0;
}

int cache_dump_plat_free_mem(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  // The 60 bytes hold six 64-bit free lengths at 0-47 and three 32-bit counts at 48, 52 and 56.
  if (data == nullptr || len < CACHE_FREE_MEM_MIN) {
    print(ctx, "Fail to dump plat_free_mem, len is %u.\n", len);
    return 0;
  }
  print(ctx, "<<<<<<<cache plat free mem info:\n");
  for (uint32_t i = 0; i < 6; i++) {
    print(ctx, "hmm_get_free_len %d, %llu.\n", static_cast<int>(i),
          static_cast<unsigned long long>(get<uint64_t>(data, i * 8)));
  }
  print(ctx, "pp_get_raw_key_free_num %u.\n", get<uint32_t>(data, 48));
  print(ctx, "get_free_page_num %d, %u.\n", 0, get<uint32_t>(data, 52));
  print(ctx, "get_free_page_num %d, %u.\n", 1, get<uint32_t>(data, 56));
  return 0;
}

int cache_parse_data_dump(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  // A null print is the only case reported as an error; every other problem is printed and returns
  // 0.
  if (print == nullptr) return RES_EINVAL;
  std::unique_ptr<uint8_t[]> work;
  // Below CACHE_DUMP_TABLE_NUM * 4 = 32 bytes even the length words are missing. In that case, as
  // with null data or a failed allocation, work stays empty and the walk does not start.
  if (data != nullptr && len >= CACHE_DUMP_TABLE_NUM * 4) work.reset(new (std::nothrow) uint8_t[len]);
  if (work == nullptr) {
    print(ctx, "data is NULL, cache data dump stop.\n");
    return 0;
  }
  // 64-bit sums: lengths that add up past 4 GiB must not wrap back into the module.
  uint64_t off = 0;
  // off starts at 0, so the first table begins where the length words are.
  for (uint32_t i = 0; i < CACHE_DUMP_TABLE_NUM; i++) {
    const dump_table_cfg &t = cache_dump_tables[i];
    uint32_t table_len = get<uint32_t>(data, i * 4);
    // A table that runs past the module ends the walk, and the tables after it are not decoded.
    // Example: with len 0x100 and lengths 0x40 then 0xe0, the sum 0x120 exceeds 0x100, so table 1
    // prints its name with offset 0x40 and the loop stops.
    if (off + table_len > len) {
      print(ctx, "%s data_len=0x%x, len =0x%x\n", t.name, static_cast<uint32_t>(off), len);
      break;
    }
    // table_len is at most len - off here, so the copy fits the len-byte buffer. Each table
    // overwrites the start of the same buffer, and a length of 0 calls the decoder with len 0.
    if (memcpy_s(work.get(), len, data + off, table_len) != 0) break;
    print(ctx, "%s id %d len =0x%x:\n", t.name, static_cast<int>(i), table_len);
    // Decoder results are not checked; each decoder reports its own failures through print.
    t.decoder(work.get(), table_len, ctx, print);
    off += table_len;
  }
  return 0;
}

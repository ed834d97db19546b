// Builder of cache modules (mod_id 2) of dump.bin. It places every field at
// its documented byte offset and bit position itself, without the decoder's
// records, so that a slip in either shows in the text.
#ifndef CORVEX_TESTS_SUPPORT_DUMP_CACHE_WRITER_H
#define CORVEX_TESTS_SUPPORT_DUMP_CACHE_WRITER_H

#include <stdint.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/dump_module_text.h"

namespace cache_writer {

// The eight tables in dump order; the head's lengths are filled by module().
struct cache_module {
  std::array<std::string, 8> tables;
  std::array<std::optional<uint32_t>, 8> lengths;  // a length that lies
  std::string tail;                                // bytes after the last table
};

inline std::string module(const cache_module &m) {
  std::string head = m.tables[0];
  if (head.size() < 32) head.resize(32, '\0');
  std::array<uint32_t, 8> len{};
  for (size_t i = 0; i < 8; i++) {
    uint32_t real = static_cast<uint32_t>(i == 0 ? head.size() : m.tables[i].size());
    len[i] = m.lengths[i].value_or(real);
    put32(head, 4 * i, len[i]);
  }
  std::string out = head;
  for (size_t i = 1; i < 8; i++) out += m.tables[i];
  return out + m.tail;
}

// Cache LUN record (64 bytes); every field has its own value.
struct cache_lun {
  uint64_t size_mb = 0x1234;
  unsigned switches = 0xa5;  // bits 0-7
  unsigned flowid = 9;
  unsigned wkey_id = 0x101, rkey_id = 0x202, wkey_size = 3, rkey_size = 4;
  uint64_t wb_lba = 0xaaaabbbbcccc, exp_lba = 0x111122223333, rexp_lba = 0x444455556666;
  unsigned wb_offset = 0x55, pread_offset = 0x66;
  unsigned wstate[4] = {1, 2, 3, 4};  // state, seq_cnt, seq_enter, seq_exit
  unsigned rstate[4] = {5, 6, 7, 8};
  unsigned wlen[7] = {11, 12, 13, 14, 15, 16, 17};  // wb, flush, clean, dma, flush_th, pread max, min
  unsigned rlen[4] = {21, 22, 23, 24};  // dma_offset, pread_len, dma_len, pload_len
};

inline std::string cache_lun_record(const cache_lun &c) {
  std::string r(64, '\0');
  put64(r, 0, (c.size_mb << 11) | 0x7ff);  // bits 0-10 are not the size
  put32(r, 8, c.switches | (c.flowid << 12) | (uint64_t{c.wkey_id} << 16));
  put16(r, 12, c.rkey_id);
  put8(r, 14, c.wkey_size);
  put8(r, 15, c.rkey_size);
  put64(r, 16, c.wb_lba | (uint64_t{c.wb_offset} << 48));
  put64(r, 24, c.exp_lba | (uint64_t{c.wstate[0]} << 48) | (uint64_t{c.wstate[1]} << 52) |
                   (uint64_t{c.wstate[2]} << 56) | (uint64_t{c.wstate[3]} << 60));
  for (unsigned i = 0; i < 7; i++) put16(r, 32 + 2 * i, c.wlen[i]);
  put16(r, 46, c.rstate[0] | (c.rstate[1] << 4) | (c.rstate[2] << 8) | (c.rstate[3] << 12));
  put64(r, 48, c.rexp_lba | (uint64_t{c.pread_offset} << 48));
  for (unsigned i = 0; i < 4; i++) put16(r, 56 + 2 * i, c.rlen[i]);
  return r;
}

// HDD LUN record (144 bytes): each field gets base plus its place in the list.
inline std::string hdd_lun_record(uint32_t base) {
  std::string r(144, '\0');
  put32(r, 0, base);
  put8(r, 6, base + 1);
  put8(r, 7, base + 2);
  put64(r, 8, 0x100000000ull + base + 3);
  const unsigned u16_at[] = {56, 58, 60, 62};
  for (unsigned i = 0; i < 4; i++) put16(r, u16_at[i], base + 4 + i);
  put8(r, 64, base + 8);
  put8(r, 65, base + 9);
  put16(r, 66, base + 10);
  put16(r, 68, base + 11);
  put8(r, 70, base + 12);
  put8(r, 71, base + 13);
  for (unsigned i = 0; i < 10; i++) put32(r, 72 + 4 * i, base + 14 + i);
  put64(r, 112, 0x200000000ull + base + 24);
  return r;
}

// LUN table: the type bytes, then the given records in LUN order.
inline std::string lun_table(const std::vector<std::pair<unsigned, uint8_t>> &types,
                             const std::vector<std::string> &records) {
  std::string t(128, '\0');
  for (const auto &[lun, type] : types) t[lun] = static_cast<char>(type);
  for (const std::string &r : records) t += r;
  return t;
}

inline std::string aa_record(uint32_t v) {
  std::string r;
  put32(r, 0, v);
  return r;
}

// n 64-bit counters (I/O counts) or 32-bit counters (TSP), value = first + i.
inline std::string counters(unsigned n, unsigned width, uint64_t first) {
  std::string t;
  for (unsigned i = 0; i < n; i++) put_le(t, i * width, first + i, width);
  return t;
}

inline std::string chunk_cnt(uint32_t used, uint32_t max, unsigned rows) {
  std::string t;
  put32(t, 0, used);
  put32(t, 4, max);
  for (unsigned r = 0; r < rows; r++) {
    for (unsigned k = 0; k < 8; k++) put32(t, 8 + 32 * r + 4 * k, 100 * (r + 1) + k);
  }
  return t;
}

inline std::string queue_info(unsigned rows) {
  std::string t;
  for (unsigned r = 0; r < rows; r++) {
    put32(t, 8 * r, 0x10 + r);
    put32(t, 8 * r + 4, 0x20 + r);
  }
  return t;
}

inline std::string dirty_check(const std::vector<std::pair<unsigned, uint8_t>> &dirty,
                               uint32_t chunks) {
  std::string t(132, '\0');
  for (const auto &[lun, v] : dirty) t[lun] = static_cast<char>(v);
  put32(t, 128, chunks);
  return t;
}

inline std::string free_mem() {
  std::string t;
  for (unsigned i = 0; i < 6; i++) put64(t, 8 * i, 0x100000000ull * (i + 1) + i);
  put32(t, 48, 777);
  put32(t, 52, 888);
  put32(t, 56, 999);
  return t;
}

// Every table filled: a cache, an HDD and an aa LUN, full counter tables,
// two RAID groups, three queues, two dirty LUNs.
inline cache_module full_module() {
  cache_module m;
  m.tables[1] = lun_table({{0, 3}, {5, 2}, {126, 1}, {127, 3}},
                          {cache_lun_record({}), hdd_lun_record(40), aa_record(0xdeadbeef)});
  m.tables[2] = counters(52, 8, 1000);
  m.tables[3] = chunk_cnt(5, 4096, 2);
  m.tables[4] = queue_info(3);
  m.tables[5] = counters(43, 4, 1);
  m.tables[6] = dirty_check({{1, 2}, {126, 255}, {127, 9}}, 12);
  m.tables[7] = free_mem();
  return m;
}

}  // namespace cache_writer

#endif

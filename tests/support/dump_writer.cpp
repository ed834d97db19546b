/*
 * Builds dump.bin images and module payloads for tests by appending fields least significant byte
 * first. DumpImage::bytes lays out a 16-byte head and register records padded to 0x10000, then
 * macro descriptors, and, when asked, modules from 0x20000 closed by a trailer. blocks_module
 * gives the SDS and SOC modules a shared head-plus-blocks frame, while free functions build the
 * payloads inside blocks (lane tables, OOB, SOC, RP). Optional members let a test replace a count
 * or length with a wrong one, while the bytes are still written in full. GuardedBytes places bytes
 * against an inaccessible page, and capture_print collects decoder output into a std::string.
 */
#include "tests/support/dump_writer.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

namespace dumpw {

// These append to the end of s rather than write at an offset; the wider writers are built from
// two narrower halves, low half first.
void put8(std::string &s, uint8_t v) { s.push_back(static_cast<char>(v)); }
void put16(std::string &s, uint16_t v) {
  put8(s, static_cast<uint8_t>(v));
  put8(s, static_cast<uint8_t>(v >> 8));
}
void put32(std::string &s, uint32_t v) {
  put16(s, static_cast<uint16_t>(v));
  put16(s, static_cast<uint16_t>(v >> 16));
}
void put64(std::string &s, uint64_t v) {
  put32(s, static_cast<uint32_t>(v));
  put32(s, static_cast<uint32_t>(v >> 32));
}
// Truncates or zero-pads text to exactly size bytes: "abc" at 14 gives the three letters and 11
// NULs, while a text of size bytes or more gets no NUL.
void put_text(std::string &s, const std::string &text, size_t size) {
  std::string t = text.substr(0, size);
  t.resize(size, '\0');
  s += t;
}

void DumpImage::all_macros_valid(uint8_t ds_num) {
  for (Macro &m : macros) {
    m.valid = true;
    m.ds_num = ds_num;
  }
}

std::string DumpImage::bytes() const {
  std::string s;
  // The file head is 16 bytes: magic, type, three zero bytes and the 64-bit time; each register
  // record after it is 12 bytes.
  put32(s, magic);
  put8(s, type);
  s.append(3, '\0');
  put64(s, time_ms);
  for (const RegRecord &r : regs) {
    put64(s, r.addr);
    put32(s, r.value);
  }
  // The 12-byte zero record is added only if it still fits below 0x10000; 5459 records end at
  // 65524, so the terminator ends exactly at 0x10000, while 5460 leave no room.
  if (terminate_regs && s.size() + 12 <= 0x10000) s.append(12, '\0');
  // Pads the register area to 0x10000, where macro descriptors begin; records past that point are
  // cut off by the same resize.
  s.resize(0x10000, '\0');
  for (size_t m = 0; m < macros.size(); m++) {
    const Macro &mc = macros[m];
    std::string d;
    put32(d, mc.magic);
    // The 8-byte head: magic, id defaulting to the macro's position, valid, ds_num and a zero
    // byte; 60 entry slots of 12 bytes follow.
    put8(d, mc.macro_id.value_or(static_cast<uint8_t>(m)));
    put8(d, mc.valid ? 1 : 0);
    put8(d, mc.ds_num);
    put8(d, 0);
    std::string entries(60 * 12, '\0');
    std::vector<const RegEntry *> order(60, nullptr);
    for (const RegEntry &e : mc.entries) {
      // at() throws std::out_of_range for an index of 60 or more; a repeated index keeps the later
      // entry in both the slot and the word order.
      order.at(e.index) = &e;
      std::string en;
      put8(en, 0);
      put8(en, e.valid);
      // word_cnt changes only the stated count; the words written below are still the whole list.
      put16(en, e.word_cnt.value_or(static_cast<uint16_t>(e.words.size())));
      put64(en, e.start);
      entries.replace(e.index * 12, 12, en);
    }
    d += entries;
    if (mc.valid && mc.write_words) {
      // Words follow in slot index order, not list order, and only for entries whose valid byte is
      // nonzero.
      for (const RegEntry *e : order) {
        if (e == nullptr || e->valid == 0) continue;
        for (uint32_t w : e->words) put32(d, w);
      }
    }
    s += d;
  }
  // With no modules and with_modules false the image ends after the descriptors; otherwise modules
  // start at 0x20000, each with mod_id, flag and a length defaulting to its data size.
  if (modules.empty() && !with_modules) return s;
  s.resize(0x20000, '\0');
  for (const Module &m : modules) {
    put16(s, m.mod_id);
    put16(s, m.flag);
    put32(s, m.length.value_or(static_cast<uint32_t>(m.data.size())));
    s += m.data;
  }
  // A 12-byte trailer: magic, the module count unless overridden, and a zero word.
  put32(s, trailer_magic);
  put32(s, trailer_count.value_or(static_cast<uint32_t>(modules.size())));
  put32(s, 0);
  return s;
}

namespace {

// A module of data blocks: {version, 0, block count, total length}, then
// `more`, the blocks' heads {version, data id, length} and their data.
template <class Block>
std::string blocks_module(uint8_t ver, const std::vector<Block> &blocks, std::optional<uint16_t> data_cnt,
                          std::optional<uint32_t> total_data_len, const std::string &more) {
  std::string s, heads, data;
  uint32_t total = 0;
  for (const Block &b : blocks) {
    put8(heads, b.ver);
    put8(heads, b.data_id);
    uint16_t len = b.len.value_or(static_cast<uint16_t>(b.data.size()));
    put16(heads, len);
    data += b.data;
    // total sums the stated lengths, overrides included: blocks of 10 and 6 bytes with the first
    // stated as 20 give 26.
    total += len;
  }
  put8(s, ver);
  put8(s, 0);
  put16(s, data_cnt.value_or(static_cast<uint16_t>(blocks.size())));
  put32(s, total_data_len.value_or(total));
  // Order: the 8-byte head, more, the 4-byte block heads, then all the blocks' data back to back.
  return s + more + heads + data;
}

}  // namespace

std::string SdsModule::bytes() const {
  std::string masks;
  put32(masks, valid_macro_mask);
  for (uint8_t m : valid_ds_mask) put8(masks, m);
  return blocks_module(ver, blocks, data_cnt, total_data_len, masks);
}

std::string sds_tx_para(uint8_t seed) {
  std::string s;
  for (unsigned lane = 0; lane < 48; lane++) {
    // 48 lanes of 5 bytes, lane by lane; values wrap modulo 256, so seed 0 gives lane 47 the bytes
    // 47, 107, 167, 227 and 31.
    for (unsigned b = 0; b < 5; b++) put8(s, static_cast<uint8_t>(seed + lane + b * 60));
  }
  return s;
}

std::string sds_ctle(uint8_t seed) {
  std::string s;
  for (unsigned lane = 0; lane < 48; lane++) {
    for (unsigned b = 0; b < 30; b++) put8(s, static_cast<uint8_t>(seed + lane + b));
  }
  return s;
}

std::string sds_dfe(int32_t seed) {
  std::string s;
  for (int lane = 0; lane < 48; lane++) {
    // Computed as a signed int, then converted: seed 0, lane 0, word 1 gives -7, stored as
    // 0xfffffff9; 48 lanes of 20 words make 3840 bytes.
    for (int w = 0; w < 20; w++) put32(s, static_cast<uint32_t>(seed + lane * 100 - w * 7));
  }
  return s;
}

std::string oob_total(uint32_t first, uint32_t magic) {
  std::string s;
  put32(s, magic);
  for (uint32_t i = 0; i < 15; i++) put32(s, first + i);
  return s;
}

std::string oob_last(uint16_t subop, uint16_t cid, uint32_t ms, uint8_t send, uint8_t exec,
                     uint16_t status, uint32_t magic) {
  std::string s;
  put32(s, magic);
  put16(s, subop);
  put16(s, cid);
  put32(s, ms);
  put8(s, send);
  put8(s, exec);
  put16(s, status);
  return s;
}

std::string oob_details(const std::vector<OobDetail> &rows) {
  std::string s;
  for (const OobDetail &r : rows) {
    put16(s, r.subop);
    put16(s, r.status);
    for (uint32_t v : r.v) put32(s, v);
  }
  return s;
}

std::string soc_block(const std::vector<SocRecord> &records) {
  std::string s;
  for (const SocRecord &r : records) {
    put64(s, r.base);
    put16(s, r.magic);
    // The default record_cnt is the number of records in the whole block, the same in every
    // record.
    put16(s, r.record_cnt.value_or(static_cast<uint16_t>(records.size())));
    put8(s, r.id);
    s.append(7, '\0');
    // A 24-byte record head ends with reg_cnt; setting it does not change how many offset/value
    // pairs follow.
    put32(s, r.reg_cnt.value_or(static_cast<uint32_t>(r.regs.size())));
    for (const auto &[off, val] : r.regs) {
      put32(s, off);
      put32(s, val);
    }
  }
  return s;
}

std::string SocModule::bytes() const { return blocks_module(ver, blocks, data_cnt, total_data_len, ""); }

std::string rp_module(const std::vector<RpBlock> &blocks, uint8_t dir_type,
                      std::optional<uint16_t> dir_len) {
  std::string s;
  // The default dir_len counts the 4-byte directory head plus 4 bytes per block, so two blocks
  // give 12.
  put16(s, dir_len.value_or(static_cast<uint16_t>(4 * (blocks.size() + 1))));
  put8(s, dir_type);
  put8(s, 0);
  for (const RpBlock &b : blocks) {
    put16(s, b.len.value_or(static_cast<uint16_t>(b.data.size())));
    put8(s, b.type);
    put8(s, b.dump_id);
  }
  for (const RpBlock &b : blocks) s += b.data;
  return s;
}

std::string rp_arrays(const std::vector<RpArray> &arrays) {
  std::string s;
  for (const RpArray &a : arrays) {
    put_text(s, a.name, 14);
    put8(s, a.size);
    put8(s, a.count.value_or(static_cast<uint8_t>(a.elems.size())));
    for (uint64_t e : a.elems) {
      // b % 8 keeps the shift below 64; for size above 8 the bytes repeat, so size 10 writes bytes
      // 0-7 of e and then bytes 0-1 again.
      for (unsigned b = 0; b < a.size; b++) put8(s, static_cast<uint8_t>(e >> (8 * (b % 8))));
    }
  }
  return s;
}

std::string rp_raw(const std::string &title, const std::vector<uint32_t> &words) {
  std::string s;
  put_text(s, title, 128);
  for (uint32_t w : words) put32(s, w);
  return s;
}

std::string rp_table(const std::string &title, const std::vector<RpColumn> &cols,
                     const std::vector<std::vector<uint64_t>> &rows, uint16_t bytes_per_row,
                     std::optional<uint16_t> desc_len) {
  std::string descs;
  for (const RpColumn &c : cols) descs += c.desc + '\0';
  std::string s;
  // A 40-byte header (four 16-bit fields and a 32-byte title), then each description ending in
  // NUL, then one width byte per column.
  put16(s, desc_len.value_or(static_cast<uint16_t>(descs.size())));
  put16(s, static_cast<uint16_t>(cols.size()));
  put16(s, bytes_per_row);
  put16(s, static_cast<uint16_t>(rows.size()));
  put_text(s, title, 32);
  s += descs;
  for (const RpColumn &c : cols) put8(s, c.bits);
  for (const auto &row : rows) {
    std::string r(bytes_per_row, '\0');
    unsigned bit = 0;
    for (size_t i = 0; i < cols.size(); i++) {
      uint64_t v = i < row.size() ? row[i] : 0;
      for (unsigned b = 0; b < cols[i].bits; b++, bit++) {
        // Columns are packed from bit 0 of the row, least significant bit first and unaligned:
        // widths 3 and 5 with values 5 and 0x1f give byte 0xfd. Missing values count as zero; bits
        // past 64 in a column and bits past bytes_per_row stay clear.
        if (b < 64 && ((v >> b) & 1) != 0 && bit / 8 < r.size()) {
          r[bit / 8] = static_cast<char>(r[bit / 8] | (1 << (bit % 8)));
        }
      }
    }
    s += r;
  }
  return s;
}

GuardedBytes::GuardedBytes(const std::string &bytes)
    : GuardedBytes(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()) {}

GuardedBytes::GuardedBytes(const uint8_t *data, size_t size) : size_(size) {
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // With a 4096-byte page and size 100: span 4096, mapping 8192, data at offset 3996, so byte 100
  // is the first byte of the PROT_NONE page and reading it faults.
  size_t span = (size + page - 1) / page * page;
  map_len_ = span + page;
  map_ = mmap(nullptr, map_len_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map_ == MAP_FAILED) abort();
  uint8_t *base = static_cast<uint8_t *>(map_);
  uint8_t *at = base + span - size;  // ends right at the guard page
  if (size > 0) memcpy(at, data, size);
  // The data pages become read-only as well, so writes into the bytes also fault; any mapping or
  // protection failure aborts the test.
  if (mprotect(base, span, PROT_READ) != 0 || mprotect(base + span, page, PROT_NONE) != 0) abort();
  data_ = at;
}

GuardedBytes::~GuardedBytes() { munmap(map_, map_len_); }

void capture_print(void *ctx, const char *format, ...) {
  std::string *out = static_cast<std::string *>(ctx);
  va_list ap;
  va_start(ap, format);
  va_list ap2;
  va_copy(ap2, ap);
  // The first vsnprintf only measures, and it uses up ap, so the copy ap2 feeds the second; n + 1
  // leaves room for the NUL, trimmed afterwards, and empty output or an error appends nothing.
  int n = vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  if (n > 0) {
    std::string piece(static_cast<size_t>(n) + 1, '\0');
    vsnprintf(piece.data(), piece.size(), format, ap2);
    piece.resize(static_cast<size_t>(n));
    *out += piece;
  }
  va_end(ap2);
}

}  // namespace dumpw

// Writer of dump.bin images for tests: a test states its dump as data (the
// header, the register list, the eight SerDes macros with their entries and
// words, the module entries with the trailer) and gets the bytes. Module
// formats have their own builders; a print capture collects what a decoder
// prints. Every field a test may want to break is a plain member.
#ifndef CORVEX_TESTS_SUPPORT_DUMP_WRITER_H
#define CORVEX_TESTS_SUPPORT_DUMP_WRITER_H

#include <stdint.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace dumpw {

// Little-endian appenders.
void put8(std::string &s, uint8_t v);
void put16(std::string &s, uint16_t v);
void put32(std::string &s, uint32_t v);
void put64(std::string &s, uint64_t v);
// text in exactly size bytes, NUL-padded (cut when longer).
void put_text(std::string &s, const std::string &text, size_t size);

struct RegRecord {
  uint64_t addr;
  uint32_t value;
};

// Entry index of a macro (0 to 59) with its words; word_cnt defaults to the
// words given.
struct RegEntry {
  unsigned index;
  uint64_t start;
  std::vector<uint32_t> words;
  std::optional<uint16_t> word_cnt = std::nullopt;
  uint8_t valid = 1;
};

struct Macro {
  bool valid = false;
  uint8_t ds_num = 8;
  std::vector<RegEntry> entries;
  uint32_t magic = 0x5a5b5c5d;
  std::optional<uint8_t> macro_id = std::nullopt;  // default: its position
  bool write_words = true;          // false: the record without its words
};

struct Module {
  uint16_t mod_id;
  std::string data;
  uint16_t flag = 0;
  std::optional<uint32_t> length = std::nullopt;  // default: the data's size
};

struct DumpImage {
  uint32_t magic = 0x5b5c5d5e;
  uint8_t type = 1;
  uint64_t time_ms = 1700000000123ull;
  std::vector<RegRecord> regs;
  bool terminate_regs = true;  // a zero record after the list
  std::array<Macro, 8> macros{};
  // Section C is written when there are modules or with_modules is set.
  std::vector<Module> modules;
  bool with_modules = false;
  uint32_t trailer_magic = 0x5e5f5051;
  std::optional<uint32_t> trailer_count = std::nullopt;  // default: the modules given

  // Every macro valid with ds_num lanes and no entries.
  void all_macros_valid(uint8_t ds_num = 8);
  std::string bytes() const;
};

// Module 3: the SerDes equaliser blocks.
struct SdsBlock {
  uint8_t ver = 1;
  uint8_t data_id;
  std::string data;
  std::optional<uint16_t> len = std::nullopt;  // default: the data's size
};
struct SdsModule {
  uint8_t ver = 0x10;
  uint32_t valid_macro_mask = 0xFF;
  std::array<uint8_t, 8> valid_ds_mask{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::vector<SdsBlock> blocks;
  std::optional<uint16_t> data_cnt = std::nullopt;
  std::optional<uint32_t> total_data_len = std::nullopt;
  std::string bytes() const;
};
// 48 lanes of the three known blocks, lane i's bytes from seed + i.
std::string sds_tx_para(uint8_t seed = 0);
std::string sds_ctle(uint8_t seed = 0);
std::string sds_dfe(int32_t seed = 0);

// Module 5: out-of-band statistics.
std::string oob_total(uint32_t first = 1, uint32_t magic = 0x4f4f4230);  // fields first, first+1, ...
std::string oob_last(uint16_t subop, uint16_t cid, uint32_t ms, uint8_t send, uint8_t exec,
                     uint16_t status, uint32_t magic = 0x4f4f4231);
struct OobDetail {
  uint16_t subop;
  uint16_t status;
  std::array<uint32_t, 7> v;  // REC_NUM, SEND_S, SEND_F, EXEC_S, EXEC_F, TIME_OUT_N, time
};
std::string oob_details(const std::vector<OobDetail> &rows);

// Module 0: SoC register records.
struct SocRecord {
  uint64_t base;
  uint8_t id;
  std::vector<std::pair<uint32_t, uint32_t>> regs;  // {offset, value}
  uint16_t magic = 0x1a1b;
  std::optional<uint16_t> record_cnt = std::nullopt;  // default: the block's record count
  std::optional<uint32_t> reg_cnt = std::nullopt;     // default: the registers given
};
std::string soc_block(const std::vector<SocRecord> &records);
struct SocSub {
  uint8_t ver = 2;
  uint8_t data_id;
  std::string data;
  std::optional<uint16_t> len = std::nullopt;
};
struct SocModule {
  uint8_t ver = 1;
  std::vector<SocSub> blocks;
  std::optional<uint16_t> data_cnt = std::nullopt;
  std::optional<uint32_t> total_data_len = std::nullopt;
  std::string bytes() const;
};

// Module 6: the RAID protocol directory and its blocks.
struct RpBlock {
  uint8_t type;
  uint8_t dump_id;
  std::string data;
  std::optional<uint16_t> len = std::nullopt;  // default: the data's size
};
// Entry 0 (the directory) is made from the blocks unless dir_type/dir_len say
// otherwise.
std::string rp_module(const std::vector<RpBlock> &blocks, uint8_t dir_type = 0,
                      std::optional<uint16_t> dir_len = std::nullopt);
struct RpArray {
  std::string name;
  uint8_t size;
  std::vector<uint64_t> elems;
  std::optional<uint8_t> count = std::nullopt;
};
std::string rp_arrays(const std::vector<RpArray> &arrays);
std::string rp_raw(const std::string &title, const std::vector<uint32_t> &words);
struct RpColumn {
  std::string desc;
  uint8_t bits;
};
// rows: column values; packed from bit 0 upward in bytes_per_row bytes.
std::string rp_table(const std::string &title, const std::vector<RpColumn> &cols,
                     const std::vector<std::vector<uint64_t>> &rows, uint16_t bytes_per_row,
                     std::optional<uint16_t> desc_len = std::nullopt);

// Bytes mapped read-only with an inaccessible page right after them, so a
// decoder that reads past them or writes into them faults.
class GuardedBytes {
 public:
  explicit GuardedBytes(const std::string &bytes);
  GuardedBytes(const uint8_t *data, size_t size);
  ~GuardedBytes();
  GuardedBytes(const GuardedBytes &) = delete;
  GuardedBytes &operator=(const GuardedBytes &) = delete;
  const uint8_t *data() const { return data_; }
  uint32_t size() const { return static_cast<uint32_t>(size_); }

 private:
  void *map_ = nullptr;
  size_t map_len_ = 0;
  const uint8_t *data_ = nullptr;
  size_t size_ = 0;
};

// A dump_print_fn that appends to a std::string (ctx is the string).
void capture_print(void *ctx, const char *format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace dumpw

#endif

// Builder of back-end modules (mod_id 4) of dump.bin: sections at their
// documented offsets, fields placed by offset and bit position here, not
// through the decoder's records.
#ifndef CORVEX_TESTS_SUPPORT_DUMP_BE_WRITER_H
#define CORVEX_TESTS_SUPPORT_DUMP_BE_WRITER_H

#include <stdint.h>

#include <string>
#include <vector>

#include "tests/support/dump_module_text.h"

namespace be_writer {

constexpr uint32_t FULL_LEN = 0xd800;  // every section present
constexpr uint32_t TABLES_LEN = 0x9000;
constexpr uint32_t fills[9] = {0xdadadada, 0xdbdbdbdb, 0xdcdcdcdc, 0xdddddddd, 0xdededede,
                               0xdfdfdfdf, 0xe0e0e0e0, 0xe1e1e1e1, 0xe2e2e2e2};
constexpr unsigned entry_words[9] = {16, 8, 8, 8, 8, 8, 8, 8, 6};

struct hw_entry {
  uint32_t header;
  std::vector<uint32_t> words;  // entry_words of its table
};

// len bytes with every hardware table empty (its fill value first).
inline std::string blank(uint32_t len) {
  std::string s(len, '\0');
  for (unsigned k = 0; k < 9 && (k + 1) * 0x1000 <= len; k++) put32(s, k * 0x1000, fills[k]);
  return s;
}

// Entries of table k from the start of its block, then its fill value.
inline void hw_table(std::string &s, unsigned k, const std::vector<hw_entry> &entries,
                     bool terminate = true) {
  size_t at = k * 0x1000;
  for (const hw_entry &e : entries) {
    put32(s, at, e.header);
    at += 4;
    for (uint32_t w : e.words) {
      put32(s, at, w);
      at += 4;
    }
  }
  if (terminate) put32(s, at, fills[k]);
}

// The counters at 0x9000: each holds its own offset's low bits plus one.
inline void counters(std::string &s) {
  for (size_t off = 0x9000; off < 0x9020; off += 4) put32(s, off, off - 0x8fff);
  for (size_t off = 0x9020; off < 0x9024; off += 2) put16(s, off, off - 0x8fff);
  for (size_t off = 0x9024; off < 0x9084; off += 4) put32(s, off, off - 0x8fff);
  for (size_t off = 0x9084; off < 0x9090; off += 2) put16(s, off, off - 0x8fff);
  for (size_t off = 0x9090; off < 0x90a8; off += 4) put32(s, off, off - 0x8fff);
}

// Disk record i of n at 0x90a9; every field takes a value of its own.
inline void disk(std::string &s, unsigned i, bool counts_valid = true) {
  size_t b = 0x90a9 + 72 * i;
  uint64_t w0 = 1 /*HS*/ | (uint64_t{5} << 2) /*PB_ST*/ | (uint64_t{6} << 8) /*ST*/ |
                (uint64_t{7} << 12) /*BI_ST*/ | (uint64_t{1} << 16) /*AB_ST*/ |
                (uint64_t{0} << 17) /*RES_ST*/ | (uint64_t{2} << 18) /*E_STOP*/ |
                (uint64_t{3} << 20) /*E_ABORT*/ | (uint64_t{1} << 22) /*SATA_ERR*/ |
                (uint64_t{0} << 23) /*SANI_FLAG*/ | (uint64_t{9} << 24) /*SANI_CHECK*/ |
                (uint64_t{10} << 28) /*E_STEP*/ | (uint64_t{17} << 32) /*GEN_ST*/ |
                (uint64_t{4} << 37) /*TYPE*/ | (uint64_t{0xab} << 40) /*GEN_FLAG*/ |
                (uint64_t{21} << 48) /*IO_BUSY*/ | (uint64_t{22} << 56) /*EV_BUSY*/;
  put64(s, b, w0);
  put8(s, b + 8, 3 | (4 << 4));  // EH_BUSY, DLY_CNT
  put8(s, b + 9, 31);            // TX_HOLD
  put8(s, b + 10, 32);           // RX_HOLD
  put8(s, b + 11, 1);            // EN
  put8(s, b + 12, i);            // SLOT
  put8(s, b + 13, 33);           // ADM_BUSY
  put8(s, b + 14, 34);           // DEV_FAIL
  put8(s, b + 15, 35);           // DEV_PEND
  put16(s, b + 16, 1000 + i);    // FEID
  put16(s, b + 18, 36);          // FE_1
  put8(s, b + 20, 100 + i);      // LID
  put8(s, b + 21, 37);           // GEN_HOLD
  put16(s, b + 22, 200 + i);     // PID
  const uint8_t addr[8] = {0x50, 0x00, 0xc5, 0x00, 0x12, 0x34, 0x56, static_cast<uint8_t>(i)};
  for (unsigned k = 0; k < 8; k++) put8(s, b + 24 + k, addr[k]);  // most significant first
  put16(s, b + 32, 41);
  put16(s, b + 34, 42);
  put16(s, b + 36, 43);
  put16(s, b + 38, 44);
  put16(s, b + 40, 1 | (2 << 4) | (3 << 8) | (12 << 12));  // NEED_E, CURR_E, MEDIUM, RATE
  put16(s, b + 42, 512);                                   // BS
  put32(s, b + 44, 0xbeef);                                // DMT
  put32(s, b + 48, 70000 + i);                             // IO_NUM
  put32(s, b + 52, 7);                                     // SLOW_IO_NUM
  put8(s, b + 56, 51);                                     // DEV_HOLD
  for (unsigned k = 0; k < 6; k++) put8(s, b + 57 + k, 52 + k);
  put8(s, b + 63, 0x5);                             // INFO_RIGHT, PRO_FAIL
  put8(s, b + 64, 2 | (1 << 2) | (15 << 4));        // IS_REG, DIA_ERR, DDMA_ERR
  put8(s, b + 65, 61);
  put8(s, b + 66, 62);
  put8(s, b + 67, 63);
  put8(s, b + 68, 64);  // SD
  put8(s, b + 69, 65);  // SD_INDEX
  put8(s, b + 70, counts_valid ? 1 : 2);
}

inline void disks(std::string &s, unsigned n) {
  put8(s, 0x90a8, n);
  for (unsigned i = 0; i < n && i < 54; i++) disk(s, i, i != 1);
}

// PHY i: ATTACH, PORT_ID, PID, PORT_ST, PHY_ST, BIT_MAP, LINKRATE, CFG,
// PHY_TYPE, EVENT_CNT, the five flags, DOWN_CNT.
inline void phy(std::string &s, unsigned i) {
  size_t b = 0xa000 + 16 * i;
  put8(s, b, (i % 16) | (3 << 4));
  put8(s, b + 1, i + 1);
  put8(s, b + 2, 2);
  put8(s, b + 3, 4);
  put32(s, b + 4, 1u << (i % 32));
  put32(s, b + 8, 9 | (2 << 4) | (1 << 6) | (77 << 8) | (1 << 16) | (0 << 17) | (1 << 18) |
                      (1 << 19) | (1 << 20));
  put32(s, b + 12, 1000 + i);
}

// Host i: ERR_ST, FATAL, ID, DDMA in byte 0, then six bytes.
inline void host(std::string &s, unsigned i) {
  size_t b = 0xa280 + 8 * i;
  put8(s, b, 1 | (0 << 1) | ((i & 7) << 2) | (5 << 5));
  for (unsigned k = 1; k <= 6; k++) put8(s, b + k, 10 * i + k);
}

// e events at 0xa2a9; event j gets ID 300+j and its own small fields.
inline void events(std::string &s, unsigned count, unsigned written) {
  put8(s, 0xa2a8, count);
  for (unsigned j = 0; j < written; j++) {
    size_t b = 0xa2a9 + 8 * j;
    put16(s, b, 300 + j);
    put16(s, b + 2, 4000 + j);
    put8(s, b + 4, j % 40);
    put8(s, b + 5, 6);
    put16(s, b + 6, (j % 16) | (1 << 4) | (2 << 8) | (3 << 12));
  }
}

inline void disk_time(std::string &s, unsigned i, unsigned pid) {
  size_t b = 0xa800 + 32 * i;
  put8(s, b, pid);
  for (unsigned k = 0; k < 12; k++) put16(s, b + 2 + 2 * k, 100 * pid + k);
}

// PHY error record at b; counters 0 leave it out of the text.
inline void phy_err(std::string &s, size_t b, unsigned id, uint64_t first) {
  put8(s, b, id);
  for (unsigned k = 0; k < 4; k++) put64(s, b + 8 + 8 * k, first == 0 ? 0 : first + k);
}

inline void led(std::string &s, unsigned i, unsigned pid) {
  size_t b = 0xb340 + 24 * i;
  put32(s, b, 0x2d | (pid << 8));  // active, locate, rebuild_flag, locat_flag
  put32(s, b + 8, 10 + pid);
  put32(s, b + 12, 20 + pid);
}

inline void slow_disk(std::string &s, unsigned i, unsigned ldid) {
  size_t b = 0xb800 + 64 * i;
  put8(s, b, ldid);
  for (unsigned k = 0; k < 30; k++) put16(s, b + 4 + 2 * k, ldid * 100 + k + 1);
}

// A module of len bytes with every section it reaches filled in.
inline std::string full_module(uint32_t len = FULL_LEN, unsigned disk_n = 3, unsigned event_n = 2) {
  std::string s = blank(len);
  for (unsigned k = 0; k < 9; k++) {
    std::vector<uint32_t> a(entry_words[k]), b(entry_words[k]);
    for (unsigned w = 0; w < entry_words[k]; w++) {
      a[w] = 0x1000 * (k + 1) + w;
      b[w] = 0x2000 * (k + 1) + w;
    }
    // The middle entry's first two data words are equal: it is left out.
    std::vector<hw_entry> entries = {{0xabcd0000u + k, a},
                                     {0x77, std::vector<uint32_t>(entry_words[k], 0)},
                                     {0x12340100u + k, b}};
    if (k != 2) hw_table(s, k, entries);  // table 2 stays empty
  }
  if (len < 0xa000) return s;
  counters(s);
  disks(s, disk_n);
  if (len < 0xa800) return s;
  for (unsigned i = 0; i < 40; i++) phy(s, i);
  for (unsigned i = 0; i < 5; i++) host(s, i);
  events(s, event_n, event_n);
  if (len < 0xb800) return s;
  disk_time(s, 0, 7);
  disk_time(s, 5, 9);
  phy_err(s, 0xad00, 0, 0);
  phy_err(s, 0xad00 + 40 * 3, 3, 0x80000000ull);
  phy_err(s, 0xad00 + 40 * 39, 39, 0x100000000ull);
  led(s, 0, 4);
  led(s, 39, 8);
  if (len < 0xc800) return s;
  slow_disk(s, 0, 12);
  slow_disk(s, 20, 13);
  if (len < 0xd800) return s;
  put32(s, 0xc800, 0xe7e7e7e7);
  phy_err(s, 0xc804 + 40 * 1, 1, 5);
  return s;
}

}  // namespace be_writer

#endif

// Writer of the controller's log files for tests, from the formats' own byte
// offsets (not the readers' records): log items, management headers, areas,
// ap.bin/imu.bin, the gzip index files, a minimal lastword.bin and
// nandlog.bin images with any descriptors and copies.
#ifndef CORVEX_TESTS_SUPPORT_LOG_SET_WRITER_H
#define CORVEX_TESTS_SUPPORT_LOG_SET_WRITER_H

#include <stdint.h>
#include <string.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace logw {

inline void put(std::string &s, size_t at, uint64_t v, size_t width) {
  if (s.size() < at + width) s.resize(at + width, '\0');
  for (size_t i = 0; i < width; i++) s[at + i] = static_cast<char>(v >> (8 * i));
}

// One 32-byte item: head bits type 0-2, level 3-5, sequence 6-29, file id
// 32-47, line 48-63; the time in ms at 8, four arguments from 16.
inline std::string item(uint32_t seq, uint16_t file_id, uint16_t line, std::vector<uint32_t> args = {},
                        uint32_t type = 0, uint32_t level = 4, uint64_t time_ms = 1000123) {
  std::string s(32, '\0');
  uint64_t head = (type & 7) | ((level & 7) << 3) | (static_cast<uint64_t>(seq & 0xFFFFFF) << 6) |
                  (static_cast<uint64_t>(file_id) << 32) | (static_cast<uint64_t>(line) << 48);
  put(s, 0, head, 8);
  put(s, 8, time_ms, 8);
  for (size_t i = 0; i < args.size() && i < 4; i++) put(s, 16 + 4 * i, args[i], 4);
  return s;
}

// The 96-byte management header: magic 0, reserved count 36, total 40,
// flash count 60 and its validity 64, version 1.2.3.4 at 72, sort flag 88.
inline std::string mgmt(uint32_t rsv = 0, uint32_t total = 0, uint32_t magic = 0x1B1C1D1E, uint8_t sorted = 0) {
  std::string s(96, '\0');
  put(s, 0, magic, 4);
  put(s, 36, rsv, 4);
  put(s, 40, total, 4);
  for (int i = 0; i < 4; i++) put(s, 72 + 2 * i, static_cast<uint64_t>(i + 1), 2);
  put(s, 88, sorted, 1);
  return s;
}

// An area as the NAND log holds it: the header, items 2048 bytes after it.
inline std::string area(const std::string &head, const std::vector<std::string> &items) {
  std::string s = head;
  s.resize(2048, '\0');
  for (const std::string &it : items) s += it;
  return s;
}

// ap.bin or imu.bin with one area 0 to 4 per entry (each header 2048 bytes
// before its items), out mask 0.
inline std::string bin_file(const std::vector<std::pair<std::string, std::vector<std::string>>> &areas) {
  std::string s(64, '\0');
  put(s, 0, areas.size(), 4);
  for (size_t i = 0; i < areas.size(); i++) {
    size_t at = s.size();
    s += area(areas[i].first, {});
    put(s, 8 + 4 * i, s.size(), 4);
    for (const std::string &it : areas[i].second) s += it;
    put(s, 36 + 4 * i, s.size() - at - 2048, 4);
  }
  return s;
}

// An index file: 16-byte header with version a.b.c.d = 1.2.3.4, then the
// gzip stream of text.
inline std::string index_file(const std::string &text) {
  std::vector<uint8_t> out(compressBound(text.size()) + 64);
  z_stream zs = {};
  deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  std::string s(16, '\0');
  for (int i = 0; i < 4; i++) put(s, 2 * i, static_cast<uint64_t>(i + 1), 2);
  s.append(reinterpret_cast<const char *>(out.data()), zs.total_out);
  deflateEnd(&zs);
  return s;
}

const char AP_INDEX_TEXT[] =
    "ap.c:1:10:P(\"ap fw %u\\n\");\n"
    "key.c:2:20:P(\"key %u\\n\");\n";
const char IMU_INDEX_TEXT[] = "imu.c:4:40:P(\"imu %u\\n\");\n";

// lastword.bin with one service record: magic, one module, the module head
// {id 1, status 0, length 24}, then cores, host and chip milliseconds.
inline std::string lastword_svc(uint32_t cores = 4, uint64_t host_ms = 1700000000123ull, uint64_t chip_ms = 5000) {
  std::string s;
  put(s, 0, 0xabcddcba, 4);
  put(s, 4, 1, 4);
  put(s, 12, 1, 4);
  put(s, 20, 24, 4);
  put(s, 36, cores, 4);
  put(s, 44, host_ms, 8);
  put(s, 52, chip_ms, 8);
  return s;
}

// One area descriptor of nandlog.bin and the bytes of that area in each copy.
struct NandArea {
  uint32_t type;
  std::vector<std::string> copies;  // one per copy (padded or cut to size)
  uint32_t size;
};

// nandlog.bin: magic, copy count at 4, valid descriptors at 7, the seven
// descriptors {type, size} from 8, then the copies' areas in order.
inline std::string nand_image(uint8_t log_cnt, const std::vector<NandArea> &areas, int valid = -1,
                              uint32_t magic = 0x5A5B5C5D) {
  std::string s(64, '\0');
  put(s, 0, magic, 4);
  put(s, 4, log_cnt, 1);
  put(s, 7, valid < 0 ? areas.size() : static_cast<size_t>(valid), 1);
  for (size_t i = 0; i < areas.size() && i < 7; i++) {
    put(s, 8 + 8 * i, areas[i].type, 4);
    put(s, 12 + 8 * i, areas[i].size, 4);
  }
  for (uint8_t k = 0; k < log_cnt; k++) {
    for (const NandArea &a : areas) {
      std::string bytes = k < a.copies.size() ? a.copies[k] : std::string();
      bytes.resize(a.size, '\0');
      s += bytes;
    }
  }
  return s;
}

}  // namespace logw

#endif

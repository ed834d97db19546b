// Large generated logs for the decode tests and the benchmark: an index
// text with every awkward kind of line (duplicates where the first must
// win, hexadecimal and octal line numbers, lines that do not parse, lines
// too long for the reader, an embedded NUL, operation-log lines with their
// numbers), and AP and IMU log files whose items look lines up in it.
// Deterministic: the same seed gives the same bytes on every host.
#ifndef CORVEX_TESTS_DECODE_LOG_GEN_H
#define CORVEX_TESTS_DECODE_LOG_GEN_H

#include <stdint.h>
#include <string.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "decode/log_file.h"
#include "decode/log_index.h"
#include "decode/log_item.h"

namespace loggen {

struct key {
  uint16_t file_id;
  uint16_t line;  // line, or operation number of an operation-log line
};

struct index_text {
  std::string text;
  std::vector<key> normal;  // keys whose first line has a message
  std::vector<key> oper;    // (file id, operation number) of operation-log lines
  std::vector<key> wide;    // keys of file ids 0x7Exx (looked up by args[0] >> 16)
};

// Message formats the firmware's statements use: integer conversions with
// flags, widths, precisions and lengths, texts that print as they are
// (%s, %f, %%), and more conversions than there are arguments.
inline const char *const k_formats[] = {
    "start %u of %u\\n",
    "addr 0x%08x len %d\\n",
    "state %s -> %u\\n",
    "%-8x|%5u|%+d|% d\\n",
    "ch '%c' code %hhx word %hx\\n",
    "big %lld %llu %lx\\n",
    "six %u %u %u %u %u %u\\n",
    "rate %f%% of %u\\n",
    "tab\\there \\\"quoted\\\" %o\\n",
    "seam \"\" joined %i\\n",
    "pct %% only\\n",
    "%.3d|%#x|%X|%zu\\n",
    "no newline %u",
    "back\\\\slash %u\\n",
};

inline uint32_t pick(std::mt19937 &rng, uint32_t n) { return static_cast<uint32_t>(rng() % n); }

// About `lines` lines of index text.
inline index_text make_index(uint32_t seed, uint32_t lines) {
  std::mt19937 rng(seed);
  index_text out;
  std::string &t = out.text;
  uint32_t n = 0;
  auto fmt = [&] { return std::string(k_formats[pick(rng, std::size(k_formats))]); };
  while (n < lines) {
    uint32_t kind = pick(rng, 100);
    uint16_t fid = static_cast<uint16_t>(1 + pick(rng, 0x60));
    uint16_t line = static_cast<uint16_t>(1 + pick(rng, 60000));
    std::string name = "src/mod_" + std::to_string(fid) + "/file_" + std::to_string(pick(rng, 50)) + ".c";
    char num[32];
    if (kind < 60) {
      // Decimal, hexadecimal or octal line numbers.
      uint32_t form = pick(rng, 3);
      snprintf(num, sizeof(num), form == 0 ? "%u" : form == 1 ? "0x%x" : "0%o", line);
      char fid_text[16];
      snprintf(fid_text, sizeof(fid_text), pick(rng, 2) ? "%x" : "%X", fid);
      t += name + ":" + fid_text + ":" + num + ":    LOG_PRINT(LOG_INFO, \"" + fmt() + "\", a, b, c, d);\n";
      out.normal.push_back({fid, line});
    } else if (kind < 70 && !out.normal.empty()) {
      // A later line with the same key: printed only where the first
      // line of the key is one the reader never sees.
      key k = out.normal[pick(rng, static_cast<uint32_t>(out.normal.size()))];
      char fid_text[16];
      snprintf(fid_text, sizeof(fid_text), "%x", k.file_id);
      t += std::string("dup.c:") + fid_text + ":" + std::to_string(k.line) +
           ":  LOG_PRINT(LOG_ERR, \"later line of a key %u\\n\", x);\n";
    } else if (kind < 82) {
      // Operation-log lines; some repeat an operation number.
      uint16_t ofid = static_cast<uint16_t>(0x70 + pick(rng, 4));
      uint16_t oper = static_cast<uint16_t>(pick(rng, 400));
      const char *suffix = pick(rng, 3) == 0 ? "U" : pick(rng, 2) ? "L" : "";
      t += "oper/op_" + std::to_string(ofid) + ".c:" + [&] {
        char b[8];
        snprintf(b, sizeof(b), "%x", ofid);
        return std::string(b);
      }() + ":" + std::to_string(line) + ":    OPER_LOG(LOG_INFO, 1, " + std::to_string(oper) + suffix + (*suffix ? "" : ",") +
           " \"op " + std::to_string(oper) + " " + fmt() + "\", u, v);\n";
      out.oper.push_back({ofid, oper});
      n++;
      continue;
    } else if (kind < 88) {
      // File ids 0x7Exx.
      uint16_t wfid = static_cast<uint16_t>(0x7E00 + pick(rng, 16));
      char b[8];
      snprintf(b, sizeof(b), "%x", wfid);
      t += "wide.c:" + std::string(b) + ":" + std::to_string(line) + ":  P(\"wide " + fmt() + "\");\n";
      out.wide.push_back({wfid, line});
    } else if (kind < 94) {
      // Lines that do not parse.
      const char *bad[] = {"no colon at all \"x %u\"\n",
                           "bad.c:zz:12:P(\"bad id\")\n",
                           "bad.c:10000:12:P(\"id too big\")\n",
                           "bad.c:1:70000:P(\"line too big\")\n",
                           "bad.c:1:-5:P(\"negative\")\n",
                           "bad.c:1:12 P(\"no colon after line\")\n",
                           "\n",
                           "   \n",
                           "bad.c:\n"};
      t += bad[pick(rng, std::size(bad))];
    } else if (kind < 96) {
      // Too long for the reader: skipped whole.
      t += "long.c:" + std::to_string(fid) + ":" + std::to_string(line) + ":P(\"" +
           std::string(1100 + pick(rng, 300), 'L') + " %u\");\n";
    } else if (kind < 98) {
      // Exactly as long as the reader takes (1023 characters before the
      // newline), and one shorter.
      char fid_text[16];
      snprintf(fid_text, sizeof(fid_text), "%x", fid);
      std::string head = std::string("edge.c:") + fid_text + ":" + std::to_string(line) + ":P(\"";
      std::string tail = " %u\");";
      size_t want = pick(rng, 2) ? 1023 : 1022;
      t += head + std::string(want - head.size() - tail.size(), 'E') + tail + "\n";
      out.normal.push_back({fid, line});
    } else {
      // A NUL inside a line: the reader's line ends there and the next
      // line is consumed with it.
      t += "nul.c:7f0:" + std::to_string(line) + ":P(\"before";
      t += '\0';
      t += "after\");\n";
      t += "swallowed.c:7f1:" + std::to_string(line) + ":P(\"swallowed %u\\n\");\n";
      out.normal.push_back({0x7f1, line});
    }
    n++;
  }
  t += "last.c:60:60000:P(\"last line without newline %u\\n\");";
  out.normal.push_back({0x60, 60000});
  return out;
}

inline log_item item(uint32_t index, uint16_t file_id, uint16_t line, uint64_t time_ms, uint32_t level,
                     uint32_t type, uint32_t top, const uint32_t args[4]) {
  log_item it{};
  it.head = (type & 7) | ((level & 7) << 3) | (static_cast<uint64_t>(index & 0xFFFFFF) << 6) |
            (static_cast<uint64_t>(top & 3) << 30) | (static_cast<uint64_t>(file_id) << 32) |
            (static_cast<uint64_t>(line) << 48);
  it.time_ms = time_ms;
  memcpy(it.args, args, sizeof(it.args));
  return it;
}

// Items of one area: mostly lines the index has, some it has not, raw
// items, TAG items, erased and empty items; sequence numbers shuffled.
inline std::vector<log_item> make_items(std::mt19937 &rng, const index_text &idx, uint32_t count, bool oper) {
  std::vector<log_item> items;
  uint64_t t = 1767225600000ull + pick(rng, 100000);
  for (uint32_t i = 0; i < count; i++) {
    uint32_t args[4] = {static_cast<uint32_t>(rng()), pick(rng, 1000), static_cast<uint32_t>(rng()), pick(rng, 7)};
    uint32_t kind = pick(rng, 100);
    uint32_t index = oper ? i + 1 : (i * 7919u) % (count + 13);
    t += pick(rng, 40);
    uint32_t level = pick(rng, 8), type = pick(rng, 4);
    key k{};
    if (oper) {
      k = kind < 90 && !idx.oper.empty() ? idx.oper[pick(rng, static_cast<uint32_t>(idx.oper.size()))]
                                         : key{0x70, static_cast<uint16_t>(500 + pick(rng, 100))};
    } else if (kind < 75) {
      k = idx.normal[pick(rng, static_cast<uint32_t>(idx.normal.size()))];
    } else if (kind < 82 && !idx.wide.empty()) {
      key w = idx.wide[pick(rng, static_cast<uint32_t>(idx.wide.size()))];
      args[0] = (static_cast<uint32_t>(w.line) << 16) | (args[0] & 0xFFFF);
      k = {w.file_id, static_cast<uint16_t>(pick(rng, 65536))};
    } else if (kind < 88) {
      k = {static_cast<uint16_t>(1 + pick(rng, 0x60)), static_cast<uint16_t>(pick(rng, 65536))};  // mostly absent
    } else if (kind < 91) {
      // TAG items: magic, version, other types.
      uint32_t targs[4] = {pick(rng, 3), pick(rng, 4), 0x01000002u, 0x00040003u};
      items.push_back(item(index, LOG_TAG_FILE_ID, 0, t, level, type, 0, targs));
      continue;
    } else if (kind < 93) {
      log_item e;
      memset(&e, kind == 91 ? 0xFF : 0, sizeof(e));
      items.push_back(e);
      continue;
    } else {
      k = idx.normal[pick(rng, static_cast<uint32_t>(idx.normal.size()))];
      items.push_back(item(index, k.file_id, k.line, t, level, type, 1, args));  // raw
      continue;
    }
    items.push_back(item(index, k.file_id, k.line, t, level, type, pick(rng, 10) == 0 ? 2 : 0, args));
  }
  return items;
}

inline std::string bytes_of(const void *p, size_t n) { return std::string(static_cast<const char *>(p), n); }

inline mgmt area_header(uint32_t rsv, uint32_t total, uint8_t sorted, uint32_t flash_cnt, uint32_t valid) {
  mgmt m{};
  m.magic = LOG_MGMT_MAGIC;
  m.rsv_num = rsv;
  m.total_num = total;
  m.sort_flag = sorted;
  m.flash_cnt = flash_cnt;
  m.flash_cnt_valid = valid;
  const uint16_t v[4] = {1, 2, 3, 4};
  memcpy(m.mgmt_ver, v, sizeof(v));
  return m;
}

// A log file of areas (header and items) and, when oper_blocks is not
// empty, an operation log.
inline std::string make_bin(uint32_t area_num, uint32_t mask, const std::vector<mgmt> &headers,
                            const std::vector<std::vector<log_item>> &areas,
                            const std::vector<std::vector<log_item>> &oper_blocks) {
  log_bin_header h{};
  std::string data(64, '\0');
  for (size_t i = 0; i < areas.size(); i++) {
    size_t at = data.size();
    data.resize(at + LOG_ITEMS_AFTER_MGMT, '\0');
    data.replace(at, sizeof(mgmt), bytes_of(&headers[i], sizeof(mgmt)));
    h.offset[i] = static_cast<uint32_t>(data.size());
    for (const log_item &it : areas[i]) data += bytes_of(&it, sizeof(it));
    h.length[i] = static_cast<uint32_t>(areas[i].size() * LOG_ITEM_SIZE);
  }
  if (!oper_blocks.empty()) {
    h.offset[LOG_OPER_AREA] = static_cast<uint32_t>(data.size());
    for (const auto &b : oper_blocks) {
      std::string block(LOG_OPER_BLOCK_SIZE, '\0');
      uint32_t magic = LOG_MGMT_MAGIC;
      memcpy(block.data(), &magic, 4);
      for (size_t k = 0; k < b.size() && k < LOG_OPER_BLOCK_ITEMS; k++) memcpy(block.data() + 32 + k * 32, &b[k], 32);
      data += block;
    }
    h.length[LOG_OPER_AREA] = static_cast<uint32_t>(oper_blocks.size() << 16);
  }
  h.area_num = area_num;
  h.out_mask = mask;
  data.replace(0, sizeof(h), bytes_of(&h, sizeof(h)));
  return data;
}

// The 16-byte index header (version 1.2.3.4) and the text as gzip.
inline std::string make_index_file(const std::string &text) {
  std::string out(16, '\0');
  const uint16_t v[4] = {1, 2, 3, 4};
  memcpy(out.data(), v, sizeof(v));
  z_stream zs{};
  if (deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return out;
  std::string gz(deflateBound(&zs, text.size()) + 64, '\0');
  zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef *>(gz.data());
  zs.avail_out = static_cast<uInt>(gz.size());
  deflate(&zs, Z_FINISH);
  gz.resize(zs.total_out);
  deflateEnd(&zs);
  return out + gz;
}

// An AP log of `items` items over areas 0 to 4 and an operation log, and
// an IMU log, for an index pair.
struct log_pair {
  std::string ap_bin, imu_bin;
};

inline log_pair make_pair_files(uint32_t seed, const index_text &ap_idx, const index_text &imu_idx, uint32_t items) {
  std::mt19937 rng(seed);
  std::vector<std::vector<log_item>> areas;
  std::vector<mgmt> headers;
  const uint32_t share[5] = {50, 15, 15, 10, 10};
  for (int i = 0; i < 5; i++) {
    areas.push_back(make_items(rng, ap_idx, items * share[i] / 100, false));
    headers.push_back(area_header(0, 0, i == 3 ? 1 : 0, static_cast<uint32_t>(10 + (i == 2 ? 3 : 0)),
                                  i == 1 || i == 2 ? LOG_KEY_CNT_VALID : 0));
  }
  std::vector<std::vector<log_item>> oper = {make_items(rng, ap_idx, 700, true), make_items(rng, ap_idx, 300, true)};
  log_pair p;
  p.ap_bin = make_bin(6, 0b10100, headers, areas, oper);
  std::vector<log_item> imu_items = make_items(rng, imu_idx, items / 10 + 10, false);
  uint32_t n = static_cast<uint32_t>(imu_items.size());
  p.imu_bin = make_bin(1, 0, {area_header(n / 3, n, 0, 0, 0)}, {imu_items}, {});
  return p;
}

}  // namespace loggen

#endif

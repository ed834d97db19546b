// Module 6 of dump.bin: the RAID protocol layer's container, a directory of
// blocks holding log text, named arrays, raw words or a bit-packed table
// that describes its own columns. Every text of the file is printed with its
// bound; nothing is written into the module data.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>

#include "base/result.h"
#include "decode/dump_module.h"
#include "decode/dump_text.h"

namespace {

// Log text goes out at most this many bytes per print call, keeping each text well under the
// 1023-character limit of dump_fprintf.
constexpr uint32_t RP_LOG_PIECE = 512;
// An array record holds a name of up to this many bytes, the element size at byte 14, the element
// count at byte 15 and the elements from byte 16.
constexpr uint32_t RP_NAME_LEN = 14;
constexpr uint32_t RP_RAW_TITLE = 128;
constexpr uint32_t RP_BSV_HEAD = 40;
constexpr uint32_t RP_BSV_TITLE = 32;
// No column needs more: a 64-bit value has at most 20 digits.
constexpr int RP_BSV_WIDTH_MAX = 64;

// One 4-byte directory entry. The module starts with these; the first describes the directory
// itself, and its len is the directory's size in bytes.
struct rp_dump_entry {
  uint16_t len;
  uint8_t type;
  uint8_t dump_id;
};
static_assert(sizeof(rp_dump_entry) == 4);

// Head of a bit-packed table. After it come desc_len bytes of terminated column names, then cols
// bytes of column widths in bits, then the rows of row_bytes bytes each.
struct rp_bsv_head {
  uint16_t desc_len;
  uint16_t cols;
  uint16_t row_bytes;
  uint16_t rows;
  char title[RP_BSV_TITLE];
};
static_assert(sizeof(rp_bsv_head) == RP_BSV_HEAD);
static_assert(offsetof(rp_bsv_head, rows) == 6 && offsetof(rp_bsv_head, title) == 8);

// Length of the text at p, stopping at max bytes when no terminator comes first, so an
// unterminated field is never overrun.
int text_len(const uint8_t *p, size_t max) {
  return static_cast<int>(strnlen(reinterpret_cast<const char *>(p), max));
}

// Assembles size bytes as a little-endian number: bytes 0x34 0x12 with size 2 give 0x1234.
uint64_t le_value(const uint8_t *p, unsigned size) {
  uint64_t v = 0;
  for (unsigned i = size; i > 0; i--) v = v << 8 | p[i - 1];
  return v;
}

void rp_print_log(const uint8_t *b, uint32_t len, void *ctx, dump_print_fn print) {
  if (len == 0) {
    print(ctx, "\n");
    return;
  }
  // The last byte ends the text whatever it holds.
  if (b[len - 1] != '\0') print(ctx, "truncate len %d\n", static_cast<int>(len));
  uint32_t at = 0;
  // Every piece but the last is a full 512 bytes, each cut at its own first terminator. The last
  // piece leaves out the final byte. For len 1200, pieces start at 0 and 512, and the last one, at
  // 1024, prints at most 175 bytes.
  for (; len - at > RP_LOG_PIECE; at += RP_LOG_PIECE) {
    print(ctx, "%.*s", text_len(b + at, RP_LOG_PIECE), reinterpret_cast<const char *>(b + at));
  }
  print(ctx, "%.*s\n", text_len(b + at, len - at - 1), reinterpret_cast<const char *>(b + at));
}

void rp_print_arrays(const uint8_t *b, uint32_t len, void *ctx, dump_print_fn print) {
  uint32_t at = 0;
  // Each record is a 16-byte head plus size × count element bytes, so size 2 with count 3 needs
  // 22. Fewer than 16 bytes left ends the block, and a record running past the block ends it
  // without a message.
  while (len - at >= 16) {
    const uint8_t *rec = b + at;
    unsigned size = rec[RP_NAME_LEN];
    unsigned count = rec[RP_NAME_LEN + 1];
    if (size != 1 && size != 2 && size != 4 && size != 8) {
      print(ctx, "invalid element size[%u]\n", size);
      return;
    }
    uint32_t need = 16 + size * count;
    if (need > len - at) return;
    print(ctx, "%.*s =", text_len(rec, RP_NAME_LEN), reinterpret_cast<const char *>(rec));
    for (unsigned i = 0; i < count; i++) {
      uint64_t v = le_value(rec + 16 + size * i, size);
      if (size <= 2) {
        print(ctx, " %d ", static_cast<int>(v));
      } else if (size == 4) {
        print(ctx, " 0x%x", static_cast<unsigned>(v));
      } else {
        print(ctx, " 0x%llx ", static_cast<unsigned long long>(v));
      }
    }
    print(ctx, "\n");
    at += need;
  }
}

void rp_print_raw(const uint8_t *b, uint32_t len, void *ctx, dump_print_fn print) {
  print(ctx, "%.*s\n", text_len(b, std::min(len, RP_RAW_TITLE)), reinterpret_cast<const char *>(b));
  if (len < RP_RAW_TITLE) {
    print(ctx, "raw data len %d < %d\n", static_cast<int>(len), static_cast<int>(RP_RAW_TITLE));
    return;
  }
  // Trailing bytes that do not make a full word are not shown.
  uint32_t words = (len - RP_RAW_TITLE) / 4;
  dump_batch out;
  dump_batch_init(&out, ctx, print);
  for (uint32_t i = 0; i < words; i++) {
    uint32_t w;
    memcpy(&w, b + RP_RAW_TITLE + 4 * i, sizeof(w));
    // Room for eight hex digits, a space and a possible newline; a newline follows every eighth
    // word.
    char *p = dump_batch_room(&out, 10);
    dump_hex32_8(p, w);
    p[8] = ' ';
    size_t n = 9;
    if ((i + 1) % 8 == 0) p[n++] = '\n';
    out.used += n;
  }
  dump_batch_flush(&out);
}

// Bits [bit, bit + width) of a row, highest position as the highest bit;
// the row holds them (checked by the caller).
uint64_t bsv_value(const uint8_t *row, uint32_t bit, unsigned width) {
  uint64_t v = 0;
  // Takes bits from the highest position down, each from byte p/8 at bit p%8. With row byte 0x2C,
  // bit 2 and width 3, bits 4, 3 and 2 read 0, 1 and 1, giving 3.
  for (unsigned i = width; i > 0; i--) {
    uint32_t p = bit + i - 1;
    v = v << 1 | ((row[p / 8] >> (p % 8)) & 1u);
  }
  return v;
}

void rp_print_table(const uint8_t *b, uint32_t len, void *ctx, dump_print_fn print) {
  if (len < RP_BSV_HEAD) {
    print(ctx, "invalid data_len[%d] total_len[%d]\n", static_cast<int>(len),
          static_cast<int>(RP_BSV_HEAD));
    return;
  }
  rp_bsv_head h;
  memcpy(&h, b, sizeof(h));
  // Summed in 64 bits so the 16-bit sizes cannot overflow: desc_len 10, cols 2 and 3 rows of 4
  // bytes need 40+10+2+12 = 64 bytes.
  uint64_t need = RP_BSV_HEAD + static_cast<uint64_t>(h.desc_len) + h.cols +
                  static_cast<uint64_t>(h.rows) * h.row_bytes;
  if (len < need) {
    print(ctx, "invalid data_len[%d] total_len[%d]\n", static_cast<int>(len),
          static_cast<int>(need));
    return;
  }
  print(ctx, "%.*s\n", text_len(reinterpret_cast<const uint8_t *>(h.title), RP_BSV_TITLE), h.title);
  const uint8_t *desc = b + RP_BSV_HEAD;
  const uint8_t *widths = desc + h.desc_len;
  const uint8_t *rows = widths + h.cols;
  // The descriptors are read within desc_len; their lengths are kept for the
  // rows.
  uint32_t at = 0;
  for (uint32_t c = 0; c < h.cols; c++) {
    // Each column name must be a nonempty text inside the descriptor area; at then steps past its
    // terminator.
    uint32_t n = at < h.desc_len ? static_cast<uint32_t>(text_len(desc + at, h.desc_len - at)) : 0;
    if (n == 0) {
      print(ctx, "invalid bsv_desc[%d]\n", static_cast<int>(c));
      return;
    }
    print(ctx, "|%.*s", static_cast<int>(n), reinterpret_cast<const char *>(desc + at));
    at += n + 1;
  }
  print(ctx, "\n");
  // The names must end exactly at desc_len, as "cnt\0addrH\0" does in 10 bytes for 2 columns. A
  // last name with no terminator leaves at one past desc_len and fails here. The row loop then
  // reads the names without this bound check.
  if (at != h.desc_len) {
    print(ctx, "invalid bsv_desc_len[%d] total_len[%d]\n", h.desc_len, static_cast<int>(at));
    return;
  }
  uint64_t bits = 0;
  for (uint32_t c = 0; c < h.cols; c++) bits += widths[c];
  // The widths together must fit in one row, so bsv_value stays inside it: widths 8 and 20 use 28
  // of the 32 bits of a 4-byte row.
  if (bits > 8ull * h.row_bytes) {
    print(ctx, "invalid bsv bit width[%llu] row bits[%d]\n", static_cast<unsigned long long>(bits),
          8 * h.row_bytes);
    return;
  }
  for (uint32_t r = 0; r < h.rows; r++) {
    const uint8_t *row = rows + static_cast<size_t>(r) * h.row_bytes;
    uint32_t bit = 0;
    at = 0;
    for (uint32_t c = 0; c < h.cols; c++) {
      uint32_t n = static_cast<uint32_t>(text_len(desc + at, h.desc_len - at));
      // The column's print width is the length of its name, capped at 64. A name ending in 'H'
      // shows the value in hex.
      int width = static_cast<int>(std::min<uint32_t>(n, RP_BSV_WIDTH_MAX));
      uint64_t v = bsv_value(row, bit, widths[c]);
      if (desc[at + n - 1] == 'H') {
        print(ctx, "|%*llx", width, static_cast<unsigned long long>(v));
      } else {
        print(ctx, "|%*llu", width, static_cast<unsigned long long>(v));
      }
      bit += widths[c];
      at += n + 1;
    }
    print(ctx, "\n");
  }
}

}  // namespace

// Returns RES_EINVAL when print or data is missing, when data is shorter than one entry, or when
// the directory or a block ends past len; otherwise returns 0.
int rp_parse_data_dump(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  if (print == nullptr) return RES_EINVAL;
  if (data == nullptr) {
    print(ctx, "data is NULL, raid data dump stop.\n");
    return RES_EINVAL;
  }
  if (len < sizeof(rp_dump_entry)) {
    print(ctx, "data_len < %d\n", static_cast<int>(sizeof(rp_dump_entry)));
    return RES_EINVAL;
  }
  rp_dump_entry dir;
  memcpy(&dir, data, sizeof(dir));
  if (dir.type != 0 || dir.dump_id != 0) print(ctx, "rp dump header invalid\n");
  if (dir.len > len) {
    print(ctx, "rp dump dir len[%d] > data_len[%d]\n", dir.len, static_cast<int>(len));
    return RES_EINVAL;
  }
  uint32_t entries = dir.len / sizeof(rp_dump_entry);
  // Blocks follow one another from offset 0, and the directory's own entry covers the directory
  // bytes. With dir.len 12 and a second entry of len 100, that block spans bytes 12 to 111.
  uint64_t pos = 0;
  for (uint32_t i = 0; i < entries; i++) {
    rp_dump_entry e;
    memcpy(&e, data + sizeof(e) * i, sizeof(e));
    // The first block reaching past len ends the walk with RES_EINVAL; the blocks before it have
    // already been printed.
    if (pos + e.len > len) {
      print(ctx, "rp dump block[%u] len[%d] beyond data_len[%d]\n", i, e.len,
            static_cast<int>(len));
      return RES_EINVAL;
    }
    const uint8_t *b = data + pos;
    switch (e.type) {
      case 0:
        print(ctx, "\n\t rp dump total block num[%d] type[%d]\n",
              static_cast<int>(e.len / sizeof(rp_dump_entry)) - 1, dir.type);
        break;
      case 1:
        print(ctx, "\n\t rp dump log, dump_id[%d] len[%d] type[%d] \n", e.dump_id, e.len, e.type);
        rp_print_log(b, e.len, ctx, print);
        break;
      case 2:
        print(ctx, "\n\t rp dump fmt, dump_id[%d] len[%d] type[%d] \n", e.dump_id, e.len, e.type);
        rp_print_arrays(b, e.len, ctx, print);
        break;
      case 3:
        print(ctx, "\n\t rp dump raw, dump_id[%d] len[%d] type[%d] \n", e.dump_id, e.len, e.type);
        rp_print_raw(b, e.len, ctx, print);
        break;
      case 4:
        print(ctx, "\n\t rp dump bsv, dump_id[%d] len[%d] type[%d] \n", e.dump_id, e.len, e.type);
        rp_print_table(b, e.len, ctx, print);
        break;
      default:
        print(ctx, "rp dump invalid header=%d\n", e.type);
        break;
    }
    pos += e.len;
  }
  return 0;
}

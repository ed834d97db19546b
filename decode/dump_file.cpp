/*
 * Decodes a dump file into three text outputs: the register list, the per-macro register
 * descriptors with their words, and the data-dump modules. dump_src hides whether the bytes come
 * from a memory image or from a descriptor read in windows, and every parser reads through it with
 * bounds checked against the size taken at the start. parse_src runs the three sections in that
 * order, each opening with the header's timestamp, and the first failure stops the rest. Text goes
 * into dump_out buffers through dump_fprintf, which flush to the output's descriptor.
 * dump_parse_fd opens the outputs, flushes and closes them, and picks the result.
 */
#include "decode/dump_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "base/diag.h"
#include "base/result.h"
#include "cli/cli_fmt.h"
#include "cli/cli_msg.h"
#include "cli/cli_out.h"
#include "cli/cli_types.h"
#include "cli/cli_util.h"
#include "decode/dump_text.h"
#include "decode/log_common.h"
#include "decode/log_item.h"
#include "decode/log_run.h"
#include "vellumc/vellumc.h"

// A row without a decoder is hex-dumped like an unknown module: each decoder
// lands by putting itself into its row.
const struct dump_mod_cfg dump_mod_table[7] = {
    {0, "soc data dump", soc_parse_data_dump},
    {1, "frontend data dump", fe_parse_data_dump},
    {2, "cache data dump", cache_parse_data_dump},
    {3, "serdes data dump", sds_parse_data_dump},
    {4, "backend data dump", be_parse_data_dump},
    {5, "oob data dump", oob_parse_data_dump},
    {6, "raid_protocol data dump", rp_parse_data_dump},
};

namespace {

constexpr int ERR_OPEN = CLI_ERR_OPEN;    // -65544
constexpr int ERR_POS = CLI_ERR_OS;    // -65555
constexpr int ERR_HEADER = CLI_ERR_LOG_FILE;  // -65556
constexpr int ERR_REG_DESC = -22;
constexpr int ERR_MOD_READ = 5;
constexpr int ERR_NO_MEM = 12;
// The parsers turn SRC_SHORT into their own section's error code, so it is never returned from
// this file.
constexpr int SRC_SHORT = 1;  // not a result: the bytes are not there

constexpr unsigned CSR_NAME_ROWS = 11;
// Indexed by print_csr_name: 0-3 name the macro's own registers, 4-7 repeat for each DS, and 8-10
// are the API registers.
const char *const dump_csr_names[CSR_NAME_ROWS] = {
    "CSANA_CSR", "CSDIG_CSR", "CP_CSR",    "SS_CSR",    "DSANA_CSR", "DSDIG_CSR",
    "DSRXD_CSR", "DSTXD_CSR", "TOPAPI_CSR", "CSAPI_CSR", "DSAPI_CSR"};

// Indexed by the header type minus 1 in dump_parse_fd.
const char *const dump_file_type_names[] = {"ras", "reg"};

// The dump as the reader sees it: an image in memory, or the file through
// its descriptor, read a window at a time with pread and never past the
// size it had when it was opened. Nothing is mapped: a file cut shorter
// meanwhile reads short, as a dump cut short, instead of raising a signal.
class dump_src {
 public:
  dump_src(const uint8_t *image, uint64_t size) : image_(image), size_(size) {}
  dump_src(int fd, uint64_t size) : fd_(fd), size_(size) {}
  uint64_t size() const { return size_; }
  // The len bytes at off into *p, valid until the next view: 0; SRC_SHORT
  // when the file does not hold them (now or at the open); ERR_NO_MEM when
  // no buffer can hold them.
  int view(uint64_t off, size_t len, const uint8_t **p) {
    // The check uses the size from construction before any read, and it is written so that off +
    // len cannot overflow.
    if (off > size_ || size_ - off < len) return SRC_SHORT;
    // fd_ keeps its default of -1 only for the image constructor, which is how the image case is
    // chosen.
    if (fd_ < 0) {
      *p = image_ + off;
      return 0;
    }
    // A range already inside the current window is served from the buffer without a read; win_len_
    // starts at 0, so the first nonempty view always reads.
    if (off >= win_off_ && off - win_off_ <= win_len_ && win_len_ - (off - win_off_) >= len) {
      *p = buf_.get() + (off - win_off_);
      return 0;
    }
    // At least WINDOW (1 MiB) is read, so that later small records near off come from the same
    // read, but never past size. Example: with size 0x300000, view(0x20000, 16) reads 1 MiB and
    // covers offsets up to 0x120000.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(std::max(len, WINDOW), size_ - off));
    // The buffer only grows. win_len_ is cleared first, so a failed allocation leaves no window
    // over the released buffer.
    if (want > cap_) {
      win_len_ = 0;
      buf_.reset(new (std::nothrow) uint8_t[want]);
      cap_ = buf_ != nullptr ? want : 0;
      if (buf_ == nullptr) return ERR_NO_MEM;
    }
    // If the file shrank after it was opened, got comes back short; the window still records what
    // was read, and the view fails with SRC_SHORT.
    const size_t got = file_read_fd_upto(fd_, buf_.get(), off, want);
    win_off_ = off;
    win_len_ = got;
    if (got < len) return SRC_SHORT;
    *p = buf_.get();
    return 0;
  }

 private:
  static constexpr size_t WINDOW = 1 << 20;
  const uint8_t *image_ = nullptr;
  int fd_ = -1;
  uint64_t size_ = 0;
  std::unique_ptr<uint8_t[]> buf_;
  size_t cap_ = 0;
  uint64_t win_off_ = 0;
  size_t win_len_ = 0;
};

// A record of T at off, when all of it can be read.
template <typename T>
bool read_at(dump_src &src, uint64_t off, T *out) {
  const uint8_t *p = nullptr;
  // The record is copied out, so it outlives the window that produced it.
  if (src.view(off, sizeof(T), &p) != 0) return false;
  memcpy(out, p, sizeof(T));
  return true;
}

void print_csr_name(dump_out *out, unsigned macro, unsigned entry) {
  // Examples: entry 9 gives (9 - 4) / 4 = 1 and name index 5, printed as "DS1 DSDIG_CSR". Entry 41
  // gives k = 5 and k % 3 = 2, printed as "DS1 DSAPI_CSR". Entry 36 prints "TOPAPI_CSR" with no
  // DS.
  if (entry < 4) {
    dump_fprintf(out, "M%u %s\n", macro, dump_csr_names[entry]);
  } else if (entry < 36) {
    dump_fprintf(out, "M%u DS%u %s\n", macro, (entry - 4) / 4, dump_csr_names[4 + entry % 4]);
  } else {
    unsigned k = entry - 36;
    if (k % 3 == 2) {
      dump_fprintf(out, "M%u DS%u %s\n", macro, k / 3, dump_csr_names[8 + k % 3]);
    } else {
      dump_fprintf(out, "M%u %s\n", macro, dump_csr_names[8 + k % 3]);
    }
  }
}

// Bytes of the data as "%02x " with a line end after every 30th and after
// the last.
void hex_dump(const uint8_t *data, uint32_t len, dump_out *out) {
  dump_batch b;
  dump_batch_init(&b, out, dump_fprintf);
  for (uint32_t at = 0; at < len; at += DUMP_HEX_PER_LINE) {
    uint32_t n = len - at < DUMP_HEX_PER_LINE ? len - at : DUMP_HEX_PER_LINE;
    // Room for three characters per byte plus the line end is reserved first. The bytes are
    // written in place, and b.used is then advanced by the same amount.
    char *p = dump_batch_room(&b, 3 * n + 1);
    for (uint32_t i = 0; i < n; i++, p += 3) {
      dump_hex8(p, data[at + i]);
      p[2] = ' ';
    }
    *p = '\n';
    b.used += 3 * n + 1;
  }
  dump_batch_flush(&b);
}

int parse_reg_list(dump_src &src, dump_out *out) {
  // The bound is inclusive, so a record that starts at DUMP_REG_LIST_END is still read.
  for (uint64_t pos = DUMP_REG_LIST_AT; pos <= DUMP_REG_LIST_END; pos += sizeof(dump_reg_record)) {
    dump_reg_record r;
    if (!read_at(src, pos, &r)) {
      diag(0, "read reg list at 0x%llx failed\n", static_cast<unsigned long long>(pos));
      return ERR_POS;
    }
    // An address of 0 or of all ones ends the list early.
    if (r.addr == 0 || r.addr == UINT64_MAX) break;
    dump_fprintf(out, "%016llx: %08x\n", static_cast<unsigned long long>(r.addr), r.value);
  }
  return 0;
}

int parse_modules(dump_src &src, dump_out *out) {
  // The trailer with the module count and magic sits in the last sizeof(data_dump_mgt) bytes of
  // the file.
  const uint64_t trailer_at = src.size() - sizeof(data_dump_mgt);
  data_dump_mgt mgt;
  if (!read_at(src, trailer_at, &mgt)) return ERR_MOD_READ;
  // A wrong magic is only reported; the modules are still walked using the trailer's count.
  if (mgt.magic != DUMP_MGT_MAGIC) {
    dump_fprintf(out, "magic(%#lx) is error, should be %#lx\n", static_cast<unsigned long>(mgt.magic),
                 static_cast<unsigned long>(DUMP_MGT_MAGIC));
  }
  uint64_t pos = DUMP_MODULES_AT;
  for (uint32_t i = 0; i < mgt.mod_cnt; i++) {
    dump_mod_entry head;
    if (!read_at(src, pos, &head)) {
      diag(0, "read mod entry %u at 0x%llx failed\n", i, static_cast<unsigned long long>(pos));
      return ERR_MOD_READ;
    }
    pos += sizeof(head);
    if (head.flag != 0 || head.length == 0 || head.length > DUMP_MOD_LEN_MAX) continue;
    // Data that the file does not hold whole: it was cut. Going on would
    // read the next head from inside this entry's data.
    const uint8_t *data = nullptr;
    const int got = src.view(pos, head.length, &data);
    if (got != 0) {
      diag(0, "read mod %u data at 0x%llx len %u failed\n", head.mod_id,
           static_cast<unsigned long long>(pos), head.length);
      // A failed allocation keeps its own code, so the caller can tell it apart from a truncated
      // file.
      return got == ERR_NO_MEM ? ERR_NO_MEM : ERR_MOD_READ;
    }
    pos += head.length;
    const dump_mod_cfg *cfg = nullptr;
    for (const dump_mod_cfg &row : dump_mod_table) {
      if (row.mod_id == head.mod_id) {
        cfg = &row;
        break;
      }
    }
    if (cfg != nullptr && cfg->decoder != nullptr) {
      dump_fprintf(out, "=============mod id(%u),%s\n", head.mod_id, cfg->name);
      // The decoder writes into this same output, with out as ctx and dump_fprintf as print; its
      // result is not checked.
      cfg->decoder(data, head.length, out, dump_fprintf);
    } else {
      dump_fprintf(out, "=============unknow mod_id(%u)\n", head.mod_id);
      hex_dump(data, head.length, out);
    }
  }
  return 0;
}

}  // namespace

void dump_out_init(struct dump_out *out, FILE *fp) {
  out->fp = fp;
  out->used = 0;
  out->failed = 0;
}

int dump_out_flush(struct dump_out *out) {
  // A buffer is written only while no earlier write has failed. Once failed is set it stays set,
  // and every later flush drops its text.
  if (out->used > 0 && out->fp != nullptr && !out->failed) {
    // Straight to the descriptor: one write for the whole buffer.
    int fd = fflush(out->fp) == 0 ? fileno(out->fp) : -1;
    const char *p = out->buf;
    size_t left = out->used;
    if (fd < 0) {
      if (fwrite(p, 1, left, out->fp) != left || fflush(out->fp) != 0) out->failed = 1;
      left = 0;
    }
    // A short write continues from where it stopped, EINTR is retried, and a zero-byte write
    // counts as a failure so the loop cannot spin.
    while (left > 0) {
      ssize_t n = write(fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        out->failed = 1;
        break;
      }
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
  // The buffer is emptied even on failure or with no stream, so callers can keep printing into it.
  out->used = 0;
  return out->failed ? -5 : 0;
}

void dump_fprintf(void *ctx, const char *format, ...) {
  dump_out *out = static_cast<dump_out *>(ctx);
  if (out == nullptr || format == nullptr) return;
  // Flushing whenever less than DUMP_PRINT_SIZE is free gives every call at least that much room,
  // since a flush sets used to 0.
  if (sizeof(out->buf) - out->used < DUMP_PRINT_SIZE) dump_out_flush(out);
  va_list ap;
  va_start(ap, format);
  // A text longer than DUMP_PRINT_SIZE makes vsprintf_s fail, and that whole text is dropped with
  // only a diagnostic.
  int n = vsprintf_s(out->buf + out->used, DUMP_PRINT_SIZE, format, ap);
  va_end(ap);
  if (n < 0) {
    diag(0, "dump text does not fit\n");
    return;
  }
  out->used += static_cast<size_t>(n);
}

void dump_print_time_line(const struct log_run *run, uint64_t ms, struct dump_out *out) {
  char date[128] = "";
  // ms is in milliseconds: 1234567 formats second 1234 as the date and prints ".567" and
  // "[1234567]". If the date cannot be formatted, no line is printed.
  if (get_time_format(ms / 1000, date, sizeof(date), &run->time_zone) != 0) return;
  dump_fprintf(out, "[%s.%03llu][%llu]\n", date, static_cast<unsigned long long>(ms % 1000),
               static_cast<unsigned long long>(ms));
}

int ctrl_format_reg_words(char *buffer, size_t size, const struct reg_words_line *line) {
  // Four words of "%08x " take 9 columns each, 36 in all.
  constexpr size_t WIDTH = 36;
  if (buffer == nullptr || line == nullptr || size <= WIDTH) return -1;
  memset(buffer, ' ', WIDTH);
  buffer[WIDTH] = '\0';
  // w is the word's slot within its 16-byte line: addr 0x1008 gives (0x1008 >> 2) % 4 = 2, so the
  // first word starts at column 18.
  uint32_t w = line->addr % 16 != 0 ? (line->addr >> 2) % 4 : 0;
  for (uint32_t k = 0; k < line->count; k++) {
    size_t col = 9 * static_cast<size_t>(w + k);
    char word[16];
    int n = sprintf_s(word, sizeof(word), "%08x ", line->words[k]);
    if (n != 9) return n < 0 ? n : -1;
    // The words never run past the column.
    if (col + 9 > WIDTH) return -1;
    memcpy(buffer + col, word, 9);
  }
  return 0;
}

int ctrl_format_reg_line(char *buffer, size_t size, const struct reg_words_line *line, int mode) {
  if (buffer == nullptr || line == nullptr || line->count > 4 ||
      (line->count > 0 && line->words == nullptr)) {
    return -1;
  }
  char chars[17];
  memset(chars, ' ', 16);
  chars[16] = '\0';
  // The ASCII column is indexed by the byte offset within the 16-byte line. Bytes outside
  // 0x20-0x7E show as dots, and nothing is written past column 16.
  size_t p = line->addr % 16;
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(line->words);
  for (size_t i = 0; i < 4u * line->count && p + i < 16; i++) {
    uint8_t b = bytes[i];
    chars[p + i] = b >= 0x20 && b <= 0x7E ? static_cast<char>(b) : '.';
  }
  char words[37];
  // Only mode 2 fills in the hex words; any other mode leaves that column blank.
  if (mode == 2) {
    int r = ctrl_format_reg_words(words, sizeof(words), line);
    if (r != 0) return r;
  } else {
    memset(words, ' ', 36);
    words[36] = '\0';
  }
  // The printed address is rounded down to the line's 16-byte start. It is followed by two spaces,
  // the 36 word columns, a space, and the 16 ASCII columns between asterisks.
  int n = sprintf_s(buffer, size, "0x%016llx:  %s *%s*",
                    static_cast<unsigned long long>(line->addr & ~0xFull), words, chars);
  return n < 0 ? n : 0;
}

namespace {

// Reads one reg_desc and the words of its valid entries at *pos, moving
// *pos past them. 0, or -22 when it is cut short or invalid.
int dump_parse_reg_desc(dump_src &src, uint64_t *pos, struct dump_out *out, unsigned index) {
  reg_desc d;
  if (!read_at(src, *pos, &d)) {
    diag(0, "read reg_desc %u failed\n", index);
    return ERR_REG_DESC;
  }
  *pos += sizeof(d);
  // The descriptors come in macro order, so each must carry its own index as macro_id.
  if (d.sds_marco_reg_magic != DUMP_REG_DESC_MAGIC || d.macro_id != index) {
    diag(0, "reg_desc %u magic 0x%x macro %u invalid\n", index, d.sds_marco_reg_magic,
             d.macro_id);
    return ERR_REG_DESC;
  }
  // An invalid descriptor is followed by no words, and pos already points at the next descriptor.
  if (d.valid == 0) return 0;
  // sub_type_num is only checked against DUMP_MACRO_ENTRIES; the loop below still looks at every
  // entry and prints each valid one.
  uint32_t sub_type_num = static_cast<uint32_t>(d.ds_num) * 7 + 4;
  if (sub_type_num > DUMP_MACRO_ENTRIES) {
    diag(0, "reg_desc %u sub_type_num %u too large\n", index, sub_type_num);
    return ERR_REG_DESC;
  }
  for (unsigned e = 0; e < DUMP_MACRO_ENTRIES; e++) {
    const reg_desc_entry &en = d.entry[e];
    if (en.valid == 0) continue;
    print_csr_name(out, d.macro_id, e);
    uint32_t l = (en.start_addr >> 2) % 4;
    uint32_t total = en.word_cnt + l;
    uint32_t lines = (total + 3) / 4;
    uint64_t addr = en.start_addr;
    for (uint32_t j = 0; j < lines; j++) {
      uint32_t count;
      if (j == 0) {
        // A single line holds exactly word_cnt words, which fit because total is at most 4.
        count = lines == 1 ? en.word_cnt : 4 - l;
      } else if (j == lines - 1) {
        count = total % 4 != 0 ? total % 4 : 4;
      } else {
        count = 4;
      }
      uint32_t words[4] = {0, 0, 0, 0};
      const uint8_t *at = nullptr;
      if (src.view(*pos, 4ull * count, &at) != 0) {
        diag(0, "read reg_desc %u entry %u words failed\n", index, e);
        return ERR_REG_DESC;
      }
      memcpy(words, at, 4ull * count);
      *pos += 4ull * count;
      reg_words_line line{addr, words, count};
      char text[128];
      int r = ctrl_format_reg_line(text, sizeof(text), &line, 2);
      if (r != 0) {
        diag(0, "format reg line of macro %u entry %u failed\n", index, e);
        return r;
      }
      dump_fprintf(out, "%s\n", text);
      // addr follows the words, so when start_addr is a multiple of 4, every line after the first
      // starts on a 16-byte boundary.
      addr += 4ull * count;
    }
  }
  return 0;
}

int parse_src(const struct log_run *run, dump_src &src, struct dump_out *outs[3]) {
  dump_file_header h;
  // The header is checked here as well, because dump_parse_image gets no earlier check.
  if (!read_at(src, 0, &h) || h.magic != DUMP_FILE_MAGIC) return ERR_HEADER;

  dump_print_time_line(run, h.time_ms, outs[0]);
  int r = parse_reg_list(src, outs[0]);
  if (r != 0) return r;

  dump_print_time_line(run, h.time_ms, outs[1]);
  uint64_t pos = DUMP_REG_DESC_AT;
  // Descriptors and their words are packed back to back, so each pos is found only by parsing the
  // one before it, and one bad descriptor stops the rest.
  for (unsigned i = 0; i < DUMP_MACROS; i++) {
    r = dump_parse_reg_desc(src, &pos, outs[1], i);
    if (r != 0) return r;
  }

  dump_print_time_line(run, h.time_ms, outs[2]);
  // A file that ends at or before DUMP_MODULES_AT has no modules, and that counts as success.
  if (src.size() <= DUMP_MODULES_AT) {
    dump_fprintf(outs[2], "no data dump, file len < 128KB\n");
    return 0;
  }
  return parse_modules(src, outs[2]);
}

}  // namespace

int dump_parse_image(const struct log_run *run, const uint8_t *image, uint64_t size,
                     struct dump_out *outs[3]) {
  dump_src src(image, size);
  return parse_src(run, src, outs);
}

int dump_parse_fd(struct log_run *run, int fd, const char *path, const char *prefix, const char *out_file) {
  if (run == nullptr || path == nullptr) return ERR_OPEN;
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    diag(0, "open dump file(%s) failed\n", path);
    return ERR_OPEN;
  }
  uint64_t size = static_cast<uint64_t>(st.st_size);
  // An empty file only warns; no outputs are opened and 0 is returned.
  if (size == 0) {
    cli_msg("[warning] file(%s) is NULL\n", fmt_shown_path(path).s);
    return 0;
  }
  dump_file_header h;
  // Nothing is read past the size: a file too short for the header fails
  // without a read.
  if (size < sizeof(h) || file_read_fd_at(fd, &h, 0, sizeof(h)) != 0 || h.magic != DUMP_FILE_MAGIC) {
    diag(0, "dump file(%s) header invalid\n", path);
    return ERR_HEADER;
  }
  char type_word[16];
  // Type 1 gives "ras" and type 2 gives "reg"; any other type prints as "type" plus its number,
  // such as "type7". The word goes to log_run_open_outputs with the prefix.
  if (h.type >= 1 && h.type <= 2) {
    strcpy_s(type_word, sizeof(type_word), dump_file_type_names[h.type - 1]);
  } else {
    sprintf_s(type_word, sizeof(type_word), "type%d", h.type);
  }
  // A failed open leaves no output made or replaced.
  int r = log_run_open_outputs(run, type_word, prefix != nullptr ? prefix : "", out_file, run->dump_out_files, 3);
  if (r != 0) return r;
  cli_msg("parse %s start.\n", fmt_shown_path(path).s);

  // The three dump_out buffers are allocated on the heap, one per output.
  std::unique_ptr<dump_out[]> outs(new (std::nothrow) dump_out[3]);
  if (outs == nullptr) {
    // Nothing decoded: the earlier texts stay.
    file_discard_all(run->dump_out_files, 3);
    return ERR_NO_MEM;
  }
  dump_out *o[3];
  for (int i = 0; i < 3; i++) {
    dump_out_init(&outs[i], run->dump_out_files[i].fp);
    o[i] = &outs[i];
  }
  // Read through the descriptor up to the size taken above.
  dump_src src(fd, size);
  r = parse_src(run, src, o);
  // What was decoded before a failure stays in the files.
  int w = 0;
  for (int i = 0; i < 3; i++) {
    if (dump_out_flush(&outs[i]) != 0 || outs[i].failed != 0) {
      diag(0, "write %s failed\n", run->dump_out_files[i].file_name);
      // Written past the stream: the close must know it is not whole.
      run->dump_out_files[i].write_failed = 1;
      w = CLI_ERR_OS;
    }
  }
  // Outputs are listed only after a full parse, but they are closed in every case.
  if (r == 0) file_list_outputs(run->dump_out_files, 3);
  int c = log_run_close_outputs(run, run->dump_out_files, 3);
  // A parse error takes precedence over a write error, and a write error over the close result.
  if (r != 0) return r;
  return w != 0 ? w : c;
}

int dump_parse_file(struct log_run *run, const char *path, const char *prefix, const char *out_file) {
  if (run == nullptr || path == nullptr) return ERR_OPEN;
  // dump_parse_fd tests fd < 0 itself, so a failed open needs no separate check here.
  fd_closer in{log_run_open_input(run, path)};
  return dump_parse_fd(run, in.fd, path, prefix, out_file);
}

int dump_decode_to_dir(struct log_run *run, const char *path, const char *out_dir) {
  if (path == nullptr || out_dir == nullptr) return ERR_OPEN;
  // out is passed as out_file with an empty prefix; the null check on run is left to
  // dump_parse_file.
  std::string out = std::string(out_dir) + "/file.txt";
  return dump_parse_file(run, path, "", out.c_str());
}

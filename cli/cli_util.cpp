// Host utilities and the CRC-32.
#include "cli/cli_util.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "base/diag.h"
#include "base/fd.h"
#include "cli/cli_out.h"
#include "vellumc/vellumc.h"

namespace {

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Precondition: c has passed is_hex_digit. Any other character falls through to the upper-case
// branch and yields a meaningless value.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Slice-by-8 tables: t[0] follows from the polynomial, t[k][i] is the
// register after t[k-1][i] is shifted through one more zero byte.
using crc_tables = std::array<std::array<uint32_t, 256>, 8>;
// Each t[0] entry runs byte i through the register MSB first in eight shifts, XORing the
// polynomial whenever a one leaves bit 31. Example for i = 1: the bit reaches bit 31 after seven
// shifts, and the eighth leaves 0 ^ 0x04C11DB7, which the static_assert below checks.
constexpr crc_tables make_crc_tables() {
  crc_tables t{};
  for (uint32_t i = 0; i < 256; i++) {
    uint32_t r = i << 24;
    for (int b = 0; b < 8; b++) r = (r & 0x80000000U) ? (r << 1) ^ 0x04C11DB7U : r << 1;
    t[0][i] = r;
  }
  // t[k][i] is the contribution of byte i followed by k zero bytes. In the 8-byte loop of
  // util_crc32, a byte with k bytes still after it in its block is looked up in t[k].
  for (size_t k = 1; k < 8; k++)
    for (uint32_t i = 0; i < 256; i++) t[k][i] = (t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 24];
  return t;
}
// Being constexpr, the tables are built at compile time and no first call has to initialise them.
constexpr crc_tables k_crc = make_crc_tables();
static_assert(k_crc[0][1] == 0x04C11DB7U, "table from the polynomial");

}  // namespace

int32_t util_get_debug_level(void) { return diag_level(); }
void util_set_debug_level(int32_t level) { diag_set_level(level); }

void util_str_tolower(char *text) {
  if (text == nullptr) return;
  // The cast to unsigned char keeps tolower's argument in range, because passing a negative char
  // to it is undefined.
  for (; *text != '\0'; text++) *text = static_cast<char>(tolower(static_cast<unsigned char>(*text)));
}

int file_get_size(const char *path, uint64_t *size) {
  if (path == nullptr || size == nullptr) return -22;
  struct stat st;
  // stat follows symbolic links, so a link reports the size of its target.
  if (stat(path, &st) != 0) return -1;
  *size = static_cast<uint64_t>(st.st_size);
  return 0;
}

int file_exists(const char *path) {
  if (path == nullptr || access(path, F_OK) != 0) return -2;
  return 0;
}

int file_mkdir(const char *path) {
  if (path == nullptr || mkdir(path, 0700) != 0) return -1;
  return 0;
}

int file_open_input(const char *path, struct stat *st) { return file_open_input_at(AT_FDCWD, path, 0, st); }

int file_open_input_at(int dir_fd, const char *name, int extra_flags, struct stat *st) {
  // O_NONBLOCK lets an open of a FIFO return at once instead of waiting for a writer, and
  // O_CLOEXEC keeps the descriptor out of child programs. A null name gives -1 without any call.
  int fd = name != nullptr ? openat(dir_fd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | extra_flags) : -1;
  // ELOOP together with O_NOFOLLOW means the last component was a symbolic link, so it is reported
  // like any other non-regular file rather than as an open failure.
  if (fd < 0) return errno == ELOOP && (extra_flags & O_NOFOLLOW) != 0 ? FILE_INPUT_NOT_REGULAR : -1;
  struct stat own;
  // The caller's buffer or a local one is filled, so the regular-file check runs whether or not st
  // is given.
  struct stat *s = st != nullptr ? st : &own;
  if (fstat(fd, s) != 0 || !S_ISREG(s->st_mode)) {
    close(fd);
    return FILE_INPUT_NOT_REGULAR;
  }
  // The file itself is then read as through a blocking open.
  int flags = fcntl(fd, F_GETFL);
  // On failure the descriptor is closed here, so a negative return never leaves the caller owning
  // one.
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

size_t file_read_fd_upto(int fd, void *buf, uint64_t offset, size_t len) {
  if (buf == nullptr) return 0;
  auto *p = static_cast<uint8_t *>(buf);
  size_t done = 0;
  // pread does not move the file position, so offset + done carries the progress. Short reads are
  // continued, EINTR is retried, and the loop ends at 0 (end of file) or any other error. Example:
  // a 100-byte file read at offset 0 with len 4096 gives 100.
  while (done < len) {
    ssize_t n = pread(fd, p + done, len - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

int file_read_fd_at(int fd, void *buf, uint64_t offset, size_t len) {
  if (buf == nullptr) return -22;
  // Comparing the count with len makes a short file and a failed read both -22. A len of 0 reads
  // nothing and returns 0.
  return file_read_fd_upto(fd, buf, offset, len) == len ? 0 : -22;
}

int file_read_at(const char *path, void *buf, uint32_t offset, uint32_t len) {
  if (path == nullptr || buf == nullptr || offset == 0xFFFFFFFFU || len == 0xFFFFFFFFU) return -22;
  struct stat st;
  fd_closer f{file_open_input(path, &st)};
  if (f.fd < 0) {
    diag(0, "open(%s) failed\n", path);
    return CLI_ERR_OPEN;
  }
  // The sum is formed in 64 bits, so it cannot wrap. Offset 0xFFFFFFF0 with len 0x20 is
  // 0x100000010, not 0x10, and it is refused unless the file is that long.
  if (static_cast<uint64_t>(offset) + len > static_cast<uint64_t>(st.st_size)) return -22;
  return file_read_fd_at(f.fd, buf, offset, len);
}

uint64_t file_stream_size(FILE *fp) {
  if (fp == nullptr) return 0;
  // The position is restored after measuring. A failed restore returns 0 even though the end was
  // found, and an empty stream also gives 0.
  off_t pos = ftello(fp);
  if (pos < 0 || fseeko(fp, 0, SEEK_END) != 0) return 0;
  off_t end = ftello(fp);
  if (fseeko(fp, pos, SEEK_SET) != 0 || end < 0) return 0;
  return static_cast<uint64_t>(end);
}

namespace {

// Cookie state of a bounded stream. pos is the stream's logical position, kept apart from the
// descriptor's own offset because only pread is used. size is the fixed end.
struct bounded_input {
  int fd;
  uint64_t size;
  uint64_t pos;
};

ssize_t bounded_read(void *cookie, char *buf, size_t n) {
  auto *in = static_cast<bounded_input *>(cookie);
  // A cookie read reports end of file by returning 0, so reading stops at size even if the file
  // has since grown.
  if (in->pos >= in->size || n == 0) return 0;
  // The request is clamped to what remains. Example: size 100, pos 90 and n 4096 ask pread for 10
  // bytes.
  const size_t want = static_cast<size_t>(std::min<uint64_t>(n, in->size - in->pos));
  for (;;) {
    ssize_t got = pread(in->fd, buf, want, static_cast<off_t>(in->pos));
    // EINTR is retried. Any other error returns -1 to stdio with pos unchanged.
    if (got < 0 && errno == EINTR) continue;
    if (got > 0) in->pos += static_cast<uint64_t>(got);
    return got;
  }
}

int bounded_seek(void *cookie, off64_t *offset, int whence) {
  auto *in = static_cast<bounded_input *>(cookie);
  int64_t base = 0;
  // base is chosen by whence and stays 0 for SEEK_SET.
  if (whence == SEEK_CUR) {
    base = static_cast<int64_t>(in->pos);
  } else if (whence == SEEK_END) {
    base = static_cast<int64_t>(in->size);
  } else if (whence != SEEK_SET) {
    errno = EINVAL;
    return -1;
  }
  const int64_t off = *offset;
  // A result below 0 or above INT64_MAX is refused. Example: SEEK_CUR at pos 10 with offset -11
  // fails with EINVAL. A position past size is accepted, and reads there give end of file.
  if ((off < 0 && base < -off) || (off > 0 && base > INT64_MAX - off)) {
    errno = EINVAL;
    return -1;
  }
  in->pos = static_cast<uint64_t>(base + off);
  *offset = static_cast<off64_t>(in->pos);
  return 0;
}

// fclose calls this once. It closes the descriptor and frees the cookie, so neither may be used
// afterwards.
int bounded_close(void *cookie) {
  auto *in = static_cast<bounded_input *>(cookie);
  int r = close(in->fd);
  delete in;
  return r;
}

}  // namespace

FILE *file_bounded_stream(int fd, uint64_t size) {
  if (fd < 0) return nullptr;
  // nothrow new lets an allocation failure reach the shared cleanup below instead of throwing.
  auto *in = new (std::nothrow) bounded_input{fd, size, 0};
  // With no write function, any write through the stream fails.
  const cookie_io_functions_t io = {bounded_read, nullptr, bounded_seek, bounded_close};
  FILE *fp = in != nullptr ? fopencookie(in, "r", io) : nullptr;
  // The descriptor is closed on every failure path, so the caller gives up fd whatever the
  // outcome. Deleting a null pointer is harmless.
  if (fp == nullptr) {
    close(fd);
    delete in;
  }
  return fp;
}

void *util_alloc_page_buf(void) {
  long page = sysconf(_SC_PAGESIZE);
  // sysconf returns -1 on failure. A value below the pointer size cannot be a posix_memalign
  // alignment, so 4096 is used in that case.
  if (page < static_cast<long>(sizeof(void *))) page = UTIL_PAGE_BUF_SIZE;
  void *p = nullptr;
  if (posix_memalign(&p, static_cast<size_t>(page), UTIL_PAGE_BUF_SIZE) != 0) return nullptr;
  // If zeroing fails, the block is freed, so a non-null result is always fully zeroed.
  if (memset_s(p, UTIL_PAGE_BUF_SIZE, 0, UTIL_PAGE_BUF_SIZE) != 0) {
    free(p);
    return nullptr;
  }
  return p;
}

void util_ignore_signals(void) {
  signal(SIGINT, SIG_IGN);
  signal(SIGTERM, SIG_IGN);
  signal(SIGHUP, SIG_IGN);
  signal(SIGTSTP, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

int util_is_decimal(const char *text, uint32_t len) {
  if (text == nullptr || len == 0) return -22;
  for (uint32_t i = 0; i < len; i++)
    if (text[i] < '0' || text[i] > '9') return -1;
  return 0;
}

int util_is_signed_decimal(const char *text, uint32_t len) {
  if (text == nullptr || len == 0) return 1;
  // A leading '-' is skipped. A lone "-" reaches i == len and returns 1, the same as an empty
  // text.
  uint32_t i = text[0] == '-' ? 1 : 0;
  if (i == len) return 1;
  for (; i < len; i++)
    if (text[i] < '0' || text[i] > '9') return -1;
  return 0;
}

int util_check_hex_str(const char *text, uint32_t len) {
  if (text == nullptr) return CLI_ERR_OS;
  // strnlen reads at most len characters. A text with no terminator inside len therefore gives n
  // == len.
  size_t n = strnlen(text, len);
  if (n == 0) return CLI_ERR_PARAM_MISMATCH;
  if (n < 2 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return CLI_ERR_PARAM_MISMATCH;
  size_t digits = n - 2;
  if (digits > 16) return CLI_ERR_TOO_LONG;
  // At exactly 16 digits the scan starts at the most significant digit. A character above 'f'
  // after lower-casing means out of range, a run of 'f' continues the scan, and the first
  // character below 'f' ends it.
  if (digits == 16) {
    for (size_t i = 0; i < 16; i++) {
      int c = tolower(static_cast<unsigned char>(text[2 + i]));
      if (c > 'f') return CLI_ERR_OUT_OF_RANGE;
      if (c < 'f') break;
    }
  }
  // The length given must be the whole text, and all of it digits.
  if (n != len) return CLI_ERR_PARAM_MISMATCH;
  for (size_t i = 2; i < n; i++)
    if (!is_hex_digit(text[i])) return CLI_ERR_PARAM_MISMATCH;
  return 0;
}

int util_split_str(const char *text, const char *delims, char *slots, int slot_count, int width) {
  if (text == nullptr || delims == nullptr || slots == nullptr || text[0] == '\0' ||
      delims[0] == '\0')
    return -22;
  size_t len = strlen(text);
  if (len >= VELLUMC_MAX_BYTES) return -22;
  // Only the first delimiter is checked at the two ends. Other delimiters there are simply skipped
  // by strtok_s.
  if (text[0] == delims[0] || text[len - 1] == delims[0]) {
    diag(0, "Wrong delimiter at beginning or int the end\n");
    return -22;
  }
  // strtok_s writes into its string, so tokens come from a private copy and text stays unchanged.
  // unique_ptr frees the copy on every return.
  std::unique_ptr<char[]> copy(new (std::nothrow) char[len + 1]);
  if (!copy) return -12;
  if (strcpy_s(copy.get(), len + 1, text) != 0) return -22;
  char *ctx = nullptr;
  char *tok = strtok_s(copy.get(), delims, &ctx);
  // A text made only of delimiters yields no token and returns 0 before slot_count and width are
  // checked.
  if (tok == nullptr) return 0;
  if (slot_count <= 0 || width <= 0) return -22;
  int stored = 0;
  while (tok != nullptr) {
    if (stored == slot_count) {
      diag(0, "Spliting nums exceed limits [%d].\n", slot_count);
      return -22;
    }
    char *slot = slots + static_cast<size_t>(stored) * static_cast<size_t>(width);
    // A copy failure is a positive library code; it must not read as a count.
    if (strcpy_s(slot, static_cast<size_t>(width), tok) != 0) return -22;
    // ctx points just past the delimiter that ended this token, so another delims[0] there is a
    // doubled first delimiter. Example: "1,,2" with "," fails after storing "1".
    if (ctx != nullptr && *ctx == delims[0]) {
      diag(0, "Wrong delimiter in the middle\n");
      return -22;
    }
    stored++;
    tok = strtok_s(nullptr, delims, &ctx);
  }
  return stored;
}

int util_parse_hex_bytes(const char *text, uint8_t *bytes, uint32_t capacity, uint32_t *count) {
  if (count != nullptr) *count = 0;
  if (text == nullptr || bytes == nullptr || text[0] == '\0') return -22;
  const char *prefix = "";
  // The prefix is found by searching the whole text, so one prefixed token forces the prefix on
  // every token. For example, "0x1,2" fails on "2".
  if (strstr(text, "0X") != nullptr)
    prefix = "0X";
  else if (strstr(text, "0x") != nullptr)
    prefix = "0x";
  size_t plen = strlen(prefix);
  uint32_t stored = 0;
  const char *p = text;
  for (;;) {
    const char *end = strchr(p, ',');
    size_t tlen = end != nullptr ? static_cast<size_t>(end - p) : strlen(p);
    // Only exactly what was typed is sent: prefix, then one or two digits.
    if (tlen <= plen || tlen > plen + 2 || strncmp(p, prefix, plen) != 0) return -22;
    // Example: the token "0xab" has tlen 4 and plen 2, and its digits give v = 10 * 16 + 11 = 171.
    unsigned v = 0;
    for (size_t i = plen; i < tlen; i++) {
      if (!is_hex_digit(p[i])) return -22;
      v = v * 16 + static_cast<unsigned>(hex_value(p[i]));
    }
    if (stored >= capacity) {
      diag(0, "The entered hex number exceeds the upper limit %u\n", capacity);
      return -22;
    }
    bytes[stored++] = static_cast<uint8_t>(v);
    // *count is updated after each byte, so after a later failure it holds the number of bytes
    // already stored.
    if (count != nullptr) *count = stored;
    if (end == nullptr) break;
    p = end + 1;
  }
  return 0;
}

// Taking bit % 32 keeps the shift below 32, since a shift of 32 or more is undefined. Bit 33 tests
// bit 1.
int util_test_bit(uint32_t value, uint32_t bit) { return static_cast<int>((value >> (bit % 32)) & 1U); }

void util_host_byte_order(uint8_t *order) {
  if (order == nullptr) return;
  const uint16_t probe = 1;
  uint8_t first = 0;
  // This copies the lowest-addressed byte of the value 1. That byte is 1 only when the low byte is
  // stored first.
  memcpy_s(&first, 1, &probe, 1);
  *order = first == 1 ? UTIL_LITTLE_ENDIAN : 1;
}

int util_crc32(const void *data, uint32_t len, uint32_t *crc) {
  if (data == nullptr || len == 0 || crc == nullptr) return -22;
  const auto *p = static_cast<const uint8_t *>(data);
  uint32_t r = 0;
  uint32_t i = 0;
  // Each pass folds in 8 bytes. The first four are XORed into r big-endian. Then r's four bytes
  // and p[4..7] are each looked up in the table for the number of bytes after it in the block,
  // from 7 for r's top byte down to 0 for p[7]. The XOR of the eight lookups replaces r.
  for (; len - i >= 8; i += 8, p += 8) {
    r ^= static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
    r = k_crc[7][r >> 24] ^ k_crc[6][(r >> 16) & 0xFFU] ^ k_crc[5][(r >> 8) & 0xFFU] ^
        k_crc[4][r & 0xFFU] ^ k_crc[3][p[4]] ^ k_crc[2][p[5]] ^ k_crc[1][p[6]] ^ k_crc[0][p[7]];
  }
  // The remaining 0 to 7 bytes go one at a time through t[0], the same step t[0] was built from.
  for (; i < len; i++, p++) r = (r << 8) ^ k_crc[0][((r >> 24) ^ *p) & 0xFFU];
  *crc = r;
  return 0;
}

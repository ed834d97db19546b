// Host utilities and the CRC-32.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "base/fd.h"
#include "cli/cli_util.h"
#include "tests/support/file_hooks.h"

namespace {

std::string temp_dir() {
  // mkdtemp replaces the XXXXXX in tmpl in place; the string is built from it before tmpl goes out
  // of scope, and an empty result tells callers to stop.
  char tmpl[] = "/tmp/core1_util_XXXXXX";
  const char *d = mkdtemp(tmpl);
  return d != nullptr ? d : "";
}

// One value per file from a command over all of them: python3-crcmod (an
// independent implementation) or POSIX cksum (the same CRC over the data
// and its length, least significant byte first, inverted).
std::vector<uint32_t> values_of(const std::string &cmd, const std::vector<std::string> &paths) {
  // All paths go into one command line, so the tool prints its lines in path order and the vector
  // lines up with the order in which files were written.
  std::string line = cmd;
  for (const auto &p : paths) line += " " + p;
  std::vector<uint32_t> out;
  FILE *p = popen(line.c_str(), "r");
  // If the command cannot start, the vector stays empty, and the comparison with the computed
  // values then fails.
  if (p == nullptr) return out;
  char buf[512];
  while (fgets(buf, sizeof buf, p) != nullptr) out.push_back(static_cast<uint32_t>(strtoul(buf, nullptr, 10)));
  pclose(p);
  return out;
}
// The parameters match what util_crc32 is expected to compute: the 0x04C11DB7 polynomial with its
// top bit, a start value of 0, no bit reflection and no final XOR.
const char k_crcmod[] =
    "/usr/bin/python3 -c \"import crcmod,sys; f=crcmod.mkCrcFun(0x104C11DB7, initCrc=0, rev=False, "
    "xorOut=0); [print(f(open(a,'rb').read())) for a in sys.argv[1:]]\"";

uint32_t crc_of(const void *data, uint32_t len) {
  // The output is seeded with a value that is not zero, so a result of 0 for a zero byte shows
  // that util_crc32 writes its result and does not continue from what *c held.
  uint32_t c = 0xdeadbeef;
  EXPECT_EQ(util_crc32(data, len, &c), 0);
  return c;
}

}  // namespace

TEST(Crc32, CheckValues) {
  EXPECT_EQ(crc_of("123456789", 9), 0x89A1897Fu);
  EXPECT_EQ(crc_of("abc", 3), 0x2C17398Cu);
  const uint8_t zero = 0;
  // With a start value of 0 and no final XOR, every zero byte leaves the register at 0, so one
  // zero byte must give 0.
  EXPECT_EQ(crc_of(&zero, 1), 0u);
}

TEST(Crc32, ErrorIsApartFromTheValue) {
  uint32_t c = 7;
  EXPECT_EQ(util_crc32(nullptr, 3, &c), -22);
  EXPECT_EQ(util_crc32("abc", 0, &c), -22);
  EXPECT_EQ(util_crc32("abc", 3, nullptr), -22);
  // Each of the three refusals must leave the output untouched, so an error code can never be read
  // as a CRC value.
  EXPECT_EQ(c, 7u);
}

TEST(Crc32, MatchesCrcmodAndCksumOnRandomBuffers) {
  std::string dir = temp_dir();
  ASSERT_FALSE(dir.empty());
  // The fixed seed makes the buffers the same on every run, so a mismatch can be reproduced.
  std::mt19937 rng(12345);
  std::vector<std::string> paths;
  std::vector<uint32_t> ours, ours_cksum;
  // The lengths sit on both sides of 8, 16 and 256. At 256 the length suffix that cksum appends
  // grows from one byte to two.
  for (uint32_t len : {1u, 2u, 3u, 7u, 8u, 9u, 15u, 16u, 17u, 255u, 256u, 4096u, 70001u}) {
    std::vector<uint8_t> buf(len);
    for (auto &b : buf) b = static_cast<uint8_t>(rng());
    paths.push_back(dir + "/buf" + std::to_string(len));
    FILE *f = fopen(paths.back().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(buf.data(), 1, len, f), len);
    fclose(f);
    ours.push_back(crc_of(buf.data(), len));
    // This appends the length in the order cksum uses, low byte first, stopping once no set bits
    // remain. For example, 256 appends 0x00 then 0x01, and 70001 (0x11171) appends 0x71, 0x11,
    // 0x01. The inverted CRC of the longer buffer is then what cksum prints.
    for (uint32_t n = len; n != 0; n >>= 8) buf.push_back(static_cast<uint8_t>(n));
    ours_cksum.push_back(~crc_of(buf.data(), static_cast<uint32_t>(buf.size())));
  }
  EXPECT_EQ(ours, values_of(k_crcmod, paths));
  EXPECT_EQ(ours_cksum, values_of("cksum", paths));
  for (const auto &p : paths) unlink(p.c_str());
  rmdir(dir.c_str());
}

TEST(Util, SplitStr) {
  struct Case {
    const char *text;
    const char *delims;
    int count;
    int want;
    std::vector<std::string> tokens;
  } cases[] = {
      {"1,2", ",", 4, 2, {"1", "2"}},
      {"1", ",", 4, 1, {"1"}},
      {"1,,2", ",", 4, -22, {}},
      {",1", ",", 4, -22, {}},
      {"1,", ",", 4, -22, {}},
      {"1,2,3", ",", 2, -22, {}},
      {"1,2", ",", 2, 2, {"1", "2"}},
      {"", ",", 4, -22, {}},
      {"123456789012", ",", 4, -22, {}},  // token does not fit its slot
      {"12345678901", ",", 4, 1, {"12345678901"}},
      {"c0:e1", ":", 7, 2, {"c0", "e1"}},
      {"1,2", ",", 0, -22, {}},
  };
  for (const auto &c : cases) {
    // Eight slots of 12 bytes each, passed as one flat buffer: a token needs its length plus a
    // terminator, so 11 characters fit and 12 do not.
    char slots[8][12];
    // The slots are zeroed so that a token found by EXPECT_STREQ was written by this call and is
    // not left over from an earlier case.
    memset(slots, 0, sizeof slots);
    int r = util_split_str(c.text, c.delims, &slots[0][0], c.count, 12);
    EXPECT_EQ(r, c.want) << c.text;
    // Tokens are compared only on success; on a refusal the slots may hold anything.
    for (size_t i = 0; r > 0 && i < c.tokens.size(); i++) EXPECT_STREQ(slots[i], c.tokens[i].c_str());
  }
  char slots[2][12];
  // A null text, null delimiters and a null output each give the same refusal code as malformed
  // text.
  EXPECT_EQ(util_split_str(nullptr, ",", &slots[0][0], 2, 12), -22);
  EXPECT_EQ(util_split_str("1", nullptr, &slots[0][0], 2, 12), -22);
  EXPECT_EQ(util_split_str("1", ",", nullptr, 2, 12), -22);
}

TEST(Util, CheckHexStr) {
  struct Case {
    const char *text;
    int want;
  } cases[] = {
      {"0xFF", 0},
      {"0x", 0},
      {"0xffffffffffffffff", 0},
      {"0XAb", 0},
      {"ff", -65541},
      {"0xfg", -65541},
      {"", -65541},
      {"0", -65541},
      {"0x1ffffffffffffffff", -65558},
      {"0xg000000000000000", -65545},
  };
  for (const auto &c : cases)
    EXPECT_EQ(util_check_hex_str(c.text, static_cast<uint32_t>(strlen(c.text))), c.want) << c.text;
  // A length greater than the text's four characters is refused with the same code as text that
  // has no hex prefix.
  EXPECT_EQ(util_check_hex_str("0xff", 10), -65541);  // length beyond the text
  EXPECT_EQ(util_check_hex_str(nullptr, 2), -65555);
}

TEST(Util, DecimalChecks) {
  EXPECT_EQ(util_is_decimal("0123", 4), 0);
  // A character that is not a digit gives -1, while empty or null input gives -22, so callers can
  // tell bad text apart from no text.
  EXPECT_EQ(util_is_decimal("12a", 3), -1);
  EXPECT_EQ(util_is_decimal("", 0), -22);
  EXPECT_EQ(util_is_decimal(nullptr, 2), -22);
  EXPECT_EQ(util_is_signed_decimal("-5", 2), 0);
  EXPECT_EQ(util_is_signed_decimal("5", 1), 0);
  // The sign check is only required to return a value that is not zero for a lone sign, a trailing
  // sign, empty text and null.
  EXPECT_NE(util_is_signed_decimal("-", 1), 0);
  EXPECT_NE(util_is_signed_decimal("5-", 2), 0);
  EXPECT_NE(util_is_signed_decimal("", 0), 0);
  EXPECT_NE(util_is_signed_decimal(nullptr, 1), 0);
}

TEST(Util, ParseHexBytes) {
  struct Case {
    const char *text;
    uint32_t capacity;
    int want;
    std::vector<uint8_t> bytes;  // stored before the result
  } cases[] = {
      {"0x12,0x34", 2, 0, {0x12, 0x34}},
      {"0x12,0x34", 1, -22, {0x12}},
      {"12,0x34", 2, -22, {}},     // one form for the whole list
      {"12,34,f", 3, 0, {0x12, 0x34, 0x0f}},
      {"0X1,0XAB", 2, 0, {0x01, 0xab}},
      {"0x123", 4, -22, {}},       // three digits are never cut to two
      {"0x12,0x345", 4, -22, {0x12}},
      {"0x12,zz", 4, -22, {0x12}},  // "zz" lacks the prefix
      {"0x12,0xzz", 4, -22, {0x12}},
      {"12,,34", 4, -22, {0x12}},
      {"12,", 4, -22, {0x12}},
      {"", 4, -22, {}},
  };
  for (const auto &c : cases) {
    uint8_t out[8];
    // 0xee fills the output and n starts at 99, so the test can see how many bytes were really
    // written and that n is set even when parsing fails.
    memset(out, 0xee, sizeof out);
    uint32_t n = 99;
    EXPECT_EQ(util_parse_hex_bytes(c.text, out, c.capacity, &n), c.want) << c.text;
    // n counts the bytes stored before the failure. For example, "0x12,0x34" with capacity 1
    // stores 0x12, sets n to 1 and returns -22.
    EXPECT_EQ(n, c.bytes.size()) << c.text;
    for (size_t i = 0; i < c.bytes.size(); i++) EXPECT_EQ(out[i], c.bytes[i]) << c.text;
  }
}

TEST(Util, SmallHelpers) {
  char t[] = "AbC=XyZ 1";
  util_str_tolower(t);
  EXPECT_STREQ(t, "abc=xyz 1");
  // A null string must be accepted without a crash.
  util_str_tolower(nullptr);
  EXPECT_EQ(util_test_bit(0x80000000u, 31), 1);
  // Index 33 is expected to test bit 1 of 0x2 and report it set, which agrees with the index
  // wrapping at 32.
  EXPECT_EQ(util_test_bit(0x2u, 33), 1);
  EXPECT_EQ(util_test_bit(0x2u, 0), 0);
  uint8_t order = 0;
  util_host_byte_order(&order);
  uint16_t probe = 1;
  // A uint16_t holding 1 has 1 in its lowest-addressed byte only on a little-endian host, so the
  // reported order must agree with this probe.
  EXPECT_EQ(order == UTIL_LITTLE_ENDIAN, *reinterpret_cast<uint8_t *>(&probe) == 1);
  void *p = util_alloc_page_buf();
  ASSERT_NE(p, nullptr);
  // The buffer must start on a page boundary and, as the next check shows, be zero-filled for
  // UTIL_PAGE_BUF_SIZE bytes. It is released with free.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)), 0u);
  std::vector<uint8_t> zero(UTIL_PAGE_BUF_SIZE, 0);
  EXPECT_EQ(memcmp(p, zero.data(), zero.size()), 0);
  free(p);
  EXPECT_EQ(util_get_debug_level(), 0);
}

TEST(Util, FileHelpers) {
  std::string dir = temp_dir();
  ASSERT_FALSE(dir.empty());
  std::string path = dir + "/f.bin";
  FILE *f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("0123456789", f);
  fclose(f);

  uint64_t size = 0;
  EXPECT_EQ(file_get_size(path.c_str(), &size), 0);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(file_get_size(nullptr, &size), -22);
  EXPECT_EQ(file_get_size((dir + "/none").c_str(), &size), -1);
  EXPECT_EQ(file_exists(path.c_str()), 0);
  EXPECT_EQ(file_exists((dir + "/none").c_str()), -2);

  char buf[8] = {};
  EXPECT_EQ(file_read_at(path.c_str(), buf, 3, 4), 0);
  EXPECT_EQ(std::string(buf, 4), "3456");
  // Offset 8 plus 4 bytes reaches byte 12 of a 10-byte file, so the read is refused and nothing is
  // read short.
  EXPECT_EQ(file_read_at(path.c_str(), buf, 8, 4), -22);  // passes the end
  EXPECT_EQ(file_read_at(path.c_str(), buf, 0xFFFFFFFFu, 1), -22);
  // A missing file gives a code of its own, apart from the range refusal.
  EXPECT_EQ(file_read_at((dir + "/none").c_str(), buf, 0, 1), -65544);

  f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  fseek(f, 2, SEEK_SET);
  EXPECT_EQ(file_stream_size(f), 10u);
  // file_stream_size must report the size without moving the stream: the position set to 2 above
  // is still 2 afterwards.
  EXPECT_EQ(ftell(f), 2);
  fclose(f);
  EXPECT_EQ(file_stream_size(nullptr), 0u);

  std::string sub = dir + "/sub";
  EXPECT_EQ(file_mkdir(sub.c_str()), 0);
  struct stat st;
  ASSERT_EQ(stat(sub.c_str(), &st), 0);
  // Once the owner's bits are masked off, no group or other permission bits may remain on the new
  // directory.
  EXPECT_EQ(st.st_mode & 0777 & ~0700u, 0u);
  // Creating a directory that already exists fails with -1.
  EXPECT_EQ(file_mkdir(sub.c_str()), -1);
  rmdir(sub.c_str());
  unlink(path.c_str());
  rmdir(dir.c_str());
}

namespace {

// The opener of user-given input files: a regular file (also through a
// link) comes back open for blocking reads with its status; anything else
// is refused at once, a FIFO without a writer too. An alarm ends the
// program should an open block after all.
TEST(Util, InputOpenerNeverBlocksAndKeepsOnlyRegularFiles) {
  std::string dir = temp_dir();
  ASSERT_FALSE(dir.empty());
  const std::string file = dir + "/f.bin";
  FILE *f = fopen(file.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("0123456789", f);
  fclose(f);
  ASSERT_EQ(symlink(file.c_str(), (dir + "/link").c_str()), 0);
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
  struct {
    std::string path;
    int want;  // 0: a descriptor
  } cases[] = {
      {file, 0},
      {dir + "/link", 0},
      {dir + "/fifo", FILE_INPUT_NOT_REGULAR},
      {dir + "/sub", FILE_INPUT_NOT_REGULAR},
      {"/dev/null", FILE_INPUT_NOT_REGULAR},
      {dir + "/none", -1},
  };
  // If an open blocks on the FIFO, SIGALRM ends the process after 10 seconds instead of hanging
  // the test run; alarm(0) below cancels it.
  alarm(10);
  for (const auto &c : cases) {
    struct stat st {};
    // fd_closer closes the descriptor at the end of each iteration, including the refused cases.
    fd_closer fd{file_open_input(c.path.c_str(), &st)};
    if (c.want != 0) {
      EXPECT_EQ(fd.fd, c.want) << c.path;
      continue;
    }
    ASSERT_GE(fd.fd, 0) << c.path;
    // The descriptor must be in blocking mode for reads and must be closed across exec.
    EXPECT_EQ(fcntl(fd.fd, F_GETFL) & O_NONBLOCK, 0) << c.path;
    EXPECT_NE(fcntl(fd.fd, F_GETFD) & FD_CLOEXEC, 0) << c.path;
    EXPECT_EQ(st.st_size, 10) << c.path;
    char buf[4] = {};
    EXPECT_EQ(file_read_fd_at(fd.fd, buf, 6, 4), 0);
    EXPECT_EQ(std::string(buf, 4), "6789");
    // Offset 7 plus 4 bytes passes the 10-byte end, so the read is refused.
    EXPECT_EQ(file_read_fd_at(fd.fd, buf, 7, 4), -22) << "passes the end";
    EXPECT_EQ(file_read_fd_at(fd.fd, nullptr, 0, 1), -22);
  }
  EXPECT_EQ(file_open_input(nullptr), -1);
  char buf[4];
  // Reading a FIFO or a directory by path fails with the same code as a missing file.
  EXPECT_EQ(file_read_at((dir + "/fifo").c_str(), buf, 0, 1), -65544);
  EXPECT_EQ(file_read_at((dir + "/sub").c_str(), buf, 0, 1), -65544);
  alarm(0);
  // The link is removed before its target, and the FIFO too; the directories go last, once they
  // are empty.
  for (const char *n : {"/f.bin", "/link", "/fifo"}) unlink((dir + n).c_str());
  rmdir((dir + "/sub").c_str());
  rmdir(dir.c_str());
}

// The bounded input stream ends at the size given when the file was
// opened, whatever the file holds later: bytes appended after the open are
// never read, SEEK_END is at that size, a seek past it reads nothing, a
// size below the file's cuts it there, and the stream has no descriptor.
TEST(Util, BoundedStreamEndsAtTheSizeTakenAtTheOpen) {
  std::string dir = temp_dir();
  ASSERT_FALSE(dir.empty());
  const std::string file = dir + "/f.bin";
  auto put = [&](const char *mode, const char *text) {
    FILE *f = fopen(file.c_str(), mode);
    ASSERT_NE(f, nullptr);
    fputs(text, f);
    fclose(f);
  };
  put("wb", "0123456789");
  struct Case {
    int64_t size;  // the bound; -1: the size taken at the open
    std::string all;
  } cases[] = {{-1, "0123456789"}, {4, "0123"}, {0, ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    struct stat st;
    // A fresh open in each case takes the size at the time of the open; the "ab" write below then
    // grows the file to show that the bound holds.
    int fd = file_open_input(file.c_str(), &st);
    ASSERT_GE(fd, 0);
    const int64_t bound = c.size < 0 ? static_cast<int64_t>(st.st_size) : c.size;
    FILE *fp = file_bounded_stream(fd, static_cast<uint64_t>(bound));
    ASSERT_NE(fp, nullptr);
    put("ab", "abcdef");
    // fileno reports -1, so the stream has no descriptor that other code could read past the
    // bound.
    EXPECT_EQ(fileno(fp), -1);
    char buf[64] = {};
    EXPECT_EQ(std::string(buf, fread(buf, 1, sizeof(buf), fp)), c.all);
    EXPECT_NE(feof(fp), 0);
    EXPECT_EQ(file_stream_size(fp), c.all.size());
    // The read to the end set the end-of-file flag, so it is cleared before seeking.
    clearerr(fp);
    ASSERT_EQ(fseeko(fp, 2, SEEK_SET), 0);
    // min keeps substr inside the empty case, where position 2 would throw.
    EXPECT_EQ(std::string(buf, fread(buf, 1, 3, fp)), c.all.substr(std::min<size_t>(2, c.all.size()), 3));
    // In the empty case SEEK_END is at 0, so seeking to -1 must fail. Otherwise it lands on the
    // last byte within the bound.
    ASSERT_EQ(fseeko(fp, -1, SEEK_END), c.all.empty() ? -1 : 0);
    if (!c.all.empty()) {
      EXPECT_EQ(fgetc(fp), c.all.back());
      EXPECT_EQ(ftello(fp), static_cast<off_t>(c.all.size()));
    }
    // A seek past the bound succeeds, and the next read returns nothing.
    ASSERT_EQ(fseeko(fp, 100, SEEK_SET), 0);
    EXPECT_EQ(fread(buf, 1, 1, fp), 0u);
    EXPECT_EQ(fclose(fp), 0);
    // F_GETFD failing shows that fclose also closed the descriptor given to file_bounded_stream.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "the descriptor is closed with the stream";
    // The file is written back to its 10 bytes so that the next case sees the same starting size.
    put("wb", "0123456789");
  }
  EXPECT_EQ(file_bounded_stream(-1, 10), nullptr);
  unlink(file.c_str());
  rmdir(dir.c_str());
}

// /proc/kmsg is a regular file of size 0 whose read waits for the kernel's
// next message: the readers take it as the empty file it says it is and
// never read it. An alarm ends the program should a read wait after all.
TEST(Util, KmsgIsAnEmptyFileNeverRead) {
  const std::string kmsg = support::openable_kmsg();
  // The test is skipped where the sandbox or user cannot open /proc/kmsg.
  if (kmsg.empty()) GTEST_SKIP() << "/proc/kmsg cannot be opened here";
  alarm(10);
  struct stat st;
  const int fd = file_open_input(kmsg.c_str(), &st);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(st.st_size, 0);
  FILE *fp = file_bounded_stream(fd, static_cast<uint64_t>(st.st_size));
  ASSERT_NE(fp, nullptr);
  char buf[16];
  EXPECT_EQ(fread(buf, 1, sizeof(buf), fp), 0u);
  EXPECT_EQ(file_stream_size(fp), 0u);
  fclose(fp);
  // Offset 0 plus 1 byte already passes the reported size of 0, so file_read_at refuses before any
  // read could wait.
  EXPECT_EQ(file_read_at(kmsg.c_str(), buf, 0, 1), -22);
  alarm(0);
}

}  // namespace

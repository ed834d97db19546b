// fscanf_s/fwscanf_s over files, pipes and standard input: the read-ahead
// of a buffered stream is given back, byte-order marks are dropped once,
// and short files are read whole.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "vellumc/vellumc.h"

namespace {

// Owns a temporary file preloaded with the given bytes and rewound to offset 0, so each scan
// starts at the file's beginning. Copying is deleted so the stream is closed exactly once. If
// tmpfile fails, f stays null and the destructor skips fclose.
struct File {
  FILE *f;
  explicit File(const std::string &bytes) : f(tmpfile()) {
    if (f != nullptr) {
      fwrite(bytes.data(), 1, bytes.size(), f);
      rewind(f);
    }
  }
  ~File() {
    if (f != nullptr) fclose(f);
  }
  File(const File &) = delete;
  File &operator=(const File &) = delete;
};

// Reinterprets the wide string's storage as raw bytes in host order. This is four bytes per
// character only where wchar_t is 4 bytes, which the wide tests' offsets such as 4 + 2 * 4 rely
// on.
std::string utf32(const std::wstring &w) {
  return std::string(reinterpret_cast<const char *>(w.data()), w.size() * sizeof(wchar_t));
}

// Drains the stream with fgetc until EOF, so the result is exactly what earlier reads left
// unconsumed. It is also used on the popen pipe in run.
std::string rest_of(FILE *f) {
  std::string s;
  int c;
  while ((c = fgetc(f)) != EOF) s.push_back(static_cast<char>(c));
  return s;
}

TEST(ScanFile, MarkIsDroppedAndASecondCallContinues) {
  // The three-byte UTF-8 mark is skipped and "12" is converted. The space that ends the field is
  // given back, so the position is 3 + 2 = 5.
  File t("\xef\xbb\xbf" "12 34\nend");
  ASSERT_NE(t.f, nullptr);
  int a = 0, b = 0;
  EXPECT_EQ(fscanf_s(t.f, "%d", &a), 1);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(ftell(t.f), 5);  // the mark counts
  EXPECT_EQ(fscanf_s(t.f, "%d", &b), 1);
  EXPECT_EQ(b, 34);
  EXPECT_EQ(rest_of(t.f), "\nend");
}

TEST(ScanFile, OtherLeadingBytesAreRead) {
  // Each text holds only a prefix or suffix of the UTF-8 mark. Those bytes are ordinary data and
  // become part of the first word, which is everything before the first space.
  for (const char *text : {"\xef\xbb" "x1 y", "\xef" "x1 y", "\xbb\xbf" "1 y"}) {
    File t(text);
    char s[16];
    EXPECT_EQ(fscanf_s(t.f, "%s", s, 16u), 1);
    EXPECT_EQ(std::string(s), std::string(text, strchr(text, ' ') - text));
    EXPECT_EQ(rest_of(t.f), " y");
  }
}

TEST(ScanFile, ShortFilesAreReadWhole) {
  // Empty input, a lone blank, or a mark with nothing after it reach end of input before any
  // conversion, so the call returns -1 and v keeps 0. A mark followed by "9" still yields 9.
  struct {
    const char *bytes;
    int ret;
    int value;
  } numbers[] = {{"7", 1, 7}, {"42", 1, 42}, {"123", 1, 123}, {"", -1, 0}, {" ", -1, 0},
                 {"\xef\xbb\xbf", -1, 0}, {"\xef\xbb\xbf" "9", 1, 9}};
  for (const auto &c : numbers) {
    SCOPED_TRACE(c.bytes);
    File t(c.bytes);
    int v = 0;
    EXPECT_EQ(fscanf_s(t.f, "%d", &v), c.ret);
    EXPECT_EQ(v, c.value);
  }
  // Files of one to three bytes, including two bytes of a mark that are kept as data. After
  // rewind, %c takes only the first byte, and the remaining bytes must still be readable through
  // the stream.
  for (const char *text : {"a", "ab", "abc", "\xef\xbb"}) {
    SCOPED_TRACE(text);
    File t(text);
    char s[16];
    EXPECT_EQ(fscanf_s(t.f, "%s", s, 16u), 1);
    EXPECT_STREQ(s, text);
    rewind(t.f);
    char ch = 0;
    EXPECT_EQ(fscanf_s(t.f, "%c", &ch, 1u), 1);
    EXPECT_EQ(ch, text[0]);
    EXPECT_EQ(rest_of(t.f), text + 1);
  }
}

TEST(ScanFile, ReadAheadIsGivenBack) {
  std::string text;
  // The file is 8890 bytes, larger than one read-ahead. The position 1 after reading "0" shows
  // that the unused read-ahead went back to the stream.
  for (int i = 0; i < 2000; ++i) text += std::to_string(i) + "\n";
  File t(text);
  int v = -1;
  ASSERT_EQ(fscanf_s(t.f, "%d", &v), 1);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(ftell(t.f), 1);
  char line[16];
  // fgets sees exactly the newline left after "0", so the scanner and stdio share one file
  // position.
  ASSERT_NE(fgets(line, sizeof line, t.f), nullptr);
  EXPECT_STREQ(line, "\n");
  // Every later call continues where the last one stopped.
  for (int i = 1; i < 2000; ++i) {
    ASSERT_EQ(fscanf_s(t.f, "%d", &v), 1);
    ASSERT_EQ(v, i);
  }
  // At end of input, every further call keeps returning -1.
  EXPECT_EQ(fscanf_s(t.f, "%d", &v), -1);
  EXPECT_EQ(fscanf_s(t.f, "%d", &v), -1);
}

TEST(ScanFile, FieldsSpanRefills) {
  // Numbers and words across the 1024-byte reads of one call.
  std::string word(3000, 'w');
  // The number occupies bytes 1022 to 1026, crossing the first 1024-byte boundary, and the
  // 3000-byte word spans several refills. %n counts 1022 + 6 + 3000 + 3 = 4031 consumed bytes, and
  // ftell must agree, so nothing past "77" was kept.
  File t(std::string(1022, ' ') + "12345 " + word + " 77 tail");
  int a = 0, b = 0, n = 0;
  std::vector<char> s(4096);
  EXPECT_EQ(fscanf_s(t.f, "%d %s %d%n", &a, s.data(), 4096u, &b, &n), 3);
  EXPECT_EQ(a, 12345);
  EXPECT_EQ(std::string(s.data()), word);
  EXPECT_EQ(b, 77);
  EXPECT_EQ(n, 1022 + 6 + 3000 + 3);
  EXPECT_EQ(ftell(t.f), n);
  EXPECT_EQ(rest_of(t.f), " tail");
}

TEST(ScanFile, NotAtTheStartNoMarkCheck) {
  // The scan starts at offset 2, not at 0, so the mark bytes are treated as data and end up in the
  // word.
  File t("xx\xef\xbb\xbf" "5");
  ASSERT_EQ(fseek(t.f, 2, SEEK_SET), 0);
  char s[8];
  EXPECT_EQ(fscanf_s(t.f, "%s", s, 8u), 1);
  EXPECT_STREQ(s, "\xef\xbb\xbf" "5");
}

// A pipe cannot be repositioned, so the 'x' that ends the second field must still come back to the
// stream. The write end is closed first so reads reach EOF instead of blocking.
TEST(ScanFile, Pipe) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const char text[] = "12 34x rest";
  ASSERT_EQ(write(fds[1], text, sizeof text - 1), static_cast<ssize_t>(sizeof text - 1));
  close(fds[1]);
  FILE *f = fdopen(fds[0], "r");
  ASSERT_NE(f, nullptr);
  int a = 0, b = 0;
  EXPECT_EQ(fscanf_s(f, "%d", &a), 1);
  EXPECT_EQ(fscanf_s(f, "%d", &b), 1);
  EXPECT_EQ(a, 12);
  EXPECT_EQ(b, 34);
  EXPECT_EQ(fgetc(f), 'x');  // the character that ended the field is back in the stream
  char s[8];
  EXPECT_EQ(fscanf_s(f, "%s", s, 8u), 1);
  EXPECT_STREQ(s, "rest");
  EXPECT_EQ(fscanf_s(f, "%s", s, 8u), -1);
  fclose(f);
}

TEST(ScanWideFile, MarksOfEitherOrderAreDroppedWhole) {
  // The four-byte mark in either byte order is dropped as a unit. After "12" the position is
  // therefore 4 + 2 * 4 = 12.
  for (std::string mark : {std::string("\xff\xfe\0\0", 4), std::string("\0\0\xfe\xff", 4)}) {
    File t(mark + utf32(L"12 34 x"));
    int a = 0, b = 0;
    EXPECT_EQ(fwscanf_s(t.f, L"%d", &a), 1);
    EXPECT_EQ(a, 12);
    EXPECT_EQ(ftell(t.f), 4 + 2 * 4);
    EXPECT_EQ(fwscanf_s(t.f, L"%d", &b), 1);
    EXPECT_EQ(b, 34);
    wchar_t w[4];
    EXPECT_EQ(fwscanf_s(t.f, L"%ls", w, 4u), 1);
    EXPECT_STREQ(w, L"x");
  }
}

TEST(ScanWideFile, TwoByteMarkIsNotAUtf32Mark) {
  // FF FE 41 00 is the element U+41FEFF... read as such, not shifted.
  File t(std::string("\xff\xfe\x01\x00", 4) + utf32(L"5"));
  wchar_t w[4];
  EXPECT_EQ(fwscanf_s(t.f, L"%ls", w, 4u), 1);
  EXPECT_EQ(static_cast<uint32_t>(w[0]), 0x1feffu);
  EXPECT_EQ(w[1], L'5');
}

TEST(ScanWideFile, ElementsAndPartialElements) {
  std::wstring text;
  // The 300 letters take 1200 bytes, so the word spans more than one read. The two bytes appended
  // after " 9" form only part of an element.
  for (int i = 0; i < 300; ++i) text += L"abcdefg"[i % 7];
  File t(utf32(text + L" 9") + "\x01\x02");
  std::vector<wchar_t> w(512);
  int v = 0;
  EXPECT_EQ(fwscanf_s(t.f, L"%ls %d", w.data(), 512u, &v), 2);
  EXPECT_EQ(std::wstring(w.data()), text);
  EXPECT_EQ(v, 9);
  // The stray bytes were not used: the stream stands before them.
  EXPECT_EQ(ftell(t.f), static_cast<long>((text.size() + 2) * 4));
  // One to three bytes never make a whole four-byte element, so %d finds end of input and returns
  // -1.
  for (const char *stray : {"\x01", "\x01\x02", "\x01\x02\x03"}) {
    File s(stray);
    EXPECT_EQ(fwscanf_s(s.f, L"%d", &v), -1);
  }
  // A file of exactly one element is read whole.
  File one(utf32(L"7"));
  EXPECT_EQ(fwscanf_s(one.f, L"%d", &v), 1);
  EXPECT_EQ(v, 7);
}

// Runs a shell command and returns its standard output. A nonzero status is appended so a failing
// child shows up in the compared string.
std::string run(const std::string &cmd) {
  FILE *p = popen(cmd.c_str(), "r");
  if (p == nullptr) return "popen failed";
  std::string out = rest_of(p);
  int st = pclose(p);
  if (st != 0) out += " exit " + std::to_string(st);
  return out;
}

TEST(ScanStdin, ThroughAChildProcess) {
  // Each command pipes input into the child, which prints "r1:a r2:s,b rest". In the first two
  // lines, the 'x' after 34 must still be in stdin for the child's final getc loop. Empty input
  // and /dev/null give -1 for both calls and an empty rest.
  std::string child = std::string(CORVEX_BINARY_DIR) + "/tests/vellumc/vellumc_scan_stdin_child";
  EXPECT_EQ(run("printf '12 word\\n34x tail' | " + child + " narrow"), "1:12 2:word,34 x tail\n");
  EXPECT_EQ(run("printf '12 word\\n34x tail' | " + child + " wide"), "1:12 2:word,34 x tail\n");
  EXPECT_EQ(run("printf '' | " + child + " narrow"), "-1: -1:, \n");
  EXPECT_EQ(run(child + " narrow </dev/null"), "-1: -1:, \n");
}

}  // namespace

// gets_s reads standard input; each case points stdin at a file of its own.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "vellumc/vellumc.h"

namespace {

class GetsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (!path_.empty()) unlink(path_.c_str());
  }

  void Feed(const std::string &input) {
    char name[] = "/tmp/vellumc_gets_XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    path_ = name;
    ASSERT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fd);
    ASSERT_NE(freopen(path_.c_str(), "r", stdin), nullptr);
  }

  // Reads lines with the given buffer size until gets_s returns NULL.
  std::vector<std::string> ReadAll(size_t size) {
    std::vector<std::string> lines;
    std::vector<char> buf(size);
    while (lines.size() < 32) {
      char *got = gets_s(buf.data(), size);
      if (got == nullptr) break;
      EXPECT_EQ(got, buf.data());
      lines.emplace_back(buf.data());
    }
    return lines;
  }

  std::string path_;
};

TEST_F(GetsTest, StripsLineEnds) {
  Feed("abc\r\nplain\nmixed\n\r\r\n\r\n\nlast");
  std::vector<std::string> want = {"abc", "plain", "mixed", "", "", "", "last"};
  EXPECT_EQ(ReadAll(64), want);
}

TEST_F(GetsTest, LongLinesComeInPieces) {
  Feed("abcdefghij\nxy\n");
  std::vector<std::string> want = {"abcd", "efgh", "ij", "xy"};
  EXPECT_EQ(ReadAll(5), want);
}

// A piece that ends in CR loses it, and the LF left in the input then reads
// as an empty text; so does a line that starts with a NUL byte.
TEST_F(GetsTest, EmptyTexts) {
  Feed(std::string("abc\r\n\0zz\n\n", 10));
  std::vector<std::string> want = {"abc", "", "", ""};
  EXPECT_EQ(ReadAll(5), want);
}

TEST_F(GetsTest, SizeOneReadsNothing) {
  Feed("ab\n");
  char buf[1] = {'x'};
  EXPECT_EQ(gets_s(buf, 1), buf);
  EXPECT_EQ(buf[0], '\0');
  char rest[8];
  EXPECT_EQ(gets_s(rest, sizeof rest), rest);
  EXPECT_STREQ(rest, "ab");
}

TEST_F(GetsTest, EndOfInput) {
  Feed("");
  char buf[8] = "keep";
  EXPECT_EQ(gets_s(buf, sizeof buf), nullptr);
  EXPECT_STREQ(buf, "keep");
}

TEST_F(GetsTest, BadArgumentsReadNothing) {
  Feed("line\n");
  char buf[8] = "keep";
  EXPECT_EQ(gets_s(nullptr, 8), nullptr);
  EXPECT_EQ(gets_s(buf, 0), nullptr);
  EXPECT_EQ(gets_s(buf, VELLUMC_MAX_BYTES + 1), nullptr);
  EXPECT_STREQ(buf, "keep");
  EXPECT_EQ(gets_s(buf, sizeof buf), buf);
  EXPECT_STREQ(buf, "line");
}

}  // namespace

// Entries of the operation log written in-process, under a host root in a
// temporary directory (never the machine's /opt).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/cli_log.h"
#include "lib/host.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class oplog_entries : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary directory with an opt subdirectory, installs host ops whose
  // root is that directory, and runs oplog_init, so every entry the test writes lands below that
  // root.
  void SetUp() override {
    root_ = (std::filesystem::temp_directory_path() / "corvex_log_XXXXXX").string();
    // mkdtemp fills in the trailing XXXXXX in place inside root_'s own buffer, which is why data()
    // is passed; a null return means no directory was made, and the test stops there.
    ASSERT_NE(mkdtemp(root_.data()), nullptr);
    std::filesystem::create_directory(root_ + "/opt");
    ops_ = host_ops{};
    // ops_ is a fixture member, so the pointer given to host_set stays valid for the whole test;
    // root_ must not change afterwards, since its c_str() is held as the root.
    ops_.root = root_.c_str();
    host_set(&ops_);
    ASSERT_EQ(oplog_init(), 0);
  }
  void TearDown() override {
    // The ops are uninstalled before the directory is removed, so no later code writes below a
    // root that is gone.
    host_set(nullptr);
    std::filesystem::remove_all(root_);
  }
  std::string log() {
    // If no entry was ever written the file does not exist, the stream fails and log() returns an
    // empty string, which the tests read as "nothing logged".
    std::ifstream f(root_ + "/opt/corvexcli/operation_logs/operations.log");
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::string root_;
  host_ops ops_;
};

TEST_F(oplog_entries, OnlyTextsEndingInANewlineGetThePrefix) {
  oplog_write("verbatim");
  oplog_write("\n");
  oplog_write("x\n");
  oplog_write(nullptr);
  std::string l = log();
  // rfind at position 0 is a prefix test: text without a trailing newline is stored bare, and the
  // next entry's bracketed prefix follows it directly.
  EXPECT_EQ(l.rfind("verbatim\n[", 0), 0u) << l;
  size_t x = l.find("] x\n");
  ASSERT_NE(x, std::string::npos) << l;
  EXPECT_NE(l.find("] [pid ", 10), std::string::npos);
  // A null text still yields an entry, a fixed message with the usual prefix, found after the "x"
  // entry.
  EXPECT_NE(l.find("] The data try to log is NULL!\n", x), std::string::npos) << l;
}

TEST_F(oplog_entries, EntryTooLongIsDroppedWithItsMessage) {
  std::string text(2200, 'a');
  text += "\n";
  CaptureStdout();
  oplog_write(text.c_str());
  // The 2201-byte entry is not written at all; instead the whole text is echoed inside a failure
  // line on standard output.
  EXPECT_EQ(GetCapturedStdout(), "try to log data [" + text + "] fail.\n");
  EXPECT_EQ(log(), "");
}

TEST_F(oplog_entries, ResultLineNeedsABeginLine) {
  oplog_end(0);
  EXPECT_EQ(log(), "");
  char w0[] = "corvexcli", w1[] = "help";
  char *argv[] = {w0, w1};
  // Zero words and a null word list are refused with the same status, and neither writes a begin
  // line.
  EXPECT_EQ(oplog_begin(0, argv), -65537);
  EXPECT_EQ(oplog_begin(2, nullptr), -65537);
  EXPECT_EQ(oplog_begin(2, argv), 0);
  // INT32_MIN is spelled this way because 2147483648 does not fit an int literal; the check below
  // shows the extreme status printed in full.
  oplog_end(-2147483647 - 1);
  std::string l = log();
  // Each word is followed by a blank inside the brackets, then two blanks come before [Begin].
  EXPECT_NE(l.find("[corvexcli help ]  [Begin].\n"), std::string::npos) << l;
  EXPECT_NE(l.find("[corvexcli help ] [FAILED<-2147483648>].\n"), std::string::npos) << l;
}

}  // namespace

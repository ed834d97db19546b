// show log: a directory of fetched files of two controllers decoded offline
// through corvexcli-sim, each file once with its prefix, the time zones and
// their refusals, the names that must not match, and a file that fails to
// decode failing the command while the others are still decoded.
#include <dirent.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/dump_writer.h"
#include "tests/support/file_hooks.h"
#include "tests/support/log_set_writer.h"
#include "tests/support/support.h"

namespace {

using support::read_file;
using support::run_result;
using support::write_file;

std::string dump_image() {
  dumpw::DumpImage d;
  d.regs = {{0x1000, 0x11}};
  d.all_macros_valid();
  return d.bytes();
}

class SysShowLog : public support::SimHost {
 protected:
  std::string in;   // path=
  std::string out;  // directory of out_file=
  void SetUp() override {
    SimHost::SetUp();
    setenv("TZ", "UTC0", 1);
    in = support::make_temp_dir();
    out = support::make_temp_dir();
  }
  void TearDown() override {
    support::remove_tree(in);
    support::remove_tree(out);
    SimHost::TearDown();
  }
  // A controller's log pair and index files under prefix; its items carry
  // the number n.
  void log_pair(const std::string &prefix, uint32_t n) {
    write_file(in + "/" + prefix + "ap.bin", logw::bin_file({{logw::mgmt(), {logw::item(1, 1, 10, {n})}}}));
    write_file(in + "/" + prefix + "imu.bin",
               logw::bin_file({{logw::mgmt(0, 1), {logw::item(2, 4, 40, {n})}}}));
    write_file(in + "/" + prefix + "ap_index.gz", logw::index_file(logw::AP_INDEX_TEXT));
    write_file(in + "/" + prefix + "imu_index.gz", logw::index_file(logw::IMU_INDEX_TEXT));
  }
  std::string nand_image() {
    return logw::nand_image(2, {{0, {logw::area(logw::mgmt(), {logw::item(1, 1, 10, {70})}),
                                     logw::area(logw::mgmt(), {logw::item(1, 1, 10, {71})})},
                                 2048 + 32}});
  }
  void nand_files(const std::string &name = "nandlog.bin") {
    write_file(in + "/" + name, nand_image());
    write_file(in + "/ap_index.gz", logw::index_file(logw::AP_INDEX_TEXT));
    write_file(in + "/imu_index.gz", logw::index_file(logw::IMU_INDEX_TEXT));
  }
  // Both directories made anew, empty.
  void fresh_dirs() {
    support::remove_tree(in);
    support::remove_tree(out);
    in = support::make_temp_dir();
    out = support::make_temp_dir();
  }
  run_result show(const std::vector<std::string> &extra = {}) {
    std::vector<std::string> words = {"show", "log", "path=" + in, "out_file=" + out + "/res.txt"};
    words.insert(words.end(), extra.begin(), extra.end());
    return cli(words);
  }
  std::vector<std::string> outputs() const {
    std::vector<std::string> names;
    DIR *h = opendir(out.c_str());
    while (dirent *e = h != nullptr ? readdir(h) : nullptr) {
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    }
    if (h != nullptr) closedir(h);
    std::sort(names.begin(), names.end());
    return names;
  }
  static size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
  }
};

TEST_F(SysShowLog, EveryKindOfTwoControllersOnce) {
  log_pair("node1_", 1);
  log_pair("node2_", 2);
  write_file(in + "/node1_lastword.bin", logw::lastword_svc(1));
  write_file(in + "/node2_dump.bin", dump_image());
  nand_files();
  // Neither of these may be decoded: a NAND log under another name, and a
  // hidden dump that would fail.
  write_file(in + "/x_nandlog.bin", nand_image());
  write_file(in + "/.dump.bin", "not a dump");
  run_result r = show();
  ASSERT_EQ(r.status, 0) << r.out;
  std::string names;
  for (const std::string &n : outputs()) names += n + "\n";
  support::expect_golden("show_log_outputs.txt", names);
  EXPECT_EQ(count(r.out, "parse " + in + "/node1_imu.bin start."), 1u) << r.out;
  EXPECT_EQ(count(r.out, "parse " + in + "/node2_imu.bin start."), 1u) << r.out;
  EXPECT_EQ(r.out.find("[warning]"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("has no files"), std::string::npos);
  EXPECT_NE(read_file(out + "/node1_res-flash.txt").find("ap fw 1\n"), std::string::npos);
  EXPECT_NE(read_file(out + "/node2_res-flash.txt").find("ap fw 2\n"), std::string::npos);
  EXPECT_NE(read_file(out + "/node2_res-flash.txt").find("imu 2\n"), std::string::npos);
  EXPECT_NE(read_file(out + "/0res-nand.txt").find("ap fw 70\n"), std::string::npos);
  EXPECT_NE(read_file(out + "/1res-nand.txt").find("ap fw 71\n"), std::string::npos);
  support::expect_golden("show_log_node1_lastword.txt", read_file(out + "/node1_res-lastword.txt"));
}

TEST_F(SysShowLog, JsonModeKeepsOneDocument) {
  log_pair("", 1);
  write_file(in + "/lastword.bin", logw::lastword_svc(1));
  write_file(in + "/nandlog.bin", nand_image());
  run_result r = show({"j"});
  EXPECT_EQ(r.status, 0) << r.err;
  support::json_doc doc(r.out);
  EXPECT_EQ(doc.code(), 0);
  EXPECT_NE(r.err.find("out file1:"), std::string::npos);
}

TEST_F(SysShowLog, OnlyANandLog) {
  nand_files();
  run_result r = show();
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(outputs(), (std::vector<std::string>{"0res-nand.txt", "1res-nand.txt"}));
  EXPECT_EQ(r.out.find("has no files"), std::string::npos);
}

TEST_F(SysShowLog, NothingToDecode) {
  nand_files("x_nandlog.bin");
  write_file(in + "/readme.txt", "x");
  run_result r = show();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("This directory(" + in + ") has no files that can be parsed\n"), std::string::npos);
  EXPECT_TRUE(outputs().empty());
  r = cli({"show", "log", "path=" + in + "/none", "out_file=" + out + "/res.txt"});
  EXPECT_EQ(r.status, support::exit_of(-65544));
}

TEST_F(SysShowLog, TimeZones) {
  write_file(in + "/lastword.bin", logw::lastword_svc(1, 1700000000123ull));
  struct Case {
    const char *zone;
    const char *date;  // of 1700000000123 ms
  };
  const Case cases[] = {
      {nullptr, "[2023-11-14 22:13:20.123]"},
      {"+0800", "[2023-11-15 06:13:20.123]"},
      {"-0530", "[2023-11-14 16:43:20.123]"},
      {"+1200", "[2023-11-15 10:13:20.123]"},
      {"-0000", "[2023-11-14 22:13:20.123]"},
  };
  for (const Case &c : cases) {
    run_result r = c.zone != nullptr ? show({std::string("timezone=") + c.zone}) : show();
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(read_file(out + "/res-lastword.txt").find(c.date), std::string::npos)
        << (c.zone != nullptr ? c.zone : "none");
  }
  support::remove_tree(out);
  out = support::make_temp_dir();
  for (const char *bad : {"+1201", "+0860", "0800", "+08:00", "+080", "+08000", "*0800", "+08a0"}) {
    run_result r = show({std::string("timezone=") + bad});
    EXPECT_EQ(r.status, support::exit_of(-65541)) << bad;
    EXPECT_TRUE(outputs().empty()) << bad;
  }
}

TEST_F(SysShowLog, FailedFileFailsTheCommandAfterTheOthers) {
  write_file(in + "/dump.bin", "not a dump at all");
  write_file(in + "/lastword.bin", logw::lastword_svc(3));
  nand_files();
  run_result r = show();
  EXPECT_EQ(r.status, support::exit_of(-65556)) << r.out;
  EXPECT_NE(r.out.find("[warning] parse file(dump.bin) failed\n"), std::string::npos);
  EXPECT_NE(read_file(out + "/res-lastword.txt").find("max core num:3"), std::string::npos);
  EXPECT_NE(read_file(out + "/1res-nand.txt").find("ap fw 71"), std::string::npos);

  // A broken NAND log fails the command too.
  support::remove_tree(in);
  in = support::make_temp_dir();
  std::string bad = nand_image() + "x";
  nand_files();
  write_file(in + "/nandlog.bin", bad);
  r = show();
  EXPECT_EQ(r.status, support::exit_of(-65556)) << r.out;
  EXPECT_NE(r.out.find("[warning] parse file(nandlog.bin) failed\n"), std::string::npos);
}

// An output directory that is not there to write into fails the run before
// anything is decoded, with one line that names it: the missing one as
// "input dir(...) is not exist", anything else with the system's reason.
TEST_F(SysShowLog, OutputDirectoryThatCannotBeUsedIsNamed) {
  write_file(in + "/lastword.bin", logw::lastword_svc(3));
  write_file(out + "/plain", "");
  const struct {
    std::string out_file, line;
  } cases[] = {
      {"/no/such/dir/a.txt", "input dir(/no/such/dir/) is not exist\n"},
      {out + "/missing/a.txt", "input dir(" + out + "/missing/) is not exist\n"},
      {out + "/plain/a.txt", "The directory(" + out + "/plain) cannot be opened: Not a directory.\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.out_file);
    run_result r = cli({"show", "log", "path=" + in, "out_file=" + c.out_file});
    EXPECT_EQ(r.status, support::exit_of(-65544)) << r.out;
    EXPECT_EQ(count(r.out, c.line), 1u) << r.out;
    EXPECT_EQ(support::names_in(out), std::vector<std::string>{"plain"});
  }
}

// path= may belong to another user, who can cut dump.bin shorter while it
// is decoded. Cut right after its header was read, the dump fails as one
// cut short at that length, with its code and the status block: the run
// is never ended by a signal.
TEST_F(SysShowLog, DumpCutShorterWhileItIsReadFailsAsCutShort) {
  dumpw::DumpImage d;
  d.regs = {{0x1000, 0x11}};
  d.all_macros_valid();
  d.modules = {{9, std::string(0x30000, '\x5a')}, {8, std::string(100, '\x01')}};
  const std::string bytes = d.bytes();
  const struct {
    long long to;
    int code;
  } cases[] = {
      {0, -65556},                       // the header read again
      {4096, -22},                       // the SerDes registers
      {0x20000 + 8 + 0x10000, 5},        // inside the first module's data
      {static_cast<long long>(bytes.size()) - 1, 5},  // the trailer
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.to);
    fresh_dirs();
    write_file(in + "/dump.bin", bytes);
    run_result r;
    {
      support::cut_on_first_read cut(in + "/dump.bin", c.to);
      r = show();
    }
    EXPECT_EQ(r.status, support::exit_of(c.code)) << r.out << r.err;
    EXPECT_NE(r.out.find("parse " + in + "/dump.bin start."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("[warning] parse file(dump.bin) failed\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Status Code = " + std::to_string(c.code) + " \n"), std::string::npos) << r.out;
    struct stat st{};
    ASSERT_EQ(stat((in + "/dump.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, c.to) << "not cut";
    if (c.to > 0) {
      EXPECT_NE(read_file(out + "/rasres-regdump.txt").find("0000000000001000: 00000011\n"), std::string::npos);
    }
  }
}

// Output names up to the longest that the file system takes (255 bytes,
// reached here with a prefix) are made, also where the file system has no
// unnamed files and hidden named temporaries stand in; a longer one is
// refused before anything is decoded.
TEST_F(SysShowLog, OutputNamesUpToTheLongestTheFileSystemTakes) {
  const std::string bytes = dump_image();
  for (bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed temporaries" : "named temporaries");
    support::file_hooks::settings hook;
    if (!unnamed) hook = {{"CORVEX_HOOK_NO_TMPFILE", "1"}};
    // {input prefix, a's in out_file}: the datadump name is
    // prefix + "ras" + a's + "-datadump.txt".
    const struct {
      std::string prefix;
      size_t n;
    } cases[] = {{"", 234}, {"", 238}, {"n_", 237}};  // 250, 254 and 255 bytes
    for (const auto &c : cases) {
      SCOPED_TRACE(c.prefix + std::to_string(c.n));
      fresh_dirs();
      write_file(in + "/" + c.prefix + "dump.bin", bytes);
      const std::string base(c.n, 'a');
      run_result r;
      {
        support::file_hooks hooks(hook);
        r = cli({"show", "log", "path=" + in, "out_file=" + out + "/" + base + ".txt"});
      }
      ASSERT_EQ(r.status, 0) << r.out;
      const std::string name = c.prefix + "ras" + base;
      EXPECT_EQ(support::names_in(out), (std::vector<std::string>{name + "-datadump.txt", name + "-regdump.txt",
                                                                  name + "-sdsdump.txt"}));
      EXPECT_EQ((name + "-datadump.txt").size(), c.prefix.size() + 3 + c.n + 13);
      EXPECT_NE(read_file(out + "/" + name + "-regdump.txt").find("0000000000001000: 00000011\n"), std::string::npos);
    }
    // A prefix that takes the name past 255 bytes: refused when the
    // outputs are opened, before the decode.
    fresh_dirs();
    const std::string prefix(20, 'p');
    write_file(in + "/" + prefix + "dump.bin", bytes);
    run_result r;
    {
      support::file_hooks hooks(hook);
      r = cli({"show", "log", "path=" + in, "out_file=" + out + "/" + std::string(237, 'a') + ".txt"});
    }
    EXPECT_EQ(r.status, support::exit_of(-65544)) << r.out;
    EXPECT_NE(r.out.find("-regdump.txt) cannot be put in place: File name too long.\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(" start."), std::string::npos) << r.out;
    for (const std::string &n : support::names_in(out)) {
      EXPECT_NE(n[0], '.') << "a temporary file left: " << n;
      EXPECT_LE(n.size(), 255u);
    }
  }
}

// An output name that holds a directory is refused when the outputs are
// opened: that file is not decoded, the others are.
TEST_F(SysShowLog, OutputNameHoldingADirectoryIsNotDecodedInto) {
  write_file(in + "/lastword.bin", logw::lastword_svc(3));
  nand_files();
  ASSERT_EQ(mkdir((out + "/res-lastword.txt").c_str(), 0700), 0);
  run_result r = show();
  EXPECT_EQ(r.status, support::exit_of(-65544)) << r.out;
  EXPECT_NE(r.out.find("The file(" + out + "/res-lastword.txt) cannot be put in place: Is a directory.\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("[warning] parse file(lastword.bin) failed\n"), std::string::npos);
  EXPECT_NE(read_file(out + "/1res-nand.txt").find("ap fw 71"), std::string::npos);
  EXPECT_TRUE(support::names_in(out + "/res-lastword.txt").empty());
}

// A name that a later output of a decoder cannot take fails the decoder
// before anything is decoded, and costs the outputs before it nothing:
// every text of the earlier run stays byte for byte, and no temporary file
// is left.
TEST_F(SysShowLog, RefusedNameLeavesEveryEarlierOutputWhole) {
  const struct {
    const char *what;
    bool dump;             // else a log pair
    std::string blocked;   // the last output of the decoder
    bool immutable;        // else a directory in its place
  } cases[] = {
      {"dump, immutable datadump", true, "rasres-datadump.txt", true},
      {"dump, directory at datadump", true, "rasres-datadump.txt", false},
      {"log pair, immutable ram", false, "res-ram.txt", true},
      {"log pair, directory at ram", false, "res-ram.txt", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    fresh_dirs();
    if (c.dump) {
      write_file(in + "/dump.bin", dump_image());
    } else {
      log_pair("", 1);
    }
    ASSERT_EQ(show().status, 0);
    const std::string blocked = out + "/" + c.blocked;
    if (c.immutable) {
      if (!support::set_inode_flag(blocked, FS_IMMUTABLE_FL)) {
        std::cout << "[ skipped ] " << c.what << ": no immutable files here\n";
        continue;
      }
    } else {
      ASSERT_EQ(unlink(blocked.c_str()), 0);
      ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);
    }
    const auto before = support::dir_snapshot(out);
    run_result r = show();
    if (c.immutable) support::set_inode_flag(blocked, FS_IMMUTABLE_FL, false);
    EXPECT_EQ(r.status, support::exit_of(-65544)) << r.out;
    const std::string why = c.immutable ? "Operation not permitted" : "Is a directory";
    EXPECT_EQ(count(r.out, "The file(" + blocked + ") cannot be put in place: " + why + ".\n"), 1u) << r.out;
    EXPECT_EQ(r.out.find(" start."), std::string::npos) << "decoded: " << r.out;
    EXPECT_EQ(support::dir_snapshot(out), before) << "an output changed";
  }
}

// ras + 239 a's + "-datadump.txt" is 255 bytes, one more than the name part
// of an output holds: the Part's -65555, now with the line that says why,
// before any output is made or replaced.
TEST_F(SysShowLog, DerivedNameTooLongFailsBeforeAnyOutput) {
  write_file(in + "/dump.bin", dump_image());
  const std::string base(239, 'a');
  for (const char *kind : {"regdump", "sdsdump"}) {
    write_file(out + "/ras" + base + "-" + kind + ".txt", std::string("earlier ") + kind);
  }
  const auto before = support::dir_snapshot(out);
  run_result r = cli({"show", "log", "path=" + in, "out_file=" + out + "/" + base + ".txt"});
  EXPECT_EQ(r.status, support::exit_of(-65555)) << r.out;
  EXPECT_EQ(count(r.out, "The file(" + out + "/ras" + base + "-datadump.txt) cannot be put in place: File name too long.\n"),
            1u)
      << r.out;
  EXPECT_EQ(r.out.find(" start."), std::string::npos) << r.out;
  EXPECT_EQ(support::dir_snapshot(out), before);
}

// A /var/tmp too full for the index texts fails the pair with -65552 before
// anything is decoded: the texts of the earlier run stay byte for byte.
TEST_F(SysShowLog, FullVarTmpLeavesTheEarlierTexts) {
  log_pair("", 1);
  ASSERT_EQ(show().status, 0);
  const auto before = support::dir_snapshot(out);
  const std::string var_tmp = root + "/var/tmp";
  // A private mount of one page, filled, for this run only.
  const std::string full = "unshare -m --propagation private sh -c 'mount -t tmpfs -o size=4k tmpfs " + var_tmp +
                           " || exit 99; head -c 4096 /dev/zero > " + var_tmp +
                           "/fill 2>/dev/null; exec \"$0\" \"$@\"'";
  run_result r = cli_under(full, {"show", "log", "path=" + in, "out_file=" + out + "/res.txt"});
  if (r.status == 99) GTEST_SKIP() << "no tmpfs can be mounted here: " << r.err;
  EXPECT_EQ(r.status, support::exit_of(-65552)) << r.out << r.err;
  EXPECT_EQ(r.out.find(" start."), std::string::npos) << r.out;
  EXPECT_EQ(support::dir_snapshot(out), before);
}

TEST_F(SysShowLog, LongPathsRefused) {
  struct Case {
    std::string path, out_file;
  };
  const Case cases[] = {
      {"/" + std::string(511, 'p'), out + "/res.txt"},
      {in, "/" + std::string(766, 'o')},
  };
  for (const Case &c : cases) {
    run_result r = cli({"show", "log", "path=" + c.path, "out_file=" + c.out_file});
    EXPECT_EQ(r.status, support::exit_of(-65558));
  }
  run_result r = cli({"show", "log", "path=" + in});
  EXPECT_EQ(r.status, support::exit_of(-65540));
}

}  // namespace

// The readers end to end through corvexcli-sim: dump files cut at every
// boundary of their module data fail show log and get dump without a module
// decoded from another one's bytes; inputs that are not regular files fail
// only their own decode instead of holding the command, and regular files
// whose reads wait are read no further than their size; the longest entry
// path show log takes.
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "decode/dump_file.h"
#include "decode/lastword.h"
#include "decode/log_dir.h"
#include "decode/log_file.h"
#include "decode/log_index.h"
#include "decode/log_run.h"
#include "decode/nandlog.h"
#include "tests/decode/dump_test_util.h"
#include "tests/support/file_hooks.h"
#include "tests/support/log_set_writer.h"
#include "tests/support/support.h"

namespace {

using support::read_file;
using support::run_result;
using support::write_file;

uint32_t le32(const std::string &s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; i--) v = v << 8 | static_cast<uint8_t>(s[at + i]);
  return v;
}

// An unknown module as the reader writes it.
std::string module_text(uint16_t mod_id, const std::string &data) {
  return fmt("=============unknow mod_id(%u)\n", mod_id) + hex_lines(data);
}

// The text after the first line (the time line).
std::string body(const std::string &text) {
  size_t nl = text.find('\n');
  return nl == std::string::npos ? "" : text.substr(nl + 1);
}

// A directory path of exactly len characters under base, made with base.
std::string dir_of_length(const std::string &base, size_t len) {
  std::string d = base;
  mkdir(d.c_str(), 0700);
  while (d.size() < len) {
    size_t part = std::min<size_t>(200, len - d.size() - 1);
    if (len - d.size() - 1 - part == 1) part--;  // leave room for a last part of two
    d += "/" + std::string(part, 'd');
    mkdir(d.c_str(), 0700);
  }
  return d;
}

// A dump whose modules are unknown to the module table (hex-dumped), each
// one's data starting with what reads as a head of its own (module 119,
// four bytes): a reader that went on from inside an entry would decode it.
struct CutDump {
  std::string bytes;
  std::vector<size_t> heads;  // offset of each module head
  std::vector<dumpw::Module> modules;
  size_t trailer;  // offset of the trailer
};

CutDump cut_dump() {
  CutDump c;
  const uint16_t ids[] = {0x0109, 0x020a, 0x030b, 0x040c};
  const size_t tails[] = {37, 50, 65, 29};
  dumpw::DumpImage d;
  d.regs = {{0x1000, 0x11}};
  d.all_macros_valid();
  for (size_t i = 0; i < 4; i++) {
    std::string data;
    dumpw::put16(data, 119);
    dumpw::put16(data, 0);
    dumpw::put32(data, 4);
    data += std::string(4, '\x5a') + std::string(tails[i], '\xc3');
    d.modules.push_back({ids[i], data});
  }
  // Module data that hold a small number, as real data do: cut after it,
  // it is read as a count of three entries, just up to the cut one.
  d.modules[2].data.replace(20, 4, std::string("\x03\0\0\0", 4));
  c.modules = d.modules;
  c.bytes = d.bytes();
  // The last 12 bytes of a cut file are taken as its trailer. Bytes that no
  // reader looks at before the module data, and module bytes without zeros
  // around every boundary, make each such count larger than the entries
  // before the cut: a smaller one would stop the reader before the cut, as
  // in a whole file.
  for (size_t at = 0x1f000; at < 0x20000; at++) c.bytes[at] = '\xee';
  size_t at = 0x20000;
  for (const dumpw::Module &m : c.modules) {
    c.heads.push_back(at);
    at += 8 + m.data.size();
  }
  c.trailer = at;
  return c;
}

// The module data text of c cut to len bytes: the modules whole before
// the cut, each decoded at its own place, and nothing else.
std::string cut_text(const CutDump &c, size_t len) {
  std::string t = fmt("magic(%#lx) is error, should be 0x5e5f5051\n",
                      static_cast<unsigned long>(le32(c.bytes, len - 12)));
  for (size_t i = 0; i < c.modules.size(); i++) {
    if (c.heads[i] + 8 + c.modules[i].data.size() > len) break;
    t += module_text(c.modules[i].mod_id, c.modules[i].data);
  }
  return t;
}

class DecodeCli : public support::SimHost {
 protected:
  std::string in;   // path= of show log
  std::string out;  // directory of out_file=
  std::string dl;   // path= of get dump
  void SetUp() override {
    SimHost::SetUp();
    setenv("TZ", "UTC0", 1);
    in = support::make_temp_dir();
    out = support::make_temp_dir();
    dl = support::make_temp_dir();
  }
  void TearDown() override {
    for (const std::string &d : {in, out, dl}) support::remove_tree(d);
    SimHost::TearDown();
  }
  // show log with a time-out short enough that a run held in a blocking
  // open fails the case instead of the whole test program.
  run_result show_log(const std::string &dir) {
    return cli_within({"show", "log", "path=" + dir, "out_file=" + out + "/res.txt"}, 5000);
  }
  // get dump of bytes installed as the controller's flash dump.
  run_result get_dump(const std::string &bytes) {
    write_file(dl + "/src.bin", bytes);
    sim("install", {"0", "dump", dl + "/src.bin", "flash"});
    return cli({"c0", "get", "dump", "path=" + dl});
  }
};

TEST_F(DecodeCli, DumpCutAtEveryModuleBoundaryFails) {
  const CutDump c = cut_dump();
  struct Case {
    size_t len;
    int status;
  };
  std::vector<Case> cases;
  for (size_t i = 0; i < c.heads.size(); i++) {
    // Each head and each data start, one byte either side. Cut at or
    // before the first head, the file has no module data at all: a dump of
    // that size decodes without them.
    size_t h = c.heads[i];
    for (size_t len : {h - 1, h, h + 1, h + 7, h + 8, h + 9}) cases.push_back({len, len <= 0x20000 ? 0 : 5});
  }
  for (size_t len : {c.trailer - 1, c.trailer, c.trailer + 1, c.bytes.size() - 1}) cases.push_back({len, 5});
  // Inside module data, where the cut's trailer counts just the entries up
  // to the cut one.
  cases.push_back({c.heads[2] + 8 + 20 + 8, 5});
  ASSERT_EQ(le32(c.bytes, cases.back().len - 8), 3u);
  for (const Case &k : cases) {
    SCOPED_TRACE(fmt("cut at %#zx", k.len));
    const std::string cut = c.bytes.substr(0, k.len);
    const std::string text = k.status == 0 ? "no data dump, file len < 128KB\n" : cut_text(c, k.len);
    write_file(in + "/dump.bin", cut);
    run_result r = show_log(in);
    EXPECT_EQ(r.status, k.status) << r.out;
    EXPECT_EQ(body(read_file(out + "/rasres-datadump.txt")), text);
    EXPECT_EQ(r.out.find("[warning] parse file(dump.bin) failed\n") != std::string::npos, k.status != 0);

    r = get_dump(cut);
    EXPECT_EQ(r.status, k.status) << r.out;
    EXPECT_EQ(body(read_file(dl + "/rasfile-datadump.txt")), text);
  }
  // The whole file for comparison.
  write_file(in + "/dump.bin", c.bytes);
  run_result r = show_log(in);
  EXPECT_EQ(r.status, 0) << r.out;
  std::string whole;
  for (const dumpw::Module &m : c.modules) whole += module_text(m.mod_id, m.data);
  EXPECT_EQ(body(read_file(out + "/rasres-datadump.txt")), whole);
}

TEST_F(DecodeCli, LastModuleReachingIntoTheTrailerIsDecoded) {
  CutDump c = cut_dump();
  // The last length word five bytes longer: its data end in the trailer.
  const size_t last = c.heads.back();
  const uint32_t len = static_cast<uint32_t>(c.modules.back().data.size() + 5);
  for (int i = 0; i < 4; i++) c.bytes[last + 4 + i] = static_cast<char>(len >> (8 * i));
  std::string expect;
  for (size_t i = 0; i + 1 < c.modules.size(); i++) {
    expect += module_text(c.modules[i].mod_id, c.modules[i].data);
  }
  expect += module_text(c.modules.back().mod_id, c.bytes.substr(last + 8, len));
  EXPECT_NE(expect.find("51 50 5f 5e 04 \n"), std::string::npos);  // magic and count, low byte

  write_file(in + "/dump.bin", c.bytes);
  run_result r = show_log(in);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(body(read_file(out + "/rasres-datadump.txt")), expect);
  r = get_dump(c.bytes);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(body(read_file(dl + "/rasfile-datadump.txt")), expect);
}

// Every input name of show log in turn a FIFO among good files of every
// kind: the run ends at once, fails, and decodes the others.
TEST_F(DecodeCli, InputThatIsNotARegularFileFailsOnlyItself) {
  dumpw::DumpImage dump;
  dump.regs = {{0x1000, 0x11}};
  dump.all_macros_valid();
  const std::string nand =
      logw::nand_image(1, {{0, {logw::area(logw::mgmt(), {logw::item(1, 1, 10, {70})})}, 2048 + 32}});
  struct Case {
    const char *fifo;
    const char *warned;  // the entry show log reports as failed
  };
  const Case cases[] = {
      {"dump.bin", "dump.bin"},   {"lastword.bin", "lastword.bin"}, {"ap.bin", "ap.bin"},
      {"imu.bin", "imu.bin"},     {"ap_index.gz", "nandlog.bin"},  {"imu_index.gz", "nandlog.bin"},
      {"nandlog.bin", "nandlog.bin"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fifo);
    support::remove_tree(in);
    support::remove_tree(out);
    in = support::make_temp_dir();
    out = support::make_temp_dir();
    write_file(in + "/lastword.bin", logw::lastword_svc(3));
    write_file(in + "/dump.bin", dump.bytes());
    write_file(in + "/ap.bin", logw::bin_file({{logw::mgmt(), {logw::item(1, 1, 10, {1})}}}));
    write_file(in + "/imu.bin", logw::bin_file({{logw::mgmt(0, 1), {logw::item(2, 4, 40, {2})}}}));
    write_file(in + "/ap_index.gz", logw::index_file(logw::AP_INDEX_TEXT));
    write_file(in + "/imu_index.gz", logw::index_file(logw::IMU_INDEX_TEXT));
    write_file(in + "/nandlog.bin", nand);
    const std::string fifo = in + "/" + c.fifo;
    ASSERT_EQ(remove(fifo.c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    run_result r = show_log(in);
    if (r.status == -1) {
      ADD_FAILURE() << "held by the FIFO";
      continue;
    }
    EXPECT_EQ(r.status, support::exit_of(-65544)) << r.out;
    EXPECT_NE(r.out.find(fmt("[warning] parse file(%s) failed\n", c.warned)), std::string::npos) << r.out;
    if (strcmp(c.fifo, "lastword.bin") != 0) {
      EXPECT_NE(read_file(out + "/res-lastword.txt").find("max core num:3\n"), std::string::npos);
    }
    if (strcmp(c.fifo, "dump.bin") != 0) {
      EXPECT_EQ(body(read_file(out + "/rasres-regdump.txt")), "0000000000001000: 00000011\n");
    }
    const bool logs = strcmp(c.fifo, "ap_index.gz") != 0 && strcmp(c.fifo, "imu_index.gz") != 0;
    if (logs && strcmp(c.fifo, "imu.bin") != 0) {
      EXPECT_NE(read_file(out + "/res-flash.txt").find("imu 2\n"), std::string::npos) << r.out;
    }
    if (logs && strcmp(c.fifo, "ap.bin") != 0) {
      EXPECT_NE(read_file(out + "/res-flash.txt").find("ap fw 1\n"), std::string::npos) << r.out;
    }
    if (logs && strcmp(c.fifo, "nandlog.bin") != 0) {
      EXPECT_NE(read_file(out + "/0res-nand.txt").find("ap fw 70\n"), std::string::npos) << r.out;
    }
  }
}

// Each reader's outputs cut by a file-size limit (as a full disk would cut
// them) fail its file and so the command, and a text that was not written
// whole never replaces the earlier one: every output is as the run without
// the limit left it, the short ones made again whole, the cut ones kept,
// each named in a line. Also where the file system has no unnamed files.
TEST_F(DecodeCli, OutputCutByAFileSizeLimitFailsTheDecode) {
  dumpw::DumpImage dump;
  for (uint32_t i = 0; i < 64; i++) dump.regs.push_back({0x1000 + 4 * i, i});
  dump.all_macros_valid();
  std::vector<std::string> items;
  for (uint32_t i = 0; i < 40; i++) items.push_back(logw::item(i + 1, 1, 10, {i}));
  const std::string ap = logw::bin_file({{logw::mgmt(), items}});
  const std::string imu = logw::bin_file({{logw::mgmt(0, 1), {logw::item(2, 4, 40, {2})}}});
  const std::string nand = logw::nand_image(1, {{0, {logw::area(logw::mgmt(), items)}, 2048 + 40 * 32}});
  std::string lastword;
  for (uint32_t k = 0; k < 4; k++) {
    std::string slot = logw::lastword_svc(k + 1);
    slot.resize(LASTWORD_FILE_MAX / 4, '\0');
    lastword += slot;
  }
  struct Case {
    const char *name;  // the entry show log reports
    std::vector<std::pair<const char *, std::string>> files;
  };
  const std::string ap_index = logw::index_file(logw::AP_INDEX_TEXT);
  const std::string imu_index = logw::index_file(logw::IMU_INDEX_TEXT);
  const Case cases[] = {
      {"dump.bin", {{"dump.bin", dump.bytes()}}},
      {"lastword.bin", {{"lastword.bin", lastword}}},
      {"ap.bin", {{"ap.bin", ap}, {"imu.bin", imu}, {"ap_index.gz", ap_index}, {"imu_index.gz", imu_index}}},
      {"nandlog.bin", {{"nandlog.bin", nand}, {"ap_index.gz", ap_index}, {"imu_index.gz", imu_index}}},
  };
  const std::vector<std::string> words = {"show", "log", "path=" + in, "out_file=" + out + "/res.txt"};
  for (bool unnamed : {true, false}) {
    support::file_hooks::settings hook;
    if (!unnamed) hook = {{"CORVEX_HOOK_NO_TMPFILE", "1"}};
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (unnamed ? "" : ", named temporaries"));
      for (const std::string &d : {in, out}) {
        support::remove_tree(d);
        ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
      }
      for (const auto &f : c.files) write_file(in + "/" + f.first, f.second);
      support::file_hooks hooks(hook);
      run_result r = cli(words);
      ASSERT_EQ(r.status, 0) << r.out;
      const auto whole = support::dir_snapshot(out);
      // The tool ignores the limit's signal: the write fails instead of ending the run.
      r = cli_under("prlimit --fsize=200", words);
      EXPECT_EQ(r.status, support::exit_of(-65555)) << r.out;
      EXPECT_NE(r.out.find(fmt("[warning] parse file(%s) failed\n", c.name)), std::string::npos) << r.out;
      size_t cut = 0;
      for (const auto &f : whole) {
        const bool kept = f.second.size() > 200;
        cut += kept ? 1 : 0;
        const std::string line = "The file(" + out + "/" + f.first + ") could not be written whole";
        EXPECT_EQ(r.out.find(line) != std::string::npos, kept) << f.first << "\n" << r.out;
      }
      EXPECT_GT(cut, 0u) << "nothing was cut";
      EXPECT_EQ(support::dir_snapshot(out), whole) << "an output changed";
    }
  }
}

// A show log killed while it unpacks the index files (SIGKILL is the one
// signal it cannot ignore) leaves nothing in /var/tmp.
TEST_F(DecodeCli, KilledWhileUnpackingLeavesNothingInVarTmp) {
  write_file(in + "/ap.bin", logw::bin_file({{logw::mgmt(), {logw::item(1, 1, 10, {1})}}}));
  write_file(in + "/imu.bin", logw::bin_file({{logw::mgmt(0, 1), {logw::item(2, 4, 40, {2})}}}));
  write_file(in + "/ap_index.gz", logw::index_file(logw::AP_INDEX_TEXT));
  write_file(in + "/imu_index.gz", logw::index_file(logw::IMU_INDEX_TEXT));
  const std::string var_tmp = root + "/var/tmp";
  // Each small index takes a read and the read that ends it: the third is
  // the first of the second index, with both texts made.
  for (const char *at : {"1", "3", "4"}) {
    SCOPED_TRACE(at);
    support::file_hooks hooks(support::file_hooks::settings{{"CORVEX_HOOK_KILL_AT_GZREAD", at}});
    run_result r = show_log(in);
    EXPECT_EQ(r.status, -1) << "not killed: " << r.out;
    const std::vector<std::string> left = support::names_in(var_tmp);
    EXPECT_TRUE(left.empty()) << left.size() << " left, the first " << (left.empty() ? "" : left[0]);
  }
}

// A file of a log pair or one of its index files that is a regular file
// whose reads wait for data its size does not count, a link to /proc/kmsg
// (size 0, a read waits for the kernel) or an empty file whose reads the
// hooks hold, is read as the empty file it is: the run ends at once with
// what an empty file of that name gives, the same lines, outputs and status.
class WaitingInput : public DecodeCli, public ::testing::WithParamInterface<std::string> {};

TEST_P(WaitingInput, ReadsAsAnEmptyFileAndEndsAtOnce) {
  const std::string kmsg = support::openable_kmsg();
  if (GetParam() == "kmsg" && kmsg.empty()) GTEST_SKIP() << "/proc/kmsg cannot be opened here";
  struct Case {
    const char *name;
    const char *head, *tail;  // a line the reader prints for it, around its path
  };
  const Case cases[] = {
      {"imu.bin", "parse ", " start.\n"},
      {"ap.bin", "parse ", " start.\n"},
      {"ap_index.gz", "[error] read indexfile(", ") index header failed\n"},
      {"imu_index.gz", "[error] read indexfile(", ") index header failed\n"},
  };
  const std::vector<std::pair<std::string, std::string>> files = {
      {"ap.bin", logw::bin_file({{logw::mgmt(), {logw::item(1, 1, 10, {1})}}})},
      {"imu.bin", logw::bin_file({{logw::mgmt(0, 1), {logw::item(2, 4, 40, {2})}}})},
      {"ap_index.gz", logw::index_file(logw::AP_INDEX_TEXT)},
      {"imu_index.gz", logw::index_file(logw::IMU_INDEX_TEXT)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string at = in + "/" + c.name;
    // The same directory made anew in the same order, so that it is read
    // in the same order: once with an empty file at the name, once with
    // the waiting one.
    auto run = [&](bool waiting) {
      for (const std::string &d : {in, out}) {
        support::remove_tree(d);
        EXPECT_EQ(mkdir(d.c_str(), 0700), 0);
      }
      for (const auto &f : files) {
        if (f.first != c.name) {
          write_file(in + "/" + f.first, f.second);
        } else if (waiting && GetParam() == "kmsg") {
          EXPECT_EQ(symlink(kmsg.c_str(), at.c_str()), 0);
        } else {
          write_file(at, "");
        }
      }
      std::unique_ptr<support::hold_reads_of> hold;
      if (waiting && GetParam() == "held") hold = std::make_unique<support::hold_reads_of>(at);
      run_result r = show_log(in);
      r.out += "flash:\n" + read_file(out + "/res-flash.txt") + "ram:\n" + read_file(out + "/res-ram.txt");
      return r;
    };
    const run_result empty = run(false);
    const run_result r = run(true);
    if (r.status == -1) {
      ADD_FAILURE() << "held by a read";
      continue;
    }
    EXPECT_EQ(r.status, empty.status);
    EXPECT_EQ(r.out, empty.out);
    EXPECT_EQ(r.err, empty.err);
    EXPECT_NE(r.out.find(c.head + at + c.tail), std::string::npos) << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(KmsgAndHeldFile, WaitingInput, ::testing::Values("kmsg", "held"),
                         [](const auto &p) { return p.param; });

// Entry names with bytes a terminal acts on (escape sequences, a bell)
// reach the messages of show log as "?", one for one.
TEST_F(DecodeCli, EntryNamesReachTheTerminalPrintable) {
  dumpw::DumpImage dump;
  dump.regs = {{0x1000, 0x11}};
  dump.all_macros_valid();
  write_file(in + "/\x1b]0;t\x07n_dump.bin", dump.bytes());
  write_file(in + "/\x1b[2Jx_lastword.bin", "short");
  write_file(in + "/\x1b[31mk_ap.bin", "bad");
  run_result r = show_log(in);
  EXPECT_NE(r.status, 0);
  for (char ch : r.out + r.err) {
    unsigned char u = static_cast<unsigned char>(ch);
    EXPECT_TRUE(u == '\n' || (u >= 0x20 && u < 0x7f)) << "byte " << static_cast<int>(u) << " in " << r.out;
  }
  EXPECT_NE(r.out.find("?]0;t?n_dump.bin start.\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("out file1:" + out + "/?]0;t?n_rasres-regdump.txt\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("[warning] parse file(?[31mk_ap.bin) failed\n"), std::string::npos) << r.out;
}

// Each reader with a directory in its input's place, in this process (a
// FIFO would hold a reader that blocks, so the run above takes those): the
// input fails as one that cannot be opened, and no output is made.
class NotRegularInput : public LogDirTest {};

TEST_F(NotRegularInput, ReadersRefuseADirectory) {
  using reader = std::function<int(log_run *run, const char *in, const char *out)>;
  struct Case {
    const char *name;
    reader read;
    int result;
  };
  const Case cases[] = {
      {"dump.bin",
       [](log_run *run, const char *in, const char *out) { return dump_parse_file(run, in, "", out); },
       -65544},
      {"lastword.bin",
       [](log_run *run, const char *in, const char *out) { return lastword_parse_file(run, in, "", out); },
       -65544},
      {"ap.bin",
       [](log_run *run, const char *in, const char *out) { return log_parse_ap_imu_files(run, in, "", out); },
       -65544},
      {"imu.bin",
       [](log_run *run, const char *in, const char *out) { return log_parse_ap_imu_files(run, in, "", out); },
       -65544},
      {"nandlog.bin",
       [](log_run *run, const char *in, const char *out) { return nandlog_parse_file(run, in, out, 255); },
       -65544},
      {"ap_index.gz",
       [](log_run *, const char *in, const char *) {
         log_index_header h;
         return log_read_index_header(nullptr, in, &h);
       },
       -65544},
      {"imu_index.gz",
       [](log_run *run, const char *in, const char *) { return log_prepare_index_files(run, in); },
       -65544},
      // The gzip reader's own code for a file it cannot open.
      {"x.gz", [](log_run *, const char *in, const char *out) { return log_gunzip_file(in, out); }, -65552},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = path(c.name);
    const std::string out_dir = path(std::string("out_") + c.name);
    ASSERT_EQ(mkdir(in.c_str(), 0700), 0);
    ASSERT_EQ(mkdir(out_dir.c_str(), 0700), 0);
    int r = 1;
    capture_stdout([&] { r = c.read(run_.get(), in.c_str(), (out_dir + "/res.txt").c_str()); });
    EXPECT_EQ(r, c.result);
    DIR *d = opendir(out_dir.c_str());
    ASSERT_NE(d, nullptr);
    while (dirent *e = readdir(d)) {
      EXPECT_EQ(e->d_name[0], '.') << e->d_name;
    }
    closedir(d);
  }
}

// An entry path of 767 characters: a directory of 511 (the most path=
// takes) and a name of 255.
TEST_F(DecodeCli, LongestEntryPathIsDecoded) {
  std::string dir = dir_of_length(in, 511);
  ASSERT_EQ(dir.size(), 511u);
  const std::string name = "lastword.bin." + std::string(242, 'x');
  ASSERT_EQ(name.size(), 255u);
  write_file(dir + "/" + name, logw::lastword_svc(5));
  run_result r = show_log(dir);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.find("[warning]"), std::string::npos) << r.out;
  EXPECT_NE(read_file(out + "/res-lastword.txt").find("max core num:5\n"), std::string::npos);
}

// Both sides of the limit, with the scan called on a directory one longer
// than the command would take.
TEST(LogDirPath, EntryPathsUpTo767Characters) {
  const std::string base = support::make_temp_dir();
  const std::string out = support::make_temp_dir();
  const std::string name = "lastword.bin." + std::string(242, 'x');
  struct Case {
    size_t dir_len;
    int result;
  };
  const Case cases[] = {{511, 0}, {512, -65555}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dir_len);
    std::string dir = dir_of_length(base + "/" + std::to_string(c.dir_len), c.dir_len);
    ASSERT_EQ(dir.size(), c.dir_len);
    write_file(dir + "/" + name, logw::lastword_svc(6));
    remove((out + "/res-lastword.txt").c_str());
    log_run run;
    int found = 0;
    int r = 1;
    const std::string out_file = out + "/res.txt";
    std::string so =
        capture_stdout([&] { r = log_parse_dir(&run, dir.c_str(), out_file.c_str(), &found); });
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(found, 1);
    const bool warned = so.find("[warning] parse file(" + name + ") failed\n") != std::string::npos;
    EXPECT_EQ(warned, c.result != 0) << so;
    const bool decoded = read_file(out + "/res-lastword.txt").find("max core num:6\n") != std::string::npos;
    EXPECT_EQ(decoded, c.result == 0);
  }
  support::remove_tree(base);
  support::remove_tree(out);
}

}  // namespace

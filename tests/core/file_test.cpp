// Output files and directories in a temporary directory: output names,
// modes under any umask, planted links and FIFOs replaced, directory paths.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/fs.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_file.h"
#include "cli/cli_types.h"
#include "lib/host.h"
#include "tests/support/capture.h"
#include "tests/support/run.h"

using support::capture_stdout;

namespace {

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/cli_file_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    old_umask_ = umask(022);
    umask(old_umask_);
  }
  void TearDown() override {
    umask(old_umask_);
    std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  std::string path(const std::string &name) const { return dir_ + "/" + name; }

  std::string dir_;
  mode_t old_umask_ = 022;
};

mode_t mode_of(const std::string &p) {
  struct stat st;
  if (lstat(p.c_str(), &st) != 0) return 07777;
  return st.st_mode & 07777;
}

std::string read_file(const std::string &p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_text(const std::string &p, const std::string &text, mode_t mode) {
  int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, text.data(), text.size()), (ssize_t)text.size());
  ASSERT_EQ(fchmod(fd, mode), 0);
  close(fd);
}

TEST_F(FileTest, OutputNamesFromUserPathPrefixAndKind) {
  struct {
    const char *prefix, *kind, *user, *want;
  } cases[] = {
      {"", "flash", "result.txt", "result-flash.txt"},
      {"", "ram", "result", "result-ram"},
      {"", "nand", ".hidden", ".hidden-nand"},  // a leading dot is no extension
      {"", "nand", ".hidden.txt", ".hidden-nand.txt"},
      {"", "k", "a.b.c", "a.b-k.c"},
      {"ras", "regdump", "file.txt", "rasfile-regdump.txt"},
      {nullptr, "lastword", "log.txt", "log-lastword.txt"},
      {"", "flash", "", "-flash"},
  };
  for (const auto &c : cases) {
    char out[FILE_OUT_NAME_SIZE];
    std::string user = path(c.user);
    ASSERT_EQ(file_make_name(c.prefix, c.kind, user.c_str(), out, sizeof(out)), 0) << c.user;
    EXPECT_EQ(std::string(out), path(c.want));
  }
  // No "/": the current directory.
  char out[FILE_OUT_NAME_SIZE];
  ASSERT_EQ(file_make_name("", "flash", "out", out, sizeof(out)), 0);
  EXPECT_STREQ(out, "out-flash");

  char p[FILE_OUT_NAME_SIZE];
  snprintf(p, sizeof(p), "%s/name.txt", dir_.c_str());
  ASSERT_EQ(file_prefix_name("pre_", p, sizeof(p)), 0);
  EXPECT_EQ(std::string(p), path("pre_name.txt"));
}

TEST_F(FileTest, OutputNameFailures) {
  char out[FILE_OUT_NAME_SIZE];
  int r = 0;
  std::string msg = capture_stdout(
      [&] { r = file_make_name("", "flash", "/no/such/dir/a.txt", out, sizeof(out)); });
  EXPECT_EQ(r, -65544);
  EXPECT_EQ(msg, "input dir(/no/such/dir/) is not exist\n");

  // A name part of 255 characters does not fit its 255 bytes.
  std::string longname = path(std::string(255, 'n'));
  EXPECT_EQ(file_make_name("", "k", longname.c_str(), out, sizeof(out)), -65555);
  EXPECT_EQ(file_make_name("", "k", path(std::string(254, 'n')).c_str(), out, sizeof(out)), 0);

  // A directory part of 512 characters does not fit.
  std::string cut = dir_;
  while (cut.size() < 450) {
    cut += "/" + std::string(60, 'd');
    ASSERT_EQ(mkdir(cut.c_str(), 0700), 0);
  }
  std::string deep = cut + "/" + std::string(60, 'e');
  ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
  ASSERT_GE(deep.size() + 1, 512u);
  EXPECT_EQ(file_make_name("", "k", (deep + "/x").c_str(), out, sizeof(out)), -65555);
  // Directory, name and kind together above 767 characters.
  std::string name(250, 'x');
  std::string kind(100, 'k');
  EXPECT_EQ(file_make_name("", kind.c_str(), (cut + "/" + name + ".txt").c_str(), out, sizeof(out)),
            -65558);
  EXPECT_EQ(file_make_name("", "kind", (cut + "/" + name + ".txt").c_str(), out, sizeof(out)), 0);
}

TEST_F(FileTest, OpenOutputsWithModesUnderAnyUmask) {
  for (mode_t mask : {000, 077}) {
    umask(mask);
    out_file_slot slots[3] = {{nullptr, "regdump", ""}, {nullptr, "sdsdump", ""},
                              {nullptr, "datadump", ""}};
    std::string base = "file" + std::to_string(mask);
    std::string user = path(base + ".txt");
    write_text(path("pre_ras" + base + "-sdsdump.txt"), "old text", 0666);
    int r = 1;
    std::string msg =
        capture_stdout([&] { r = file_open_outputs(AT_FDCWD, "ras", "pre_", user.c_str(), slots, 3); });
    ASSERT_EQ(r, 0);
    EXPECT_EQ(msg, "file(" + path("pre_ras" + base + "-sdsdump.txt") + ") will be overwritten!\n");
    const char *kinds[] = {"regdump", "sdsdump", "datadump"};
    std::string listing;
    for (int i = 0; i < 3; i++) {
      std::string want = path("pre_ras" + base + "-" + kinds[i] + ".txt");
      EXPECT_EQ(std::string(slots[i].file_name), want);
      ASSERT_NE(slots[i].fp, nullptr);
      fprintf(slots[i].fp, "%s\n", kinds[i]);
      listing += "out file" + std::to_string(i + 1) + ":" + want + "\n";
    }
    EXPECT_EQ(capture_stdout([&] { file_list_outputs(slots, 3); }), listing);
    EXPECT_EQ(file_close_all(slots, 3), 0);
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(slots[i].fp, nullptr);
      EXPECT_EQ(read_file(slots[i].file_name), std::string(kinds[i]) + "\n");  // old text gone
      EXPECT_EQ(mode_of(slots[i].file_name), 0640u) << "umask " << mask;
    }
    EXPECT_EQ(file_close_all(slots, 3), 0);  // nothing left open
  }
}

// Whatever was planted at an output's name (a link to another file, a link
// to nothing, a FIFO, a second name of another file) is replaced by a new
// file of the run, never written through: the other file keeps its text and
// mode, and nothing is made where a link points.
TEST_F(FileTest, PlantedNamesAreReplacedNotWrittenThrough) {
  std::string target = path("target");
  write_text(target, "keep me", 0600);
  struct Plant {
    const char *name;
    std::function<void(const std::string &)> make;
  };
  const Plant plants[] = {
      {"link", [&](const std::string &p) { ASSERT_EQ(symlink(target.c_str(), p.c_str()), 0); }},
      {"dangling", [&](const std::string &p) { ASSERT_EQ(symlink(path("absent").c_str(), p.c_str()), 0); }},
      {"fifo", [](const std::string &p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
      {"hard", [&](const std::string &p) { ASSERT_EQ(link(target.c_str(), p.c_str()), 0); }},
  };
  for (const Plant &plant : plants) {
    SCOPED_TRACE(plant.name);
    // Through the slots of a decoder and as a whole file.
    std::string user = path(std::string(plant.name) + ".txt");
    std::string slot_name = path(std::string(plant.name) + "-flash.txt");
    std::string whole = path(std::string(plant.name) + "-whole");
    plant.make(slot_name);
    plant.make(whole);
    out_file_slot slots[1] = {{nullptr, "flash", ""}};
    int r = 1;
    std::string msg = capture_stdout([&] { r = file_open_outputs(AT_FDCWD, "", "", user.c_str(), slots, 1); });
    ASSERT_EQ(r, 0);
    EXPECT_EQ(msg, "file(" + slot_name + ") will be overwritten!\n");
    fputs("new text", slots[0].fp);
    EXPECT_EQ(file_close_all(slots, 1), 0);
    EXPECT_EQ(file_write_all(whole.c_str(), "new text", 8), 0);
    for (const std::string &p : {slot_name, whole}) {
      struct stat st;
      ASSERT_EQ(lstat(p.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_nlink, 1u);
      EXPECT_EQ(mode_of(p), 0640u);
      EXPECT_EQ(read_file(p), "new text");
    }
    EXPECT_EQ(read_file(target), "keep me");
    EXPECT_EQ(mode_of(target), 0600u);
    EXPECT_NE(access(path("absent").c_str(), F_OK), 0);
  }

  // The whole-stream open of the index texts still refuses them.
  ASSERT_EQ(symlink(target.c_str(), path("s").c_str()), 0);
  ASSERT_EQ(link(target.c_str(), path("h").c_str()), 0);
  ASSERT_EQ(mkfifo(path("f").c_str(), 0600), 0);
  for (const char *name : {"s", "h", "f"}) {
    FILE *fp = nullptr;
    EXPECT_EQ(file_create_stream(path(name).c_str(), &fp), -65544) << name;
    EXPECT_EQ(fp, nullptr);
  }
  EXPECT_EQ(read_file(target), "keep me");
  // No temporary file is left beside the outputs.
  for (const char *name : {".link-flash.txt", ".hard-whole"}) {
    std::string cmd = "ls -a '" + dir_ + "' | grep -q '^" + name + "'";
    EXPECT_NE(system(cmd.c_str()), 0) << name;
  }
}

// A later name that fails opens no slot at all: every earlier output stays
// byte for byte and no file is made, whether the name is refused or too
// long once derived. Names stay set: the log decoder relies on it.
TEST_F(FileTest, LaterNameThatFailsMakesAndReplacesNothing) {
  write_text(path("ram-flash"), "earlier flash", 0640);
  ASSERT_EQ(mkdir(path("ram-ram").c_str(), 0700), 0);  // the second name is a directory
  out_file_slot slots[2] = {{nullptr, "flash", ""}, {nullptr, "ram", ""}};
  std::string user = path("ram");
  int r = 0;
  std::string msg = capture_stdout([&] { r = file_open_outputs(AT_FDCWD, "", "", user.c_str(), slots, 2); });
  EXPECT_EQ(r, -65544);
  EXPECT_EQ(msg, "The file(" + path("ram-ram") + ") cannot be put in place: Is a directory.\n");
  EXPECT_EQ(slots[0].fp, nullptr);
  EXPECT_EQ(slots[1].fp, nullptr);
  EXPECT_EQ(std::string(slots[0].file_name), path("ram-flash"));
  EXPECT_EQ(read_file(path("ram-flash")), "earlier flash");
  EXPECT_EQ(support::names_in(dir_), (std::vector<std::string>{"ram-flash", "ram-ram"}));

  // "x" + 243 a's + "-flash" is 250 bytes, + "-datadump" 253 and
  // "-longerkind" 255: past the name part, with the Part's -65555.
  const std::string base = "x" + std::string(243, 'a');
  write_text(path(base + "-flash"), "earlier long", 0640);
  out_file_slot three[3] = {{nullptr, "flash", ""}, {nullptr, "datadump", ""}, {nullptr, "longerkind", ""}};
  user = path(base);
  msg = capture_stdout([&] { r = file_open_outputs(AT_FDCWD, "", "", user.c_str(), three, 3); });
  EXPECT_EQ(r, -65555);
  EXPECT_EQ(msg, "The file(" + path(base + "-longerkind") + ") cannot be put in place: File name too long.\n");
  for (const out_file_slot &s : three) EXPECT_EQ(s.fp, nullptr);
  EXPECT_EQ(read_file(path(base + "-flash")), "earlier long");
  EXPECT_EQ(support::names_in(dir_).size(), 3u);
}

// Closing puts a text in place only when it was written whole: a slot whose
// writes failed (its descriptor swapped for /dev/full, or marked by a
// writer that bypasses the stream) keeps the earlier file and is named in
// one line, while the whole one replaces its file. Discarding puts nothing
// in place. No temporary file is left either way.
TEST_F(FileTest, OnlyATextWrittenWholeIsPutInPlace) {
  for (const char *name : {"o-flash", "o-ram"}) write_text(path(name), std::string("earlier ") + name, 0640);
  const std::string user = path("o");
  for (int how : {0, 1, 2}) {  // the stream fails, the writer marks it, discarded
    SCOPED_TRACE(how);
    out_file_slot slots[2] = {{nullptr, "flash", ""}, {nullptr, "ram", ""}};
    int r = 1;
    capture_stdout([&] { r = file_open_outputs(AT_FDCWD, "", "", user.c_str(), slots, 2); });
    ASSERT_EQ(r, 0);
    fputs("new flash", slots[0].fp);
    fputs("new ram", slots[1].fp);
    if (how == 2) {
      file_discard_all(slots, 2);
      EXPECT_EQ(slots[0].fp, nullptr);
      EXPECT_EQ(slots[1].fp, nullptr);
      EXPECT_EQ(read_file(path("o-flash")), "earlier o-flash");
      EXPECT_EQ(read_file(path("o-ram")), "earlier o-ram");
      continue;
    }
    if (how == 0) {
      int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
      ASSERT_GE(full, 0);
      ASSERT_GE(dup2(full, fileno(slots[0].fp)), 0);
      close(full);
      fflush(slots[0].fp);  // the text meets the full device
    } else {
      slots[0].write_failed = 1;
    }
    std::string msg = capture_stdout([&] { r = file_close_all(slots, 2); });
    EXPECT_EQ(r, -65555);
    EXPECT_EQ(msg, "The file(" + path("o-flash") + ") could not be written whole and was not put in place.\n");
    EXPECT_EQ(read_file(path("o-flash")), "earlier o-flash");
    EXPECT_EQ(read_file(path("o-ram")), "new ram");
    write_text(path("o-ram"), "earlier o-ram", 0640);
  }
  EXPECT_EQ(support::names_in(dir_), (std::vector<std::string>{"o-flash", "o-ram"}));
}

TEST_F(FileTest, MkdirPathCreatesEveryPartWith0750) {
  for (mode_t mask : {000, 077}) {
    umask(mask);
    std::string base = path("m" + std::to_string(mask));
    std::string p = base + "/a/b/c";
    ASSERT_EQ(file_mkdir_p(p.c_str()), 0);
    for (const std::string &d : {base, base + "/a", base + "/a/b", p}) {
      EXPECT_EQ(mode_of(d), 0750u) << d << " umask " << mask;
    }
    EXPECT_EQ(umask(mask), mask);  // the caller's mask is back
    // An existing path is left as it is.
    ASSERT_EQ(chmod(p.c_str(), 0700), 0);
    EXPECT_EQ(file_mkdir_p(p.c_str()), 0);
    EXPECT_EQ(mode_of(p), 0700u);
    EXPECT_EQ(file_mkdir_p((p + "/d/").c_str()), 0);  // trailing "/"
    EXPECT_EQ(mode_of(p + "/d"), 0750u);
  }
}

TEST_F(FileTest, MkdirPathRefusesWhatIsNotADirectory) {
  write_text(path("f"), "", 0600);
  ASSERT_EQ(symlink(path("f").c_str(), path("lf").c_str()), 0);
  ASSERT_EQ(symlink(dir_.c_str(), path("ld").c_str()), 0);
  struct {
    std::string p, msg;
    int want;
  } cases[] = {
      {path("f"), "mkdir(" + path("f") + ")  error\n", -1},
      {path("f/x"), "mkdir(" + path("f") + ")  error\n", -1},
      {path("lf"), "mkdir(" + path("lf") + ")  error\n", -1},
      {path("ld/sub"), "", 0},  // a link to a directory is a directory
      {"", "mkdir()  error\n", -1},  // nothing past the copy is walked
  };
  for (const auto &c : cases) {
    int r = 1;
    std::string msg = capture_stdout([&] { r = file_mkdir_p(c.p.c_str()); });
    EXPECT_EQ(r, c.want) << c.p;
    EXPECT_EQ(msg, c.msg) << c.p;
  }
  EXPECT_NE(file_mkdir_p(("/" + std::string(511, 'a')).c_str()), 0);  // 512 characters
  EXPECT_NE(file_mkdir_p(nullptr), 0);
}

TEST_F(FileTest, WriteAllGivesTheOutputMode) {
  for (mode_t mask : {000, 077}) {
    umask(mask);
    std::string p = path("w" + std::to_string(mask));
    ASSERT_EQ(file_write_all(p.c_str(), "abc", 3), 0);
    EXPECT_EQ(read_file(p), "abc");
    EXPECT_EQ(mode_of(p), 0640u);
    write_text(p, "longer old text", 0666);
    ASSERT_EQ(file_write_all(p.c_str(), "xy", 2), 0);
    EXPECT_EQ(read_file(p), "xy");
    EXPECT_EQ(mode_of(p), 0640u);
  }
  EXPECT_EQ(file_write_all(nullptr, "x", 1), -65555);
  EXPECT_EQ(file_write_all(path("z").c_str(), "x", 0), -65555);
  EXPECT_EQ(file_write_all(path("z").c_str(), nullptr, 1), -65555);
  EXPECT_EQ(file_write_all(path("no/such").c_str(), "x", 1), -65544);
}

TEST_F(FileTest, TemporaryFileIsWrittenThroughItsDescriptor) {
  char tmp[256];
  int fd = file_make_temp((dir_ + "/tmp_gz_XXXXXX").c_str(), tmp, sizeof(tmp));
  ASSERT_GE(fd, 0);
  EXPECT_EQ(std::string(tmp).rfind(path("tmp_gz_"), 0), 0u);
  EXPECT_EQ(strlen(tmp), path("tmp_gz_XXXXXX").size());
  // Someone swaps the name for a link: the data still lands in our file.
  std::string target = path("victim");
  write_text(target, "keep", 0600);
  ASSERT_EQ(rename(tmp, path("ours").c_str()), 0);
  ASSERT_EQ(symlink(target.c_str(), tmp), 0);
  ASSERT_EQ(file_write_fd(fd, "first, longer", 13), 0);
  ASSERT_EQ(file_write_fd(fd, "data", 4), 0);  // replaces, does not append
  close(fd);
  EXPECT_EQ(read_file(path("ours")), "data");
  EXPECT_EQ(read_file(target), "keep");
  EXPECT_EQ(file_write_fd(-1, "x", 1), -65555);

  // Fixed host paths go under the host's root.
  static const host_ops rooted = {dir_.c_str(), nullptr};
  ASSERT_EQ(file_mkdir_p(path("var/tmp").c_str()), 0);
  host_set(&rooted);
  fd = file_make_temp("/var/tmp/ap_index_XXXXXX", tmp, sizeof(tmp));
  host_set(nullptr);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(std::string(tmp).rfind(path("var/tmp/ap_index_"), 0), 0u);
  EXPECT_EQ(file_make_temp((dir_ + "/no_template").c_str(), tmp, sizeof(tmp)), -65555);
  EXPECT_EQ(file_make_temp("/var/tmp/x_XXXXXX", tmp, 8), -65555);
}

TEST(FileNames, ReplaceStrOnlyInTheFileName) {
  struct {
    const char *src, *search, *repl;
    int want;
    const char *out;
  } cases[] = {
      {"/d/x_ap.bin", "ap.bin", "imu.bin", 0, "/d/x_imu.bin"},
      {"/d/x_ap.bin", "ap.bin", "ap_index.gz", 0, "/d/x_ap_index.gz"},
      {"/d/imu_index.gz.1", "imu_index.gz", "ap_index.gz", 0, "/d/ap_index.gz"},
      {"/logs/ap.bin_old/x_ap.bin", "ap.bin", "imu.bin", 0, "/logs/ap.bin_old/x_imu.bin"},
      {"/logs/ap.bin/file", "ap.bin", "imu.bin", -1, nullptr},  // only in a directory
      {"ap.bin", "ap.bin", "imu.bin", 0, "imu.bin"},
      {"/d/x_ap.bin", "imu.bin", "ap.bin", -1, nullptr},
      {"/d/x_ap.bin", "", "ap.bin", -1, nullptr},
  };
  for (const auto &c : cases) {
    char out[64];
    EXPECT_EQ(util_replace_str(c.src, out, sizeof(out), c.search, c.repl), c.want) << c.src;
    if (c.out != nullptr) {
      EXPECT_STREQ(out, c.out);
    }
  }
  char small[12];
  EXPECT_NE(util_replace_str("/d/x_ap.bin", small, sizeof(small), "ap.bin", "imu.bin"), 0);
  EXPECT_NE(util_replace_str("/a/very/long/x_ap.bin", small, sizeof(small), "ap.bin", "i"), 0);
}

TEST(FileNames, PrefixBeforeAMatch) {
  char out[8];
  memset(out, 0, sizeof(out));
  EXPECT_EQ(file_get_prefix("lastword.bin", "x_lastword.bin", out, sizeof(out)), 0);
  EXPECT_STREQ(out, "x_");
  memset(out, 0, sizeof(out));
  EXPECT_EQ(file_get_prefix("ap.bin", "ap.bin", out, sizeof(out)), 0);
  EXPECT_STREQ(out, "");
  memset(out, 0, sizeof(out));
  EXPECT_EQ(file_get_prefix("ap.bin", "1234567ap.bin", out, sizeof(out)), 0);  // 7 = size - 1
  EXPECT_STREQ(out, "1234567");
  EXPECT_NE(file_get_prefix("ap.bin", "12345678ap.bin", out, sizeof(out)), 0);
  EXPECT_EQ(file_get_prefix("imu.bin", "x_ap.bin", out, sizeof(out)), -1);
  EXPECT_EQ(file_get_prefix("ap.bin", "x_ap.bin", nullptr, 8), -1);
  EXPECT_EQ(file_get_prefix("ap.bin", "x_ap.bin", out, 0), -1);
}

// The directory a run writes into, opened by its path: links of root's in
// root's directories are followed as the kernel would, relative paths start
// at the working directory, and what root's /tmp holds stays usable.
TEST_F(FileTest, RunDirectoryOpensWhereThePathLeads) {
  ASSERT_EQ(mkdir(path("real").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(path("real/sub").c_str(), 0700), 0);
  ASSERT_EQ(symlink("real", path("rel").c_str()), 0);
  ASSERT_EQ(symlink(path("real/sub").c_str(), path("abs").c_str()), 0);
  ASSERT_EQ(symlink("rel/sub", path("chain").c_str()), 0);
  ASSERT_EQ(symlink("loop", path("loop").c_str()), 0);
  write_text(path("plain"), "", 0600);
  struct Case {
    std::string given;
    int create;
    int result;
    std::string lands;  // the directory the descriptor is, when opened
  };
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  const Case cases[] = {
      {path("rel/sub"), 0, 0, path("real/sub")},
      {path("abs"), 0, 0, path("real/sub")},
      {path("chain/"), 0, 0, path("real/sub")},
      {"rel/sub/../sub/.", 0, 0, path("real/sub")},
      {"real//sub", 0, 0, path("real/sub")},
      {path("chain/made/twice"), 1, 0, path("real/sub/made/twice")},
      {"/tmp", 0, 0, "/tmp"},
      {path("loop/x"), 1, -65544, ""},
      {path("plain/x"), 1, -65544, ""},
      {path("missing"), 0, -65544, ""},
      {"", 1, -65544, ""},
      {"/" + std::string(511, 'a'), 1, -65558, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.given);
    int fd = -1;
    int r = 1;
    capture_stdout([&] { r = file_open_dir(c.given.c_str(), c.create, &fd); });
    EXPECT_EQ(r, c.result);
    if (r != 0) {
      EXPECT_EQ(fd, -1);
      continue;
    }
    struct stat got;
    struct stat want;
    ASSERT_EQ(fstat(fd, &got), 0);
    ASSERT_EQ(stat(c.lands.c_str(), &want), 0);
    EXPECT_EQ(got.st_ino, want.st_ino);
    EXPECT_EQ(got.st_dev, want.st_dev);
    close(fd);
  }
  EXPECT_EQ(mode_of(path("real/sub/made")), 0750u);
  ASSERT_EQ(chdir(cwd), 0);
}

// Every way a run's directory can fail prints exactly one line, and that
// line names the directory: the missing directory of an output path and a
// directory that cannot be made with their own lines, anything else with
// the system's reason.
TEST_F(FileTest, EveryDirectoryFailureNamesTheDirectory) {
  write_text(path("plain"), "", 0600);
  ASSERT_EQ(symlink("loop", path("loop").c_str()), 0);
  ASSERT_EQ(symlink(path("gone").c_str(), path("dangling").c_str()), 0);
  struct Case {
    std::string given;
    int create;
    std::string line;
  };
  const Case cases[] = {
      {path("no/such/dir/"), 0, "input dir(" + path("no/such/dir/") + ") is not exist\n"},
      {path("dangling/"), 0, "input dir(" + path("dangling/") + ") is not exist\n"},
      {path("plain/x/"), 0, "The directory(" + path("plain") + ") cannot be opened: Not a directory.\n"},
      {path("plain/x"), 1, "The directory(" + path("plain") + ") cannot be opened: Not a directory.\n"},
      {path("loop/x"), 1,
       "The directory(" + path("loop") + ") cannot be opened: Too many levels of symbolic links.\n"},
      {"/proc/corvex-no-such/made", 1, "mkdir(/proc/corvex-no-such)  error\n"},
      {"", 1, "mkdir()  error\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.given);
    int fd = -1;
    int r = 1;
    std::string msg = capture_stdout([&] { r = file_open_dir(c.given.c_str(), c.create, &fd); });
    EXPECT_EQ(r, -65544);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(msg, c.line);
  }
  // The directory part of an output path, as show log out_file= names it.
  int fd = -1;
  std::string msg = capture_stdout([&] { EXPECT_EQ(file_open_dir_of(path("none/a.txt").c_str(), &fd), -65544); });
  EXPECT_EQ(msg, "input dir(" + path("none/") + ") is not exist\n");
}

// A link on the way with a second name: that name may lie in a directory
// anyone can change, so the link is refused like one another user owns.
TEST_F(FileTest, LinkWithASecondNameIsRefused) {
  ASSERT_EQ(mkdir(path("real").c_str(), 0700), 0);
  ASSERT_EQ(symlink(path("real").c_str(), path("l").c_str()), 0);
  int fd = -1;
  capture_stdout([&] { EXPECT_EQ(file_open_dir(path("l").c_str(), 0, &fd), 0); });
  close(fd);
  ASSERT_EQ(link(path("l").c_str(), path("second").c_str()), 0);  // the link itself, not its target
  for (const char *name : {"l", "second"}) {
    std::string msg = capture_stdout([&] { EXPECT_EQ(file_open_dir(path(name).c_str(), 1, &fd), -65544) << name; });
    EXPECT_EQ(msg, "The link(" + path(name) + ") can be changed by another user, refused.\n");
  }
}

// A temporary output has no name in its directory until it is whole: a run
// killed while writing it leaves nothing. Named, it is renamed over the
// planted name.
TEST_F(FileTest, TemporaryOutputIsUnnamedUntilItIsWhole) {
  int dir = open(dir_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  write_text(path("out.txt"), "planted", 0666);
  char tmp[FILE_TMP_NAME_SIZE];
  int fd = file_make_temp_at(dir, "out.txt", tmp, sizeof(tmp));
  ASSERT_GE(fd, 0);
  EXPECT_STREQ(tmp, "") << "named at once";
  ASSERT_EQ(write(fd, "text", 4), 4);
  EXPECT_EQ(support::names_in(dir_), std::vector<std::string>{"out.txt"});
  struct stat st;
  ASSERT_EQ(fstat(fd, &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(file_name_temp(dir, fd, "out.txt", tmp, sizeof(tmp)), 0);
  EXPECT_EQ(std::string(tmp).rfind(".out.txt.", 0), 0u) << tmp;
  EXPECT_EQ(read_file(path(tmp)), "text");
  close(fd);
  ASSERT_EQ(file_commit_temp(dir, tmp, "out.txt"), 0);
  EXPECT_EQ(read_file(path("out.txt")), "text");
  EXPECT_EQ(support::names_in(dir_), std::vector<std::string>{"out.txt"});
  close(dir);

  // A whole file written by path goes the same way.
  ASSERT_EQ(file_write_all(path("whole.bin").c_str(), "abc", 3), 0);
  EXPECT_EQ(support::names_in(dir_), (std::vector<std::string>{"out.txt", "whole.bin"}));
}

// Hidden temporary names fit NAME_MAX whatever the name: a name of 255
// bytes, the longest a file system takes, is named and put in place.
TEST_F(FileTest, LongestNameGetsATemporaryNameThatFits) {
  int dir = open(dir_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir, 0);
  for (size_t len : {size_t{246}, size_t{247}, size_t{248}, size_t{255}}) {
    SCOPED_TRACE(len);
    const std::string name(len, 'n');
    char tmp[FILE_TMP_NAME_SIZE];
    int fd = file_make_temp_at(dir, name.c_str(), tmp, sizeof(tmp));
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "text", 4), 4);
    ASSERT_EQ(file_name_temp(dir, fd, name.c_str(), tmp, sizeof(tmp)), 0);
    close(fd);
    EXPECT_LE(strlen(tmp), static_cast<size_t>(NAME_MAX)) << tmp;
    EXPECT_EQ(std::string(tmp).rfind("." + name.substr(0, 247) + ".", 0), 0u) << tmp;
    ASSERT_EQ(file_commit_temp(dir, tmp, name.c_str()), 0);
    EXPECT_EQ(read_file(path(name)), "text");
    // As a whole file, named by its path: the fallback's own names.
    const std::string other = std::string(len - 1, 'w') + "x";
    EXPECT_EQ(file_write_all(path(other).c_str(), "abc", 3), 0);
    EXPECT_EQ(read_file(path(other)), "abc");
  }
  close(dir);
  for (const std::string &name : support::names_in(dir_)) EXPECT_NE(name[0], '.') << name;
}

// What a rename cannot replace is found when the output is opened, before
// anything is written into it: a directory, a mount point, an immutable or
// append-only file, an append-only directory, a name too long. What it
// can replace passes.
TEST_F(FileTest, NameThatCannotBePutInPlaceIsRefusedAtTheOpen) {
  write_text(path("target"), "keep me", 0600);
  struct Case {
    const char *what;
    std::string name;  // slot name: outer prefix + user path's name + "-flash.txt"
    int why;
    std::function<bool()> make;  // false: not possible here
    std::function<void()> undo;
  };
  const Case cases[] = {
      {"directory", "d-flash.txt", EISDIR, [&] { return mkdir(path("d-flash.txt").c_str(), 0700) == 0; }, [] {}},
      {"mount point", "m-flash.txt", EBUSY,
       [&] {
         write_text(path("m-flash.txt"), "", 0600);
         return mount(path("target").c_str(), path("m-flash.txt").c_str(), nullptr, MS_BIND, nullptr) == 0;
       },
       [&] { umount2(path("m-flash.txt").c_str(), MNT_DETACH); }},
      {"immutable file", "i-flash.txt", EPERM,
       [&] {
         write_text(path("i-flash.txt"), "", 0600);
         return support::set_inode_flag(path("i-flash.txt"), FS_IMMUTABLE_FL);
       },
       [&] { support::set_inode_flag(path("i-flash.txt"), FS_IMMUTABLE_FL, false); }},
      {"append-only file", "a-flash.txt", EPERM,
       [&] {
         write_text(path("a-flash.txt"), "", 0600);
         return support::set_inode_flag(path("a-flash.txt"), FS_APPEND_FL);
       },
       [&] { support::set_inode_flag(path("a-flash.txt"), FS_APPEND_FL, false); }},
      // Only an outer prefix takes a name past what its split allows.
      {"name too long", "pp" + std::string(244, 'l') + "-flash.txt", ENAMETOOLONG, [] { return true; }, [] {}},
      {"regular file", "r-flash.txt", 0, [&] { write_text(path("r-flash.txt"), "old", 0600); return true; }, [] {}},
      {"link", "s-flash.txt", 0, [&] { return symlink(path("target").c_str(), path("s-flash.txt").c_str()) == 0; },
       [] {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.make()) {
      std::cout << "[ skipped ] " << c.what << ": cannot be made here\n";
      continue;
    }
    EXPECT_EQ(file_check_target(AT_FDCWD, path(c.name).c_str(), nullptr), c.why);
    const std::string outer = c.name.rfind("pp", 0) == 0 ? "pp" : "";
    const std::string user =
        path(c.name.substr(outer.size(), c.name.size() - outer.size() - strlen("-flash.txt")) + ".txt");
    out_file_slot slots[1] = {{nullptr, "flash", ""}};
    int r = 1;
    std::string msg =
        capture_stdout([&] { r = file_open_outputs(AT_FDCWD, "", outer.c_str(), user.c_str(), slots, 1); });
    if (c.why != 0) {
      EXPECT_EQ(r, -65544);
      EXPECT_EQ(slots[0].fp, nullptr);
      EXPECT_EQ(msg, "The file(" + path(c.name) + ") cannot be put in place: " + strerror(c.why) + ".\n");
      EXPECT_EQ(file_write_all(path(c.name).c_str(), "x", 1), -65544);
    } else {
      EXPECT_EQ(r, 0) << msg;
      EXPECT_EQ(file_close_all(slots, 1), 0);
    }
    c.undo();
  }
  EXPECT_EQ(read_file(path("target")), "keep me");
  for (const std::string &name : support::names_in(dir_)) EXPECT_NE(name[0], '.') << "left: " << name;

  // A sticky directory keeps another user's file from the run's user
  // (uid 65534 here, played by a child) unless it owns the directory.
  if (geteuid() == 0) {
    ASSERT_EQ(chmod(dir_.c_str(), 0711), 0);
    ASSERT_EQ(mkdir(path("sticky").c_str(), 0700), 0);
    ASSERT_EQ(chmod(path("sticky").c_str(), 01777), 0);
    write_text(path("sticky/theirs"), "", 0644);
    ASSERT_EQ(chown(path("sticky/theirs").c_str(), 1, 1), 0);
    write_text(path("sticky/mine"), "", 0644);
    ASSERT_EQ(chown(path("sticky/mine").c_str(), 65534, 65534), 0);
    pid_t child = fork();
    if (child == 0) {
      if (setresuid(65534, 65534, 65534) != 0) _exit(2);
      const bool ok = file_check_target(AT_FDCWD, path("sticky/theirs").c_str(), nullptr) == EPERM &&
                      file_check_target(AT_FDCWD, path("sticky/mine").c_str(), nullptr) == 0 &&
                      file_check_target(AT_FDCWD, path("sticky/new").c_str(), nullptr) == 0;
      _exit(ok ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Root replaces it.
    EXPECT_EQ(file_check_target(AT_FDCWD, path("sticky/theirs").c_str(), nullptr), 0);
  }

  // An append-only directory lets nothing be renamed in it: even a new
  // name is refused.
  ASSERT_EQ(mkdir(path("ao").c_str(), 0700), 0);
  if (support::set_inode_flag(path("ao"), FS_APPEND_FL)) {
    EXPECT_EQ(file_check_target(AT_FDCWD, path("ao/new.txt").c_str(), nullptr), EPERM);
    int dir = open(path("ao").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(file_check_target(dir, "new.txt", nullptr), EPERM);
    close(dir);
    support::set_inode_flag(path("ao"), FS_APPEND_FL, false);
  }
}

TEST_F(FileTest, PathParameterIsCreatedAsADirectory) {
  std::string value;
  cli_param row = {};
  row.name = "path";
  cli_param other = {};
  other.name = "type";
  other.next = &row;
  cli_minor_node node = {};
  node.params = &other;
  node.param_num = 2;

  char *got = nullptr;
  int fd = -1;
  value = path("new/dir");
  row.value = value.data();
  EXPECT_EQ(file_get_path_param(&got, &node, &fd), 0);
  EXPECT_EQ(got, row.value);
  EXPECT_EQ(mode_of(value), 0750u);
  // The descriptor is the directory made.
  struct stat by_fd;
  struct stat by_name;
  ASSERT_GE(fd, 0);
  ASSERT_EQ(fstat(fd, &by_fd), 0);
  ASSERT_EQ(stat(value.c_str(), &by_name), 0);
  EXPECT_EQ(by_fd.st_ino, by_name.st_ino);
  close(fd);

  value = "/" + std::string(511, 'p');
  row.value = value.data();
  got = nullptr;
  EXPECT_EQ(file_get_path_param(&got, &node, &fd), -65558);
  EXPECT_EQ(got, row.value);  // handed back all the same
  value.pop_back();
  row.value = value.data();
  capture_stdout([&] { EXPECT_EQ(file_get_path_param(&got, &node, &fd), -65544); });

  write_text(path("file"), "", 0600);
  value = path("file");
  row.value = value.data();
  capture_stdout([&] { EXPECT_EQ(file_get_path_param(&got, &node, &fd), -65544); });

  row.value = nullptr;
  EXPECT_EQ(file_get_path_param(&got, &node, &fd), -65555);
  node.param_num = 1;  // the path row is not among the command's rows
  row.value = value.data();
  EXPECT_EQ(file_get_path_param(&got, &node, &fd), -65555);
}

}  // namespace

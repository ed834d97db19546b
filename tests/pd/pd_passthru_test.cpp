// cx:ex:sx passthru scsi end to end through corvexcli-sim: the read, write
// and no-data forms, the request the controller received, the output file
// rules and the sense area of a failure.
#include <json-c/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/fw_image_writer.h"
#include "tests/support/support.h"

namespace {

using support::entry;
using support::run_result;

constexpr int64_t kScsi = 0x51e;

// What the simulator journaled of the last pass-through: returned bytes.
int64_t last_resid(const std::string &root) {
  std::vector<std::string> lines = support::split_lines(support::read_file(root + "/journal.jsonl"));
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    json_object *e = support::parse_json(*it);
    if (e == nullptr) continue;
    int64_t code = json_object_get_int64(support::member(e, "code"));
    json_object *r = support::member(e, "din_resid");
    int64_t v = r != nullptr ? json_object_get_int64(r) : 0;
    json_object_put(e);
    if (code == kScsi) return v;
  }
  return -1;
}

class PdPassthru : public support::SimHost {
 protected:
  std::string out_path() const { return root + "/out.bin"; }
  run_result pt(const std::vector<std::string> &words) {
    std::vector<std::string> w = {"c0:e1:s0", "passthru", "scsi"};
    w.insert(w.end(), words.begin(), words.end());
    return cli(w);
  }
};

// INQUIRY read into a new file, then appended again; only the bytes the
// drive returned reach the file.
TEST_F(PdPassthru, ReadAppendsTheReturnedBytesToTheFile) {
  clear_journal();
  run_result r = pt({"type=READ", "cdblen=6", "cdb=0X12,0X00,0X00,0X00,0X60,0X00", "data_len=512",
                     "file=" + out_path()});
  EXPECT_EQ(r.status, 0) << r.out;
  support::expect_golden("passthru_ok.txt", r.out);
  entry e = last_request();
  EXPECT_EQ(e.code, kScsi);
  EXPECT_EQ(e.kind, 0xC2);
  EXPECT_EQ(e.cdb, "120000006000");
  EXPECT_EQ(e.data_len, 512);
  EXPECT_EQ(e.sense_len, 96);
  EXPECT_EQ(e.timeout, 180000);
  const int64_t got = 512 - last_resid(root);
  ASSERT_GT(got, 0);
  ASSERT_LT(got, 512);
  std::string first = support::read_file(out_path());
  EXPECT_EQ(static_cast<int64_t>(first.size()), got);
  EXPECT_EQ(first.find('\xa5'), std::string::npos) << "bytes the drive did not write";
  struct stat st;
  ASSERT_EQ(stat(out_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // A second run appends.
  EXPECT_EQ(pt({"type=read", "cdblen=6", "cdb=0x12,0x00,0x00,0x00,0x60,0x00", "data_len=512",
                "file=" + out_path()})
                .status,
            0);
  EXPECT_EQ(support::read_file(out_path()), first + first);
}

// A failed read writes no file and prints the drive's sense data; a link
// in place of the file is not followed.
TEST_F(PdPassthru, FailedReadLeavesNoFileAndShowsTheSense) {
  run_result r = pt({"type=read", "cdblen=10", "cdb=0xff,0x00", "data_len=64", "file=" + out_path()});
  EXPECT_EQ(r.status, 2) << r.out;
  support::expect_golden("passthru_check_condition.txt", r.out);
  EXPECT_NE(access(out_path().c_str(), F_OK), 0);

  std::string target = root + "/victim.txt";
  support::write_file(target, "keep");
  ASSERT_EQ(symlink(target.c_str(), out_path().c_str()), 0);
  r = pt({"type=read", "cdblen=6", "cdb=0x12,0x00,0x00,0x00,0x24,0x00", "data_len=36", "file=" + out_path()});
  EXPECT_EQ(r.status, support::exit_of(CLI_ERR_OPEN));
  EXPECT_EQ(support::read_file(target), "keep");
}

// The output of a read is opened before anything is sent: a path that
// cannot take the data gets -65544 and the sense area of zeros, and the
// drive never runs the command. Nothing is made or changed on the way.
TEST_F(PdPassthru, UnwritableFileIsRefusedBeforeTheReadIsSent) {
  const std::string victim = root + "/victim.txt";
  support::write_file(victim, "keep");
  ASSERT_EQ(mkdir((root + "/adir").c_str(), 0750), 0);
  ASSERT_EQ(symlink(victim.c_str(), (root + "/to-file").c_str()), 0);
  ASSERT_EQ(symlink((root + "/made-through-link").c_str(), (root + "/dangling").c_str()), 0);
  ASSERT_EQ(link(victim.c_str(), (root + "/hard").c_str()), 0);
  struct {
    const char *name;
    std::string path;
  } cases[] = {
      {"missing directory", root + "/no/such/dir/out.bin"},
      {"a directory", root + "/adir"},
      {"link to an existing regular file", root + "/to-file"},
      {"link to a missing file", root + "/dangling"},
      {"second name of another file", root + "/hard"},
  };
  std::string zeros;
  for (int i = 0; i < 32; ++i) zeros += "00 ";
  for (const auto &c : cases) {
    clear_journal();
    run_result r = pt({"type=read", "cdblen=6", "cdb=0x12,0x00,0x00,0x00,0x24,0x00", "data_len=36", "file=" + c.path});
    EXPECT_EQ(r.status, support::exit_of(CLI_ERR_OPEN)) << c.name << r.out;
    EXPECT_TRUE(requests(kScsi).empty()) << c.name << ": the drive ran the read";
    EXPECT_NE(r.out.find("Sense Date Len 96\nSense[ 0-31]: " + zeros + "\nSense[32-63]: " + zeros +
                         "\nSense[64-95]: " + zeros + "\n"),
              std::string::npos)
        << c.name << r.out;
    EXPECT_EQ(support::read_file(victim), "keep") << c.name;
  }
  EXPECT_NE(access((root + "/made-through-link").c_str(), F_OK), 0);
  EXPECT_NE(access((root + "/no").c_str(), F_OK), 0);
}

// A read that the drive or the transport fails: a file this run made is
// gone again, an existing file keeps its bytes.
TEST_F(PdPassthru, FailedReadRemovesTheFileItMadeAndLeavesAnExistingOne) {
  struct {
    const char *name;
    std::vector<std::string> fault;  // none: the drive refuses the opcode
    int status;
  } failures[] = {
      {"check condition", {}, 2},
      {"timed out", {"0x51e", "errno=ETIMEDOUT", "once"}, support::exit_of(RES_ETIME)},
  };
  for (const auto &f : failures) {
    for (bool existing : {false, true}) {
      clear_faults();
      if (!f.fault.empty()) sim("fault", f.fault);
      unlink(out_path().c_str());
      if (existing) support::write_file(out_path(), "before");
      clear_journal();
      const std::string cdb = f.fault.empty() ? "cdb=0xff,0x00" : "cdb=0x12,0x00,0x00,0x00,0x24,0x00";
      run_result r = pt({"type=read", "cdblen=10", cdb, "data_len=64", "file=" + out_path()});
      EXPECT_EQ(r.status, f.status) << f.name << r.out;
      EXPECT_EQ(requests(kScsi).size(), 1u) << f.name;
      EXPECT_NE(r.out.find("Sense Date Len 96\n"), std::string::npos) << f.name;
      if (existing) {
        EXPECT_EQ(support::read_file(out_path()), "before") << f.name;
      } else {
        EXPECT_NE(access(out_path().c_str(), F_OK), 0) << f.name << ": a new file was left";
      }
    }
  }
  // A successful read into the existing file appends after its bytes.
  clear_faults();
  support::write_file(out_path(), "before");
  EXPECT_EQ(pt({"type=read", "cdblen=6", "cdb=0x12,0x00,0x00,0x00,0x24,0x00", "data_len=36", "file=" + out_path()})
                .status,
            0);
  std::string now = support::read_file(out_path());
  EXPECT_EQ(now.substr(0, 6), "before");
  EXPECT_EQ(now.size(), 6u + 36u);
}

// A read whose append falls short (under a file-size limit here, as on a
// full file system) cuts the file back to its earlier length: an existing
// file gets the returned bytes whole or nothing, and a retry appends them
// right after its old end.
TEST_F(PdPassthru, ShortAppendIsCutBackToTheEarlierLength) {
  const std::string before(8100, 'b');
  support::write_file(out_path(), before);
  const std::vector<std::string> words = {"c0:e1:s0",      "passthru",      "scsi", "type=read", "cdblen=6",
                                          "cdb=0x12,0x00,0x00,0x00,0x60,0x00", "data_len=512",
                                          "file=" + out_path()};
  run_result r = cli_under("prlimit --fsize=8192", words);
  EXPECT_EQ(r.status, support::exit_of(-65555)) << r.out;
  EXPECT_NE(r.out.find("Sense Date Len 96\n"), std::string::npos) << r.out;
  EXPECT_EQ(support::read_file(out_path()), before);
  r = cli(words);
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string now = support::read_file(out_path());
  EXPECT_EQ(now.size(), before.size() + 96);
  EXPECT_EQ(now.substr(0, before.size()), before);
}

// WRITE BUFFER with the first data_len bytes of a file; TEST UNIT READY
// without data.
TEST_F(PdPassthru, WriteSendsTheFilesFirstBytesAndSetSendsNone) {
  fwimg::bytes data = fwimg::pattern(2000, 5);
  fwimg::write_file(root + "/in.bin", data);
  clear_journal();
  run_result r = pt({"type=write", "cdblen=10", "cdb=0x3b,0x0e,0x00,0x00,0x00,0x00,0x00,0x03,0xe8,0x00",
                     "data_len=1000", "file=" + root + "/in.bin"});
  EXPECT_EQ(r.status, 0) << r.out;
  entry e = last_request();
  EXPECT_EQ(e.kind, 0xC1);
  EXPECT_EQ(e.data_len, 1000);
  EXPECT_EQ(support::read_file(root + "/drive_fw/c0/e1-s0.bin"), std::string(data.begin(), data.begin() + 1000));

  clear_journal();
  r = pt({"type=set", "cdblen=6", "cdb=0x00"});
  EXPECT_EQ(r.status, 0);
  support::expect_golden("passthru_ok.txt", r.out);
  e = last_request();
  EXPECT_EQ(e.kind, 0xC0);
  EXPECT_EQ(e.cdb, "000000000000") << "unlisted CDB bytes are 0";
  EXPECT_EQ(e.data_len, 0);
}

// Refusals: what is sent (nothing for the parameter checks) and whether the
// sense area of zeros is printed.
TEST_F(PdPassthru, RefusedParameters) {
  fwimg::write_file(root + "/short.bin", fwimg::pattern(10, 1));
  struct {
    std::vector<std::string> words;
    int code;
    bool sense;
  } cases[] = {
      {{"type=read", "cdblen=8", "cdb=0x12"}, CLI_ERR_PARAM_MISMATCH, false},
      {{"type=read", "cdblen=6", "cdb=0x12,0x00,0x00,0x00,0x00,0x00,0x00"}, CLI_ERR_PARAM_MISMATCH, false},
      {{"type=read", "cdblen=6", "cdb=12,0x00"}, CLI_ERR_PARAM_MISMATCH, false},
      {{"type=read", "cdblen=6", "cdb=0x12", "data_len=65536"}, CLI_ERR_OUT_OF_RANGE, false},
      {{"type=copy", "cdblen=6", "cdb=0x12"}, CLI_ERR_PARAM_MISMATCH, false},
      {{"type=read", "cdblen=6", "cdb=0x12", "data_len=36"}, CLI_ERR_PARAM_MISSING, true},
      {{"type=write", "cdblen=6", "cdb=0x12", "file=/tmp/x"}, CLI_ERR_PARAM_MISMATCH, true},
      {{"type=write", "cdblen=10", "cdb=0x3b", "data_len=11"}, CLI_ERR_PARAM_MISSING, true},
      {{"type=write", "cdblen=6", "cdb=0x3b", "data_len=20", "file=SHORT"}, CLI_ERR_FILE_TOO_SMALL, true},
      {{"type=write", "cdblen=6", "cdb=0x3b", "data_len=20", "file=/no/such/file"}, CLI_ERR_OPEN, true},
      {{"type=read", "cdblen=6", "cdb=0x12", "data_len=36", "file=/" + std::string(766, 'y')}, CLI_ERR_TOO_LONG,
       false},
  };
  for (auto &c : cases) {
    for (std::string &w : c.words) {
      if (w == "file=SHORT") w = "file=" + root + "/short.bin";
    }
    clear_journal();
    run_result r = pt(c.words);
    EXPECT_EQ(r.status, support::exit_of(c.code)) << c.words[0] << " " << c.words[1] << " " << c.words[2] << r.out;
    EXPECT_TRUE(requests(kScsi).empty());
    bool shown = r.out.find("Sense Date Len 96\n") != std::string::npos;
    EXPECT_EQ(shown, c.sense) << c.words[2];
    if (c.sense) {
      std::string zeros;
      for (int i = 0; i < 32; ++i) zeros += "00 ";
      EXPECT_NE(r.out.find("Sense[ 0-31]: " + zeros + "\nSense[32-63]: " + zeros + "\nSense[64-95]: " + zeros + "\n"),
                std::string::npos)
          << r.out;
    }
  }
  run_result r = pt({"type=write", "cdblen=6", "cdb=0x3b", "data_len=20", "file=" + root + "/short.bin"});
  support::expect_golden("passthru_short_file.txt", r.out);
}

// A write input that is not a regular file is refused at once, before the
// buffer is filled: -65544, the sense area of zeros, nothing sent. A FIFO
// would block the open for good (the run ignores SIGTERM), so the run has a
// time limit.
TEST_F(PdPassthru, WriteInputThatIsNoRegularFileIsRefusedAtOnce) {
  const std::string fifo = root + "/in.fifo";
  const std::string dir = root + "/in.dir";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  std::string zeros;
  for (int i = 0; i < 32; ++i) zeros += "00 ";
  for (const std::string &path : {fifo, dir}) {
    clear_journal();
    run_result r = cli_within({"c0:e1:s0", "passthru", "scsi", "type=write", "cdblen=10", "cdb=0x3b,0x0e",
                               "data_len=20", "file=" + path},
                              10000);
    EXPECT_EQ(r.status, support::exit_of(CLI_ERR_OPEN)) << path << r.out;
    EXPECT_TRUE(requests(kScsi).empty()) << path;
    EXPECT_NE(r.out.find("Sense Date Len 96\nSense[ 0-31]: " + zeros + "\nSense[32-63]: " + zeros +
                         "\nSense[64-95]: " + zeros + "\n"),
              std::string::npos)
        << path << r.out;
  }
}

// The read output goes only where nobody but root and the run's user can
// change things: another user's planted file, a directory they own and
// their link on the path are refused (65534 plays the user) before the
// drive runs anything, and nothing is written or made there. Root's own
// directory works, and a second read appends.
TEST_F(PdPassthru, ReadOutputWhereAnotherUserCouldChangeItIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "playing another user needs root";
  constexpr uid_t OTHER = 65534;
  const std::string base = root + "/places";
  ASSERT_EQ(mkdir(base.c_str(), 0755), 0);
  auto made = [&](const std::string &name, uid_t uid, mode_t mode) {
    const std::string d = base + "/" + name;
    EXPECT_EQ(mkdir(d.c_str(), 0700), 0) << d;
    EXPECT_EQ(chown(d.c_str(), uid, uid), 0);
    EXPECT_EQ(chmod(d.c_str(), mode), 0);
    return d;
  };
  const std::string sticky = made("sticky", 0, 01777);
  const std::string secret = made("secret", 0, 0700);
  const std::string theirs = made("theirs", OTHER, 0755);
  const std::string planted = sticky + "/planted.bin";
  support::write_file(planted, "");
  ASSERT_EQ(chown(planted.c_str(), OTHER, OTHER), 0);
  ASSERT_EQ(chmod(planted.c_str(), 0666), 0);
  const std::string link = sticky + "/l";
  ASSERT_EQ(symlink(secret.c_str(), link.c_str()), 0);
  ASSERT_EQ(lchown(link.c_str(), OTHER, OTHER), 0);
  support::write_file(secret + "/old.bin", "root's");
  const std::string inquiry36 = "cdb=0x12,0x00,0x00,0x00,0x24,0x00";
  struct Case {
    const char *what;
    std::string file;
    std::string line;
  } cases[] = {
      {"the user's file in a sticky directory", planted, "The file(" + planted + ") belongs to another user, refused.\n"},
      {"a new file in the user's directory", theirs + "/new.bin",
       "The directory(" + theirs + ") belongs to another user, refused.\n"},
      {"an existing file through the user's link", link + "/old.bin",
       "The link(" + link + ") can be changed by another user, refused.\n"},
      {"a new file through the user's link", link + "/new.bin",
       "The link(" + link + ") can be changed by another user, refused.\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    clear_journal();
    run_result r = pt({"type=read", "cdblen=6", inquiry36, "data_len=36", "file=" + c.file});
    EXPECT_EQ(r.status, support::exit_of(CLI_ERR_OPEN)) << r.out;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Sense Date Len 96\n"), std::string::npos) << r.out;
    EXPECT_TRUE(requests(kScsi).empty()) << "the drive ran the read";
  }
  EXPECT_EQ(support::read_file(planted), "");
  EXPECT_EQ(support::names_in(theirs), std::vector<std::string>{});
  EXPECT_EQ(support::names_in(secret), std::vector<std::string>{"old.bin"});
  EXPECT_EQ(support::read_file(secret + "/old.bin"), "root's");

  // Root's own directories: made 0640, appended to by the second read.
  for (const std::string &d : {secret, sticky}) {
    const std::string out = d + "/inquiry.bin";
    for (int i = 0; i < 2; ++i) {
      run_result r = pt({"type=read", "cdblen=6", inquiry36, "data_len=36", "file=" + out});
      EXPECT_EQ(r.status, 0) << d << r.out;
    }
    EXPECT_EQ(support::read_file(out).size(), 72u) << d;
    struct stat st;
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, 0u);
  }
}

// In JSON mode a failing pass-through keeps standard output one document:
// the sense area goes to standard error with the notices, for the drive's
// own failure, an output that cannot be opened and every controller fault
// on a read or a command without data. Text mode keeps it on standard output.
TEST_F(PdPassthru, FailureInJsonModeKeepsOneDocumentOnStandardOutput) {
  const std::string check = "cdb=0xff,0x00,0x00,0x00,0x00,0x00";
  const std::string inquiry = "cdb=0x12,0x00,0x00,0x00,0x24,0x00";
  const std::string file = "file=" + out_path();
  struct Case {
    std::string what;
    std::vector<std::string> words;
    std::vector<std::string> fault;  // none: no fault
    int code;
  };
  std::vector<Case> cases = {
      {"check condition of a set", {"type=set", "cdblen=6", check}, {}, 2},
      {"check condition of a read", {"type=read", "cdblen=6", check, "data_len=36", file}, {}, 2},
      {"read into a missing directory", {"type=read", "cdblen=6", inquiry, "data_len=36", "file=/no/such/dir/o.bin"},
       {}, CLI_ERR_OPEN},
  };
  const struct {
    const char *fault;
    int code;
  } faults[] = {
      {"errno=ETIMEDOUT", RES_ETIME}, {"errno=ETIME", -62},     {"errno=EBUSY", -16},  {"errno=ENOMEM", -12},
      {"errno=EIO", -5},              {"errno=EFAULT", -14},    {"errno=EINVAL", -22}, {"errno=ENODEV", -19},
      {"status=0x700", 0x700},        {"status=0xffff", 0xffff}, {"status=0x2c0", 0x2c0}, {"status=1", 1},
  };
  for (const auto &f : faults) {
    cases.push_back({std::string("read, ") + f.fault, {"type=read", "cdblen=6", inquiry, "data_len=36", file},
                     {"0x51e", f.fault, "once"}, f.code});
    cases.push_back({std::string("set, ") + f.fault, {"type=set", "cdblen=6", "cdb=0x00"}, {"0x51e", f.fault, "once"},
                     f.code});
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    clear_faults();
    if (!c.fault.empty()) sim("fault", c.fault);
    std::vector<std::string> words = {"c0:e1:s0", "passthru", "scsi"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    words.push_back("j");
    run_result r = cli(words);
    EXPECT_EQ(r.status, support::exit_of(c.code)) << r.out << r.err;
    support::json_doc doc(r.out);
    EXPECT_EQ(doc.code(), c.code);
    EXPECT_EQ(r.out.find("Sense"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("Sense Date Len 96\nSense[ 0-31]: "), std::string::npos) << r.err;
    unlink(out_path().c_str());
  }
  // Text mode: the sense area stays on standard output.
  clear_faults();
  run_result r = pt({"type=set", "cdblen=6", check});
  EXPECT_NE(r.out.find("Sense Date Len 96\n"), std::string::npos);
  EXPECT_EQ(r.err, "");
}

}  // namespace

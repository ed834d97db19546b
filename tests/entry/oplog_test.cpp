// Operation log: lines, outcomes, modes, rotation, failures, login identity
// and parallel runs, all under a host root in a temporary directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <paths.h>
#include <signal.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/support/run.h"

using namespace support;

namespace {

// Cuts "[YYYY-MM-DD hh:mm:ss] [pid N] " off a log line; false without it.
bool cut_prefix(const std::string &line, std::string *rest) {
  if (!has_shape(line, 0, "[####-##-## ##:##:##] [pid #")) return false;
  size_t end = line.find("] ", 28);
  if (end == std::string::npos) return false;
  for (size_t i = 27; i < end; i++) {
    if (line[i] < '0' || line[i] > '9') return false;
  }
  *rest = line.substr(end + 2);
  return true;
}

class oplog : public host_root_test {
 protected:
  void SetUp() override {
    host_root_test::SetUp();
    dir_ = root_ + "/opt/corvexcli/operation_logs";
    log_ = dir_ + "/operations.log";
  }
  // Log lines with their date and pid prefix checked and cut off.
  std::vector<std::string> entries(const std::string &path) {
    std::vector<std::string> out;
    for (const std::string &l : split_lines(read_file(path))) {
      std::string rest;
      EXPECT_TRUE(cut_prefix(l, &rest)) << l;
      out.push_back(rest);
    }
    return out;
  }
  void make_log(long long size) {
    ASSERT_EQ(system(("mkdir -p " + dir_).c_str()), 0);
    std::string line(99, 'x');
    line += '\n';
    std::string data;
    while (data.size() + line.size() <= static_cast<size_t>(size)) data += line;
    data.append(static_cast<size_t>(size) - data.size(), 'y');
    write_file(log_, data);
  }
  mode_t mode_of(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }
  // A utmp database in the host root.
  void write_utmp(const std::vector<utmp> &rows) {
    std::string path = root_ + _PATH_UTMP;
    ASSERT_EQ(system(("mkdir -p $(dirname " + path + ")").c_str()), 0);
    std::string data;
    for (const utmp &u : rows) data.append(reinterpret_cast<const char *>(&u), sizeof u);
    write_file(path, data);
  }
  static utmp entry(const std::string &line, const std::string &user, const std::string &host) {
    utmp u;
    memset(&u, 0, sizeof u);
    u.ut_type = USER_PROCESS;
    memcpy(u.ut_line, line.data(), std::min(line.size(), sizeof u.ut_line));
    memcpy(u.ut_user, user.data(), std::min(user.size(), sizeof u.ut_user));
    memcpy(u.ut_host, host.data(), std::min(host.size(), sizeof u.ut_host));
    return u;
  }
  // Starts a run in the background, output discarded.
  pid_t spawn(const std::string &code) {
    pid_t pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      std::string word = "code=" + code;
      execl(host_tool_path().c_str(), "cli_run_host", root_.c_str(), "exit", word.c_str(),
            static_cast<char *>(nullptr));
      _exit(127);
    }
    return pid;
  }
  // Reaps a run; a run still going after 20 s is killed and counts as failed.
  static bool exited(pid_t pid) {
    int st = 0;
    for (int i = 0; i < 4000; i++) {
      pid_t r = waitpid(pid, &st, WNOHANG);
      if (r == pid) return WIFEXITED(st);
      if (r < 0) return false;
      usleep(5000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
    return false;
  }
  std::string dir_, log_;
};

TEST_F(oplog, BeginAndResultLinesForEachOutcome) {
  struct {
    std::vector<std::string> words;
    std::string logged;
    std::string outcome;
  } cases[] = {
      {{"HELP", "J"}, "corvexcli help ", "[SUCCEED]."},
      {{"c0", "bogus"}, "corvexcli c0 bogus ", "[FAILED<-65539>]."},
      {{"exit", "code=-125"}, "corvexcli exit code=-125 ", "[CANCELED]."},
      {{"exit", "code=-132"}, "corvexcli exit code=-132 ", "[KILLED]."},
      {{"exit", "code=1792"}, "corvexcli exit code=1792 ", "[FAILED<1792>]."},
      {{"Exit", "CODE=-65541"}, "corvexcli exit code=-65541 ", "[FAILED<-65541>]."},
  };
  for (const auto &c : cases) {
    reset_opt();
    run_result r = run(c.words);
    std::vector<std::string> e = entries(log_);
    ASSERT_EQ(e.size(), 2u) << read_file(log_);
    // Standard input is a pipe: no terminal, so no user and host.
    EXPECT_EQ(e[0], "[@] [" + c.logged + "]  [Begin].");
    EXPECT_EQ(e[1], "[@] [" + c.logged + "] " + c.outcome);
  }
}

TEST_F(oplog, ModesOfDirectoriesAndLog) {
  ASSERT_EQ(system(("mkdir -p " + dir_ + " && chmod 0777 " + root_ + "/opt/corvexcli " + dir_).c_str()), 0);
  run({"help"});
  EXPECT_EQ(mode_of(root_ + "/opt/corvexcli"), 0750u);
  EXPECT_EQ(mode_of(dir_), 0750u);
  EXPECT_EQ(mode_of(log_), 0640u);
  reset_opt();
  run({"help"});
  EXPECT_EQ(mode_of(root_ + "/opt/corvexcli"), 0750u);
  EXPECT_EQ(mode_of(dir_), 0750u);
  EXPECT_EQ(mode_of(log_), 0640u);
}

TEST_F(oplog, RotatesOnlyAboveFourMebibytes) {
  make_log(4194304);
  std::string full = read_file(log_);
  run({"help"});
  EXPECT_NE(access((log_ + ".old").c_str(), F_OK), 0);
  std::string after = read_file(log_);
  EXPECT_EQ(after.substr(0, full.size()), full);
  EXPECT_GT(after.size(), full.size());

  reset_opt();
  make_log(4194305);
  std::string before = read_file(log_);
  run({"help"});
  EXPECT_EQ(read_file(log_ + ".old"), before);
  EXPECT_EQ(mode_of(log_ + ".old"), 0440u);
  EXPECT_EQ(mode_of(log_), 0640u);
  std::vector<std::string> e = entries(log_);
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0], "The old operation log has been backed up to " + log_ + ".old.");
  EXPECT_EQ(e[1], "[@] [corvexcli help ]  [Begin].");
}

TEST_F(oplog, UnwritableLogNeverStopsTheTool) {
  run_result plain = run({"help"});
  reset_opt();
  // /opt/corvexcli is a file: no directory can be made below it.
  ASSERT_EQ(system(("mkdir -p " + root_ + "/opt && touch " + root_ + "/opt/corvexcli").c_str()), 0);
  run_result r = run({"help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(mask_build_time(r.out), mask_build_time(plain.out));
  EXPECT_NE(access(dir_.c_str(), F_OK), 0);

  // The log cannot be created: the tool says so and runs.
  reset_opt();
  ASSERT_EQ(system(("mkdir -p " + dir_).c_str()), 0);
  ASSERT_EQ(symlink((root_ + "/missing/operations.log").c_str(), log_.c_str()), 0);
  r = run({"help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("create file [" + log_ + "] fail.\nLog file roolback failed.\n", 0), 0u)
      << r.out;
  EXPECT_NE(r.out.find("Status Code = 0 "), std::string::npos);
}

// What is planted at the log's place gets nothing and keeps its mode; the
// run never waits on it and goes on to the command.
TEST_F(oplog, PlantedFifoOrLinkIsNeverWritten) {
  const std::string outside_dir = root_ + "/outside";
  const std::string outside = outside_dir + "/file";
  const std::string refused = "create file [" + log_ + "] fail.\nLog file roolback failed.\n";
  struct {
    const char *what;
    std::string plant;      // shell commands, run in the host root
    std::string message;    // what the run prints first
    bool hold_reader;       // a reader keeps the FIFO open during the run
  } cases[] = {
      {"fifo", "mkfifo " + log_, refused, false},
      {"fifo with a reader", "mkfifo " + log_, refused, true},
      {"link to a file", "ln -s " + outside + " " + log_, refused, false},
      {"dangling link", "rm " + outside + " && ln -s " + outside + " " + log_, refused, false},
      {"hard link", "ln " + outside + " " + log_, refused, false},
      {"linked log directory", "rmdir " + dir_ + " && ln -s " + outside_dir + " " + dir_, "", false},
      {"linked top directory",
       "rm -r " + root_ + "/opt/corvexcli && ln -s " + outside_dir + " " + root_ + "/opt/corvexcli",
       "", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    reset_opt();
    remove_tree(outside_dir);
    ASSERT_EQ(system(("mkdir -p " + dir_ + " " + outside_dir + " && chmod 0700 " + outside_dir).c_str()), 0);
    write_file(outside, "keep me\n");
    ASSERT_EQ(chmod(outside.c_str(), 0600), 0);
    ASSERT_EQ(system(c.plant.c_str()), 0);
    int reader = c.hold_reader ? open(log_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    for (int pass = 0; pass < 2; pass++) {
      run_opts o;
      o.timeout_ms = 5000;
      run_result r = run_prog({host_tool_path(), root_, "help"}, o);
      ASSERT_EQ(r.status, 0) << "a run must not hang or fail on the log";
      EXPECT_EQ(r.out.rfind(c.message, 0), 0u) << r.out;
      EXPECT_NE(r.out.find("Status Code = 0 "), std::string::npos);
    }
    if (reader >= 0) {
      char buf[64];
      EXPECT_LE(read(reader, buf, sizeof buf), 0) << "the FIFO got a line";
      close(reader);
    }
    struct stat st;
    if (c.plant.find("rm " + outside) == 0) {
      EXPECT_NE(lstat(outside.c_str(), &st), 0) << "the link's target was created";
    } else {
      EXPECT_EQ(read_file(outside), "keep me\n");
      EXPECT_EQ(mode_of(outside), 0600u);
    }
    EXPECT_EQ(mode_of(outside_dir), 0700u);
    EXPECT_NE(access((outside_dir + "/operations.log").c_str(), F_OK), 0);
    EXPECT_NE(access((outside_dir + "/operation_logs").c_str(), F_OK), 0);
  }
}

// Control characters in the words are escaped: each run stays two lines,
// and nothing can start a line that looks like a real entry.
TEST_F(oplog, WordsCannotForgeLines) {
  const std::string forged = "[2026-01-01 00:00:00] [pid 1] [root@h] [corvexcli help ] [succeed].";
  struct {
    std::string word;
    std::string logged;
  } cases[] = {
      {"x\n" + forged, "x\\n" + forged},
      {"a\r\nb", "a\\r\\nb"},
      {"\x1b[2j\x7f", "\\x1b[2j\\x7f"},
      {"t\tv\x01", "t\\tv\\x01"},
      {"caf\xc3\xa9 \\n", "caf\xc3\xa9 \\n"},  // other bytes and a backslash stay as they are
  };
  for (const auto &c : cases) {
    reset_opt();
    // The word is no parameter of the command, which is refused.
    run({"exit", "code=0", c.word});
    std::vector<std::string> e = entries(log_);
    ASSERT_EQ(e.size(), 2u) << read_file(log_);
    EXPECT_EQ(e[0], "[@] [corvexcli exit code=0 " + c.logged + " ]  [Begin].");
    EXPECT_EQ(e[1], "[@] [corvexcli exit code=0 " + c.logged + " ] [FAILED<-65539>].");
  }
  // The prompt's answer is one word but may hold an escape sequence.
  reset_opt();
  run({"c0", "confirm"}, "\x1b[1mn\n");
  EXPECT_NE(read_file(log_).find("] user refused [\\x1b[1mn]\n"), std::string::npos) << read_file(log_);
}

TEST_F(oplog, CommandTooLongForTheLineLogsNothing) {
  run_result r = run({"help", std::string(2100, 'x')});
  EXPECT_EQ(r.status, 253);
  EXPECT_EQ(read_file(log_), "");
  // Words that fit the line are logged whole.
  std::string word(1900, 'w');
  r = run({"exit", "code=0", word});
  std::vector<std::string> e = entries(log_);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_NE(e[0].find(word + " ]  [Begin]."), std::string::npos);
}

TEST_F(oplog, LoginUserAndHostFromTheTerminal) {
  struct {
    const char *line;  // NULL: the terminal of the run
    const char *user;
    const char *host;
    std::string ident;
  } cases[] = {
      {nullptr, "alice", "example.net", "alice@example.net"},
      {nullptr, "bob", "", "bob@unknow"},
      {nullptr, "", "example.net", "unkonw@example.net"},
      {"pts/none", "carol", "x", "@"},
  };
  for (const auto &c : cases) {
    reset_opt();
    pty_run p;
    ASSERT_FALSE(p.line().empty());
    write_utmp({entry("tty9", "other", "elsewhere"),
                entry(c.line != nullptr ? c.line : p.line(), c.user, c.host)});
    ASSERT_TRUE(p.start({host_tool_path(), root_, "help"}));
    EXPECT_EQ(p.finish(), 0);
    std::vector<std::string> e = entries(log_);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0], "[" + c.ident + "] [corvexcli help ]  [Begin].") << c.ident;
  }
}

TEST_F(oplog, LocalConsoleWithoutHostIsLocalhost) {
  reset_opt();
  write_utmp({entry("tty", "dave", "")});
  pty_run p(true);
  ASSERT_TRUE(p.start({host_tool_path(), root_, "help"}));
  EXPECT_EQ(p.finish(), 0);
  std::vector<std::string> e = entries(log_);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0], "[dave@localhost] [corvexcli help ]  [Begin].");
}

TEST_F(oplog, LongUserAndHostAreCutNotRefused) {
  pty_run p;
  std::string user(32, 'u'), host(256, 'h');
  write_utmp({entry(p.line(), user, host)});
  ASSERT_TRUE(p.start({host_tool_path(), root_, "exit", "code=0"}));
  EXPECT_EQ(p.finish(), 0);
  std::vector<std::string> e = entries(log_);
  ASSERT_EQ(e.size(), 2u);
  std::string ident = (user + "@" + host).substr(0, 287);
  EXPECT_EQ(e[0], "[" + ident + "] [corvexcli exit code=0 ]  [Begin].");
  EXPECT_EQ(e[1], "[" + ident + "] [corvexcli exit code=0 ] [SUCCEED].");
}

// Sixteen runs at once over a log just past the limit: exactly one rotates,
// and every begin and result line lands whole in the new log.
// The log's lock as the runs use it: rotation waits for a writer, and a
// writer waits for a rotation.
TEST_F(oplog, RotationAndWritesWaitForEachOther) {
  for (int how : {LOCK_SH, LOCK_EX}) {
    reset_opt();
    make_log(4194305);
    std::string before = read_file(log_);
    // Close-on-exec: a run that inherited the lock would wait for itself.
    int fd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, how), 0);
    pid_t pid = spawn("0");
    usleep(300000);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the run must wait for the lock";
    EXPECT_EQ(read_file(log_), before);
    EXPECT_NE(access((log_ + ".old").c_str(), F_OK), 0);
    close(fd);
    EXPECT_TRUE(exited(pid));
    EXPECT_EQ(read_file(log_ + ".old"), before);
    EXPECT_EQ(entries(log_).size(), 3u);
  }
}

TEST_F(oplog, ParallelRunsRotateOnceAndLoseNoLine) {
  make_log(4194305);
  std::string before = read_file(log_);
  std::vector<pid_t> pids;
  for (int i = 0; i < 16; i++) pids.push_back(spawn(std::to_string(i)));
  for (pid_t pid : pids) EXPECT_TRUE(exited(pid));
  EXPECT_EQ(read_file(log_ + ".old"), before);
  std::vector<std::string> e = entries(log_);
  ASSERT_EQ(e.size(), 33u) << read_file(log_);
  EXPECT_EQ(e[0], "The old operation log has been backed up to " + log_ + ".old.");
  std::multiset<std::string> lines(e.begin() + 1, e.end());
  for (int i = 0; i < 16; i++) {
    std::string words = "[@] [corvexcli exit code=" + std::to_string(i) + " ] ";
    EXPECT_EQ(lines.count(words + " [Begin]."), 1u) << i;
    EXPECT_EQ(lines.count(words + (i == 0 ? "[SUCCEED]." : "[FAILED<" + std::to_string(i) + ">].")), 1u) << i;
  }
}

}  // namespace

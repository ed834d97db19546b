/*
 * Runs built programs as subprocesses and checks their output. run_prog wires standard input,
 * output and error to pipes, starts the program with posix_spawn (or fork when it must enter a
 * private /opt), lets exchange feed input and collect output until both outputs close or the
 * deadline passes, then reaps it with wait_status, which kills it on time-out. run_with_output
 * forks so that signal actions and a file-size limit can be set before exec, and collects only
 * standard error. pty_run opens a pseudo-terminal master when it is built; start puts the program
 * on the slave, and output gathers in seen_ until finish reaps it.
 */
#include "tests/support/run.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace support {

namespace {

long long now_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// The pointers point into argv's strings, so argv must outlive the result; arg0 changes only the
// name the program sees, while callers still exec argv[0] as the path. The trailing nullptr ends
// the list for exec.
std::vector<char *> c_argv(const std::vector<std::string> &argv, const char *arg0) {
  std::vector<char *> v;
  for (size_t i = 0; i < argv.size(); i++) {
    v.push_back(const_cast<char *>(i == 0 && arg0 != nullptr ? arg0 : argv[i].c_str()));
  }
  v.push_back(nullptr);
  return v;
}

// Runs only in a child: _exit skips the atexit handlers and stdio buffers copied from the test
// process, and 126 sets exec failures apart from the program's own exits.
[[noreturn]] void child_fail(const char *what) {
  dprintf(2, "run: %s: %s\n", what, strerror(errno));
  _exit(126);
}

// A private /opt, so that runs of the real tool never touch the machine's.
void enter_private_opt() {
  // The root is made recursively private before the tmpfs goes on /opt, so the mount stays in this
  // namespace and never reaches the host's /opt; without the privilege for this, the child exits
  // 126 with the error.
  if (unshare(CLONE_NEWNS) != 0) child_fail("unshare");
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) child_fail("mount private");
  if (mount("tmpfs", "/opt", "tmpfs", 0, "size=64m") != 0) child_fail("mount tmpfs");
}

// The exit status, or -1 when the time ran out (the program is then
// killed); a signal's end gives 128 plus its number with signal_status,
// else -1.
int wait_status(pid_t pid, long long end, bool signal_status = false) {
  // Polls every 2 ms; once the deadline passes it kills and then reaps, so no zombie is left. With
  // signal_status, a program killed by SIGPIPE (13) gives 141.
  int st = 0;
  for (;;) {
    pid_t r = waitpid(pid, &st, WNOHANG);
    if (r == pid) break;
    if (now_ms() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &st, 0);
      return -1;
    }
    usleep(2000);
  }
  if (WIFEXITED(st)) return WEXITSTATUS(st);
  return signal_status && WIFSIGNALED(st) ? 128 + WTERMSIG(st) : -1;
}

// Reads out and err (-1: none) into res and writes input to in (-1: none)
// until both are closed or the time is up; closes the three.
void exchange(run_result &res, int out, int err, int in, const std::string &input, long long end) {
  // Ignored process-wide, so writing to a child that has exited fails with EPIPE rather than
  // killing the test process.
  signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  // With no input, closing at once gives the child end-of-file on its first read.
  if (in >= 0 && input.empty()) {
    close(in);
    in = -1;
  }
  bool out_open = out >= 0, err_open = err >= 0;
  while ((out_open || err_open) && now_ms() < end) {
    // poll skips negative descriptors, so closed streams and a missing input drop out of the set.
    pollfd fds[3] = {{out_open ? out : -1, POLLIN, 0}, {err_open ? err : -1, POLLIN, 0}, {in, POLLOUT, 0}};
    if (poll(fds, 3, 50) < 0 && errno != EINTR) break;
    char buf[65536];
    for (int i = 0; i < 2; i++) {
      // POLLHUP is read too: the read that returns 0 is what marks the stream closed.
      if (fds[i].revents & (POLLIN | POLLHUP)) {
        ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n <= 0) {
          (i == 0 ? out_open : err_open) = false;
        } else {
          (i == 0 ? res.out : res.err).append(buf, static_cast<size_t>(n));
        }
      }
    }
    // Input is written as the pipe makes room; once the reader has gone the write fails and input
    // closes. The loop ends when both outputs close, even if input remains.
    if (in >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = write(in, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n <= 0 || written == input.size()) {
        close(in);
        in = -1;
      }
    }
  }
  for (int fd : {in, out, err}) {
    if (fd >= 0) close(fd);
  }
}

}  // namespace

run_result run_prog(const std::vector<std::string> &argv, const run_opts &opts, const char *arg0) {
  run_result res;
  int in[2], out[2], err[2];
  // O_CLOEXEC keeps the parent's pipe ends out of the program; dup2 clears the flag on descriptors
  // 0 to 2.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    return res;
  }
  std::vector<char *> args = c_argv(argv, arg0);
  char *no_args[] = {nullptr};
  // With empty_argv the program starts with argc 0.
  char **child_argv = opts.empty_argv ? no_args : args.data();
  pid_t pid = -1;
  // Entering a namespace has to happen in the child before exec, which posix_spawn cannot do.
  if (opts.private_opt) {
    pid = fork();
    if (pid == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(err[1], 2);
      enter_private_opt();
      execv(argv[0].c_str(), child_argv);
      child_fail("exec");
    }
  } else {
    // Spawned without copying this process: a fork of a large test process
    // (a sanitizer build's above all) costs more than the run itself.
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_adddup2(&fa, err[1], 2);
    // environ is passed, so settings such as a preloaded library reach the program.
    int e = posix_spawn(&pid, argv[0].c_str(), &fa, nullptr, child_argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    // A failed spawn is reported the way child_fail reports a failed exec: status 126 and a line
    // on err.
    if (e != 0) {
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
      res.err = std::string("run: exec: ") + strerror(e) + "\n";
      res.status = 126;
      return res;
    }
  }
  // The parent drops the child's ends so that reads see end-of-file once the program exits.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  long long end = now_ms() + opts.timeout_ms;
  exchange(res, out[0], err[0], in[1], opts.input, end);
  // exchange may use up the time; the extra millisecond still lets a program that has already
  // exited be reaped with its own status rather than killed.
  res.status = wait_status(pid, std::max(end, now_ms() + 1));
  return res;
}

// The output pipe's reading end is closed at once, so every write the program makes fails with
// EPIPE or raises SIGPIPE.
run_result run_with_output(const std::vector<std::string> &argv, const output_target &target, int timeout_ms) {
  run_result res;
  int err[2];
  if (pipe2(err, O_CLOEXEC) != 0) return res;
  int out = -1;
  if (target.path.empty()) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) == 0) {
      close(p[0]);
      out = p[1];
    }
  } else {
    out = open(target.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  if (out < 0) {
    close(err[0]);
    close(err[1]);
    return res;
  }
  std::vector<char *> args = c_argv(argv, nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    if (target.fsize_limit >= 0) {
      rlimit rl{};
      getrlimit(RLIMIT_FSIZE, &rl);
      rl.rlim_cur = static_cast<rlim_t>(target.fsize_limit);
      // Only the soft limit changes; the hard limit is kept.
      if (setrlimit(RLIMIT_FSIZE, &rl) != 0) child_fail("setrlimit");
    }
    int null = open("/dev/null", O_RDONLY);
    if (null < 0 || dup2(null, 0) < 0 || dup2(out, 1) < 0 || dup2(err[1], 2) < 0) child_fail("dup2");
    execv(argv[0].c_str(), args.data());
    child_fail("exec");
  }
  close(out);
  close(err[1]);
  long long end = now_ms() + timeout_ms;
  // Nothing is read from standard output and no input is written, so only err is filled.
  exchange(res, -1, err[0], -1, "", end);
  // A failed fork leaves status at -1.
  if (pid < 0) return res;
  res.status = wait_status(pid, std::max(end, now_ms() + 1), true);
  return res;
}

// O_NOCTTY keeps the test process from taking the terminal as its own. line_ drops "/dev/", giving
// e.g. "pts/3"; it stays empty when opening fails, and start then returns false.
pty_run::pty_run(bool stdin_dev_tty) : stdin_dev_tty_(stdin_dev_tty) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
  const char *name = ptsname(master_);
  if (name != nullptr && strncmp(name, "/dev/", 5) == 0) line_ = name + 5;
}

pty_run::~pty_run() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

bool pty_run::start(const std::vector<std::string> &argv) {
  if (master_ < 0 || line_.empty()) return false;
  std::string slave_name = "/dev/" + line_;
  std::vector<char *> args = c_argv(argv, nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    // setsid makes the child a session leader with no terminal, which TIOCSCTTY needs to make the
    // slave its controlling terminal; /dev/tty then names that slave.
    setsid();
    int slave = open(slave_name.c_str(), O_RDWR);
    if (slave < 0) child_fail("open pty");
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    if (stdin_dev_tty_) {
      int tty = open("/dev/tty", O_RDWR);
      if (tty < 0) child_fail("open /dev/tty");
      dup2(tty, 0);
    }
    execv(argv[0].c_str(), args.data());
    child_fail("exec");
  }
  return pid_ > 0;
}

// At most one read per call, waiting up to timeout_ms for data.
void pty_run::read_some(int timeout_ms) {
  pollfd p = {master_, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return;
  char buf[4096];
  ssize_t n = read(master_, buf, sizeof buf);
  if (n > 0) seen_.append(buf, static_cast<size_t>(n));
}

// Output read earlier counts too, so text that came before the call is found at once.
bool pty_run::wait_for(const std::string &text, int timeout_ms) {
  long long end = now_ms() + timeout_ms;
  while (seen_.find(text) == std::string::npos) {
    if (now_ms() > end) return false;
    read_some(50);
  }
  return true;
}

void pty_run::send(const std::string &text) {
  if (write(master_, text.data(), text.size()) < 0) return;
}

void pty_run::signal(int sig) {
  if (pid_ > 0) kill(pid_, sig);
}

// Reaps the program the first time it is found to have ended; a signal's end is stored as -1.
// Later calls return false without waiting again.
bool pty_run::alive() {
  if (reaped_) return false;
  int st = 0;
  if (waitpid(pid_, &st, WNOHANG) == pid_) {
    reaped_ = true;
    status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return false;
  }
  return true;
}

int pty_run::finish(int timeout_ms) {
  long long end = now_ms() + timeout_ms;
  while (alive() && now_ms() < end) read_some(20);
  // Output can stay in the terminal after the program exits, so a few short reads drain it.
  for (int i = 0; i < 10; i++) read_some(5);
  if (!reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    reaped_ = true;
    status_ = -1;
  }
  return status_;
}

std::string tool_path() { return std::string(CORVEX_BINARY_DIR) + "/corvexcli"; }
std::string host_tool_path() { return std::string(CORVEX_BINARY_DIR) + "/tests/entry/cli_run_host"; }
std::string sim_tool_path() { return std::string(CORVEX_BINARY_DIR) + "/sim/corvexcli-sim"; }
std::string corvexsim_path() { return std::string(CORVEX_BINARY_DIR) + "/sim/corvexsim"; }

run_result run_shell(const std::string &line, const run_opts &opts) {
  return run_prog({"/bin/sh", "-c", line}, opts);
}

run_result run_tool(const std::vector<std::string> &words, const std::string &input) {
  std::vector<std::string> argv{tool_path()};
  argv.insert(argv.end(), words.begin(), words.end());
  run_opts o;
  o.input = input;
  o.private_opt = true;
  return run_prog(argv, o);
}

// A missing file reads as an empty string.
std::string read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void write_file(const std::string &path, const std::string &data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << data;
}

std::string make_temp_dir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "corvex_run_XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  return mkdtemp(buf.data()) != nullptr ? std::string(buf.data()) : std::string();
}

// Sorted so that listings compare the same whatever order the directory gives.
std::vector<std::string> names_in(const std::string &dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto &e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void remove_tree(const std::string &path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

// A final newline gives no empty last line.
std::vector<std::string> split_lines(const std::string &text) {
  std::vector<std::string> lines;
  std::stringstream s(text);
  std::string l;
  while (std::getline(s, l)) lines.push_back(l);
  return lines;
}

// The status block ends with a rule and "\n", so the last "=\n" marks its end; text without one
// comes back whole.
std::string after_status(const std::string &text) {
  size_t at = text.rfind("=\n");
  return at == std::string::npos ? text : text.substr(at + 2);
}

// The label must start a line after the first. For "\nName   | abc\n" and label "Name" the value
// is "abc".
std::string report_value(const std::string &text, const std::string &label) {
  size_t at = text.find("\n" + label);
  if (at == std::string::npos) return "<none>";
  size_t bar = text.find("| ", at);
  size_t end = text.find('\n', bar);
  return text.substr(bar + 2, end - bar - 2);
}

bool has_shape(const std::string &text, size_t at, const char *shape) {
  for (size_t i = 0; shape[i] != '\0'; i++) {
    if (at + i >= text.size()) return false;
    unsigned char c = static_cast<unsigned char>(text[at + i]);
    bool ok;
    switch (shape[i]) {
      case '#': ok = isdigit(c) != 0; break;
      case '?': ok = isdigit(c) != 0 || c == ' '; break;
      case '@': ok = isalpha(c) != 0; break;
      default: ok = c == static_cast<unsigned char>(shape[i]); break;
    }
    if (!ok) return false;
  }
  return true;
}

std::string mask_build_time(const std::string &text) {
  // Three letters, a blank, a day whose first place may be a blank, a four-digit year and a time;
  // text of any other shape is left as it is.
  static const char *const shape = "@@@ ?# #### ##:##:##";
  static const size_t width = strlen(shape);
  std::string r = text;
  for (const char *key : {"Build Time: ", "\"BuildTime\":\""}) {
    size_t klen = strlen(key);
    for (size_t at = r.find(key); at != std::string::npos; at = r.find(key, at + 1)) {
      if (has_shape(r, at + klen, shape)) r.replace(at + klen, width, "<build time>");
    }
  }
  return r;
}

std::string status_block(int code, const char *status, const char *desc) {
  // Each value line ends with a blank before its newline, as the block the tool prints does.
  std::string rule(110, '=');
  return rule + "\n    Status Code = " + std::to_string(code) + " \n    Status = " + status +
         " \n    Description = " + desc + "\n" + rule + "\n";
}

bool set_inode_flag(const std::string &path, int flag, bool on) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  // The flags are read first and only flag is changed, so the others stay; setting fails where the
  // file system or the process's privileges do not allow it.
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | flag : flags & ~flag;
  ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return ok;
}

std::vector<std::pair<std::string, std::string>> dir_snapshot(const std::string &dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const std::string &name : names_in(dir)) {
    struct stat st;
    const std::string p = dir + "/" + name;
    // lstat, so a link to a directory is read through rather than shown as "<dir>".
    const bool is_dir = lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    files.emplace_back(name, is_dir ? "<dir>" : read_file(p));
  }
  return files;
}

void host_root_test::SetUp() {
  root_ = make_temp_dir();
  // A temporary root that cannot be made fails the test here.
  ASSERT_FALSE(root_.empty());
  reset_opt();
}

// An empty /opt, as a real host has.
void host_root_test::reset_opt() {
  remove_tree(root_ + "/opt");
  mkdir((root_ + "/opt").c_str(), 0755);
}

run_result host_root_test::run(const std::vector<std::string> &words, const std::string &input) {
  // The host entry takes the root as its first word; no private /opt is needed since everything
  // stays under root_.
  std::vector<std::string> argv{host_tool_path(), root_};
  argv.insert(argv.end(), words.begin(), words.end());
  run_opts o;
  o.input = input;
  return run_prog(argv, o);
}

std::string host_root_test::log() {
  return read_file(root_ + "/opt/corvexcli/operation_logs/operations.log");
}

// For index 2 and {"show", "drives=1:3"} the name is "2_show_drives".
std::string case_name(size_t index, const std::vector<std::string> &words) {
  std::string name = std::to_string(index);
  for (const std::string &w : words) {
    name += '_';
    for (char ch : w) {
      if (ch == '=') break;
      name += isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
  }
  return name;
}

// n=3, first=4, step=2 gives "drives=1:4,1:6,1:8"; n=0 gives "drives=".
std::string drive_list(int n, int first, int step) {
  std::string s = "drives=";
  for (int i = 0; i < n; ++i) s += (i != 0 ? ",1:" : "1:") + std::to_string(first + i * step);
  return s;
}

}  // namespace support

// Runs a built program as a subprocess with a time-out: through pipes, or on
// a pseudo-terminal for prompts and signals; the paths of the built programs
// and small file helpers.
#ifndef CORVEX_TESTS_SUPPORT_RUN_H
#define CORVEX_TESTS_SUPPORT_RUN_H

#include <gtest/gtest.h>
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace support {

struct run_result {
  int status = -1;  // exit status, or -1 when killed or timed out
  std::string out;
  std::string err;
};

struct run_opts {
  std::string input;          // standard input (a pipe, closed after it)
  bool private_opt = false;   // run in a mount namespace with a tmpfs on /opt
  bool empty_argv = false;    // exec with no argument words at all
  int timeout_ms = 20000;
};

// argv[0] is the program path; it is also the program name unless
// arg0 is given.
run_result run_prog(const std::vector<std::string> &argv, const run_opts &opts = {},
                    const char *arg0 = nullptr);

// Where a program's standard output goes when writes to it fail: a pipe
// whose reader has gone (as `| head -c 1` leaves it once head has its
// byte), a device such as /dev/full, or a file under a file-size limit.
struct output_target {
  std::string path;             // empty: a pipe whose reading end is closed
  long long fsize_limit = -1;   // RLIMIT_FSIZE in bytes; -1 none
};

// argv with its standard output on target and its standard error in err.
// SIGPIPE and SIGXFSZ start at their default actions in the program, as
// from a shell: an ignored signal would stay ignored across exec, and the
// test process ignores SIGPIPE for its own pipes. status is the exit
// status, 128 plus the signal's number when a signal ended it, -1 when the
// time limit did.
run_result run_with_output(const std::vector<std::string> &argv, const output_target &target,
                           int timeout_ms = 60000);

// A program on a pseudo-terminal (its controlling terminal and standard
// input, output and error).
class pty_run {
 public:
  // stdin_dev_tty: the program's standard input is /dev/tty instead.
  explicit pty_run(bool stdin_dev_tty = false);
  ~pty_run();
  pty_run(const pty_run &) = delete;
  pty_run &operator=(const pty_run &) = delete;

  // Name of the terminal as utmp holds it ("pts/N").
  std::string line() const { return line_; }
  bool start(const std::vector<std::string> &argv);
  // Reads until text has appeared or the time is up.
  bool wait_for(const std::string &text, int timeout_ms = 20000);
  void send(const std::string &text);
  void signal(int sig);
  bool alive();
  // Reads to the end and reaps the program: its exit status or -1.
  int finish(int timeout_ms = 20000);
  const std::string &output() const { return seen_; }

 private:
  void read_some(int timeout_ms);
  int master_ = -1;
  pid_t pid_ = -1;
  bool stdin_dev_tty_;
  bool reaped_ = false;
  int status_ = -1;
  std::string line_;
  std::string seen_;
};

std::string tool_path();       // the built corvexcli
std::string host_tool_path();  // the test entry with a host root
std::string sim_tool_path();   // corvexcli-sim
std::string corvexsim_path();  // corvexsim, the simulator's control program
// A shell command line (sh -c), for pipes and words given as one text.
run_result run_shell(const std::string &line, const run_opts &opts = {});
// The real corvexcli with these words, in a private /opt so that its
// operation log stays off the machine.
run_result run_tool(const std::vector<std::string> &words, const std::string &input = "");

std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &data);
std::string make_temp_dir();
// Every name in dir but "." and "..", sorted; none when it cannot be read.
std::vector<std::string> names_in(const std::string &dir);
void remove_tree(const std::string &path);
// An inode flag of path (FS_IMMUTABLE_FL, FS_APPEND_FL) on or off, the
// file system's other flags kept: false where that cannot be done here.
bool set_inode_flag(const std::string &path, int flag, bool on = true);
// A snapshot of every file in dir by name: its bytes ("<dir>" for a
// directory), to compare a directory before and after a run.
std::vector<std::pair<std::string, std::string>> dir_snapshot(const std::string &dir);
std::vector<std::string> split_lines(const std::string &text);
// A name for a parameterised case from its command words: the case's index,
// then each word up to its '=', with '_' for anything but letters and digits.
std::string case_name(size_t index, const std::vector<std::string> &words);
// "drives=1:first,1:first+step,..." with n drives of enclosure 1.
std::string drive_list(int n, int first, int step);
// A command's text after the rule that closes its status block.
std::string after_status(const std::string &text);
// The value after "| " on the report line that starts with label, or "<none>".
std::string report_value(const std::string &text, const std::string &label);
// True when text at `at` has the shape: '#' a digit, '?' a digit or a blank,
// '@' a letter, anything else itself.
bool has_shape(const std::string &text, size_t at, const char *shape);
// Replaces the build time of the banner and of the JSON tool information.
std::string mask_build_time(const std::string &text);

// Exit status of a result code: its remainder modulo 256, but 1 for a
// failure whose remainder is 0 (0x700 exits with 1, never 0).
constexpr int exit_of(int code) {
  int s = static_cast<int>(static_cast<unsigned>(code) & 0xffu);
  return code != 0 && s == 0 ? 1 : s;
}
// The status block the tool prints after a command.
std::string status_block(int code, const char *status, const char *desc);

// A temporary host root with an empty /opt, run through cli_run_host.
class host_root_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override { remove_tree(root_); }
  void reset_opt();
  run_result run(const std::vector<std::string> &words, const std::string &input = "");
  std::string log();
  std::string root_;
};

}  // namespace support

#endif

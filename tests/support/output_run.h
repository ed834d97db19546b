// A program run with its standard output where writes fail: a pipe whose
// reader has gone (as `| head -c 1` leaves it once head has its byte), a
// device such as /dev/full, or a file under a file-size limit. SIGPIPE and
// SIGXFSZ start at their default actions in the program, as from a shell:
// an ignored signal would stay ignored across exec, and the test process
// ignores SIGPIPE for its own pipes.
#ifndef CORVEX_TESTS_SUPPORT_OUTPUT_RUN_H
#define CORVEX_TESTS_SUPPORT_OUTPUT_RUN_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/run.h"

namespace support {

struct output_target {
  std::string path;             // empty: a pipe whose reading end is closed
  long long fsize_limit = -1;   // RLIMIT_FSIZE in bytes; -1 none
};

// The run's standard error in err; status is the exit status, 128 plus the
// signal's number when a signal ended it, -1 when the time limit did.
inline run_result run_with_output(const std::vector<std::string> &argv, const output_target &target,
                                  int timeout_ms = 60000) {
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
  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    if (target.fsize_limit >= 0) {
      rlimit rl{};
      getrlimit(RLIMIT_FSIZE, &rl);
      rl.rlim_cur = static_cast<rlim_t>(target.fsize_limit);
      if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(125);
    }
    int null = open("/dev/null", O_RDONLY);
    if (null < 0 || dup2(null, 0) < 0 || dup2(out, 1) < 0 || dup2(err[1], 2) < 0) _exit(125);
    execv(argv[0].c_str(), args.data());
    _exit(126);
  }
  close(out);
  close(err[1]);
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long end = now.tv_sec * 1000LL + now.tv_nsec / 1000000 + timeout_ms;
  bool timed_out = false;
  for (;;) {
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long left = end - (now.tv_sec * 1000LL + now.tv_nsec / 1000000);
    if (left <= 0) {
      timed_out = true;
      break;
    }
    pollfd p = {err[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left < 100 ? left : 100)) <= 0) continue;
    char buf[65536];
    ssize_t n = read(err[0], buf, sizeof buf);
    if (n <= 0) break;
    res.err.append(buf, static_cast<size_t>(n));
  }
  close(err[0]);
  if (pid < 0) return res;
  if (timed_out) kill(pid, SIGKILL);
  int st = 0;
  waitpid(pid, &st, 0);
  if (timed_out) {
    res.status = -1;
  } else if (WIFEXITED(st)) {
    res.status = WEXITSTATUS(st);
  } else if (WIFSIGNALED(st)) {
    res.status = 128 + WTERMSIG(st);
  }
  return res;
}

}  // namespace support

#endif

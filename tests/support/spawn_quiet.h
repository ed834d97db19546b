// Programs run as processes of their own with their output thrown away,
// for the tests and benchmarks that start whole runs of the tools.
#ifndef CORVEX_TESTS_SUPPORT_SPAWN_QUIET_H
#define CORVEX_TESTS_SUPPORT_SPAWN_QUIET_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char **environ;

namespace support {

// Starts args (the first a path) with standard output and error on
// /dev/null; its pid, or -1.
inline pid_t start_quiet(const std::vector<std::string> &args) {
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// The same, waiting for it: true when it exited with 0. The processor time
// it took goes to *ru where ru is given.
inline bool spawn_quiet(const std::vector<std::string> &args, rusage *ru = nullptr) {
  pid_t pid = start_quiet(args);
  int st = 0;
  return pid >= 0 && wait4(pid, &st, 0, ru) == pid && WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

}  // namespace support

#endif

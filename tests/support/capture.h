// Runs a function with standard output sent to a temporary file and answers
// what it printed.
#ifndef CORVEX_TESTS_SUPPORT_CAPTURE_H
#define CORVEX_TESTS_SUPPORT_CAPTURE_H

#include <stdio.h>
#include <unistd.h>

#include <string>

namespace support {

template <typename F>
std::string capture_stdout(F &&fn) {
  fflush(stdout);
  FILE *tmp = tmpfile();
  if (tmp == nullptr) return "<tmpfile failed>";
  int saved = dup(STDOUT_FILENO);
  dup2(fileno(tmp), STDOUT_FILENO);
  fn();
  fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  std::string out;
  rewind(tmp);
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), tmp)) > 0) out.append(buf, n);
  fclose(tmp);
  return out;
}

}  // namespace support

#endif

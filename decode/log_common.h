// Small helpers shared by the log readers.
#ifndef CORVEX_DECODE_LOG_COMMON_H
#define CORVEX_DECODE_LOG_COMMON_H

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "base/fd.h"
#include "cli/cli_msg.h"
#include "cli/cli_util.h"

struct log_file_closer {
  void operator()(FILE *fp) const { fclose(fp); }
};
// A stream closed when it goes out of scope.
using log_file_ptr = std::unique_ptr<FILE, log_file_closer>;

// Exactly len bytes at offset of fd into buf: 0, or -1 when the file ends
// first or a read fails.
inline int log_read_fd_at(int fd, void *buf, uint64_t offset, size_t len) {
  return file_read_fd_at(fd, buf, offset, len) == 0 ? 0 : -1;
}

// log_open_input for a path that names something other than a regular file.
#define LOG_INPUT_NOT_REGULAR FILE_INPUT_NOT_REGULAR

// An input file of a reader (file_open_input): the open never blocks, and
// only a regular file is kept, through which everything is then read, with
// its status in *st when st is given. The descriptor; -1 when the path
// cannot be opened; LOG_INPUT_NOT_REGULAR (nothing stays open).
inline int log_open_input(const char *path, struct stat *st = nullptr) { return file_open_input(path, st); }

// A stream on a descriptor of log_open_input, which it takes over, called
// right after the open: it ends at the size the file has now
// (file_bounded_stream), so no read waits for data past it. It has no
// descriptor (fileno gives -1). NULL for a negative one or when no stream
// can be had (the descriptor is then closed).
inline FILE *log_fdopen_input(int fd) {
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return nullptr;
  }
  return file_bounded_stream(fd, static_cast<uint64_t>(st.st_size));
}

// log_open_input as a stream, or NULL.
inline FILE *log_fopen_input(const char *path) { return log_fdopen_input(log_open_input(path)); }

// The rule of 55 "-" between decoded files, on the notice stream so that a
// JSON document on standard output stays whole.
inline void log_print_rule(void) { cli_msg("%s\n", "-------------------------------------------------------"); }

#endif

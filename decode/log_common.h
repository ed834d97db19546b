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

struct log_file_closer {
  void operator()(FILE *fp) const { fclose(fp); }
};
// A stream closed when it goes out of scope.
using log_file_ptr = std::unique_ptr<FILE, log_file_closer>;

// Exactly len bytes at offset of fd into buf: 0, or -1 when the file ends
// first or a read fails.
inline int log_read_fd_at(int fd, void *buf, uint64_t offset, size_t len) {
  auto *p = static_cast<uint8_t *>(buf);
  size_t done = 0;
  while (done < len) {
    ssize_t n = pread(fd, p + done, len - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// log_open_input for a path that names something other than a regular file.
#define LOG_INPUT_NOT_REGULAR (-2)

// Opens an input file of a reader, name relative to dir_fd, with extra
// open flags (O_NOFOLLOW). The open never blocks (the command ignores
// SIGINT and SIGTERM, so a FIFO in the file's place would hold it for
// ever), and the descriptor is kept only when it is a regular file;
// everything is then read through it, so a swap after the check is not
// followed. The descriptor; -1 when the path cannot be opened;
// LOG_INPUT_NOT_REGULAR (nothing stays open).
inline int log_open_input_at(int dir_fd, const char *name, int extra_flags) {
  int fd = name != nullptr ? openat(dir_fd, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | extra_flags) : -1;
  if (fd < 0) return errno == ELOOP && (extra_flags & O_NOFOLLOW) != 0 ? LOG_INPUT_NOT_REGULAR : -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return LOG_INPUT_NOT_REGULAR;
  }
  // The file itself is then read as through a blocking open.
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// log_open_input_at of a path.
inline int log_open_input(const char *path) { return log_open_input_at(AT_FDCWD, path, 0); }

// A stream on a descriptor of log_open_input, which it takes over: NULL
// for a negative one or when no stream can be had (the descriptor is then
// closed).
inline FILE *log_fdopen_input(int fd) {
  if (fd < 0) return nullptr;
  FILE *fp = fdopen(fd, "rb");
  if (fp == nullptr) close(fd);
  return fp;
}

// log_open_input as a stream, or NULL.
inline FILE *log_fopen_input(const char *path) { return log_fdopen_input(log_open_input(path)); }

// The file-name part of a path.
inline const char *log_file_name_of(const char *path) {
  const char *slash = strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

// The rule of 55 "-" between decoded files, on the notice stream so that a
// JSON document on standard output stays whole.
inline void log_print_rule(void) { cli_msg("%s\n", "-------------------------------------------------------"); }

#endif

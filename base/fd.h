// A descriptor closed when it goes out of scope (negative: none).
#ifndef CORVEX_BASE_FD_H
#define CORVEX_BASE_FD_H

#include <unistd.h>

struct fd_closer {
  int fd;
  ~fd_closer() {
    if (fd >= 0) close(fd);
  }
};

#endif

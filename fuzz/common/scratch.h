// A scratch directory for a fuzz target's files: in memory when the machine
// has /dev/shm, since a disk file system flushes truncated files on close
// and the runs would wait on it.
#ifndef CORVEX_FUZZ_SCRATCH_H
#define CORVEX_FUZZ_SCRATCH_H

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

// Makes DIR/name-XXXXXX into buf; aborts when no directory can be made.
inline void fuzz_scratch_dir(char *buf, size_t size, const char *name) {
  const char *base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
  snprintf(buf, size, "%s/%s-XXXXXX", base, name);
  if (mkdtemp(buf) == nullptr) abort();
}

#endif

// Host access of the tool. Every path of the host tree (sysfs, /dev,
// /opt/corvexcli, /var/tmp) and every SG_IO ioctl goes through here, so the
// simulator can place the tree under a root directory and answer the ioctl.
#ifndef CORVEX_BASE_HOST_H
#define CORVEX_BASE_HOST_H

#include <stddef.h>

struct host_ops {
  // Prefix of every host path; "" for the plain system.
  const char *root;
  // ioctl on a descriptor opened through host_path(); the simulator answers
  // SG_IO on its device nodes here.
  int (*ioctl)(int fd, unsigned long request, void *arg);
};

// The host in use; the entry point installs it before anything else runs.
const struct host_ops *host_get(void);
void host_set(const struct host_ops *ops);

// Maps an absolute host path ("/sys/bus/pci/devices") to the path to open.
// Returns 0, or -1 when the result does not fit.
int host_path(char *out, size_t out_size, const char *abs_path);

// ioctl through the host in use.
int host_ioctl(int fd, unsigned long request, void *arg);

#endif

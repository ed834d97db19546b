/*
 * Routes host paths and ioctls through one installed host_ops table, which starts as the plain
 * system (empty root, the real ioctl).
 */
#include "base/host.h"

#include <errno.h>
#include <sys/ioctl.h>

#include "vellumc/vellumc.h"

namespace {

int plain_ioctl(int fd, unsigned long request, void *arg) { return ::ioctl(fd, request, arg); }

const host_ops plain_host = {"", plain_ioctl};
const host_ops *current = &plain_host;

}  // namespace

const host_ops *host_get(void) { return current; }

// A null argument puts the plain system back, so current never becomes null.
void host_set(const host_ops *ops) { current = ops != nullptr ? ops : &plain_host; }

int host_path(char *out, size_t out_size, const char *abs_path) {
  if (out == nullptr || abs_path == nullptr) return -1;
  // Any negative result from sprintf_s, such as a path too long for out, becomes -1.
  return sprintf_s(out, out_size, "%s%s", current->root, abs_path) < 0 ? -1 : 0;
}

int host_ioctl(int fd, unsigned long request, void *arg) {
  // A host without an ioctl hook fails the request with ENOTTY.
  if (current->ioctl == nullptr) {
    errno = ENOTTY;
    return -1;
  }
  return current->ioctl(fd, request, arg);
}

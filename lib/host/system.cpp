// The plain system host: no prefix, the kernel's ioctl. The default host of
// lib/host.cpp is already this; the unit exists so that corvexcli names its
// host explicitly and links nothing of the simulator.
#include "base/host.h"

void host_use_system(void) { host_set(nullptr); }

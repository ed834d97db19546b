// Controller replies chosen by the fuzzer against the paged list fetch and
// the transport (errnos, statuses, result words, pages up to the whole reply
// buffer): the gathered array is never overrun, whatever the replies.
#include <linux/bsg.h>
#include <scsi/sg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "fuzz/common/scratch.h"
#include "fuzz/common/reply_script.h"
#include "lib/host.h"
#include "lib/lib_list.h"
#include "lib/lib_transport.h"

namespace {

// Provider of the current input, set before each fetch so that reply_ioctl draws every controller
// reply from it.
FuzzedDataProvider *g_in;
char g_root[64];

// The descriptor is ignored: every request is answered from the input, whatever node it was sent
// to.
int reply_ioctl(int, unsigned long request, void *arg) { return fuzz_replies::answer(*g_in, request, arg); }

void put(const std::string &path, const char *text) {
  FILE *f = fopen((std::string(g_root) + path).c_str(), "w");
  if (f != nullptr) {
    fputs(text, f);
    fclose(f);
  }
}

// Host paths resolve under the scratch root, and ioctls go to reply_ioctl instead of the kernel.
host_ops g_ops = {g_root, reply_ioctl};

void remove_root(void) {
  std::error_code ec;
  std::filesystem::remove_all(g_root, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_scratch_dir(g_root, sizeof(g_root), "corvex-fuzz");
  atexit(remove_root);
  std::string r = g_root;
  // Parents are listed before children because mkdir is not recursive; the tree gives one PCI
  // function with the controller's vendor and device ids and a bsg node, so the fetch finds a
  // controller to ask.
  const char *dirs[] = {"/sys", "/sys/bus", "/sys/bus/pci", "/sys/bus/pci/devices",
                        "/sys/bus/pci/devices/0000:03:00.0", "/sys/bus/pci/devices/0000:03:00.0/host0",
                        "/dev", "/dev/bsg"};
  for (const char *d : dirs) mkdir((r + d).c_str(), 0755);
  char id[16];
  snprintf(id, sizeof(id), "0x%04x\n", CORVEX_PCI_VENDOR);
  put("/sys/bus/pci/devices/0000:03:00.0/vendor", id);
  put("/sys/bus/pci/devices/0000:03:00.0/subsystem_vendor", id);
  snprintf(id, sizeof(id), "0x%04x\n", CORVEX_PCI_DEVICE0);
  put("/sys/bus/pci/devices/0000:03:00.0/device", id);
  put("/sys/bus/pci/devices/0000:03:00.0/subsystem_device", id);
  put("/dev/bsg/corvex0", "node\n");
  host_set(&g_ops);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  ctrl_param desc = {};
  // Need starts at 1 and item size at 1; the offsets reach far enough to fall outside a reply
  // page.
  desc.need = in.ConsumeIntegralInRange<uint32_t>(1, 64);
  desc.supported = in.ConsumeIntegralInRange<uint32_t>(0, 511);
  desc.item_size = in.ConsumeIntegralInRange<uint32_t>(1, 160);
  desc.start_offset = in.ConsumeIntegralInRange<uint32_t>(0, 22);
  desc.need_offset = in.ConsumeIntegralInRange<uint32_t>(0, 22);
  desc.returned_offset = in.ConsumeIntegralInRange<uint32_t>(0, 0x1fff);
  desc.items_offset = in.ConsumeIntegralInRange<uint32_t>(0, 0x1fff);
  desc.obj_type = CMD_OBJ_CTRL;
  // Set only after the descriptor is drawn, so the replies take the bytes that remain.
  g_in = &in;
  cli_minor_node node = {};
  lib_param req = {};
  req.opcode = LIB_OPCODE_READ;
  req.subopcode = ADM_CMD_SHOW_PDLIST;
  req.param_len = 8;
  int ret = cmd_get_paged_list(&node, &req, &desc);
  // Success must leave a buffer and a count within the supported number; failure must leave no
  // buffer.
  if (ret == 0 && (desc.had > desc.supported || node.data == nullptr)) abort();
  if (ret != 0 && node.data != nullptr) abort();
  free(node.data);
  return 0;
}

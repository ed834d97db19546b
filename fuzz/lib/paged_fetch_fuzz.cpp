// Controller replies chosen by the fuzzer against the paged list fetch and
// the transport: the gathered array is never overrun, whatever the replies.
#include <linux/bsg.h>
#include <scsi/sg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "lib/host.h"
#include "lib/lib_list.h"
#include "lib/lib_transport.h"

namespace {

const uint8_t *g_data;
size_t g_size;
size_t g_pos;
char g_root[64];

// Each reply takes the next bytes of the input into the reply page.
int reply_ioctl(int, unsigned long request, void *arg) {
  if (request != SG_IO) return -1;
  auto *h = static_cast<sg_io_v4 *>(arg);
  auto *page = reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(h->din_xferp));
  if (page == nullptr) return 0;
  size_t n = g_size - g_pos < h->din_xfer_len ? g_size - g_pos : h->din_xfer_len;
  if (n > 512) n = 512;
  memcpy(page, g_data + g_pos, n);
  g_pos += n;
  return 0;
}

void put(const std::string &path, const char *text) {
  FILE *f = fopen((std::string(g_root) + path).c_str(), "w");
  if (f != nullptr) {
    fputs(text, f);
    fclose(f);
  }
}

host_ops g_ops = {g_root, reply_ioctl};

void remove_root(void) {
  std::error_code ec;
  std::filesystem::remove_all(g_root, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  strcpy(g_root, "/tmp/corvex-fuzz-XXXXXX");
  if (mkdtemp(g_root) == nullptr) abort();
  atexit(remove_root);
  std::string r = g_root;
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
  if (size < 12) return 0;
  ctrl_param desc = {};
  desc.need = 1 + data[0] % 64;
  desc.supported = static_cast<uint32_t>(data[1] | (data[2] & 1) << 8);
  desc.item_size = 1 + data[3] % 160;
  desc.start_offset = data[4] % 23;
  desc.need_offset = data[5] % 23;
  desc.returned_offset = static_cast<uint32_t>(data[6] | (data[7] & 0x1f) << 8);
  desc.items_offset = static_cast<uint32_t>(data[8] | (data[9] & 0x1f) << 8);
  desc.obj_type = CMD_OBJ_CTRL;
  g_data = data;
  g_size = size;
  g_pos = 12;
  cli_minor_node node = {};
  lib_param req = {};
  req.opcode = LIB_OPCODE_READ;
  req.subopcode = ADM_CMD_SHOW_PDLIST;
  req.param_len = 8;
  int ret = cmd_get_paged_list(&node, &req, &desc);
  if (ret == 0 && (desc.had > desc.supported || node.data == nullptr)) abort();
  if (ret != 0 && node.data != nullptr) abort();
  free(node.data);
  return 0;
}

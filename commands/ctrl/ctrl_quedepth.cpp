// cx show quedepth, cx set quedepth's notice, and cx show queue: the queue
// depths the controller keeps per drive kind, and the one the host's SCSI
// layer uses for the controller.
#include <stdio.h>
#include <string.h>

#include <memory>

#include "base/diag.h"
#include "base/host.h"
#include "base/result.h"
#include "cli/cli_fmt.h"
#include "cli/cli_out.h"
#include "commands/cmd_node.h"
#include "commands/ctrl/ctrl_cmds.h"
#include "lib/lib_pci.h"
#include "vellumc/vellumc.h"

namespace {

constexpr uint32_t kRule = 55;
// Each configuration takes 16 bytes: the current one at the start of the page and the next one at
// byte 16.
constexpr size_t kConfigLen = 16;
// Within a configuration, the RAID depths are bytes 0 to 3 and the raw-drive depths are bytes 8 to
// 11, each in the column order SAS HDD, SAS SSD, SATA HDD, SATA SSD.
constexpr size_t kRawdriveOff = 8;

void print_depths(const uint8_t *c) {
  out_print_rule("-", kRule);
  puts("Type      SASHDD    SASSSD    SATAHDD    SATASSD");
  out_print_rule("-", kRule);
  printf("%-10s%-10u%-10u%-11u%-11u\n", "RAID", c[0], c[1], c[2], c[3]);
  const uint8_t *r = c + kRawdriveOff;
  printf("%-10s%-10u%-10u%-11u%-11u\n", "RawDrive", r[0], r[1], r[2], r[3]);
  out_print_rule("-", kRule);
}

// The can_queue line read by the handler for the text function.
char queue_text[32];

// Deleter that lets the unique_ptr close the can_queue file on every return path of
// ctrl_show_queue_exec.
struct file_closer {
  void operator()(FILE *f) const { fclose(f); }
};

}  // namespace

int ctrl_show_quedepth_print(struct cli_minor_node *node) {
  const uint8_t *page = static_cast<const uint8_t *>(node->data);
  if (page == nullptr) return 0;
  puts("                Current Config");
  print_depths(page);
  puts("\n                Next Config");
  print_depths(page + kConfigLen);
  return 0;
}

int ctrl_show_queue_exec(struct cli_minor_node *node, struct cli_type_node *) {
  // Cleared first, so no text from an earlier run survives a query that fails.
  queue_text[0] = '\0';
  const cli_root *root = cmd_root_of(node);
  struct pci_dev_info info{};
  int ret = lib_get_pci_device_info(root != nullptr ? root->channel : 0,
                                    static_cast<uint8_t>(cmd_path_id(node, CLI_TYPE_CTRL)), &info);
  if (ret != 0) return ret;
  // NVMe mode is refused before any host lookup is tried.
  if (info.nvme == 1) {
    diag(0, "queue query is not supported because the current NVMe mode is used.\n");
    return RES_FAIL;
  }
  int host_id = -1;
  // The SCSI host number is taken from the device name: for /dev/bsg/corvex3 it is 3, and the path
  // becomes /sys/class/scsi_host/host3/can_queue.
  ret = sscanf_s(info.dev_name, "/dev/bsg/corvex%d", &host_id);
  if (ret != 1) {
    diag(0, "sscanf_s get driver host id fail, ret %d\n", ret);
    return RES_FAIL;
  }
  char path[128];
  ret = sprintf_s(path, sizeof(path), "%s%d/%s", "/sys/class/scsi_host/host", host_id, "can_queue");
  if (ret < 0) {
    diag(0, "sprintf_s can_queue_path path fail, ret %d, host_id %d\n", ret, host_id);
    return ret;
  }
  char mapped[4096];
  // The sysfs path is passed through host_path before it is opened. A mapping that fails is
  // handled the same way as an open that fails.
  std::unique_ptr<FILE, file_closer> f(host_path(mapped, sizeof(mapped), path) == 0 ? fopen(mapped, "r")
                                                                                      : nullptr);
  if (f == nullptr) {
    diag(0, "open can_queue_path [%s] fail\n", path);
    return RES_FAIL;
  }
  // Only the first line is kept, at most 31 characters plus the terminator. An empty read clears
  // the text and fails the command.
  if (fgets(queue_text, sizeof(queue_text), f.get()) == nullptr || queue_text[0] == '\0') {
    queue_text[0] = '\0';
    diag(0, "Nothing was read from file(%s)!\n", path);
    return RES_FAIL;
  }
  return 0;
}

int ctrl_show_queue_print(struct cli_minor_node *) {
  // The file's own newline stays; nothing else it holds may act on the
  // terminal.
  size_t len = strlen(queue_text);
  // With "128\n", len is 4. fmt_shown gets the first 3 characters, and the newline is printed
  // after them by itself.
  const bool newline = len > 0 && queue_text[len - 1] == '\n';
  printf("Queue Depth = %s%s", fmt_shown(queue_text, newline ? len - 1 : len).s, newline ? "\n" : "");
  return 0;
}

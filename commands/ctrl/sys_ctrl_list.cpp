// show ctrlcount and show allctrl: the controller functions the PCI scan
// finds, without a request to any controller.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/diag.h"
#include "cli/cli_json.h"
#include "cli/cli_out.h"
#include "cli/cli_util.h"
#include "commands/cmd_node.h"
#include "commands/ctrl/ctrl_cmds.h"
#include "lib/lib_pci.h"
#include "vellumc/vellumc.h"

namespace {

// Holds the address text formatted below; for example, "0000:3b:00.1" is 12 characters plus its
// terminator.
#define PCI_ADDR_TEXT_LEN 40

// The scan's records go into the node's data and their number into its
// item count, for the output functions; the executor frees them.
int scan_into_list(cli_minor_node *node) {
  // calloc zeroes all LIB_MAX_PCI_DEV records, which is the most the scan is told it may fill.
  auto *devs = static_cast<pci_dev_info *>(calloc(LIB_MAX_PCI_DEV, sizeof(pci_dev_info)));
  if (devs == nullptr) return RES_ENOMEM;
  // Any earlier data is freed before the new array takes its place. item_num is reset, so a failed
  // scan leaves zero entries while the array still belongs to the node.
  free(node->data);
  node->data = devs;
  node->item_num = 0;
  uint32_t count = 0;
  // count reaches item_num only on success, so the printers never index past the records this scan
  // filled.
  int ret = lib_scan_device(devs, LIB_MAX_PCI_DEV, &count);
  if (ret != 0) {
    diag(0, "get ctrlcount fail. ret %d\n", ret);
    return ret;
  }
  node->item_num = count;
  return 0;
}

const pci_dev_info *scan_of(const cli_minor_node *node) {
  return static_cast<const pci_dev_info *>(node->data);
}

// Builds one controller's object, using its position in the scan as ControllerId. Returns nullptr
// when the address text cannot be formatted.
json_object *controller_json(uint32_t i, const pci_dev_info &dev) {
  char addr[PCI_ADDR_TEXT_LEN];
  // Uses the same format as the text printer's PCI Address row: domain 0, bus 0x3b, device 0 and
  // function 1 give "0000:3b:00.1".
  int ret = sprintf_s(addr, sizeof(addr), "%04x:%02x:%02x.%x", dev.domain, dev.bus, dev.dev, dev.func);
  if (ret < 0) {
    diag(0, "Format pci address to buf fail, ret %d\n", ret);
    return nullptr;
  }
  const json_row rows[] = {
      json_row_i64("ControllerId", i),
      json_row_str("DeviceName", dev.dev_name),
      json_row_u64("PcieBusDomain", dev.domain),
      json_row_u64("BusNumber", dev.bus),
      json_row_u64("DeviceNumber", dev.dev),
      json_row_u64("FunctionNumber", dev.func),
      json_row_str("PCIAddress", addr),
  };
  return json_create_object(rows, sizeof(rows) / sizeof(rows[0]));
}

}  // namespace

// The scan runs in the handler, so that a failed scan is the command's
// status rather than a success with no count.
int sys_show_ctrlcount_exec(struct cli_minor_node *node, struct cli_type_node *) {
  return scan_into_list(node);
}

int sys_show_ctrlcount_print(struct cli_minor_node *node) {
  // Prints item_num as scan_into_list set it, which is the number of records the scan reported.
  printf("ctrlcount:%d\n", static_cast<int>(node->item_num));
  out_print_rule("=", OUT_RULE_WIDTH);
  return 0;
}

int sys_show_allctrl_exec(struct cli_minor_node *node, struct cli_type_node *) {
  // Runs the same scan as ctrlcount; only the output functions differ.
  return scan_into_list(node);
}

int sys_show_allctrl_print(struct cli_minor_node *node) {
  printf("Controllers Number = %d\n", static_cast<int>(node->item_num));
  // Controller Id is the entry's position in this scan, counting from 0.
  for (uint32_t i = 0; i < node->item_num; ++i) {
    const pci_dev_info &dev = scan_of(node)[i];
    out_print_rule("-", 55);
    printf("Controller Id           | %d\n", static_cast<int>(i));
    printf("Device Name             | %s\n", dev.dev_name);
    printf("Pcie Bus Domain         | %04x\n", dev.domain);
    printf("Bus Number              | %02x\n", dev.bus);
    printf("Device Number           | %02x\n", dev.dev);
    printf("Function Number         | %02x\n", dev.func);
    printf("PCI Address             | %04x:%02x:%02x.%x\n", dev.domain, dev.bus, dev.dev, dev.func);
  }
  return 0;
}

int sys_show_allctrl_json(struct cli_minor_node *node) {
  json_object *list = json_object_new_array();
  // When json_add_array_item reports a failure, the whole array is released and list becomes
  // nullptr. That ends the loop, and Controllers is then passed as null while ControllersNumber
  // still carries item_num.
  for (uint32_t i = 0; list != nullptr && i < node->item_num; ++i) {
    if (json_add_array_item(list, controller_json(i, scan_of(node)[i])) != 0) {
      json_object_put(list);
      list = nullptr;
    }
  }
  const json_row rows[] = {
      json_row_i64("ControllersNumber", node->item_num),
      json_row_obj("Controllers", list),
  };
  // The finished object is handed to the node through cmd_set_json_data, and that call's result is
  // the output function's status.
  return cmd_set_json_data(node, json_create_object(rows, sizeof(rows) / sizeof(rows[0])));
}

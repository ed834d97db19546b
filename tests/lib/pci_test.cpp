// Controller discovery and selection against simulated sysfs trees.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "lib/lib_pci.h"
#include "tests/support/sim_host.h"

namespace {

using support::SimHost;

// The library returns kNotFound when no controller matches the selection, and kNoDriver when one
// matches but its device node cannot be reached.
constexpr int kNotFound = -65559;
constexpr int kNoDriver = -65543;

// Formats the address like the sysfs directory names. For example, domain 0, bus 3, device 0 and
// function 1 give "0000:03:00.1".
std::string addr(const pci_dev_info &d) {
  char buf[32];
  snprintf(buf, sizeof(buf), "%04x:%02x:%02x.%x", d.domain, d.bus, d.dev, d.func);
  return buf;
}

class Discovery : public SimHost {};

// n starts at 99 to show that the scan overwrites it. The default simulated host yields three
// functions, sorted by address, all with the expected vendor IDs and none marked NVMe.
TEST_F(Discovery, DefaultHostIsSortedAndSkipsOtherDevices) {
  pci_dev_info devs[LIB_MAX_PCI_DEV] = {};
  uint32_t n = 99;
  ASSERT_EQ(lib_scan_device(devs, LIB_MAX_PCI_DEV, &n), 0);
  ASSERT_EQ(n, 3u);
  const char *want[][2] = {{"0000:03:00.0", "/dev/bsg/corvex3"},
                           {"0000:03:00.1", "/dev/bsg/corvex4"},
                           {"0000:81:00.0", "/dev/bsg/corvex1"}};
  for (uint32_t i = 0; i < n; ++i) {
    EXPECT_EQ(addr(devs[i]), want[i][0]);
    EXPECT_STREQ(devs[i].dev_name, want[i][1]);
    EXPECT_EQ(devs[i].vendor, CORVEX_PCI_VENDOR);
    EXPECT_EQ(devs[i].subsystem_vendor, CORVEX_PCI_VENDOR);
    EXPECT_EQ(devs[i].nvme, 0u);
  }
  EXPECT_EQ(devs[0].device, CORVEX_PCI_DEVICE0);
  EXPECT_EQ(devs[2].device, CORVEX_PCI_DEVICE1);
  EXPECT_EQ(devs[0].subsystem_device, 0x0a13);
  // A null output array is refused with -22, whatever the capacity.
  EXPECT_EQ(lib_scan_device(nullptr, 16, &n), -22);
}

// card picks a controller in bus order, so card 0 is on bus 0x03 and card 1 on bus 0x81. channel
// picks a function of that controller, so (1,1) asks for a second function that the bus-0x81
// controller lacks.
TEST_F(Discovery, SelectionByControllerAndFunction) {
  struct {
    uint8_t channel, card;
    int ret;
    const char *addr;
    const char *node;
  } cases[] = {
      {0, 0, 0, "0000:03:00.0", "/dev/bsg/corvex3"},  // bus 0x03 before 0x81
      {1, 0, 0, "0000:03:00.1", "/dev/bsg/corvex4"},  // PF1 of the same controller
      {0, 1, 0, "0000:81:00.0", "/dev/bsg/corvex1"},  // PF1 of c0 is not a controller
      {1, 1, kNotFound, "", ""},                      // single-function controller
      {0, 2, kNotFound, "", ""},
      {0, 255, kNotFound, "", ""},
  };
  for (const auto &c : cases) {
    pci_dev_info out = {};
    EXPECT_EQ(lib_get_pci_device_info(c.channel, c.card, &out), c.ret) << int(c.channel) << " " << int(c.card);
    if (c.ret == 0) {
      EXPECT_EQ(addr(out), c.addr);
      EXPECT_STREQ(out.dev_name, c.node);
    }
  }
  EXPECT_EQ(lib_get_pci_device_info(0, 0, nullptr), -22);
}

// The "single" host has one controller, so card 1 is not found. The "empty" host has none, so even
// (0,0) fails.
TEST_F(Discovery, OneControllerHasNoSecondId) {
  use("single");
  pci_dev_info out = {};
  EXPECT_EQ(lib_get_pci_device_info(0, 0, &out), 0);
  EXPECT_EQ(lib_get_pci_device_info(0, 1, &out), kNotFound);
  use("empty");
  EXPECT_EQ(lib_get_pci_device_info(0, 0, &out), kNotFound);
}

// A function with no SCSI host is still counted, with an empty node name. Selecting it gives
// kNoDriver, not kNotFound.
TEST_F(Discovery, FunctionWithoutScsiHostIsCountedButNotReachable) {
  use("nohost");
  pci_dev_info devs[LIB_MAX_PCI_DEV] = {};
  uint32_t n = 0;
  ASSERT_EQ(lib_scan_device(devs, LIB_MAX_PCI_DEV, &n), 0);
  ASSERT_EQ(n, 1u);
  EXPECT_STREQ(devs[0].dev_name, "");
  pci_dev_info out = {};
  EXPECT_EQ(lib_get_pci_device_info(0, 0, &out), kNoDriver);
}

// Removing the node of the first function makes only that selection fail. The other function of
// the same controller is still reachable.
TEST_F(Discovery, MissingDeviceNodeIsNoDriver) {
  ASSERT_EQ(unlink((root + "/dev/bsg/corvex3").c_str()), 0);
  pci_dev_info out = {};
  EXPECT_EQ(lib_get_pci_device_info(0, 0, &out), kNoDriver);
  EXPECT_EQ(lib_get_pci_device_info(1, 0, &out), 0);
}

// The scan keeps the first LIB_MAX_PCI_DEV matches in readdir order and sorts only those. The
// expected list is therefore built the same way and then sorted.
TEST_F(Discovery, OnlySixteenFunctionsInDirectoryOrder) {
  use("many");
  // The first sixteen matching entries as the directory lists them.
  std::vector<std::string> seen;
  DIR *d = opendir((root + "/sys/bus/pci/devices").c_str());
  ASSERT_NE(d, nullptr);
  while (dirent *e = readdir(d)) {
    std::string name = e->d_name;
    std::ifstream v(root + "/sys/bus/pci/devices/" + name + "/device");
    std::string dev;
    // Entries starting with a dot, with no readable device file, or whose name begins "0000:0" do
    // not count toward the sixteen.
    if (name[0] == '.' || !(v >> dev) || name.rfind("0000:0", 0) == 0) continue;
    if (seen.size() < LIB_MAX_PCI_DEV) seen.push_back(name);
  }
  closedir(d);
  std::sort(seen.begin(), seen.end());
  // Four spare entries past the maximum let the last check confirm that the scan writes nothing
  // beyond it.
  pci_dev_info devs[LIB_MAX_PCI_DEV + 4] = {};
  uint32_t n = 0;
  ASSERT_EQ(lib_scan_device(devs, LIB_MAX_PCI_DEV, &n), 0);
  ASSERT_EQ(n, 16u);
  for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(addr(devs[i]), seen[i]);
  EXPECT_EQ(devs[16].vendor, 0) << "nothing written past max";
}

// Paths are relative to the simulated root. Only "0x" followed by four hex digits is accepted,
// with or without a newline. Shorter text, an empty file, decimal digits and a missing file all
// give -65555.
TEST_F(Discovery, ReadPciIdTakesSixCharacters) {
  std::string dir = root + "/ids";
  std::filesystem::create_directories(dir);
  struct {
    const char *text;
    int ret;
    uint16_t value;
  } cases[] = {
      {"0x1f3c\n", 0, 0x1f3c}, {"0xffff\n", 0, 0xffff}, {"0x00ab", 0, 0x00ab},
      {"0x1f\n", -65555, 0},   {"", -65555, 0},         {"123456\n", -65555, 0},  // decimal, above 0xffff
  };
  int i = 0;
  for (const auto &c : cases) {
    std::string name = "/ids/f" + std::to_string(i++);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the read.
    std::ofstream(root + name) << c.text;
    uint16_t v = 0;
    EXPECT_EQ(lib_read_pci_id(&v, name.c_str()), c.ret) << c.text;
    if (c.ret == 0) {
      EXPECT_EQ(v, c.value);
    }
  }
  uint16_t v = 0;
  EXPECT_EQ(lib_read_pci_id(&v, "/ids/absent"), -65555);
}

// Replacing host3 with a directory named scsi_host_x makes the whole scan fail with -1 rather than
// skip that function.
TEST_F(Discovery, BrokenHostEntryEndsTheScan) {
  std::filesystem::create_directory(root + "/sys/bus/pci/devices/0000:03:00.0/scsi_host_x");
  std::filesystem::remove_all(root + "/sys/bus/pci/devices/0000:03:00.0/host3");
  pci_dev_info devs[LIB_MAX_PCI_DEV] = {};
  uint32_t n = 0;
  EXPECT_EQ(lib_scan_device(devs, LIB_MAX_PCI_DEV, &n), -1);
}

// host_set(nullptr) removes the simulated host, so the lookup runs against this machine, which the
// test expects to have no controller.
TEST(PlainHost, NoControllerOnThisMachine) {
  host_set(nullptr);
  pci_dev_info out = {};
  EXPECT_EQ(lib_get_pci_device_info(0, 0, &out), kNotFound);
}

// Fields compare in the order domain, bus, device, function. A domain of 1 outranks bus 0xff, and
// addresses that differ only in function compare by function.
TEST(PciOrder, ComparesDomainBusDeviceFunction) {
  pci_dev_info a = {}, b = {};
  a.domain = 1;
  b.bus = 0xff;
  EXPECT_GT(lib_cmp_pci_addr(&a, &b), 0);
  a = b;
  b.func = 1;
  EXPECT_LT(lib_cmp_pci_addr(&a, &b), 0);
  EXPECT_EQ(lib_cmp_pci_addr(&a, &a), 0);
}

}  // namespace

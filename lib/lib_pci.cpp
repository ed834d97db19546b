// Controller discovery: the supported functions in /sys/bus/pci/devices,
// numbered by PCI address, and the bsg node of each.
#include "lib/lib_pci.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <memory>

#include "base/diag.h"
#include "base/host.h"
#include "base/result.h"
#include "cli/cli_types.h"
#include "vellumc/vellumc.h"

namespace {

// Every path under this directory is passed through host_path before it is opened.
constexpr const char *kPciDir = "/sys/bus/pci/devices";
constexpr uint16_t kVendor = CORVEX_PCI_VENDOR;
// Only functions of this vendor with one of these device ids are taken by lib_scan_device.
constexpr uint16_t kDevices[] = {CORVEX_PCI_DEVICE0, CORVEX_PCI_DEVICE1};

// The deleters close the directory or file on every early return.
struct dir_closer {
  void operator()(DIR *d) const { closedir(d); }
};
using dir_ptr = std::unique_ptr<DIR, dir_closer>;

struct file_closer {
  void operator()(FILE *f) const { fclose(f); }
};
using file_ptr = std::unique_ptr<FILE, file_closer>;

// Returns an empty pointer when the path cannot be mapped or opendir fails; callers test only for
// emptiness.
dir_ptr open_host_dir(const char *abs_path) {
  char path[PATH_MAX];
  if (host_path(path, sizeof(path), abs_path) != 0) return dir_ptr();
  return dir_ptr(opendir(path));
}

bool supported_device(uint16_t id) {
  for (uint16_t d : kDevices) {
    if (d == id) return true;
  }
  return false;
}

// Reads attribute `attr` of entry `name`.
int read_attr(uint16_t *out, const char *name, const char *attr) {
  char path[PATH_MAX];
  // Builds "<pci dir>/<entry>/<attr>", for example ".../0000:3b:00.0/vendor".
  if (sprintf_s(path, sizeof(path), "%s/%s/%s", kPciDir, name, attr) < 0) return CLI_ERR_OS;
  return lib_read_pci_id(out, path);
}

// "host<N>" with N a decimal number that fits an int.
bool parse_host_number(const char *name, int *out) {
  // "host12" gives 12. "host" without digits is rejected, and parsing stops at the first
  // non-digit, so "host3x" gives 3.
  if (strncmp(name, "host", 4) != 0) return false;
  const char *p = name + 4;
  if (*p < '0' || *p > '9') return false;
  long long v = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    v = v * 10 + (*p - '0');
    // Checking after every digit keeps v at most INT_MAX * 10 + 9, which a long long holds.
    if (v > INT_MAX) return false;
  }
  *out = static_cast<int>(v);
  return true;
}

// Finds the SCSI host of the entry and names its node; no host leaves "".
int fill_dev_name(pci_dev_info *rec, const char *name) {
  char abs_dir[PATH_MAX];
  if (sprintf_s(abs_dir, sizeof(abs_dir), "%s/%s/", kPciDir, name) < 0) return RES_ENOENT;
  dir_ptr dir = open_host_dir(abs_dir);
  if (!dir) {
    diag(0, "opendir for [%s] fail. ret %d\n", abs_dir, -errno);
    return RES_ENOENT;
  }
  // An entry without a host subdirectory leaves the name empty, which lib_get_pci_device_info
  // reports as an inaccessible driver.
  rec->dev_name[0] = '\0';
  while (const dirent *ent = readdir(dir.get())) {
    // Any name containing "host" is taken. If it then fails to parse as host<N>, the whole call
    // fails with RES_FAIL instead of skipping the name.
    if (strstr(ent->d_name, "host") == nullptr) continue;
    int host = 0;
    if (!parse_host_number(ent->d_name, &host)) {
      diag(0, "Get host id fail, dir %s, host [%s]\n", abs_dir, ent->d_name);
      return RES_FAIL;
    }
    if (sprintf_s(rec->dev_name, sizeof(rec->dev_name), "/dev/bsg/corvex%d", host) < 0)
      return RES_FAIL;
    // Only the first matching entry in readdir order names the node.
    break;
  }
  return 0;
}

// The function number is ignored, so every function of one controller compares equal.
bool same_slot(const pci_dev_info &a, const pci_dev_info &b) {
  return a.domain == b.domain && a.bus == b.bus && a.dev == b.dev;
}

}  // namespace

int lib_read_pci_id(uint16_t *out, const char *path) {
  if (out == nullptr || path == nullptr) return CLI_ERR_OS;
  char host[PATH_MAX];
  if (host_path(host, sizeof(host), path) != 0) return CLI_ERR_OS;
  file_ptr f(fopen(host, "r"));
  if (!f) {
    diag(0, "Error, fopen [%s] fail.\n", path);
    return CLI_ERR_OS;
  }
  // Six characters fill "0x" plus four hex digits. The eighth byte stays zero, so the text is
  // always terminated for strtoull.
  char text[8] = {0};
  size_t n = fread(text, 1, 6, f.get());
  if (n != 6) {
    diag(0, "fread datalen form %s error, ret is %d\n", path, static_cast<int>(n));
    return CLI_ERR_OS;
  }
  // Base 0 makes strtoull honour the "0x" prefix; "0x1000" gives 4096.
  unsigned long long v = strtoull(text, nullptr, 0);
  if (v > 0xffff) {
    diag(0, "fread tmp_id(%llx) out range\n", v);
    return CLI_ERR_OS;
  }
  *out = static_cast<uint16_t>(v);
  return 0;
}

int lib_cmp_pci_addr(const void *a, const void *b) {
  const auto *x = static_cast<const pci_dev_info *>(a);
  const auto *y = static_cast<const pci_dev_info *>(b);
  // Keys are compared in order domain, bus, device, function. The result is -1, 0 or 1, with no
  // subtraction that could overflow.
  const unsigned kx[] = {x->domain, x->bus, x->dev, x->func};
  const unsigned ky[] = {y->domain, y->bus, y->dev, y->func};
  for (int i = 0; i < 4; ++i) {
    if (kx[i] != ky[i]) return kx[i] < ky[i] ? -1 : 1;
  }
  return 0;
}

// Functions whose ids cannot be read or are not supported are skipped. An address that does not
// parse, or a failed host lookup, ends the scan with an error and count left at 0. Each record is
// zeroed before it is filled.
int lib_scan_device(pci_dev_info *dev_arr, uint32_t max, uint32_t *count) {
  if (dev_arr == nullptr || count == nullptr) {
    diag(0, "dev_arr buf for pci info is NULL.");
    return RES_EINVAL;
  }
  *count = 0;
  dir_ptr dir = open_host_dir(kPciDir);
  if (!dir) {
    diag(0, "open devs dir fail.");
    return RES_ENOENT;
  }
  uint32_t n = 0;
  // At most max records are written; with max 0 the scan returns an empty list.
  while (n < max) {
    const dirent *ent = readdir(dir.get());
    if (ent == nullptr) break;
    const char *name = ent->d_name;
    if (name[0] == '.') continue;
    uint16_t ids[4];
    if (read_attr(&ids[0], name, "vendor") != 0 || ids[0] != kVendor) continue;
    if (read_attr(&ids[1], name, "device") != 0 || !supported_device(ids[1])) continue;
    if (read_attr(&ids[2], name, "subsystem_vendor") != 0) continue;
    if (read_attr(&ids[3], name, "subsystem_device") != 0) continue;
    pci_dev_info *rec = &dev_arr[n];
    if (memset_s(rec, sizeof(*rec), 0, sizeof(*rec)) != 0) return RES_FAIL;
    rec->vendor = ids[0];
    rec->device = ids[1];
    rec->subsystem_vendor = ids[2];
    rec->subsystem_device = ids[3];
    // The sysfs entry name is the hexadecimal address "dddd:bb:dd.f".
    int fields = sscanf(name, "%hx:%hhx:%hhx.%hhx", &rec->domain, &rec->bus, &rec->dev, &rec->func);
    if (fields < 4) {
      diag(0, "set pci dev DBDF fail. ret %d dir %s\n", fields, name);
      diag(0, "match pcie dev info fail. ret %d\n", CLI_ERR_OS);
      return CLI_ERR_OS;
    }
    rec->nvme = 0;
    int ret = fill_dev_name(rec, name);
    if (ret != 0) return ret;
    ++n;
  }
  // Sorting by address makes the array order the controller numbering that lib_get_pci_device_info
  // relies on.
  qsort(dev_arr, n, sizeof(*dev_arr), lib_cmp_pci_addr);
  *count = n;
  return 0;
}

int lib_get_pci_device_info(uint8_t channel, uint8_t card_id, pci_dev_info *out) {
  if (out == nullptr) {
    diag(0, "Param [cur_dev] for lib is NULL");
    return RES_EINVAL;
  }
  // Only the first LIB_MAX_PCI_DEV supported functions are ever seen.
  pci_dev_info devs[LIB_MAX_PCI_DEV] = {};
  uint32_t count = 0;
  int ret = lib_scan_device(devs, LIB_MAX_PCI_DEV, &count);
  if (ret != 0) {
    diag(0, "lib scan device fail.");
    return ret;
  }
  // Each controller has at least one function, so too few functions rule out this card_id early.
  if (count < static_cast<uint32_t>(card_id) + 1) {
    diag(0, "controller num(%d) < card id(%u).\n", static_cast<int>(count), card_id);
    return CLI_ERR_CTRL_NOT_FOUND;
  }
  // Controller n is the n-th group of functions sharing domain, bus and device.
  int chosen = -1;
  uint32_t group = 0;
  // With the sorted functions 0000:3b:00.0, 0000:3b:00.1 and 0000:5e:00.0, card 0 is index 0 and
  // card 1 is index 2.
  for (uint32_t i = 0; i < count; ++i) {
    if (i > 0 && same_slot(devs[i], devs[i - 1])) continue;
    if (group == card_id) {
      chosen = static_cast<int>(i);
      break;
    }
    ++group;
  }
  if (chosen < 0) {
    diag(0, "controller id(%u) not found.\n", card_id);
    return CLI_ERR_CTRL_NOT_FOUND;
  }
  // Channel 1 moves to the next function of the same slot when the group starts at function 0. Any
  // other channel keeps the group's first function.
  if (channel == 1 && devs[chosen].func == 0) {
    uint32_t next = static_cast<uint32_t>(chosen) + 1;
    if (next >= count || !same_slot(devs[next], devs[chosen])) {
      diag(0, "error, PF1 of controller not found.");
      return CLI_ERR_CTRL_NOT_FOUND;
    }
    chosen = static_cast<int>(next);
  }
  const pci_dev_info &rec = devs[chosen];
  char node[PATH_MAX];
  struct stat st;
  // The node must have been found during the scan and must exist on the host now; otherwise the
  // driver is reported inaccessible.
  if (rec.dev_name[0] == '\0' || host_path(node, sizeof(node), rec.dev_name) != 0 ||
      stat(node, &st) != 0) {
    diag(0, "The driver cannot be accessed. Please check.");
    return CLI_ERR_DRIVER_ACCESS;
  }
  ret = memcpy_s(out, sizeof(*out), &rec, sizeof(rec));
  if (ret != 0) {
    diag(0, "lib memcpy last_dev to cur_dev fail, ret %d\n", ret);
    return ret;
  }
  return 0;
}

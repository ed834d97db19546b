// Host disks of the simulated host: /dev/sd* nodes, their device
// identification pages in sysfs, and the SG_IO version 3 INQUIRY that reads
// the page from a disk without one.
//
// A disk of the state's "disks" array:
//   name      "sdb" (any name: "sdb1" makes a partition node)
//   kind, wwn the page holds the WWN (32 hexadecimal digits, high half
//             first) where identifier kind 1, 2 or 3 places it; or
//   vpd_pg83  the page itself as hexadecimal text (with neither, the disk
//             has no page: no sysfs file, and INQUIRY reports an error)
//   partitions  number of partition nodes (sdb1, sdb2, ...) beside it
//   page_len  keep only this many bytes of the page
//   sysfs     false: no vpd_pg83 file, the page comes through INQUIRY;
//             "empty": a file with no byte
//   node      false: the node cannot be opened
//   errno     the INQUIRY ioctl fails with this error
//   status, host_status, driver_status   what the INQUIRY reports
#include <errno.h>
#include <json-c/json.h>
#include <scsi/sg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "sim/fw_util.h"
#include "sim/sim.h"
#include "vellumc/vellumc.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *kDiskTag = "disk ";

std::string to_hex(const uint8_t *p, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

// A device identification page with the WWN where the kind puts it: a
// vendor designator up to it, then an NAA designator holding it.
std::vector<uint8_t> page_for(int64_t kind, const char *wwn) {
  std::vector<uint8_t> id = fw_from_hex(wwn);
  size_t offset = kind == 1 ? 8 : kind == 2 ? 104 : 40;
  size_t len = kind == 1 ? 16 : 8;
  id.resize(len, 0);
  std::vector<uint8_t> page(offset + len, 0);
  page[1] = 0x83;
  if (offset > 8) {
    size_t vlen = offset - 8 - 4;
    const uint8_t head[] = {0x02, 0x01, 0x00, static_cast<uint8_t>(vlen)};
    memcpy_s(page.data() + 4, page.size() - 4, head, sizeof(head));
    const char vendor[] = "CORVEX  SIMULATED DISK";
    for (size_t i = 0; i < vlen; ++i) page[8 + i] = i < sizeof(vendor) - 1 ? vendor[i] : ' ';
  }
  const uint8_t naa[] = {0x01, 0x03, 0x00, static_cast<uint8_t>(len)};
  memcpy_s(page.data() + offset - 4, page.size() - (offset - 4), naa, sizeof(naa));
  memcpy_s(page.data() + offset, page.size() - offset, id.data(), len);
  return page;
}

std::vector<uint8_t> disk_page(json_object *disk) {
  const char *given = fw_str(disk, "vpd_pg83", nullptr);
  std::vector<uint8_t> page =
      given != nullptr ? fw_from_hex(given) : page_for(fw_int(disk, "kind", 1), fw_str(disk, "wwn", ""));
  if (given == nullptr && page.size() >= 4) {
    size_t body = page.size() - 4;
    page[2] = static_cast<uint8_t>(body >> 8);
    page[3] = static_cast<uint8_t>(body);
  }
  int64_t keep = fw_int(disk, "page_len", -1);
  if (keep >= 0 && static_cast<size_t>(keep) < page.size()) page.resize(static_cast<size_t>(keep));
  return page;
}

bool has_page(json_object *disk) {
  return fw_str(disk, "vpd_pg83", nullptr) != nullptr || fw_str(disk, "wwn", nullptr) != nullptr;
}

bool flag(json_object *obj, const char *key, bool dflt) {
  json_object *v = nullptr;
  if (!json_object_object_get_ex(obj, key, &v) || v == nullptr) return dflt;
  return json_object_get_boolean(v);
}

json_object *find_disk(json_object *st, const char *name) {
  json_object *disks = json_object_object_get(st, "disks");
  for (size_t i = 0; disks != nullptr && i < json_object_array_length(disks); ++i) {
    json_object *d = json_object_array_get_idx(disks, i);
    if (strcmp(fw_str(d, "name", ""), name) == 0) return d;
  }
  return nullptr;
}

bool write_bytes(const fs::path &p, const std::vector<uint8_t> &bytes) {
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  FILE *f = fopen(p.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

const char *check_inquiry(const sg_io_hdr_t &h) {
  static const uint8_t cdb[6] = {0x12, 0x01, 0x83, 0x00, 0xff, 0x00};
  if (h.dxfer_direction != SG_DXFER_FROM_DEV) return "direction";
  if (h.cmd_len != 6 || h.cmdp == nullptr || memcmp(h.cmdp, cdb, 6) != 0) return "cdb";
  if (h.mx_sb_len != 32 || h.sbp == nullptr) return "sense buffer";
  if (h.dxfer_len != 255 || h.dxferp == nullptr || h.iovec_count != 0) return "data buffer";
  if (h.timeout != 50000) return "timeout";
  return nullptr;
}

}  // namespace

int sim_sync_disks(const char *base, json_object *state) {
  // Into the new tree of sim_sync_host.
  fs::path r(base);
  std::error_code ec;
  json_object *disks = json_object_object_get(state, "disks");
  bool ok = true;
  for (size_t i = 0; disks != nullptr && i < json_object_array_length(disks); ++i) {
    json_object *d = json_object_array_get_idx(disks, i);
    std::string name = fw_str(d, "name", "");
    if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') continue;
    fs::path node = r / "dev" / name;
    if (flag(d, "node", true)) {
      std::string tag = std::string(kDiskTag) + name + "\n";
      ok = ok && write_bytes(node, std::vector<uint8_t>(tag.begin(), tag.end()));
    } else {
      // Listed in /dev, but nothing opens behind it.
      fs::create_symlink("gone-" + name, node, ec);
      ok = ok && !ec;
    }
    for (int64_t p = 1; p <= fw_int(d, "partitions", 0); ++p) {
      std::string part = "partition\n";
      ok = ok && write_bytes(r / "dev" / (name + std::to_string(p)),
                             std::vector<uint8_t>(part.begin(), part.end()));
    }
    json_object *sysfs = json_object_object_get(d, "sysfs");
    bool empty = sysfs != nullptr && strcmp(json_object_get_string(sysfs), "empty") == 0;
    if (!empty && (!has_page(d) || (sysfs != nullptr && !json_object_get_boolean(sysfs)))) continue;
    std::vector<uint8_t> page = empty ? std::vector<uint8_t>() : disk_page(d);
    ok = ok && write_bytes(r / "sys/block" / name / "device/vpd_pg83", page);
  }
  return ok ? 0 : -1;
}

int sim_disk_ioctl(const char *root, int fd, void *arg) {
  auto *h = static_cast<sg_io_hdr_t *>(arg);
  char tag[64] = {0};
  ssize_t got = pread(fd, tag, sizeof(tag) - 1, 0);
  size_t tag_len = strlen(kDiskTag);
  if (got <= 0 || strncmp(tag, kDiskTag, tag_len) != 0) {
    errno = ENOTTY;
    return -1;
  }
  tag[strcspn(tag, "\n")] = '\0';
  const char *name = tag + tag_len;
  sim_hold hold(root);
  json_object *st = hold.ok() ? sim_run_state() : nullptr;
  json_object *disk = find_disk(st, name);
  json_object *e = json_object_new_object();
  json_object_object_add(e, "disk", json_object_new_string(name));
  bool v3 = h->interface_id == 'S' && h->cmdp != nullptr;
  std::string cdb = v3 ? to_hex(h->cmdp, h->cmd_len > 16 ? 16 : h->cmd_len) : "";
  json_object_object_add(e, "cdb", json_object_new_string(cdb.c_str()));
  const char *reject = disk == nullptr       ? "unknown disk"
                       : h->interface_id != 'S' ? "interface id"
                                                : check_inquiry(*h);
  int err = 0;
  if (reject != nullptr) {
    json_object_object_add(e, "reject", json_object_new_string(reject));
    err = EINVAL;
  } else {
    err = static_cast<int>(fw_int(disk, "errno", 0));
  }
  if (err == 0) {
    std::vector<uint8_t> page = has_page(disk) ? disk_page(disk) : std::vector<uint8_t>();
    size_t n = page.size() < h->dxfer_len ? page.size() : h->dxfer_len;
    memset_s(h->dxferp, h->dxfer_len, 0, h->dxfer_len);
    if (n != 0) memcpy_s(h->dxferp, h->dxfer_len, page.data(), n);
    h->resid = static_cast<int>(h->dxfer_len - n);
    // No page: CHECK CONDITION with sense data, as a disk refuses the page.
    h->status = static_cast<unsigned char>(fw_int(disk, "status", page.empty() ? 2 : 0));
    h->masked_status = static_cast<unsigned char>(h->status >> 1);
    h->host_status = static_cast<unsigned short>(fw_int(disk, "host_status", 0));
    h->driver_status = static_cast<unsigned short>(fw_int(disk, "driver_status", page.empty() ? 8 : 0));
    h->sb_len_wr = 0;
    h->info = (h->status | h->host_status | h->driver_status) != 0 ? SG_INFO_CHECK : SG_INFO_OK;
  }
  json_object_object_add(e, "errno", json_object_new_int(err));
  sim_journal_append(root, e);
  json_object_put(e);
  if (err != 0) {
    errno = err;
    return -1;
  }
  return 0;
}

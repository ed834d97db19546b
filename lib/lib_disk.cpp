// Host disk lookup by WWN: the whole disks under /dev in directory order, the
// page from sysfs or, without it, from an INQUIRY sent to the disk.
#include "lib/lib_disk.h"

#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <scsi/sg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <memory>

#include "base/diag.h"
#include "base/host.h"
#include "base/result.h"
#include "cli/cli_types.h"
#include "vellumc/vellumc.h"

namespace {

constexpr const char *kDevDir = "/dev/";
constexpr int kNoDir = -2;
constexpr int kNoDisk = -13;
constexpr int kNoPage = -11;  // empty, too short, or refused by the disk
constexpr int kNodeOpen = CLI_ERR_OPEN;
constexpr unsigned kInquiryTimeoutMs = 50000;
constexpr unsigned kSenseLen = 32;

struct dir_closer {
  void operator()(DIR *d) const { closedir(d); }
};
struct file_closer {
  void operator()(FILE *f) const { fclose(f); }
};

// Where a kind's identifier lies in the page and how many WWN digits count.
struct id_place {
  uint32_t offset;
  uint32_t len;
  uint32_t digits;
};

id_place place_of(uint32_t kind) {
  if (kind == LIB_WWN_VD) return {8, 16, 32};
  if (kind == LIB_WWN_SATA) return {104, 8, 16};
  return {40, 8, 16};
}

// Whole disks only: "sd" and letters (sdb, sdab), never a partition.
bool is_whole_disk(const char *name) {
  if (strncmp(name, "sd", 2) != 0) return false;
  for (const char *p = name; *p != '\0'; ++p) {
    if (!isalpha(static_cast<unsigned char>(*p))) return false;
  }
  return true;
}

// 0 with the page, kNoPage when the file is empty, 1 when there is no file.
int read_sysfs_page(const char *name, uint8_t *page, size_t *got) {
  char abs_path[PATH_MAX];
  char path[PATH_MAX];
  if (sprintf_s(abs_path, sizeof(abs_path), "%s%s%s", "/sys/block/", name, "/device/vpd_pg83") < 0 ||
      host_path(path, sizeof(path), abs_path) != 0)
    return 1;
  std::unique_ptr<FILE, file_closer> f(fopen(path, "rb"));
  if (!f) {
    diag(0, "Open file %s fail.\n", abs_path);
    return 1;
  }
  size_t n = fread(page, 1, LIB_VPD_PAGE_LEN, f.get());
  if (n == 0) {
    diag(0, "fread data fail: file[%s]\n", abs_path);
    return kNoPage;
  }
  *got = n;
  return 0;
}

// The page through INQUIRY (EVPD, page 0x83); 0, or why there is none.
int inquiry_page(const char *name, uint8_t *page, size_t *got) {
  char abs_path[PATH_MAX];
  char path[PATH_MAX];
  if (sprintf_s(abs_path, sizeof(abs_path), "%s%s", kDevDir, name) < 0 ||
      host_path(path, sizeof(path), abs_path) != 0)
    return kNodeOpen;
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return kNodeOpen;
  uint8_t cdb[6] = {0x12, 0x01, 0x83, 0x00, 0xff, 0x00};
  uint8_t sense[kSenseLen] = {};
  sg_io_hdr_t hdr = {};
  hdr.interface_id = 'S';
  hdr.dxfer_direction = SG_DXFER_FROM_DEV;
  hdr.cmd_len = sizeof(cdb);
  hdr.mx_sb_len = sizeof(sense);
  hdr.dxfer_len = LIB_VPD_PAGE_LEN;
  hdr.dxferp = page;
  hdr.cmdp = cdb;
  hdr.sbp = sense;
  hdr.timeout = kInquiryTimeoutMs;
  errno = 0;
  int ret = host_ioctl(fd, SG_IO, &hdr);
  if (ret != 0) ret = errno != 0 ? -errno : -1;
  close(fd);
  if (ret != 0) {
    diag(0, "get vpd83 from disk fail: dev[%s] ret[%d]\n", abs_path, ret);
    return ret;
  }
  // A disk that answered with an error left no page, whatever the buffer holds.
  if (hdr.status != 0 || hdr.host_status != 0 || hdr.driver_status != 0) {
    diag(0, "get vpd83 from disk fail: dev[%s] status[%u/%u/%u]\n", abs_path, hdr.status,
         hdr.host_status, hdr.driver_status);
    return kNoPage;
  }
  int resid = hdr.resid;
  if (resid < 0 || static_cast<unsigned>(resid) > LIB_VPD_PAGE_LEN) resid = 0;
  *got = LIB_VPD_PAGE_LEN - static_cast<unsigned>(resid);
  return 0;
}

// Bytes of the page that are really the page: what was read, within the
// length the page states.
size_t page_extent(const uint8_t *page, size_t got) {
  if (got < 4) return got;
  size_t stated = 4 + (static_cast<size_t>(page[2]) << 8 | page[3]);
  return stated < got ? stated : got;
}

// 0 when the identifier equals the WWN digits, else their difference
// (kNoPage when the page cannot hold the identifier).
int compare_identifier(const uint8_t *page, size_t got, const id_place &at, const char *wwn_text) {
  if (page_extent(page, got) < static_cast<size_t>(at.offset) + at.len) return kNoPage;
  char text[2 * 16 + 1] = {};
  for (uint32_t i = 0; i < at.len; ++i) {
    if (sprintf_s(text + 2 * i, sizeof(text) - 2 * i, "%02x", page[at.offset + i]) != 2) return kNoPage;
  }
  int diff = strncmp(text, wwn_text, at.digits);
  return diff;
}

}  // namespace

int lib_find_disk_by_wwn(char *out, size_t out_size, uint64_t wwn_high, uint64_t wwn_low, uint32_t kind) {
  if (out == nullptr || out_size == 0) return RES_EINVAL;
  char wwn_text[2 * 16 + 1];
  if (sprintf_s(wwn_text, sizeof(wwn_text), "%.16llx%.16llx", static_cast<unsigned long long>(wwn_high),
                static_cast<unsigned long long>(wwn_low)) != 32)
    return RES_EINVAL;
  const id_place at = place_of(kind);
  char dir_path[PATH_MAX];
  if (host_path(dir_path, sizeof(dir_path), kDevDir) != 0) return kNoDir;
  std::unique_ptr<DIR, dir_closer> dir(opendir(dir_path));
  if (!dir) {
    diag(0, "Dir %s open fail.\n", kDevDir);
    return kNoDir;
  }
  int result = kNoDisk;
  uint8_t page[LIB_VPD_PAGE_LEN];
  while (const dirent *ent = readdir(dir.get())) {
    const char *name = ent->d_name;
    if (!is_whole_disk(name)) continue;
    // Each disk is judged by its own page only.
    memset_s(page, sizeof(page), 0, sizeof(page));
    size_t got = 0;
    int ret = read_sysfs_page(name, page, &got);
    if (ret == 1) ret = inquiry_page(name, page, &got);
    // A disk without a readable page cannot be the one; the next may be.
    if (ret == 0) ret = compare_identifier(page, got, at, wwn_text);
    if (ret != 0) {
      result = ret;
      continue;
    }
    ret = sprintf_s(out, out_size, "%s%s", kDevDir, name);
    if (ret < 0) {
      diag(0, "Sprintf_s dev_name [%s] for WWN fail, dest_len %llu\n", name,
           static_cast<unsigned long long>(out_size));
      return ret;
    }
    return 0;
  }
  return result;
}

int util_find_os_drive(char *buf, size_t size, uint32_t role, uint32_t intf, uint64_t wwn) {
  constexpr uint32_t ROLE_PASSTHRU = 5;
  constexpr uint32_t ROLE_SED = 8;
  constexpr uint32_t INTF_SATA = 8;
  if (buf == nullptr) return RES_EINVAL;
  if (role < ROLE_PASSTHRU || role > ROLE_SED) return RES_FAIL;
  return lib_find_disk_by_wwn(buf, size, wwn, 0, intf == INTF_SATA ? 2 : 3);
}

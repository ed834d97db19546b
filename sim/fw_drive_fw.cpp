// Drive firmware download in the firmware model: the disk-type query, the
// NVMe Firmware Image Download through the NVMe pass-through (0x51F) and
// WRITE BUFFER (mode 0Eh, offsets) through the SCSI pass-through. The bytes a
// drive received are kept in ROOT/drive_fw/c<N>/e<enc>-s<slot>.bin; the
// revision text at the image's start (up to 16 bytes, to its first NUL)
// becomes the drive's "fw_pending", which activation makes its firmware.
//
// The NVMe record does not name the drive: the controller downloads into
// the drive of the last disk-type query ("fw_dl_drive").
#include "sim/fw_drive_fw.h"

#include <fcntl.h>
#include <json-c/json.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/host.h"
#include "sim/fw_util.h"
#include "vellumc/vellumc.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kNoDrive = 0x781;       // the specified drive does not exist
constexpr uint32_t kNotSupported = 0x783;  // the device does not support the operation
constexpr int64_t kIntfSas = 1, kIntfSata = 8, kIntfNvme = 10;
constexpr uint32_t kMaxChunk = 4096;
constexpr uint8_t kCheckCondition = 2;

fs::path image_of(const fw_ctx *ctx, json_object *drive) {
  return fs::path(host_get()->root) / "drive_fw" / ("c" + std::to_string(ctx->ctrl_index)) /
         ("e" + std::to_string(fw_int(drive, "enc", 0)) + "-s" + std::to_string(fw_int(drive, "slot", 0)) + ".bin");
}

// Stores one piece of a drive's image; offset 0 starts a new image.
bool store(fw_ctx *ctx, json_object *drive, uint64_t offset, const uint8_t *data, size_t len) {
  fs::path file = image_of(ctx, drive);
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  int fd = open(file.c_str(), O_WRONLY | O_CLOEXEC | O_CREAT | (offset == 0 ? O_TRUNC : 0), 0644);
  if (fd < 0) return false;
  bool ok = pwrite(fd, data, len, static_cast<off_t>(offset)) == static_cast<ssize_t>(len);
  if (close(fd) != 0) ok = false;
  if (!ok) return false;
  if (offset == 0) {
    size_t n = strnlen(reinterpret_cast<const char *>(data), len < 16 ? len : 16);
    std::string rev(reinterpret_cast<const char *>(data), n);
    fw_set_str(ctx, drive, "fw_pending", rev.c_str());
    fw_set_int(ctx, drive, "fw_received", 0);
  }
  int64_t end = static_cast<int64_t>(offset + len);
  if (end > fw_int(drive, "fw_received", 0)) fw_set_int(ctx, drive, "fw_received", end);
  return true;
}

// ADM_CMD_GET_DISKTYPE: the drive address, 4 zero bytes; result0 0 for SAS
// and SATA, 1 for NVMe, 2 for anything else (a drive's "disk_type" wins).
uint32_t get_disktype(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != FW_KIND_RESULT || r.param_len != 8 || fw_get32(r.param, 4) != 0) return FW_ST_INVALID;
  json_object *d = fw_drive_at(ctx, fw_get16(r.param, 0), fw_get16(r.param, 2));
  if (d == nullptr) return kNoDrive;
  int64_t intf = fw_int(d, "intf", 0);
  int64_t kind = intf == kIntfNvme ? 1 : (intf == kIntfSas || intf == kIntfSata) ? 0 : 2;
  ctx->result0 = static_cast<uint32_t>(fw_int(d, "disk_type", kind));
  json_object *target = json_object_new_object();
  json_object_object_add(target, "enc", json_object_new_int64(fw_get16(r.param, 0)));
  json_object_object_add(target, "slot", json_object_new_int64(fw_get16(r.param, 2)));
  fw_set(ctx, ctx->ctrl, "fw_dl_drive", target);
  return FW_ST_OK;
}

// ADM_CMD_NVME_PASSTHRU with Firmware Image Download (0x11): data length
// at 36 (1 to 4096, whole dwords), dword 10 the dwords less one, dword 11
// the offset in dwords, the data at the address at 24; every other field 0.
uint32_t nvme_passthru(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != FW_KIND_WRITE || r.param_len != 8) return FW_ST_INVALID;
  const uint8_t *c = r.nvme_cmd;
  const uint64_t addr = fw_get64(c, 24);
  const uint32_t len = fw_get32(c, 36);
  const uint32_t cdw10 = fw_get32(c, 40);
  const uint32_t cdw11 = fw_get32(c, 44);
  bool rest_zero = fw_zero(c, 1, 24) && fw_zero(c, 32, 36) && fw_zero(c, 48, 72);
  if (c[0] != 0x11 || !rest_zero || addr == 0 || len == 0 || len > kMaxChunk || len % 4 != 0 ||
      cdw10 != len / 4 - 1)
    return FW_ST_INVALID;
  json_object *at = json_object_object_get(ctx->ctrl, "fw_dl_drive");
  json_object *d = at != nullptr ? fw_drive_at(ctx, fw_int(at, "enc", -1), fw_int(at, "slot", -1)) : nullptr;
  if (d == nullptr) return kNoDrive;
  if (fw_int(d, "intf", 0) != kIntfNvme) return kNotSupported;
  const uint8_t *data = reinterpret_cast<const uint8_t *>(static_cast<uintptr_t>(addr));
  return store(ctx, d, static_cast<uint64_t>(cdw11) * 4, data, len) ? FW_ST_OK : FW_ST_INVALID;
}

uint32_t get24(const uint8_t *p) { return static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]; }

// Fixed-format sense data: ILLEGAL REQUEST with the additional sense code.
void illegal_request(fw_ctx *ctx, uint8_t asc) {
  uint8_t s[18] = {0x70, 0, 0x05, 0, 0, 0, 0, 10, 0, 0, 0, 0, asc, 0, 0, 0, 0, 0};
  size_t n = ctx->sense_cap < sizeof(s) ? ctx->sense_cap : sizeof(s);
  if (ctx->sense != nullptr && n > 0) memcpy_s(ctx->sense, ctx->sense_cap, s, n);
  ctx->sense_len = static_cast<uint32_t>(n);
}

}  // namespace

uint8_t fw_drive_write_buffer(fw_ctx *ctx, json_object *drive) {
  const fw_request &r = *ctx->req;
  const uint8_t *cdb = r.cdb;
  // Only mode 0Eh (download microcode with offsets, save, defer activate)
  // into buffer 0, with data to the drive.
  if (r.cdb_len != 10 || cdb[1] != 0x0e || cdb[2] != 0 || cdb[9] != 0 || r.kind != FW_KIND_WRITE) {
    illegal_request(ctx, 0x24);  // invalid field in CDB
    return kCheckCondition;
  }
  if (fw_int(drive, "intf", 0) == kIntfNvme) {
    illegal_request(ctx, 0x20);  // invalid command operation code
    return kCheckCondition;
  }
  const uint32_t offset = get24(cdb + 3);
  const uint32_t len = get24(cdb + 6);
  if (len == 0 || len != r.data_len || len != ctx->dout_len || ctx->dout == nullptr) {
    illegal_request(ctx, 0x24);
    return kCheckCondition;
  }
  if (!store(ctx, drive, offset, ctx->dout, len)) {
    illegal_request(ctx, 0x2c);  // command sequence error
    return kCheckCondition;
  }
  return 0;
}

const fw_handler_row fw_drive_fw_rows[] = {
    {0x818, get_disktype},
    {0x51f, nvme_passthru},
};
const size_t fw_drive_fw_rows_num = sizeof(fw_drive_fw_rows) / sizeof(fw_drive_fw_rows[0]);

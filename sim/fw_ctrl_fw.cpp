// Controller firmware upgrade in the firmware model: chunks of each target
// reassembled by index into ROOT/firmware/c<N>/rx-<type>.bin and checked
// (CRC-32, bitmap, type, flags sequence, lengths); a whole target becomes
// target-<type>.bin and its component's loaded version; activation moves the
// loaded versions into region m (the old ones into region s).
//
// The model reads a component's version from the start of its target: a
// 16-byte version text and a 20-byte build time, as in the version reports.
#include <errno.h>
#include <fcntl.h>
#include <json-c/json.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/host.h"
#include "sim/fw_util.h"
#include "vellumc/vellumc.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kChunk = 4096;
constexpr uint16_t kBitmap = 0x3ff;
constexpr size_t kComponents = 10;
constexpr uint32_t kTransferFailed = 0x314;  // failed to transfer the upgrade file
constexpr uint32_t kBadUpgradeParam = 0x329;  // incorrect firmware upgrade parameters
// Chunk parameters: index 16 at 0, bitmap 16 at 2, type 8 at 4, algorithm 8
// at 5, flags 8 at 6, zero at 7, target size 32 at 8, CRC 32 at 12, length
// 32 at 16.
constexpr size_t kChunkParam = 20;

fs::path fw_dir(const fw_ctx *ctx) {
  return fs::path(host_get()->root) / "firmware" / ("c" + std::to_string(ctx->ctrl_index));
}

std::string type_key(unsigned type) { return std::to_string(type); }

json_object *version_entry(const char *version, const char *time) {
  json_object *e = json_object_new_object();
  json_object_object_add(e, "version", json_object_new_string(version));
  json_object_object_add(e, "time", json_object_new_string(time));
  return e;
}

// The controller's version list, with the model's own texts for entries it
// does not hold yet: 20 entries, region m then region s.
json_object *versions(fw_ctx *ctx) {
  json_object *list = fw_array_of(ctx, ctx->ctrl, "fw_versions");
  for (size_t i = json_object_array_length(list); i < 2 * kComponents; ++i) {
    char version[32], time[32];
    fw_default_version(i, i < kComponents ? "3.1.0" : "3.0.9", version, sizeof(version), time, sizeof(time));
    fw_append(ctx, list, version_entry(version, time));
  }
  return list;
}

// Loaded firmware {"loaded", "entries", "types"}: entries start as the
// active versions, so a component the image does not carry stays as it is.
json_object *loaded(fw_ctx *ctx) {
  json_object *l = fw_object_of(ctx, ctx->ctrl, "loaded_fw");
  json_object *entries = json_object_object_get(l, "entries");
  if (fw_int(l, "loaded", 0) == 0 || entries == nullptr || !json_object_is_type(entries, json_type_array) ||
      json_object_array_length(entries) < kComponents) {
    json_object *active = versions(ctx);
    entries = json_object_new_array();
    for (size_t i = 0; i < kComponents; ++i) {
      json_object *e = json_object_array_get_idx(active, i);
      json_object_array_add(entries, version_entry(fw_str(e, "version", ""), fw_str(e, "time", "")));
    }
    fw_set(ctx, l, "entries", entries);
    fw_set(ctx, l, "types", json_object_new_array());
  }
  return l;
}

// Text of at most width bytes at p, up to its first NUL.
std::string text_at(const uint8_t *p, size_t avail, size_t width) {
  size_t n = avail < width ? avail : width;
  size_t len = strnlen(reinterpret_cast<const char *>(p), n);
  return std::string(reinterpret_cast<const char *>(p), len);
}

// A whole target: its file, and its version as the loaded one.
void target_done(fw_ctx *ctx, unsigned type, const fs::path &rx, uint32_t size) {
  fs::path done = rx.parent_path() / ("target-" + type_key(type) + ".bin");
  std::error_code ec;
  fs::rename(rx, done, ec);
  uint8_t head[36] = {};
  int fd = open(done.c_str(), O_RDONLY | O_CLOEXEC);
  ssize_t got = fd >= 0 ? pread(fd, head, sizeof(head), 0) : -1;
  if (fd >= 0) close(fd);
  size_t avail = got > 0 ? static_cast<size_t>(got) : 0;
  json_object *received = fw_object_of(ctx, ctx->ctrl, "fw_received");
  json_object *r = json_object_new_object();
  json_object_object_add(r, "size", json_object_new_int64(size));
  fw_set(ctx, received, type_key(type).c_str(), r);
  if (type >= kComponents) return;
  json_object *l = loaded(ctx);
  std::string version = text_at(head, avail, 16);
  std::string time = avail > 16 ? text_at(head + 16, avail - 16, 20) : "";
  json_object_array_put_idx(json_object_object_get(l, "entries"), type,
                            version_entry(version.c_str(), time.c_str()));
  json_object *types = json_object_object_get(l, "types");
  bool listed = false;
  for (size_t i = 0; i < json_object_array_length(types); ++i)
    listed = listed || json_object_get_int64(json_object_array_get_idx(types, i)) == type;
  if (!listed) json_object_array_add(types, json_object_new_int64(type));
  fw_set_int(ctx, l, "loaded", 1);
}

// A reception that broke off is forgotten: its next first chunk starts anew.
uint32_t drop(fw_ctx *ctx, json_object *rx, unsigned type, uint32_t status) {
  if (json_object_object_get(rx, type_key(type).c_str()) != nullptr) fw_unset(ctx, rx, type_key(type).c_str());
  return status;
}

bool write_at(const fs::path &file, bool fresh, uint64_t off, const uint8_t *data, size_t len) {
  int flags = O_WRONLY | O_CLOEXEC | (fresh ? O_CREAT | O_TRUNC : 0);
  int fd = open(file.c_str(), flags, 0644);
  if (fd < 0) return false;
  bool ok = pwrite(fd, data, len, static_cast<off_t>(off)) == static_cast<ssize_t>(len);
  return close(fd) == 0 && ok;
}

// A test's stand-in for a user who changes the image file while it is
// being sent: "fw_tamper_file" names a file whose bytes after the header
// are inverted when the next chunk arrives.
void tamper(fw_ctx *ctx) {
  const char *path = fw_str(ctx->ctrl, "fw_tamper_file", nullptr);
  if (path == nullptr) return;
  int fd = open(path, O_RDWR | O_CLOEXEC);
  uint8_t buf[kChunk];
  for (off_t at = 1024; fd >= 0;) {
    ssize_t n = pread(fd, buf, sizeof(buf), at);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) buf[i] = static_cast<uint8_t>(~buf[i]);
    if (pwrite(fd, buf, static_cast<size_t>(n), at) != n) break;
    at += n;
  }
  if (fd >= 0) close(fd);
  fw_unset(ctx, ctx->ctrl, "fw_tamper_file");
}

// ADM_CMD_UPDATE_FW: one chunk of one target.
uint32_t update_fw(fw_ctx *ctx) {
  tamper(ctx);
  const fw_request &r = *ctx->req;
  if (r.kind != FW_KIND_WRITE || r.param_len != kChunkParam || ctx->dout == nullptr) return kBadUpgradeParam;
  const uint16_t index = fw_get16(r.param, 0);
  const uint16_t bitmap = fw_get16(r.param, 2);
  const unsigned type = r.param[4];
  const unsigned algo = r.param[5];
  const unsigned flags = r.param[6];
  const uint32_t size = fw_get32(r.param, 8);
  const uint32_t crc = fw_get32(r.param, 12);
  const uint32_t len = fw_get32(r.param, 16);
  if (r.param[7] != 0 || bitmap != kBitmap || type >= 16 || ((bitmap >> type) & 1) == 0 || algo > 1 ||
      size == 0 || len == 0 || len > kChunk || len != r.data_len || len != ctx->dout_len)
    return kBadUpgradeParam;
  if (flags != 1 && flags != 2 && flags != 4 && flags != 5) return kBadUpgradeParam;
  json_object *rx = fw_object_of(ctx, ctx->ctrl, "fw_rx");
  if (fw_crc32(ctx->dout, len) != crc) return drop(ctx, rx, type, kTransferFailed);
  const uint64_t at = static_cast<uint64_t>(index) * kChunk;
  const bool first = (flags & 1) != 0;
  const bool last = (flags & 4) != 0;
  // Shape of the chunk in its target: only chunks are whole targets, every
  // chunk but the last is full, the last one ends the target.
  bool shape_ok = last ? at + len == size : len == kChunk && at + len < size;
  if (first && index != 0) shape_ok = false;
  json_object *cur = json_object_object_get(rx, type_key(type).c_str());
  if (!first) {
    if (cur == nullptr || fw_int(cur, "next", -1) != index || fw_int(cur, "size", -1) != size ||
        fw_int(cur, "algo", -1) != algo)
      shape_ok = false;
  }
  if (!shape_ok) return drop(ctx, rx, type, kTransferFailed);
  std::error_code ec;
  fs::path dir = fw_dir(ctx);
  fs::create_directories(dir, ec);
  fs::path file = dir / ("rx-" + type_key(type) + ".bin");
  if (!write_at(file, first, at, ctx->dout, len)) return drop(ctx, rx, type, kTransferFailed);
  if (last) {
    drop(ctx, rx, type, 0);
    target_done(ctx, type, file, size);
    return FW_ST_OK;
  }
  if (first) {
    cur = json_object_new_object();
    json_object_object_add(cur, "size", json_object_new_int64(size));
    json_object_object_add(cur, "algo", json_object_new_int64(algo));
    fw_set(ctx, rx, type_key(type).c_str(), cur);
  }
  fw_set_int(ctx, cur, "next", index + 1);
  return FW_ST_OK;
}

// ADM_CMD_ACTIVE_FW: bitmap 16 at 0, zero at 2, type at 3 (0 cold, 1 hot).
// The loaded components whose bit is set become active; the versions they
// replace move to region s.
uint32_t active_fw(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != FW_KIND_NO_DATA || r.param_len != 4 || fw_get16(r.param, 0) != kBitmap || r.param[2] != 0 || r.param[3] > 1)
    return kBadUpgradeParam;
  const uint16_t bitmap = fw_get16(r.param, 0);
  fw_set_str(ctx, ctx->ctrl, "last_activation", r.param[3] == 0 ? "cold" : "hot");
  json_object *l = json_object_object_get(ctx->ctrl, "loaded_fw");
  if (fw_int(l, "loaded", 0) == 0) return FW_ST_OK;
  json_object *list = versions(ctx);
  json_object *entries = json_object_object_get(l, "entries");
  json_object *types = json_object_object_get(l, "types");
  for (size_t i = 0; types != nullptr && i < json_object_array_length(types); ++i) {
    int64_t t = json_object_get_int64(json_object_array_get_idx(types, i));
    if (t < 0 || static_cast<size_t>(t) >= kComponents || ((bitmap >> t) & 1) == 0) continue;
    json_object *old = json_object_array_get_idx(list, static_cast<size_t>(t));
    json_object *now = json_object_array_get_idx(entries, static_cast<size_t>(t));
    json_object_array_put_idx(list, kComponents + static_cast<size_t>(t), json_object_get(old));
    json_object_array_put_idx(list, static_cast<size_t>(t),
                              version_entry(fw_str(now, "version", ""), fw_str(now, "time", "")));
  }
  fw_changed(ctx);
  fw_set_int(ctx, l, "loaded", 0);
  fw_set(ctx, l, "types", json_object_new_array());
  return FW_ST_OK;
}

}  // namespace

const fw_handler_row fw_ctrl_fw_rows[] = {
    {0x37, update_fw},
    {0x38, active_fw},
};
const size_t fw_ctrl_fw_rows_num = sizeof(fw_ctrl_fw_rows) / sizeof(fw_ctrl_fw_rows[0]);

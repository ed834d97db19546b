// Files of the download commands: dump (0x53d), logs (0x67) and the NAND log
// (0x550) served by file id, a size query and then chunks with their CRC-32,
// from files installed below the root; the NAND copy chosen with 0x551.
#include <errno.h>
#include <fcntl.h>
#include <json-c/json.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "sim/fw_util.h"
#include "sim/sim.h"

namespace {

// Request parameter block of a transfer.
constexpr size_t kReqParamLen = 12;
constexpr size_t kReqFileId = 0, kReqFlags = 1, kReqSeq = 2, kReqOffset = 4, kReqLength = 8;
// Answer head, then the data.
constexpr size_t kRepTotal = 0, kRepMaxPayload = 4, kRepRsvd = 8, kRepDataLen = 12, kRepCrc = 16;
constexpr uint32_t kRepHead = 20;
constexpr uint32_t kChunkMax = 4076;
constexpr uint8_t kFlagSize = 1, kFlagMiddle = 2, kFlagLast = 4;
constexpr uint32_t kDefaultMaxPayload = 4096;
// The firmware's statuses of a file it does not have.
constexpr uint32_t kStNoLog = 0x31f, kStNoDump = 0x322, kStNoNand = 0x32a;
constexpr uint16_t kGetLog = 0x67, kGetDump = 0x53d, kGetNand = 0x550, kSetNandIdx = 0x551;
// nandlog.bin header.
constexpr uint32_t kNandMagic = 0x5A5B5C5D;
constexpr size_t kNandHead = 64, kNandCnt = 4, kNandValid = 7, kNandDesc = 8;

std::string files_dir(const char *root, int ctrl) {
  return std::string(root) + "/files/c" + std::to_string(ctrl);
}

bool read_whole(const std::string &path, std::vector<uint8_t> *out) {
  FILE *f = fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  out->clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) out->insert(out->end(), buf, buf + n);
  bool ok = ferror(f) == 0;
  fclose(f);
  return ok;
}

// The installed name of a file id of an admin code, or NULL.
const char *name_of(uint16_t code, uint8_t id) {
  static const char *const log_names[] = {"ap.bin", "imu.bin", "ap_index.gz", "imu_index.gz", "lastword.bin"};
  if (code == kGetLog) return id < 5 ? log_names[id] : nullptr;
  if (code == kGetDump) return id == 0 ? "dump-flash.bin" : id == 1 ? "dump-ram.bin" : nullptr;
  if (code == kGetNand) return id == 2 ? "nandlog.bin" : nullptr;
  return nullptr;
}

uint32_t missing_status(uint16_t code) {
  return code == kGetLog ? kStNoLog : code == kGetDump ? kStNoDump : kStNoNand;
}

// The copies of a well-formed NAND image: their count and size, or false.
bool nand_layout(const std::vector<uint8_t> &img, uint32_t *cnt, uint64_t *copy) {
  if (img.size() < kNandHead || fw_get32(img.data(), 0) != kNandMagic || img[kNandValid] > 7) return false;
  uint64_t sum = 0;
  for (unsigned i = 0; i < img[kNandValid]; i++) sum += fw_get32(img.data(), kNandDesc + 8 * i + 4);
  if (img.size() != kNandHead + img[kNandCnt] * sum) return false;
  *cnt = img[kNandCnt];
  *copy = sum;
  return true;
}

// The file as the controller hands it out now: for the NAND log with a copy
// chosen, the header with one copy and that copy.
bool file_content(fw_ctx *ctx, uint16_t code, uint8_t id, std::vector<uint8_t> *out) {
  const char *name = name_of(code, id);
  if (name == nullptr || !read_whole(files_dir(ctx->root, ctx->ctrl_index) + "/" + name, out)) return false;
  int64_t idx = fw_int(ctx->ctrl, "nand_log_idx", 255);
  uint32_t cnt = 0;
  uint64_t copy = 0;
  if (code == kGetNand && idx != 255 && nand_layout(*out, &cnt, &copy) && idx < cnt) {
    std::vector<uint8_t> one(out->begin(), out->begin() + kNandHead);
    one[kNandCnt] = 1;
    auto from = out->begin() + static_cast<long>(kNandHead + idx * copy);
    one.insert(one.end(), from, from + static_cast<long>(copy));
    out->swap(one);
  }
  return true;
}

// A download fault of the state: controllers.N.download_fault {"kind",
// "at" (chunk number, default 1), "file" (file id, default any)}.
const char *fault_at(fw_ctx *ctx, uint8_t id, uint16_t seq) {
  json_object *f = json_object_object_get(ctx->ctrl, "download_fault");
  if (f == nullptr) return nullptr;
  if (fw_int(f, "file", id) != id || fw_int(f, "at", 1) != seq) return nullptr;
  return fw_str(f, "kind", nullptr);
}

uint32_t serve_file(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != FW_KIND_READ || r.param_len != kReqParamLen || ctx->din_len < kRepHead) return FW_ST_INVALID;
  uint8_t id = r.param[kReqFileId];
  uint8_t flags = r.param[kReqFlags];
  uint16_t seq = fw_get16(r.param, kReqSeq);
  uint32_t offset = fw_get32(r.param, kReqOffset);
  uint32_t length = fw_get32(r.param, kReqLength);
  if (name_of(r.code, id) == nullptr) return FW_ST_INVALID;
  std::vector<uint8_t> file;
  if (!file_content(ctx, r.code, id, &file)) return missing_status(r.code);
  if (file.size() > UINT32_MAX) return FW_ST_INVALID;
  uint32_t total = static_cast<uint32_t>(file.size());
  uint32_t max_payload = static_cast<uint32_t>(fw_int(ctx->ctrl, "max_payload", kDefaultMaxPayload));
  uint32_t chunk = max_payload < kChunkMax ? max_payload : kChunkMax;
  uint8_t *d = ctx->din;
  uint32_t n = ctx->din_len;
  fw_put32(d, n, kRepRsvd, 0);
  if (flags == kFlagSize) {
    if (seq != 0 || offset != 0 || length != 0 || n != kRepHead) return FW_ST_INVALID;
    fw_put32(d, n, kRepTotal, total);
    fw_put32(d, n, kRepMaxPayload, max_payload);
    fw_put32(d, n, kRepDataLen, 0);
    fw_put32(d, n, kRepCrc, 0);
    return FW_ST_OK;
  }
  // A chunk: where the plan of the size query puts it, and nothing else.
  if ((flags != kFlagMiddle && flags != kFlagLast) || chunk == 0 || n != chunk + kRepHead || length == 0 ||
      length > chunk || static_cast<uint64_t>(seq) * chunk != offset ||
      static_cast<uint64_t>(offset) + length > total ||
      (flags == kFlagLast) != (static_cast<uint64_t>(offset) + length == total) ||
      (flags == kFlagMiddle && length != chunk)) {
    return FW_ST_INVALID;
  }
  const char *fault = fault_at(ctx, id, seq);
  std::string kind = fault != nullptr ? fault : "";
  uint32_t send = length;
  if (kind == "short") send = length - 1;
  const uint8_t *data = file.data() + offset;
  memcpy(d + kRepHead, data, send);
  uint32_t crc = fw_crc32(data, send);
  uint32_t data_len = send;
  if (kind == "long") data_len = chunk + 1;  // claims more than the buffer holds
  if (kind == "crc") crc ^= 1;
  fw_put32(d, n, kRepTotal, kind == "total" ? total + 1 : total);
  fw_put32(d, n, kRepMaxPayload, kind == "chunk_size" ? chunk / 2 : max_payload);
  fw_put32(d, n, kRepDataLen, data_len);
  fw_put32(d, n, kRepCrc, crc);
  return FW_ST_OK;
}

// 0x551: the NAND copy that the next 0x550 transfer hands out, 0 to 7, or
// 255 for all of them.
uint32_t set_nand_idx(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != FW_KIND_NO_DATA || r.param_len != 4 || r.param[1] != 0 || r.param[2] != 0 || r.param[3] != 0)
    return FW_ST_INVALID;
  uint8_t idx = r.param[0];
  if (idx > 7 && idx != 255) return FW_ST_INVALID;
  std::vector<uint8_t> img;
  uint32_t cnt = 0;
  uint64_t copy = 0;
  if (idx != 255 && read_whole(files_dir(ctx->root, ctx->ctrl_index) + "/nandlog.bin", &img) &&
      nand_layout(img, &cnt, &copy) && idx >= cnt) {
    return kStNoNand;
  }
  if (fw_int(ctx->ctrl, "nand_log_idx", 255) != idx) fw_set_int(ctx, ctx->ctrl, "nand_log_idx", idx);
  return FW_ST_OK;
}

bool copy_file(const std::string &from, const std::string &to) {
  std::vector<uint8_t> data;
  if (!read_whole(from, &data)) return false;
  std::string tmp = to + ".tmp";
  FILE *f = fopen(tmp.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = data.empty() || fwrite(data.data(), 1, data.size(), f) == data.size();
  ok = fclose(f) == 0 && ok;
  return ok && rename(tmp.c_str(), to.c_str()) == 0;
}

}  // namespace

const fw_handler_row fw_files_rows[] = {
    {kGetLog, serve_file},
    {kGetDump, serve_file},
    {kGetNand, serve_file},
    {kSetNandIdx, set_nand_idx},
};
const size_t fw_files_rows_num = sizeof(fw_files_rows) / sizeof(fw_files_rows[0]);

int sim_install_files(const char *root, int ctrl, const char *kind, const char *variant, const char *src) {
  if (root == nullptr || kind == nullptr || src == nullptr || ctrl < 0) return -1;
  sim_hold hold(root);
  if (!hold.ok()) return -1;
  std::string dir = std::string(root) + "/files";
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return -1;
  dir = files_dir(root, ctrl);
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return -1;
  std::string k = kind;
  if (k == "dump") {
    std::string v = variant != nullptr ? variant : "flash";
    if (v != "flash" && v != "ram") return -1;
    return copy_file(src, dir + "/dump-" + v + ".bin") ? 0 : -1;
  }
  if (k == "nandlog") return copy_file(src, dir + "/nandlog.bin") ? 0 : -1;
  if (k != "log") return -1;
  int copied = 0;
  for (uint8_t id = 0; id < 5; id++) {
    std::string name = name_of(kGetLog, id);
    std::string from = std::string(src) + "/" + name;
    if (access(from.c_str(), R_OK) != 0) continue;
    if (!copy_file(from, dir + "/" + name)) return -1;
    copied++;
  }
  return copied > 0 ? 0 : -1;
}

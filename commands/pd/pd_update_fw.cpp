// cx:ex:sx update fw file=x: downloads a drive firmware image in 4 KiB
// chunks, by SCSI WRITE BUFFER (download microcode with offsets, save,
// defer activation) for SAS and SATA drives and by NVMe Firmware Image
// Download for NVMe drives, after asking the controller the drive's kind.
#include <linux/nvme_ioctl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <memory>

#include "base/diag.h"
#include "base/fd.h"
#include "base/result.h"
#include "cli/cli_msg.h"
#include "cli/cli_out.h"
#include "cli/cli_param.h"
#include "cli/cli_progress.h"
#include "cli/cli_util.h"
#include "commands/cmd_node.h"
#include "commands/ctrl/ctrl_fw_image.h"
#include "commands/pd/pd_cmds.h"
#include "lib/lib_param.h"
#include "lib/lib_req.h"
#include "lib/lib_transport.h"
#include "vellumc/vellumc.h"

// The NVMe admin pass-through command record the controller reads.
struct pd_nvme_cmd {
  uint8_t opcode;
  uint8_t flags;
  uint16_t rsvd1;
  uint32_t nsid;
  uint32_t cdw2;
  uint32_t cdw3;
  uint64_t metadata;
  uint64_t addr;
  uint32_t metadata_len;
  uint32_t data_len;
  uint32_t cdw10;
  uint32_t cdw11;
  uint32_t cdw12;
  uint32_t cdw13;
  uint32_t cdw14;
  uint32_t cdw15;
  uint32_t timeout_ms;
  uint32_t result;
};
static_assert(sizeof(pd_nvme_cmd) == 72 && sizeof(pd_nvme_cmd) == sizeof(nvme_passthru_cmd),
              "pd_nvme_cmd is the 72-byte nvme_passthru_cmd");
static_assert(offsetof(pd_nvme_cmd, opcode) == offsetof(nvme_passthru_cmd, opcode) &&
                  offsetof(pd_nvme_cmd, flags) == offsetof(nvme_passthru_cmd, flags) &&
                  offsetof(pd_nvme_cmd, nsid) == offsetof(nvme_passthru_cmd, nsid) &&
                  offsetof(pd_nvme_cmd, cdw2) == offsetof(nvme_passthru_cmd, cdw2) &&
                  offsetof(pd_nvme_cmd, metadata) == offsetof(nvme_passthru_cmd, metadata) &&
                  offsetof(pd_nvme_cmd, addr) == offsetof(nvme_passthru_cmd, addr) &&
                  offsetof(pd_nvme_cmd, metadata_len) == offsetof(nvme_passthru_cmd, metadata_len) &&
                  offsetof(pd_nvme_cmd, data_len) == offsetof(nvme_passthru_cmd, data_len) &&
                  offsetof(pd_nvme_cmd, cdw10) == offsetof(nvme_passthru_cmd, cdw10) &&
                  offsetof(pd_nvme_cmd, cdw11) == offsetof(nvme_passthru_cmd, cdw11) &&
                  offsetof(pd_nvme_cmd, cdw15) == offsetof(nvme_passthru_cmd, cdw15) &&
                  offsetof(pd_nvme_cmd, timeout_ms) == offsetof(nvme_passthru_cmd, timeout_ms) &&
                  offsetof(pd_nvme_cmd, result) == offsetof(nvme_passthru_cmd, result),
              "pd_nvme_cmd follows nvme_passthru_cmd");

namespace {

constexpr uint32_t PD_FW_CHUNK = 4096;
constexpr uint32_t PD_FW_TIMEOUT_MS = 120000;
constexpr uint32_t PD_FW_PATH_SIZE = 767;
constexpr uint32_t PD_SENSE_LEN = 96;
constexpr uint8_t PD_WRITE_BUFFER = 0x3b;
constexpr uint8_t PD_WB_MODE_OFFSETS_SAVE_DEFER = 0x0e;
// WRITE BUFFER carries a 24-bit buffer offset: the last chunk must start
// below 16 MiB, so an image may be 16 MiB at most.
constexpr uint64_t PD_WB_MAX_IMAGE = 16u * 1024u * 1024u;
constexpr uint64_t PD_FW_MAX_SIZE = 0xFFFFFFFEu;
constexpr uint8_t PD_NVME_FW_DOWNLOAD = 0x11;
enum : uint32_t { PD_KIND_SCSI = 0, PD_KIND_NVME = 1 };

struct free_deleter {
  void operator()(void *p) const { free(p); }
};
using page_buf = std::unique_ptr<uint8_t[], free_deleter>;

uint64_t addr_of(const void *p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

void put24be(uint8_t *p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 16);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v);
}

// Stops the progress line on every way out of a transfer.
struct progress_guard {
  bool on = false;
  ~progress_guard() {
    if (on) progress_stop();
  }
};

// The image is read only through fd, opened once, so a file renamed over
// its path during the transfer never reaches the drive; size is its size
// on that descriptor.
int scsi_download(cli_minor_node *node, lib_param *req, int fd, uint64_t size) {
  void *page = util_alloc_page_buf();
  if (page == nullptr) {
    diag(0, "Malloc data is NULL\n");
    return RES_ENOMEM;
  }
  // The core frees the node's buffer after the command.
  free(node->data);
  node->data = page;
  if (size == 0 || size > PD_FW_MAX_SIZE || size > PD_WB_MAX_IMAGE) {
    diag(0, "Get file size err!\n");
    return CLI_ERR_FILE_SIZE;
  }
  uint8_t sense[PD_SENSE_LEN] = {};
  page_buf block(static_cast<uint8_t *>(util_alloc_page_buf()));
  if (block == nullptr) return RES_ENOMEM;
  scsi_cmd_param sp{};
  sp.enc_id = cmd_path_id(node, CLI_TYPE_ENCL);
  sp.slot_id = cmd_path_id(node, CLI_TYPE_SLOT);
  sp.cdb_len = 10;
  sp.sense_len = PD_SENSE_LEN;
  sp.sense = sense;
  req->subopcode = ADM_CMD_SCSI_PASSTHRU;
  req->param_len = LIB_SCSI_PARAM_LEN;
  req->param.ext = block.get();
  req->dma = page;
  progress_guard progress;
  int ret = progress_start();
  if (ret != 0) return ret;
  progress.on = true;
  const uint32_t chunks = static_cast<uint32_t>((size + PD_FW_CHUNK - 1) / PD_FW_CHUNK);
  for (uint32_t i = 0; i < chunks; i++) {
    ret = memset_s(page, PD_FW_CHUNK, 0, PD_FW_CHUNK);
    if (ret != 0) {
      diag(0, "Memset data fail, ret %d\n", ret);
      return ret;
    }
    const uint32_t offset = i * PD_FW_CHUNK;
    const uint32_t len =
        (i + 1 == chunks && size % PD_FW_CHUNK != 0) ? static_cast<uint32_t>(size % PD_FW_CHUNK) : PD_FW_CHUNK;
    ret = file_read_fd_at(fd, page, offset, len);
    if (ret != 0) {
      diag(0, "Read file part fail ret %d\n", ret);
      return RES_EINVAL;
    }
    memset_s(sp.cdb, sizeof(sp.cdb), 0, sizeof(sp.cdb));
    sp.cdb[0] = PD_WRITE_BUFFER;
    sp.cdb[1] = PD_WB_MODE_OFFSETS_SAVE_DEFER;
    put24be(&sp.cdb[3], offset);
    put24be(&sp.cdb[6], len);
    memcpy_s(block.get(), LIB_SCSI_PARAM_LEN, &sp, sizeof(sp));
    req->data_len = static_cast<uint16_t>(len);
    ret = lib_send_adm_cmd(req);
    if (ret != 0) {
      diag(0, "SCSI disk Upgrade Failed!\n");
      return ret;
    }
    // After chunk i the line shows i x 4096 bytes of the size: the share
    // sent before it (0 % after the first chunk).
    if (progress_set(static_cast<double>(offset) / static_cast<double>(size)) != 0) return CLI_ERR_OS;
  }
  progress_stop();
  progress.on = false;
  cli_msg("Driver firmware upgraded!\n");
  return 0;
}

int nvme_download(lib_param *req, int fd, uint64_t size) {
  page_buf cmd_page(static_cast<uint8_t *>(util_alloc_page_buf()));
  if (cmd_page == nullptr) {
    cli_msg("Get NVME Command param failed!\n");
    return RES_ENXIO;
  }
  page_buf data(static_cast<uint8_t *>(util_alloc_page_buf()));
  if (data == nullptr) return RES_ENXIO;
  if (size > PD_FW_MAX_SIZE) return RES_EINVAL;
  if (size % 4 != 0) return RES_EPROTO;
  // An empty image would end "successfully" with nothing downloaded.
  if (size == 0) {
    diag(0, "Get file size err!\n");
    return CLI_ERR_FILE_SIZE;
  }
  auto *cmd = reinterpret_cast<pd_nvme_cmd *>(cmd_page.get());
  cmd->opcode = PD_NVME_FW_DOWNLOAD;
  cmd->nsid = 0;
  cmd->addr = addr_of(data.get());
  req->subopcode = ADM_CMD_NVME_PASSTHRU;
  req->param_len = 8;
  const uint64_t record = addr_of(cmd);
  memcpy_s(req->param.bytes, sizeof(req->param.bytes), &record, sizeof(record));
  req->data_len = 0;
  req->dma = nullptr;
  // No progress line on this path: its lines are the result lines alone.
  int ret = 0;
  for (uint64_t offset = 0; offset < size; offset += PD_FW_CHUNK) {
    // Only a chunk that holds data is measured and sent.
    const uint32_t len = static_cast<uint32_t>(size - offset < PD_FW_CHUNK ? size - offset : PD_FW_CHUNK);
    cmd->data_len = len;
    cmd->cdw10 = len / 4 - 1;
    cmd->cdw11 = static_cast<uint32_t>(offset / 4);
    ret = file_read_fd_at(fd, data.get(), offset, len);
    if (ret != 0) {
      cli_msg("Read file part fail ret %d\n", ret);
      return RES_EINVAL;
    }
    ret = lib_send_adm_cmd(req);
    if (ret != 0) {
      out_print_rule_to(notice_stream(), "-", OUT_RULE_WIDTH);
      diag(0, "NVME drive upgrade fail. ret %d\n", ret);
      return ret;
    }
  }
  cli_msg("NVME Drive Upgrade Success!\n");
  out_print_rule_to(notice_stream(), "-", OUT_RULE_WIDTH);
  return 0;
}

}  // namespace

int pd_update_fw_exec(cli_minor_node *node, cli_type_node *) {
  if (node == nullptr) return CLI_ERR_NULL_INPUT;
  lib_param req{};
  req.opcode = LIB_OPCODE_RESULT;
  req.subopcode = ADM_CMD_GET_DISKTYPE;
  req.param_len = 8;
  int ret = cmd_send_req(node, &req, CMD_OBJ_DRIVE);
  if (ret != 0) {
    diag(0, "Get disk type fail.\n");
    return req.result0 > PD_KIND_NVME ? RES_FAIL : ret;
  }
  const uint32_t kind = req.result0;
  if (kind > PD_KIND_NVME) {
    diag(0, "Unsupported disk type.\n");
    return RES_FAIL;
  }
  char path[PD_FW_PATH_SIZE] = {};
  ret = param_copy_value(node, "file", path, sizeof(path));
  if (ret != 0) return ret;
  if (file_exists(path) != 0) {
    cli_msg("This file is not exist!\n");
    return CLI_ERR_OPEN;
  }
  // Opened once: every chunk of either path comes from this descriptor.
  struct stat st;
  fd_closer image{file_open_input(path, &st)};
  if (image.fd < 0) {
    diag(0, image.fd == FILE_INPUT_NOT_REGULAR ? "%s is not a regular file\n" : "Can not open file %s\n", path);
    return CLI_ERR_OPEN;
  }
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  lib_param xfer{};
  xfer.opcode = LIB_OPCODE_WRITE;
  xfer.card_id = static_cast<uint8_t>(cmd_path_id(node, CLI_TYPE_CTRL) & 0xff);
  xfer.timeout_ms = PD_FW_TIMEOUT_MS;
  cli_root *root = cmd_root_of(node);
  const time_t start = time(nullptr);
  if (root != nullptr) root->start_time = start;
  ret = kind == PD_KIND_SCSI ? scsi_download(node, &xfer, image.fd, size) : nvme_download(&xfer, image.fd, size);
  if (ret != 0) return ret;
  fw_done_line(start, "Update drive firmware ");
  return 0;
}

// SCSI generic transport of the management requests.
#include "lib/lib_transport.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/bsg.h>
#include <linux/nvme_ioctl.h>
#include <scsi/sg.h>
#include <stdio.h>
#include <unistd.h>

#include "base/diag.h"
#include "base/fd.h"
#include "base/host.h"
#include "base/result.h"
#include "cli/cli_types.h"
#include "vellumc/vellumc.h"

// The management message keeps the layout of the NVMe admin pass-through.
static_assert(sizeof(adm_msg) == sizeof(nvme_passthru_cmd), "adm_msg size");
// data_len16 and param_len share the 32-bit command word cdw3, as its low and high halves.
static_assert(offsetof(adm_msg, opcode) == offsetof(nvme_passthru_cmd, opcode) &&
                  offsetof(adm_msg, subopcode) == offsetof(nvme_passthru_cmd, cdw2) &&
                  offsetof(adm_msg, data_len16) == offsetof(nvme_passthru_cmd, cdw3) &&
                  offsetof(adm_msg, param_len) == offsetof(nvme_passthru_cmd, cdw3) + 2 &&
                  offsetof(adm_msg, rsvd2) == offsetof(nvme_passthru_cmd, metadata) &&
                  offsetof(adm_msg, addr) == offsetof(nvme_passthru_cmd, addr) &&
                  offsetof(adm_msg, rsvd3) == offsetof(nvme_passthru_cmd, metadata_len) &&
                  offsetof(adm_msg, data_len) == offsetof(nvme_passthru_cmd, data_len) &&
                  offsetof(adm_msg, param) == offsetof(nvme_passthru_cmd, cdw10) &&
                  offsetof(adm_msg, timeout_ms) == offsetof(nvme_passthru_cmd, timeout_ms) &&
                  offsetof(adm_msg, result) == offsetof(nvme_passthru_cmd, result),
              "adm_msg follows nvme_passthru_cmd");

// The residue of the last read's data phase, as stored by lib_send_bsg; 0 outside a run.
uint32_t lib_last_din_resid(void) {
  const cli_root *run = cli_run_root();
  return run != nullptr ? run->last_din_resid : 0;
}

namespace {

uint64_t addr_of(const void *p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

// The kernel waits ten minutes longer than the controller; never wraps.
uint32_t kernel_timeout(uint32_t timeout_ms) {
  // Adding in 64 bits lets an oversized sum clamp to UINT32_MAX instead of wrapping.
  uint64_t t = static_cast<uint64_t>(timeout_ms) + LIB_KERNEL_EXTRA_TIMEOUT_MS;
  return t > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(t);
}

void dump_bytes(const char *what, const void *data, size_t len) {
  if (data == nullptr) return;
  // At most 256 bytes are dumped, 32 per line, with a newline after the last byte.
  if (len > 256) len = 256;
  diag(4, "%s:\n", what);
  const auto *p = static_cast<const uint8_t *>(data);
  for (size_t i = 0; i < len; ++i)
    diag(4, "%02x%s", p[i], (i % 32 == 31 || i + 1 == len) ? "\n" : " ");
}

void dump_request(lib_param *req) {
  // Requests are dumped only above level 4, and never for the two UART log requests.
  if (diag_level() <= 4 || req->subopcode == ADM_CMD_GET_UART_LOG ||
      req->subopcode == ADM_CMD_SEND_UART_LOG)
    return;
  diag(4, "lib_param->opcode %u\n", req->opcode);
  diag(4, "lib_param->channel %u\n", req->channel);
  diag(4, "lib_param->card_id %u\n", req->card_id);
  diag(4, "lib_param->subopcode %u\n", req->subopcode);
  diag(4, "lib_param->data_len %u\n", req->data_len);
  diag(4, "lib_param->param_len %u\n", req->param_len);
  diag(4, "lib_param->timeout_ms %u\n", req->timeout_ms);
  dump_bytes("lib_param->param", lib_param_block_of(req), req->param_len);
  dump_bytes("lib_param->dma", req->dma, req->data_len);
}

// Data phase of the header by request kind; the long-parameter form belongs
// to management messages only.
void set_data(sg_io_v4 *hdr, const lib_param *req, bool management) {
  // Reads take their data phase from dma and writes send dma. A long-parameter no-data management
  // request sends its parameter block instead, matching the 0xC3 form built by lib_build_adm_msg.
  // Other kinds have no data phase.
  if (req->opcode == LIB_OPCODE_READ) {
    hdr->din_xfer_len = req->data_len;
    hdr->din_xferp = addr_of(req->dma);
  } else if (req->opcode == LIB_OPCODE_WRITE) {
    hdr->dout_xfer_len = req->data_len;
    hdr->dout_xferp = addr_of(req->dma);
  } else if (management && req->opcode == LIB_OPCODE_NODATA && req->param_len > LIB_PARAM_INLINE_LEN) {
    hdr->dout_xfer_len = req->param_len;
    hdr->dout_xferp = addr_of(req->param.ext);
  }
}

int build_scsi_req(lib_bsg_scsi_req *blk, const lib_param *req, scsi_cmd_param *sp) {
  // The SCSI parameters must sit in a separate block of exactly LIB_SCSI_PARAM_LEN bytes.
  if (req->param_len != LIB_SCSI_PARAM_LEN || req->param.ext == nullptr) {
    diag(0, "[ERROR] Scsi cmd param length %u error.\n", req->param_len);
    return RES_EINVAL;
  }
  int ret = memcpy_s(sp, sizeof(*sp), req->param.ext, sizeof(*sp));
  if (ret != 0) return ret;
  blk->msg_code = LIB_MSG_SCSI;
  blk->opcode = req->opcode;
  blk->sense_len = sp->sense_len;
  blk->cdb_len = sp->cdb_len;
  blk->subopcode = req->subopcode;
  blk->addr = addr_of(req->dma);
  blk->enc_id = sp->enc_id;
  blk->slot_id = sp->slot_id;
  blk->pass16 = sp->pass16;
  blk->pass8 = sp->pass8;
  blk->data_len = req->data_len;
  // memcpy_s fails, and the request is refused, when cdb_len exceeds the block's CDB field.
  ret = memcpy_s(blk->cdb, sizeof(blk->cdb), sp->cdb, sp->cdb_len);
  if (ret != 0) {
    diag(0, "[ERROR] Scsi cdb struct copy to ioctl fail!");
    return ret;
  }
  // The sense buffer is the caller's own, named in its SCSI parameters.
  blk->sense_addr = addr_of(sp->sense);
  blk->timeout_ms = req->timeout_ms;
  return 0;
}

// A failed ioctl yields a negative errno, with ETIMEDOUT turned into -ETIME and an unset errno
// into -EIO. Otherwise the result is the controller status; device status 2 with transport status
// 0 gives 2. A positive ioctl return is only logged.
int ioctl_result(int rc, const sg_io_v4 &hdr) {
  if (rc < 0) {
    int e = errno;
    // Both time-out errnos are the command's time-out.
    if (e == ETIMEDOUT) return -ETIME;
    return e != 0 ? -e : -EIO;
  }
  if (rc > 0) diag(0, "BSG ioctl returns %d\n", rc);
  uint32_t exe = hdr.device_status | (hdr.transport_status << 8);
  if (exe != 0) diag(0, "controller returns an error, exe_ret %u\n", exe);
  return static_cast<int>(exe);
}

}  // namespace

// Inline parameters are copied into the message's parameter words. A long block is allowed only
// for no-data requests: the opcode becomes 0xC3, and both lengths and the address describe the
// parameter block instead of dma. A zero parameter length copies nothing.
int lib_build_adm_msg(adm_msg *msg, const lib_param *req) {
  if (msg == nullptr || req == nullptr) return RES_EINVAL;
  if (req->opcode != LIB_OPCODE_NODATA && req->param_len > LIB_PARAM_INLINE_LEN) {
    diag(0, "[ERROR] Read or Write Command param data too long!");
    return 14;
  }
  int ret = memset_s(msg, sizeof(*msg), 0, sizeof(*msg));
  if (ret != 0) return ret;
  msg->opcode = req->opcode;
  msg->subopcode = req->subopcode;
  // The data length is stored twice, in the 16-bit field of cdw3 and in the 32-bit data length.
  msg->data_len16 = req->data_len;
  msg->data_len = req->data_len;
  msg->param_len = req->param_len;
  msg->addr = addr_of(req->dma);
  msg->timeout_ms = req->timeout_ms;
  if (req->param_len > 0 && req->param_len <= LIB_PARAM_INLINE_LEN) {
    ret = memcpy_s(msg->param, sizeof(msg->param), req->param.bytes, req->param_len);
    if (ret != 0) {
      diag(0, "[ERROR] copy cmd_param to dwords fail");
      return ret;
    }
  } else if (req->param_len > LIB_PARAM_INLINE_LEN) {
    // The parameter block travels as data.
    msg->opcode = LIB_OPCODE_LONG_PARAM;
    msg->addr = addr_of(req->param.ext);
    msg->data_len16 = req->param_len;
    msg->data_len = req->param_len;
  }
  return 0;
}

// A SCSI pass-through request uses the SCSI block and the caller's sense buffer as the response.
// Every other request uses a management block and a local response buffer. After the ioctl the
// read residue is recorded, and management requests get their answer words.
int lib_send_bsg(int fd, lib_param *req) {
  if (req == nullptr) return CLI_ERR_NULL_INPUT;
  // 0xC3 is made here from a no-data request; no other kind goes out.
  if (req->opcode != LIB_OPCODE_NODATA && req->opcode != LIB_OPCODE_WRITE && req->opcode != LIB_OPCODE_READ &&
      req->opcode != LIB_OPCODE_RESULT) {
    diag(0, "[ERROR] request kind 0x%x error.\n", req->opcode);
    return RES_EINVAL;
  }
  uint8_t resp[LIB_BSG_RESP_LEN] = {};
  sg_io_v4 hdr = {};
  hdr.guard = 'Q';
  hdr.protocol = BSG_PROTOCOL_SCSI;
  hdr.subprotocol = BSG_SUB_PROTOCOL_SCSI_TRANSPORT;
  // request_len is the same for both block shapes.
  hdr.request_len = LIB_BSG_REQ_LEN;
  hdr.timeout = kernel_timeout(req->timeout_ms);
  const bool scsi = req->subopcode == ADM_CMD_SCSI_PASSTHRU;
  lib_bsg_scsi_req scsi_blk = {};
  lib_bsg_req adm_blk = {};
  if (scsi) {
    scsi_cmd_param sp = {};
    int ret = build_scsi_req(&scsi_blk, req, &sp);
    if (ret != 0) return ret;
    hdr.request = addr_of(&scsi_blk);
    // The sense buffer is the response: exactly the length the caller gave.
    hdr.response = addr_of(sp.sense);
    // Without a sense buffer no response is accepted.
    hdr.max_response_len = sp.sense != nullptr ? sp.sense_len : 0;
    if (sp.sense != nullptr && memset_s(sp.sense, sp.sense_len, 0, sp.sense_len) != 0)
      return RES_EINVAL;
  } else {
    // A long-parameter no-data request needs its separate block, which its data phase points to.
    if (req->opcode == LIB_OPCODE_NODATA && req->param_len > LIB_PARAM_INLINE_LEN &&
        req->param.ext == nullptr)
      return RES_EINVAL;
    adm_blk.msg_code = LIB_MSG_ADMIN;
    int ret = lib_build_adm_msg(&adm_blk.msg, req);
    if (ret != 0) return ret;
    hdr.request = addr_of(&adm_blk);
    hdr.response = addr_of(resp);
    hdr.max_response_len = LIB_BSG_RESP_LEN;
  }
  set_data(&hdr, req, !scsi);
  // errno is cleared so that ioctl_result can tell an ioctl failure that left errno unset.
  errno = 0;
  int rc = host_ioctl(fd, SG_IO, &hdr);
  int ret = ioctl_result(rc, hdr);
  if (cli_root *run = cli_run_root(); run != nullptr) {
    run->last_din_resid = 0;
    // The residue is reset for every request. It is kept only when the ioctl did not fail and the
    // residue lies within din_xfer_len, which is 0 for non-read requests.
    if (rc >= 0 && hdr.din_resid > 0 && static_cast<uint32_t>(hdr.din_resid) <= hdr.din_xfer_len)
      run->last_din_resid = static_cast<uint32_t>(hdr.din_resid);
  }
  if (!scsi) {
    // The answer words are the first 8 bytes of the response, copied whatever the outcome; resp
    // starts zeroed.
    memcpy_s(&req->result0, sizeof(req->result0), resp, 4);
    memcpy_s(&req->result1, sizeof(req->result1), resp + 4, 4);
  }
  return ret;
}

// The device is looked up once per run and kept in the run root. Later requests reuse it while its
// name is set, whatever their card_id. The node is opened for each request and closed by the
// guard. A zero timeout is replaced in the caller's record before dumping and sending.
int lib_send_adm_cmd(lib_param *req) {
  if (req == nullptr) {
    diag(0, "[ERROR] input lib param NULL.");
    return CLI_ERR_NULL_INPUT;
  }
  cli_root *run = cli_run_root();
  if (run == nullptr) {
    diag(0, "[ERROR] no run to send the request in.");
    return CLI_ERR_NULL_INPUT;
  }
  pci_dev_info &cur_dev = run->cur_dev;
  if (cur_dev.dev_name[0] == '\0') {
    // Every request goes to the controller's first function.
    int ret = lib_get_pci_device_info(0, req->card_id, &cur_dev);
    if (ret != 0) {
      diag(0, "[ERROR] lib get pci device info fail, ret %d, ctrlid %u, channel %u\n", ret,
           req->card_id, req->channel);
      return ret;
    }
  }
  char node[PATH_MAX];
  fd_closer guard{-1};
  // If the path cannot be mapped the descriptor stays -1 and takes the same open-failure path.
  if (host_path(node, sizeof(node), cur_dev.dev_name) == 0) guard.fd = open(node, O_RDONLY | O_CLOEXEC);
  if (guard.fd < 0) {
    diag(0, "[ERROR] Open device [%s] fail! ret %d\n", cur_dev.dev_name, -errno);
    return CLI_ERR_OPEN;
  }
  if (req->timeout_ms == 0) req->timeout_ms = LIB_DEFAULT_TIMEOUT_MS;
  dump_request(req);
  int ret = lib_send_bsg(guard.fd, req);
  if (ret != 0) diag(0, "[ERROR] lib send adm cmd fail, ret %d, dev %s\n", ret, cur_dev.dev_name);
  return ret;
}

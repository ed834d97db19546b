// Decoding of a request exactly as the driver receives it; a malformed one
// is refused with the reason the journal records.
#include "sim/sim_fw_decode.h"

#include <string.h>

#include "sim/fw_util.h"
#include "vellumc/vellumc.h"

namespace {

// The request block is 144 bytes, an admin request must offer a 96-byte response buffer, and the
// kernel's time-out is the controller's plus 600000 ms, which is ten minutes.
constexpr uint32_t kReqLen = 144;
constexpr uint32_t kRespLen = 96;
constexpr uint32_t kExtraTimeout = 600000;

// The kernel's time-out: ten minutes above the controller's, at most all ones.
bool kernel_timeout_ok(const sg_io_v4 &h, uint32_t timeout_ms) {
  // For example, a controller time-out of 30000 ms needs a header time-out of 630000, and one near
  // UINT32_MAX is clamped to all ones. A controller time-out of zero is refused whatever the
  // header holds.
  uint64_t want = static_cast<uint64_t>(timeout_ms) + kExtraTimeout;
  if (want > UINT32_MAX) want = UINT32_MAX;
  return timeout_ms != 0 && h.timeout == want;
}

// Returns the first mismatch only. Every input field the driver leaves unset must be zero, and
// every output field must still be zero on entry because the kernel fills them in.
const char *check_header(const sg_io_v4 &h) {
  if (h.guard != 'Q') return "guard";
  if (h.protocol != BSG_PROTOCOL_SCSI || h.subprotocol != BSG_SUB_PROTOCOL_SCSI_TRANSPORT) return "protocol";
  if (h.request_len != kReqLen || h.request == 0) return "request_len";
  if (h.request_tag != 0 || h.request_attr != 0 || h.request_priority != 0 || h.request_extra != 0)
    return "request fields";
  if (h.dout_iovec_count != 0 || h.din_iovec_count != 0) return "iovec";
  if (h.flags != 0 || h.usr_ptr != 0 || h.spare_in != 0) return "flags";
  if (h.driver_status != 0 || h.transport_status != 0 || h.device_status != 0 || h.retry_delay != 0 ||
      h.info != 0 || h.duration != 0 || h.response_len != 0 || h.din_resid != 0 || h.dout_resid != 0 ||
      h.generated_tag != 0 || h.spare_out != 0)
    return "output fields";
  return nullptr;
}

// Data phase of a kind: 0 none, 1 to the controller, 2 from it.
const char *check_data(const sg_io_v4 &h, int dir, uint32_t len, uint64_t addr) {
  // With no data phase, the message gives neither length nor address and neither header direction
  // is set; otherwise the message's length and address must equal the header's buffer for that
  // direction exactly, with the other direction empty.
  if (dir == 0) {
    if (len != 0 || addr != 0) return "data on a no-data request";
    if (h.din_xfer_len != 0 || h.din_xferp != 0 || h.dout_xfer_len != 0 || h.dout_xferp != 0)
      return "data phase on a no-data request";
    return nullptr;
  }
  if (len == 0 || addr == 0) return "missing data buffer";
  if (dir == 1) {
    if (h.dout_xfer_len != len || h.dout_xferp != addr || h.din_xfer_len != 0 || h.din_xferp != 0)
      return "data-out does not match the message";
  } else {
    if (h.din_xfer_len != len || h.din_xferp != addr || h.dout_xfer_len != 0 || h.dout_xferp != 0)
      return "data-in does not match the message";
  }
  return nullptr;
}

// Admin block layout: kind at 8, code at 16, a 16-bit data length at 20 that must equal the 32-bit
// one at 44, parameter length at 22, data address at 32, 24 inline parameter bytes at 48 to 71,
// time-out at 72 and a result word at 76 that must be zero.
const char *decode_admin(const sg_io_v4 &h, const uint8_t *b, fw_request *r) {
  if (h.max_response_len != kRespLen || h.response == 0) return "response buffer";
  r->kind = b[8];
  if (!fw_zero(b, 9, 16)) return "reserved bytes 9-15";
  r->code = fw_get16(b, 16);
  if (fw_get16(b, 18) != 0) return "reserved bytes 18-19";
  uint16_t dl16 = fw_get16(b, 20);
  r->param_len = fw_get16(b, 22);
  if (!fw_zero(b, 24, 32)) return "reserved bytes 24-31";
  uint64_t addr = fw_get64(b, 32);
  if (fw_get32(b, 40) != 0) return "reserved bytes 40-43";
  r->data_len = fw_get32(b, 44);
  if (dl16 != r->data_len) return "data lengths differ";
  r->timeout_ms = fw_get32(b, 72);
  if (fw_get32(b, 76) != 0) return "result word set";
  if (!fw_zero(b, 80, kReqLen)) return "reserved bytes 80-143";
  if (!kernel_timeout_ok(h, r->timeout_ms)) return "timeout";
  const uint8_t *inl = b + 48;
  int dir = 0;
  switch (r->kind) {
    case FW_KIND_NO_DATA:
    case FW_KIND_RESULT:
      dir = 0;
      break;
    case FW_KIND_WRITE:
      dir = 1;
      break;
    case FW_KIND_READ:
      dir = 2;
      break;
    case FW_KIND_LONG_PARAM: {
      // Long parameters travel as the write data: more than 24 bytes, at most one page, with the
      // inline area all zero. For example, param_len 100 needs data_len 100 and copies 100 bytes
      // from the data address.
      if (r->param_len <= 24 || r->param_len > FW_PAGE) return "long parameter length";
      if (r->data_len != r->param_len) return "long parameters: data length is not the parameter length";
      if (!fw_zero(inl, 0, 24)) return "long parameters: inline bytes set";
      const char *why = check_data(h, 1, r->data_len, addr);
      if (why != nullptr) return why;
      // The copy from the user address happens only after check_data has matched it against the
      // header's data-out buffer.
      memcpy_s(r->param, sizeof(r->param), fw_ptr_of(addr), r->param_len);
      return nullptr;
    }
    default:
      return "request kind";
  }
  // Inline parameters leave the rest of the 24 bytes zero; param_len 8, for instance, requires
  // bytes 8 to 23 of the inline area to be zero.
  if (r->param_len > 24) return "parameter length above 24";
  if (!fw_zero(inl, r->param_len, 24)) return "inline bytes beyond the parameter length";
  memcpy_s(r->param, sizeof(r->param), inl, r->param_len);
  if (r->code == FW_CODE_NVME_PASSTHRU && r->kind == FW_KIND_WRITE) {
    // The parameters hold the address of an NVMe admin command record, which
    // carries its own data address: the request itself has no data phase.
    if (r->param_len != 8 || fw_get64(r->param, 0) == 0) return "nvme command record";
    memcpy_s(r->nvme_cmd, sizeof(r->nvme_cmd), fw_ptr_of(fw_get64(r->param, 0)), sizeof(r->nvme_cmd));
    // Checked as a no-data request even though the kind is write, so data_len and the data address
    // must both be zero.
    return check_data(h, 0, r->data_len, addr);
  }
  return check_data(h, dir, r->data_len, addr);
}

// SCSI block layout: sense length at 16, CDB length at 18, code at 20 (only 0x51e), data address
// at 32, enclosure and slot at 48 and 50, data length at 68, a 32-byte CDB area at 72, sense
// address at 104 and time-out at 128.
const char *decode_scsi(const sg_io_v4 &h, const uint8_t *b, fw_request *r) {
  r->kind = b[8];
  if (!fw_zero(b, 9, 16)) return "reserved bytes 9-15";
  r->sense_len = fw_get16(b, 16);
  r->cdb_len = b[18];
  if (b[19] != 0) return "reserved byte 19";
  r->code = fw_get16(b, 20);
  if (r->code != FW_CODE_SCSI_PASSTHRU) return "pass-through code";
  if (!fw_zero(b, 22, 32)) return "reserved bytes 22-31";
  uint64_t addr = fw_get64(b, 32);
  if (!fw_zero(b, 40, 48)) return "reserved bytes 40-47";
  r->enc_id = fw_get16(b, 48);
  r->slot_id = fw_get16(b, 50);
  if (!fw_zero(b, 55, 68)) return "reserved bytes 55-67";
  r->data_len = fw_get32(b, 68);
  if (r->cdb_len == 0 || r->cdb_len > 32) return "cdb length";
  // A CDB of length 6, for example, leaves bytes 6 to 31 of its area zero.
  if (!fw_zero(b + 72, r->cdb_len, 32)) return "cdb bytes beyond its length";
  memcpy_s(r->cdb, sizeof(r->cdb), b + 72, r->cdb_len);
  uint64_t sense = fw_get64(b, 104);
  if (!fw_zero(b, 112, 128)) return "reserved bytes 112-127";
  r->timeout_ms = fw_get32(b, 128);
  if (!fw_zero(b, 132, kReqLen)) return "reserved bytes 132-143";
  if (!kernel_timeout_ok(h, r->timeout_ms)) return "timeout";
  // The header's response buffer is the sense buffer, so its address and maximum length must equal
  // the block's.
  if (h.response != sense || h.max_response_len != r->sense_len) return "sense buffer";
  // Only the no-data, write and read kinds are accepted here; a result or long-parameter kind is
  // refused.
  switch (r->kind) {
    case FW_KIND_NO_DATA:
      return check_data(h, 0, r->data_len, addr);
    case FW_KIND_WRITE:
      return check_data(h, 1, r->data_len, addr);
    case FW_KIND_READ:
      return check_data(h, 2, r->data_len, addr);
    default:
      return "request kind";
  }
}

}  // namespace

// Clearing first means every field left undecoded reads zero and reject stays NULL unless a check
// sets it. The header is checked before the block is read, since that check refuses a zero request
// address.
void fw_decode(const sg_io_v4 *hdr, fw_decoded *d) {
  memset_s(d, sizeof(*d), 0, sizeof(*d));
  d->hdr = hdr;
  d->reject = check_header(*hdr);
  if (d->reject != nullptr) return;
  const uint8_t *blk = fw_ptr_of(hdr->request);
  d->req.msg_code = fw_get32(blk, 0);
  // Message code 0 is a management request and 1 a SCSI pass-through; any other value is refused
  // once bytes 4 to 7 are zero.
  if (fw_get32(blk, 4) != 0) d->reject = "reserved bytes 4-7";
  else if (d->req.msg_code == 0) d->reject = decode_admin(*hdr, blk, &d->req);
  else if (d->req.msg_code == 1) d->reject = decode_scsi(*hdr, blk, &d->req);
  else d->reject = "message code";
}

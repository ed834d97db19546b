// Decoding of a request exactly as the driver receives it: the SG_IO v4
// header and the 144-byte block of a management request or a SCSI
// pass-through, from byte offsets alone.
#ifndef CORVEX_SIM_SIM_FW_DECODE_H
#define CORVEX_SIM_SIM_FW_DECODE_H

#include <linux/bsg.h>
#include <stdint.h>

#include "sim/sim_fw.h"

// The admin codes whose requests the decoder reads differently: the SCSI
// pass-through block, and the NVMe command record its parameters point to.
constexpr uint16_t FW_CODE_SCSI_PASSTHRU = 0x51e;
constexpr uint16_t FW_CODE_NVME_PASSTHRU = 0x51f;

// The request as decoded, with what the journal records.
struct fw_decoded {
  fw_request req;
  const sg_io_v4 *hdr;
  const char *reject;  // reason of a refusal, or NULL
};

// A user address of the request as a pointer.
inline const uint8_t *fw_ptr_of(uint64_t addr) {
  return reinterpret_cast<const uint8_t *>(static_cast<uintptr_t>(addr));
}

// Fills d from hdr and its block (d is cleared first); d->reject is the
// reason when the driver would refuse the request with EINVAL.
void fw_decode(const sg_io_v4 *hdr, fw_decoded *d);

#endif

// Controller answers taken from the fuzzer's input, one SG_IO at a time:
// the ioctl's errno, the device and transport status, the two result words
// and the reply data up to the whole buffer the request brought. An input
// that has run out answers success with nothing.
#ifndef CORVEX_FUZZ_REPLY_SCRIPT_H
#define CORVEX_FUZZ_REPLY_SCRIPT_H

#include <errno.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <linux/bsg.h>
#include <scsi/sg.h>
#include <stdint.h>
#include <string.h>

#include <vector>

namespace fuzz_replies {

// The errnos the driver and the kernel give an SG_IO.
constexpr int k_errnos[] = {EIO, EBUSY, ENOMEM, EFAULT, EINVAL, ETIMEDOUT, ETIME, ENODEV, ENXIO,
                            EINTR, EAGAIN, ECANCELED, ERFKILL, EPERM, EOVERFLOW, 0};

inline void fill(FuzzedDataProvider &in, uint64_t addr, uint32_t room) {
  if (addr == 0 || room == 0) return;
  uint32_t n = in.ConsumeIntegralInRange<uint32_t>(0, room);
  std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(n);
  if (!bytes.empty()) memcpy(reinterpret_cast<void *>(static_cast<uintptr_t>(addr)), bytes.data(), bytes.size());
}

// Answers one SG_IO request from the input; the ioctl's result.
inline int answer(FuzzedDataProvider &in, unsigned long request, void *arg) {
  if (request != SG_IO || arg == nullptr) {
    errno = ENOTTY;
    return -1;
  }
  auto *h = static_cast<sg_io_v4 *>(arg);
  uint8_t how = in.ConsumeIntegral<uint8_t>();
  if ((how & 7) == 7) {
    errno = k_errnos[in.ConsumeIntegralInRange<size_t>(0, sizeof(k_errnos) / sizeof(k_errnos[0]) - 1)];
    return -1;
  }
  if ((how & 8) != 0) {
    h->device_status = in.ConsumeIntegral<uint8_t>();
    h->transport_status = in.ConsumeIntegral<uint8_t>();
    h->driver_status = in.ConsumeIntegral<uint8_t>();
  }
  // The response holds the result words (or the sense of a pass-through).
  if ((how & 16) != 0) fill(in, h->response, h->max_response_len);
  fill(in, h->din_xferp, h->din_xfer_len);
  return (how & 0xe0) == 0xe0 ? 1 : 0;
}

}  // namespace fuzz_replies

#endif

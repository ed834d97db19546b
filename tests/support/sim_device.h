// A management request built from byte offsets alone, as the driver hands
// it to a controller's node, and a simulated host with that node open: for
// the tests that speak to the firmware model below the tool.
#ifndef CORVEX_TESTS_SUPPORT_SIM_DEVICE_H
#define CORVEX_TESTS_SUPPORT_SIM_DEVICE_H

#include <fcntl.h>
#include <linux/bsg.h>
#include <stdint.h>
#include <unistd.h>

#include <vector>

#include "tests/support/sim_host.h"

namespace support {

// The header points into the request itself, so it is never copied.
struct raw_request {
  sg_io_v4 hdr{};
  uint8_t block[144]{};
  uint8_t resp[96]{};
  alignas(4096) uint8_t page[4096]{};
  uint8_t data[64]{};

  void put16(size_t off, unsigned v) {
    block[off] = static_cast<uint8_t>(v);
    block[off + 1] = static_cast<uint8_t>(v >> 8);
  }
  void put32(size_t off, uint32_t v) {
    put16(off, v & 0xffff);
    put16(off + 2, v >> 16);
  }
  void put64(size_t off, uint64_t v) {
    put32(off, static_cast<uint32_t>(v));
    put32(off + 4, static_cast<uint32_t>(v >> 32));
  }
  // kind 0xC2 reads a page, 0xC1 writes 64 bytes, any other has no data;
  // the parameters inline.
  raw_request(uint8_t kind, uint16_t code, const std::vector<uint8_t> &param) {
    hdr.guard = 'Q';
    hdr.subprotocol = 2;
    hdr.request_len = 144;
    hdr.request = reinterpret_cast<uintptr_t>(block);
    hdr.max_response_len = 96;
    hdr.response = reinterpret_cast<uintptr_t>(resp);
    hdr.timeout = 180000 + 600000;
    block[8] = kind;
    put16(16, code);
    put16(22, static_cast<unsigned>(param.size()));
    put32(72, 180000);
    for (size_t i = 0; i < param.size(); ++i) block[48 + i] = param[i];
    if (kind == 0xC2) {
      put16(20, 4096);
      put32(44, 4096);
      put64(32, reinterpret_cast<uintptr_t>(page));
      hdr.din_xfer_len = 4096;
      hdr.din_xferp = reinterpret_cast<uintptr_t>(page);
    } else if (kind == 0xC1) {
      put16(20, 64);
      put32(44, 64);
      put64(32, reinterpret_cast<uintptr_t>(data));
      hdr.dout_xfer_len = 64;
      hdr.dout_xferp = reinterpret_cast<uintptr_t>(data);
    }
  }
  raw_request(const raw_request &) = delete;
  raw_request &operator=(const raw_request &) = delete;
  unsigned status() const { return hdr.device_status | hdr.transport_status << 8; }
};

// The default root with the node of controller 0 open as fd.
class SimDevice : public SimHost {
 protected:
  int fd = -1;
  void SetUp() override {
    SimHost::SetUp();
    fd = open((root + "/dev/bsg/corvex3").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
  }
  void TearDown() override {
    close(fd);
    SimHost::TearDown();
  }
};

}  // namespace support

#endif

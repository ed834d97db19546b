// The simulated controller's file transfer answers strictly: a request off
// the plan of the size query is refused with 0x2c0, as is an unknown file
// id or copy; the answers carry the total, the payload, the data length and
// a CRC-32 computed here bit by bit.
#include <string.h>

#include <string>
#include <vector>

#include "lib/lib_transport.h"
#include "tests/support/sim_host.h"

namespace {

using support::SimHost;

// Computes a CRC-32 over the polynomial 0x04C11DB7 without reflection, starting from zero and with
// no final XOR: each byte is XORed into the top eight bits and then shifted out one bit at a time.
// The answer's CRC field is compared against this exact form.
uint32_t crc_of(const uint8_t *p, size_t n) {
  uint32_t crc = 0;
  for (size_t i = 0; i < n; i++) {
    crc ^= static_cast<uint32_t>(p[i]) << 24;
    for (int b = 0; b < 8; b++) crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// Reads a little-endian 32-bit value. Only p[3] is cast first, because p[3] << 24 as an int could
// reach the sign bit; the lower shifts fit in an int.
uint32_t le32(const uint8_t *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

class SimFiles : public SimHost {
 protected:
  // The answer buffer for every read. It is page-aligned and one page long, which is the largest
  // data_len the plan allows (a 4076-byte chunk plus its 20-byte header).
  alignas(4096) uint8_t page_[4096];
  std::string file_;
  void SetUp() override {
    SimHost::SetUp();
    // 5000 bytes split into one full chunk of 4076 bytes plus a last chunk of 924 bytes (5000 -
    // 4076). The pattern i * 7 + 3 (mod 256) lets a payload read from the wrong offset fail the
    // memcmp.
    file_.resize(5000);
    for (size_t i = 0; i < file_.size(); i++) file_[i] = static_cast<char>(i * 7 + 3);
    std::string src = root + "/in.bin";
    support::write_file(src, file_);
    sim("install", {"0", "dump", src, "flash"});
    support::new_run();
  }
  // Packs the 12 parameter bytes: byte 0 is the id, byte 1 the flags, bytes 2-3 the seq, bytes 4-7
  // the offset and bytes 8-11 the length, each copied in host byte order. Only a read attaches
  // page_ and data_len, so other kinds go out without a buffer.
  int send(uint16_t code, uint8_t id, uint8_t flags, uint16_t seq, uint32_t offset, uint32_t length,
           uint16_t data_len, uint8_t kind = LIB_OPCODE_READ) {
    lib_param req = {};
    req.opcode = kind;
    req.subopcode = code;
    req.param_len = 12;
    uint8_t *b = req.param.bytes;
    b[0] = id;
    b[1] = flags;
    memcpy(b + 2, &seq, 2);
    memcpy(b + 4, &offset, 4);
    memcpy(b + 8, &length, 4);
    if (kind == LIB_OPCODE_READ) {
      req.dma = page_;
      req.data_len = data_len;
    }
    return lib_send_adm_cmd(&req);
  }
};

TEST_F(SimFiles, AnswersFollowThePlan) {
  // The size query is flags 1 with seq, offset and length all zero, and a 20-byte buffer that
  // holds only the header. The answer gives the total size at byte 0 and 4096 at byte 4.
  ASSERT_EQ(send(0x53d, 0, 1, 0, 0, 0, 20), 0);
  EXPECT_EQ(le32(page_), 5000u);
  EXPECT_EQ(le32(page_ + 4), 4096u);
  // The last chunk is flags 4 with seq 1. Its offset is 1 x 4076, its length is the remaining 924
  // bytes, and its buffer is 4076 + 20.
  ASSERT_EQ(send(0x53d, 0, 4, 1, 4076, 924, 4096), 0);
  EXPECT_EQ(le32(page_ + 12), 924u);
  EXPECT_EQ(memcmp(page_ + 20, file_.data() + 4076, 924), 0);
  // The CRC at byte 16 covers only the 924 payload bytes that start at byte 20, not the header.
  EXPECT_EQ(le32(page_ + 16), crc_of(page_ + 20, 924));
}

TEST_F(SimFiles, RequestsOffThePlanAreRefused) {
  struct Case {
    const char *what;
    uint16_t code;
    uint8_t id, flags;
    uint16_t seq;
    uint32_t offset, length;
    uint16_t data_len;
  };
  const Case cases[] = {
      {"size query with a larger buffer", 0x53d, 0, 1, 0, 0, 0, 4096},
      {"size query with a length", 0x53d, 0, 1, 0, 0, 10, 20},
      {"offset not seq times chunk", 0x53d, 0, 2, 1, 4000, 4076, 4096},
      {"middle chunk shorter than the chunk", 0x53d, 0, 2, 0, 0, 100, 4096},
      {"last flag before the end", 0x53d, 0, 4, 0, 0, 4076, 4096},
      {"past the end", 0x53d, 0, 4, 1, 4076, 925, 4096},
      {"buffer not chunk + 20", 0x53d, 0, 2, 0, 0, 4076, 2048},
      {"unknown flags", 0x53d, 0, 3, 0, 0, 4076, 4096},
      {"unknown dump id", 0x53d, 2, 1, 0, 0, 0, 20},
      {"unknown log id", 0x67, 5, 1, 0, 0, 0, 20},
      {"unknown nand id", 0x550, 0, 1, 0, 0, 0, 20},
  };
  for (const Case &c : cases) {
    // Each case sends a read that differs from a valid request in a single field, so the refusal
    // can only come from that field.
    EXPECT_EQ(send(c.code, c.id, c.flags, c.seq, c.offset, c.length, c.data_len), 0x2c0) << c.what;
  }
  // Files not installed answer the firmware's own statuses.
  EXPECT_EQ(send(0x53d, 1, 1, 0, 0, 0, 20), 0x322);
  EXPECT_EQ(send(0x67, 0, 1, 0, 0, 0, 20), 0x31f);
  EXPECT_EQ(send(0x550, 2, 1, 0, 0, 0, 20), 0x32a);
}

TEST_F(SimFiles, NandCopyChoice) {
  lib_param req = {};
  req.opcode = LIB_OPCODE_NODATA;
  req.subopcode = 0x551;
  req.param_len = 4;
  // Ids 8 and 254 are refused, id 3 is accepted, and id 255 is refused once byte 1 is set.
  for (uint8_t id : {uint8_t{8}, uint8_t{254}}) {
    req.param.bytes[0] = id;
    EXPECT_EQ(lib_send_adm_cmd(&req), 0x2c0) << int{id};
  }
  req.param.bytes[0] = 3;
  EXPECT_EQ(lib_send_adm_cmd(&req), 0);
  req.param.bytes[0] = 255;
  req.param.bytes[1] = 1;
  EXPECT_EQ(lib_send_adm_cmd(&req), 0x2c0);
}

}  // namespace

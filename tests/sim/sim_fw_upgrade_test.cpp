// The simulated controller's checks of firmware chunks, sent in this
// process one request at a time: a chunk out of its sequence, with a wrong
// CRC, length or parameter is refused and ends its target's reception.
#include <string.h>

#include <string>
#include <vector>

#include "lib/lib_transport.h"
#include "tests/support/fw_image_writer.h"
#include "tests/support/support.h"

namespace {

// Calls new_run on both sides of each test. The reception state that the steps below build up
// therefore starts and ends within one test.
class SimFwUpgrade : public support::SimHost {
 protected:
  void SetUp() override {
    SimHost::SetUp();
    support::new_run();
  }
  void TearDown() override {
    support::new_run();
    SimHost::TearDown();
  }
};

// Fields follow the order of the 20 parameter bytes: index 0-1, bitmap 2-3, type 4, algo 5, flags
// 6, zero 7, size 8-11, crc 12-15, len 16-19. The brace lists in the test fill them in this order.
// crc is int64_t so that -1 can ask for the computed CRC while every 32-bit value stays
// representable.
struct chunk {
  uint16_t index;
  uint16_t bitmap = 0x3ff;
  uint8_t type = 2;
  uint8_t algo = 0;
  uint8_t flags;
  uint8_t zero = 0;
  uint32_t size;
  int64_t crc = -1;  // -1: the data's
  uint32_t len;
};

// Sends one chunk of `data` (len bytes from index x 4096): the status.
int send(const chunk &c, const fwimg::bytes &data) {
  // One static page is reused by every call. It is cleared first, so bytes past the copied data
  // are zero.
  alignas(4096) static uint8_t page[4096];
  memset(page, 0, sizeof(page));
  size_t at = static_cast<size_t>(c.index) * 4096;
  // Copies at most the bytes left in data. For example, index 2 starts at 8192 of 9000, so 808
  // bytes are copied. An index past the end leaves the page all zero.
  if (at < data.size()) memcpy(page, data.data() + at, std::min<size_t>(c.len, data.size() - at));
  uint8_t p[20] = {};
  // The computed CRC covers c.len bytes of the page. A len longer than the data therefore includes
  // the zero padding.
  uint32_t crc = c.crc >= 0 ? static_cast<uint32_t>(c.crc) : fwimg::crc32_msb(page, c.len);
  // Writes the low n bytes of v in little-endian order at offset off.
  auto put = [&](size_t off, uint64_t v, int n) {
    for (int i = 0; i < n; ++i) p[off + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(0, c.index, 2);
  put(2, c.bitmap, 2);
  p[4] = c.type;
  p[5] = c.algo;
  p[6] = c.flags;
  p[7] = c.zero;
  put(8, c.size, 4);
  put(12, crc, 4);
  put(16, c.len, 4);
  lib_param req = {};
  req.opcode = LIB_OPCODE_WRITE;
  req.subopcode = ADM_CMD_UPDATE_FW;
  req.param_len = 20;
  memcpy(req.param.bytes, p, 20);
  req.dma = page;
  req.data_len = static_cast<uint16_t>(c.len);
  // A long time-out, since firmware writes are slow operations.
  req.timeout_ms = 600000;
  return lib_send_adm_cmd(&req);
}

TEST_F(SimFwUpgrade, ChunksOutOfShapeAreRefused) {
  // 9000 bytes make chunks of 4096, 4096 and 808. The flags used are 1 for the first, 2 for a
  // middle, 4 for the last, and 5 (1 | 4) for a chunk that is both first and last.
  const fwimg::bytes data = fwimg::pattern(9000, 3);
  const int kFailed = 0x314, kBadParam = 0x329;
  struct step {
    const char *what;
    chunk c;
    int status;
  } steps[] = {
      {"middle without a first", {1, 0x3ff, 2, 0, 2, 0, 9000, -1, 4096}, kFailed},
      {"first", {0, 0x3ff, 2, 0, 1, 0, 9000, -1, 4096}, 0},
      {"wrong CRC", {1, 0x3ff, 2, 0, 2, 0, 9000, 0x12345678, 4096}, kFailed},
      {"the reception ended: the middle again", {1, 0x3ff, 2, 0, 2, 0, 9000, -1, 4096}, kFailed},
      {"first again", {0, 0x3ff, 2, 0, 1, 0, 9000, -1, 4096}, 0},
      {"index skipped", {2, 0x3ff, 2, 0, 4, 0, 9000, -1, 808}, kFailed},
      {"first once more", {0, 0x3ff, 2, 0, 1, 0, 9000, -1, 4096}, 0},
      {"another size", {1, 0x3ff, 2, 0, 2, 0, 9001, -1, 4096}, kFailed},
      {"first", {0, 0x3ff, 2, 0, 1, 0, 9000, -1, 4096}, 0},
      {"middle", {1, 0x3ff, 2, 0, 2, 0, 9000, -1, 4096}, 0},
      {"last too short", {2, 0x3ff, 2, 0, 4, 0, 9000, -1, 800}, kFailed},
      {"only chunk longer than its target", {0, 0x3ff, 3, 0, 5, 0, 100, -1, 101}, kFailed},
      {"type without a bit", {0, 0x3ff, 10, 0, 5, 0, 100, -1, 100}, kBadParam},
      {"bitmap", {0, 0x1ff, 2, 0, 5, 0, 100, -1, 100}, kBadParam},
      {"algorithm", {0, 0x3ff, 2, 2, 5, 0, 100, -1, 100}, kBadParam},
      {"flags", {0, 0x3ff, 2, 0, 3, 0, 100, -1, 100}, kBadParam},
      {"reserved byte", {0, 0x3ff, 2, 0, 5, 1, 100, -1, 100}, kBadParam},
  };
  // The steps depend on their order. After a kFailed step the next chunk must start again at index
  // 0, which is why "first" precedes each later check. The kBadParam steps each use a single-chunk
  // form of size 100.
  for (const step &s : steps) EXPECT_EQ(send(s.c, data), s.status) << s.what;
  // A whole sequence after all that.
  EXPECT_EQ(send({0, 0x3ff, 2, 0, 1, 0, 9000, -1, 4096}, data), 0);
  EXPECT_EQ(send({1, 0x3ff, 2, 0, 2, 0, 9000, -1, 4096}, data), 0);
  EXPECT_EQ(send({2, 0x3ff, 2, 0, 4, 0, 9000, -1, 808}, data), 0);
  // The chunks were sent with type 2, and the whole 9000-byte image is expected in target-2.bin.
  EXPECT_EQ(support::read_file(root + "/firmware/c0/target-2.bin"), std::string(data.begin(), data.end()));
}

}  // namespace

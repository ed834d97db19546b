// The simulated controller's drive task, link-view and bad-sector handlers
// decode their blocks strictly: a block with a stray byte, a wrong length
// or kind, or a value outside its field is refused, whatever the tool does.
#include <scsi/sg.h>

#include <vector>

#include "tests/support/sim_device.h"

namespace {

using support::raw_request;
using support::SimDevice;

// The ioctl itself is expected to succeed. A refusal shows up only in the status that the request
// reports.
class DriveTaskFirmware : public SimDevice {
 protected:
  unsigned send(uint8_t kind, uint16_t code, const std::vector<uint8_t> &param) {
    raw_request r(kind, code, param);
    EXPECT_EQ(host_ioctl(fd, SG_IO, &r.hdr), 0);
    return r.status();
  }
};

// Drive 1:0 is a free SAS HDD, 1:1 a SATA SSD, 1:2 an NVMe SSD.
std::vector<uint8_t> drive(unsigned slot, std::vector<uint8_t> tail, size_t len) {
  // Byte 0 is the enclosure (1) and byte 2 the slot. The tail is copied from byte 8 and cut to fit
  // len, so a block can be made shorter than its layout.
  std::vector<uint8_t> b(len, 0);
  b[0] = 1;
  b[2] = static_cast<uint8_t>(slot);
  for (size_t i = 0; i < tail.size() && 8 + i < len; ++i) b[8 + i] = tail[i];
  return b;
}

// A 24-byte bad-sector block. Bytes 8-15 hold the first LBA in little-endian order, byte 16 the
// count, and byte 22 the number asked for. For example, a middle of {0xe9, 0x23, 0, 0, 0, 0, 0, 0,
// 2} gives LBA 0x23e9 = 9193 and count 2.
std::vector<uint8_t> bst(unsigned slot, uint8_t asked, std::vector<uint8_t> middle = {}) {
  std::vector<uint8_t> b = drive(slot, middle, 24);
  b[22] = asked;
  return b;
}

// The cases for "bad sectors … asked" pin the allowed range of byte 22 at 1 to 126. A 0x80 at byte
// 15 sets the sign bit of the 64-bit first LBA.
TEST_F(DriveTaskFirmware, MalformedBlocksAreRefused) {
  const struct {
    const char *what;
    uint8_t kind;
    uint16_t code;
    std::vector<uint8_t> param;
    unsigned status;
  } cases[] = {
      {"patrol read start", 0xC0, 0x807, drive(0, {1}, 16), 0},
      {"patrol read delay 25", 0xC0, 0x807, drive(1, {1, 0, 0, 0, 25}, 16), 0x2c0},
      {"patrol read stop with a delay", 0xC0, 0x807, drive(1, {0, 0, 0, 0, 3}, 16), 0x2c0},
      {"patrol read operation 2", 0xC0, 0x807, drive(1, {2}, 16), 0x2c0},
      {"patrol read byte 9", 0xC0, 0x807, drive(1, {1, 1}, 16), 0x2c0},
      {"patrol read short block", 0xC0, 0x807, drive(1, {1}, 12), 0x2c0},
      {"patrol read as a read", 0xC2, 0x807, drive(1, {1}, 16), 0x2c0},
      {"patrol read show, bytes 4-7", 0xC2, 0x808, {1, 0, 0, 0, 1, 0, 0, 0}, 0x2c0},
      {"erase operation 3", 0xC0, 0x810, drive(1, {3, 1}, 24), 0x786},
      {"erase mode 2", 0xC0, 0x810, drive(1, {1, 2}, 24), 0x2c0},
      {"erase byte 12", 0xC0, 0x810, drive(1, {1, 1, 0, 0, 1}, 24), 0x2c0},
      {"erase stop with a pattern", 0xC0, 0x810, drive(1, {2, 0, 1}, 24), 0x2c0},
      {"erase show as a read", 0xC2, 0x812, drive(1, {}, 8), 0x2c0},
      {"sanitize method 4", 0xC0, 0x80f, drive(0, {4}, 16), 0x796},
      {"sanitize byte 9", 0xC0, 0x80f, drive(0, {1, 1}, 16), 0x2c0},
      {"sanitize show length 12", 0xC2, 0x811, drive(0, {}, 12), 0x2c0},
      {"pdcache show as a read", 0xC2, 0x814, drive(0, {}, 8), 0x2c0},
      {"phy status byte 8", 0xC2, 0x80b, drive(0, {1}, 12), 0x2c0},
      {"phy status of NVMe", 0xC2, 0x80b, drive(2, {}, 8), 0x783},
      {"drive errors of NVMe", 0xC2, 0x80c, drive(2, {}, 8), 0x783},
      {"io sum without a drive", 0xC2, 0x80e, drive(77, {}, 8), 0x781},
      {"expander phys, byte 2", 0xC2, 0x8f0, {1, 0, 1, 0}, 0x2c0},
      {"expander phys, length 8", 0xC2, 0x8f0, {1, 0, 0, 0, 0, 0, 0, 0}, 0x2c0},
      {"expander phys, no enclosure", 0xC2, 0x8f0, {9, 0, 0, 0}, 0x712},
      {"phy configuration with parameters", 0xC2, 0x52d, {0, 0, 0, 0}, 0x2c0},
      {"bad sectors, 126 asked", 0xC2, 0x516, bst(0, 126), 0},
      {"bad sectors, 127 asked", 0xC2, 0x516, bst(0, 127), 0x2c0},
      {"bad sectors, none asked", 0xC2, 0x516, bst(0, 0), 0x2c0},
      {"bad sectors, negative first LBA", 0xC2, 0x516, bst(0, 126, {0, 0, 0, 0, 0, 0, 0, 0x80}), 0x2c0},
      {"bad sectors, length 16", 0xC2, 0x516, drive(0, {}, 16), 0x2c0},
      {"bad sectors, bytes 4-7 neither form", 0xC2, 0x516,
       {1, 0, 0, 0, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 126, 0}, 0x2c0},
      {"bad sectors of the controller", 0xC2, 0x516,
       {0, 0, 0, 0, 0xff, 0xff, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 126, 0}, 0},
      {"bad sectors of the controller with a drive", 0xC2, 0x516,
       {1, 0, 0, 0, 0xff, 0xff, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 126, 0}, 0x2c0},
  };
  // SCOPED_TRACE names the case in any failure, including those raised inside send.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(send(c.kind, c.code, c.param), c.status);
  }
}

// The controller form lists every drive's ranges, numbered over the
// controller; the drive form only its own, filtered by first LBA and count.
TEST_F(DriveTaskFirmware, BadSectorFormsAndFilters) {
  set("controllers.0.drives.0.bst_count", "2");
  set("controllers.0.drives.3.bst_count", "5");
  // The controller form: byte 0 is 0, bytes 4-5 are 0xffff and byte 6 is 1. A drive number in byte
  // 0 with this form is refused, as the last case above shows.
  raw_request all(0xC2, 0x516, {0, 0, 0, 0, 0xff, 0xff, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 126, 0});
  ASSERT_EQ(host_ioctl(fd, SG_IO, &all.hdr), 0);
  ASSERT_EQ(all.status(), 0u);
  // 2 ranges from drive 0 plus 5 from drive 3 give 7. Entries are 32 bytes each, starting at byte
  // 64.
  EXPECT_EQ(all.page[0], 7);
  EXPECT_EQ(all.page[64 + 2 * 32], 3) << "third entry from drive 3";
  // The index at entry byte 0x18 runs over the whole controller, so the seventh entry has index 6.
  EXPECT_EQ(all.page[64 + 6 * 32 + 0x18], 6) << "index of the last";
  // Ranges of drive 3 start at 1000 + 4096 k; from LBA 9193 on, at most 2.
  raw_request some(0xC2, 0x516, bst(3, 126, {0xe9, 0x23, 0, 0, 0, 0, 0, 0, 2}));
  ASSERT_EQ(host_ioctl(fd, SG_IO, &some.hdr), 0);
  ASSERT_EQ(some.status(), 0u);
  // Drive 3's ranges start at 1000, 5096, 9192 and 13288. The expected first entry is k = 2, whose
  // start 9192 is one below the first LBA asked for. The count caps the answer at 2.
  EXPECT_EQ(some.page[0], 2);
  // The index is still numbered over the controller: drive 0's two ranges come first, so k = 2
  // gets index 4.
  EXPECT_EQ(some.page[64 + 0x18], 4) << "k = 2, after drive 0's two";
  EXPECT_EQ(some.page[64 + 32 + 0x18], 5);
  // The third entry's first byte must still hold what the page held before the request.
  EXPECT_EQ(some.page[64 + 2 * 32], 0xA5) << "nothing written past the count";
}

}  // namespace

// The simulated controller's decoding of the virtual-drive and RAID-group
// requests: every block that is not what the controller takes is refused
// with its status, whatever the tool would send.
#include <string.h>

#include <string>
#include <vector>

#include "lib/adm_cmd.h"
#include "lib/lib_transport.h"
#include "tests/vd/array_host.h"

namespace {

using array_test::bytes;

// Sends hand-built parameter blocks straight through the library transport, bypassing the tool's
// argument checks, so the firmware model alone decides each status.
class ArraySim : public array_test::ArrayHost {
 protected:
  // Sends a block as it stands; the controller's status.
  int send(uint8_t opcode, uint16_t code, const bytes &block) {
    // Both buffers are static and therefore shared by every send. The aligned page is passed only
    // as the read target of LIB_OPCODE_READ requests.
    alignas(4096) static uint8_t page[4096];
    alignas(8) static uint8_t ext[4096];
    lib_param req = {};
    req.opcode = opcode;
    req.subopcode = code;
    req.param_len = static_cast<uint16_t>(block.b.size());
    // Blocks longer than 24 bytes travel by pointer from ext, and the rest are copied inline. The
    // 40-byte attr blocks go through ext, while the 24-byte "inline block" case stays inline and
    // must be refused.
    if (block.b.size() > 24) {
      memcpy(ext, block.b.data(), block.b.size());
      req.param.ext = ext;
    } else {
      memcpy(req.param.bytes, block.b.data(), block.b.size());
    }
    // NODATA and RESULT requests carry no page. This is how the C0 cases "without a reply page"
    // and "no reply page" arise for codes that need one.
    if (opcode == LIB_OPCODE_READ) {
      req.dma = page;
      req.data_len = sizeof(page);
    }
    return lib_send_adm_cmd(&req);
  }
};

TEST_F(ArraySim, BlocksOutsideTheLayoutAreRefused) {
  constexpr uint8_t C0 = LIB_OPCODE_NODATA, C2 = LIB_OPCODE_READ, C4 = LIB_OPCODE_RESULT;
  // Each block starts as zeros and only the named bytes are set. For example, bytes(40).u8(4,
  // 3).u8(8, 1) sets byte 4 to 3 and byte 8 to 1, and le(8, 10, 8) writes 10 little-endian across
  // bytes 8 to 15. Each case's status is compared exactly as written.
  const struct {
    const char *what;
    uint8_t opcode;
    uint16_t code;
    bytes block;
    int status;
  } cases[] = {
      {"attr: selector 3", C0, ADM_CMD_SET_VD_ATTR, bytes(40).u8(4, 3).u8(8, 1), 0x2c0},
      {"attr: selector 4", C0, ADM_CMD_SET_VD_ATTR, bytes(40).u8(4, 4), 0x2c0},
      {"attr: write policy 4", C0, ADM_CMD_SET_VD_ATTR, bytes(40).u8(8, 4), 714},
      {"attr: write policy 0", C0, ADM_CMD_SET_VD_ATTR, bytes(40), 714},
      {"attr: read policy 2", C0, ADM_CMD_SET_VD_ATTR, bytes(40).u8(4, 1).u8(8, 2), 715},
      {"attr: byte 5", C0, ADM_CMD_SET_VD_ATTR, bytes(40).u8(5, 1).u8(8, 1), 0x2c0},
      {"attr: byte 2", C0, ADM_CMD_SET_VD_ATTR, bytes(40).u8(2, 1).u8(8, 1), 0x2c0},
      {"attr: byte 33", C0, ADM_CMD_SET_VD_ATTR, bytes(40).u8(33, 1).u8(8, 1), 0x2c0},
      {"attr: value byte 9 of a cache", C0, ADM_CMD_SET_VD_ATTR, bytes(40).u8(8, 1).u8(9, 1), 0x2c0},
      {"attr: name of 24 without a NUL", C0, ADM_CMD_SET_VD_ATTR,
       bytes(40).u8(4, 2).text(8, "ABCDEFGHIJKLMNOPQRSTUVWX"), 722},
      {"attr: bytes after the name's NUL", C0, ADM_CMD_SET_VD_ATTR, bytes(40).u8(4, 2).text(8, "ab").u8(12, 'c'),
       0x2c0},
      {"attr: access 2", C0, ADM_CMD_SET_VD_ATTR, bytes(40).u8(4, 5).le(8, 2, 4), 0x2c0},
      {"attr: inline block", C0, ADM_CMD_SET_VD_ATTR, bytes(24).u8(8, 1), 0x2c0},
      {"attr: no such drive", C0, ADM_CMD_SET_VD_ATTR, bytes(40).u8(0, 7).u8(8, 1), 1814},
      {"boot: switch 2", C0, ADM_CMD_SET_VD_BOOT, bytes(8).u8(4, 2), 0x2c0},
      {"boot: byte 6", C0, ADM_CMD_SET_VD_BOOT, bytes(8).u8(4, 1).u8(6, 1), 0x2c0},
      {"boot: length 12", C0, ADM_CMD_SET_VD_BOOT, bytes(12).u8(4, 1), 0x2c0},
      {"expand: byte 4", C0, ADM_CMD_EXPAND_VD_SIZE, bytes(24).u8(4, 1).le(8, 10, 8), 0x2c0},
      {"expand: byte 16", C0, ADM_CMD_EXPAND_VD_SIZE, bytes(24).le(8, 10, 8).u8(16, 1), 0x2c0},
      {"expand: size 0", C0, ADM_CMD_EXPAND_VD_SIZE, bytes(24), 712},
      {"ccheck: operation 2", C0, ADM_CMD_SET_VD_CONSIS_CHECK, bytes(16).u8(4, 2), 0x2c0},
      {"ccheck: a stop with a delay", C0, ADM_CMD_SET_VD_CONSIS_CHECK, bytes(16).le(8, 5, 4), 0x2c0},
      {"ccheck: delay 25", C0, ADM_CMD_SET_VD_CONSIS_CHECK, bytes(16).u8(4, 1).le(8, 25, 4), 740},
      {"ccheck: byte 12", C0, ADM_CMD_SET_VD_CONSIS_CHECK, bytes(16).u8(4, 1).u8(12, 1), 0x2c0},
      {"sanitize: a start without a reply page", C0, ADM_CMD_SET_VD_SANITIZE, bytes(12).u8(4, 1).u8(5, 1), 0x2c0},
      {"sanitize: a stop with a page", C2, ADM_CMD_SET_VD_SANITIZE, bytes(12), 0x2c0},
      {"sanitize: mode 2", C2, ADM_CMD_SET_VD_SANITIZE, bytes(12).u8(4, 1).u8(5, 2), 756},
      {"sanitize: a stop with a mode", C0, ADM_CMD_SET_VD_SANITIZE, bytes(12).u8(5, 3), 0x2c0},
      {"sanitize: byte 6", C2, ADM_CMD_SET_VD_SANITIZE, bytes(12).u8(4, 1).u8(5, 1).u8(6, 1), 0x2c0},
      {"delete: flush 3", C0, ADM_CMD_DELETE_VD, bytes(8).u8(4, 3), 0x2c0},
      {"delete: byte 5", C0, ADM_CMD_DELETE_VD, bytes(8).u8(5, 1), 0x2c0},
      {"pinned cache: length 8", C0, ADM_CMD_DELETE_VD_PINNEDCACHE, bytes(8), 0x2c0},
      {"pinned cache: byte 2", C0, ADM_CMD_DELETE_VD_PINNEDCACHE, bytes(4).u8(2, 1), 0x2c0},
      {"rg info: length 8", C2, ADM_CMD_SHOW_RG_INFO, bytes(8), 0x2c0},
      {"rg info: byte 3", C2, ADM_CMD_SHOW_RG_INFO, bytes(4).u8(3, 1), 0x2c0},
      {"rg info: no reply page", C0, ADM_CMD_SHOW_RG_INFO, bytes(4), 0x2c0},
      {"members: kind 2", C2, ADM_CMD_SHOW_MEMBER_DISKS, bytes(12).u8(2, 2).le(6, 50, 2), 0x2c0},
      {"members: none asked", C2, ADM_CMD_SHOW_MEMBER_DISKS, bytes(12), 0x2c0},
      {"members: more than a page", C2, ADM_CMD_SHOW_MEMBER_DISKS, bytes(12).le(6, 51, 2), 0x2c0},
      {"members: byte 8", C2, ADM_CMD_SHOW_MEMBER_DISKS, bytes(12).le(6, 50, 2).u8(8, 1), 0x2c0},
      {"members: no such group", C2, ADM_CMD_SHOW_MEMBER_DISKS, bytes(12).u8(0, 3).le(6, 50, 2), 1813},
      {"pdcache: switch 3", C4, ADM_CMD_SET_RG_VD_PDCACHE, bytes(8).u8(4, 3), 0x2c0},
      {"pdcache: kind 2", C4, ADM_CMD_SET_RG_VD_PDCACHE, bytes(8).u8(2, 2), 0x2c0},
      {"pdcache: no answer words", C0, ADM_CMD_SET_RG_VD_PDCACHE, bytes(8).u8(4, 1), 0x2c0},
      {"pdcache: byte 7", C4, ADM_CMD_SET_RG_VD_PDCACHE, bytes(8).u8(7, 1), 0x2c0},
  };
  // SCOPED_TRACE labels any failure with the case's text. The cases share one host, so each one
  // runs against whatever state the earlier sends left.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(send(c.opcode, c.code, c.block), c.status);
  }
  // Nothing of it changed the drives.
  support::json_doc doc(cli({"c0:vd0", "show", "j"}).out);
  // After every case, vd0 still shows the write cache, capacity and status it had when SetUp
  // created it. The size=100000 appears as 97.656GB, which is 100000/1024 rounded to three places.
  EXPECT_EQ(doc.str("CommandData.VirtualDriveInformation.WriteCache"), "WT");
  EXPECT_EQ(doc.str("CommandData.VirtualDriveInformation.Capacity"), "97.656GB");
  EXPECT_EQ(doc.str("CommandData.VirtualDriveInformation.Status"), "normal");
}

}  // namespace

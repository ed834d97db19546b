// SG_IO transport: the request the driver receives, refusals before the
// ioctl, and the result codes.
#include <errno.h>
#include <linux/bsg.h>
#include <scsi/sg.h>
#include <unistd.h>

#include "cli/cli_util.h"
#include "lib/lib_transport.h"
#include "tests/support/sim_host.h"

namespace {

using support::SimHost;

// Wraps the simulated host and keeps a copy of the last header and block.
const host_ops *g_inner = nullptr;
// Header of the most recent SG_IO call, copied before the inner ioctl runs so it holds what was
// sent rather than what came back; SetUp zeroes it, so a test that sends nothing sees an all-zero
// header.
sg_io_v4 g_hdr;
// The first 144 bytes at the header's request address, which matches the request_len that
// ReadRequestHeader expects; the tests index into it as the message block.
uint8_t g_block[144];
// Counts every ioctl that passes through the wrapper, SG_IO or not, so a count of 0 in
// RefusalsBeforeTheIoctl means nothing at all reached the driver.
int g_calls = 0;

// Records the request and then forwards it to the saved inner ops, so the simulator still answers
// and still journals. The header's request field is an integer that holds an address, which is why
// it goes through uintptr_t before memcpy.
int capture_ioctl(int fd, unsigned long request, void *arg) {
  ++g_calls;
  if (request == SG_IO) {
    g_hdr = *static_cast<sg_io_v4 *>(arg);
    memcpy(g_block, reinterpret_cast<const void *>(static_cast<uintptr_t>(g_hdr.request)), sizeof(g_block));
  }
  return g_inner->ioctl(fd, request, arg);
}

// Ops table installed in place of the simulator's; it keeps the inner root, so only ioctl is
// intercepted.
host_ops g_capture;

class Transport : public SimHost {
 protected:
  void SetUp() override {
    // SimHost::SetUp must run first so that host_get returns the simulator's ops; saving them
    // before host_set keeps the wrapper from forwarding to itself.
    SimHost::SetUp();
    g_inner = host_get();
    g_capture = {g_inner->root, capture_ioctl};
    host_set(&g_capture);
    g_calls = 0;
    memset(&g_hdr, 0, sizeof(g_hdr));
  }
};

// A read with 8 inline parameter bytes; the timeout is left 0 so the default applies.
TEST_F(Transport, ReadRequestHeader) {
  alignas(4096) static uint8_t page[4096];
  lib_param req = {};
  req.opcode = LIB_OPCODE_READ;
  req.subopcode = ADM_CMD_SHOW_PDLIST;
  req.param_len = 8;
  req.param.bytes[2] = 36;
  req.dma = page;
  req.data_len = 4096;
  ASSERT_EQ(lib_send_adm_cmd(&req), 0);
  // The library writes the default timeout back into the caller's request.
  EXPECT_EQ(req.timeout_ms, 180000u);
  EXPECT_EQ(g_hdr.guard, 'Q');
  EXPECT_EQ(g_hdr.protocol, 0u);
  EXPECT_EQ(g_hdr.subprotocol, 2u);
  EXPECT_EQ(g_hdr.request_len, 144u);
  EXPECT_EQ(g_hdr.max_response_len, 96u);
  // The driver timeout is the request timeout plus 600000 ms: 180000 + 600000 = 780000.
  EXPECT_EQ(g_hdr.timeout, 780000u);
  EXPECT_EQ(g_hdr.din_xfer_len, 4096u);
  EXPECT_EQ(g_hdr.din_xferp, reinterpret_cast<uintptr_t>(page));
  EXPECT_EQ(g_hdr.dout_xfer_len, 0u);
  // Block: message code 0, then the message at 8.
  EXPECT_EQ(g_block[0], 0);
  EXPECT_EQ(g_block[8], 0xC2);
  // Two-byte little-endian field at offset 16 holds the subopcode; offset 20 holds the data length
  // and 22 holds param_len.
  EXPECT_EQ(g_block[16] | g_block[17] << 8, 0x502);
  EXPECT_EQ(g_block[20] | g_block[21] << 8, 4096);
  EXPECT_EQ(g_block[22], 8);
  // Inline parameters start at offset 48, so parameter byte 2 lands at 50.
  EXPECT_EQ(g_block[48 + 2], 36);
  // The simulator's journal shows what the controller received, including which controller (ctrl)
  // and function (pf) were chosen.
  auto j = journal();
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0].ctrl, 0);
  EXPECT_EQ(j[0].pf, 0);
  EXPECT_EQ(j[0].timeout, 180000);
  EXPECT_EQ(j[0].status, 0);
  uint32_t t = 0;
  // The timeout also travels in the block, at offset 72.
  memcpy(&t, g_block + 72, 4);
  EXPECT_EQ(t, 180000u);
}

// 5000 gives 605000, which shows the added 600000. 0xfffffff0 plus 600000 does not fit in 32 bits,
// and the expected value is the 32-bit maximum, not a wrapped small number.
TEST_F(Transport, KernelTimeOutNeverWraps) {
  lib_param req = {};
  req.opcode = LIB_OPCODE_NODATA;
  req.subopcode = ADM_CMD_SET_DISK_LED;
  req.timeout_ms = 5000;
  lib_send_adm_cmd(&req);
  EXPECT_EQ(g_hdr.timeout, 605000u);
  req.timeout_ms = 0xfffffff0u;
  lib_send_adm_cmd(&req);
  EXPECT_EQ(g_hdr.timeout, 0xffffffffu);
}

// 56 parameter bytes do not fit the 24-byte inline area (offsets 48 to 71), so they go out through
// param.ext as data-out under kind 0xC3, even though the opcode is NODATA.
TEST_F(Transport, LongParametersTravelAsData) {
  alignas(8) uint8_t block[56];
  for (int i = 0; i < 56; ++i) block[i] = static_cast<uint8_t>(i + 1);
  lib_param req = {};
  req.opcode = LIB_OPCODE_NODATA;
  req.subopcode = ADM_CMD_CREATE_VD;
  req.param_len = 56;
  req.param.ext = block;
  EXPECT_EQ(lib_send_adm_cmd(&req), 0x2c0);  // the model takes no creation block but of 384 bytes
  EXPECT_EQ(g_block[8], 0xC3);
  EXPECT_EQ(g_hdr.dout_xfer_len, 56u);
  // dout_xferp is the caller's own buffer address.
  EXPECT_EQ(g_hdr.dout_xferp, reinterpret_cast<uintptr_t>(block));
  EXPECT_EQ(g_hdr.din_xfer_len, 0u);
  for (int i = 48; i < 72; ++i) EXPECT_EQ(g_block[i], 0) << "no inline parameter bytes";
  auto j = journal();
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0].kind, 0xC3);
  EXPECT_EQ(j[0].data_len, 56);
  EXPECT_EQ(j[0].param_len, 56);
  EXPECT_EQ(j[0].byte(0), 1u);
  EXPECT_EQ(j[0].byte(55), 56u);
}

// Every case must be refused inside the library. The final checks on g_calls and the journal prove
// that no ioctl and no controller request happened for any of them.
TEST_F(Transport, RefusalsBeforeTheIoctl) {
  uint8_t buf[64] = {};
  lib_param w = {};
  w.opcode = LIB_OPCODE_WRITE;
  w.subopcode = ADM_CMD_UPDATE_FW;
  w.param_len = 25;
  w.param.ext = buf;
  w.dma = buf;
  w.data_len = 16;
  EXPECT_EQ(lib_send_adm_cmd(&w), 14);
  // A copy of the write request in which only the direction changes.
  lib_param r = w;
  r.opcode = LIB_OPCODE_READ;
  EXPECT_EQ(lib_send_adm_cmd(&r), 14);
  lib_param s = {};
  s.opcode = LIB_OPCODE_NODATA;
  s.subopcode = ADM_CMD_SCSI_PASSTHRU;
  s.param_len = 48;
  s.param.ext = buf;
  // A pass-through parameter of 48 bytes is refused; the pass-through tests below use 56.
  EXPECT_EQ(lib_send_adm_cmd(&s), -22);
  scsi_cmd_param sp = {};
  sp.cdb_len = 33;  // longer than the CDB field
  s.param_len = 56;
  s.param.ext = reinterpret_cast<uint8_t *>(&sp);
  EXPECT_NE(lib_send_adm_cmd(&s), 0);
  EXPECT_EQ(lib_send_adm_cmd(nullptr), -65537);
  // Opcodes outside the LIB_OPCODE values are refused with -22, including 0xC3, which appears as a
  // block kind but is not accepted as an opcode.
  for (uint8_t kind : {0x00, 0xC3, 0xC5, 0xFF}) {
    lib_param k = {};
    k.opcode = kind;
    k.subopcode = ADM_CMD_SET_DISK_LED;
    EXPECT_EQ(lib_send_adm_cmd(&k), -22) << int(kind);
  }
  EXPECT_EQ(g_calls, 0);
  EXPECT_TRUE(journal().empty());
}

// Driver errno faults come back negated (EBUSY gives -16). ETIMEDOUT is reported as -ETIME.
// Controller status values are returned unchanged.
TEST_F(Transport, DriverAndControllerResults) {
  struct {
    const char *kind;
    int64_t value;
    int ret;
  } cases[] = {
      {"errno", ETIMEDOUT, -62}, {"errno", ETIME, -62},   {"errno", EBUSY, -16},  {"errno", EFAULT, -14},
      {"status", 2, 2},          {"status", 0x700, 0x700}, {"status", 0x107, 0x107}, {"status", 0xffff, 0xffff},
  };
  for (const auto &c : cases) {
    // Faults are cleared first so each case sees only its own fault.
    clear_faults();
    fault(ADM_CMD_GET_CTRL_STATUS, c.kind, c.value);
    lib_param req = {};
    req.opcode = LIB_OPCODE_RESULT;
    req.subopcode = ADM_CMD_GET_CTRL_STATUS;
    // Both result words are preset to a nonzero value, so the zero checks prove that the library
    // overwrote them.
    req.result0 = req.result1 = 0xdeadbeef;
    EXPECT_EQ(lib_send_adm_cmd(&req), c.ret) << c.kind << " " << c.value;
    // The response buffer starts zeroed: no stale answer words.
    EXPECT_EQ(req.result0, 0u);
    EXPECT_EQ(req.result1, 0u);
  }
  clear_faults();
  lib_param req = {};
  req.opcode = LIB_OPCODE_NODATA;
  req.subopcode = 0x1234;  // no such admin code
  // The simulated controller answers an unknown admin code with 0x700, which comes back through
  // the same status path.
  EXPECT_EQ(lib_send_adm_cmd(&req), 0x700);
}

// The sense length from scsi_cmd_param replaces the 96 seen in ReadRequestHeader, and the response
// address is the caller's sense buffer. Block byte 0 becomes 1 and the kind is 0xC0 for a no-data
// request.
TEST_F(Transport, PassThroughUsesItsSenseLengthAndNoLongParameters) {
  uint8_t sense[18];
  // The 0xaa fill lets sense[0] == 0 prove that the library cleared the buffer.
  memset(sense, 0xaa, sizeof(sense));
  scsi_cmd_param sp = {};
  sp.enc_id = 1;
  sp.slot_id = 7;
  sp.cdb_len = 6;
  sp.sense_len = sizeof(sense);
  sp.cdb[0] = 0x00;  // TEST UNIT READY
  sp.sense = sense;
  lib_param req = {};
  req.opcode = LIB_OPCODE_NODATA;
  req.subopcode = ADM_CMD_SCSI_PASSTHRU;
  req.param_len = 56;
  req.param.ext = reinterpret_cast<uint8_t *>(&sp);
  // The drive's target answers GOOD and writes no sense.
  EXPECT_EQ(lib_send_adm_cmd(&req), 0);
  EXPECT_EQ(g_hdr.max_response_len, 18u);
  EXPECT_EQ(g_hdr.response, reinterpret_cast<uintptr_t>(sense));
  EXPECT_EQ(g_hdr.dout_xfer_len, 0u);
  EXPECT_EQ(g_block[0], 1);
  EXPECT_EQ(g_block[8], 0xC0);
  EXPECT_EQ(sense[0], 0) << "sense buffer zeroed before the request";
  auto j = journal();
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0].msg, 1);
  EXPECT_EQ(j[0].enc, 1);
  EXPECT_EQ(j[0].slot, 7);
  EXPECT_EQ(j[0].sense_len, 18);
  // The journal records the CDB as hex of all six bytes.
  EXPECT_EQ(j[0].cdb, "000000000000");

  // CHECK CONDITION is the device status; its sense comes back.
  sp.cdb[5] = 0x01;  // a control byte the target refuses
  // The device status itself (2) is the return value.
  EXPECT_EQ(lib_send_adm_cmd(&req), 2);
  EXPECT_EQ(sense[0], 0x70);
  EXPECT_EQ(sense[2], 0x05);
  EXPECT_EQ(sense[12], 0x24);
  sp.cdb[5] = 0x00;

  // A read pass-through carries its data in.
  uint8_t data[512] = {};
  req.opcode = LIB_OPCODE_READ;
  req.dma = data;
  req.data_len = sizeof(data);
  EXPECT_EQ(lib_send_adm_cmd(&req), 0);
  EXPECT_EQ(g_hdr.din_xfer_len, 512u);
  // The residual is the count of bytes not transferred: all 512, because this command returns
  // none.
  EXPECT_EQ(lib_last_din_resid(), 512u) << "no data from TEST UNIT READY";
  // For a pass-through, the data length travels at offsets 68 and 69.
  EXPECT_EQ(g_block[68] | g_block[69] << 8, 512);
}

// The first request picks controller 1 from card_id. The second request asks for card_id 0 and
// still goes to 1, because the choice holds until new_run. The channel does not change pf.
TEST_F(Transport, ControllerChosenOnceOnFirstUse) {
  lib_param req = {};
  req.opcode = LIB_OPCODE_NODATA;
  req.subopcode = ADM_CMD_SET_DISK_LED;
  req.card_id = 1;
  req.channel = 1;  // requests always go to PF0
  lib_send_adm_cmd(&req);
  req.card_id = 0;
  lib_send_adm_cmd(&req);
  auto j = journal();
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0].ctrl, 1);
  EXPECT_EQ(j[1].ctrl, 1);
  EXPECT_EQ(j[0].pf, 0);
  // The node is opened for every request.
  ASSERT_EQ(unlink((root + "/dev/bsg/corvex1").c_str()), 0);
  // Removing the node makes the next open fail, so the selection does not keep the device open.
  EXPECT_EQ(lib_send_adm_cmd(&req), -65544);
  support::new_run();
  req.card_id = 7;
  // A fresh run with a card_id the host lacks fails at selection.
  EXPECT_EQ(lib_send_adm_cmd(&req), -65559);
}

// The selection belongs to the run's record: each run chooses afresh, and
// nothing is sent without a run in progress.
TEST_F(Transport, SelectionIsKeptInTheRunRecord) {
  // The choice is stored in the cur_dev of whichever cli_root is current. A new root chooses again
  // and leaves the old record alone. With no root the request is refused and never journaled,
  // which is why the journal holds only 2 entries.
  lib_param req = {};
  req.opcode = LIB_OPCODE_NODATA;
  req.subopcode = ADM_CMD_SET_DISK_LED;
  cli_root first = {};
  cli_root second = {};
  cli_set_run_root(&first);
  req.card_id = 1;
  lib_send_adm_cmd(&req);
  const std::string chosen = first.cur_dev.dev_name;
  EXPECT_NE(chosen, "");
  cli_set_run_root(&second);
  req.card_id = 0;
  lib_send_adm_cmd(&req);
  EXPECT_NE(std::string(second.cur_dev.dev_name), "");
  EXPECT_NE(std::string(second.cur_dev.dev_name), chosen);
  EXPECT_EQ(std::string(first.cur_dev.dev_name), chosen);
  cli_set_run_root(nullptr);
  EXPECT_EQ(lib_send_adm_cmd(&req), -65537);
  auto j = journal();
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0].ctrl, 1);
  EXPECT_EQ(j[1].ctrl, 0);
  // Resets the selection so later tests start a fresh run.
  support::new_run();
}

// At level 5 the request fields and the first param_len bytes are printed (3 bytes give "00 ab
// 00"); at level 4 nothing is printed. 192 is 0xC0, the no-data kind.
TEST_F(Transport, RequestDumpAboveLevelFourOnly) {
  lib_param req = {};
  req.opcode = LIB_OPCODE_NODATA;
  req.subopcode = ADM_CMD_SET_DISK_LED;
  req.param_len = 3;
  req.param.bytes[1] = 0xab;
  for (int level : {4, 5}) {
    util_set_debug_level(level);
    testing::internal::CaptureStdout();
    lib_send_adm_cmd(&req);
    std::string out = testing::internal::GetCapturedStdout();
    // The level is reset before the assertions so a failure cannot leave later tests dumping.
    util_set_debug_level(0);
    if (level == 4) {
      EXPECT_EQ(out.find("lib_param->opcode"), std::string::npos);
    } else {
      EXPECT_NE(out.find("lib_param->opcode 192\n"), std::string::npos) << out;
      EXPECT_NE(out.find("00 ab 00\n"), std::string::npos) << out;
    }
  }
  // The log transfer codes are never dumped.
  req.subopcode = ADM_CMD_GET_UART_LOG;
  util_set_debug_level(5);
  testing::internal::CaptureStdout();
  lib_send_adm_cmd(&req);
  std::string out = testing::internal::GetCapturedStdout();
  util_set_debug_level(0);
  EXPECT_EQ(out.find("lib_param->opcode"), std::string::npos);
}

// The message is filled with 0xff first, so every zero checked proves that the builder cleared
// that field. Only param_len bytes of the 0x5a-filled parameters are copied, so byte 4 is 0x5a and
// byte 5 is 0. This test runs without the simulated host fixture.
TEST(AdmMsg, BuildCopiesOnlyTheParameterLength) {
  lib_param req = {};
  req.opcode = LIB_OPCODE_NODATA;
  req.subopcode = 0x815;
  req.param_len = 5;
  memset(req.param.bytes, 0x5a, sizeof(req.param.bytes));
  req.timeout_ms = 1234;
  adm_msg msg;
  memset(&msg, 0xff, sizeof(msg));
  ASSERT_EQ(lib_build_adm_msg(&msg, &req), 0);
  EXPECT_EQ(msg.opcode, 0xC0);
  EXPECT_EQ(msg.subopcode, 0x815);
  EXPECT_EQ(msg.param_len, 5);
  EXPECT_EQ(msg.timeout_ms, 1234u);
  EXPECT_EQ(msg.param[4], 0x5a);
  EXPECT_EQ(msg.param[5], 0);
  EXPECT_EQ(msg.result, 0u);
  EXPECT_EQ(msg.rsvd3, 0u);
}

}  // namespace

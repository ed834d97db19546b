// Request glue: rows and object ids into the parameter block, the reply
// page, the controller index and the answer words.
#include <errno.h>
#include <stdlib.h>

#include "cli/cli_param.h"
#include "lib/lib_req.h"
#include "sim/sim_fw.h"
#include "tests/support/sim_host.h"

namespace {

using support::command;
using support::SimHost;

// Store function of the test rows: the decimal value as one byte (width 1)
// or two bytes (width 2); "bad" fails like an out-of-range value.
int store_num(cli_param *row, void *block) {
  if (strcmp(row->value, "bad") == 0) return -65545;
  unsigned v = static_cast<unsigned>(strtoul(row->value, nullptr, 10));
  auto *p = static_cast<uint8_t *>(block) + row->offset;
  p[0] = static_cast<uint8_t>(v);
  if (row->width == 2) p[1] = static_cast<uint8_t>(v >> 8);
  return 0;
}

cli_param row(const char *name, const char *dflt, int32_t offset, int32_t width = 1) {
  cli_param r = {};
  r.name = name;
  r.default_value = dflt;
  r.offset = offset;
  r.width = width;
  r.parse = store_num;
  r.op_type = PARAM_OP_CUSTOM;
  return r;
}

void attach(cli_minor_node *n, cli_param *rows, int count) {
  for (int i = 0; i + 1 < count; ++i) rows[i].next = &rows[i + 1];
  n->params = rows;
  n->param_num = static_cast<uint8_t>(count);
}

class Glue : public SimHost {};

TEST_F(Glue, DriveIdsAndRowsInTheBlock) {
  command cmd(CLI_TYPE_SLOT);
  cmd.cur(CLI_TYPE_ENCL) = 1;
  cmd.cur(CLI_TYPE_SLOT) = 0x0203;
  // Two rows of the core's own kinds, one custom row under the ids.
  cli_param rows[] = {row("a", "17", 8), row("b", nullptr, 9), row("c", "0", 0, 2)};
  rows[0].op_type = rows[1].op_type = PARAM_OP_UINT8;
  char b_value[] = "200";
  rows[1].value = b_value;
  ASSERT_EQ(param_attach_table(&cmd.noun.param_num, &cmd.noun.params, rows, 3), 0);
  EXPECT_EQ(rows[0].parse, param_store_u8);
  lib_param req = {};
  req.opcode = LIB_OPCODE_NODATA;
  req.subopcode = ADM_CMD_SET_DISK_LED;
  req.param_len = 12;
  // A well-formed LED request for a slot without a drive.
  EXPECT_EQ(cmd_send_req(&cmd.noun, &req, CMD_OBJ_DRIVE), 0x781);
  auto j = journal();
  ASSERT_EQ(j.size(), 1u);
  // The ids overwrite what the row at offset 0 stored.
  EXPECT_EQ(j[0].param, "010003020000000011c80000");
  EXPECT_STREQ(rows[0].value, "17") << "the default is the row's value after the request";
  EXPECT_EQ(cmd.noun.data, nullptr);
}

TEST_F(Glue, ObjectIdOnlyForTheOwnElement) {
  command cmd(CLI_TYPE_VD);
  cmd.cur(CLI_TYPE_VD) = 0x1234;
  cmd.cur(CLI_TYPE_CTRL) = 1;
  lib_param req = {};
  req.opcode = LIB_OPCODE_NODATA;
  req.subopcode = ADM_CMD_SET_VD_ATTR;
  req.param_len = 4;
  cmd_send_major_req(&cmd.verb, &req, CMD_OBJ_ID);
  auto j = journal();
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0].param, "34120000");
  EXPECT_EQ(j[0].ctrl, 1) << "the controller element addresses controller 1";
}

TEST_F(Glue, UnknownObjectTypeAndFailingRowSendNothing) {
  command cmd;
  lib_param req = {};
  req.opcode = LIB_OPCODE_NODATA;
  req.param_len = 4;
  EXPECT_EQ(cmd_send_req(&cmd.noun, &req, 2), -22);
  cli_param rows[] = {row("a", "bad", 1)};
  attach(&cmd.noun, rows, 1);
  EXPECT_EQ(cmd_send_req(&cmd.noun, &req, CMD_OBJ_CTRL), -65545);
  cli_param required[] = {row("r", nullptr, 1)};
  attach(&cmd.noun, required, 1);
  EXPECT_EQ(cmd_send_req(&cmd.noun, &req, CMD_OBJ_CTRL), -14);
  lib_param odd = {};
  odd.opcode = 0xC7;
  EXPECT_EQ(cmd_send_req(&cmd.noun, &odd, CMD_OBJ_CTRL), -22);
  EXPECT_TRUE(journal().empty());
}

TEST_F(Glue, RowOutsideTheBlockIsRefused) {
  command cmd;
  cli_param rows[] = {row("a", "1", 4, 2)};
  attach(&cmd.noun, rows, 1);
  lib_param req = {};
  req.opcode = LIB_OPCODE_NODATA;
  req.param_len = 5;  // the row's second byte would not be sent
  EXPECT_EQ(cmd_send_req(&cmd.noun, &req, CMD_OBJ_CTRL), -22);
  cli_param neg[] = {row("n", "1", -1)};
  attach(&cmd.noun, neg, 1);
  req.param_len = 8;
  EXPECT_EQ(cmd_send_req(&cmd.noun, &req, CMD_OBJ_CTRL), -22);
  EXPECT_TRUE(journal().empty());
  EXPECT_TRUE(cmd_param_row_fits(&rows[0], 6));
  EXPECT_FALSE(cmd_param_row_fits(&rows[0], 5));
  cli_param wide = {};
  wide.op_type = PARAM_OP_INT64;  // eight bytes whatever the width says
  wide.offset = 4090;
  EXPECT_FALSE(cmd_param_row_fits(&wide, LIB_PARAM_BLOCK_LEN));
  wide.offset = 4088;
  EXPECT_TRUE(cmd_param_row_fits(&wide, LIB_PARAM_BLOCK_LEN));
}

TEST_F(Glue, LongBlockKeepsHandlerBytesAndRows) {
  command cmd;
  cli_param rows[] = {row("size", "300", 40, 2)};
  attach(&cmd.noun, rows, 1);
  lib_param req = {};
  req.opcode = LIB_OPCODE_NODATA;
  req.subopcode = ADM_CMD_CREATE_VD;
  req.param_len = 56;
  req.param.bytes[0] = 0x11;  // set by the handler before the glue
  req.param.bytes[23] = 0x22;
  cmd_send_req(&cmd.noun, &req, CMD_OBJ_CTRL);
  EXPECT_EQ(req.param.ext, nullptr) << "the separate block is freed and cleared";
  auto j = journal();
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0].kind, 0xC3);
  EXPECT_EQ(j[0].param_len, 56);
  EXPECT_EQ(j[0].byte(0), 0x11u);
  EXPECT_EQ(j[0].byte(23), 0x22u);
  EXPECT_EQ(j[0].u16(40), 300u);
  EXPECT_EQ(j[0].byte(55), 0u);
  lib_param huge = {};
  huge.opcode = LIB_OPCODE_NODATA;
  huge.param_len = 4097;
  EXPECT_EQ(cmd_send_req(&cmd.noun, &huge, CMD_OBJ_CTRL), -22);
}

TEST_F(Glue, ReadGetsAZeroedPageUnlessItBringsOne) {
  command cmd;
  lib_param req = {};
  req.opcode = LIB_OPCODE_READ;
  req.subopcode = ADM_CMD_SHOW_PDLIST;
  req.param_len = 8;
  req.param.bytes[2] = 2;
  ASSERT_EQ(cmd_send_req(&cmd.noun, &req, CMD_OBJ_CTRL), 0);
  ASSERT_NE(cmd.noun.data, nullptr);
  EXPECT_EQ(req.dma, cmd.noun.data);
  EXPECT_EQ(req.data_len, 4096);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(cmd.noun.data) % 4096, 0u);
  const auto *page = static_cast<const uint8_t *>(cmd.noun.data);
  EXPECT_EQ(page[0], 2);  // two entries returned
  // The simulated controller leaves no byte of the page as it was.
  EXPECT_EQ(page[64 + 112 * 2], FW_REPLY_FILL);
  // A request the driver fails moves no data: the page is still the
  // glue's zeroed one.
  command failed;
  lib_param failed_req = {};
  failed_req.opcode = LIB_OPCODE_READ;
  failed_req.subopcode = ADM_CMD_SHOW_PDLIST;
  failed_req.param_len = 8;
  fault(ADM_CMD_SHOW_PDLIST, "errno", EIO, nullptr, true);
  ASSERT_EQ(cmd_send_req(&failed.noun, &failed_req, CMD_OBJ_CTRL), -EIO);
  ASSERT_NE(failed.noun.data, nullptr);
  const auto *zeroed = static_cast<const uint8_t *>(failed.noun.data);
  for (size_t i = 0; i < 4096; i++) ASSERT_EQ(zeroed[i], 0) << i;

  // A buffer of the handler's own: no page, the data slot is left alone.
  command own;
  uint8_t buf[512] = {};
  lib_param r2 = req;
  r2.dma = buf;
  r2.data_len = sizeof(buf);
  r2.param.bytes[2] = 1;
  EXPECT_EQ(cmd_send_req(&own.noun, &r2, CMD_OBJ_CTRL), 0);
  EXPECT_EQ(own.noun.data, nullptr);
  EXPECT_EQ(buf[0], 1);
  auto j = journal();
  ASSERT_EQ(j.size(), 3u);
  EXPECT_EQ(j[2].din, 512);

  // A second read of the same handler gets a new page in the slot.
  lib_param r3 = {};
  r3.opcode = LIB_OPCODE_READ;
  r3.subopcode = ADM_CMD_SHOW_PDLIST;
  r3.param_len = 8;
  ASSERT_EQ(cmd_send_req(&cmd.noun, &r3, CMD_OBJ_CTRL), 0);
  EXPECT_EQ(cmd.noun.data, r3.dma);
}

TEST_F(Glue, AnswerWordsReachTheNodeAlsoOnFailure) {
  command cmd;
  cmd.noun.result0 = cmd.noun.result1 = 77;
  fault(-1, "status", 0x2c0);
  lib_param req = {};
  req.opcode = LIB_OPCODE_RESULT;
  req.subopcode = ADM_CMD_SHOW_EHSP_SW;
  EXPECT_EQ(cmd_send_req(&cmd.noun, &req, CMD_OBJ_CTRL), 0x2c0);
  EXPECT_EQ(cmd.noun.result0, 0u);
  EXPECT_EQ(cmd.noun.result1, 0u);
}

}  // namespace

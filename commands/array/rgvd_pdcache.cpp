// cx:rgx set pdcache and cx:vdx set pdcache: one request for the drive cache
// of every member drive, told apart by the kind byte at offset 2.
#include <stdio.h>

#include "base/result.h"
#include "commands/array/array_cmds.h"
#include "lib/lib_req.h"

namespace {

constexpr uint8_t kKindRg = 0;
constexpr uint8_t kKindVd = 1;
constexpr size_t kKindOffset = 2;
constexpr uint32_t kNoDrive = 0xffffffffu;

// Failures after which the controller names the drive that refused.
bool names_a_drive(int ret) {
  return ret == ST_FAILED_CONFIGURE_PDCACHE_MEMBER_DRIVES_RAID ||
         ret == ST_DRIVE_DOES_NOT_SUPPORT_PDCACHE_SETTING;
}

int send_pdcache(struct cli_minor_node *node, uint8_t kind) {
  if (node == nullptr || node->req == nullptr) return CLI_ERR_NULL_INPUT;
  struct lib_param req{};
  req.opcode = node->req->kind;
  req.subopcode = node->req->code;
  req.param_len = node->req->block_len;
  req.param.bytes[kKindOffset] = kind;
  int ret = cmd_send_req(node, &req, node->req->obj);
  if (names_a_drive(ret)) node->print_anyway = 1;
  return ret;
}

}  // namespace

int rg_set_pdcache_exec(struct cli_minor_node *node, struct cli_type_node *) {
  return send_pdcache(node, kKindRg);
}

int vd_set_pdcache_exec(struct cli_minor_node *node, struct cli_type_node *) {
  return send_pdcache(node, kKindVd);
}

// Runs after the failure status too; it returns the command's own result,
// so that the report never turns that failure into success.
int rgvd_set_pdcache_print(struct cli_minor_node *node) {
  if (node->result0 != kNoDrive) printf("the drive did is %u\n", node->result0);
  return node->ret;
}

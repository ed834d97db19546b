// A controller read without parameters, shared by the report commands.
#ifndef CORVEX_COMMANDS_CTRL_CTRL_READ_H
#define CORVEX_COMMANDS_CTRL_CTRL_READ_H

#include <stdint.h>

#include "cli/cli_types.h"
#include "lib/lib_param.h"
#include "lib/lib_req.h"
#include "vellumc/vellumc.h"

// Reads one reply page of admin command code into the node's data slot.
inline int ctrl_send_read(struct cli_minor_node *node, uint16_t code) {
  struct lib_param req;
  memset_s(&req, sizeof(req), 0, sizeof(req));
  req.opcode = LIB_OPCODE_READ;
  req.subopcode = code;
  req.param_len = 0;
  return cmd_send_req(node, &req, CMD_OBJ_CTRL);
}

#endif

// Request glue between the command handlers and the transport: reply page,
// parameter rows and object ids into the parameter block, answer words back
// into the command node.
#ifndef CORVEX_LIB_LIB_REQ_H
#define CORVEX_LIB_LIB_REQ_H

#include <stdint.h>

#include "cli/cli_param.h"
#include "cli/cli_types.h"
#include "lib/lib_param.h"

// Noun and verb requests: reply page, then cmd_issue_req.
int cmd_send_req(struct cli_minor_node *node, struct lib_param *req, uint32_t obj_type);
int cmd_send_major_req(struct cli_major_node *node, struct lib_param *req, uint32_t obj_type);

// Reply page of a LIB_OPCODE_READ request without a buffer of its own, into
// *slot; nothing for the other kinds.
int cmd_alloc_data_buf(struct lib_param *req, void **slot);

// Separate zeroed block when param_len exceeds 24; the inline bytes that the
// handler set are moved into it.
int cmd_alloc_param_buf(struct lib_param *req);

// Stores the rows of a node into the request's parameter block.
int cmd_fill_params(struct cli_param *params, uint8_t param_num, struct lib_param *req);

// Object ids of the command path into the parameter block. `type` is the
// object-type node of the command's verb.
int cmd_set_param_obj_info(const struct cli_type_node *type, struct lib_param *req, uint32_t obj_type);

// Rows, ids, controller index, send, answer words.
int cmd_issue_req(struct cli_minor_node *node, struct lib_param *req, uint32_t obj_type);
int cmd_issue_req(struct cli_major_node *node, struct lib_param *req, uint32_t obj_type);

#endif

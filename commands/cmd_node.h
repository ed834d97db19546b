// What a command's output functions need of their node: the run record, the
// JSON document and the ids of the command path.
#ifndef CORVEX_COMMANDS_CMD_NODE_H
#define CORVEX_COMMANDS_CMD_NODE_H

#include <stdint.h>

#include "cli/cli_json.h"
#include "cli/cli_types.h"

inline struct cli_root *cmd_root_of(const struct cli_minor_node *node) {
  if (node == nullptr || node->major == nullptr || node->major->type == nullptr) return nullptr;
  return node->major->type->root;
}

// Current id of one element of the command path (0 when there is none).
inline uint16_t cmd_path_id(const struct cli_minor_node *node, uint32_t type_id) {
  const struct cli_root *root = cmd_root_of(node);
  if (root == nullptr || type_id >= CLI_TYPE_NUM || root->types[type_id] == nullptr) return 0;
  return root->types[type_id]->cur_id;
}

// Sets the command's data object of the document; the document takes data
// over. 0, or -22 (data released) when either is missing.
inline int cmd_set_json_data(const struct cli_minor_node *node, struct json_object *data) {
  const struct cli_root *root = cmd_root_of(node);
  return json_add_obj(root != nullptr ? root->root_json : nullptr, "CommandData", data);
}

#endif

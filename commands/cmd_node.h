// What a command's output functions need of their node: the run record, the
// JSON document and the ids of the command path.
#ifndef CORVEX_COMMANDS_CMD_NODE_H
#define CORVEX_COMMANDS_CMD_NODE_H

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <type_traits>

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

// The node's reply record (its page or gathered array), NULL when it has
// none.
template <class T>
const T *cmd_reply_of(const struct cli_minor_node *node) {
  return node != nullptr ? static_cast<const T *>(node->data) : nullptr;
}

// What a handler found beside its reply, kept for the output functions in
// the node rather than anywhere else: Kept begins with the Reply record, so
// the output functions read the reply where they always do. The reply at
// the start of the node's page moves into a zeroed Kept that takes the
// page's place (the executor frees it as it frees the page); NULL, the page
// left as it was, when there is no reply or no memory.
template <class Kept, class Reply>
Kept *cmd_keep_reply(struct cli_minor_node *node) {
  static_assert(std::is_standard_layout_v<Kept> && std::is_trivially_copyable_v<Kept>, "a plain record");
  static_assert(sizeof(Reply) <= 4096, "the reply lies in its page");
  if (node == nullptr || node->data == nullptr) return nullptr;
  auto *kept = static_cast<Kept *>(calloc(1, sizeof(Kept)));
  if (kept == nullptr) return nullptr;
  memcpy(kept, node->data, sizeof(Reply));
  free(node->data);
  node->data = kept;
  return kept;
}

#endif

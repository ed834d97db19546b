// Usage printers shared by the command tables.
#include "commands/cmd_table.h"

#include <stdio.h>

// Any missing link yields an empty string, so the usage printf always gets a valid %s.
const char *cmd_tool_name(const struct cli_major_node *node) {
  if (node == nullptr || node->type == nullptr || node->type->root == nullptr ||
      node->type->root->tool_name == nullptr)
    return "";
  return node->type->root->tool_name;
}

// A null noun becomes a null verb, which again yields "".
const char *cmd_tool_name(const struct cli_minor_node *node) {
  return cmd_tool_name(node == nullptr ? nullptr : node->major);
}

// node must be non-null. With path "cx:vdx", verb "show" and noun "pdarray", this prints "<tool>
// cx:vdx show pdarray". An empty path drops its separator, so the line reads "<tool> show
// pdarray".
static int cmd_usage_path(const struct cli_minor_node *node, const char *path) {
  const char *verb = node->major != nullptr ? node->major->name : "";
  printf("%s %s%s%s %s\n", cmd_tool_name(node), path, *path != '\0' ? " " : "", verb,
         node->name);
  return 0;
}

int cmd_usage_ctrl(struct cli_minor_node *node) { return cmd_usage_path(node, "cx"); }
int cmd_usage_scap(struct cli_minor_node *node) { return cmd_usage_path(node, "cx:sc"); }
int cmd_usage_vd(struct cli_minor_node *node) { return cmd_usage_path(node, "cx:vdx"); }
int cmd_usage_rg(struct cli_minor_node *node) { return cmd_usage_path(node, "cx:rgx"); }
int cmd_usage_encl(struct cli_minor_node *node) { return cmd_usage_path(node, "cx:ex"); }
int cmd_usage_slot(struct cli_minor_node *node) { return cmd_usage_path(node, "cx:ex:sx"); }
// Host-level commands have no path word, so the verb follows the tool name directly.
int cmd_usage_sys(struct cli_minor_node *node) { return cmd_usage_path(node, ""); }

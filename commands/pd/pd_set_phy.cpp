// cx:ex:sx set phy: a busy port is worth a note, so the text runs after
// that failure too.
#include <stdio.h>

#include "commands/pd/pd_cmds.h"

namespace {

// Results with which the controller reports a busy port.
bool pd_phy_busy(int ret) { return ret == 16 || ret == 2; }

}  // namespace

int pd_set_phy_exec(struct cli_minor_node *node, struct cli_type_node *type) {
  int ret = cmd_row_send(node, type);
  if (pd_phy_busy(ret)) node->print_anyway = 1;
  return ret;
}

// Keeps the command's result: the note never turns a failure into success.
int pd_set_phy_print(struct cli_minor_node *node) {
  if (pd_phy_busy(node->ret)) printf("The Physical Port Is Busy.\n");
  return node->ret;
}

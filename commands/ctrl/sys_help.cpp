// The host's help verbs: help, -h and --help list every usage line.
#include "cli/cli_help.h"
#include "cli/cli_model.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"

namespace {

// Each macro defines the usage function for one spelling, carrying its single format line.
CMD_MAJOR_USAGE(sys_help_help, "%s help\n")
CMD_MAJOR_USAGE(sys_opt_h_help, "%s -h\n")
CMD_MAJOR_USAGE(sys_opt_help_help, "%s --help\n")

int sys_help_exec(struct cli_major_node *node, struct cli_type_node *) {
  // The handler only clears the node's ret. Listing the usage lines is left to cli_print_all_help,
  // the output function of all three records.
  if (node != nullptr) node->ret = 0;
  return 0;
}

// The three records share one handler and one printer, so -h, --help and help behave alike and
// differ only in their usage line.
constexpr cli_major_cmd sys_opt_h_cmd =
    cmd_major("-h", sys_opt_h_help, sys_help_exec, cli_print_all_help);
constexpr cli_major_cmd sys_opt_help_cmd =
    cmd_major("--help", sys_opt_help_help, sys_help_exec, cli_print_all_help);
constexpr cli_major_cmd sys_help_cmd =
    cmd_major("help", sys_help_help, sys_help_exec, cli_print_all_help);

}  // namespace

struct cli_major_node *sys_opt_h_cmds(void) { return cli_create_major(&sys_opt_h_cmd); }
struct cli_major_node *sys_opt_help_cmds(void) { return cli_create_major(&sys_opt_help_cmd); }
struct cli_major_node *sys_help_cmds(void) { return cli_create_major(&sys_help_cmd); }

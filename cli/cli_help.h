// Help output: the general help, usage listings and two slots that many
// command tables share.
#ifndef CORVEX_CLI_HELP_H
#define CORVEX_CLI_HELP_H

#include "cli/cli_types.h"

// The general help.
void cli_print_usage(const char *tool_name);
// A verb's own usage (when it has a help function), then each noun's.
void cli_print_major_help(struct cli_major_node *node);
// Every verb of a type in order; the help operation of every type.
int cli_print_type_help(struct cli_type_node *type);
// Every usage line of the tool; text function of the help verbs.
int cli_print_all_help(struct cli_major_node *node);
// Help slot of nouns whose usage another line already covers.
int cli_help_none(struct cli_minor_node *node);
// Text slot of setting nouns: echoes the values the command used.
int cli_print_set_params(struct cli_minor_node *node);

#endif

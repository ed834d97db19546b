#ifndef CORVEX_CLI_MAIN_H
#define CORVEX_CLI_MAIN_H

// The whole run of one invocation; returns the process exit status.
int cli_main(int argc, char **argv);

#endif

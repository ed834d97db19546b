#include <stdio.h>

#include "cli/cli_main.h"

int cli_main(int argc, char **argv) {
  (void)argc;
  (void)argv;
  printf("corvexcli\n");
  return 0;
}

// corvexcli-sim: the tool with its host under a root directory and its
// requests answered by the simulated controller.
//   corvexcli-sim [--sim-root DIR] <corvexcli arguments>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli/cli_main.h"
#include "sim/sim.h"

int main(int argc, char **argv) {
  const char *root = CORVEX_SIM_DEFAULT_ROOT;
  int skip = 0;
  if (argc >= 2 && strcmp(argv[1], "--sim-root") == 0) {
    if (argc < 3) {
      fprintf(stderr, "corvexcli-sim: --sim-root needs a directory\n");
      return 2;
    }
    root = argv[2];
    skip = 2;
  }
  if (sim_root_ensure(root) != 0) {
    fprintf(stderr, "corvexcli-sim: cannot prepare the simulated host at %s\n", root);
    return 2;
  }
  char abs_root[PATH_MAX];
  if (realpath(root, abs_root) == nullptr) {
    fprintf(stderr, "corvexcli-sim: cannot resolve %s\n", root);
    return 2;
  }
  sim_install(abs_root);
  argv[skip] = argv[0];
  return cli_main(argc - skip, argv + skip);
}

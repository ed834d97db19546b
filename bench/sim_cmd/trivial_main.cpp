// Does nothing, linked like corvexcli-sim (the tool and the simulator, so
// the same shared libraries): the cost of starting such a program.
#include "cli/cli_main.h"
#include "sim/sim.h"

int main(int argc, char **argv) {
  // Never taken; keeps the tool and the simulator in the program.
  if (argc > 100000) {
    sim_install(argv[0]);
    return cli_main(argc, argv);
  }
  return 0;
}

// corvexsim: control program of the simulated controller.
#include "sim/sim.h"

int main(int argc, char **argv) { return sim_control(argc, argv); }

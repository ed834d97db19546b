// Entry point of corvexcli on the real host.
#include "base/host.h"
#include "cli/cli_main.h"

void host_use_system(void);

int main(int argc, char **argv) {
  host_use_system();
  return cli_main(argc, argv);
}

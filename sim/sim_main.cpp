// corvexcli-sim: the tool with its host under a root directory and its
// requests answered by the simulated controller.
//   corvexcli-sim [--sim-root DIR] <corvexcli arguments>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include "cli/cli_main.h"
#include "sim/sim.h"

namespace {

// The option in any other place would be taken for a word of the tool.
bool is_root_option(const char *word) {
  return strncasecmp(word, "--sim-root", 10) == 0 && (word[10] == '\0' || word[10] == '=');
}

bool g_held = false;

void end_run(void) {
  if (!g_held) return;
  g_held = false;
  if (sim_run_finish() != 0) fprintf(stderr, "corvexcli-sim: the simulated state could not be saved\n");
}

}  // namespace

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
  for (int i = skip + 1; i < argc; i++) {
    if (is_root_option(argv[i])) {
      fprintf(stderr, "corvexcli-sim: --sim-root DIR must come first, before the tool's words\n");
      return 2;
    }
  }
  // The root is held (locked, its state parsed once) for the whole run and
  // the state written back at the end only when a request changed it.
  char abs_root[PATH_MAX];
  if ((mkdir(root, 0755) != 0 && errno != EEXIST) || realpath(root, abs_root) == nullptr ||
      sim_run_enter(abs_root) != 0) {
    fprintf(stderr, "corvexcli-sim: cannot prepare the simulated host at %s\n", root);
    return 2;
  }
  g_held = true;
  bool fresh = sim_run_state_partial() == nullptr;
  if (sim_root_ensure(abs_root) != 0) {
    end_run();
    fprintf(stderr, "corvexcli-sim: cannot prepare the simulated host at %s\n", root);
    return 2;
  }
  // Said only for a root the user chose: a typo there would otherwise go
  // unnoticed behind a fresh host.
  if (fresh && skip != 0) {
    fprintf(stderr, "corvexcli-sim: %s held no simulated host; created the default one there\n", root);
  }
  sim_install(abs_root);
  // A run that ends through exit() keeps its changes too.
  atexit(end_run);
  argv[skip] = argv[0];
  int ret = cli_main(argc - skip, argv + skip);
  end_run();
  return ret;
}

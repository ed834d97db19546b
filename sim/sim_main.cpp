// corvexcli-sim: the tool with its host under a root directory and its
// requests answered by the simulated controller.
//   corvexcli-sim [--sim-root DIR] <corvexcli arguments>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <json-c/json.h>

#include "cli/cli_main.h"
#include "sim/sim.h"

namespace {

// The option in any other place would be taken for a word of the tool.
bool is_root_option(const char *word) {
  return strncasecmp(word, "--sim-root", 10) == 0 && (word[10] == '\0' || word[10] == '=');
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
  json_object *state = sim_state_load(root);
  bool fresh = state == nullptr;
  json_object_put(state);
  if (sim_root_ensure(root) != 0) {
    fprintf(stderr, "corvexcli-sim: cannot prepare the simulated host at %s\n", root);
    return 2;
  }
  // Said only for a root the user chose: a typo there would otherwise go
  // unnoticed behind a fresh host.
  if (fresh && skip != 0) {
    fprintf(stderr, "corvexcli-sim: %s held no simulated host; created the default one there\n", root);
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

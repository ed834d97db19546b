#include <ctype.h>
#include <errno.h>
#include <json-c/json.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "base/result.h"
#include "cli/cli_dispatch.h"
#include "cli/cli_help.h"
#include "cli/cli_json.h"
#include "cli/cli_log.h"
#include "cli/cli_main.h"
#include "cli/cli_model.h"
#include "cli/cli_msg.h"
#include "cli/cli_out.h"
#include "cli/cli_util.h"
#include "vellumc/vellumc.h"

namespace {

constexpr const char *k_tool_name = "corvexcli";
constexpr const char *k_version = "1.2.2.2 ";

// Command words are case-insensitive, values keep their case.
void lower_words(int argc, char **argv) {
  for (int i = 0; i < argc; i++) {
    for (char *p = argv[i]; p != nullptr && *p != '\0' && *p != '='; p++) {
      *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
    }
  }
}

// A lone last word j or J after the program name selects JSON output.
bool json_word_last(int argc, char **argv) {
  if (argc < 2 || argv[argc - 1] == nullptr) return false;
  const char *w = argv[argc - 1];
  return (w[0] == 'j' || w[0] == 'J') && w[1] == '\0';
}

int fill_build_time(cli_root *root) {
  int r = strcpy_s(root->build_time, sizeof root->build_time, __DATE__);
  if (r == 0) r = strcat_s(root->build_time, sizeof root->build_time, " ");
  if (r == 0) r = strcat_s(root->build_time, sizeof root->build_time, __TIME__);
  if (r != 0) {
    diag(0, "Strcat_s __TIME__ to table fail, ret %d\n", r);
    diag(0, "Tool init fail, register command return err [%d]!\n", r);
  }
  return r;
}

void print_banner(const cli_root *root) {
  printf("========================================== ");
  printf("Corvexcli   Information ");
  printf("===========================================\n");
  printf("    Name: %s \n    Version: %s\n    Build Time: %s\n", root->tool_name, root->version,
         root->build_time);
  out_print_rule("=", 110);
}

// Type nodes and their operations (one block). 0 or -12.
int build_types(cli_root *root, cli_type_ops **ops_out) {
  auto *ops = static_cast<cli_type_ops *>(calloc(CLI_TYPE_NUM, sizeof(cli_type_ops)));
  *ops_out = ops;
  if (ops == nullptr) return -12;
  for (int i = 0; i < CLI_TYPE_NUM; i++) {
    const cli_type_def &def = cli_type_defs[i];
    ops[i].parse = def.parse;
    ops[i].help = cli_print_type_help;
    root->types[i] = cli_new_type_node(root, def.type_id, def.name, &ops[i]);
    if (root->types[i] == nullptr) return -12;
  }
  return 0;
}

void register_all(cli_root *root, const cli_reg_entry *table, size_t count) {
  for (size_t i = 0; i < count; i++) {
    if (table[i].reg == nullptr) continue;
    cli_major_node *node = table[i].reg();
    if (node != nullptr && cli_add_major(root, table[i].type_id, node) != 0) cli_free_major(node);
  }
}

// The parameter rows are static tables: they keep this run's words until
// the next run of the same process would read them as its own.
void forget_words(cli_param *row, uint32_t n) {
  for (uint32_t i = 0; i < n && row != nullptr; i++, row = row->next) {
    row->value = nullptr;
    row->given = 0;
  }
}

void clean_up(cli_root *root, cli_type_ops *ops) {
  for (cli_type_node *t : root->types) {
    if (t == nullptr) continue;
    cli_major_node *v = t->majors;
    while (v != nullptr) {
      cli_major_node *next = v->next;
      forget_words(v->params, v->param_num);
      for (cli_minor_node *m = v->minors; m != nullptr; m = m->next) forget_words(m->params, m->param_num);
      cli_free_major(v);
      v = next;
    }
    t->majors = nullptr;
  }
  free(ops);
  for (cli_type_node *&t : root->types) {
    free(t);
    t = nullptr;
  }
  if (root->root_json != nullptr) json_object_put(root->root_json);
  root->root_json = nullptr;
}

// Start-up until the command can run: 0 or the code the run ends with.
int start_up(cli_root *root, cli_type_ops **ops, const cli_reg_entry *table, size_t count) {
  root->start_time = time(nullptr);
  root->tool_name = k_tool_name;
  root->version = k_version;
  int r = fill_build_time(root);
  if (r != 0) return r;
  if (root->json_mode) {
    if (out_json_root_create(root) != 0) return -22;
  } else {
    print_banner(root);
  }
  r = build_types(root, ops);
  if (r != 0) {
    diag(0, "Tool init fail, register command return err [%d]!\n", r);
    return r;
  }
  register_all(root, table, count);
  util_ignore_signals();
  return 0;
}

// Standard output once the run's output is complete (the JSON document
// included): a closed pipe, a full disk or a file-size limit fails the run,
// as SIGPIPE and SIGXFSZ are ignored and the write fails instead of ending
// the process. A run that failed already keeps its own code.
int check_stdout(int result) {
  errno = 0;
  const int flushed = fflush(stdout);
  const int err = errno;
  if (flushed == 0 && ferror(stdout) == 0) return result;
  if (flushed != 0 && err != 0) {
    fprintf(stderr, "Standard output could not be written: %s\n", strerror(err));
  } else {
    fprintf(stderr, "Standard output could not be written.\n");
  }
  return result != 0 ? result : CLI_ERR_OS;
}

}  // namespace

namespace {
cli_root *run_in_progress = nullptr;
}

struct cli_root *cli_run_root(void) { return run_in_progress; }
void cli_set_run_root(struct cli_root *root) { run_in_progress = root; }

int cli_exit_status(int result) {
  int status = static_cast<int>(static_cast<unsigned>(result) & 0xffu);
  return result != 0 && status == 0 ? 1 : status;
}

int cli_main_with(int argc, char **argv, const struct cli_reg_entry *table, size_t count) {
  // Without a program name the run is that of the tool's name alone.
  char name_buf[16];
  char *no_args[2] = {name_buf, nullptr};
  if (argc < 1 || argv == nullptr || argv[0] == nullptr) {
    (void)strcpy_s(name_buf, sizeof name_buf, k_tool_name);
    argc = 1;
    argv = no_args;
  }
  lower_words(argc, argv);
  // A failed write of an earlier run in this process is not this run's.
  clearerr(stdout);
  // Known before the log is prepared, so that its notices already keep out
  // of a JSON document.
  bool json = json_word_last(argc, argv);
  cli_msg_set_json(json);
  (void)oplog_init();
  if (json) argc--;

  cli_root root;
  memset(&root, 0, sizeof root);
  root.json_mode = json ? 1 : 0;
  // A run selects its controller afresh, also when it is not the first of
  // the process.
  cli_set_run_root(&root);
  cli_type_ops *ops = nullptr;
  int result = start_up(&root, &ops, table, count);
  if (result == 0) {
    int r = oplog_begin(argc, argv);
    if (r != 0) {
      out_status(root.json_mode, r, root.root_json);
      cli_help_guard to_err(root.json_mode);
      cli_print_usage(root.tool_name);
      result = r;
    } else if (argc > 1) {
      result = cli_dispatch(&root, argc, argv);
    } else {
      // Not a refusal: the help alone is the output, also in JSON mode.
      cli_print_usage(root.tool_name);
    }
  }
  // The result line says whether the output reached standard output.
  result = check_stdout(result);
  oplog_end(result);
  clean_up(&root, ops);
  cli_set_run_root(nullptr);
  cli_msg_set_json(0);
  return cli_exit_status(result);
}

int cli_main(int argc, char **argv) {
  size_t count = 0;
  const cli_reg_entry *table = cli_commands(&count);
  return cli_main_with(argc, argv, table, count);
}

// Test-only entry: the tool with its host tree under a root directory (so the
// operation log lands there, never in the machine's /opt) and a few test
// commands registered after the product's:
//   cli_run_host ROOT [tool words...]
// The product's command line has no way to move the host tree.
#include <json-c/json.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "cli/cli_json.h"
#include "cli/cli_main.h"
#include "cli/cli_model.h"
#include "cli/cli_param.h"
#include "cli/cli_prompt.h"
#include "commands/commands.h"
#include "lib/host.h"

namespace {

const char *row_text(cli_param *rows, uint8_t n, const char *name) {
  cli_param *row = param_find(name, rows, n);
  if (row == nullptr) return "";
  if (row->value != nullptr) return row->value;
  return row->default_value != nullptr ? row->default_value : "";
}

// vd probe [fail=ID code=N name=TEXT]: prints its id; fails with code on fail.
cli_param probe_rows[] = {
    {"fail", nullptr, "none", 0, 8, 0, 0, 0, nullptr, nullptr, 0, nullptr, PARAM_OP_STRING},
    {"code", nullptr, "-65541", 0, 12, 8, 0, 0, nullptr, nullptr, 0, nullptr, PARAM_OP_STRING},
    {"name", nullptr, "none", 0, 32, 20, 0, 0, nullptr, nullptr, 0, nullptr, PARAM_OP_STRING},
};

int probe_help(cli_major_node *node) {
  printf("%s cx:vdx probe [fail=ID] [code=N] [name=TEXT]\n", node->type->root->tool_name);
  return 0;
}

int probe_exec(cli_major_node *node, cli_type_node *type) {
  printf("probe exec vd%u name=%s channel=%u\n", type->cur_id,
         row_text(node->params, node->param_num, "name"), type->root->channel);
  char id[8];
  snprintf(id, sizeof id, "%u", type->cur_id);
  if (strcmp(row_text(node->params, node->param_num, "fail"), id) == 0) {
    return atoi(row_text(node->params, node->param_num, "code"));
  }
  return 0;
}

int probe_print(cli_major_node *node) {
  printf("probe text vd%u\n", node->type->cur_id);
  return 0;
}

int probe_json(cli_major_node *node) {
  json_object *data = json_object_new_object();
  json_object_object_add(data, "Id", json_object_new_int(node->type->cur_id));
  return json_add_obj(node->type->root->root_json, "CommandData", data);
}

const cli_major_cmd probe_cmd = {"probe", 3, 0, probe_rows, nullptr, probe_help, probe_exec,
                                 probe_print, probe_json};

// c confirm [noprompt]: asks like a destructive command, storing its rows
// the way a request would.
cli_param confirm_rows[] = {
    {"noprompt", nullptr, "test?\n[Warning] This is a test question.", 0, 0, 0, 0, 0, nullptr,
     nullptr, 0, param_confirm, PARAM_OP_CUSTOM},
};

int confirm_help(cli_major_node *node) {
  printf("%s cx confirm [noprompt]\n", node->type->root->tool_name);
  return 0;
}

int confirm_exec(cli_major_node *node, cli_type_node *type) {
  (void)type;
  unsigned char block[64] = {0};
  cli_param *row = node->params;
  for (uint8_t i = 0; i < node->param_num && row != nullptr; i++, row = row->next) {
    int r = param_apply_default(row);
    if (r == 0 && row->parse != nullptr) r = row->parse(row, block);
    if (r != 0) return r;
  }
  printf("confirm sent\n");
  return 0;
}

const cli_major_cmd confirm_cmd = {"confirm", 1, 0, confirm_rows, nullptr, confirm_help,
                                   confirm_exec, nullptr, nullptr};

// c tverb one req=X | two: a verb without exec of its own.
cli_param one_rows[] = {
    {"req", nullptr, nullptr, 0, 8, 0, 0, 0, nullptr, nullptr, 0, nullptr, PARAM_OP_STRING},
};

int one_help(cli_minor_node *node) {
  printf("%s cx tverb one req=X\n", node->major->type->root->tool_name);
  return 0;
}

int two_help(cli_minor_node *node) {
  printf("%s cx tverb two\n", node->major->type->root->tool_name);
  return 0;
}

int noun_exec(cli_minor_node *node, cli_type_node *type) {
  printf("tverb %s req=%s channel=%u\n", node->name, row_text(node->params, node->param_num, "req"),
         type->root->channel);
  return 0;
}

const cli_minor_cmd tverb_nouns[] = {
    {"one", 1, one_rows, one_help, noun_exec, nullptr, nullptr},
    {"two", 0, nullptr, two_help, noun_exec, nullptr, nullptr},
};

const cli_major_cmd tverb_cmd = {"tverb", 0, 2, nullptr, tverb_nouns, nullptr, nullptr,
                                 nullptr, nullptr};

// exit code=N: ends the run with any result code.
cli_param exit_rows[] = {
    {"code", nullptr, nullptr, 0, 12, 0, 0, 0, nullptr, nullptr, 0, nullptr, PARAM_OP_STRING},
};

int exit_help(cli_major_node *node) {
  printf("%s exit code=N\n", node->type->root->tool_name);
  return 0;
}

int exit_exec(cli_major_node *node, cli_type_node *type) {
  (void)type;
  return atoi(row_text(node->params, node->param_num, "code"));
}

const cli_major_cmd exit_cmd = {"exit", 1, 0, exit_rows, nullptr, exit_help, exit_exec, nullptr,
                                nullptr};

cli_major_node *probe_cmds(void) { return cli_create_major(&probe_cmd); }
cli_major_node *confirm_cmds(void) { return cli_create_major(&confirm_cmd); }
cli_major_node *tverb_cmds(void) { return cli_create_major(&tverb_cmd); }
cli_major_node *exit_cmds(void) { return cli_create_major(&exit_cmd); }

}  // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: cli_run_host ROOT [words...]\n");
    return 2;
  }
  static host_ops ops{};
  ops.root = argv[1];
  host_set(&ops);

  std::vector<cli_reg_entry> table(cli_reg_table, cli_reg_table + CLI_REG_NUM);
  table.push_back({probe_cmds, CLI_TYPE_VD});
  table.push_back({confirm_cmds, CLI_TYPE_CTRL});
  table.push_back({tverb_cmds, CLI_TYPE_CTRL});
  table.push_back({exit_cmds, CLI_TYPE_SYS});

  // The run sees "corvexcli" as its program name and the words after ROOT.
  static char name[] = "corvexcli";
  std::vector<char *> words;
  words.push_back(name);
  for (int i = 2; i < argc; i++) words.push_back(argv[i]);
  words.push_back(nullptr);
  return cli_main_with(static_cast<int>(words.size() - 1), words.data(), table.data(),
                       table.size());
}

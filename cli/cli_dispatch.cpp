/*
 * Turns a command line into one run of a command node. cli_dispatch asks each type's parse hook
 * which type argv[1] names, finds the verb by name, takes out the first "channel=" word and hands
 * the rest to dispatch_verb. dispatch_verb picks the verb or one of its nouns, checks the
 * parameters, and ends in exec_ids. exec_ids runs exec_once once per id of the type, with cur_id
 * set for each run. exec_once calls the node's exec, json and print hooks, shows the status, and
 * frees the node's data.
 */
#include "cli/cli_dispatch.h"

#include <json-c/json.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "cli/cli_help.h"
#include "cli/cli_json.h"
#include "cli/cli_msg.h"
#include "cli/cli_out.h"
#include "cli/cli_param.h"
#include "cli/cli_util.h"

namespace {

constexpr int k_unsupported = CLI_ERR_UNSUPPORTED;
constexpr int k_param_missing = CLI_ERR_PARAM_MISSING;
constexpr int k_os = CLI_ERR_OS;
constexpr int k_too_long = CLI_ERR_TOO_LONG;

cli_type_node *type_of(cli_major_node *node) { return node->type; }
// A noun reaches its type through its verb; with no verb this gives null, which the callers turn
// into k_unsupported.
cli_type_node *type_of(cli_minor_node *node) {
  return node->major != nullptr ? node->major->type : nullptr;
}

void show_help(cli_major_node *node) { cli_print_major_help(node); }
void show_help(cli_minor_node *node) {
  if (node->help != nullptr) node->help(node);
}

// The status of one run: the block (or document) of a single object, or the
// entry of one object of several.
void show_status(cli_type_node *type, int code) {
  // With several ids, each run's status is an entry keyed by the type's id; otherwise it is the
  // one status of the text or JSON output.
  cli_root *root = type->root;
  if (type->id_num > 1) {
    out_status_multi(code, type->type_id, root);
  } else {
    out_status(root->json_mode, code, root->root_json);
  }
}

template <class Node>
int exec_once(Node *node) {
  cli_type_node *type = type_of(node);
  if (type == nullptr || type->root == nullptr) return k_unsupported;
  cli_root *root = type->root;
  // A node without exec is refused with its status shown first and its help after it.
  if (node->exec == nullptr) {
    show_status(type, k_unsupported);
    cli_help_guard to_err(root->json_mode);
    show_help(node);
    return k_unsupported;
  }
  // print_anyway is cleared before every run, so exec must set it to 1 again for a report to be
  // printed after a failure.
  node->print_anyway = 0;
  node->ret = node->exec(node, type);
  // The json hook runs only after a successful exec, and its result becomes the run's result.
  if (root->json_mode && node->ret == 0 && node->json != nullptr) node->ret = node->json(node);
  show_status(type, node->ret);
  if (!root->json_mode && (node->ret == 0 || node->print_anyway == 1) && node->print != nullptr) {
    // A report printed after a failure never turns that failure into success.
    int printed = node->print(node);
    if (node->ret == 0) node->ret = printed;
  }
  // Whatever exec left in data is freed after every run, failed or not, and nulled so the next
  // id's run starts empty and never frees it twice.
  free(node->data);
  node->data = nullptr;
  return node->ret;
}

// Runs the node once per id of the last path element. The run's result is
// the last failure, so that a later success never hides an earlier one; a
// negative result stops the loop, and in JSON mode the document of what ran
// is still printed with that failure in it.
template <class Node>
int exec_ids(Node *node) {
  if (node == nullptr) return k_unsupported;
  cli_type_node *type = type_of(node);
  if (type == nullptr || type->root == nullptr) return k_unsupported;
  if (type->id_num <= 1) return exec_once(node);
  cli_root *root = type->root;
  // With several ids in JSON mode the list document is set up first; if that fails nothing runs.
  if (root->json_mode && out_json_list_root(root) != 0) return k_os;
  int result = 0;
  for (uint8_t i = 0; i < type->id_num; i++) {
    type->cur_id = type->ids[i];
    // A fresh "CommandData" object is added for each id and removed after it. Ids {3,5} where 3
    // gives 2 and 5 gives 0 return 2; if 3 gives -1, 5 never runs.
    if (root->json_mode) json_add_obj(root->root_json, "CommandData", json_object_new_object());
    int r = exec_once(node);
    if (root->json_mode) json_object_object_del(root->root_json, "CommandData");
    if (r != 0) result = r;
    if (r < 0) break;
  }
  if (root->json_mode) out_json_print(root->root_json);
  return result;
}

cli_param *first_required(cli_param *rows, uint8_t count) {
  cli_param *row = rows;
  // At most count rows are followed along next; the first row without a default is the required
  // one.
  for (uint8_t i = 0; i < count && row != nullptr; i++, row = row->next) {
    if (row->default_value == nullptr) return row;
  }
  return nullptr;
}

bool has_noprompt(cli_param *rows, uint8_t count) {
  return rows != nullptr && param_find("noprompt", rows, count) != nullptr;
}

// Takes the first "channel=" word out of the command's words. 0, or the
// refusal (its status shown).
int take_public_param(cli_root *root, std::vector<char *> &words) {
  const char *name = cli_public_param.name;
  size_t name_len = strlen(name);
  for (size_t i = 0; i < words.size(); i++) {
    char *w = words[i];
    // Only the words up to the first match are length-checked; one over PARAM_MAX_WORD refuses the
    // whole command.
    size_t len = strnlen(w, PARAM_MAX_WORD + 1);
    if (len > PARAM_MAX_WORD) {
      out_status(root->json_mode, k_too_long, root->root_json);
      return k_too_long;
    }
    // With the name "channel", "channel=" alone (len 8, name_len 7) is skipped and stays among the
    // words; "channel=2" (len 9) is taken.
    if (len <= name_len + 1 || strncmp(w, name, name_len) != 0 || w[name_len] != '=') continue;
    cli_public_param.value = w + name_len + 1;
    cli_public_param.given = 1;
    int r = cli_public_param.parse(&cli_public_param, root);
    if (r != 0) {
      diag(0, "Handle param in public param [%s] value fail.\n", w);
      out_status(root->json_mode, r, root->root_json);
      return r;
    }
    // Only the first match is removed, so the parameter matching that follows never sees it.
    words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
    return 0;
  }
  return 0;
}

cli_minor_node *find_minor(cli_major_node *verb, const char *word) {
  for (cli_minor_node *m = verb->minors; m != nullptr; m = m->next) {
    if (strcmp(m->name, word) == 0) return m;
  }
  return nullptr;
}

cli_major_node *find_major(cli_type_node *type, const char *word) {
  for (cli_major_node *v = type->majors; v != nullptr; v = v->next) {
    if (strcmp(v->name, word) == 0) return v;
  }
  return nullptr;
}

int refuse(cli_root *root, int code) {
  out_status(root->json_mode, code, root->root_json);
  return code;
}

// Words from the verb on: resolves noun and parameters and runs the command.
int dispatch_verb(cli_root *root, cli_major_node *verb, std::vector<char *> &words) {
  // words[0] is the verb itself; n counts it.
  size_t n = words.size();
  bool required = first_required(verb->params, verb->param_num) != nullptr;
  if (n == 1) {
    if (required && !has_noprompt(verb->params, verb->param_num)) {
      refuse(root, k_param_missing);
      cli_help_guard to_err(root->json_mode);
      cli_print_major_help(verb);
      return k_param_missing;
    }
    return cli_exec_major(verb);
  }
  // If words[1] names no noun, every word after the verb is matched against the verb's own
  // parameters.
  cli_minor_node *noun = find_minor(verb, words[1]);
  if (noun == nullptr) {
    int r = param_match_args(verb->params, verb->param_num, static_cast<int>(n - 1),
                             words.data() + 1);
    if (r != 0) {
      diag(0, "verify user input param in major fail, ret %d\n", r);
      refuse(root, r);
      cli_help_guard to_err(root->json_mode);
      cli_print_major_help(verb);
      return r;
    }
    return cli_exec_major(verb);
  }
  if (n == 2) {
    if (first_required(noun->params, noun->param_num) != nullptr &&
        !has_noprompt(verb->params, verb->param_num)) {
      refuse(root, k_param_missing);
      cli_help_guard to_err(root->json_mode);
      show_help(noun);
      return k_param_missing;
    }
    return cli_exec_minor(noun);
  }
  // The noun's parameters start at words[2].
  int r = param_match_args(noun->params, noun->param_num, static_cast<int>(n - 2),
                           words.data() + 2);
  if (r != 0) {
    diag(0, "verify user input param in minor fail, ret %d\n", r);
    refuse(root, r);
    cli_help_guard to_err(root->json_mode);
    show_help(noun);
    return r;
  }
  return cli_exec_minor(noun);
}

}  // namespace

int cli_exec_major(struct cli_major_node *node) { return exec_ids(node); }
int cli_exec_minor(struct cli_minor_node *node) { return exec_ids(node); }

// Runs the noun one time, whatever the type's id count.
int cli_exec_minor_once(struct cli_minor_node *node) {
  return node != nullptr ? exec_once(node) : k_unsupported;
}

int cli_dispatch(struct cli_root *root, int argc, char **argv) {
  if (root == nullptr || argv == nullptr || argc < 2 || argv[1] == nullptr) return k_unsupported;
  cli_type_node *type = nullptr;
  // The first type whose parse gives an id in [0, CLI_TYPE_NUM) decides, and the type used is
  // root->types[id], not the one that parsed.
  for (cli_type_node *t : root->types) {
    if (t == nullptr || t->ops == nullptr || t->ops->parse == nullptr) continue;
    int id = t->ops->parse(root, argv[1]);
    if (id >= 0 && id < CLI_TYPE_NUM) {
      type = root->types[id];
      break;
    }
  }
  if (type == nullptr) {
    refuse(root, k_unsupported);
    cli_help_guard to_err(root->json_mode);
    cli_print_usage(root->tool_name);
    return k_unsupported;
  }
  // For CLI_TYPE_SYS argv[1] is both the type word and the verb; for the other types the verb is
  // argv[2].
  int verb_at = type->type_id == CLI_TYPE_SYS ? 1 : 2;
  // Without a verb, an unsupported status is shown with the type's operations, yet the result is
  // 0.
  if (verb_at >= argc) {
    refuse(root, k_unsupported);
    cli_help_guard to_err(root->json_mode);
    printf("[%s] type supports the following operations:\n", type->name);
    if (type->ops->help != nullptr) type->ops->help(type);
    return 0;
  }
  cli_major_node *verb = find_major(type, argv[verb_at]);
  if (verb == nullptr) {
    diag(0, "Adapter doesn't support major cmd %s\n", argv[verb_at]);
    refuse(root, k_unsupported);
    cli_help_guard to_err(root->json_mode);
    cli_print_usage(root->tool_name);
    return k_unsupported;
  }
  // The words are copied from the verb on into a vector, so the channel word can be erased without
  // touching argv.
  std::vector<char *> words(argv + verb_at, argv + argc);
  int r = take_public_param(root, words);
  if (r != 0) return r;
  return dispatch_verb(root, verb, words);
}

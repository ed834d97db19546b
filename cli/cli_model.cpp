/*
 * Turns each static verb record into a heap verb node with a linked list of noun nodes, and
 * appends finished verbs to their object-type node. cli_create_major checks the record, allocates
 * the verb, links the record's static parameter rows into it through attach_rows (which checks row
 * count and placement with rows_valid), then builds the nouns in record order. Any failure frees
 * everything built so far through cli_free_major. The nodes keep pointers into the records (names,
 * help, request) instead of copies, so the records must outlive the nodes.
 */
#include "cli/cli_model.h"

#include <stdlib.h>

#include "cli/cli_help.h"
#include "cli/cli_msg.h"
#include "cli/cli_objpath.h"
#include "cli/cli_out.h"
#include "cli/cli_param.h"
#include "cli/cli_util.h"

// The six path types share objpath_parse, which reads the whole path and answers the type of its
// last element; the sys entry answers CLI_TYPE_SYS for any word.
const struct cli_type_def cli_type_defs[CLI_TYPE_NUM] = {
    {objpath_parse, CLI_TYPE_CTRL, "c"},  {objpath_parse, CLI_TYPE_SCAP, "sc"},
    {objpath_parse, CLI_TYPE_VD, "vd"},   {objpath_parse, CLI_TYPE_RG, "rg"},
    {objpath_parse, CLI_TYPE_ENCL, "e"},  {objpath_parse, CLI_TYPE_SLOT, "s"},
    {objpath_parse_sys, CLI_TYPE_SYS, "sys"},
};

namespace {

// A row the store functions would write outside its command's parameter
// block, or a table too long for the node's 8-bit count, is a broken table:
// refuse it here rather than have the request refused at every run.
bool rows_valid(const char *cmd, const cli_param *rows, uint32_t n, uint32_t block_len) {
  // The count lands in a node's uint8_t count, so 256 rows would wrap to 0.
  if (n > UINT8_MAX) {
    cli_msg("The command [%s] has too many parameters.\n", cmd);
    return false;
  }
  // A NULL table with a nonzero count skips this loop; param_attach_table then refuses it with
  // -12.
  for (uint32_t i = 0; rows != nullptr && i < n; i++) {
    if (!cmd_param_row_fits(&rows[i], block_len)) {
      cli_msg("The parameter [%s] of the command [%s] lies outside the parameter block.\n",
              rows[i].name != nullptr ? rows[i].name : "", cmd);
      return false;
    }
  }
  return true;
}

// Links a static row table into a node's list; 0 or a result code.
// A record that states no block length is held to the largest block.
int attach_rows(const char *cmd, uint8_t *count, cli_param **list, cli_param *rows, uint32_t n,
                uint32_t block_len) {
  // A record without rows links nothing and succeeds.
  if (rows == nullptr && n == 0) return 0;
  // A stated length of 0 means none was given; a larger one is cut down, so a row is never
  // accepted against a block longer than a request can carry.
  if (block_len == 0 || block_len > CLI_PARAM_BLOCK_MAX) block_len = CLI_PARAM_BLOCK_MAX;
  if (!rows_valid(cmd, rows, n, block_len)) return -22;
  return param_attach_table(count, list, rows, n);
}

void free_minors(cli_major_node *node) {
  cli_minor_node *m = node->minors;
  while (m != nullptr) {
    cli_minor_node *next = m->next;
    free(m);
    m = next;
  }
  node->minors = nullptr;
}

}  // namespace

// Each failure prints its message and leaves nothing allocated, because every partial node is
// freed before returning NULL.
struct cli_major_node *cli_create_major(const struct cli_major_cmd *cmd) {
  if (cmd == nullptr) return nullptr;
  if (cmd->name == nullptr) {
    diag(0, "Please check major cmd name, it is NULL\n");
    cli_msg("create major cmd fail!\n");
    return nullptr;
  }
  // A noun count above 255 is refused, and so is a nonzero count with no noun array.
  if (cmd->minor_num > UINT8_MAX || (cmd->minor_num > 0 && cmd->minors == nullptr)) {
    cli_msg("create major cmd fail!\n");
    return nullptr;
  }
  // calloc leaves the row list, noun list and counts empty, which attach_rows and the tail-append
  // below rely on.
  auto *node = static_cast<cli_major_node *>(calloc(1, sizeof(cli_major_node)));
  if (node == nullptr) {
    diag(0, "Create major malloc failed.\n");
    cli_msg("create major cmd fail!\n");
    return nullptr;
  }
  node->name = cmd->name;
  node->help = cmd->help;
  node->exec = cmd->exec;
  node->print = cmd->print;
  node->json = cmd->json;
  node->req = &cmd->req;
  if (attach_rows(cmd->name, &node->param_num, &node->params, cmd->params, cmd->param_num,
                  cmd->req.block_len) != 0) {
    free(node);
    return nullptr;
  }
  // tail always points at the last next field, so each noun is appended in record order without
  // walking the list.
  cli_minor_node **tail = &node->minors;
  for (uint32_t i = 0; i < cmd->minor_num; i++) {
    const cli_minor_cmd *mc = &cmd->minors[i];
    auto *m = static_cast<cli_minor_node *>(calloc(1, sizeof(cli_minor_node)));
    if (m == nullptr) {
      diag(0, "Create minor malloc failed.\n");
      cli_free_major(node);
      return nullptr;
    }
    // An empty name stands in so that the messages below can print it; the missing name is still
    // caught through mc->name.
    m->name = mc->name != nullptr ? mc->name : "";
    m->help = mc->help;
    m->exec = mc->exec;
    m->print = mc->print;
    m->json = mc->json;
    m->req = &mc->req;
    if (attach_rows(m->name, &m->param_num, &m->params, mc->params, mc->param_num,
                    mc->req.block_len) != 0) {
      // m is not yet on node->minors, so cli_free_major would not reach it; it is freed on its
      // own.
      free(m);
      cli_free_major(node);
      return nullptr;
    }
    // A noun must have its own name, help and exec.
    if (mc->name == nullptr || m->help == nullptr || m->exec == nullptr) {
      cli_msg("The minor command [%s] are not completely registered.\n", m->name);
      free(m);
      cli_free_major(node);
      return nullptr;
    }
    m->major = node;
    *tail = m;
    tail = &m->next;
    node->minor_num++;
  }
  // A verb is complete when it can run by itself (help and exec) or has at least one noun; a
  // record with exec but no help and no nouns is refused.
  if (!((node->help != nullptr && node->exec != nullptr) || node->minor_num > 0)) {
    cli_msg("The major command [%s] are not completely registered.\n", node->name);
    cli_free_major(node);
    return nullptr;
  }
  return node;
}

// The type node must already sit in root->types. A type that holds 255 verbs is full.
int cli_add_major(struct cli_root *root, uint32_t type_id, struct cli_major_node *node) {
  if (root == nullptr || node == nullptr || type_id >= CLI_TYPE_NUM) return -1;
  cli_type_node *type = root->types[type_id];
  if (type == nullptr || type->major_num == UINT8_MAX) return -1;
  cli_major_node **tail = &type->majors;
  while (*tail != nullptr) tail = &(*tail)->next;
  // A node that still carries an old next pointer would otherwise bring a foreign chain into the
  // list.
  node->next = nullptr;
  node->type = type;
  *tail = node;
  type->major_num++;
  return 0;
}

void cli_free_major(struct cli_major_node *node) {
  if (node == nullptr) return;
  free_minors(node);
  free(node);
}

// root and name are stored as given, not copied. The verb list starts empty and the ids start at
// zero.
struct cli_type_node *cli_new_type_node(struct cli_root *root, uint32_t type_id, const char *name,
                                        const struct cli_type_ops *ops) {
  if (ops == nullptr) return nullptr;
  auto *t = static_cast<cli_type_node *>(calloc(1, sizeof(cli_type_node)));
  if (t == nullptr) return nullptr;
  t->root = root;
  t->type_id = type_id;
  t->name = name;
  t->ops = ops;
  return t;
}

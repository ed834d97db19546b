// Command model: the object-type nodes and the run-time verb and noun nodes
// built from the static command tables at start-up.
#ifndef CORVEX_CLI_MODEL_H
#define CORVEX_CLI_MODEL_H

#include "base/param_block.h"
#include "cli/cli_types.h"

// Largest parameter block a request can carry; every row must lie inside it.
#define CLI_PARAM_BLOCK_MAX LIB_PARAM_BLOCK_LEN

// The seven object types in id order: path parser, id, path word.
extern const struct cli_type_def cli_type_defs[CLI_TYPE_NUM];

// Builds a verb node and its noun nodes from a static record; NULL when the
// record is incomplete (its message printed) or memory runs out.
struct cli_major_node *cli_create_major(const struct cli_major_cmd *cmd);

// Appends node to the verbs of its type. 0, or -1 (node not appended: NULL
// node, unknown type or a full list).
int cli_add_major(struct cli_root *root, uint32_t type_id, struct cli_major_node *node);

// Frees the noun nodes of a verb, then the verb node. Rows are static.
void cli_free_major(struct cli_major_node *node);

// A zeroed type node with these fields set; NULL without ops or memory.
struct cli_type_node *cli_new_type_node(struct cli_root *root, uint32_t type_id,
                                        const char *name, const struct cli_type_ops *ops);

#endif

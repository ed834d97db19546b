// Paged list fetch: repeats a list request until the list is complete and
// gathers the entries into one array in the node's data slot.
#ifndef CORVEX_LIB_LIB_LIST_H
#define CORVEX_LIB_LIB_LIST_H

#include <stdint.h>

#include "cli/cli_types.h"
#include "lib/lib_param.h"

struct ctrl_param {
  uint32_t need;             // entries asked per request
  uint32_t supported;        // most entries kept in all
  uint32_t item_size;        // bytes per entry
  uint32_t had;              // entries gathered so far
  uint32_t start_offset;     // parameter offset of the 16-bit start index
  uint32_t need_offset;      // parameter offset of the 16-bit count asked
  uint32_t returned_offset;  // reply offset of the 16-bit count returned
  uint32_t items_offset;     // reply offset of the first entry
  uint32_t obj_type;         // cmd_obj_type of every request
};
static_assert(sizeof(ctrl_param) == 36, "ctrl_param is nine 32-bit fields");

int cmd_get_paged_list(struct cli_minor_node *node, struct lib_param *req, struct ctrl_param *desc);

#endif

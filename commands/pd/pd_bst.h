// The bad-sector list of the controller: ranges of unreadable blocks, one
// 32-byte entry each, fetched page by page and printed two to a row.
#ifndef CORVEX_COMMANDS_PD_PD_BST_H
#define CORVEX_COMMANDS_PD_PD_BST_H

#include <stddef.h>
#include <stdint.h>

#include "cli/cli_types.h"

struct bst_entry {
  uint16_t did;  // 0xffff: NA
  uint8_t rsvd0[6];
  uint64_t start_lba;
  uint32_t lba_len;
  uint8_t type;  // 1 logical range, any other value physical
  uint8_t rsvd1[3];
  uint32_t index;  // the controller's own entry number
  uint8_t rsvd2[4];
};
static_assert(sizeof(bst_entry) == 32, "bst_entry is 32 bytes");
static_assert(offsetof(bst_entry, start_lba) == 0x08 && offsetof(bst_entry, lba_len) == 0x10 &&
                  offsetof(bst_entry, type) == 0x14 && offsetof(bst_entry, index) == 0x18,
              "bst_entry layout");

// 126 entries per page from offset 64 fill the page; at most 8192 in all.
#define PD_BST_PER_PAGE 126u
#define PD_BST_MAX 8192u
#define PD_BST_ITEMS_OFFSET 64u

// Prints count entries of node->data: 0, or -1 when entries are missing.
int pd_print_bst_list(const struct cli_minor_node *node, int64_t count);

#endif

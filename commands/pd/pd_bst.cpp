// cx:ex:sx show bst: the bad-sector ranges of one drive, and the list
// printer the controller-wide list shares.
#include "commands/pd/pd_bst.h"

#include <stdio.h>

#include "base/result.h"
#include "cli/cli_out.h"
#include "commands/pd/pd_cmds.h"

namespace {

constexpr const char *k_bst_title = "Index  Did  Start_lba  Lba_len  Type";

void print_entry(const bst_entry &e) {
  printf("%-7u", e.index);
  if (e.did == 0xffff) {
    printf("NA   ");
  } else {
    printf("%-5u", e.did);
  }
  printf("%-11llu", static_cast<unsigned long long>(e.start_lba));
  printf("%-9u", e.lba_len);
  printf("%-8s", e.type == 1 ? "Logical" : "Physical");
}

}  // namespace

// Start index at 20 and count at 22 of the block; count at 0 and entries
// from 64 of the page.
const struct cmd_page_layout pd_show_bst_pages = {
    PD_BST_PER_PAGE, PD_BST_MAX, sizeof(bst_entry), 20, 22, 0, PD_BST_ITEMS_OFFSET,
};
static_assert(PD_BST_ITEMS_OFFSET + PD_BST_PER_PAGE * sizeof(bst_entry) == 4096,
              "126 entries fill the page");

int pd_print_bst_list(const struct cli_minor_node *node, int64_t count) {
  printf("Total drivebst number is %lld\n", static_cast<long long>(count));
  if (count <= 0) return 0;
  const auto *items = node != nullptr ? static_cast<const bst_entry *>(node->data) : nullptr;
  // Never more than the fetch could have gathered.
  if (items == nullptr || count > static_cast<int64_t>(node->item_num)) return RES_FAIL;
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("%s       %s\n", k_bst_title, k_bst_title);
  out_print_rule("-", OUT_RULE_WIDTH);
  for (int64_t n = 1; n <= count; ++n) {
    print_entry(items[n - 1]);
    if (n % 2 == 0) {
      printf("\n");
    } else if (n != count) {
      printf(" | ");
    }
  }
  if (count % 2 != 0) printf("\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  return 0;
}

int pd_show_bst_print(struct cli_minor_node *node) {
  if (node == nullptr) return RES_FAIL;
  pd_print_bst_list(node, node->item_num);
  return 0;
}

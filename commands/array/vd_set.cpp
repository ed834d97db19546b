// The virtual drive's set verb: cx:vdx set wcache, rcache, name, boot, pdcache, access.
#include <stdio.h>
#include <string.h>

#include "base/result.h"
#include "cli/cli_help.h"
#include "cli/cli_model.h"
#include "cli/cli_prompt.h"
#include "cli/cli_util.h"
#include "commands/array/array_cmds.h"
#include "commands/cmd_store.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"

// Attribute selector at offset 4 of the shared set-attribute block.
static constexpr struct param_attr vd_set_attr_selector[] = {
    {"wcache", 0}, {"rcache", 1}, {"name", 2}, {"map_type", 3}, {"pf", 4}, {"access", 5},
};

static char vd_set_wbe_question[] = "setting WBE wish a risk of data loss";

// WB and WT are stored at once; WBE risks data and is confirmed on every run.
static int vd_set_wcache_parse_mode(struct cli_param *row, void *block) {
  if (row->value == nullptr) return CLI_ERR_PARAM_MISMATCH;
  util_str_tolower(row->value);
  uint8_t mode = 0;
  if (strcmp(row->value, "wb") == 0) {
    mode = 1;
  } else if (strcmp(row->value, "wt") == 0) {
    mode = 2;
  } else if (strcmp(row->value, "wbe") == 0) {
    // The question is the row's value while it is asked; the typed word is
    // put back so that the next drive of a list is asked again.
    char *typed = row->value;
    row->value = vd_set_wbe_question;
    int rc = param_confirm(row, block);
    row->value = typed;
    if (rc != 0) return rc;
    mode = 3;
  } else {
    return CLI_ERR_PARAM_MISMATCH;
  }
  cmd_store_le(block, row->offset, 1, mode);
  return 0;
}

static constexpr struct param_attr vd_set_rcache_attr[] = {{"no_ahead", 0}, {"ahead", 1}};
static constexpr struct param_attr vd_set_access_attr[] = {{"rw", 0}, {"ro", 1}};

static struct cli_param vd_set_wcache_params[] = {
    row_custom("mode", vd_set_wcache_parse_mode, 1, 8, CMD_REQUIRED),
    row_hidden(PARAM_OP_ENUM8, 4, vd_set_attr_selector, "wcache"),
};
static struct cli_param vd_set_rcache_params[] = {
    row_enum("mode", PARAM_OP_ENUM8, 8, vd_set_rcache_attr, CMD_REQUIRED),
    row_hidden(PARAM_OP_ENUM8, 4, vd_set_attr_selector, "rcache"),
};
// 23 characters at most: the controller needs the NUL within the 24 bytes.
static struct cli_param vd_set_name_params[] = {
    row_str("val", 23, 8, CMD_REQUIRED),
    row_hidden(PARAM_OP_ENUM8, 4, vd_set_attr_selector, "name"),
};
static struct cli_param vd_set_boot_params[] = {
    row_enum("sw", PARAM_OP_ENUM8, 4, cmd_attr_off_on, CMD_REQUIRED),
};
static struct cli_param vd_set_pdcache_params[] = {
    row_enum("sw", PARAM_OP_ENUM8, 4, cmd_attr_pdcache, CMD_REQUIRED),
};
// The policy is checked before the question is asked.
static struct cli_param vd_set_access_params[] = {
    row_enum("policy", PARAM_OP_ENUM32, 8, vd_set_access_attr, CMD_REQUIRED),
    row_custom("noprompt", param_confirm, 0, 0,
               "setting?\n[Warning] This operation interrupts the I/O process of the VD.\n"
               "If the VD has an operating system, the operating system may be abnormal."),
    row_hidden(PARAM_OP_ENUM8, 4, vd_set_attr_selector, "access"),
};

// The wcache entry also shows the rcache and name usages, whose entries print nothing.
static int vd_set_wcache_help(struct cli_minor_node *node) {
  const char *tool = cmd_tool_name(node);
  printf("%s cx:vdx set wcache mode={WB|WT|WBE}\n", tool);
  printf("%s cx:vdx set rcache mode={No_Ahead|Ahead}\n", tool);
  printf("%s cx:vdx set name val=x\n", tool);
  return 0;
}
CMD_USAGE(vd_set_boot_help, "%s cx:vdx set boot sw={on|off}\n")
CMD_USAGE(vd_set_pdcache_help, "%s cx:vdx set pdcache sw={on|off|default}\n")
CMD_USAGE(vd_set_access_help, "%s cx:vdx set access policy={RW|RO}\n")

static const struct cli_minor_cmd vd_set_minors[] = {VD_SET_ROWS(CMD_TABLE)};

static const struct cli_major_cmd vd_set_record = cmd_major("set", vd_set_minors);

struct cli_major_node *vd_set_cmds(void) { return cli_create_major(&vd_set_record); }

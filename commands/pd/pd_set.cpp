// The drive's set verb: cx:ex:sx set <noun>. Values follow the drive
// address and four zero bytes, from offset 8.
#include "cli/cli_help.h"
#include "cli/cli_model.h"
#include "commands/cmd_store.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/pd/pd_cmds.h"

// RAID group at offset 9; byte 8 is 1 for a global spare (no rg typed).
static int pd_set_hotspare_parse_rg(struct cli_param *row, void *block) {
  // The group number is stored first, through the row's own offset; when that store fails, the
  // error returns before byte 8 is written, so the flag is never set without its group.
  int rc = cmd_store_value<cmd_read_u8>(row, block);
  if (rc != 0) return rc;
  // When the default "0" is used, given stays unset, so `set hotspare` alone yields byte 8 = 1,
  // while `rg=2` stores 2 and clears byte 8.
  static_cast<uint8_t *>(block)[8] = row->given ? 0 : 1;
  return 0;
}

// Typed words map to the codes 1 to 7, which land in byte 8 of the phy request.
static constexpr struct param_attr pd_set_phy_func_attr[] = {
    {"hardreset", 1}, {"linkreset", 2},  {"disable", 3},     {"enable", 4},
    {"speed", 5},     {"enableloop", 6}, {"disableloop", 7},
};
// Codes for byte 8 of the led request; byte 9 then carries on or off.
static constexpr struct param_attr pd_set_led_type_attr[] = {{"err", 0}, {"locate", 1}};

// func and sp fill bytes 8 and 9 side by side, one byte each.
static struct cli_param pd_set_phy_params[] = {
    row_enum("func", PARAM_OP_ENUM8, 8, pd_set_phy_func_attr, CMD_REQUIRED),
    row_enum("sp", PARAM_OP_ENUM8, 9, cmd_attr_link_speed, "0"),
};
// Same two-byte layout as phy, but an untyped speed falls back to "12g".
static struct cli_param pd_set_phy_cfg_params[] = {
    row_enum("sw", PARAM_OP_ENUM8, 8, cmd_attr_off_on, CMD_REQUIRED),
    row_enum("speed", PARAM_OP_ENUM8, 9, cmd_attr_link_speed, "12g"),
};
static struct cli_param pd_set_hspslot_params[] = {
    row_enum("sw", PARAM_OP_ENUM8, 8, cmd_attr_off_on, CMD_REQUIRED),
};
static struct cli_param pd_set_pdcache_params[] = {
    row_enum("sw", PARAM_OP_ENUM8, 8, cmd_attr_off_on, CMD_REQUIRED),
};
static struct cli_param pd_set_hotspare_params[] = {
    row_custom("rg", pd_set_hotspare_parse_rg, 1, 9, "0"),
};
static struct cli_param pd_set_boot_params[] = {
    row_enum("sw", PARAM_OP_ENUM8, 8, cmd_attr_off_on, CMD_REQUIRED),
};
// Online and offline share one request; byte 8 tells them apart.
static struct cli_param pd_set_online_params[] = {
    row_hidden(PARAM_OP_ENUM8, 8, cmd_attr_off_on, "on"),
};
// The row has no name, so nothing typed can reach it, and the offline verb sends off in byte 8
// from its default alone.
static struct cli_param pd_set_offline_params[] = {
    row_hidden(PARAM_OP_ENUM8, 8, cmd_attr_off_on, "off"),
};
// type and sw take bytes 8 and 9, both required, both within the 12 bytes the led handler sends.
static struct cli_param pd_set_led_params[] = {
    row_enum("type", PARAM_OP_ENUM8, 8, pd_set_led_type_attr, CMD_REQUIRED),
    row_enum("sw", PARAM_OP_ENUM8, 9, cmd_attr_off_on, CMD_REQUIRED),
};

CMD_USAGE(pd_set_phy_help,
          "%s cx:ex:sx set phy func={hardreset|linkreset|disable|enable|speed|enableloop|"
          "disableloop}"
          " [sp=1.5G|3G|6G|12G]\n")
CMD_USAGE(pd_set_phy_cfg_help, "%s cx:ex:sx set phy_cfg sw={on|off} [speed=1.5G|3G|6G|12G]\n")
CMD_USAGE(pd_set_hspslot_help, "%s cx:ex:sx set hspslot sw={on|off}\n")
CMD_USAGE(pd_set_pdcache_help, "%s cx:ex:sx set pdcache sw={on|off}\n")
CMD_USAGE(pd_set_hotspare_help, "%s cx:ex:sx set hotspare [rg=x]\n")
CMD_USAGE(pd_set_boot_help, "%s cx:ex:sx set boot sw={on|off}\n")
CMD_USAGE(pd_set_led_help, "%s cx:ex:sx set led type={err|locate} sw={on|off}\n")

static const struct cli_minor_cmd pd_set_minors[] = {PD_SET_ROWS(CMD_TABLE)};

// Binds the minor rows from PD_SET_ROWS under the word set.
static const struct cli_major_cmd pd_set_record = cmd_major("set", pd_set_minors);

struct cli_major_node *pd_set_cmds(void) { return cli_create_major(&pd_set_record); }

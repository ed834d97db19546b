// The controller's create verb: cx create vd.
#include <stdio.h>
#include <string.h>

#include "base/result.h"
#include "cli/cli_model.h"
#include "cli/cli_msg.h"
#include "cli/cli_param.h"
#include "commands/cmd_store.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/ctrl/ctrl_cmds.h"

// Places in the 384-byte block that the row functions fill besides their own.
#define CREATE_VD_SIZE_KIND 45
// Set to 1 by the rg row only when rg was typed; byte 49 holds the group number itself.
#define CREATE_VD_RG_GIVEN 50
// Number of drives parsed, written after the list.
#define CREATE_VD_DRIVE_NUM 52
// Holds 0 when drives were given as enclosure:slot pairs and 1 when given as drive ids.
#define CREATE_VD_LOCATE 56
// Enclosure:slot pairs take two 16-bit words each, so an 80-drive list fills 4 * 80 = 320 bytes
// from offset 64 and ends at byte 384, the end of the request.
#define CREATE_VD_MAX_DRIVES 80

// Declared ahead because the parameter table below names them.
static int ctrl_create_vd_parse_raid(struct cli_param *row, void *block);
static int ctrl_create_vd_parse_size(struct cli_param *row, void *block);
static int ctrl_create_vd_parse_rg(struct cli_param *row, void *block);
static int ctrl_create_vd_parse_drives(struct cli_param *row, void *block);
static int ctrl_create_vd_parse_pdcache(struct cli_param *row, void *block);

// A level's word stores its place in this table: raid=10 stores 4, and raid=6 stores 3.
static constexpr struct param_attr ctrl_create_vd_raid_attr[] = {
    {"0", 0}, {"1", 1}, {"5", 2}, {"6", 3}, {"10", 4}, {"50", 5}, {"60", 6},
};
static constexpr struct param_attr ctrl_create_vd_susize_attr[] = {
    {"32", 32},   {"64", 64},     {"128", 128},  {"256", 256},
    {"512", 512}, {"1024", 1024}, {"default", 0},
};
static constexpr struct param_attr ctrl_create_vd_wcache_attr[] = {{"wb", 1}, {"wt", 2}, {"wbe", 3}};
static constexpr struct param_attr ctrl_create_vd_rcache_attr[] = {{"no_ahead", 0}, {"ahead", 1}};
// The stored values are not in table order: background is 1 and front is 2.
static constexpr struct param_attr ctrl_create_vd_init_attr[] = {
    {"fast", 0}, {"front", 2}, {"background", 1}};

// The rows are parsed in this order; raid, drives and pdcache look at rg.
enum { CREATE_VD_ROW_RAID, CREATE_VD_ROW_SIZE, CREATE_VD_ROW_RG };
// Rows are found by index, so CREATE_VD_ROW_RG must stay the third row. Size is the only required
// row and takes 8 bytes at offset 32.
static struct cli_param ctrl_create_vd_params[] = {
    row_custom("raid", ctrl_create_vd_parse_raid, 1, 51, ctrl_create_vd_raid_attr, "0"),
    row_custom("size", ctrl_create_vd_parse_size, 8, 32, CMD_REQUIRED),
    row_custom("rg", ctrl_create_vd_parse_rg, 1, 49, "0"),
    row_custom("drives", ctrl_create_vd_parse_drives, 4 * CREATE_VD_MAX_DRIVES, 64, "0:0"),
    row_enum("susize", PARAM_OP_ENUM32, 40, ctrl_create_vd_susize_attr, "default"),
    // 23 characters at most: the name must end in a NUL within its 24 bytes.
    row_str("name", 23, 0, ""),
    row_num("pdpersg", PARAM_OP_UINT8, 53, "0"),
    row_enum("wcache", PARAM_OP_ENUM8, 46, ctrl_create_vd_wcache_attr, "wt"),
    row_enum("rcache", PARAM_OP_ENUM8, 47, ctrl_create_vd_rcache_attr, "no_ahead"),
    row_enum("init", PARAM_OP_ENUM8, 44, ctrl_create_vd_init_attr, "fast"),
    row_custom("pdcache", ctrl_create_vd_parse_pdcache, 1, 54, cmd_attr_pdcache, "default"),
};

static bool ctrl_create_vd_rg_given(void) {
  return ctrl_create_vd_params[CREATE_VD_ROW_RG].given != 0;
}

// With raid omitted but rg given, 255 is stored at byte 51. With both omitted, the command fails
// before anything is stored. raid=5 stores 2.
static int ctrl_create_vd_parse_raid(struct cli_param *row, void *block) {
  uint64_t level = 255;  // a level of the RAID group named by rg
  if (row->given) {
    int rc = cmd_read_choice(row, &level);
    if (rc != 0) return rc;
  } else if (!ctrl_create_vd_rg_given()) {
    // A notice: in JSON mode it must not enter the document on standard output.
    cli_msg("Forget param, please input \"raidx\"\n");
    return CLI_ERR_PARAM_MISSING;
  }
  cmd_store_le(block, row->offset, row->width, level);
  return 0;
}

// Byte 45 is set to 2 before the capacity is parsed, so it is written even when that parse fails.
static int ctrl_create_vd_parse_size(struct cli_param *row, void *block) {
  static_cast<uint8_t *>(block)[CREATE_VD_SIZE_KIND] = 2;
  return param_parse_capacity(row, block);
}

// The rg default of 0 means byte 49 is always written; the flag at byte 50 tells a typed rg=0
// apart from an omitted rg.
static int ctrl_create_vd_parse_rg(struct cli_param *row, void *block) {
  int rc = cmd_store_value<cmd_read_u8>(row, block);
  if (rc != 0) return rc;
  if (row->given) static_cast<uint8_t *>(block)[CREATE_VD_RG_GIVEN] = 1;
  return 0;
}

// An enclosure:slot list or a list of drive ids, as 16-bit values from offset 64.
static int ctrl_create_vd_parse_drive_list(struct cli_param *row, uint8_t *block) {
  uint8_t count = 0;
  uint16_t words[2 * CREATE_VD_MAX_DRIVES] = {};
  if (row->value == nullptr) return CLI_ERR_DRIVE_NUM;
  if (strchr(row->value, ':') != nullptr) {
    struct enc_slot pairs[CREATE_VD_MAX_DRIVES] = {};
    int rc = param_parse_enc_slot_list(row, pairs, CREATE_VD_MAX_DRIVES, &count);
    // A failed parse, an empty list or more than 80 drives all return CLI_ERR_DRIVE_NUM and leave
    // bytes 52 and 56 unwritten.
    if (rc != 0 || count == 0 || count > CREATE_VD_MAX_DRIVES) {
      diag(1, "Please input right disk information. disk_num is %u ret %d\n", count, rc);
      return CLI_ERR_DRIVE_NUM;
    }
    for (uint8_t i = 0; i < count; i++) {
      words[2 * i] = pairs[i].enc_id;
      words[2 * i + 1] = pairs[i].slot_id;
    }
    block[CREATE_VD_LOCATE] = 0;
    for (uint32_t i = 0; i < 2u * count; i++) cmd_store_le(block, row->offset + 2 * i, 2, words[i]);
  } else {
    int rc = param_parse_did_list(row, words, CREATE_VD_MAX_DRIVES, &count);
    if (rc != 0 || count == 0 || count > CREATE_VD_MAX_DRIVES) {
      diag(1, "Please input right dids. disk_num is %u ret %d\n", count, rc);
      return CLI_ERR_DRIVE_NUM;
    }
    block[CREATE_VD_LOCATE] = 1;
    for (uint32_t i = 0; i < count; i++) cmd_store_le(block, row->offset + 2 * i, 2, words[i]);
  }
  block[CREATE_VD_DRIVE_NUM] = count;
  return 0;
}

// Exactly one of rg and drives; rg alone sends the default list.
static int ctrl_create_vd_parse_drives(struct cli_param *row, void *block) {
  if (row->given != 0 && ctrl_create_vd_rg_given()) {
    diag(1, "Input conflict param, please input one of rg and drives\n");
    return CLI_ERR_RG_OR_DRIVES;
  }
  // With rg alone, the default 0:0 is parsed, storing one pair of zeros with locate 0 and count 1.
  if (row->given == 0 && !ctrl_create_vd_rg_given()) {
    diag(1, "Forgate param, please input one of rg and drives\n");
    return CLI_ERR_RG_OR_DRIVES;
  }
  return ctrl_create_vd_parse_drive_list(row, static_cast<uint8_t *>(block));
}

// When pdcache is omitted without rg, 2 is stored directly rather than the row's default word.
// Typed values come from cmd_attr_pdcache.
static int ctrl_create_vd_parse_pdcache(struct cli_param *row, void *block) {
  uint64_t sw = 2;
  if (row->given) {
    int rc = cmd_read_choice(row, &sw);
    if (rc != 0) return rc;
  } else if (ctrl_create_vd_rg_given()) {
    sw = 255;  // the RAID group keeps its own setting
  }
  cmd_store_le(block, row->offset, row->width, sw);
  return 0;
}

// Prints the two accepted forms, by drives and by rg, each headed by the tool name taken from the
// node.
static int ctrl_create_vd_help(struct cli_minor_node *node) {
  const char *tool = cmd_tool_name(node);
  printf("%s cx create vd raid(0,1,5,10"
         ",6,50,60"
         ")\n",
         tool);
  printf("    < drives=e:s,e:s... OR drives=x,x... (dids) >  Drive locate methods.\n"
         "    size={x|max_left}   MB, 0 ~ max_left\n"
         "    [name=x]            The name of vd\n"
         "    [pdpersg=x]         Number of drives of subgroup, needed by raid50/60\n"
         "    [susize=x]          (32,64,128,256,512,1024,default)   Strip unit size\n"
         "    [wcache=xxx]        (WB,WT,WBE)                The policy of VB write\n"
         "    [rcache=xxx]        (No_Ahead, Ahead)          The policy of read\n"
         "    [init=xxx]          (fast,front,background)    The type of VD init\n"
         "    [pdcache=xx]        (on|off|default)           The drive cache switch\n");
  printf("%s cx create vd rg=x size={x|max_left} \n", tool);
  printf("    [raid(0,1,5,10"
         ",6,50,60"
         ")] [name=x] \n    "
         "[pdpersg=x] "
         "[susize=x] [wcache=(WB,WT,WBE)]\n"
         "    [rcache=(No_Ahead, Ahead)] [init=(fast,front,background)] "
         "[pdcache=(on|off|default)]\n");
  return 0;
}

// Holds one minor command, vd, built from the create row list.
static const struct cli_minor_cmd ctrl_create_minors[] = {CTRL_CREATE_ROWS(CMD_TABLE)};

static const struct cli_major_cmd ctrl_create_record = cmd_major("create", ctrl_create_minors);

struct cli_major_node *ctrl_create_cmds(void) { return cli_create_major(&ctrl_create_record); }

// The controller's set verb: cx set <noun> and cx set jbod=...
#include <stdio.h>

#include "base/result.h"
#include "cli/cli_help.h"
#include "cli/cli_model.h"
#include "cli/cli_prompt.h"
#include "commands/cmd_table.h"
#include "commands/commands.h"
#include "commands/ctrl/ctrl_cmds.h"
#include "commands/ctrl/ctrl_params.h"

// ---- cx set jbod=... (a row of the verb itself)

static constexpr struct param_attr ctrl_set_jbod_attr[] = {{"off", 0}, {"rawdrive", 2}};
// jbod is one byte at offset 0: off is sent as 0 and rawdrive as 2.
static struct cli_param ctrl_set_params[] = {
    row_enum("jbod", PARAM_OP_ENUM8, 0, ctrl_set_jbod_attr, CMD_REQUIRED),
};
// This usage belongs to the verb itself, because jbod is a row of set and not a noun.
CMD_MAJOR_USAGE(ctrl_set_help, "%s cx set jbod={rawdrive|off}\n")

// ---- on/off switches

static struct cli_param ctrl_set_ehsp_params[] = {
    row_enum("sw", PARAM_OP_ENUM8, 0, cmd_attr_off_on, CMD_REQUIRED),
};
// Each switch below stores its sw word as one byte at offset 0.
static struct cli_param ctrl_set_precopy_params[] = {
    row_enum("sw", PARAM_OP_ENUM8, 0, cmd_attr_off_on, CMD_REQUIRED),
};
static struct cli_param ctrl_set_copyback_params[] = {
    row_enum("sw", PARAM_OP_ENUM8, 0, cmd_attr_off_on, CMD_REQUIRED),
};
static struct cli_param ctrl_set_bootwithpinnedcache_params[] = {
    row_enum("sw", PARAM_OP_ENUM8, 0, cmd_attr_off_on, CMD_REQUIRED),
};
static struct cli_param ctrl_set_dha_params[] = {
    row_enum("sw", PARAM_OP_ENUM8, 0, cmd_attr_off_on, CMD_REQUIRED),
};
// The noun names in these usages must match the minor table built by CTRL_SET_ROWS.
CMD_USAGE(ctrl_set_ehsp_help, "%s cx set ehsp sw={on|off}\n")
CMD_USAGE(ctrl_set_precopy_help, "%s cx set precopy sw={on|off}\n")
CMD_USAGE(ctrl_set_copyback_help, "%s cx set copyback sw={on|off} \n")
CMD_USAGE(ctrl_set_bootwithpinnedcache_help, "%s cx set bootwithpinnedcache sw={on|off}\n")
CMD_USAGE(ctrl_set_dha_help, "%s cx set dha sw={on|off}\n")

// ---- background task rate

static constexpr struct param_attr ctrl_set_bgrate_func_attr[] = {
    {"copyback", 1}, {"precopy", 2}, {"bginit", 3},     {"rebuild", 4},
    {"sanitize", 5}, {"ccheck", 7},  {"patrolread", 8}, {"frontinit", 9},
};
// func is byte 0 and rate is byte 1. The function codes run 1 to 5 and then 7 to 9; no word maps
// to 6.
static struct cli_param ctrl_set_bgrate_params[] = {
    row_enum("func", PARAM_OP_ENUM8, 0, ctrl_set_bgrate_func_attr, CMD_REQUIRED),
    row_enum("rate", PARAM_OP_ENUM8, 1, cmd_attr_rate, CMD_REQUIRED),
};
CMD_USAGE(ctrl_set_bgrate_help,
          "%s cx set bgrate func={rebuild|sanitize|bginit|"
          "copyback|precopy|ccheck|patrolread}  rate={high|medium|low}\n")

// ---- patrol read and consistency check settings

static struct cli_param ctrl_set_ccheck_params[] = {
    row_custom("period", ctrl_bgtask_store<CTRL_BGTASK_SET, 0x1, false, cmd_read_u8>, 1, 1, "0"),
    row_custom("rate", ctrl_bgtask_store<CTRL_BGTASK_SET, 0x2, false, cmd_read_choice>, 1, 2,
               cmd_attr_rate, "low"),
    row_custom("repair", ctrl_bgtask_store<CTRL_BGTASK_SET, 0x4, true, cmd_read_choice>, 1, 3,
               ctrl_attr_ccheck_repair, "off"),
};
// Like ccheck, every row goes through ctrl_bgtask_store, which writes 2 (set) into byte 0 and
// marks the row in the mask at byte 8. Period, rate and drivenum are bytes 1, 2 and 3, with mask
// bits 0x1, 0x2 and 0x4.
static struct cli_param ctrl_set_patrolread_params[] = {
    row_custom("period", ctrl_bgtask_store<CTRL_BGTASK_SET, 0x1, false, cmd_read_period>, 1, 1,
               "0"),
    row_custom("rate", ctrl_bgtask_store<CTRL_BGTASK_SET, 0x2, false, cmd_read_choice>, 1, 2,
               cmd_attr_rate, "low"),
    row_custom("drivenum", ctrl_bgtask_store<CTRL_BGTASK_SET, 0x4, true, cmd_read_drivenum>, 1,
               3, "0"),
};
// In ccheck, repair is byte 3 with mask bit 0x4. Its default word off is sent as 1, because
// ctrl_attr_ccheck_repair maps off to 1 and on to 0.
CMD_USAGE(ctrl_set_ccheck_help,
          "%s cx set ccheck [period=x(day)] [rate={low|medium|high}] [repair={on|off}]\n")
CMD_USAGE(ctrl_set_patrolread_help,
          "%s cx set patrolread [period=x(day)] [rate={low|medium|high}] [drivenum=x]\n")

// ---- simple values

static struct cli_param ctrl_set_smart_polling_params[] = {
    row_num("period", PARAM_OP_UINT32, 0, CMD_REQUIRED, 60, 4294967295LL),
};
// The values 0 to 5 follow the order of level_words in the loglevel show, so a stored 3 reads back
// as print.
static constexpr struct param_attr ctrl_set_loglevel_attr[] = {
    {"fatal", 0}, {"error", 1}, {"warn", 2}, {"print", 3}, {"info", 4}, {"debug", 5},
};
// The level goes as a 16-bit enum at offset 0.
static struct cli_param ctrl_set_loglevel_params[] = {
    row_enum("val", PARAM_OP_ENUM16, 0, ctrl_set_loglevel_attr, CMD_REQUIRED),
};
static constexpr struct param_attr ctrl_low_high_attr[] = {{"low", 0}, {"high", 1}};
// The frequency mode goes as a 32-bit value at offset 0. The tspfreq show reads 4-byte fields,
// where low is 0 and high is 1.
static struct cli_param ctrl_set_tspfreq_params[] = {
    row_enum("mode", PARAM_OP_ENUM32, 0, ctrl_low_high_attr, CMD_REQUIRED),
};
CMD_USAGE(ctrl_set_smart_polling_help, "%s cx set smart_polling period=x (s)\n")
CMD_USAGE(ctrl_set_loglevel_help, "%s cx set loglevel val={fatal|error|warn|print|info|debug}\n")
CMD_USAGE(ctrl_set_tspfreq_help, "%s cx set tspfreq mode={low|high}\n")

// ---- slow-drive detection

// The bare word "default" restores the controller's configuration; a value
// after it is a malformed command.
static int ctrl_set_slowdrive_store_default(struct cli_param *row, void *block) {
  // Any text after the word, even a single character, is refused with CLI_ERR_UNSUPPORTED.
  if (row->value != nullptr && row->value[0] != '\0') return CLI_ERR_UNSUPPORTED;
  // Byte 5 gets 1 when default was typed and 0 otherwise.
  cmd_store_le(block, row->offset, row->width, row->given ? 1 : 0);
  return 0;
}

// Type values for the slowdrive and quedepth rows; raw-drive type is 1, which is what the
// slowdrive checks compare against.
static constexpr struct param_attr ctrl_raid_rawdrive_attr[] = {{"raid", 0}, {"rawdrive", 1}};
static constexpr struct param_attr ctrl_hdd_ssd_attr[] = {{"hdd", 0}, {"ssd", 1}};
// The first four sizes all store 256 and the last two store 1024. The slowdrive show prints 256 as
// 32/64/128/256KB and 1024 as 512/1024KB.
static constexpr struct param_attr ctrl_slowdrive_susize_attr[] = {
    {"32", 256}, {"64", 256}, {"128", 256}, {"256", 256}, {"512", 1024}, {"1024", 1024},
};
// Block layout: sw at 0, type at 1, susize as 2 bytes at 2, ratio at 4, default at 5, media at 6,
// and l1, l2, l3 as 2 bytes each at 10, 12 and 14. Media defaults to 2, which is neither hdd (0)
// nor ssd (1).
static struct cli_param ctrl_set_slowdrive_params[] = {
    row_enum("type", PARAM_OP_ENUM8, 1, ctrl_raid_rawdrive_attr, CMD_REQUIRED),
    row_custom("sw", cmd_store_value<cmd_read_choice_or_number>, 1, 0, cmd_attr_off_on, "2"),
    row_num("ratio", PARAM_OP_UINT8, 4, "0", 1, 255),
    row_custom("media", cmd_store_value<cmd_read_choice_or_number>, 1, 6, ctrl_hdd_ssd_attr, "2"),
    row_custom("susize", cmd_store_value<cmd_read_choice_or_number>, 2, 2,
               ctrl_slowdrive_susize_attr, "0"),
    row_num("l1", PARAM_OP_UINT16, 10, "0", 1, 65535),
    row_num("l2", PARAM_OP_UINT16, 12, "0", 1, 65535),
    row_num("l3", PARAM_OP_UINT16, 14, "0", 1, 65535),
    row_custom("default", ctrl_set_slowdrive_store_default, 1, 5, ""),
};
// Which combinations of these rows are allowed is checked in ctrl_set_slowdrive_exec, not by the
// table.
CMD_USAGE(ctrl_set_slowdrive_help,
          "%s cx set slowdrive type={raid|rawdrive}"
          " [sw={on|off}] [ratio=x] [media"
          "={ssd|hdd}] [susize={32|64|128|256|512|1024}] [l1=x] [l2"
          "=x] [l3=x] [default]\n")

// ---- dump request

CMD_USAGE(ctrl_set_dump_help, "%s cx set dump\n")

// ---- drive-kick limit: byte 3 masks the rows typed

static struct cli_param ctrl_set_kickdrive_params[] = {
    row_custom("period", cmd_store_masked<3, 0x1, false, false, cmd_read_u8>, 1, 0, "30"),
    row_custom("sum", cmd_store_masked<3, 0x2, true, false, cmd_read_u8>, 1, 1, "1"),
};
// period is byte 0 (default 30) and sum is byte 1 (default 1). Mask bits 0x1 and 0x2 in byte 3
// mark the ones typed.
CMD_USAGE(ctrl_set_kickdrive_help, "%s cx set kickdrive [period=x] [sum=x]\n")

// ---- repair policy

static constexpr struct param_attr ctrl_set_repair_policy_attr[] = {{"default", 1}, {"confirm", 0}};
// The question text given to param_confirm for the noprompt row of cx set repair.
static const char ctrl_set_repair_question[] =
    "setting? \n[Warning] After \"policy=default\" is set, the system repairs the fault and "
    "restarts \nbased on the default policy without user intervention. Data may be deleted "
    "during the repair.";
// policy goes as 32 bits at offset 0, with default as 1 and confirm as 0. The show reads the value
// back through policy_words, so 1 shows as default.
static struct cli_param ctrl_set_repair_params[] = {
    row_enum("policy", PARAM_OP_ENUM32, 0, ctrl_set_repair_policy_attr, CMD_REQUIRED),
    row_custom("noprompt", param_confirm, 0, 0, ctrl_set_repair_question),
};
// The usage lists only policy, though the table also holds the noprompt row.
CMD_USAGE(ctrl_set_repair_help, "%s cx set repair policy={default|confirm}\n")

// ---- flow control and SAS start mode

static struct cli_param ctrl_set_drivefc_params[] = {
    row_enum("mode", PARAM_OP_ENUM8, 0, ctrl_low_high_attr, CMD_REQUIRED),
    row_enum("media", PARAM_OP_ENUM8, 1, ctrl_hdd_ssd_attr, "hdd"),
};
// The values follow vdfc_words in the show: 2 reads back as medium.
static constexpr struct param_attr ctrl_set_vdfc_attr[] = {{"low", 0}, {"high", 1}, {"medium", 2}};
// Only the mode, one byte at offset 0.
static struct cli_param ctrl_set_vdfc_params[] = {
    row_enum("mode", PARAM_OP_ENUM8, 0, ctrl_set_vdfc_attr, CMD_REQUIRED),
};
// One value per SAS controller; byte 5 masks the ones typed, the others go as 1.
static constexpr struct param_attr ctrl_zero_one_attr[] = {{"0", 0}, {"1", 1}};
// sasN is byte N, with mask bit 1 << N in byte 5. Typing only sas2=0 puts 0 in byte 2 and sets bit
// 0x04.
static struct cli_param ctrl_set_dphstartmod_params[] = {
    row_custom("sas0", cmd_store_masked<5, 0x01, false, false, cmd_read_choice>, 1, 0,
               ctrl_zero_one_attr, "1"),
    row_custom("sas1", cmd_store_masked<5, 0x02, false, false, cmd_read_choice>, 1, 1,
               ctrl_zero_one_attr, "1"),
    row_custom("sas2", cmd_store_masked<5, 0x04, false, false, cmd_read_choice>, 1, 2,
               ctrl_zero_one_attr, "1"),
    row_custom("sas3", cmd_store_masked<5, 0x08, false, false, cmd_read_choice>, 1, 3,
               ctrl_zero_one_attr, "1"),
    row_custom("sas4", cmd_store_masked<5, 0x10, true, false, cmd_read_choice>, 1, 4,
               ctrl_zero_one_attr, "1"),
};
// In drivefc, mode is byte 0 and media is byte 1. An untyped media goes as hdd, which is 0.
CMD_USAGE(ctrl_set_drivefc_help, "%s cx set drivefc mode={high|low} [media=hdd|ssd]\n")
CMD_USAGE(ctrl_set_vdfc_help, "%s cx set vdfc mode={high|low|medium}\n")
CMD_USAGE(ctrl_set_dphstartmod_help,
          "%s cx set dphstartmod [sas0={0|1}] [sas1={0|1}] [sas2={0|1}] [sas3={0|1}] "
          "[sas4={0|1}]\n")

// ---- queue depths: byte 1 masks the depths typed

static struct cli_param ctrl_set_quedepth_params[] = {
    row_enum("type", PARAM_OP_ENUM8, 0, ctrl_raid_rawdrive_attr, CMD_REQUIRED),
    row_custom("sashdd", cmd_store_masked<1, 0x1, false, true, cmd_read_u8>, 1, 4, "0"),
    row_custom("sasssd", cmd_store_masked<1, 0x2, false, true, cmd_read_u8>, 1, 5, "0"),
    row_custom("satahdd", cmd_store_masked<1, 0x4, false, true, cmd_read_u8>, 1, 6, "0"),
    row_custom("satassd", cmd_store_masked<1, 0x8, true, true, cmd_read_u8>, 1, 7, "0"),
};
// type is byte 0. The four depths are bytes 4 to 7 with mask bits 0x1 to 0x8 in byte 1, in the
// same column order as the quedepth show.
CMD_USAGE(ctrl_set_quedepth_help,
          "%s cx set quedepth type={rawdrive|raid} [sashdd=x] [sasssd=x] [satahdd=x] "
          "[satassd=x]\n")

// ---- merge settings: the controller-wide mask at 16, the per-drive one at 0

static struct cli_param ctrl_set_merge_params[] = {
    row_custom("sw", cmd_store_masked<16, 0x1, false, false, cmd_read_choice>, 1, 0,
               cmd_attr_off_on, "off"),
    row_custom("timeout", cmd_store_masked<16, 0x2, false, true, cmd_read_u32_or_default>, 4, 8,
               "0"),
    row_custom("count", cmd_store_masked<16, 0x4, true, true, cmd_read_u32_or_default>, 4, 12,
               "0"),
};
// vd is one byte at offset 4. stripelen, startlen and mergelen are 4 bytes each at 8, 12 and 16,
// marked by bits 0x1, 0x2 and 0x4 of the mask at byte 0.
static struct cli_param ctrl_set_vdmerge_params[] = {
    row_num("vd", PARAM_OP_UINT8, 4, CMD_REQUIRED),
    row_custom("stripelen", cmd_store_masked<0, 0x1, false, true, cmd_read_u32_or_default>, 4, 8,
               "default"),
    row_custom("startlen", cmd_store_masked<0, 0x2, false, true, cmd_read_u32_or_default>, 4, 12,
               "default"),
    row_custom("mergelen", cmd_store_masked<0, 0x4, true, true, cmd_read_u32_or_default>, 4, 16,
               "default"),
};
// In merge, sw is byte 0, timeout is bytes 8 to 11 and count is bytes 12 to 15.
CMD_USAGE(ctrl_set_merge_help,
          "%s cx set merge [sw=on|off] [timeout=default|x] [count=default|x]\n")
CMD_USAGE(ctrl_set_vdmerge_help,
          "%s cx set vdmerge vd=x [stripelen=default|x] [startlen=default|x] "
          "[mergelen=default|x]\n")

static const struct cli_minor_cmd ctrl_set_minors[] = {CTRL_SET_ROWS(CMD_TABLE)};

// cx set jbod=... is sent by the verb itself.
static const struct cli_major_cmd ctrl_set_record = cmd_with_minors(
    cmd_with_params(cmd_with_req(cmd_major("set", ctrl_set_help, cmd_row_send_major),
                                 CMD_KIND_NODATA, ADM_CMD_SET_PASSTHRU_TYPE, 4, CMD_OBJ_CTRL),
                    ctrl_set_params),
    ctrl_set_minors);

// Builds the set verb's node, with the jbod row and every noun from ctrl_set_minors, out of the
// static record.
struct cli_major_node *ctrl_set_cmds(void) { return cli_create_major(&ctrl_set_record); }

// cx set slowdrive and cx show slowdrive: the thresholds by which the
// controller flags slow drives. The set command checks which parameters
// belong together before it sends anything.
#include <stdio.h>
#include <string.h>

#include "base/diag.h"
#include "base/result.h"
#include "cli/cli_fmt.h"
#include "cli/cli_out.h"
#include "cli/cli_param.h"
#include "commands/cmd_node.h"
#include "commands/ctrl/ctrl_cmds.h"
#include "lib/lib_req.h"
#include "lib/lib_transport.h"

namespace {

constexpr uint32_t kRule = 55;
// Values compared against the block built from the slowdrive set rows: type is byte 1 (rawdrive 1)
// and media is byte 6 (hdd 0, ssd 1).
constexpr uint8_t kTypeRawdrive = 1;
constexpr uint8_t kMediaHdd = 0;
constexpr uint8_t kMediaSsd = 1;
constexpr size_t kTypeOff = 1;
constexpr size_t kMediaOff = 6;

// The rows as the command line gave them.
struct slowdrive_typed {
  // Whether each row was given, gathered once in the exec. The combination checks decide from
  // these flags rather than from block values.
  bool sw, ratio, media, susize, l1, l2, l3, use_default;
};

// A name missing from the row table counts as not typed.
bool typed(struct cli_minor_node *node, const char *name) {
  struct cli_param *row = param_find(name, node->params, node->param_num);
  return row != nullptr && row->given;
}

// The lines go to standard output, or beside the document in JSON mode so
// that standard output stays one document.
void say(const char *line) {
  // notice_stream is read for each write, so the line and its newline go to the same stream.
  fputs(line, notice_stream());
  fputc('\n', notice_stream());
}

int refuse(const char *line, int code) {
  say(line);
  return code;
}

// With default, only type may be typed alongside it. Each other typed row is named on its own
// line, and then a single CLI_ERR_PARAM_UNSUPPORTED is returned: default l1=5 l2=6 prints two
// lines.
int check_default(struct cli_minor_node *node) {
  bool bad = false;
  uint8_t n = 0;
  for (struct cli_param *row = node->params; row != nullptr && n < node->param_num; row = row->next, ++n) {
    if (!row->given || strcmp(row->name, "type") == 0 || strcmp(row->name, "default") == 0) continue;
    fprintf(notice_stream(), "Unsupport input param %s when input default\n", row->name);
    bad = true;
  }
  return bad ? CLI_ERR_PARAM_UNSUPPORTED : 0;
}

// For raw drives, l1, l3, ratio and susize are refused; l2 and media must come together, and
// otherwise sw is needed. l1 and l3 are both reported before ratio or susize ends the check.
// Example: type=rawdrive l2=10 asks for media.
int check_rawdrive(const slowdrive_typed &t) {
  bool bad = false;
  if (t.l1) {
    say("Unsupport input param l1 when type=rawdrive");
    bad = true;
  }
  if (t.l3) {
    say("Unsupport input param l3 when type=rawdrive");
    bad = true;
  }
  if (t.ratio) {
    say("Unsupport input param ratio when type=rawdrive");
    if (t.susize) say("Unsupport input param susize when type=rawdrive");
    return CLI_ERR_PARAM_UNSUPPORTED;
  }
  if (t.susize) return refuse("Unsupport input param susize when type=rawdrive", CLI_ERR_PARAM_UNSUPPORTED);
  if (bad) return CLI_ERR_PARAM_UNSUPPORTED;
  if (t.l2 && !t.media) return refuse("Forget input param media={ssd|hdd}", CLI_ERR_PARAM_MISSING);
  if (t.media && !t.l2) return refuse("Forget input param l2=x", CLI_ERR_PARAM_MISSING);
  if (!t.l2 && !t.media && !t.sw) {
    return refuse("Forget input param sw={on|off} or media={ssd|hdd} l2=x", CLI_ERR_PARAM_MISSING);
  }
  return 0;
}

// For RAID, media is needed whenever susize or any level is typed, and at least one of sw, media
// or ratio must appear. The hdd and ssd rules apply only when media was typed. Example: type=raid
// media=hdd l1=5 fails for want of susize.
int check_raid(const slowdrive_typed &t, uint8_t media) {
  bool any_l = t.l1 || t.l2 || t.l3;
  if (!t.media && t.susize) return refuse("Forget input param media=hdd", CLI_ERR_PARAM_MISSING);
  if (!t.media && any_l) return refuse("Forget input param media={hdd|ssd}", CLI_ERR_PARAM_MISSING);
  if (!t.sw && !t.media && !t.ratio) {
    return refuse("Forget input param media={hdd|ssd} or sw={on|off} or ratio=x", CLI_ERR_PARAM_MISSING);
  }
  if (t.media && media == kMediaHdd) {
    if (t.l1 && !t.susize) {
      return refuse("Forget input param susize={32|64|128|256|512|1024}", CLI_ERR_PARAM_MISSING);
    }
    if (t.susize && !t.l1) return refuse("Forget input param l1=x", CLI_ERR_PARAM_MISSING);
    if (!t.susize && !any_l) {
      return refuse("Forget input param susize={32|64|128|256|512|1024} l1=x or l2=x or l3=x",
                    CLI_ERR_PARAM_MISSING);
    }
  }
  if (t.media && media == kMediaSsd) {
    if (t.susize) return refuse("Unsupport input param susize when media=ssd", CLI_ERR_PARAM_UNSUPPORTED);
    if (!any_l) return refuse("Forget input param l1=x or l2=x or l3=x", CLI_ERR_PARAM_MISSING);
  }
  return 0;
}

// One configuration of the reply: ratio at 0, three RAID rows of 12 bytes
// from 4, two raw-drive rows of 4 bytes from 40.
constexpr size_t kConfigLen = 48;
// The switch bytes sit at 0 and 1, the current configuration starts at 4, and the next starts at
// 52, one 48-byte configuration later, as the static_assert at the end checks.
constexpr size_t kCurrentOff = 4;
constexpr size_t kNextOff = 52;

// A little-endian 16-bit read: the bytes 0x00 0x04 give 1024.
uint16_t u16_at(const uint8_t *p, size_t off) { return static_cast<uint16_t>(p[off] | p[off + 1] << 8); }

void print_config(const uint8_t *c) {
  out_print_rule("-", kRule);
  printf("RAID Ratio:%u\n", c[0]);
  puts("RAID Threshold:");
  puts("Media          SuSize       L1      L2      L3");
  out_print_rule("-", kRule);
  for (size_t i = 0; i < 3; ++i) {
    // RAID row i starts at 4 + 12 * i, so row 2 starts at 28. Media is byte 0, the stripe-unit
    // code is at 4, and L1, L2, L3 are at 6, 8 and 10.
    const uint8_t *row = c + 4 + 12 * i;
    fmt_media_type(row[0]);
    uint16_t su = u16_at(row, 4);
    // 256 and 1024 are the codes the set command stores for the susize words; any other code shows
    // NA.
    fputs(su == 256 ? "32/64/128/256KB  " : su == 1024 ? "     512/1024KB  " : "             NA  ", stdout);
    printf("%5ums %5ums %5ums\n", u16_at(row, 6), u16_at(row, 8), u16_at(row, 10));
  }
  out_print_rule("-", kRule);
  puts("RawDrive Threshold:");
  puts("Media      L2");
  out_print_rule("-", kRule);
  for (size_t i = 0; i < 2; ++i) {
    // The raw-drive rows sit at 40 and 44, with media at byte 0 and L2 at byte 2.
    const uint8_t *row = c + 40 + 4 * i;
    fmt_media_type(row[0]);
    printf("%5ums\n", u16_at(row, 2));
  }
  out_print_rule("-", kRule);
}

}  // namespace

int ctrl_set_slowdrive_exec(struct cli_minor_node *node, struct cli_type_node *) {
  struct lib_param req{};
  req.opcode = LIB_OPCODE_NODATA;
  req.subopcode = ADM_CMD_SET_SLOWDISK_EX;
  // Without a request record on the node, the length falls back to 16, which still covers l3 at
  // bytes 14 and 15.
  req.param_len = node->req != nullptr ? node->req->block_len : 16;
  req.card_id = static_cast<uint8_t>(cmd_path_id(node, CLI_TYPE_CTRL));
  // The rows are stored into the block before the checks, so type and media can be read back from
  // it.
  int ret = cmd_fill_params(node->params, node->param_num, &req);
  if (ret != 0) return ret;
  const uint8_t *block = lib_param_block_of(&req);

  slowdrive_typed t{typed(node, "sw"), typed(node, "ratio"), typed(node, "media"), typed(node, "susize"),
                    typed(node, "l1"), typed(node, "l2"),    typed(node, "l3"),    typed(node, "default")};
  // default is checked first and takes precedence, whatever the type.
  if (t.use_default) {
    ret = check_default(node);
  } else if (block[kTypeOff] == kTypeRawdrive) {
    ret = check_rawdrive(t);
  } else {
    ret = check_raid(t, block[kMediaOff]);
  }
  if (ret != 0) return ret;
  // The request is sent only when the checks pass; any refusal returns before this point, so
  // nothing reaches the controller.
  return lib_send_adm_cmd(&req);
}

int ctrl_show_slowdrive_print(struct cli_minor_node *node) {
  const uint8_t *page = static_cast<const uint8_t *>(node->data);
  if (page == nullptr) return 0;
  puts("Type     Switch");
  out_print_rule("-", kRule);
  // Bytes 0 and 1 are the RAID and raw-drive switches; any value other than 1 shows Off.
  printf("RAID     %s\n", page[0] == 1 ? "On" : "Off");
  printf("RawDrive %s\n", page[1] == 1 ? "On" : "Off");
  out_print_rule("-", kRule);
  puts("\n                Current Config");
  print_config(page + kCurrentOff);
  puts("\n                Next Config");
  print_config(page + kNextOff);
  return 0;
}

static_assert(kNextOff == kCurrentOff + kConfigLen);

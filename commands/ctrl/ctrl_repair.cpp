// cx start repair: one of four repair actions for the controller's fault
// state, sent with the state read a moment before.
#include <stdio.h>
#include <string.h>

#include "base/diag.h"
#include "base/result.h"
#include "cli/cli_param.h"
#include "commands/cmd_node.h"
#include "commands/ctrl/ctrl_cmds.h"
#include "lib/lib_transport.h"

namespace {

constexpr uint32_t kFaultStateOff = 0xA9;  // of the status record
constexpr uint16_t kRepairLen = 24;
constexpr uint16_t kPinnedCache = 2;

// The repair block: 16-bit fault state at 0, 16-bit type at 2, 8-bit
// virtual drive at 4, the rest zero.
constexpr size_t kFaultOff = 0;
constexpr size_t kTypeOff = 2;
constexpr size_t kVdOff = 4;

struct repair_word {
  const char *word;
  uint16_t code;
};
constexpr repair_word repair_types[] = {
    {"writehole", 1}, {"pinnedcache", 2}, {"restore", 3}, {"drop", 4}};

// The type word, any case; 0 when it is none of the four.
uint16_t repair_type_of(const char *value) {
  if (value == nullptr) return 0;
  char word[16] = {};
  size_t len = strnlen(value, sizeof(word));
  if (len == sizeof(word)) return 0;
  for (size_t i = 0; i < len; ++i) {
    char c = value[i];
    word[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  for (const repair_word &r : repair_types) {
    if (strcmp(word, r.word) == 0) return r.code;
  }
  return 0;
}

}  // namespace

int ctrl_start_repair_exec(struct cli_minor_node *node, struct cli_type_node *type) {
  int ret = cmd_row_send(node, type);
  if (ret != 0) return ret;
  const uint8_t *status = static_cast<const uint8_t *>(node->data);
  if (status == nullptr) return RES_FAIL;

  struct lib_param req{};
  req.opcode = LIB_OPCODE_NODATA;
  req.subopcode = ADM_CMD_USER_RECOVERY;
  req.param_len = kRepairLen;
  req.card_id = static_cast<uint8_t>(cmd_path_id(node, CLI_TYPE_CTRL));
  uint8_t *block = req.param.bytes;
  block[kFaultOff] = status[kFaultStateOff];

  struct cli_param *type_row = param_find("type", node->params, node->param_num);
  if (type_row == nullptr) return CLI_ERR_OS;
  uint16_t code = repair_type_of(type_row->value);
  if (code == 0) {
    diag(0, "tranfer_from_table failed!\n");
    return CLI_ERR_PARAM_MISMATCH;
  }
  block[kTypeOff] = static_cast<uint8_t>(code);
  block[kTypeOff + 1] = static_cast<uint8_t>(code >> 8);

  if (code == kPinnedCache) {
    struct cli_param *vd_row = param_find("vdid", node->params, node->param_num);
    if (vd_row == nullptr) return CLI_ERR_OS;
    if (!vd_row->given) {
      // Beside the document in JSON mode, so standard output stays one.
      fputs("forget input param vdid!\n", notice_stream());
      return CLI_ERR_PARAM_MISSING;
    }
    // The id goes as one byte; one that does not fit is refused, never cut.
    const char *text = vd_row->value != nullptr ? vd_row->value : "";
    uint8_t vd = 0;
    ret = param_parse_num(text, static_cast<uint32_t>(strnlen(text, 64)), PARAM_NUM_U8, &vd);
    if (ret != 0) return ret;
    block[kVdOff] = vd;
  }
  return lib_send_adm_cmd(&req);
}

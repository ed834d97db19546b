// Result codes and their texts, the status block and the separator rules.
#ifndef CORVEX_CLI_OUT_H
#define CORVEX_CLI_OUT_H

#include <stddef.h>
#include <stdint.h>

#include "cli/cli_types.h"

struct json_object;

// The tool's own result codes.
enum cli_err_code : int32_t {
  CLI_ERR_NULL_INPUT = CLI_ERR(1),
  CLI_ERR_UNSUPPORTED = CLI_ERR(3),
  CLI_ERR_PARAM_MISSING = CLI_ERR(4),
  CLI_ERR_PARAM_MISMATCH = CLI_ERR(5),
  CLI_ERR_DRIVER_ACCESS = CLI_ERR(7),
  CLI_ERR_OPEN = CLI_ERR(8),
  CLI_ERR_OUT_OF_RANGE = CLI_ERR(9),
  CLI_ERR_USER_CANCEL = CLI_ERR(10),
  CLI_ERR_RG_OR_DRIVES = CLI_ERR(12),
  CLI_ERR_DRIVE_NUM = CLI_ERR(13),
  CLI_ERR_EXISTS = CLI_ERR(14),
  CLI_ERR_INDEX_FILE = CLI_ERR(16),
  CLI_ERR_OS = CLI_ERR(19),
  CLI_ERR_LOG_FILE = CLI_ERR(20),
  CLI_ERR_NO_PARAM = CLI_ERR(21),
  CLI_ERR_TOO_LONG = CLI_ERR(22),
  CLI_ERR_CTRL_NOT_FOUND = CLI_ERR(23),
  CLI_ERR_FILE_SIZE = CLI_ERR(24),
  CLI_ERR_PARAM_UNSUPPORTED = CLI_ERR(25),
  CLI_ERR_FILE_TOO_SMALL = CLI_ERR(32),
};

struct err_desc {
  int32_t code;
  const char *desc;
};
#define ERR_DESC_NUM 237
extern const struct err_desc err_desc_table[ERR_DESC_NUM];

#define OUT_DESC_OTHER_CTRL "Other error from the controller."
#define OUT_DESC_OTHER_SYS "Other driver or system error."
#define OUT_DESC_NOT_ADDED "The Error Description Is Not Added"

// Text of a code; never NULL.
const char *out_error_desc(int32_t code);
// The same lookup in another table of n rows.
const char *out_error_desc_in(const struct err_desc *table, size_t n, int32_t code);

// Status of a single-object run: the text block, or in JSON mode the code
// put into the document's CommandStatus and the whole document printed.
void out_status(uint8_t json_mode, int32_t code, struct json_object *root_json);
// Status of one object of a multi-object run: a text block naming the
// object, or in JSON mode an entry appended to the document's CommandList.
void out_status_multi(int32_t code, uint32_t type_id, struct cli_root *root);

// Prints text n times and a newline; nothing for NULL text or n 0.
void out_print_rule(const char *text, uint32_t n);
#define OUT_RULE_WIDTH 110

#endif

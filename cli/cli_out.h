// The status block of a result code, its text lookup and the separator
// rules; the codes and texts are those of base/result.h.
#ifndef CORVEX_CLI_OUT_H
#define CORVEX_CLI_OUT_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "base/result.h"
#include "cli/cli_types.h"

struct json_object;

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
// The same on another stream (the notice stream, say).
void out_print_rule_to(FILE *out, const char *text, uint32_t n);
#define OUT_RULE_WIDTH 110

#endif

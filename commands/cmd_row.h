// The row shape of the command lists: what one line of a family's list
// (commands/<family>/<family>_cmds.h) expands to, and the handlers that a
// row of a common shape gets without writing one.
//
// A list is an X-macro, one X(SHAPE, ...) per noun. The verb's file expands
// it with CMD_TABLE into its noun table; the family header expands it with
// CMD_DECLARE into the declarations of what the rows name.
//
//   SHAPE        fields after the shape
//   SEND         name, help, rows, kind, code, len, obj, print, json
//   LIST         name, help, rows, pages, code, len, obj, print, json
//   NAMED        name, help, rows, exec, kind, code, len, obj, print, json
//
//   name   the noun as typed ("pdlist")
//   help   usage function (cmd_usage_<type> for a noun without parameters)
//   rows   the parameter rows (a static cli_param array of the verb's file),
//          or CMD_NO_ROWS
//   kind   request kind: NODATA, WRITE, READ or RESULT (NONE: the named
//          handler builds every request itself)
//   code   admin command code (ADM_CMD_...)
//   len    parameter block length in bytes; every row must lie inside it
//   obj    ids the glue writes first: CTRL (none), ID (bytes 0-1 the id of
//          the command's own element) or DRIVE (enclosure, slot)
//   pages  a cmd_page_layout of the paged reply, defined with the print code
//   exec   a named handler, for a command that does more than one request
//   print, json  output functions, or CMD_NONE
//
// SEND sends the row's request once: a READ leaves its reply page in
// node->data, RESULT the answer words in node->result0/1, for print and json.
// LIST repeats a READ page by page and leaves the gathered entries in
// node->data and their number in node->item_num.
#ifndef CORVEX_COMMANDS_CMD_ROW_H
#define CORVEX_COMMANDS_CMD_ROW_H

#include <stddef.h>
#include <stdint.h>

#include "cli/cli_types.h"
#include "commands/cmd_table.h"
#include "lib/lib_param.h"

// Empty output slot of a row. Defined only so that the declarations of a
// list stay valid; a table never keeps it (the slot is NULL).
int cmd_none(struct cli_minor_node *node);
#define CMD_NONE cmd_none
#define CMD_NO_ROWS nullptr

// Request kinds of a row.
#define CMD_KIND_NONE 0
#define CMD_KIND_NODATA LIB_OPCODE_NODATA
#define CMD_KIND_WRITE LIB_OPCODE_WRITE
#define CMD_KIND_READ LIB_OPCODE_READ
#define CMD_KIND_RESULT LIB_OPCODE_RESULT

// A paged reply: entries asked per request (start index and count written
// at start_offset and need_offset of the block), entries kept in all, bytes
// per entry, and where the page holds the count returned and the entries.
struct cmd_page_layout {
  uint32_t need;
  uint32_t supported;
  uint32_t item_size;
  uint32_t start_offset;
  uint32_t need_offset;
  uint32_t returned_offset;
  uint32_t items_offset;
};

// Sends the row's request once; its result.
// The request of a row: its kind, code and block length, nothing else set.
struct lib_param cmd_row_request(const struct cli_req_row &row);
int cmd_row_send(struct cli_minor_node *node, struct cli_type_node *type);
int cmd_row_send_major(struct cli_major_node *node, struct cli_type_node *type);
// Fetches the row's paged list; its result.
int cmd_row_pages(struct cli_minor_node *node, const struct cmd_page_layout *pages);
template <const struct cmd_page_layout &Pages>
int cmd_row_list(struct cli_minor_node *node, struct cli_type_node *) {
  return cmd_row_pages(node, &Pages);
}

constexpr struct cli_req_row cmd_req(uint8_t kind, uint16_t code, uint16_t len, uint32_t obj) {
  return cli_req_row{kind, static_cast<uint8_t>(obj), code, len};
}

constexpr cli_minor_out_fn cmd_out(cli_minor_out_fn fn) { return fn == &cmd_none ? nullptr : fn; }

// One noun record of a list.
template <size_t N>
constexpr struct cli_minor_cmd cmd_row(const char *name, cli_minor_help_fn help,
                                       struct cli_param (&rows)[N], cli_minor_exec_fn exec,
                                       struct cli_req_row req, cli_minor_out_fn print,
                                       cli_minor_out_fn json) {
  struct cli_minor_cmd cmd = cmd_minor(name, rows, help, exec, cmd_out(print), cmd_out(json));
  cmd.req = req;
  return cmd;
}

constexpr struct cli_minor_cmd cmd_row(const char *name, cli_minor_help_fn help, decltype(nullptr),
                                       cli_minor_exec_fn exec, struct cli_req_row req,
                                       cli_minor_out_fn print, cli_minor_out_fn json) {
  struct cli_minor_cmd cmd = cmd_minor(name, help, exec, cmd_out(print), cmd_out(json));
  cmd.req = req;
  return cmd;
}

// A verb record with a request of its own.
constexpr struct cli_major_cmd cmd_with_req(struct cli_major_cmd cmd, uint8_t kind, uint16_t code,
                                            uint16_t len, uint32_t obj) {
  cmd.req = cmd_req(kind, code, len, obj);
  return cmd;
}

// ---- CMD_TABLE: a list line as a noun record.
#define CMD_TABLE(shape, ...) CMD_TABLE_##shape(__VA_ARGS__)
#define CMD_TABLE_SEND(name, help, rows, kind, code, len, obj, print, json)                  \
  cmd_row(name, help, rows, cmd_row_send, cmd_req(CMD_KIND_##kind, code, len, CMD_OBJ_##obj), \
          print, json),
#define CMD_TABLE_LIST(name, help, rows, pages, code, len, obj, print, json)                  \
  cmd_row(name, help, rows, cmd_row_list<pages>,                                              \
          cmd_req(CMD_KIND_READ, code, len, CMD_OBJ_##obj), print, json),
#define CMD_TABLE_NAMED(name, help, rows, exec, kind, code, len, obj, print, json)            \
  cmd_row(name, help, rows, exec, cmd_req(CMD_KIND_##kind, code, len, CMD_OBJ_##obj), print, \
          json),

// ---- CMD_DECLARE: the functions a list line names.
#define CMD_DECLARE(shape, ...) CMD_DECLARE_##shape(__VA_ARGS__)
#define CMD_DECLARE_OUT(print, json) \
  int print(struct cli_minor_node *node); \
  int json(struct cli_minor_node *node);
#define CMD_DECLARE_SEND(name, help, rows, kind, code, len, obj, print, json) \
  CMD_DECLARE_OUT(print, json)
#define CMD_DECLARE_LIST(name, help, rows, pages, code, len, obj, print, json) \
  extern const struct cmd_page_layout pages;                                     \
  CMD_DECLARE_OUT(print, json)
#define CMD_DECLARE_NAMED(name, help, rows, exec, kind, code, len, obj, print, json) \
  int exec(struct cli_minor_node *node, struct cli_type_node *type);                 \
  CMD_DECLARE_OUT(print, json)

#endif

// Builders for the static command tables of the command families: parameter
// rows, noun and verb records, and the usage printers they share.
//
// Rows are built by constexpr functions so that every table is constant-
// initialised and each row states only what differs from a zeroed row.
#ifndef CORVEX_COMMANDS_CMD_TABLE_H
#define CORVEX_COMMANDS_CMD_TABLE_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "cli/cli_types.h"

// Default text of a row that the user must type.
#define CMD_REQUIRED nullptr

// Name of the hidden rows that tell a shared handler which command called it.
#define CMD_IMPLICIT_ROW "command_implicit_defaults"

// Byte width of the value a kind stores; strings and custom rows give theirs.
constexpr int32_t cmd_kind_width(uint32_t kind) {
  switch (kind) {
    case PARAM_OP_INT64:
    case PARAM_OP_HEX64:
      return 8;
    case PARAM_OP_UINT32:
    case PARAM_OP_ENUM32:
      return 4;
    case PARAM_OP_UINT16:
    case PARAM_OP_ENUM16:
      return 2;
    case PARAM_OP_UINT8:
    case PARAM_OP_ENUM8:
      return 1;
    default:
      return 0;
  }
}

constexpr struct cli_param cmd_row(const char *name, uint32_t kind, int32_t width, int32_t offset,
                                   const char *def) {
  struct cli_param row{};
  row.name = name;
  row.default_value = def;
  row.width = width;
  row.offset = offset;
  row.op_type = kind;
  return row;
}

// Text of at most width bytes.
constexpr struct cli_param row_str(const char *name, int32_t width, int32_t offset,
                                   const char *def) {
  return cmd_row(name, PARAM_OP_STRING, width, offset, def);
}

// Decimal or hexadecimal number; min and max bound a typed value when they differ.
constexpr struct cli_param row_num(const char *name, uint32_t kind, int32_t offset,
                                   const char *def, int64_t min = 0, int64_t max = 0) {
  struct cli_param row = cmd_row(name, kind, cmd_kind_width(kind), offset, def);
  row.min = min;
  row.max = max;
  return row;
}

// One word of a choice list.
template <size_t N>
constexpr struct cli_param row_enum(const char *name, uint32_t kind, int32_t offset,
                                    const struct param_attr (&attr)[N], const char *def) {
  struct cli_param row = cmd_row(name, kind, cmd_kind_width(kind), offset, def);
  row.attr = attr;
  row.attr_num = N;
  return row;
}

// Row with its own store function; parse may be null for rows that only
// carry text for the handler.
constexpr struct cli_param row_custom(const char *name, param_parse_fn parse, int32_t width,
                                      int32_t offset, const char *def, int64_t min = 0,
                                      int64_t max = 0) {
  struct cli_param row = cmd_row(name, PARAM_OP_CUSTOM, width, offset, def);
  row.parse = parse;
  row.min = min;
  row.max = max;
  return row;
}

template <size_t N>
constexpr struct cli_param row_custom(const char *name, param_parse_fn parse, int32_t width,
                                      int32_t offset, const struct param_attr (&attr)[N],
                                      const char *def) {
  struct cli_param row = row_custom(name, parse, width, offset, def);
  row.attr = attr;
  row.attr_num = N;
  return row;
}

// Text that the handler reads by name; nothing goes into the block.
constexpr struct cli_param row_text(const char *name, const char *def) {
  return row_custom(name, nullptr, 0, 0, def);
}

// Hidden row: never typed, stores its default for a shared handler.
constexpr struct cli_param row_hidden(uint32_t kind, int32_t offset, const char *def) {
  return row_num(CMD_IMPLICIT_ROW, kind, offset, def);
}

template <size_t N>
constexpr struct cli_param row_hidden(uint32_t kind, int32_t offset,
                                      const struct param_attr (&attr)[N], const char *def) {
  return row_enum(CMD_IMPLICIT_ROW, kind, offset, attr, def);
}

// A noun or verb record with its name and four slots.
template <typename Cmd, typename Help, typename Exec, typename Out>
constexpr Cmd cmd_record(const char *name, Help help, Exec exec, Out print, Out json) {
  Cmd cmd{};
  cmd.name = name;
  cmd.help = help;
  cmd.exec = exec;
  cmd.print = print;
  cmd.json = json;
  return cmd;
}

// Noun records.
constexpr struct cli_minor_cmd cmd_minor(const char *name, cli_minor_help_fn help,
                                         cli_minor_exec_fn exec,
                                         cli_minor_out_fn print = nullptr,
                                         cli_minor_out_fn json = nullptr) {
  return cmd_record<struct cli_minor_cmd>(name, help, exec, print, json);
}

template <size_t N>
constexpr struct cli_minor_cmd cmd_minor(const char *name, struct cli_param (&params)[N],
                                         cli_minor_help_fn help, cli_minor_exec_fn exec,
                                         cli_minor_out_fn print = nullptr,
                                         cli_minor_out_fn json = nullptr) {
  struct cli_minor_cmd cmd = cmd_minor(name, help, exec, print, json);
  cmd.param_num = N;
  cmd.params = params;
  return cmd;
}

// Verb record with slots of its own; rows and nouns are added with the setters below.
constexpr struct cli_major_cmd cmd_major(const char *name, cli_major_help_fn help,
                                         cli_major_exec_fn exec,
                                         cli_major_out_fn print = nullptr,
                                         cli_major_out_fn json = nullptr) {
  return cmd_record<struct cli_major_cmd>(name, help, exec, print, json);
}

template <size_t M>
constexpr struct cli_major_cmd cmd_with_minors(struct cli_major_cmd cmd,
                                               const struct cli_minor_cmd (&minors)[M]) {
  cmd.minor_num = M;
  cmd.minors = minors;
  return cmd;
}

template <size_t N>
constexpr struct cli_major_cmd cmd_with_params(struct cli_major_cmd cmd,
                                               struct cli_param (&params)[N]) {
  cmd.param_num = N;
  cmd.params = params;
  return cmd;
}

// Verb record holding only nouns.
template <size_t M>
constexpr struct cli_major_cmd cmd_major(const char *name, const struct cli_minor_cmd (&minors)[M]) {
  return cmd_with_minors(cmd_major(name, nullptr, nullptr), minors);
}

// Choice lists several families share.
inline constexpr struct param_attr cmd_attr_off_on[] = {{"off", 0}, {"on", 1}};
inline constexpr struct param_attr cmd_attr_rate[] = {{"low", 1}, {"medium", 2}, {"high", 3}};
inline constexpr struct param_attr cmd_attr_pdcache[] = {{"on", 1}, {"off", 0}, {"default", 2}};
inline constexpr struct param_attr cmd_attr_erase_mode[] = {
    {"simple", 1}, {"normal", 3}, {"thorough", 9}};
// Byte 8 of a drive erase: start and stop share one request.
inline constexpr struct param_attr cmd_attr_erase_op[] = {{"off", 2}, {"on", 1}};
inline constexpr struct param_attr cmd_attr_link_speed[] = {
    {"0", 0}, {"1.5g", 8}, {"3g", 9}, {"6g", 10}, {"12g", 11}};

// Tool name of the run, reached through the node's type; usage lines never
// use argv[0].
const char *cmd_tool_name(const struct cli_major_node *node);
const char *cmd_tool_name(const struct cli_minor_node *node);

// Usage line "<tool> <path> <verb> <noun>" of a noun without parameters;
// the host type has no path word.
int cmd_usage_ctrl(struct cli_minor_node *node);
int cmd_usage_scap(struct cli_minor_node *node);
int cmd_usage_vd(struct cli_minor_node *node);
int cmd_usage_rg(struct cli_minor_node *node);
int cmd_usage_encl(struct cli_minor_node *node);
int cmd_usage_slot(struct cli_minor_node *node);
int cmd_usage_sys(struct cli_minor_node *node);

// Defines a help function that prints one usage line; fmt has one %s, the tool name.
#define CMD_USAGE(fn, fmt)                                  \
  static int fn(struct cli_minor_node *node) {              \
    printf(fmt, cmd_tool_name(node));                       \
    return 0;                                               \
  }
#define CMD_MAJOR_USAGE(fn, fmt)                            \
  static int fn(struct cli_major_node *node) {              \
    printf(fmt, cmd_tool_name(node));                       \
    return 0;                                               \
  }

#endif

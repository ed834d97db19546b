// Records of the command model shared by the core and every command family:
// parameter rows, static command tables, run-time nodes and the run record.
#ifndef CORVEX_CLI_TYPES_H
#define CORVEX_CLI_TYPES_H

#include <stddef.h>
#include <stdint.h>
#include <time.h>

#include "base/pci_dev.h"
#include "base/result.h"

struct json_object;

enum cli_type_id : uint32_t {
  CLI_TYPE_CTRL = 0,
  CLI_TYPE_SCAP = 1,
  CLI_TYPE_VD = 2,
  CLI_TYPE_RG = 3,
  CLI_TYPE_ENCL = 4,
  CLI_TYPE_SLOT = 5,
  CLI_TYPE_SYS = 6,
  CLI_TYPE_NONE = 7,
};
#define CLI_TYPE_NUM 7

enum param_op_type : uint32_t {
  PARAM_OP_STRING = 0,
  PARAM_OP_INT64 = 1,
  PARAM_OP_UINT32 = 2,
  PARAM_OP_UINT8 = 3,
  PARAM_OP_UINT16 = 4,
  PARAM_OP_HEX64 = 5,
  PARAM_OP_ENUM32 = 6,
  PARAM_OP_ENUM8 = 7,
  PARAM_OP_ENUM16 = 8,
  PARAM_OP_CUSTOM = 9,
};

struct param_attr {
  const char *name;  // allowed word, lower case
  uint32_t value;    // value stored for it
};

struct cli_param;
// Store function of a row: writes the row's value into the block.
typedef int (*param_parse_fn)(struct cli_param *row, void *block);

// One parameter row. Static tables fill all but value, given and next.
struct cli_param {
  const char *name;
  char *value;  // this run's text: the user's text after '=', or the default
  const char *default_value;  // NULL: the parameter is required
  uint8_t given;
  int32_t width;
  int32_t offset;
  int64_t min;
  int64_t max;
  struct cli_param *next;
  const struct param_attr *attr;
  uint32_t attr_num;
  param_parse_fn parse;
  uint32_t op_type;  // param_op_type
};

struct cli_root;
struct cli_type_node;
struct cli_major_node;
struct cli_minor_node;

typedef int (*cli_major_help_fn)(struct cli_major_node *node);
typedef int (*cli_major_exec_fn)(struct cli_major_node *node, struct cli_type_node *type);
typedef int (*cli_major_out_fn)(struct cli_major_node *node);
typedef int (*cli_minor_help_fn)(struct cli_minor_node *node);
typedef int (*cli_minor_exec_fn)(struct cli_minor_node *node, struct cli_type_node *type);
typedef int (*cli_minor_out_fn)(struct cli_minor_node *node);

// What a noun or verb sends, stated in its row: request kind (0 when the
// handler builds every request itself), admin command code, parameter block
// length and where the glue writes the path's ids (a cmd_obj_type).
// Registration refuses a row whose parameters lie outside block_len.
struct cli_req_row {
  uint8_t kind;
  uint8_t obj;
  uint16_t code;
  uint16_t block_len;
};

// Static noun record.
struct cli_minor_cmd {
  const char *name;
  uint32_t param_num;
  struct cli_param *params;
  cli_minor_help_fn help;
  cli_minor_exec_fn exec;
  cli_minor_out_fn print;
  cli_minor_out_fn json;
  struct cli_req_row req = {};  // what the row sends; zero in a record without one
};

// Static verb record.
struct cli_major_cmd {
  const char *name;
  uint32_t param_num;
  uint32_t minor_num;
  struct cli_param *params;
  const struct cli_minor_cmd *minors;
  cli_major_help_fn help;
  cli_major_exec_fn exec;
  cli_major_out_fn print;
  cli_major_out_fn json;
  struct cli_req_row req = {};  // what the row sends; zero in a record without one
};

// Run-time noun.
struct cli_minor_node {
  struct cli_major_node *major;
  struct cli_minor_node *next;
  const char *name;
  void *data;  // reply page or gathered array; freed by the executor
  struct cli_param *params;
  uint8_t param_num;
  uint8_t print_anyway;
  int32_t ret;
  uint32_t result0;
  uint32_t result1;
  cli_minor_help_fn help;
  cli_minor_exec_fn exec;
  cli_minor_out_fn print;
  cli_minor_out_fn json;
  const struct cli_req_row *req;  // the row's request, never NULL once built
  uint32_t item_num;               // entries a list handler gathered into data
};

// Run-time verb.
struct cli_major_node {
  struct cli_type_node *type;
  struct cli_major_node *next;
  const char *name;
  void *data;
  struct cli_minor_node *minors;
  struct cli_param *params;
  uint8_t minor_num;
  uint8_t param_num;
  uint8_t print_anyway;
  int32_t ret;
  uint32_t result0;
  uint32_t result1;
  cli_major_help_fn help;
  cli_major_exec_fn exec;
  cli_major_out_fn print;
  cli_major_out_fn json;
  const struct cli_req_row *req;  // the row's request, never NULL once built
};

struct cli_type_ops {
  int (*parse)(struct cli_root *root, const char *word);  // answers a cli_type_id
  int (*help)(struct cli_type_node *type);
};

#define CLI_MAX_IDS 255

struct cli_type_node {
  struct cli_root *root;
  uint32_t type_id;
  const char *name;
  struct cli_major_node *majors;
  uint8_t major_num;
  uint16_t cur_id;
  uint16_t ids[CLI_MAX_IDS];
  uint8_t id_num;
  const struct cli_type_ops *ops;
};

struct cli_type_def {
  int (*parse)(struct cli_root *root, const char *word);
  uint32_t type_id;
  const char *name;
};

// One record per run.
struct cli_root {
  const char *tool_name;  // "corvexcli"
  const char *version;    // "1.2.2.2 "
  struct cli_type_node *types[CLI_TYPE_NUM];
  uint8_t json_mode;
  uint8_t channel;
  time_t start_time;
  struct json_object *root_json;
  char build_time[32];
  // What the requests of the run share: the controller function the first
  // one selected (empty until then), and the data-in bytes the last one's
  // device did not return.
  struct pci_dev_info cur_dev;
  uint32_t last_din_resid;
  // The MODE SENSE form (6 or 10; 0 not known yet) the run's SAS drives
  // take, learnt from the first drive whose logs it reads.
  uint8_t scsi_mode_sense_size;
};

// The run in progress, whose record the transport keeps its selection in:
// set by the entry for the length of one run, NULL between runs.
struct cli_root *cli_run_root(void);
void cli_set_run_root(struct cli_root *root);

struct cli_reg_entry {
  struct cli_major_node *(*reg)(void);
  uint32_t type_id;
};

#endif

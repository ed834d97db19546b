// Firmware model of the simulated controller: a request as the driver
// receives it, decoded from byte offsets, and the table of admin-code
// handlers. Each command family adds its handlers in sim/fw_<family>.cpp
// and one line in sim/fw_table.cpp; the helpers they share are in
// sim/fw_util.h.
#ifndef CORVEX_SIM_SIM_FW_H
#define CORVEX_SIM_SIM_FW_H

#include <stddef.h>
#include <stdint.h>

struct json_object;
struct sim_flat_object;

#define FW_PAGE 4096u
#define FW_ST_OK 0u
// Every byte of a reply page that a handler does not write.
#define FW_REPLY_FILL 0xA5
#define FW_ST_UNSUPPORTED 0x700u  // admin code the model does not know
#define FW_ST_INVALID 0x2c0u      // parameters the model refuses

// A decoded request.
struct fw_request {
  uint32_t msg_code;  // 0 management, 1 SCSI pass-through
  uint8_t kind;       // fw_kind (sim/fw_util.h)
  uint16_t code;      // admin command code
  uint32_t data_len;
  uint32_t timeout_ms;
  uint16_t param_len;
  uint8_t param[FW_PAGE];  // param_len bytes (inline or carried as data)
  // Pass-through only.
  uint16_t enc_id, slot_id, sense_len;
  uint8_t cdb_len;
  uint8_t cdb[32];
  // NVMe pass-through (0x51F) only: the command record the parameters point to.
  uint8_t nvme_cmd[72];
};

// What a handler works on and answers.
//
// The state is parsed once per run and written back only when a handler
// says it changed it. So a handler that changes the state (ctx->state,
// ctx->ctrl or anything under them) does so through the fw_set* /
// fw_unset / fw_append / fw_remove helpers of sim/fw_util.h, or calls
// fw_changed after editing by hand; a handler that only reads needs nothing.
// Building a new object and attaching it with one of the helpers counts as
// one change. The sanitizer build (and CORVEX_SIM_CHECK_CHANGES=1) compares the
// state before and after every handler and stops on an unmarked change.
struct fw_ctx {
  json_object *state;  // whole state
  json_object *ctrl;   // the addressed controller
  int ctrl_index;
  int pf;
  const fw_request *req;
  uint8_t *din;  // reply buffer of a read (din_len bytes), else NULL
  uint32_t din_len;
  const uint8_t *dout;  // data of a write, else NULL
  uint32_t dout_len;
  uint32_t result0, result1;
  // Sense buffer of a SCSI pass-through (sense_cap bytes), else NULL; the
  // handler sets sense_len to what it wrote.
  uint8_t *sense;
  uint32_t sense_cap;
  uint32_t sense_len;
  // A pass-through handler's count of din bytes the drive returned; the
  // rest is reported as the residual.
  uint32_t din_done;
  bool din_counted;
  const char *reply_fault;  // "over_need", "beyond_page" or NULL
  bool changed;             // set by the state-edit helpers
  const char *root;         // the simulated host's root directory
};

// Returns the controller status of the request (FW_ST_OK on success).
typedef uint32_t (*fw_handler_fn)(fw_ctx *ctx);

struct fw_handler_row {
  uint16_t code;
  fw_handler_fn fn;
};

struct fw_family {
  const fw_handler_row *rows;
  size_t num;
};

extern const fw_family fw_families[];
extern const size_t fw_family_num;

// Families.
extern const fw_handler_row fw_pd_rows[];
extern const size_t fw_pd_rows_num;
extern const fw_handler_row fw_ctrl_reports_rows[];
extern const size_t fw_ctrl_reports_rows_num;
extern const fw_handler_row fw_ctrl_rows[];
extern const size_t fw_ctrl_rows_num;
extern const fw_handler_row fw_drive_rows[];
extern const size_t fw_drive_rows_num;
extern const fw_handler_row fw_scap_rows[];
extern const size_t fw_scap_rows_num;
extern const fw_handler_row fw_ctrl_lists_rows[];
extern const size_t fw_ctrl_lists_rows_num;
extern const fw_handler_row fw_ctrl_state_rows[];
extern const size_t fw_ctrl_state_rows_num;
// Made from the table of simple settings (sim/fw_ctrl_settings.cpp).
extern const fw_handler_row *const fw_ctrl_simple_rows;
extern const size_t fw_ctrl_simple_rows_num;
extern const fw_handler_row fw_ctrl_multi_rows[];
extern const size_t fw_ctrl_multi_rows_num;
extern const fw_handler_row fw_ctrl_task_rows[];
extern const size_t fw_ctrl_task_rows_num;
extern const fw_handler_row fw_ctrl_repair_rows[];
extern const size_t fw_ctrl_repair_rows_num;
extern const fw_handler_row fw_pd_task_rows[];
extern const size_t fw_pd_task_rows_num;
extern const fw_handler_row fw_pd_counter_rows[];
extern const size_t fw_pd_counter_rows_num;
extern const fw_handler_row fw_pd_bst_rows[];
extern const size_t fw_pd_bst_rows_num;
extern const fw_handler_row fw_scsi_rows[];
extern const size_t fw_scsi_rows_num;
extern const fw_handler_row fw_smart_rows[];
extern const size_t fw_smart_rows_num;

extern const fw_handler_row fw_ctrl_fw_rows[];
extern const size_t fw_ctrl_fw_rows_num;
extern const fw_handler_row fw_drive_fw_rows[];
extern const size_t fw_drive_fw_rows_num;
extern const fw_handler_row fw_files_rows[];
extern const size_t fw_files_rows_num;

// Files the download commands fetch, installed below the root
// (ROOT/files/c<ctrl>/<name>): kind "dump" (variant "flash" or "ram"), "log"
// (every log file found in the directory src) or "nandlog". 0 or -1.
int sim_install_files(const char *root, int ctrl, const char *kind, const char *variant, const char *src);

fw_handler_fn fw_find_handler(uint16_t code);
// Admin codes whose handlers read no drive but the entries they list
// through fw_write_list (sim/fw_pd.cpp); every other handler sees all
// drives read.
bool fw_reads_listed_drives_only(uint16_t code);

// The model's own version and build-time texts of component i, without a
// "fw_versions" entry: base ("3.1.0" region m, "3.0.9" region s, "3.2.0"
// loaded) and the index.
void fw_default_version(size_t i, const char *base, char *version, size_t vsize, char *time, size_t tsize);

// Writes a paged list reply: count at count_off, entries from items_off.
// `first` and `asked` come from the request; write_item fills one entry.
// Applies the reply faults. Returns FW_ST_OK.
typedef void (*fw_item_writer)(json_object *item, uint8_t *entry, size_t size);
// An entry still unread may be written from its text read flat by
// write_flat, which answers false where its lookups could not give what
// json-c's give (the entry is then read and written by write_item).
typedef bool (*fw_flat_writer)(const sim_flat_object &item, uint8_t *entry, size_t size);
uint32_t fw_write_list(fw_ctx *ctx, json_object *items, uint32_t first, uint32_t asked, size_t count_off,
                       size_t items_off, size_t item_size, fw_item_writer write_item,
                       fw_flat_writer write_flat = nullptr);

#endif

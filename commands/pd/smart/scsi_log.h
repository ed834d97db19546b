// SCSI log pages of a SAS drive, read through the controller's SCSI
// pass-through: the command sender, the CDBs, the supported-page list and
// the sixteen page decoders of the SMART report. Every multi-byte field of
// a CDB or a page is big-endian (SPC, SBC).
#ifndef CORVEX_COMMANDS_PD_SMART_SCSI_LOG_H
#define CORVEX_COMMANDS_PD_SMART_SCSI_LOG_H

#include <stddef.h>
#include <stdint.h>

#define SCSI_LOG_RESP_LEN 4096u
#define SCSI_LOG_SUPP_PAGES 8314u
#define SCSI_LOG_MODE_LEN 64u

// Where the commands go: one CDB out, up to len bytes into buf, the number
// the drive returned into *got; 0, the device status (2 CHECK CONDITION) or
// a driver error.
struct scsi_log_dev {
  int (*send)(void *ctx, const uint8_t *cdb, uint8_t cdb_len, uint8_t *buf, uint16_t len, uint16_t *got);
  void *ctx;
};

// The drive behind the controller: controller index, enclosure, slot.
struct scsi_log_target {
  uint8_t card_id;
  uint16_t enc_id;
  uint16_t slot_id;
};
// A scsi_log_dev that sends through ADM_CMD_SCSI_PASSTHRU to *target.
struct scsi_log_dev scsi_log_passthru_dev(struct scsi_log_target *target);

// What the decoders of one drive share.
struct scsi_log_state {
  bool is_disk;
  bool is_tape;
  uint32_t scsi_version;
  uint32_t pair_count;
  uint8_t pairs[SCSI_LOG_SUPP_PAGES][2];
  uint8_t resp[SCSI_LOG_RESP_LEN];
  // Which MODE SENSE form the drive takes: 0 not known yet, 6, 10. The
  // caller starts it from what the run learnt of its earlier drives and
  // keeps what the report found.
  uint8_t mode_sense_size;
};

// got (may be NULL): the bytes the drive returned.
int scsi_log_send_cdb(const struct scsi_log_dev *dev, const uint8_t *cdb, uint8_t cdb_len, uint8_t *buf,
                      uint16_t len, uint16_t *got = nullptr);
int scsi_log_sense(const struct scsi_log_dev *dev, uint8_t page, uint8_t subpage, uint8_t *buf, uint16_t len,
                   uint16_t *got = nullptr);
// MODE SENSE (6) or (10) of one page into a 64-byte buffer; 5 when the
// answer does not hold the page.
int scsi_mode_sense6(const struct scsi_log_dev *dev, uint8_t page, uint8_t pc, uint8_t *buf,
                     uint16_t *got = nullptr);
int scsi_mode_sense10(const struct scsi_log_dev *dev, uint8_t page, uint8_t pc, uint8_t *buf,
                      uint16_t *got = nullptr);
// Offset of the first mode page in a MODE SENSE answer of form 6 or 10, or
// -1 when the page header would lie beyond the buffer or the answer.
int scsi_mode_page_offset(const uint8_t *resp, int buf_len, int form);
// Length of a MODE SENSE answer by its header, bounded by buf_len.
int scsi_mode_resp_len(const uint8_t *resp, int buf_len, int form);
// Value of one log parameter (4-byte header) with `available` bytes from
// its start: 0 when it does not fit or is empty, the last 8 bytes when longer.
uint64_t scsi_log_param_value(const uint8_t *param, int available);
// Bytes of a LOG SENSE answer a decoder may read: the page length plus the
// header, within what the drive returned.
uint32_t scsi_log_page_avail(const uint8_t *page, uint32_t asked);

// Supported (page, subpage) pairs into st; their number or -1.
int scsi_log_get_supported_pages(const struct scsi_log_dev *dev, struct scsi_log_state *st, uint32_t version);
bool scsi_log_page_listed(const struct scsi_log_state *st, uint8_t page, uint8_t subpage);

// The report in two halves: what must succeed before any output (INQUIRY,
// the informational exceptions mode page, the supported pages), whose
// failure is the command's result; then the section line and the decoders.
int scsi_log_prepare(const struct scsi_log_dev *dev, struct scsi_log_state *st);
void scsi_log_print_report(const struct scsi_log_dev *dev, struct scsi_log_state *st);

// The decoders, in run order, for the table tests: page/subpage 0xFF/0xFF
// runs always.
typedef void (*scsi_log_decoder_fn)(const struct scsi_log_dev *dev, struct scsi_log_state *st);
struct scsi_log_page_handler {
  uint8_t page;
  uint8_t subpage;
  scsi_log_decoder_fn decode;
  const char *name;
};
#define SCSI_LOG_HANDLER_NUM 16
extern const struct scsi_log_page_handler scsi_log_page_handlers[SCSI_LOG_HANDLER_NUM];

#endif

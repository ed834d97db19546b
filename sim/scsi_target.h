// A simulated SCSI target: one drive behind the controller's pass-through
// (admin code 0x51E). It takes one CDB with its data buffers and answers
// as a SAS disk would, from the drive's entry in the state: INQUIRY (with
// the VPD pages 0x00, 0x80 and 0x86), MODE SENSE (6) and (10), LOG SENSE
// page 0x00 (and subpage 0xFF) and the log pages of a disk, READ DEFECT
// DATA (10) and (12), REQUEST SENSE and TEST UNIT READY. Layouts are those
// of SPC and SBC; every multi-byte field is big-endian.
//
// The drive's entry may hold an object "scsi" that changes what the drive
// answers (see sim/README.md): device type and version, the MODE SENSE
// forms it takes, whole page images by page code, failures by opcode.
#ifndef CORVEX_SIM_SCSI_TARGET_H
#define CORVEX_SIM_SCSI_TARGET_H

#include <stddef.h>
#include <stdint.h>

struct json_object;

#define SCSI_GOOD 0x00u
#define SCSI_CHECK_CONDITION 0x02u

#define SCSI_SENSE_FIXED_LEN 18u

// One command. The caller fills the CDB and the buffers; the target fills
// the status, the bytes of data it returned and the sense data.
struct scsi_target_io {
  const uint8_t *cdb;
  size_t cdb_len;
  uint8_t *din;  // data from the drive, or NULL
  size_t din_len;
  const uint8_t *dout;  // data to the drive, or NULL
  size_t dout_len;
  // Answer.
  uint8_t status;   // SCSI_GOOD or SCSI_CHECK_CONDITION
  size_t din_done;  // bytes of din written
  uint8_t sense[SCSI_SENSE_FIXED_LEN];
  size_t sense_len;  // 0 unless CHECK CONDITION
  bool changed;      // the target changed the drive's entry
};

// Runs io->cdb on the drive `drive` (its entry in the state). Returns the
// SCSI status, also left in io->status.
uint8_t scsi_target_exec(json_object *drive, scsi_target_io *io);

// The log page `page`/`subpage` the drive keeps, as LOG SENSE returns it
// whole (header and parameters), into buf; its length, or 0 when the drive
// does not keep the page. Exposed for tests that compare decoders on the
// same bytes.
size_t scsi_target_log_page(json_object *drive, uint8_t page, uint8_t subpage, uint8_t *buf, size_t cap);

#endif

// SCSI generic transport: one SG_IO v4 ioctl per management request on the
// controller's /dev/bsg/corvex<N> node.
#ifndef CORVEX_LIB_LIB_TRANSPORT_H
#define CORVEX_LIB_LIB_TRANSPORT_H

#include <stddef.h>
#include <stdint.h>

#include "lib/lib_param.h"
#include "lib/lib_pci.h"

#define LIB_BSG_REQ_LEN 144u
#define LIB_BSG_RESP_LEN 96u
#define LIB_KERNEL_EXTRA_TIMEOUT_MS 600000u
#define LIB_MSG_ADMIN 0u
#define LIB_MSG_SCSI 1u
#define LIB_SCSI_PARAM_LEN 56u
#define LIB_CDB_MAX 32u

// Management message: the layout of the kernel's nvme_passthru_cmd with the
// admin command code in dword 2 and the lengths in dword 3.
struct adm_msg {
  uint8_t opcode;
  uint8_t rsvd0[7];
  uint16_t subopcode;
  uint16_t rsvd1;
  uint16_t data_len16;
  uint16_t param_len;
  uint8_t rsvd2[8];
  uint64_t addr;
  uint32_t rsvd3;
  uint32_t data_len;
  uint8_t param[LIB_PARAM_INLINE_LEN];
  uint32_t timeout_ms;
  uint32_t result;
};
static_assert(sizeof(adm_msg) == 72, "adm_msg is 72 bytes");

// Request block of a management request.
struct lib_bsg_req {
  uint32_t msg_code;  // LIB_MSG_ADMIN
  uint32_t rsvd;
  adm_msg msg;
  uint8_t rest[LIB_BSG_REQ_LEN - 8 - sizeof(adm_msg)];
};
static_assert(sizeof(lib_bsg_req) == LIB_BSG_REQ_LEN && offsetof(lib_bsg_req, msg) == 8,
              "lib_bsg_req layout");

// Request block of a SCSI pass-through (ADM_CMD_SCSI_PASSTHRU).
struct lib_bsg_scsi_req {
  uint32_t msg_code;  // LIB_MSG_SCSI
  uint32_t rsvd0;
  uint8_t opcode;
  uint8_t rsvd1[7];
  uint16_t sense_len;
  uint8_t cdb_len;
  uint8_t rsvd2;
  uint16_t subopcode;
  uint8_t rsvd3[10];
  uint64_t addr;
  uint8_t rsvd4[8];
  uint16_t enc_id;
  uint16_t slot_id;
  uint16_t pass16;
  uint8_t pass8;
  uint8_t rsvd5[13];
  uint32_t data_len;
  uint8_t cdb[LIB_CDB_MAX];
  uint64_t sense_addr;
  uint8_t rsvd6[16];
  uint32_t timeout_ms;
  uint8_t rsvd7[12];
};
static_assert(sizeof(lib_bsg_scsi_req) == LIB_BSG_REQ_LEN, "lib_bsg_scsi_req is 144 bytes");
static_assert(offsetof(lib_bsg_scsi_req, opcode) == 8 && offsetof(lib_bsg_scsi_req, sense_len) == 16 &&
                  offsetof(lib_bsg_scsi_req, cdb_len) == 18 &&
                  offsetof(lib_bsg_scsi_req, subopcode) == 20 && offsetof(lib_bsg_scsi_req, addr) == 32 &&
                  offsetof(lib_bsg_scsi_req, enc_id) == 48 && offsetof(lib_bsg_scsi_req, slot_id) == 50 &&
                  offsetof(lib_bsg_scsi_req, pass16) == 52 && offsetof(lib_bsg_scsi_req, pass8) == 54 &&
                  offsetof(lib_bsg_scsi_req, data_len) == 68 && offsetof(lib_bsg_scsi_req, cdb) == 72 &&
                  offsetof(lib_bsg_scsi_req, sense_addr) == 104 &&
                  offsetof(lib_bsg_scsi_req, timeout_ms) == 128,
              "lib_bsg_scsi_req layout");

// Parameter block of ADM_CMD_SCSI_PASSTHRU (param_len 56).
struct scsi_cmd_param {
  uint16_t enc_id;
  uint16_t slot_id;
  uint16_t pass16;  // passed on unchanged
  uint8_t pass8;    // passed on unchanged
  uint8_t rsvd;
  uint8_t rsvd1;
  uint8_t cdb_len;
  uint8_t sense_len;
  uint8_t rsvd2;
  uint8_t cdb[LIB_CDB_MAX];
  uint8_t rsvd3[4];
  uint8_t *sense;
};
static_assert(sizeof(scsi_cmd_param) == LIB_SCSI_PARAM_LEN, "scsi_cmd_param is 56 bytes");
static_assert(offsetof(scsi_cmd_param, pass16) == 4 && offsetof(scsi_cmd_param, pass8) == 6 &&
                  offsetof(scsi_cmd_param, cdb_len) == 9 && offsetof(scsi_cmd_param, sense_len) == 10 &&
                  offsetof(scsi_cmd_param, cdb) == 12 && offsetof(scsi_cmd_param, sense) == 48,
              "scsi_cmd_param layout");

// Requests go to the controller function kept in the run in progress
// (cli_run_root), selected by the run's first request; without a run in
// progress nothing is sent.
int lib_send_adm_cmd(struct lib_param *req);
// Bytes of the last request's data-in that the device did not return (the
// header's din_resid; 0 after a failed ioctl).
uint32_t lib_last_din_resid(void);
int lib_send_bsg(int fd, struct lib_param *req);
int lib_build_adm_msg(struct adm_msg *msg, const struct lib_param *req);

#endif

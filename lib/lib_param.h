// The management request record that every command handler fills and the
// access layer sends, with its request kinds and the small shared types.
#ifndef CORVEX_LIB_LIB_PARAM_H
#define CORVEX_LIB_LIB_PARAM_H

#include <stddef.h>
#include <stdint.h>

#include "base/param_block.h"
#include "lib/adm_cmd.h"

// Request kinds. For 0xC0, 0xC1, 0xC2 and 0xC4 the two low bits are the
// data direction: 00 none, 01 to the controller, 10 from it.
enum lib_opcode : uint8_t {
  LIB_OPCODE_NODATA = 0xC0,
  LIB_OPCODE_WRITE = 0xC1,
  LIB_OPCODE_READ = 0xC2,
  LIB_OPCODE_LONG_PARAM = 0xC3,  // made only by the transport
  LIB_OPCODE_RESULT = 0xC4,
};

// Where the request glue writes the object ids of the command path.
enum cmd_obj_type : uint32_t {
  CMD_OBJ_DRIVE = 0,  // bytes 0-1 enclosure id, bytes 2-3 slot id
  CMD_OBJ_ID = 1,     // bytes 0-1 id of the command's own element
  CMD_OBJ_CTRL = 3,   // no ids
};

#define LIB_PARAM_INLINE_LEN 24u
// Size of a reply page.
#define LIB_PAGE_LEN 4096u
#define LIB_DEFAULT_TIMEOUT_MS 180000u

// Controller status of a request: device status | transport status << 8.
typedef uint32_t exe_ret;

union lib_param_block {
  uint8_t bytes[LIB_PARAM_INLINE_LEN];  // param_len <= 24
  uint8_t *ext;                         // param_len > 24: block of param_len bytes
};

struct lib_param {
  uint8_t opcode;  // lib_opcode
  uint8_t channel;  // PCI function: 0 PF0, 1 PF1
  uint8_t card_id;  // controller index
  uint32_t rsvd1;
  uint16_t subopcode;  // adm_cmd_code
  uint16_t data_len;
  uint16_t param_len;
  lib_param_block param;
  void *dma;
  uint32_t timeout_ms;  // 0: 180000
  uint32_t result0;
  uint32_t result1;
};
static_assert(sizeof(lib_param) == 64, "lib_param is 64 bytes");
static_assert(offsetof(lib_param, opcode) == 0 && offsetof(lib_param, channel) == 1 &&
                  offsetof(lib_param, card_id) == 2 && offsetof(lib_param, rsvd1) == 4 &&
                  offsetof(lib_param, subopcode) == 8 && offsetof(lib_param, data_len) == 10 &&
                  offsetof(lib_param, param_len) == 12 && offsetof(lib_param, param) == 16 &&
                  offsetof(lib_param, dma) == 40 && offsetof(lib_param, timeout_ms) == 48 &&
                  offsetof(lib_param, result0) == 52 && offsetof(lib_param, result1) == 56,
              "lib_param layout");

// The parameter block of a record: the inline bytes, or the separate block
// when param_len exceeds 24 (NULL when none is attached).
inline uint8_t *lib_param_block_of(lib_param *req) {
  return req->param_len > LIB_PARAM_INLINE_LEN ? req->param.ext : req->param.bytes;
}

#endif

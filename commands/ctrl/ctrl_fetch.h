// The file transfer of the download commands (cx get dump, log, nandlog):
// files of the controller fetched by file id, a size query and then chunks
// with their CRC-32, each into <dir>/<name>.
#ifndef CORVEX_COMMANDS_CTRL_CTRL_FETCH_H
#define CORVEX_COMMANDS_CTRL_CTRL_FETCH_H

#include <stddef.h>
#include <stdint.h>

#include "cli/cli_types.h"

#define FETCH_REQ_PARAM_LEN 12
#define FETCH_REPLY_HEAD 20
#define FETCH_CHUNK_MAX 4076u  // a chunk and its head fill one 4096-byte page
#define FETCH_CHUNKS_MAX 65535u  // the 16-bit sequence number counts them
#define FETCH_PATH_SIZE 767

enum fetch_flag : uint8_t {
  FETCH_SIZE_QUERY = 1,
  FETCH_MIDDLE = 2,
  FETCH_LAST = 4,
};

struct fetch_req_param {
  uint8_t file_id;
  uint8_t flags;
  uint16_t req_seq;
  uint32_t offset;
  uint32_t length;
};
static_assert(sizeof(fetch_req_param) == FETCH_REQ_PARAM_LEN);
static_assert(offsetof(fetch_req_param, req_seq) == 2 && offsetof(fetch_req_param, offset) == 4 &&
              offsetof(fetch_req_param, length) == 8);

struct fetch_reply {
  uint32_t total;
  uint32_t max_payload;
  uint8_t rsvd[4];
  uint32_t data_len;
  uint32_t crc;
  uint8_t data[];
};
static_assert(sizeof(fetch_reply) == FETCH_REPLY_HEAD);
static_assert(offsetof(fetch_reply, max_payload) == 4 && offsetof(fetch_reply, data_len) == 12 &&
              offsetof(fetch_reply, crc) == 16);

struct fetch_file_entry {
  uint8_t file_id;
  const char *name;
};

// Chunk size and count of a file: 0, or -65555 for a maximum payload of 0
// or more chunks than the sequence number can count.
int ctrl_fetch_plan(uint32_t total, uint32_t max_payload, uint32_t *chunk, uint32_t *count);

// Fetches the files in list order with admin command code into the
// directory open on dir_fd (file_open_dir). Each file is written to a
// temporary file there and renamed over its name only when it arrived
// whole, so a failed transfer leaves the previous copy. 0, or the first
// failure's code; later files are not fetched.
int ctrl_fetch_files(struct cli_minor_node *node, int dir_fd, const struct fetch_file_entry *files,
                     size_t count, uint16_t code);
// Whether every file of the list could be put in place in dir_fd
// (file_check_target): 0, or -1 with the line that names the first that
// could not.
int ctrl_fetch_check_names(int dir_fd, const struct fetch_file_entry *files, size_t count);

#endif

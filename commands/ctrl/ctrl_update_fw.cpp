// cx update fw file=x: proves a controller firmware image by its two
// digests, sends every selected target in 4 KiB chunks while the progress
// line runs, then asks for a cold activation; cx active fw: the activation
// alone.
#include <errno.h>
#include <openssl/evp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <memory>

#include "base/diag.h"
#include "base/fd.h"
#include "base/result.h"
#include "cli/cli_fmt.h"
#include "cli/cli_msg.h"
#include "cli/cli_param.h"
#include "cli/cli_progress.h"
#include "cli/cli_util.h"
#include "commands/cmd_node.h"
#include "commands/ctrl/ctrl_cmds.h"
#include "commands/ctrl/ctrl_fw_image.h"
#include "lib/lib_param.h"
#include "lib/lib_req.h"
#include "lib/lib_transport.h"
#include "vellumc/vellumc.h"

#define FW_PATH_SIZE 767

int ctrl_fw_image_digest(uint32_t algo, const void *data, size_t len, uint8_t *out, uint32_t *out_len) {
  if (data == nullptr || out == nullptr || out_len == nullptr) return RES_EINVAL;
  EVP_add_digest(EVP_sm3());
  const EVP_MD *md = nullptr;
  if (algo == FW_ALGO_SHA256) {
    md = EVP_sha256();
  } else if (algo == FW_ALGO_SM3) {
    md = EVP_sm3();
  } else {
    cli_msg("algo %u not support\n", algo);
    return RES_EINVAL;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  if (md == nullptr || EVP_Digest(data, len, digest, &n, md, nullptr) != 1 || n != FW_DIGEST_LEN) {
    diag(0, "[ERROR] digest of algo %u failed\n", algo);
    return RES_EINVAL;
  }
  memcpy_s(out, FW_DIGEST_LEN, digest, n);
  *out_len = n;
  return 0;
}

namespace {

struct free_deleter {
  void operator()(void *p) const { free(p); }
};
using byte_buf = std::unique_ptr<uint8_t[], free_deleter>;

void print_digest(const char *label, const uint8_t *digest, uint32_t len) {
  cli_msg("%s\n", label);
  for (uint32_t i = 0; i < len; i++) cli_msg("%02x", digest[i]);
  cli_msg("\n");
}

// Digest of data compared with the stored one; the computed digest printed
// under label on a mismatch. 0 or 263.
int check_digest(uint32_t algo, const uint8_t *data, size_t len, const uint8_t *stored, const char *label) {
  uint8_t digest[FW_DIGEST_LEN];
  uint32_t n = 0;
  if (ctrl_fw_image_digest(algo, data, len, digest, &n) != 0) return ST_INVALID_FIRMWARE_UPGRADE_FILE;
  if (memcmp(digest, stored, n) != 0) {
    print_digest(label, digest, n);
    return ST_INVALID_FIRMWARE_UPGRADE_FILE;
  }
  return 0;
}

// A verified image held in memory: every chunk is sent from this copy, so
// a file changed after the check never reaches the controller.
struct fw_image {
  byte_buf data;
  size_t size = 0;
  fw_img_header header{};
};

int load_image(const char *path, fw_image *img) {
  struct stat st;
  // An image is a regular file: a pipe or a device would have no size to check.
  fd_closer file{file_open_input(path, &st)};
  if (file.fd < 0) {
    diag(0, "Can not open file %s\n", path);
    return CLI_ERR_OPEN;
  }
  uint8_t *hdr = reinterpret_cast<uint8_t *>(&img->header);
  memset_s(hdr, FW_IMG_HEADER_LEN, 0, FW_IMG_HEADER_LEN);
  // Nothing past the size the file had at its open is ever read: a file
  // too short for the header fails before a read that could wait for more.
  if (st.st_size < static_cast<off_t>(FW_IMG_HEADER_LEN) ||
      file_read_fd_at(file.fd, hdr, 0, FW_IMG_HEADER_LEN) != 0) {
    diag(0, "Can not read file header!\n");
    return ST_INVALID_FIRMWARE_UPGRADE_FILE;
  }
  const uint32_t algo = img->header.algo;
  int ret = check_digest(algo, hdr, FW_IMG_HASHED_HEADER_LEN, img->header.header_digest, "header hash:");
  if (ret != 0) return ret;
  if (st.st_size < static_cast<off_t>(FW_IMG_MIN_SIZE) || st.st_size > static_cast<off_t>(FW_IMG_MAX_SIZE)) {
    diag(0, "Invalid file size %lld\n", static_cast<long long>(st.st_size));
    return ST_INVALID_FIRMWARE_UPGRADE_FILE;
  }
  if (img->header.target_num > FW_IMG_MAX_TARGETS) {
    diag(0, "Invalid target count %u\n", img->header.target_num);
    return ST_INVALID_FIRMWARE_UPGRADE_FILE;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  img->data.reset(static_cast<uint8_t *>(malloc(size)));
  if (img->data == nullptr) return ST_INVALID_FIRMWARE_UPGRADE_FILE;
  memcpy_s(img->data.get(), size, hdr, FW_IMG_HEADER_LEN);
  const size_t body = size - FW_IMG_HEADER_LEN;
  if (file_read_fd_at(file.fd, img->data.get() + FW_IMG_HEADER_LEN, FW_IMG_HEADER_LEN, body) != 0) {
    diag(0, "Can not read file body!\n");
    return ST_INVALID_FIRMWARE_UPGRADE_FILE;
  }
  ret = check_digest(algo, img->data.get() + FW_IMG_HEADER_LEN, body, img->header.body_digest, "target hash:");
  if (ret != 0) return ret;
  img->size = size;
  return 0;
}

// A type the 16-bit bitmap has no bit for is never selected.
bool target_selected(const fw_img_target &t, uint16_t bitmap) {
  return t.type < FW_TARGET_TYPE_LIMIT && ((bitmap >> t.type) & 1u) != 0;
}

uint32_t target_offset(const fw_img_target &t) { return static_cast<uint32_t>(t.offset); }

// Every selected target must lie inside the image before anything is sent:
// no part of an image goes to the controller when its table is malformed.
// 0, or -22 with the bytes of the selected targets in *total.
int check_targets(const fw_image &img, uint16_t bitmap, uint64_t *total) {
  *total = 0;
  for (uint32_t i = 0; i < img.header.target_num; i++) {
    const fw_img_target &t = img.header.targets[i];
    if (!target_selected(t, bitmap)) continue;
    const uint64_t end = static_cast<uint64_t>(target_offset(t)) + t.size;
    if (t.size == 0 || end > img.size) {
      diag(0, "Target %u (type %u, offset %u, size %u) lies outside the image of %zu bytes\n", i, t.type,
           target_offset(t), t.size, img.size);
      return RES_EINVAL;
    }
    *total += t.size;
  }
  return 0;
}

// Flags and length of chunk k of a target of size bytes.
void chunk_shape(uint32_t size, uint32_t k, uint8_t *flags, uint32_t *len) {
  if (size <= FW_CHUNK_LEN) {
    *flags = FW_CHUNK_ONLY;
    *len = size;
  } else if (k == 0) {
    *flags = FW_CHUNK_FIRST;
    *len = FW_CHUNK_LEN;
  } else if (static_cast<uint64_t>(k + 1) * FW_CHUNK_LEN < size) {
    *flags = FW_CHUNK_MIDDLE;
    *len = FW_CHUNK_LEN;
  } else {
    *flags = FW_CHUNK_LAST;
    *len = size % FW_CHUNK_LEN != 0 ? size % FW_CHUNK_LEN : FW_CHUNK_LEN;
  }
}

int update_fw_send_cmd(uint8_t card_id, const fw_chunk_param &cp, void *chunk) {
  lib_param req{};
  req.opcode = LIB_OPCODE_WRITE;
  req.card_id = card_id;
  req.subopcode = ADM_CMD_UPDATE_FW;
  req.data_len = static_cast<uint16_t>(cp.len);
  req.param_len = sizeof(cp);
  req.dma = chunk;
  req.timeout_ms = FW_CHUNK_TIMEOUT_MS;
  if (memcpy_s(req.param.bytes, sizeof(req.param.bytes), &cp, sizeof(cp)) != 0) return RES_EINVAL;
  return lib_send_adm_cmd(&req);
}

// Sends one target chunk by chunk; *sent counts the bytes for the progress.
int send_target(uint8_t card_id, const fw_image &img, const fw_img_target &t, uint16_t bitmap, uint64_t total,
                uint64_t *sent) {
  byte_buf chunk(static_cast<uint8_t *>(util_alloc_page_buf()));
  if (chunk == nullptr) return RES_ENXIO;
  const uint8_t *data = img.data.get() + target_offset(t);
  for (uint32_t k = 0;; k++) {
    memset_s(chunk.get(), FW_CHUNK_LEN, 0, FW_CHUNK_LEN);
    fw_chunk_param cp{};
    uint32_t len = 0;
    chunk_shape(t.size, k, &cp.flags, &len);
    if (memcpy_s(chunk.get(), FW_CHUNK_LEN, data + static_cast<size_t>(k) * FW_CHUNK_LEN, len) != 0)
      return RES_EINVAL;
    cp.index = static_cast<uint16_t>(k);
    cp.bitmap = bitmap;
    cp.type = static_cast<uint8_t>(t.type);
    cp.algo = static_cast<uint8_t>(img.header.algo);
    cp.target_size = t.size;
    cp.len = len;
    if (util_crc32(chunk.get(), len, &cp.crc) != 0) return RES_EINVAL;
    int ret = update_fw_send_cmd(card_id, cp, chunk.get());
    if (ret != 0) {
      diag(0, "Call update_fw_send_cmd failed. ret(%d)\n", ret);
      return ret;
    }
    *sent += len;
    ret = progress_set(static_cast<double>(*sent) / static_cast<double>(total));
    if (ret != 0) return ret;
    if ((cp.flags & FW_CHUNK_LAST) != 0) return 0;
  }
}

// The activation request of every target the map selects; its type byte
// (3) is 0, cold, unless set.
lib_param activation_request(void) {
  lib_param req{};
  req.opcode = LIB_OPCODE_NODATA;
  req.subopcode = ADM_CMD_ACTIVE_FW;
  req.param_len = 4;
  req.param.bytes[0] = FW_TARGET_BITMAP & 0xff;
  req.param.bytes[1] = FW_TARGET_BITMAP >> 8;
  return req;
}

int send_activation(uint8_t card_id, uint8_t type) {
  lib_param req = activation_request();
  req.card_id = card_id;
  req.param.bytes[3] = type;
  return lib_send_adm_cmd(&req);
}

}  // namespace

// One reading of the clock for the clamp and the line: with two, a clock
// that steps back between them would fail an upgrade that has finished.
void fw_done_line(time_t start, const char *text) {
  const time_t now = time(nullptr);
  fmt_done_duration_at(notice_stream(), now < start ? now : start, now, text);
}

int ctrl_update_fw_exec(cli_minor_node *node, cli_type_node *) {
  char path[FW_PATH_SIZE] = {};
  int ret = param_copy_value(node, "file", path, sizeof(path));
  if (ret != 0) return ret;
  if (access(path, R_OK) != 0) {
    // As perror would, with the user's name made printable.
    const int err = errno;
    fprintf(stderr, "%s: %s\n", fmt_shown_path(path).s, strerror(err));
    return CLI_ERR_OPEN;
  }
  const uint16_t bitmap = FW_TARGET_BITMAP;
  fw_image img;
  ret = load_image(path, &img);
  if (ret != 0) return ret;
  uint64_t total = 0;
  ret = check_targets(img, bitmap, &total);
  if (ret != 0) {
    diag(0, "Transport some target failed.\n");
    return ret;
  }
  const uint8_t card_id = static_cast<uint8_t>(cmd_path_id(node, CLI_TYPE_CTRL) & 0xff);
  ret = progress_start();
  if (ret != 0) return ret;
  uint64_t sent = 0;
  for (uint32_t i = 0; i < img.header.target_num && ret == 0; i++) {
    const fw_img_target &t = img.header.targets[i];
    if (target_selected(t, bitmap)) ret = send_target(card_id, img, t, bitmap, total, &sent);
  }
  if (ret == 0) ret = progress_set(1.0);
  progress_stop();
  if (ret != 0) {
    diag(0, "Transport some target failed.\n");
    return ret;
  }
  ret = send_activation(card_id, 0);
  if (ret != 0) {
    diag(1, "update fw success, but activation command fails to be sent, ret %d\n", ret);
    return ret;
  }
  const cli_root *root = cmd_root_of(node);
  fw_done_line(root != nullptr ? root->start_time : time(nullptr), "Update controller firmware ");
  return 0;
}

int ctrl_active_fw_exec(cli_minor_node *node, cli_type_node *) {
  if (node == nullptr) return CLI_ERR_NULL_INPUT;
  // The glue writes the type parameter at byte 3.
  lib_param req = activation_request();
  return cmd_send_req(node, &req, CMD_OBJ_CTRL);
}

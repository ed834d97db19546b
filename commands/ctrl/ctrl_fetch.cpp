#include "commands/ctrl/ctrl_fetch.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "base/diag.h"
#include "base/result.h"
#include "cli/cli_file.h"
#include "cli/cli_msg.h"
#include "cli/cli_util.h"
#include "commands/cmd_node.h"
#include "lib/lib_param.h"
#include "lib/lib_transport.h"
#include "vellumc/vellumc.h"

namespace {

struct free_deleter {
  void operator()(void *p) const { free(p); }
};

// 0, or -1 with the line that names a file the rename could not put in place.
int check_name(int dir_fd, const char *name) {
  const int why = file_check_target(dir_fd, name, nullptr);
  if (why == 0) return 0;
  file_refuse_target(name, why);
  return RES_FAIL;
}

// The file being fetched: an unnamed temporary file in the run's
// directory (named beside its target where the file system has none),
// named and renamed into place only once it arrived whole.
class fetch_target {
 public:
  ~fetch_target() {
    if (fd_ >= 0) close(fd_);
    if (tmp_[0] != '\0') unlinkat(dir_fd_, tmp_, 0);
  }
  // 0, or -1 when the temporary file cannot be made or could never be
  // renamed over the name: found now, before anything is asked for.
  int open(int dir_fd, const char *name) {
    dir_fd_ = dir_fd;
    name_ = name;
    if (check_name(dir_fd, name) != 0) return RES_FAIL;
    fd_ = file_make_temp_at(dir_fd, name, tmp_, sizeof(tmp_));
    return fd_ >= 0 ? 0 : RES_FAIL;
  }
  int append(const uint8_t *data, uint32_t len) { return file_append_fd(fd_, data, len); }
  // The whole file, into place.
  int commit() {
    int r = fsync(fd_) != 0 ? CLI_ERR_OS : 0;
    if (r == 0) r = file_name_temp(dir_fd_, fd_, name_, tmp_, sizeof(tmp_));
    if (close(fd_) != 0) r = CLI_ERR_OS;
    fd_ = -1;
    if (r != 0) return r;
    r = file_commit_temp(dir_fd_, tmp_, name_);
    tmp_[0] = '\0';
    return r;
  }

 private:
  int fd_ = -1;
  int dir_fd_ = -1;
  const char *name_ = nullptr;
  char tmp_[FILE_TMP_NAME_SIZE] = {0};
};

int send_fetch(struct cli_minor_node *node, uint16_t code, const fetch_req_param &p, void *buf,
               uint16_t len) {
  struct lib_param req{};
  req.opcode = LIB_OPCODE_READ;
  req.card_id = static_cast<uint8_t>(cmd_path_id(node, CLI_TYPE_CTRL) & 0xff);
  req.subopcode = code;
  req.param_len = FETCH_REQ_PARAM_LEN;
  memcpy_s(req.param.bytes, sizeof(req.param.bytes), &p, sizeof(p));
  req.data_len = len;
  req.dma = buf;
  return lib_send_adm_cmd(&req);
}

int fetch_one(struct cli_minor_node *node, int dir_fd, const fetch_file_entry &f, uint16_t code) {
  fetch_target target;
  int r = target.open(dir_fd, f.name);
  if (r != 0) return r;
  std::unique_ptr<uint8_t, free_deleter> buf(
      static_cast<uint8_t *>(calloc(1, FETCH_CHUNK_MAX + FETCH_REPLY_HEAD)));
  if (buf == nullptr) return CLI_ERR_OS;
  fetch_reply *rep = reinterpret_cast<fetch_reply *>(buf.get());
  fetch_req_param p = {f.file_id, FETCH_SIZE_QUERY, 0, 0, 0};
  r = send_fetch(node, code, p, buf.get(), FETCH_REPLY_HEAD);
  if (r != 0) return r;
  const uint32_t total = rep->total;
  uint32_t chunk = 0;
  uint32_t count = 0;
  r = ctrl_fetch_plan(total, rep->max_payload, &chunk, &count);
  if (r != 0) return r;
  for (uint32_t k = 0; k < count; k++) {
    bool last = k + 1 == count;
    uint32_t want = last && total % chunk != 0 ? total % chunk : chunk;
    p = {f.file_id, last ? FETCH_LAST : FETCH_MIDDLE, static_cast<uint16_t>(k), k * chunk, want};
    memset_s(buf.get(), FETCH_REPLY_HEAD, 0, FETCH_REPLY_HEAD);
    r = send_fetch(node, code, p, buf.get(), static_cast<uint16_t>(chunk + FETCH_REPLY_HEAD));
    if (r != 0) return r;
    // The plan is fixed by the first answer: a later one that moves the
    // total or the chunk size would shift or cut the file.
    uint32_t again_chunk = 0;
    uint32_t again_count = 0;
    if (rep->total != total || ctrl_fetch_plan(rep->total, rep->max_payload, &again_chunk, &again_count) != 0 ||
        again_chunk != chunk) {
      diag(0, "file size(%u) or pay load(%u) changed\n", rep->total, rep->max_payload);
      return CLI_ERR_OS;
    }
    // Exactly what was asked: a short chunk would shift every later one.
    if (rep->data_len != want) {
      diag(0, "datalen(%u) error, src_len(%u)\n", rep->data_len, want);
      return CLI_ERR_OS;
    }
    uint32_t crc = 0;
    if (util_crc32(rep->data, rep->data_len, &crc) != 0 || crc != rep->crc) {
      diag(0, "crc32 check failed!");
      return CLI_ERR_OS;
    }
    if (target.append(rep->data, rep->data_len) != 0) {
      diag(0, "data write failed");
      return CLI_ERR_OS;
    }
  }
  return target.commit();
}

}  // namespace

int ctrl_fetch_plan(uint32_t total, uint32_t max_payload, uint32_t *chunk, uint32_t *count) {
  if (max_payload == 0) {
    diag(0, "max pay load=0");
    return CLI_ERR_OS;
  }
  *chunk = max_payload < FETCH_CHUNK_MAX ? max_payload : FETCH_CHUNK_MAX;
  uint64_t n = (static_cast<uint64_t>(total) + *chunk - 1) / *chunk;
  if (n > FETCH_CHUNKS_MAX) {
    diag(0, "file size(%u) needs %llu chunks\n", total, static_cast<unsigned long long>(n));
    return CLI_ERR_OS;
  }
  *count = static_cast<uint32_t>(n);
  return 0;
}

int ctrl_fetch_files(struct cli_minor_node *node, int dir_fd, const struct fetch_file_entry *files,
                     size_t count, uint16_t code) {
  if (node == nullptr || dir_fd < 0 || files == nullptr) return CLI_ERR_OS;
  for (size_t i = 0; i < count; i++) {
    int r = fetch_one(node, dir_fd, files[i], code);
    if (r != 0) {
      diag(0, "file:%s get failed.\n", files[i].name);
      return r;
    }
    cli_msg("file:%s get finish.\n", files[i].name);
  }
  return 0;
}

int ctrl_fetch_check_names(int dir_fd, const struct fetch_file_entry *files, size_t count) {
  if (dir_fd < 0 || files == nullptr) return CLI_ERR_OS;
  for (size_t i = 0; i < count; i++) {
    if (check_name(dir_fd, files[i].name) != 0) return RES_FAIL;
  }
  return 0;
}

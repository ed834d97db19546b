// cx:ex:sx passthru scsi: one raw SCSI command to a drive, its data read
// into (appended to) a host file, written from one, or none; the sense area
// printed when it fails.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "base/diag.h"
#include "base/fd.h"
#include "base/result.h"
#include "cli/cli_file.h"
#include "cli/cli_msg.h"
#include "cli/cli_param.h"
#include "cli/cli_util.h"
#include "commands/cmd_node.h"
#include "commands/cmd_table.h"
#include "commands/pd/pd_cmds.h"
#include "lib/lib_param.h"
#include "lib/lib_transport.h"
#include "vellumc/vellumc.h"

namespace {

constexpr uint32_t PT_SENSE_LEN = 96;
constexpr size_t PT_BUF_LEN = 256 * 1024;
constexpr size_t PT_NAME_SIZE = 767;
constexpr size_t PT_WORD_SIZE = 256;

struct free_deleter {
  void operator()(void *p) const { free(p); }
};
using data_buf = std::unique_ptr<uint8_t[], free_deleter>;

// The text of a row, its default when not given; NULL without either.
const char *row_value(cli_minor_node *node, const char *name) {
  cli_param *row = param_find(name, node->params, node->param_num);
  if (row == nullptr) return nullptr;
  return row->value != nullptr ? row->value : row->default_value;
}

// A lower-cased copy of a row's text into buf: 0, -65540 without one,
// -65558 when it does not fit.
int lower_copy(cli_minor_node *node, const char *name, char *buf, size_t size) {
  const char *text = row_value(node, name);
  if (text == nullptr) return CLI_ERR_PARAM_MISSING;
  if (strnlen(text, size) >= size) return CLI_ERR_TOO_LONG;
  if (strcpy_s(buf, size, text) != 0) return CLI_ERR_OS;
  util_str_tolower(buf);
  return 0;
}

// On the notice stream: in JSON mode standard output stays one document.
void print_sense(const uint8_t *sense) {
  cli_msg("Sense Date Len %u\n", PT_SENSE_LEN);
  cli_msg("Sense[ 0-%d]: ", 31);
  for (uint32_t i = 0; i < PT_SENSE_LEN; i++) {
    if (i == 32 || i == 64) cli_msg("\nSense[%u-%u]: ", i, i + 31);
    cli_msg("%.2x ", sense[i]);
  }
  cli_msg("\n");
}

struct pt_request {
  lib_param req{};
  scsi_cmd_param sp{};
  uint8_t sense[PT_SENSE_LEN] = {};
};

int send_passthru(pt_request *pt, uint8_t opcode, void *data, uint16_t len) {
  pt->req.opcode = opcode;
  pt->req.subopcode = ADM_CMD_SCSI_PASSTHRU;
  pt->req.param_len = LIB_SCSI_PARAM_LEN;
  pt->req.param.ext = reinterpret_cast<uint8_t *>(&pt->sp);
  pt->req.dma = data;
  pt->req.data_len = len;
  return lib_send_adm_cmd(&pt->req);
}

// The file a read appends to, opened before anything is sent, so that a
// path that cannot take the data costs no command and loses no data. Its
// directory is checked as every output's and the file is opened in it
// without following a link. A file this run made goes again unless the
// read ends in success: a failure leaves no new file, and an existing file
// gets the returned bytes whole or nothing.
class read_output {
 public:
  explicit read_output(const char *path) : path_(path) {
    fd_ = file_open_append(path, &dir_.fd, &created_);
    if (fd_ >= 0 && fstat(fd_, &st_) != 0) discard();
  }
  ~read_output() { discard(); }
  read_output(const read_output &) = delete;
  read_output &operator=(const read_output &) = delete;

  bool is_open() const { return fd_ >= 0; }
  // Appends the bytes and closes: 0 or -65555.
  int keep(const void *data, size_t len) {
    struct stat before;
    const bool sized = fstat(fd_, &before) == 0;
    int ret = sized ? file_append_fd(fd_, data, len) : CLI_ERR_OS;
    // What a short write appended is cut away again: a retry must not
    // append after a fragment.
    if (ret != 0 && sized && created_ == 0 && ftruncate(fd_, before.st_size) != 0) {
      diag(0, "truncate file [%s] fail!\n", path_);
    }
    if (close(fd_) != 0 && ret == 0) ret = CLI_ERR_OS;
    fd_ = -1;
    if (ret != 0) {
      diag(0, "write data to file [%s] fail!\n", path_);
      discard();
      return ret;
    }
    created_ = 0;
    return 0;
  }

 private:
  // Removed only while the name still is the file this run made.
  void discard() {
    if (created_ != 0 && dir_.fd >= 0) {
      const char *name = file_name_part(path_);
      struct stat now;
      if (fstatat(dir_.fd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st_.st_dev &&
          now.st_ino == st_.st_ino) {
        unlinkat(dir_.fd, name, 0);
      }
    }
    created_ = 0;
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  const char *path_;
  fd_closer dir_{-1};
  int fd_ = -1;
  int created_ = 0;
  struct stat st_ {};
};

// A read: only the bytes the drive returned are appended, and only once the
// command succeeded.
int do_read(pt_request *pt, const char *name, uint16_t data_len) {
  read_output out(name);
  if (!out.is_open()) return CLI_ERR_OPEN;
  data_buf buf(static_cast<uint8_t *>(calloc(1, PT_BUF_LEN)));
  if (buf == nullptr) return CLI_ERR_OS;
  int ret = send_passthru(pt, LIB_OPCODE_READ, buf.get(), data_len);
  if (ret != 0) return ret;
  uint32_t resid = lib_last_din_resid();
  size_t got = resid < data_len ? data_len - resid : 0;
  return out.keep(buf.get(), got);
}

// A write: the first data_len bytes of a regular file, read through the
// one descriptor that was checked.
int do_write(pt_request *pt, const char *name, uint16_t data_len) {
  struct stat st;
  fd_closer in{file_open_input(name, &st)};
  if (in.fd < 0) {
    diag(0, in.fd == FILE_INPUT_NOT_REGULAR ? "%s is not a regular file\n" : "Can not open file %s\n", name);
    return CLI_ERR_OPEN;
  }
  data_buf buf(static_cast<uint8_t *>(calloc(1, PT_BUF_LEN)));
  if (buf == nullptr) return CLI_ERR_OS;
  if (st.st_size < static_cast<off_t>(data_len)) {
    diag(0, "The file is shorter than data_len %u.\n", data_len);
    return CLI_ERR_FILE_TOO_SMALL;
  }
  if (file_read_fd_at(in.fd, buf.get(), 0, data_len) != 0) return CLI_ERR_OS;
  return send_passthru(pt, LIB_OPCODE_WRITE, buf.get(), data_len);
}

}  // namespace

int pd_passthru_scsi_exec(cli_minor_node *node, cli_type_node *) {
  if (node == nullptr) return CLI_ERR_NULL_INPUT;
  auto pt = std::make_unique<pt_request>();
  const char *text = row_value(node, "cdblen");
  uint8_t cdb_len = 0;
  int ret = text != nullptr ? param_parse_num(text, static_cast<uint32_t>(strlen(text)), PARAM_NUM_U8, &cdb_len)
                            : CLI_ERR_PARAM_MISSING;
  if (ret != 0) return node->ret = ret;
  if (cdb_len != 6 && cdb_len != 10 && cdb_len != 12 && cdb_len != 16 && cdb_len != 32) {
    diag(1, "Cmd param cdb_len invalid, current support %u, %u, %u, %u, %u\n", 6, 10, 12, 16, 32);
    return node->ret = CLI_ERR_PARAM_MISMATCH;
  }
  text = row_value(node, "data_len");
  uint16_t data_len = 0;
  ret = text != nullptr ? param_parse_num(text, static_cast<uint32_t>(strlen(text)), PARAM_NUM_U16, &data_len)
                        : CLI_ERR_PARAM_MISSING;
  if (ret != 0) return node->ret = ret;
  char name[PT_NAME_SIZE] = {};
  text = row_value(node, "file");
  if (text == nullptr || strnlen(text, PT_NAME_SIZE) >= PT_NAME_SIZE) {
    diag(1, "The file name length is too long!\n");
    return node->ret = CLI_ERR_TOO_LONG;
  }
  if (strcpy_s(name, sizeof(name), text) != 0) return node->ret = CLI_ERR_OS;
  const bool has_file = strcmp(name, CMD_IMPLICIT_ROW) != 0;
  char cdb[PT_WORD_SIZE] = {};
  ret = lower_copy(node, "cdb", cdb, sizeof(cdb));
  if (ret == 0 && util_parse_hex_bytes(cdb, pt->sp.cdb, cdb_len) != 0) ret = CLI_ERR_PARAM_MISMATCH;
  if (ret != 0) {
    diag(1, "Handle param cdb fail.\n");
    return node->ret = ret == CLI_ERR_TOO_LONG ? CLI_ERR_PARAM_MISMATCH : ret;
  }
  char type[PT_WORD_SIZE] = {};
  ret = lower_copy(node, "type", type, sizeof(type));
  if (ret != 0 || (strcmp(type, "read") != 0 && strcmp(type, "write") != 0 && strcmp(type, "set") != 0)) {
    diag(1, "Cdb type error, input type is %s.\n", type);
    return node->ret = CLI_ERR_PARAM_MISMATCH;
  }
  pt->sp.enc_id = cmd_path_id(node, CLI_TYPE_ENCL);
  pt->sp.slot_id = cmd_path_id(node, CLI_TYPE_SLOT);
  pt->sp.cdb_len = cdb_len;
  pt->sp.sense_len = PT_SENSE_LEN;
  pt->sp.sense = pt->sense;
  pt->req.card_id = static_cast<uint8_t>(cmd_path_id(node, CLI_TYPE_CTRL) & 0xff);
  if (strcmp(type, "set") == 0) {
    ret = send_passthru(pt.get(), LIB_OPCODE_NODATA, nullptr, 0);
  } else if (!has_file) {
    diag(1, "Param file_name is required to %s data.\n", type);
    ret = CLI_ERR_PARAM_MISSING;
  } else if (data_len == 0) {
    diag(1, "Param data_len is forgotten or is 0.\n");
    ret = CLI_ERR_PARAM_MISMATCH;
  } else {
    ret = strcmp(type, "read") == 0 ? do_read(pt.get(), name, data_len) : do_write(pt.get(), name, data_len);
  }
  if (ret != 0) print_sense(pt->sense);
  return node->ret = ret;
}

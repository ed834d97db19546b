// cx get dump, cx get log, cx get nandlog: the controller's files fetched into
// the directory of path= and decoded there.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "base/diag.h"
#include "base/fd.h"
#include "base/result.h"
#include "cli/cli_file.h"
#include "cli/cli_out.h"
#include "cli/cli_param.h"
#include "cli/cli_util.h"
#include "commands/ctrl/ctrl_cmds.h"
#include "commands/ctrl/ctrl_fetch.h"
#include "decode/dump_file.h"
#include "decode/lastword.h"
#include "decode/log_common.h"
#include "decode/log_file.h"
#include "decode/log_run.h"
#include "decode/nandlog.h"
#include "vellumc/vellumc.h"

namespace {

// The two dump tables differ only in the number ahead of the name. type= picks which table
// ctrl_fetch_files is given, while the decoder always reads dump.bin.
const fetch_file_entry DUMP_FLASH_FILES[] = {{0, "dump.bin"}};
const fetch_file_entry DUMP_RAM_FILES[] = {{1, "dump.bin"}};
// Of these five files, only lastword.bin and imu.bin are handed to a decoder by name.
const fetch_file_entry LOG_FILES[] = {
    {0, "ap.bin"}, {1, "imu.bin"}, {2, "ap_index.gz"}, {3, "imu_index.gz"}, {4, "lastword.bin"}};
// The nandlog fetch reuses the index entries of LOG_FILES, with the same numbers, and fetches them
// with ADM_CMD_GET_LOG. Only nandlog.bin goes out with ADM_CMD_GET_NAND_LOG.
const fetch_file_entry NAND_INDEX_FILES[] = {{2, "ap_index.gz"}, {3, "imu_index.gz"}};
const fetch_file_entry NAND_FILES[] = {{2, "nandlog.bin"}};

// Takes the length from the array type, so the count passed alongside a table cannot drift from
// it. A pointer does not compile here.
template <size_t N>
constexpr size_t count_of(const fetch_file_entry (&)[N]) {
  return N;
}

// "<dir>/<name>" into a 767-byte text: 0 or -65555.
int dir_name(char *out, size_t size, const char *dir, const char *name) {
  // sprintf_s gives a negative count when the joined path cannot be written into size bytes, and
  // that becomes CLI_ERR_OS.
  return sprintf_s(out, size, "%s/%s", dir, name) < 0 ? CLI_ERR_OS : 0;
}

// The decoders of a download read what was fetched and write their texts
// through the one descriptor of the checked directory, never by its name.
int run_in_dir(log_run *run, const fd_closer &dir) {
  // Each side of the run gets its own duplicate, so in_dir and out_dir can be closed apart from
  // each other and from dir_fd. With close-on-exec set, the duplicates do not pass into a started
  // program.
  run->in_dir.fd = fcntl(dir.fd, F_DUPFD_CLOEXEC, 0);
  run->out_dir.fd = fcntl(dir.fd, F_DUPFD_CLOEXEC, 0);
  // The run is usable only if both duplicates succeeded; otherwise the result is CLI_ERR_OS.
  return run->in_dir.fd >= 0 && run->out_dir.fd >= 0 ? 0 : CLI_ERR_OS;
}

}  // namespace

int ctrl_get_dump_exec(struct cli_minor_node *node, struct cli_type_node *) {
  char *dir = nullptr;
  fd_closer dir_fd{-1};
  // Fills dir with the directory text and dir_fd with its open descriptor; fd_closer owns that
  // descriptor from here on.
  int r = file_get_path_param(&dir, node, &dir_fd.fd);
  if (r != 0) return r;
  cli_param *type = param_find("type", node->params, node->param_num);
  // When type= is omitted, param_apply_default fills in "flash". A missing row or a failed fill
  // ends the call before anything is fetched.
  if (type == nullptr || param_apply_default(type) != 0) return CLI_ERR_OS;
  // Only a typed value needs lowercasing, since the default is already lowercase; for example
  // type=RAM becomes "ram".
  if (type->given == 1) util_str_tolower(type->value);
  bool ram = strcmp(type->value, "ram") == 0;
  // A value other than flash or ram is refused before any request goes to the controller.
  if (!ram && strcmp(type->value, "flash") != 0) return CLI_ERR_PARAM_MISMATCH;
  // The count is 1 because each dump table has a single entry.
  r = ctrl_fetch_files(node, dir_fd.fd, ram ? DUMP_RAM_FILES : DUMP_FLASH_FILES, 1, ADM_CMD_GET_DUMP);
  if (r != 0) return r;
  char in[FETCH_PATH_SIZE];
  char out[FETCH_PATH_SIZE];
  if (dir_name(in, sizeof(in), dir, "dump.bin") != 0 || dir_name(out, sizeof(out), dir, "file.txt") != 0) {
    return CLI_ERR_OS;
  }
  log_run run;
  r = run_in_dir(&run, dir_fd);
  // The decoder runs only when both descriptors were duplicated, and one diag line reports either
  // failure.
  if (r == 0) r = dump_parse_file(&run, in, "", out);
  if (r != 0) diag(0, "parse dump file failed!, ret(%d)\n", r);
  return r;
}

int ctrl_get_log_exec(struct cli_minor_node *node, struct cli_type_node *) {
  char *dir = nullptr;
  fd_closer dir_fd{-1};
  int r = file_get_path_param(&dir, node, &dir_fd.fd);
  if (r != 0) return r;
  // All five files are fetched before any decoding starts, so a failed fetch leaves nothing
  // half-decoded.
  r = ctrl_fetch_files(node, dir_fd.fd, LOG_FILES, count_of(LOG_FILES), ADM_CMD_GET_LOG);
  if (r != 0) return r;
  char lastword[FETCH_PATH_SIZE];
  char imu[FETCH_PATH_SIZE];
  char out[FETCH_PATH_SIZE];
  if (dir_name(lastword, sizeof(lastword), dir, "lastword.bin") != 0 ||
      dir_name(imu, sizeof(imu), dir, "imu.bin") != 0 || dir_name(out, sizeof(out), dir, "log.txt") != 0) {
    return CLI_ERR_OS;
  }
  log_run run;
  r = run_in_dir(&run, dir_fd);
  if (r != 0) return r;
  // log_print_rule is called ahead of each decoder, one call per section.
  log_print_rule();
  // The lastword file is decoded first. If it fails, the function returns before the ap/imu log is
  // read.
  r = lastword_parse_file(&run, lastword, "", out);
  if (r != 0) {
    diag(0, "parse lastword file failed!, ret(%d)\n", r);
    return r;
  }
  log_print_rule();
  // Writes into the same log.txt path as the lastword decoder above.
  r = log_parse_ap_imu_files(&run, imu, "", out);
  if (r != 0) diag(0, "parse log file failed!, ret(%d)\n", r);
  return r;
}

int ctrl_get_nandlog_exec(struct cli_minor_node *node, struct cli_type_node *type) {
  // The directory first: a path that cannot be used must not leave the
  // controller switched to another copy.
  char *dir = nullptr;
  fd_closer dir_fd{-1};
  int r = file_get_path_param(&dir, node, &dir_fd.fd);
  if (r != 0) return r;
  // The row default "255" applies when id= is omitted; the existing note on the params table says
  // that value asks for every copy.
  cli_param *id_row = param_find("id", node->params, node->param_num);
  if (id_row == nullptr || param_apply_default(id_row) != 0) return CLI_ERR_OS;
  // Its three names too: one that cannot be put in place must cost neither
  // the switch nor the earlier index files.
  r = ctrl_fetch_check_names(dir_fd.fd, NAND_INDEX_FILES, count_of(NAND_INDEX_FILES));
  if (r == 0) r = ctrl_fetch_check_names(dir_fd.fd, NAND_FILES, count_of(NAND_FILES));
  if (r != 0) return r;
  // The row's own request goes out only after every check above has passed. From here on, a
  // failure leaves that request already sent.
  r = cmd_row_send(node, type);
  if (r != 0) return r;
  // The id text is parsed here, after the send, in base 10.
  uint64_t id = strtoull(id_row->value, nullptr, 10);
  r = ctrl_fetch_files(node, dir_fd.fd, NAND_INDEX_FILES, count_of(NAND_INDEX_FILES), ADM_CMD_GET_LOG);
  // nandlog.bin is fetched only if both index files arrived.
  if (r == 0) r = ctrl_fetch_files(node, dir_fd.fd, NAND_FILES, count_of(NAND_FILES), ADM_CMD_GET_NAND_LOG);
  if (r != 0) return r;
  char in[FETCH_PATH_SIZE];
  char out[FETCH_PATH_SIZE];
  if (dir_name(in, sizeof(in), dir, "nandlog.bin") != 0 || dir_name(out, sizeof(out), dir, "log.txt") != 0) {
    return CLI_ERR_OS;
  }
  log_run run;
  r = run_in_dir(&run, dir_fd);
  // Unlike the dump and log decoders, this one takes the copy id and no extra empty text.
  if (r == 0) r = nandlog_parse_file(&run, in, out, id);
  if (r != 0) diag(0, "parse nand log file failed!, ret(%d)\n", r);
  return r;
}

#include "decode/log_index.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>

#include "base/bytes.h"
#include "base/host.h"
#include "base/result.h"
#include "cli/cli_file.h"
#include "cli/cli_fmt.h"
#include "cli/cli_msg.h"
#include "cli/cli_out.h"
#include "cli/cli_util.h"
#include "decode/log_common.h"
#include "decode/log_item.h"
#include "decode/log_run.h"
#include "vellumc/vellumc.h"

namespace {

constexpr size_t GZ_PIECE = 1024;
const char AP_INDEX_NAME[] = "ap_index.gz";
const char IMU_INDEX_NAME[] = "imu_index.gz";

// Copies the uncompressed stream piece by piece; a read that gives nothing
// or fails ends it (a stream cut short keeps what was read). A stream that
// unpacks past LOG_INDEX_TEXT_MAX is refused before its text is written
// past the cap, and what was written is cut away again.
int gunzip_to(gzFile gz, FILE *out, const char *gz_name, const char *out_name) {
  char buf[GZ_PIECE];
  uint64_t total = 0;
  for (;;) {
    int n = gzread(gz, buf, sizeof(buf));
    if (n <= 0) return 0;
    total += static_cast<uint64_t>(n);
    if (total > LOG_INDEX_TEXT_MAX) {
      cli_msg("[error] index file(%s) unpacks to more than %u MiB, refused\n", fmt_shown_path(gz_name).s,
             static_cast<unsigned>(LOG_INDEX_TEXT_MAX >> 20));
      fflush(out);
      if (ftruncate(fileno(out), 0) != 0) diag(0, "write data failed,file(%s)!\n", out_name);
      return CLI_ERR_INDEX_FILE;
    }
    if (fwrite(buf, 1, static_cast<size_t>(n), out) != static_cast<size_t>(n) ||
        fflush(out) != 0) {
      diag(0, "write data failed,file(%s)!\n", out_name);
      return CLI_ERR_INDEX_FILE;
    }
  }
}

// A stream on a duplicate of fd, truncated and at its start.
FILE *reopen_fd(int fd) {
  if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) return nullptr;
  int dup_fd = dup(fd);
  if (dup_fd < 0) return nullptr;
  FILE *fp = fdopen(dup_fd, "wb");
  if (fp == nullptr) close(dup_fd);
  return fp;
}

void drop_temp(char *path, int *fd) {
  if (*fd >= 0) close(*fd);
  path[0] = '\0';
  *fd = -1;
}

// "/var/tmp" of the host, made when missing: 0 or the failure.
int make_tmp_dir(void) {
  char tmp_dir[LOG_TMP_PATH_SIZE];
  if (host_path(tmp_dir, sizeof(tmp_dir), "/var/tmp") != 0) return CLI_ERR_OS;
  int r = file_mkdir_p(tmp_dir);
  if (r != 0) diag(0, "create tmp dir(%s) failed\n", tmp_dir);
  return r;
}

// Reads a C integer constant (decimal, 0x hexadecimal, 0 octal) without
// sign: 0 with the value and the end, or -1 when no digit is there.
int read_number(const char *text, int base, unsigned long *value, const char **end) {
  if (*text == '-' || *text == '+' || *text == ' ' || *text == '\t') return -1;
  char *stop = nullptr;
  errno = 0;
  unsigned long v = strtoul(text, &stop, base);
  if (stop == text || errno != 0) return -1;
  *value = v;
  *end = stop;
  return 0;
}

}  // namespace

uint64_t log_index_version(const log_index_header *hdr) {
  uint64_t v = 0;
  for (int i = 3; i >= 0; i--) v = (v << 16) | hdr->index_ver[i];
  return v;
}

namespace {

// The header of the index file open on fd (negative: it could not be
// opened) and the gzip magic after it, each read only when the size the
// file had at its open holds it; path names it in the messages.
int read_index_header(int fd, uint64_t size, const char *path, log_index_header *hdr) {
  if (fd < 0) {
    cli_msg("[warning] open indexfile(%s) failed\n", fmt_shown_path(path).s);
    return CLI_ERR_OPEN;
  }
  if (size < sizeof(*hdr) || log_read_fd_at(fd, hdr, 0, sizeof(*hdr)) != 0) {
    cli_msg("[error] read indexfile(%s) index header failed\n", fmt_shown_path(path).s);
    return CLI_ERR_INDEX_FILE;
  }
  uint8_t magic[2];
  if (size < sizeof(*hdr) + sizeof(magic) || log_read_fd_at(fd, magic, sizeof(*hdr), sizeof(magic)) != 0) {
    cli_msg("[error] read gzfile(%s) header failed\n", fmt_shown_path(path).s);
    return CLI_ERR_INDEX_FILE;
  }
  unsigned value = bytes_le16(magic);
  if (value != LOG_GZIP_MAGIC) {
    cli_msg("[warning] read gzfile(%s) header(0x%x) checkfailed\n", fmt_shown_path(path).s, value);
    return CLI_ERR_INDEX_FILE;
  }
  return 0;
}

// The size of a file opened with its status in st: 0 when it was not.
uint64_t opened_size(int fd, const struct stat &st) { return fd >= 0 ? static_cast<uint64_t>(st.st_size) : 0; }

// An unnamed file under /var/tmp that holds the gzip stream to unpack: its
// descriptor, or -1.
int make_stage(char *path, size_t size) {
  return make_tmp_dir() != 0 ? -1 : file_make_unnamed_temp("/var/tmp/tmp_gz_XXXXXX", path, size);
}

// The len bytes at offset of in_fd written into the empty stage_fd, which
// is then at its start: 0, or -1 when a read or a write fails.
int stage_range(int in_fd, uint64_t offset, uint64_t len, int stage_fd) {
  constexpr size_t kPiece = 64 * 1024;
  std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[kPiece]);
  if (buf == nullptr) return -1;
  for (uint64_t done = 0; done < len;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(kPiece, len - done));
    if (log_read_fd_at(in_fd, buf.get(), offset + done, n) != 0 || file_append_fd(stage_fd, buf.get(), n) != 0)
      return -1;
    done += n;
  }
  return lseek(stage_fd, 0, SEEK_SET) == 0 ? 0 : -1;
}

// The gzip stream staged at the start of stage_fd unpacked into out, which
// it closes (NULL: the output could not be opened).
int gunzip_staged(int stage_fd, FILE *out, const char *gz_name, const char *stage_name, const char *out_name) {
  int gz_fd = dup(stage_fd);
  gzFile gz = gz_fd >= 0 ? gzdopen(gz_fd, "r") : nullptr;
  int r = 0;
  if (gz == nullptr) {
    if (gz_fd >= 0) close(gz_fd);
    diag(0, "[warning] open gz_file(%s) failed!\n", stage_name);
    r = CLI_ERR_INDEX_FILE;
  } else if (out == nullptr) {
    diag(0, "open dst_file(%s) failed!\n", out_name);
    r = CLI_ERR_OPEN;
  } else {
    r = gunzip_to(gz, out, gz_name, out_name);
  }
  if (gz != nullptr) gzclose(gz);
  if (out != nullptr && fclose(out) != 0 && r == 0) r = CLI_ERR_INDEX_FILE;
  return r;
}

}  // namespace

int log_read_index_header(const struct log_run *run, const char *path, log_index_header *hdr) {
  struct stat st;
  fd_closer fd{log_run_open_input(run, path, &st)};
  return read_index_header(fd.fd, opened_size(fd.fd, st), path, hdr);
}

int log_gunzip_file(const char *gz_path, const char *out_path) {
  // Unpacked from a copy of what the file held when it was opened: zlib
  // reads its descriptor to the end, however far that is.
  struct stat st;
  fd_closer in{log_open_input(gz_path, &st)};
  char stage_path[LOG_TMP_PATH_SIZE];
  fd_closer stage{in.fd >= 0 ? make_stage(stage_path, sizeof(stage_path)) : -1};
  if (stage.fd < 0 || stage_range(in.fd, 0, opened_size(in.fd, st), stage.fd) != 0) {
    diag(0, "[warning] open gz_file(%s) failed!\n", gz_path);
    return CLI_ERR_INDEX_FILE;
  }
  FILE *out = nullptr;
  if (file_create_stream(out_path, &out) != 0) out = nullptr;
  return gunzip_staged(stage.fd, out, gz_path, gz_path, out_path);
}

int log_unpack_index_fd(const struct log_run *run, const char *index_path, int out_fd) {
  char stage_path[LOG_TMP_PATH_SIZE];
  fd_closer stage{make_stage(stage_path, sizeof(stage_path))};
  if (stage.fd < 0) {
    diag(0, "create tmp gz file failed");
    return CLI_ERR_OS;
  }
  // Header, size and body all from one descriptor of the index file, read
  // no further than the size it had at the open.
  struct stat st;
  fd_closer in{log_run_open_input(run, index_path, &st)};
  const uint64_t size = opened_size(in.fd, st);
  log_index_header hdr;
  int r = read_index_header(in.fd, size, index_path, &hdr);
  if (r == 0 && (size <= LOG_INDEX_HEADER_SIZE || size - LOG_INDEX_HEADER_SIZE > LOG_INDEX_BODY_MAX)) {
    diag(0, "index file size(%llu) error\n", static_cast<unsigned long long>(size));
    r = CLI_ERR_INDEX_FILE;
  }
  if (r == 0 && stage_range(in.fd, LOG_INDEX_HEADER_SIZE, size - LOG_INDEX_HEADER_SIZE, stage.fd) != 0) {
    r = CLI_ERR_INDEX_FILE;
  }
  if (r == 0) {
    r = gunzip_staged(stage.fd, reopen_fd(out_fd), index_path, stage_path, "index text");
    if (r != 0) diag(0, "uncompress file(%s) failed\n", index_path);
  }
  return r;
}

int log_unpack_index_file(const char *index_path, const char *out_path) {
  FILE *out = nullptr;
  if (file_create_stream(out_path, &out) != 0) {
    diag(0, "open dst_file(%s) failed!\n", out_path);
    return CLI_ERR_OPEN;
  }
  int r = log_unpack_index_fd(nullptr, index_path, fileno(out));
  if (fclose(out) != 0 && r == 0) r = CLI_ERR_INDEX_FILE;
  return r;
}

int log_prepare_index_files(struct log_run *run, const char *index_path) {
  if (run == nullptr || index_path == nullptr) return CLI_ERR_OPEN;
  // The texts are made anew: maps read from the old ones are dropped with them.
  log_remove_index_files(run);
  int r = make_tmp_dir();
  if (r != 0) return r;
  run->ap_index_tmp_fd = file_make_unnamed_temp("/var/tmp/ap_index_XXXXXX", run->ap_index_tmp_path,
                                           sizeof(run->ap_index_tmp_path));
  if (run->ap_index_tmp_fd < 0) {
    run->ap_index_tmp_path[0] = '\0';
    diag(0, "create tmp ap index file failed");
    return CLI_ERR_OS;
  }
  run->imu_index_tmp_fd = file_make_unnamed_temp("/var/tmp/imu_index_XXXXXX", run->imu_index_tmp_path,
                                            sizeof(run->imu_index_tmp_path));
  if (run->imu_index_tmp_fd < 0) {
    run->imu_index_tmp_path[0] = '\0';
    diag(0, "create tmp imu index file failed");
    return CLI_ERR_OS;
  }
  const char *name = file_name_part(index_path);
  bool is_imu = strstr(name, IMU_INDEX_NAME) != nullptr;
  if (!is_imu && strstr(name, AP_INDEX_NAME) == nullptr) return CLI_ERR_OPEN;
  char other[FILE_OUT_NAME_SIZE];
  r = util_replace_str(index_path, other, sizeof(other), is_imu ? IMU_INDEX_NAME : AP_INDEX_NAME,
                       is_imu ? AP_INDEX_NAME : IMU_INDEX_NAME);
  if (r != 0) return r;
  r = log_unpack_index_fd(run, index_path, is_imu ? run->imu_index_tmp_fd : run->ap_index_tmp_fd);
  if (r != 0) return r;
  return log_unpack_index_fd(run, other, is_imu ? run->ap_index_tmp_fd : run->imu_index_tmp_fd);
}

int nandlog_prepare_index_files(struct log_run *run, const char *nandlog_path, uint8_t versions[32]) {
  char ap_path[FILE_OUT_NAME_SIZE];
  char imu_path[FILE_OUT_NAME_SIZE];
  int r = util_replace_str(nandlog_path, ap_path, sizeof(ap_path), "nandlog.bin", AP_INDEX_NAME);
  if (r == 0) r = util_replace_str(nandlog_path, imu_path, sizeof(imu_path), "nandlog.bin",
                                   IMU_INDEX_NAME);
  if (r != 0) return r;
  log_index_header hdr;
  r = log_read_index_header(run, ap_path, &hdr);
  if (r != 0) return r;
  memcpy_s(versions, 32, &hdr, sizeof(hdr));
  r = log_read_index_header(run, imu_path, &hdr);
  if (r != 0) return r;
  memcpy_s(versions + 16, 16, &hdr, sizeof(hdr));
  return log_prepare_index_files(run, ap_path);
}

void log_remove_index_files(struct log_run *run) {
  if (run == nullptr) return;
  log_index_map_forget(run);
  drop_temp(run->ap_index_tmp_path, &run->ap_index_tmp_fd);
  drop_temp(run->imu_index_tmp_path, &run->imu_index_tmp_fd);
}

int log_parse_index_line(const char *line, uint16_t *file_id, uint16_t *line_num) {
  const char *colon = strchr(line, ':');
  if (colon == nullptr || colon[1] == '\0') {
    diag(0, "find : failed");
    return CLI_ERR_INDEX_FILE;
  }
  unsigned long id = 0;
  const char *end = nullptr;
  if (read_number(colon + 1, 16, &id, &end) != 0 || id > 0xFFFF || *end != ':') {
    diag(0, "find file_id failed");
    return CLI_ERR_INDEX_FILE;
  }
  unsigned long num = 0;
  if (read_number(end + 1, 0, &num, &end) != 0 || num > 0xFFFF || *end != ':') {
    diag(0, "find line_num failed");
    return CLI_ERR_INDEX_FILE;
  }
  *file_id = static_cast<uint16_t>(id);
  *line_num = static_cast<uint16_t>(num);
  return 0;
}

int log_parse_oper_num(const char *line, uint16_t *oper_num) {
  const char *comma = line[0] != '\0' ? strchr(line + 1, ',') : nullptr;
  if (comma != nullptr) comma = strchr(comma + 1, ',');
  if (comma == nullptr) {
    diag(0, "oper find , failed");
    return CLI_ERR_INDEX_FILE;
  }
  // The constant starts after the blank that follows the comma.
  if (comma[1] == '\0' || comma[2] == '\0') {
    diag(0, "index str(%s) too short\n", line);
    return CLI_ERR_INDEX_FILE;
  }
  unsigned long num = 0;
  const char *end = nullptr;
  if (read_number(comma + 2, 0, &num, &end) != 0 || num > 0xFFFF ||
      (*end != 'U' && *end != 'L' && *end != ',')) {
    diag(0, "find oper_line_num failed");
    return CLI_ERR_INDEX_FILE;
  }
  *oper_num = static_cast<uint16_t>(num);
  return 0;
}

int log_index_message(const char *line, const char **start, size_t *len) {
  const char *first = line[0] != '\0' ? strchr(line + 1, '"') : nullptr;
  const char *last = strrchr(line, '"');
  if (first == nullptr || last == nullptr || last <= first + 1) return RES_EINVAL;
  *start = first + 1;
  *len = static_cast<size_t>(last - first - 1);
  return 0;
}

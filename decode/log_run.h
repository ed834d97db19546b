// The state of one decoding run. The command that decodes (show log, get
// dump, get log, get nandlog) makes one for the length of its run and hands
// it down to every reader it calls, which keep nothing of a run elsewhere.
#ifndef CORVEX_DECODE_LOG_RUN_H
#define CORVEX_DECODE_LOG_RUN_H

#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "base/fd.h"
#include "cli/cli_file.h"
#include "decode/log_file.h"
#include "decode/log_index.h"
#include "decode/log_item.h"

struct log_index_map;

#define LOG_RUN_INDEX_MAPS 2  // the AP and the IMU index text

struct log_run {
  log_run();
  // Removes the temporary index texts a reader left.
  ~log_run();
  log_run(const log_run &) = delete;
  log_run &operator=(const log_run &) = delete;

  // How items are printed: set by the readers before each area.
  int log_print_mode = LOG_MODE_NORMAL;
  uint64_t g_index_ver = 0;  // the version of the index in use; 0 when unset
  // Items over the whole run: read, all zero or all 0xFF, written.
  uint32_t log_total_num = 0;
  uint32_t log_no_parse_num = 0;
  uint32_t log_success_num = 0;
  // The zone of every decoded date: sign 0, the host's local time, unless
  // show log was given one.
  struct input_time_zone time_zone = {0, 0, 0, 0};

  // The AP and IMU pairs decoded, each by its path up to "ap.bin" or
  // "imu.bin": the second file of a pair is then recognised as done, while a
  // pair of another prefix (another controller's files in one directory) is
  // still decoded.
  std::vector<std::string> pairs_done;
  struct out_file_slot log_out_files[LOG_OUT_NUM] = {{nullptr, "flash", {0}}, {nullptr, "ram", {0}}};
  uint64_t log_last_flash_cnt = UINT64_MAX;  // all ones until the first valid AP key log copy

  // The outputs of the other readers, each open for one call.
  struct out_file_slot dump_out_files[3] = {
      {nullptr, "regdump", {0}}, {nullptr, "sdsdump", {0}}, {nullptr, "datadump", {0}}};
  struct out_file_slot lastword_out_files[1] = {{nullptr, "lastword", {0}}};
  struct out_file_slot nandlog_out_files[1] = {{nullptr, "nand", {0}}};

  // The directories of the run, opened once and checked (file_open_dir);
  // -1 when not open. An input named by a path is opened relative to
  // in_dir by its file name, never through a link, when in_dir is open
  // (the download commands' directory), else by its path. Every output is
  // made in out_dir, opened at the first output when not given.
  fd_closer in_dir{-1};
  fd_closer out_dir{-1};
  // Outputs of the run that could not be made or written: their count and
  // the latest code.
  unsigned output_failures = 0;
  int output_failure = 0;

  // The temporary index texts and their descriptors, kept open while they
  // are used; empty paths and -1 when not made. The names are removed as
  // soon as the files are made: the paths only tell the texts apart.
  char ap_index_tmp_path[LOG_TMP_PATH_SIZE] = "";
  char imu_index_tmp_path[LOG_TMP_PATH_SIZE] = "";
  int ap_index_tmp_fd = -1;
  int imu_index_tmp_fd = -1;
  // The index texts read into maps, and the slot the next one takes.
  std::unique_ptr<log_index_map> index_maps[LOG_RUN_INDEX_MAPS];
  size_t next_map = 0;
};

// The directory of the run's outputs, opened and checked as the directory
// of out_path at the first call: the descriptor, or the failure.
int log_run_out_dir(struct log_run *run, const char *out_path);
// file_open_outputs and file_close_all in the run's output directory; a
// failure is counted in the run.
int log_run_open_outputs(struct log_run *run, const char *prefix, const char *outer_prefix,
                         const char *out_path, struct out_file_slot *slots, size_t count);
int log_run_close_outputs(struct log_run *run, struct out_file_slot *slots, size_t count);
// Counts an output of the run that could not be written (r not 0).
void log_run_output_failed(struct log_run *run, int r);
// An input of a reader opened as the run says (log_open_input's results),
// with its status in *st when st is given.
int log_run_open_input(const struct log_run *run, const char *path, struct stat *st = nullptr);

#endif

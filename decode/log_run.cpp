/*
 * Ties a run's outputs and inputs to its directories. The output directory is opened once and kept
 * in the run, outputs are opened and closed in it, and every failed open or close is counted in
 * the run, so a caller can compare the count before and after its work.
 */
#include "decode/log_run.h"

#include <fcntl.h>

#include "base/result.h"
#include "decode/log_common.h"

void log_run_output_failed(struct log_run *run, int r) {
  if (run == nullptr || r == 0) return;
  run->output_failures++;
  run->output_failure = r;
}

int log_run_out_dir(struct log_run *run, const char *out_path) {
  if (run == nullptr || out_path == nullptr) return CLI_ERR_OS;
  if (run->out_dir.fd < 0) {
    int fd = -1;
    int r = file_open_dir_of(out_path, &fd);
    if (r != 0) return r;
    run->out_dir.fd = fd;
  }
  // Later calls return the kept descriptor without looking at out_path, so every output of the run
  // lands in the first directory opened.
  return run->out_dir.fd;
}

int log_run_open_outputs(struct log_run *run, const char *prefix, const char *outer_prefix,
                         const char *out_path, struct out_file_slot *slots, size_t count) {
  int dir = log_run_out_dir(run, out_path);
  int r = dir < 0 ? dir : file_open_outputs(dir, prefix, outer_prefix, out_path, slots, count);
  log_run_output_failed(run, r);
  return r;
}

int log_run_close_outputs(struct log_run *run, struct out_file_slot *slots, size_t count) {
  int r = file_close_all(slots, count);
  log_run_output_failed(run, r);
  return r;
}

int log_run_open_input(const struct log_run *run, const char *path, struct stat *st) {
  // With no input directory the path is opened as given; with one, only its file name part is
  // opened there, without following a link.
  if (run == nullptr || run->in_dir.fd < 0 || path == nullptr) return file_open_input(path, st);
  return file_open_input_at(run->in_dir.fd, file_name_part(path), O_NOFOLLOW, st);
}

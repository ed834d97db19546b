/*
 * Scans one directory and hands each known log file to its reader: log_parse_dir matches entry
 * names against the parser table by substring, and nandlog_parse_dir looks for the single entry
 * named nandlog.bin. dir_closer closes the directory on every return. Both functions only ever set
 * *found to 1, so the caller must clear it first.
 */
#include "decode/log_dir.h"

#include <dirent.h>
#include <stdio.h>
#include <string.h>

#include "base/diag.h"
#include "base/result.h"
#include "cli/cli_msg.h"
#include "cli/cli_file.h"
#include "cli/cli_fmt.h"
#include "cli/cli_out.h"
#include "decode/dump_file.h"
#include "decode/lastword.h"
#include "decode/log_common.h"
#include "decode/log_file.h"
#include "decode/nandlog.h"
#include "vellumc/vellumc.h"

// ap.bin and imu.bin share one reader, which decodes both files of a pair together and returns 0
// for the second one met.
const struct log_file_parser log_file_parsers[LOG_FILE_PARSER_NUM] = {
    {"lastword.bin", lastword_parse_file},
    {"dump.bin", dump_parse_file},
    {"ap.bin", log_parse_ap_imu_files},
    {"imu.bin", log_parse_ap_imu_files},
};

namespace {

// "%s/%s" of at most 767 characters, with its terminator.
constexpr size_t PATH_SIZE = 768;

struct dir_closer {
  DIR *d;
  ~dir_closer() {
    if (d != nullptr) closedir(d);
  }
};

// Returns the first table entry, in table order, whose name part occurs anywhere in name, or NULL
// when none does.
const log_file_parser *parser_of(const char *name) {
  for (const log_file_parser &p : log_file_parsers) {
    if (strstr(name, p.name_part) != nullptr) return &p;
  }
  return nullptr;
}

}  // namespace

int log_parse_dir(struct log_run *run, const char *dir, const char *out_path, int *found) {
  if (run == nullptr || dir == nullptr || out_path == nullptr || found == nullptr) return CLI_ERR_OS;
  dir_closer d{opendir(dir)};
  if (d.d == nullptr) {
    diag(0, "open src_path(%s) failed!\n", dir);
    return CLI_ERR_OPEN;
  }
  int first_failure = 0;
  while (struct dirent *e = readdir(d.d)) {
    // Skips ., .. and hidden entries.
    if (e->d_name[0] == '.') continue;
    const log_file_parser *p = parser_of(e->d_name);
    if (p == nullptr) continue;
    *found = 1;
    char prefix[FILE_BASE_SIZE + 1] = {0};
    char path[PATH_SIZE];
    int r = file_get_prefix(p->name_part, e->d_name, prefix, sizeof(prefix));
    // A path that does not fit PATH_SIZE counts as a failed entry, like a reader's failure.
    if (r == 0 && sprintf_s(path, sizeof(path), "%s/%s", dir, e->d_name) < 0) r = CLI_ERR_OS;
    if (r == 0) {
      log_print_rule();
      r = p->parse(run, path, prefix, out_path);
    }
    // CLI_ERR_TOO_LONG ends the scan at once, and later entries are not tried.
    if (r == CLI_ERR_TOO_LONG) return r;
    if (r != 0) {
      cli_msg("[warning] parse file(%s) failed\n", fmt_shown_path(e->d_name).s);
      // The scan goes on, but the command must not end as a success.
      if (first_failure == 0) first_failure = r;
    }
  }
  return first_failure;
}

int nandlog_parse_dir(struct log_run *run, const char *dir, const char *out_path, int *found) {
  if (run == nullptr || dir == nullptr || out_path == nullptr || found == nullptr) return CLI_ERR_OS;
  char path[PATH_SIZE];
  if (sprintf_s(path, sizeof(path), "%s/nandlog.bin", dir) < 0) return CLI_ERR_OS;
  dir_closer d{opendir(dir)};
  if (d.d == nullptr) return CLI_ERR_OPEN;
  while (struct dirent *e = readdir(d.d)) {
    // Exact match only: a prefixed copy such as node1_nandlog.bin is not decoded here.
    if (strcmp(e->d_name, "nandlog.bin") != 0) continue;
    log_print_rule();
    *found = 1;
    int r = nandlog_parse_file(run, path, out_path, NANDLOG_ALL_COPIES);
    if (r != 0) cli_msg("[warning] parse file(%s) failed\n", fmt_shown_path(e->d_name).s);
    return r;
  }
  return 0;
}

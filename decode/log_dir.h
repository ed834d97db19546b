// A directory of files fetched from one or more controllers (their names may
// carry a prefix such as node1_), each known file handed to its reader; the
// host's show log command.
#ifndef CORVEX_DECODE_LOG_DIR_H
#define CORVEX_DECODE_LOG_DIR_H

#include <stddef.h>

struct log_run;

// A reader of one kind of file: (run, input path, prefix, output path).
typedef int (*log_file_parser_fn)(struct log_run *run, const char *path, const char *prefix,
                                  const char *out_path);

struct log_file_parser {
  const char *name_part;
  log_file_parser_fn parse;
};

#define LOG_FILE_PARSER_NUM 4
extern const struct log_file_parser log_file_parsers[LOG_FILE_PARSER_NUM];

// Decodes every entry whose name holds a known name part, with the text
// before it as prefix. Every entry is tried; *found is set when one matched.
// 0; -65544 when the directory cannot be opened; -65558 (the scan ends);
// otherwise the first entry's failure, after all the others were decoded.
int log_parse_dir(struct log_run *run, const char *dir, const char *out_path, int *found);
// Decodes the entry named exactly nandlog.bin, every copy. 0 also when there
// is none; -65555 path too long; -65544 directory not opened; the reader's
// failure.
int nandlog_parse_dir(struct log_run *run, const char *dir, const char *out_path, int *found);

#endif

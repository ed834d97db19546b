// Operation log: a begin and a result line per run in
// /opt/corvexcli/operation_logs/operations.log, rotated above 4 MiB.
#ifndef CORVEX_CLI_LOG_H
#define CORVEX_CLI_LOG_H

#include <stddef.h>

#define OPLOG_ROTATE_SIZE 4194304LL
#define OPLOG_LINE_SIZE 2048

// Prepares directories, file and rotation. 0, or the failure (ignored by main).
int oplog_init(void);
// Appends one entry; a text of 2 or more characters ending in a newline gets
// the date and process id in front.
void oplog_write(const char *text);
// Writes the begin line. 0; -65537 without words; -65539 when the words do
// not fit the line.
int oplog_begin(int argc, char **argv);
// Writes the result line of the run (nothing when no begin line was made).
void oplog_end(int result);
// Copies text with its control characters (below 0x20, and 0x7f) written as
// \n, \r, \t or \xHH, so that logged words cannot make a line of their own.
// 0, or -1 when it does not fit size.
int oplog_escape(const char *text, char *out, size_t size);
// User and host of the login on standard input's terminal; both stay as the
// caller prepared them when that cannot be told.
void util_get_login_info(char *user, size_t user_size, char *host, size_t host_size);

#endif

// Message index files of the controller logs (ap_index.gz, imu_index.gz): a
// 16-byte header with the index version, then a gzip stream of text lines
// "name:fileid:line:...\"format\"...". The readers unpack both files into
// temporary texts under /var/tmp and look log items up in them.
#ifndef CORVEX_DECODE_LOG_INDEX_H
#define CORVEX_DECODE_LOG_INDEX_H

#include <stddef.h>
#include <stdint.h>

struct log_run;

#define LOG_INDEX_HEADER_SIZE 16
#define LOG_INDEX_BODY_MAX 0x7FFF0u  // compressed body after the header
#define LOG_INDEX_TEXT_MAX (64ull << 20)  // unpacked text; a larger one is refused
#define LOG_INDEX_LINE_SIZE 1024     // read buffer of one index line
#define LOG_INDEX_NAME_MAX 127       // characters of the name field used
#define LOG_GZIP_MAGIC 0x8B1Fu
// A host root may stand before "/var/tmp": room beyond the 64 bytes of the
// plain path.
#define LOG_TMP_PATH_SIZE 256

struct log_index_header {
  uint16_t index_ver[4];  // a.b.c.d
  uint8_t rsvd[8];
};
static_assert(sizeof(log_index_header) == LOG_INDEX_HEADER_SIZE);

// The version as the one 64-bit value compared with a log area's mgmt_ver.
uint64_t log_index_version(const log_index_header *hdr);

// Reads the header and checks the gzip magic after it, the file opened as
// the run says (log_run_open_input; by its path without a run). 0; -65544
// when the file cannot be opened or is not a regular file; -65552 for a
// short file or a wrong magic.
int log_read_index_header(const struct log_run *run, const char *path, log_index_header *hdr);
// Unpacks a gzip file, as far as the size it had when it was opened, into
// out_path (created 0640). A stream cut short yields what could be read.
// 0; -65552 when the gzip file cannot be opened (or staged under /var/tmp)
// or is not a regular file, a write fails, or the text would pass
// LOG_INDEX_TEXT_MAX (refused with a message, the output left empty);
// -65544 when the output cannot be created.
int log_gunzip_file(const char *gz_path, const char *out_path);
// Checks an index file (opened as log_read_index_header does) and unpacks
// its body into the file open on out_fd (truncated first). 0; -65555 no
// staging file; -65544 the index file not opened or not a regular file;
// -65552 bad header or body, or a text that would pass LOG_INDEX_TEXT_MAX.
int log_unpack_index_fd(const struct log_run *run, const char *index_path, int out_fd);
// The same into a file created at out_path.
int log_unpack_index_file(const char *index_path, const char *out_path);
// Makes both temporary texts of the run and unpacks the given index file
// and its sibling (ap_index.gz <-> imu_index.gz in the same name) into
// them. Their names are removed at once, so that a killed run leaves
// nothing in /var/tmp; they are read through their descriptors. The first
// failure; the caller removes the texts in every case.
int log_prepare_index_files(struct log_run *run, const char *index_path);
// Forms ap_index.gz and imu_index.gz beside nandlog.bin, reads their headers
// into versions[0..15] and [16..31], then prepares both texts.
int nandlog_prepare_index_files(struct log_run *run, const char *nandlog_path, uint8_t versions[32]);
// Closes and forgets both temporary texts of the run and the maps read
// from them.
void log_remove_index_files(struct log_run *run);

// "name:fileid:line:" of one index line: 0 with the hexadecimal file id and
// the line number, or -65552.
int log_parse_index_line(const char *line, uint16_t *file_id, uint16_t *line_num);
// Operation number of an OPER_LOG line (the constant after its second
// comma): 0, or -65552.
int log_parse_oper_num(const char *line, uint16_t *oper_num);
// The message of an index line: the text between the first double quote (at
// position 1 or later) and the last one. 0 with its start and length, or -22
// when there is none or it is empty.
int log_index_message(const char *line, const char **start, size_t *len);

#endif

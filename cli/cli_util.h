// Host utilities shared by the core, the command handlers and the decoders,
// and the process-wide diagnostic level.
#ifndef CORVEX_CLI_UTIL_H
#define CORVEX_CLI_UTIL_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>

// Diagnostic level: internal messages print only above a threshold
// (>0 errors, >1 rejected input, >2 information, >4 request dumps).
// Starts at 0; no command changes it.
int32_t util_get_debug_level(void);
void util_set_debug_level(int32_t level);

// Lower-cases ASCII letters in place; NULL is ignored.
void util_str_tolower(char *text);

// 0 and the size in *size; -22 for a NULL argument; -1 when stat fails.
int file_get_size(const char *path, uint64_t *size);
// 0 when the path exists, -2 otherwise.
int file_exists(const char *path);
// Creates one directory with mode 0700: 0 or -1.
int file_mkdir(const char *path);
// file_open_input for a path that names something other than a regular file.
#define FILE_INPUT_NOT_REGULAR (-2)

// Opens a file the run reads from a user-given path. The open never blocks
// (signals are ignored, so a FIFO in the file's place would hold the run for
// ever) and the descriptor is kept only when it is a regular file; the
// caller then reads everything through it, so a file renamed over the path
// later is never read. The descriptor, open for blocking reads, with its
// status in *st when st is given; -1 when the path cannot be opened;
// FILE_INPUT_NOT_REGULAR (nothing stays open).
int file_open_input(const char *path, struct stat *st = nullptr);
// The same for name relative to dir_fd, with extra open flags; with
// O_NOFOLLOW a link at the name is FILE_INPUT_NOT_REGULAR.
int file_open_input_at(int dir_fd, const char *name, int extra_flags, struct stat *st = nullptr);
// Exactly len bytes at offset of fd into buf, without moving the file
// position: 0, or -22 for a NULL buffer or when the file ends first or a
// read fails.
int file_read_fd_at(int fd, void *buf, uint64_t offset, size_t len);
// Reads up to len bytes at offset of fd into buf, stopping early only at
// the file's end or a failed read: the number read (0 for a NULL buffer).
size_t file_read_fd_upto(int fd, void *buf, uint64_t offset, size_t len);
// Reads exactly len bytes at offset into buf (which holds at least len).
// 0; -22 for a NULL argument, offset or len of 0xFFFFFFFF, or a range that
// passes the size the file had when it was opened (nothing is read then);
// -65544 when the file cannot be opened or is not a regular file.
int file_read_at(const char *path, void *buf, uint32_t offset, uint32_t len);
// Size of an open stream, keeping its position; 0 for NULL or on failure.
uint64_t file_stream_size(FILE *fp);
// A read-only stream on fd, a descriptor of file_open_input, which it takes
// over, that ends at size: the size the file had when it was opened. It
// reads through pread and never asks for a byte at or past size, so a file
// that grows, or one whose reads wait for data it never counted (such as
// /proc/kmsg), ends there; seeking works and SEEK_END is at size. The
// stream has no descriptor of its own: fileno gives -1. NULL when no stream
// can be had (fd is then closed).
FILE *file_bounded_stream(int fd, uint64_t size);

// 4096 zeroed bytes aligned to the page size, or NULL. Free with free().
void *util_alloc_page_buf(void);
#define UTIL_PAGE_BUF_SIZE 4096

// Ignores SIGINT, SIGTERM, SIGHUP and SIGTSTP, and SIGPIPE and SIGXFSZ:
// a closed output pipe or a file-size limit makes the write fail instead
// of ending the run half-way.
void util_ignore_signals(void);

// 0 when all len characters are digits; -22 for NULL or len 0; -1 otherwise.
int util_is_decimal(const char *text, uint32_t len);
// 0 for an optional '-' and at least one digit filling len; nonzero otherwise.
int util_is_signed_decimal(const char *text, uint32_t len);
// "0x" (any case) and 0 to 16 hexadecimal digits, exactly len characters:
// 0; -65541 malformed; -65558 over 16 digits; -65545 16 digits above
// "ffffffffffffffff"; -65555 NULL text.
int util_check_hex_str(const char *text, uint32_t len);

// Splits text at any character of delims into slots of width bytes each
// (slot i starts at i * width). Returns the token count (0 when none), or
// -22 (bad arguments, a leading, trailing or doubled first delimiter, a
// token that does not fit its slot, more tokens than slots) or -12.
// A failure is always negative.
int util_split_str(const char *text, const char *delims, char *slots,
                   int slot_count, int width);

// Parses a comma-separated list of one- or two-digit hexadecimal bytes into
// bytes[0..capacity). Either every token carries "0x" ("0X") or none does.
// 0 on success (the count in *count when given); -22 for any token that is
// empty, malformed or has more than two digits, or beyond the capacity.
int util_parse_hex_bytes(const char *text, uint8_t *bytes, uint32_t capacity,
                         uint32_t *count = nullptr);

// Bit (bit % 32) of value: 0 or 1.
int util_test_bit(uint32_t value, uint32_t bit);
// Stores 2 on a little-endian host.
void util_host_byte_order(uint8_t *order);
#define UTIL_LITTLE_ENDIAN 2

// CRC-32, MSB first, polynomial 0x04C11DB7, initial 0, no final inversion.
// 0 and the CRC in *crc; -22 for NULL data, a NULL out or a length of 0.
int util_crc32(const void *data, uint32_t len, uint32_t *crc);

#endif

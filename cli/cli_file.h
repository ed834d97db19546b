// Output files of the download commands and the decoders: directory paths,
// output names built from a user path, a prefix and a kind word, creating,
// listing and closing them, whole-buffer writes and sibling paths.
// Files are created with mode 0640 and never through a symbolic link.
#ifndef CORVEX_CLI_FILE_H
#define CORVEX_CLI_FILE_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

struct cli_minor_node;

#define FILE_DIR_SIZE 512        // directory part, with its terminator
#define FILE_BASE_SIZE 255       // file-name part and extension
#define FILE_OUT_NAME_SIZE 768   // full output name
#define FILE_PARAM_PATH_MAX 511  // directory of file_mkdir_p and "path="
#define FILE_OUTPUT_MODE 0640

// One output file of a decoder; kind is preset, the rest is filled by
// file_open_outputs and cleared by file_close_all.
struct out_file_slot {
  FILE *fp;
  const char *kind;  // "regdump", "flash", ...: placed after "-" in the name
  char file_name[FILE_OUT_NAME_SIZE];
};

// Directory (up to and including the last "/", which must exist) and name.
// 0; -65544 when the directory does not exist; -65555 when a part does not fit.
int file_split_path(const char *path, char *dir, size_t dir_size, char *name, size_t name_size);
// out = directory + prefix + name + "-" + kind + extension of user_path,
// where the extension is the text from the last "." of the name unless that
// name's only "." is its first character. 0, split errors, -65558 too long.
int file_make_name(const char *prefix, const char *kind, const char *user_path, char *out,
                   size_t out_size);
// Puts prefix right before the file name of path (in place, size bytes).
int file_prefix_name(const char *prefix, char *path, size_t size);

// Creates or truncates path for writing: mode 0640 set through the
// descriptor, a symbolic link or a file that is not regular refused.
// 0 with the stream in *fp, else -65544.
int file_create_stream(const char *path, FILE **fp);
// Opens every slot as outer_prefix + prefix + name + "-" + kind + extension
// in the directory of user_path, warning when a file is overwritten. 0, or
// the first failure (slots opened so far stay open for file_close_all).
int file_open_outputs(const char *prefix, const char *outer_prefix, const char *user_path,
                      struct out_file_slot *slots, size_t count);
void file_list_outputs(const struct out_file_slot *slots, size_t count);
// Closes every open slot: 0, or -5 when a close lost data.
int file_close_all(struct out_file_slot *slots, size_t count);

// Creates every missing directory of path with mode 0750 whatever the
// umask. 0 when the whole path is a directory; -1 when a part is not a
// directory or cannot be made; the copy's code for a path over 511.
int file_mkdir_p(const char *path);
// Writes data as the whole file (mode 0640): 0; -65544 when it cannot be
// created; -65555 for a NULL path or data, a length of 0 or a failed write.
int file_write_all(const char *path, const void *data, size_t len);
// Opens path for appending, created (mode 0640) when missing; a symbolic
// link, a file that is not regular or one with another hard link is
// refused. The descriptor, or -1; *created is 1 when this call made it.
int file_open_append(const char *path, int *created);
// Writes all of data at the descriptor's position: 0, or -65555 for a NULL
// buffer or a failed write. The descriptor stays open.
int file_append_fd(int fd, const void *data, size_t len);
// The same into a descriptor the caller opened (a temporary file): it is
// truncated and written from its start, and stays open.
int file_write_fd(int fd, const void *data, size_t len);
// Creates a unique temporary file from a host-path template ending in
// "XXXXXX" (for example "/var/tmp/tmp_gz_XXXXXX"), through host_path. The
// descriptor, or -65555; the name it was given in path_out.
int file_make_temp(const char *abs_template, char *path_out, size_t size);

// dst = src with the first occurrence of search in its file-name part and
// everything after it replaced by repl. -1 when search is not in the file
// name; the bounded routine's code when a step does not fit.
int util_replace_str(const char *src, char *dst, size_t size, const char *search,
                     const char *repl);
// The text of name before the first occurrence of match into out (at most
// size - 1 characters): 0 or the copy's code; -1 for a NULL out, a size of 0
// or no occurrence.
int file_get_prefix(const char *match, const char *name, char *out, size_t size);
// The "path" parameter of a download command, created as a directory: 0 with
// the text in *value (also on a later failure); -65558 over 511 characters;
// -65544 when the directory cannot be made; -65555 without the parameter.
int file_get_path_param(char **value, struct cli_minor_node *node);

#endif

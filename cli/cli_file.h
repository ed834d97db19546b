// Output files of the download commands and the decoders: directory paths,
// output names built from a user path, a prefix and a kind word, creating,
// listing and closing them, whole-buffer writes and sibling paths.
// A directory the run writes into is opened once and checked on its
// descriptor: nobody but root and the run's user may be able to change it.
// Every output is made anew as an unnamed temporary file in its directory,
// with mode 0640, named and renamed over the name when it is closed:
// whatever was planted at the name is replaced, never written through, and
// a killed run leaves no partial file at the name (only a hidden named
// temporary where the file system has no unnamed files).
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
#define FILE_DIR_MODE 0750
// A temporary output: its directory part and ".<name>.XXXXXX".
#define FILE_TMP_NAME_SIZE (FILE_OUT_NAME_SIZE + 16)

// One output file of a decoder; kind is preset, the rest is filled by
// file_open_outputs and cleared by file_close_all.
struct out_file_slot {
  FILE *fp;
  const char *kind;  // "regdump", "flash", ...: placed after "-" in the name
  char file_name[FILE_OUT_NAME_SIZE];
  // While open: the directory (not owned) and the temporary file's name in
  // it, renamed over the name on closing (empty while it is unnamed).
  int dir_fd = -1;
  char tmp_name[FILE_TMP_NAME_SIZE] = "";
  // Set by a writer that goes past the stream to its descriptor when a
  // write fell short: the text is then not put in place.
  int write_failed = 0;
};

// Directory (up to and including the last "/", which must exist) and name.
// 0; -65544 when the directory does not exist; -65555 when a part does not fit.
int file_split_path(const char *path, char *dir, size_t dir_size, char *name, size_t name_size);
// out = directory + prefix + name + "-" + kind + extension of user_path,
// where the extension is the text from the last "." of the name unless that
// name's only "." is its first character. 0, split errors, -65558 too long.
int file_make_name(const char *prefix, const char *kind, const char *user_path, char *out,
                   size_t out_size);
// The file-name part of path: after its last "/", or all of it.
const char *file_name_part(const char *path);
// Puts prefix right before the file name of path (in place, size bytes).
int file_prefix_name(const char *prefix, char *path, size_t size);

// Whether a file renamed into dir_fd as name would take the name (with
// AT_FDCWD, name is a path): 0 when nothing is there or what is there can
// be replaced, *exists telling which; else why not, as an errno value:
// EISDIR a directory, EBUSY a mount point, EPERM an immutable or
// append-only file or directory or another user's file in a sticky
// directory, ENAMETOOLONG a name too long, or why it could not be looked up.
int file_check_target(int dir_fd, const char *name, int *exists);
// Prints "The file(%s) cannot be put in place: %s." with why's text: -65544.
int file_refuse_target(const char *shown, int why);

// Creates or truncates path for writing: mode 0640 set through the
// descriptor, a symbolic link or a file that is not regular refused.
// 0 with the stream in *fp, else -65544.
int file_create_stream(const char *path, FILE **fp);
// Opens every slot as outer_prefix + prefix + name + "-" + kind + extension
// in the directory of user_path, warning when a file is overwritten. dir_fd
// is that directory, opened by file_open_dir (AT_FDCWD: the names are
// taken as they are). Each slot is a new temporary file until it is closed.
// Every name is made and checked before the first file is: a name that
// the rename at the close could not replace (file_check_target) is
// refused with a line (-65544), a derived name too long for its name part
// too (-65555). 0, or the first failure, and then no slot is open and no
// file was made or replaced.
int file_open_outputs(int dir_fd, const char *prefix, const char *outer_prefix, const char *user_path,
                      struct out_file_slot *slots, size_t count);
void file_list_outputs(const struct out_file_slot *slots, size_t count);
// Closes every open slot and renames it over its name when its text was
// written whole: 0, or -65555 when a write, flush, close or rename of a
// slot failed. A text that was not written whole is not put in place (the
// earlier file stays; one line names it).
int file_close_all(struct out_file_slot *slots, size_t count);
// Closes every open slot and removes its temporary file: nothing is put
// in place. For a run that fails before anything was decoded.
void file_discard_all(struct out_file_slot *slots, size_t count);

// Opens the directory path for the files of a run and checks it on the
// descriptor: owned by root or the effective user, and not writable by
// group or others unless sticky. A link on the way is followed only when
// root or the effective user owns it, it has no second name and it sits in
// such a directory. With create,
// missing directories are made with mode 0750 whatever the umask, each in
// a directory that passes the same check. 0 with the descriptor in *fd;
// -65544, with one line that names the directory and says why, when it is
// refused, missing ("input dir(%s) is not exist" without create), cannot
// be made ("mkdir(%s)  error") or cannot be opened (the system's reason);
// -65558 for a path over 511 characters.
int file_open_dir(const char *path, int create, int *fd);
// The directory part of path (up to its last "/"; "." without one)
// opened by file_open_dir without creating it.
int file_open_dir_of(const char *path, int *fd);
// Creates every missing directory of path with mode 0750 whatever the
// umask. 0 when the whole path is a directory; -1 when a part is not a
// directory or cannot be made; the copy's code for a path over 511.
int file_mkdir_p(const char *path);
// A new temporary file (mode 0640) beside name in dir_fd: unnamed
// (O_TMPFILE, tmp empty) so that a killed run leaves nothing, or, where
// the file system has no unnamed files, named ".<name>.XXXXXX" (with
// name's directory part when dir_fd is AT_FDCWD) into tmp. The descriptor,
// or -1.
int file_make_temp_at(int dir_fd, const char *name, char *tmp, size_t size);
// Gives the whole temporary file open on fd a fresh temporary name beside
// name (into tmp) when it has none yet: 0, or -65555.
int file_name_temp(int dir_fd, int fd, const char *name, char *tmp, size_t size);
// Renames the named temporary tmp over name in dir_fd: 0, or -65555 (tmp
// is then removed).
int file_commit_temp(int dir_fd, const char *tmp, const char *name);
// Writes data as the whole file (mode 0640), made anew and renamed into
// place: 0; -65544 when it cannot be created; -65555 for a NULL path or
// data, a length of 0 or a failed write.
int file_write_all(const char *path, const void *data, size_t len);
// Opens path for appending, in its directory opened and checked by
// file_open_dir (into *dir_fd, for the caller to close), without following
// a link; made with mode 0640 when missing (*created 1). An existing file
// that is not regular, has a second name or belongs to anyone but root and
// the effective user is refused. The descriptor, or -65544 with a line that
// says why.
int file_open_append(const char *path, int *dir_fd, int *created);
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
// The same with the name removed as soon as the file is made, so that a
// killed run leaves nothing behind; path_out keeps the name it had.
int file_make_unnamed_temp(const char *abs_template, char *path_out, size_t size);

// dst = src with the first occurrence of search in its file-name part and
// everything after it replaced by repl. -1 when search is not in the file
// name; the bounded routine's code when a step does not fit.
int util_replace_str(const char *src, char *dst, size_t size, const char *search,
                     const char *repl);
// The text of name before the first occurrence of match into out (at most
// size - 1 characters): 0 or the copy's code; -1 for a NULL out, a size of 0
// or no occurrence.
int file_get_prefix(const char *match, const char *name, char *out, size_t size);
// The "path" parameter of a download command, created as a directory and
// opened by file_open_dir: 0 with the text in *value (also on a later
// failure) and the descriptor in *dir_fd; -65558 over 511 characters;
// -65544 when the directory is refused or cannot be made; -65555 without
// the parameter.
int file_get_path_param(char **value, struct cli_minor_node *node, int *dir_fd);

#endif

#include "cli/cli_file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/fd.h"
#include "base/host.h"
#include "cli/cli_fmt.h"
#include "cli/cli_msg.h"
#include "cli/cli_param.h"
#include "cli/cli_types.h"
#include "cli/cli_util.h"
#include "vellumc/vellumc.h"

namespace {

constexpr mode_t DIR_MODE = FILE_DIR_MODE;
constexpr int LINKS_MAX = 40;       // as the kernel's own walk
constexpr size_t WALK_MAX = 4096;   // the path still to walk, links spliced in
constexpr int TEMP_TRIES = 100;
static_assert(FMT_SHOWN_PATH_MAX + 1 >= FILE_TMP_NAME_SIZE, "an output name is shown whole");

const char *or_empty(const char *text) { return text != nullptr ? text : ""; }

// Creates or truncates a regular file for writing with exactly the output
// mode. O_NOFOLLOW: a planted link is refused, not followed; O_NONBLOCK: a
// planted FIFO cannot hang the open; truncated only after the check, so that
// a hard link to another file is refused before anything is cut. -1 on
// failure.
int open_output_fd(const char *path) {
  int fd = open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, FILE_OUTPUT_MODE);
  if (fd < 0) return -1;
  struct stat st;
  int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1 || ftruncate(fd, 0) != 0 ||
      fchmod(fd, FILE_OUTPUT_MODE) != 0 || flags < 0 ||
      fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int write_full(int fd, const void *data, size_t len) {
  const char *p = static_cast<const char *>(data);
  while (len > 0) {
    ssize_t n = write(fd, p, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    p += n;
    len -= static_cast<size_t>(n);
  }
  return 0;
}

// A directory of path exists at the end: made when missing.
int ensure_dir(const char *path) {
  struct stat st;
  if (stat(path, &st) == 0) return S_ISDIR(st.st_mode) ? 0 : -1;
  mode_t old = umask(0);
  int r = mkdir(path, DIR_MODE);
  umask(old);
  if (r == 0) return 0;
  // Someone else may have made it in between.
  if (errno == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  return -1;
}

bool own_user(uid_t uid) { return uid == 0 || uid == geteuid(); }

// Nobody but root and the run's user can add, remove or rename entries.
bool dir_is_private(const struct stat &st) {
  return own_user(st.st_uid) && ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX) != 0);
}

// Why dir may not be written into, shown always: -65544.
int refuse_dir(const std::string &dir, const struct stat &st) {
  const char *why = own_user(st.st_uid) ? "can be written by other users" : "belongs to another user";
  cli_msg("The directory(%s) %s, refused.\n", fmt_shown_path(dir.c_str()).s, why);
  return CLI_ERR_OPEN;
}

// A directory that could not be made for a path= run: -65544.
int mkdir_failed(const std::string &dir) {
  cli_msg("mkdir(%s)  error\n", fmt_shown_path(dir.c_str()).s);
  return CLI_ERR_OPEN;
}

// A directory of a run that is not there to be used, with the system's
// reason: -65544.
int dir_failed(const std::string &dir, int err) {
  cli_msg("The directory(%s) cannot be opened: %s.\n", fmt_shown_path(dir.c_str()).s, strerror(err));
  return CLI_ERR_OPEN;
}

// The walked part of a path and one more component, for messages.
std::string joined(const std::string &walked, const std::string &name) {
  if (walked.empty() || walked.back() == '/') return walked + name;
  return walked + "/" + name;
}

// The file-name part of a slot's name as it is opened in dir_fd: the whole
// name for AT_FDCWD.
const char *name_in_dir(int dir_fd, const char *name) {
  return dir_fd == AT_FDCWD ? name : file_name_part(name);
}

// The directory part of name up to its last "/" ("/" for a name right
// under the root), or "." without one.
std::string dir_part(const char *name) {
  const char *slash = strrchr(name, '/');
  if (slash == nullptr) return ".";
  if (slash == name) return "/";
  return std::string(name, static_cast<size_t>(slash - name));
}

// Tries fresh temporary names ".<name>.XXXXXX" beside name (its directory
// part kept) in tmp until make(t) gives something other than EEXIST: what
// it gave (not negative), or -1 with tmp empty. Only as much of the name
// is copied as lets the temporary name fit NAME_MAX, so that every name
// the file system takes can be made this way.
template <class Make>
int with_temp_name(const char *name, char *tmp, size_t size, Make make) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr int TEMP_SUFFIX = 6;
  constexpr int BASE_MAX = NAME_MAX - 2 - TEMP_SUFFIX;  // the two dots
  const char *slash = strrchr(name, '/');
  int dir_len = slash != nullptr ? static_cast<int>(slash - name) + 1 : 0;
  const char *base = name + dir_len;
  const int base_len = static_cast<int>(strnlen(base, BASE_MAX));
  for (int attempt = 0; attempt < TEMP_TRIES; attempt++) {
    unsigned char pick[TEMP_SUFFIX];
    if (getrandom(pick, sizeof(pick), 0) != static_cast<ssize_t>(sizeof(pick))) break;
    char suffix[TEMP_SUFFIX + 1];
    for (size_t i = 0; i < sizeof(pick); i++) suffix[i] = letters[pick[i] % (sizeof(letters) - 1)];
    suffix[TEMP_SUFFIX] = '\0';
    if (sprintf_s(tmp, size, "%.*s.%.*s.%s", dir_len, name, base_len, base, suffix) < 0) break;
    int r = make(tmp);
    if (r >= 0) return r;
    if (errno != EEXIST) break;
  }
  tmp[0] = '\0';
  return -1;
}

}  // namespace

int file_check_target(int dir_fd, const char *name, int *exists) {
  if (name == nullptr) return EINVAL;
  if (exists != nullptr) *exists = 0;
  struct statx dir{};
  const int dir_r = dir_fd == AT_FDCWD ? statx(AT_FDCWD, dir_part(name).c_str(), 0, STATX_MODE | STATX_UID, &dir)
                                       : statx(dir_fd, "", AT_EMPTY_PATH, STATX_MODE | STATX_UID, &dir);
  if (dir_r != 0) return errno;
  // Nothing is ever removed from such a directory, not even the
  // temporary's own name.
  if ((dir.stx_attributes & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)) != 0) return EPERM;
  struct statx st{};
  if (statx(dir_fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_UID, &st) != 0) {
    return errno == ENOENT ? 0 : errno;
  }
  if (exists != nullptr) *exists = 1;
  if (S_ISDIR(st.stx_mode)) return EISDIR;
  if ((st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0) return EBUSY;
  if ((st.stx_attributes & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)) != 0) return EPERM;
  // A sticky directory keeps another user's file from anyone but root.
  const uid_t me = geteuid();
  if ((dir.stx_mode & S_ISVTX) != 0 && me != 0 && st.stx_uid != me && dir.stx_uid != me) return EPERM;
  return 0;
}

int file_refuse_target(const char *shown, int why) {
  cli_msg("The file(%s) cannot be put in place: %s.\n", fmt_shown_path(shown).s, strerror(why));
  return CLI_ERR_OPEN;
}

const char *file_name_part(const char *path) {
  const char *slash = strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

int file_split_path(const char *path, char *dir, size_t dir_size, char *name, size_t name_size) {
  if (path == nullptr || dir == nullptr || name == nullptr || dir_size == 0) return CLI_ERR_OS;
  const char *slash = strrchr(path, '/');
  const char *base = path;
  dir[0] = '\0';
  if (slash != nullptr) {
    size_t dir_len = static_cast<size_t>(slash - path) + 1;
    size_t limit = std::min(dir_size, static_cast<size_t>(FILE_DIR_SIZE));
    if (dir_len >= limit || memcpy_s(dir, limit, path, dir_len) != 0) {
      dir[0] = '\0';
      diag(0, "memcpy dir_str failed!\n");
      return CLI_ERR_OS;
    }
    dir[dir_len] = '\0';
    if (access(dir, F_OK) != 0) {
      cli_msg("input dir(%s) is not exist\n", fmt_shown_path(dir).s);
      return CLI_ERR_OPEN;
    }
    base = slash + 1;
  }
  if (strcpy_s(name, std::min(name_size, static_cast<size_t>(FILE_BASE_SIZE)), base) != 0) {
    diag(0, "strcpy_s input_file failed!\n");
    return CLI_ERR_OS;
  }
  return 0;
}

int file_make_name(const char *prefix, const char *kind, const char *user_path, char *out,
                   size_t out_size) {
  if (out == nullptr || out_size == 0) return CLI_ERR_OS;
  char dir[FILE_DIR_SIZE];
  char name[FILE_BASE_SIZE];
  int r = file_split_path(user_path, dir, sizeof(dir), name, sizeof(name));
  if (r != 0) return r;
  char ext[FILE_BASE_SIZE] = "";
  // A leading dot names a hidden file, not an extension.
  char *dot = strrchr(name, '.');
  if (dot != nullptr && dot != name) {
    if (strcpy_s(ext, sizeof(ext), dot) != 0) {
      diag(0, "strcpy_s file_type failed!\n");
      return CLI_ERR_OS;
    }
    *dot = '\0';
  }
  size_t limit = std::min(out_size, static_cast<size_t>(FILE_OUT_NAME_SIZE));
  if (sprintf_s(out, limit, "%s%s%s-%s%s", dir, or_empty(prefix), name, or_empty(kind), ext) < 0) {
    diag(0, "sprintf_s file_name failed!\n");
    return CLI_ERR_TOO_LONG;
  }
  return 0;
}

int file_prefix_name(const char *prefix, char *path, size_t size) {
  if (path == nullptr || size == 0) return CLI_ERR_OS;
  char dir[FILE_DIR_SIZE];
  char name[FILE_BASE_SIZE];
  int r = file_split_path(path, dir, sizeof(dir), name, sizeof(name));
  if (r != 0) return r;
  size_t limit = std::min(size, static_cast<size_t>(FILE_OUT_NAME_SIZE));
  if (sprintf_s(path, limit, "%s%s%s", dir, or_empty(prefix), name) < 0) {
    diag(0, "sprintf_s file_name failed!\n");
    return CLI_ERR_TOO_LONG;
  }
  return 0;
}

int file_create_stream(const char *path, FILE **fp) {
  if (path == nullptr || fp == nullptr) return CLI_ERR_OPEN;
  *fp = nullptr;
  int fd = open_output_fd(path);
  if (fd < 0) {
    diag(0, "open(%s) failed\n", path);
    return CLI_ERR_OPEN;
  }
  FILE *f = fdopen(fd, "w");
  if (f == nullptr) {
    close(fd);
    diag(0, "open(%s) failed\n", path);
    return CLI_ERR_OPEN;
  }
  *fp = f;
  return 0;
}

int file_open_outputs(int dir_fd, const char *prefix, const char *outer_prefix, const char *user_path,
                      struct out_file_slot *slots, size_t count) {
  if (slots == nullptr) return CLI_ERR_OS;
  // Every name first: a later name that fails must not cost an earlier
  // output its text.
  std::vector<int> exists(count, 0);
  for (size_t i = 0; i < count; i++) {
    out_file_slot &s = slots[i];
    int r = file_make_name(prefix, s.kind, user_path, s.file_name, sizeof(s.file_name));
    if (r != 0) return r;
    const char *base = file_name_part(s.file_name);
    if (strlen(base) >= FILE_BASE_SIZE) {
      // Past what the name part holds once it is split again for the prefix.
      const std::string shown = std::string(s.file_name, static_cast<size_t>(base - s.file_name)) +
                                or_empty(outer_prefix) + base;
      file_refuse_target(shown.c_str(), ENAMETOOLONG);
      return CLI_ERR_OS;
    }
    r = file_prefix_name(outer_prefix, s.file_name, sizeof(s.file_name));
    if (r != 0) return r;
    // What the rename at the close could not replace is refused before
    // anything is decoded into it.
    const int why = file_check_target(dir_fd, name_in_dir(dir_fd, s.file_name), &exists[i]);
    if (why != 0) return file_refuse_target(s.file_name, why);
  }
  for (size_t i = 0; i < count; i++) {
    out_file_slot &s = slots[i];
    const char *name = name_in_dir(dir_fd, s.file_name);
    s.write_failed = 0;
    int fd = file_make_temp_at(dir_fd, name, s.tmp_name, sizeof(s.tmp_name));
    FILE *f = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (f == nullptr) {
      if (fd >= 0) {
        close(fd);
        if (s.tmp_name[0] != '\0') unlinkat(dir_fd, s.tmp_name, 0);
      }
      s.tmp_name[0] = '\0';
      diag(0, "open(%s) failed\n", s.file_name);
      file_discard_all(slots, i);
      return CLI_ERR_OPEN;
    }
    s.fp = f;
    s.dir_fd = dir_fd;
  }
  for (size_t i = 0; i < count; i++) {
    if (exists[i] != 0) cli_msg("file(%s) will be overwritten!\n", fmt_shown_path(slots[i].file_name).s);
  }
  return 0;
}

void file_list_outputs(const struct out_file_slot *slots, size_t count) {
  if (slots == nullptr) return;
  for (size_t i = 0; i < count; i++) {
    cli_msg("out file%lu:%s\n", static_cast<unsigned long>(i + 1), fmt_shown_path(slots[i].file_name).s);
  }
}

namespace {

// Closes a slot's stream and removes its temporary file when it has a name.
void drop_slot(out_file_slot &s) {
  if (s.fp != nullptr) fclose(s.fp);
  if (s.tmp_name[0] != '\0') unlinkat(s.dir_fd, s.tmp_name, 0);
  s.fp = nullptr;
  s.tmp_name[0] = '\0';
  s.dir_fd = -1;
  s.write_failed = 0;
}

}  // namespace

int file_close_all(struct out_file_slot *slots, size_t count) {
  if (slots == nullptr) return 0;
  int ret = 0;
  for (size_t i = 0; i < count; i++) {
    out_file_slot &s = slots[i];
    if (s.fp == nullptr) continue;
    // A write that failed earlier leaves the error flag; a failed flush
    // means buffered text never reached the file.
    bool failed = s.write_failed != 0 || ferror(s.fp) != 0 || fflush(s.fp) != 0;
    const char *name = name_in_dir(s.dir_fd, s.file_name);
    // Named only now: a run killed before leaves no partial text.
    int named = failed ? 0 : file_name_temp(s.dir_fd, fileno(s.fp), name, s.tmp_name, sizeof(s.tmp_name));
    if (fclose(s.fp) != 0) failed = true;
    s.fp = nullptr;
    if (failed) {
      // A cut text never replaces the earlier one.
      diag(0, "Can not write file data right, ret %d\n", -1);
      cli_msg("The file(%s) could not be written whole and was not put in place.\n",
              fmt_shown_path(s.file_name).s);
      ret = CLI_ERR_OS;
      drop_slot(s);
      continue;
    }
    if (named != 0 || file_commit_temp(s.dir_fd, s.tmp_name, name) != 0) ret = CLI_ERR_OS;
    s.tmp_name[0] = '\0';
    s.dir_fd = -1;
  }
  return ret;
}

void file_discard_all(struct out_file_slot *slots, size_t count) {
  if (slots == nullptr) return;
  for (size_t i = 0; i < count; i++) {
    if (slots[i].fp != nullptr) drop_slot(slots[i]);
  }
}

int file_open_dir(const char *path, int create, int *fd) {
  if (path == nullptr || fd == nullptr) return CLI_ERR_OS;
  *fd = -1;
  if (strnlen(path, FILE_PARAM_PATH_MAX + 1) > FILE_PARAM_PATH_MAX) return CLI_ERR_TOO_LONG;
  if (path[0] == '\0') return mkdir_failed("");
  std::string rest = path;  // still to walk
  std::string walked = path[0] == '/' ? "/" : "";
  fd_closer cur{open(path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC)};
  if (cur.fd < 0) return dir_failed(path[0] == '/' ? "/" : ".", errno);
  int links = 0;
  size_t pos = 0;
  for (;;) {
    while (pos < rest.size() && rest[pos] == '/') pos++;
    if (pos >= rest.size()) break;
    size_t end = rest.find('/', pos);
    if (end == std::string::npos) end = rest.size();
    std::string name = rest.substr(pos, end - pos);
    pos = end;
    if (name == ".") continue;
    std::string here = joined(walked, name);
    const std::string parent_name = walked.empty() ? "." : walked;
    struct stat st;
    // The parent's status decides only where something is made or a link
    // is followed.
    struct stat parent;
    if (fstatat(cur.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return dir_failed(here, errno);
      if (create == 0) {
        cli_msg("input dir(%s) is not exist\n", fmt_shown_path(path).s);
        return CLI_ERR_OPEN;
      }
      if (fstat(cur.fd, &parent) != 0) return dir_failed(parent_name, errno);
      // A directory made here is written into its parent.
      if (!dir_is_private(parent)) return refuse_dir(parent_name, parent);
      mode_t old = umask(0);
      int r = mkdirat(cur.fd, name.c_str(), DIR_MODE);
      umask(old);
      if ((r != 0 && errno != EEXIST) || fstatat(cur.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return mkdir_failed(here);
      }
    }
    if (S_ISLNK(st.st_mode)) {
      // Whoever can change the link chooses where the files go; a second
      // name of it may sit in a directory anyone can change.
      if (fstat(cur.fd, &parent) != 0) return dir_failed(parent_name, errno);
      if (!own_user(st.st_uid) || st.st_nlink > 1 || !dir_is_private(parent)) {
        cli_msg("The link(%s) can be changed by another user, refused.\n", fmt_shown_path(here.c_str()).s);
        return CLI_ERR_OPEN;
      }
      char target[WALK_MAX];
      ssize_t n = readlinkat(cur.fd, name.c_str(), target, sizeof(target) - 1);
      if (n < 0) return dir_failed(here, errno);
      if (n == 0) return dir_failed(here, ENOENT);
      if (++links > LINKS_MAX) return dir_failed(here, ELOOP);
      if (static_cast<size_t>(n) + rest.size() - pos + 1 > WALK_MAX) return dir_failed(here, ENAMETOOLONG);
      target[n] = '\0';
      rest = std::string(target) + "/" + rest.substr(pos);
      pos = 0;
      if (target[0] == '/') {
        fd_closer top{open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)};
        if (top.fd < 0) return dir_failed("/", errno);
        std::swap(cur.fd, top.fd);
        walked = "/";
      }
      continue;
    }
    if (!S_ISDIR(st.st_mode)) return dir_failed(here, ENOTDIR);
    int next = openat(cur.fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return dir_failed(here, errno);
    close(cur.fd);
    cur.fd = next;
    walked = here;
  }
  struct stat st;
  const std::string shown = walked.empty() ? "." : walked;
  if (fstat(cur.fd, &st) != 0) return dir_failed(shown, errno);
  if (!dir_is_private(st)) return refuse_dir(shown, st);
  *fd = cur.fd;
  cur.fd = -1;
  return 0;
}

int file_open_dir_of(const char *path, int *fd) {
  if (path == nullptr || fd == nullptr) return CLI_ERR_OS;
  const char *slash = strrchr(path, '/');
  if (slash == nullptr) return file_open_dir(".", 0, fd);
  std::string dir(path, static_cast<size_t>(slash - path) + 1);
  return file_open_dir(dir.c_str(), 0, fd);
}

int file_mkdir_p(const char *path) {
  char buf[FILE_PARAM_PATH_MAX + 1];
  int r = strcpy_s(buf, sizeof(buf), path);
  if (r != 0) return r;
  // Bounded by the copy: an empty path has nothing after its first byte.
  size_t len = strlen(buf);
  for (size_t i = 1; i < len; i++) {
    if (buf[i] != '/') continue;
    buf[i] = '\0';
    if (ensure_dir(buf) != 0) {
      cli_msg("mkdir(%s)  error\n", fmt_shown_path(buf).s);
      return -1;
    }
    buf[i] = '/';
  }
  if (ensure_dir(buf) != 0) {
    cli_msg("mkdir(%s)  error\n", fmt_shown_path(buf).s);
    return -1;
  }
  return 0;
}

int file_make_temp_at(int dir_fd, const char *name, char *tmp, size_t size) {
  if (name == nullptr || tmp == nullptr || size == 0) return -1;
  tmp[0] = '\0';
  // Unnamed until it is whole: a run killed on the way leaves nothing.
  std::string dir = dir_fd == AT_FDCWD ? dir_part(name) : ".";
  int fd = openat(dir_fd, dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, FILE_OUTPUT_MODE);
  if (fd >= 0) {
    if (fchmod(fd, FILE_OUTPUT_MODE) == 0) return fd;
    close(fd);
    return -1;
  }
  // A file system without unnamed files gets a named one.
  return with_temp_name(name, tmp, size, [&](const char *t) {
    // O_EXCL: nothing planted at the name is opened or followed.
    int made = openat(dir_fd, t, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, FILE_OUTPUT_MODE);
    if (made >= 0 && fchmod(made, FILE_OUTPUT_MODE) != 0) {
      close(made);
      unlinkat(dir_fd, t, 0);
      errno = EPERM;
      return -1;
    }
    return made;
  });
}

int file_name_temp(int dir_fd, int fd, const char *name, char *tmp, size_t size) {
  if (name == nullptr || tmp == nullptr || size == 0 || fd < 0) return CLI_ERR_OS;
  if (tmp[0] != '\0') return 0;  // named when it was made
  char proc[64];
  if (sprintf_s(proc, sizeof(proc), "/proc/self/fd/%d", fd) < 0) return CLI_ERR_OS;
  int r = with_temp_name(name, tmp, size, [&](const char *t) {
    if (linkat(fd, "", dir_fd, t, AT_EMPTY_PATH) == 0) return 0;
    // Without the capability an empty path needs, through the process's
    // own link to the descriptor.
    if (errno == EEXIST) return -1;
    return linkat(AT_FDCWD, proc, dir_fd, t, AT_SYMLINK_FOLLOW);
  });
  if (r < 0) {
    diag(0, "link(%s) failed, error = %d.\n", name, errno);
    return CLI_ERR_OS;
  }
  return 0;
}

int file_commit_temp(int dir_fd, const char *tmp, const char *name) {
  if (tmp == nullptr || name == nullptr) return CLI_ERR_OS;
  if (renameat(dir_fd, tmp, dir_fd, name) == 0) return 0;
  diag(0, "rename(%s) failed, error = %d.\n", name, errno);
  unlinkat(dir_fd, tmp, 0);
  return CLI_ERR_OS;
}

int file_write_all(const char *path, const void *data, size_t len) {
  if (path == nullptr || data == nullptr || len == 0) {
    diag(0, "file_name or data_len is 0");
    return CLI_ERR_OS;
  }
  char tmp[FILE_TMP_NAME_SIZE];
  const int why = file_check_target(AT_FDCWD, path, nullptr);
  int fd = why == 0 ? file_make_temp_at(AT_FDCWD, path, tmp, sizeof(tmp)) : -1;
  if (fd < 0) {
    diag(0, "Can not open file %s, error = %d.\n", path, why != 0 ? why : errno);
    return CLI_ERR_OPEN;
  }
  int w = write_full(fd, data, len);
  if (w == 0 && file_name_temp(AT_FDCWD, fd, path, tmp, sizeof(tmp)) != 0) w = -1;
  int c = close(fd);
  if (w != 0 || c != 0) {
    diag(0, "Can not write file data right, ret %d\n", w != 0 ? w : c);
    if (tmp[0] != '\0') unlinkat(AT_FDCWD, tmp, 0);
    return CLI_ERR_OS;
  }
  return file_commit_temp(AT_FDCWD, tmp, path);
}

int file_open_append(const char *path, int *dir_fd, int *created) {
  if (path == nullptr || dir_fd == nullptr || created == nullptr) return CLI_ERR_OS;
  *dir_fd = -1;
  *created = 0;
  int dir = -1;
  int r = file_open_dir_of(path, &dir);
  if (r != 0) return r;
  fd_closer d{dir};
  const char *name = name_in_dir(dir, path);
  // A new file is made as every output file is; an existing one keeps its
  // mode. Never through a link; O_NONBLOCK: a FIFO cannot hang the open.
  int fd = openat(dir, name, O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                  FILE_OUTPUT_MODE);
  int made = fd >= 0;
  if (fd < 0 && errno == EEXIST) fd = openat(dir, name, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  struct stat st;
  if (fd < 0) {
    const int err = errno;
    // A link, a FIFO without a reader, a directory: what is there says why.
    if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) {
      cli_msg("The file(%s) is not a regular file, refused.\n", fmt_shown_path(path).s);
    } else {
      cli_msg("The file(%s) cannot be opened: %s.\n", fmt_shown_path(path).s, strerror(err));
    }
    return CLI_ERR_OPEN;
  }
  fd_closer f{fd};
  const char *why = nullptr;
  if (fstat(fd, &st) != 0) {
    why = "cannot be read";
  } else if (!S_ISREG(st.st_mode)) {
    why = "is not a regular file";
  } else if (st.st_nlink > 1) {
    // Another name of it may lie where its owner wants the bytes.
    why = "has more than one name";
  } else if (!own_user(st.st_uid)) {
    why = "belongs to another user";
  }
  if (why != nullptr) {
    cli_msg("The file(%s) %s, refused.\n", fmt_shown_path(path).s, why);
    if (made != 0) unlinkat(dir, name, 0);
    return CLI_ERR_OPEN;
  }
  int flags = fcntl(fd, F_GETFL);
  if ((made != 0 && fchmod(fd, FILE_OUTPUT_MODE) != 0) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    cli_msg("The file(%s) cannot be opened: %s.\n", fmt_shown_path(path).s, strerror(errno));
    if (made != 0) unlinkat(dir, name, 0);
    return CLI_ERR_OPEN;
  }
  *created = made;
  *dir_fd = d.fd;
  d.fd = -1;
  r = f.fd;
  f.fd = -1;
  return r;
}

int file_append_fd(int fd, const void *data, size_t len) {
  if (data == nullptr && len > 0) return CLI_ERR_OS;
  if (len > 0 && write_full(fd, data, len) != 0) {
    diag(0, "Can not write file data right, ret %d\n", -1);
    return CLI_ERR_OS;
  }
  return 0;
}

int file_write_fd(int fd, const void *data, size_t len) {
  if (fd < 0 || data == nullptr || len == 0) {
    diag(0, "file_name or data_len is 0");
    return CLI_ERR_OS;
  }
  if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0 || write_full(fd, data, len) != 0) {
    diag(0, "Can not write file data right, ret %d\n", -1);
    return CLI_ERR_OS;
  }
  return 0;
}

int file_make_temp(const char *abs_template, char *path_out, size_t size) {
  if (abs_template == nullptr || path_out == nullptr) return CLI_ERR_OS;
  if (host_path(path_out, size, abs_template) != 0) return CLI_ERR_OS;
  int fd = mkostemp(path_out, O_CLOEXEC);
  return fd >= 0 ? fd : CLI_ERR_OS;
}

int file_make_unnamed_temp(const char *abs_template, char *path_out, size_t size) {
  int fd = file_make_temp(abs_template, path_out, size);
  if (fd >= 0) unlink(path_out);
  return fd;
}

int util_replace_str(const char *src, char *dst, size_t size, const char *search,
                     const char *repl) {
  if (search == nullptr || search[0] == '\0' || repl == nullptr) return -1;
  int r = strcpy_s(dst, size, src);
  if (r != 0) {
    diag(0, "strcpy str(%s) failed", or_empty(src));
    return r;
  }
  // Only the file name: a directory may hold the same text.
  char *slash = strrchr(dst, '/');
  char *found = strstr(slash != nullptr ? slash + 1 : dst, search);
  if (found == nullptr) {
    diag(0, "replace_str(%s) not find, src_str(%s)", search, src);
    return -1;
  }
  *found = '\0';
  r = strcat_s(dst, size, repl);
  if (r != 0) diag(0, "str_cat(%s) failed, src_str(%s)", repl, src);
  return r;
}

int file_get_prefix(const char *match, const char *name, char *out, size_t size) {
  if (out == nullptr || size == 0 || match == nullptr || name == nullptr) return -1;
  const char *found = strstr(name, match);
  if (found == nullptr) return -1;
  size_t len = static_cast<size_t>(found - name);
  if (len == 0) return 0;
  int r = memcpy_s(out, size - 1, name, len);
  if (r != 0) {
    diag(0, "memcpy file_pre(%s) failed\n", name);
    return r;
  }
  out[len] = '\0';
  return 0;
}

int file_get_path_param(char **value, struct cli_minor_node *node, int *dir_fd) {
  if (value == nullptr || node == nullptr || dir_fd == nullptr) return CLI_ERR_OS;
  *dir_fd = -1;
  cli_param *row = param_find("path", node->params, node->param_num);
  if (row == nullptr || row->value == nullptr) {
    diag(0, "param path is NULL!");
    return CLI_ERR_OS;
  }
  *value = row->value;
  if (strlen(row->value) > FILE_PARAM_PATH_MAX) return CLI_ERR_TOO_LONG;
  return file_open_dir(row->value, 1, dir_fd) != 0 ? CLI_ERR_OPEN : 0;
}

#include "cli/cli_log.h"

#include <errno.h>
#include <fcntl.h>
#include <paths.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <utmp.h>

#include "base/host.h"
#include "cli/cli_fmt.h"
#include "cli/cli_msg.h"
#include "cli/cli_out.h"
#include "cli/cli_util.h"
#include "vellumc/vellumc.h"

namespace {

constexpr const char *k_log_base = "/opt/corvexcli";
constexpr const char *k_sub_dir = "operation_logs";
constexpr const char *k_log_name = "operations.log";
constexpr const char *k_backup_name = "operations.log.old";
constexpr size_t k_path_size = 1024;
constexpr size_t k_entry_size = 2176;
// The longest outcome a result line adds to the head of the begin line.
constexpr size_t k_outcome_size = 32;
// Never follow a link, never wait on a FIFO, never leak into a child.
constexpr int k_log_open = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
constexpr int k_dir_open = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

char g_log_path[k_path_size];
char g_backup_path[k_path_size];
char g_input_buf[OPLOG_LINE_SIZE];

// Builds the fixed paths on first use, so that an entry written before
// oplog_init still goes to the right place of the host in use.
int build_paths(void) {
  if (g_log_path[0] != '\0') return 0;
  char dir[k_path_size];
  if (host_path(dir, sizeof dir, "/opt/corvexcli/") != 0) return -1;
  int r = strcat_s(dir, sizeof dir, k_sub_dir);
  if (r != 0) {
    cli_msg("strcat_s log file dir fail. ret %d\n", r);
    return r;
  }
  if (sprintf_s(g_log_path, sizeof g_log_path, "%s/%s", dir, k_log_name) < 0) {
    g_log_path[0] = '\0';
    cli_msg("sprintf_s glb op log name fail. ret %d\n", -1);
    return -1;
  }
  if (sprintf_s(g_backup_path, sizeof g_backup_path, "%s/%s", dir, k_backup_name) < 0) {
    g_log_path[0] = '\0';
    cli_msg("sprintf_s op log backup name fail. ret %d\n", -1);
    return -1;
  }
  return 0;
}

// One owned descriptor.
class unique_fd {
 public:
  explicit unique_fd(int fd = -1) : fd_(fd) {}
  ~unique_fd() {
    if (fd_ >= 0) close(fd_);
  }
  unique_fd(const unique_fd &) = delete;
  unique_fd &operator=(const unique_fd &) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// A directory below parent (or the absolute path when parent is AT_FDCWD),
// taken by descriptor and never through a link. With make: created 0700
// when missing and set to 0750. -1 with the mkdir's result in *err.
int open_dir(int parent, const char *name, bool make, int *err) {
  *err = -1;
  int fd = openat(parent, name, k_dir_open);
  if (fd < 0 && errno == ENOENT && make) {
    if (mkdirat(parent, name, 0700) != 0 && errno != EEXIST) {
      *err = -errno;
      return -1;
    }
    fd = openat(parent, name, k_dir_open);
  }
  if (fd >= 0 && make) (void)fchmod(fd, 0750);
  return fd;
}

// The log directory by descriptor, or -1.
int open_log_dir(bool make, int *err) {
  char base[k_path_size];
  if (host_path(base, sizeof base, k_log_base) != 0) {
    *err = -1;
    return -1;
  }
  unique_fd top(open_dir(AT_FDCWD, base, make, err));
  if (top.get() < 0) return -1;
  return open_dir(top.get(), k_sub_dir, make, err);
}

// Advisory lock on the log directory: writers share it, rotation holds it
// alone, so that no entry goes into a file while it is being renamed and two
// runs never both rotate. Held as long as the descriptor is open.
bool lock_dir(int dir_fd, int how) { return flock(dir_fd, how) == 0; }

// The log for appending, created when missing; only a regular file with
// one link is taken, so nothing outside gets the lines or the mode.
int open_log(int dir_fd, const char *name, int flags) {
  int fd = openat(dir_fd, name, flags, 0640);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1) {
    close(fd);
    return -1;
  }
  return fd;
}

// Appends an already composed entry with one write. The caller holds a lock.
void append_entry(int dir_fd, const char *entry, size_t len) {
  int fd = open_log(dir_fd, k_log_name, k_log_open | O_CREAT);
  if (fd < 0) return;
  ssize_t n = write(fd, entry, len);
  (void)fchmod(fd, 0640);
  close(fd);
  if (n < 0 || static_cast<size_t>(n) != len) {
    cli_msg("Error data size [%llu] write to log, need %u\n",
            static_cast<unsigned long long>(n < 0 ? 0 : n), static_cast<unsigned>(len));
  }
}

// Composes an entry; false when it is dropped.
bool compose_entry(char (&entry)[k_entry_size], const char *text) {
  entry[0] = '\0';
  size_t len = strlen(text);
  if (len >= 2 && text[len - 1] == '\n') {
    time_t now = time(nullptr);
    struct tm tm_now;
    size_t pos = 0;
    if (localtime_r(&now, &tm_now) != nullptr) {
      int r = sprintf_s(entry, sizeof entry, "[%d-%02d-%02d %02d:%02d:%02d] ",
                        tm_now.tm_year + 1900, tm_now.tm_mon + 1, tm_now.tm_mday, tm_now.tm_hour,
                        tm_now.tm_min, tm_now.tm_sec);
      if (r < 0) {
        cli_msg("%s fail!, ret %d\n", "format_log_date", r);
        return false;
      }
      pos = static_cast<size_t>(r);
    }
    if (sprintf_s(entry + pos, sizeof entry - pos, "[pid %llu] ",
                  static_cast<unsigned long long>(getpid())) < 0) {
      cli_msg("log data getpid to buf fail.\n");
      return false;
    }
  }
  if (strcat_s(entry, sizeof entry, text) != 0) {
    cli_msg("try to log data [%s] fail.\n", text);
    return false;
  }
  return true;
}

void write_locked(int dir_fd, const char *text) {
  static char entry[k_entry_size];
  if (compose_entry(entry, text)) append_entry(dir_fd, entry, strlen(entry));
}

int create_log(int dir_fd) {
  int fd = open_log(dir_fd, k_log_name, k_log_open | O_CREAT);
  if (fd < 0) {
    cli_msg("create file [%s] fail.\n", fmt_shown_path(g_log_path).s);
    cli_msg("Log file roolback failed.\n");
    return -1;
  }
  (void)fchmod(fd, 0640);
  close(fd);
  return 0;
}

}  // namespace

int oplog_init(void) {
  g_log_path[0] = '\0';
  int err = -1;
  unique_fd dir(open_log_dir(true, &err));
  if (dir.get() < 0) return err;
  int r = build_paths();
  if (r != 0) return r;

  if (!lock_dir(dir.get(), LOCK_EX)) return -1;
  struct stat st;
  if (fstatat(dir.get(), k_log_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return create_log(dir.get());
  // Anything but a regular file is not the log: refused as one that cannot
  // be created, and never rotated.
  if (!S_ISREG(st.st_mode) || st.st_nlink > 1) return create_log(dir.get());
  if (st.st_size <= OPLOG_ROTATE_SIZE) return 0;
  if (renameat(dir.get(), k_log_name, dir.get(), k_backup_name) != 0) {
    cli_msg("rename file [%s] to [%s] fail, ret %d", fmt_shown_path(g_log_path).s, fmt_shown_path(g_backup_path).s, -1);
    cli_msg("Log file roolback failed.\n");
    return -1;
  }
  int old = open_log(dir.get(), k_backup_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (old >= 0) {
    (void)fchmod(old, 0440);
    close(old);
  }
  r = create_log(dir.get());
  if (r != 0) return r;
  char notice[k_path_size];
  if (sprintf_s(notice, sizeof notice, "The old operation log has been backed up to %s.\n",
                g_backup_path) < 0) {
    cli_msg("sprintf_s rollback info to buf fail. ret %d\n", -1);
    return -1;
  }
  write_locked(dir.get(), notice);
  return 0;
}

void oplog_write(const char *text) {
  if (text == nullptr) text = "The data try to log is NULL!\n";
  if (build_paths() != 0) return;
  int err = -1;
  unique_fd dir(open_log_dir(false, &err));
  if (dir.get() < 0 || !lock_dir(dir.get(), LOCK_SH)) return;
  write_locked(dir.get(), text);
}

int oplog_escape(const char *text, char *out, size_t size) {
  if (text == nullptr || out == nullptr || size == 0) return -1;
  size_t pos = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != '\0'; p++) {
    char piece[5] = {static_cast<char>(*p), '\0'};
    if (*p == '\n') {
      memcpy(piece, "\\n", 3);
    } else if (*p == '\r') {
      memcpy(piece, "\\r", 3);
    } else if (*p == '\t') {
      memcpy(piece, "\\t", 3);
    } else if (*p < 0x20 || *p == 0x7f) {
      static const char hex[] = "0123456789abcdef";
      piece[0] = '\\';
      piece[1] = 'x';
      piece[2] = hex[*p >> 4];
      piece[3] = hex[*p & 0xf];
      piece[4] = '\0';
    }
    size_t n = strlen(piece);
    if (pos + n >= size) {
      out[pos] = '\0';
      return -1;
    }
    memcpy(out + pos, piece, n);
    pos += n;
  }
  out[pos] = '\0';
  return 0;
}

int oplog_begin(int argc, char **argv) {
  g_input_buf[0] = '\0';
  if (argv == nullptr || argc <= 0) return CLI_ERR_NULL_INPUT;
  char words[OPLOG_LINE_SIZE];
  words[0] = '\0';
  size_t pos = 0;
  for (int i = 0; i < argc; i++) {
    // Escaped, so that no word can end the line and forge another.
    char word[OPLOG_LINE_SIZE];
    int r = oplog_escape(argv[i] != nullptr ? argv[i] : "", word, sizeof word);
    if (r == 0) r = sprintf_s(words + pos, sizeof words - pos, "%s ", word);
    if (r < 0) {
      diag(0, "format user input error.\n");
      return CLI_ERR_UNSUPPORTED;
    }
    pos += static_cast<size_t>(r);
  }
  char user[33] = {0};
  char host[257] = {0};
  util_get_login_info(user, sizeof user, host, sizeof host);
  char ident[288];
  char user_text[sizeof user * 4];
  char host_text[sizeof host * 4];
  if (oplog_escape(user, user_text, sizeof user_text) != 0) user_text[0] = '\0';
  if (oplog_escape(host, host_text, sizeof host_text) != 0) host_text[0] = '\0';
  if (snprintf_clipped(ident, sizeof ident, "%s@%s", user_text, host_text) < 0) ident[0] = '\0';

  // The begin line is "[ident] [words ]  [Begin].\n" and must fit the line;
  // a long user or host name is cut to the room the words leave.
  const size_t fixed = strlen("[] [] ") + strlen(" [Begin].\n");
  if (pos + fixed + 1 > OPLOG_LINE_SIZE - 1) {
    (void)sprintf_s(g_input_buf, sizeof g_input_buf, "[%s] ", ident);
    diag(0, "format input str error.\n");
    return CLI_ERR_UNSUPPORTED;
  }
  size_t room = OPLOG_LINE_SIZE - 1 - fixed - pos;
  if (strlen(ident) > room) ident[room] = '\0';
  if (sprintf_s(g_input_buf, sizeof g_input_buf, "[%s] [%s] ", ident, words) < 0) {
    g_input_buf[0] = '\0';
    diag(0, "format input str suffix error.\n");
    return CLI_ERR_UNSUPPORTED;
  }
  char line[OPLOG_LINE_SIZE];
  if (sprintf_s(line, sizeof line, "%s [Begin].\n", g_input_buf) < 0) return CLI_ERR_UNSUPPORTED;
  oplog_write(line);
  return 0;
}

void oplog_end(int result) {
  if (g_input_buf[0] == '\0') return;
  char line[OPLOG_LINE_SIZE + k_outcome_size];
  int r;
  switch (result) {
    case 0:
      r = sprintf_s(line, sizeof line, "%s[%s].\n", g_input_buf, "SUCCEED");
      break;
    case -125:
      r = sprintf_s(line, sizeof line, "%s[%s].\n", g_input_buf, "CANCELED");
      break;
    case -132:
      r = sprintf_s(line, sizeof line, "%s[%s].\n", g_input_buf, "KILLED");
      break;
    default:
      r = sprintf_s(line, sizeof line, "%s[%s<%d>].\n", g_input_buf, "FAILED", result);
      break;
  }
  if (r < 0) return;
  oplog_write(line);
}

void util_get_login_info(char *user, size_t user_size, char *host, size_t host_size) {
  if (user == nullptr || host == nullptr || user_size == 0 || host_size == 0) return;
  char link[4096];
  ssize_t n = readlink("/proc/self/fd/0", link, sizeof link - 1);
  if (n <= 0) {
    diag(0, "get self dev error\n");
    return;
  }
  link[n] = '\0';
  if (strncmp(link, "/dev/", 5) != 0 || link[5] == '\0') {
    diag(0, "selfdev name error\n");
    return;
  }
  const char *term = link + 5;
  char db[k_path_size];
  if (host_path(db, sizeof db, _PATH_UTMP) != 0) return;
  if (utmpname(db) != 0) return;
  setutent();
  for (struct utmp *ut = getutent(); ut != nullptr; ut = getutent()) {
    char line[sizeof ut->ut_line + 1];
    memcpy(line, ut->ut_line, sizeof ut->ut_line);
    line[sizeof ut->ut_line] = '\0';
    if (strcmp(line, term) != 0) continue;
    size_t ulen = strnlen(ut->ut_user, sizeof ut->ut_user);
    if (ulen == 0) {
      (void)strcpy_s(user, user_size, "unkonw");
    } else if (strncpy_s(user, user_size, ut->ut_user, ulen) != 0) {
      diag(0, "strcpy_s login user name error\n");
    }
    size_t hlen = strnlen(ut->ut_host, sizeof ut->ut_host);
    if (hlen != 0) {
      if (strncpy_s(host, host_size, ut->ut_host, hlen) != 0) diag(0, "strcpy_s host ip error\n");
    } else {
      (void)strcpy_s(host, host_size, strstr(line, "tty") != nullptr ? "localhost" : "unknow");
    }
    break;
  }
  endutent();
}

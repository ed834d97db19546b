// Formatted-input entry points and their character sources: a string, a
// stream read through a buffer and set back after the call, and a stream
// read character by character.
#include "vellumc/scan_internal.h"
#include "vellumc/vellumc.h"

#include <stdlib.h>

namespace {

// Gives the narrow and wide scanners one shape: buffer size, byte-order-mark length and test,
// single-character get and unget, bounded length, and which core engine to call.
template <class Ch>
struct source_traits;

template <>
struct source_traits<char> {
  static constexpr size_t buf_size = SCAN_BUF_SIZE;
  static constexpr size_t mark_len = 3;
  // Matches the three-byte UTF-8 byte order mark, which is skipped only at stream offset 0.
  static bool is_mark(const unsigned char *b) { return b[0] == 0xef && b[1] == 0xbb && b[2] == 0xbf; }
  static int32_t get_one(FILE *f) {
    int v = fgetc(f);
    // Converts the library EOF into SCAN_EOF so callers test a single sentinel for both character
    // types.
    return v == EOF ? SCAN_EOF : v;
  }
  static void unget_one(int32_t ch, FILE *f) { ungetc(ch, f); }
  static size_t length(const char *s, size_t limit) { return strnlen(s, limit); }
  static int core(scan_stream *s, const char *f, va_list a) { return scan_core(s, f, a); }
};

template <>
struct source_traits<wchar_t> {
  static constexpr size_t buf_size = WSCAN_BUF_SIZE;
  // The UTF-32 mark, either byte order, is dropped whole so that the
  // elements after it stay aligned.
  static constexpr size_t mark_len = 4;
  static bool is_mark(const unsigned char *b) {
    return (b[0] == 0xff && b[1] == 0xfe && b[2] == 0 && b[3] == 0) ||
           (b[0] == 0 && b[1] == 0 && b[2] == 0xfe && b[3] == 0xff);
  }
  static int32_t get_one(FILE *f) {
    wint_t v = fgetwc(f);
    return v == WEOF ? SCAN_EOF : static_cast<int32_t>(v);
  }
  static void unget_one(int32_t ch, FILE *f) { ungetwc(static_cast<wint_t>(ch), f); }
  static size_t length(const wchar_t *s, size_t limit) { return wcsnlen(s, limit); }
  static int core(scan_stream *s, const wchar_t *f, va_list a) { return wscan_core(s, f, a); }
};

}  // namespace

template <class Ch>
int32_t scan_get_char_slow(scan_stream *s, uint64_t *char_count) {
  using T = source_traits<Ch>;
  // Buffered reading requires a seekable stream, because scan_stream_end later seeks back to
  // start_position plus consumed.
  if (s->kind & SCAN_KIND_BUFFERED) {
    size_t held = 0;
    if (s->buffer == nullptr) {
      long pos = ftell(s->stream);
      // ftell fails on unseekable streams such as pipes; kind then holds only CHARWISE, so the
      // recursive call goes straight to the charwise branch and recurses only once.
      if (pos < 0) {
        s->kind = SCAN_KIND_CHARWISE;
        return scan_get_char_slow<Ch>(s, char_count);
      }
      s->start_position = pos;
      s->buffer = static_cast<unsigned char *>(malloc(T::buf_size));
      if (s->buffer == nullptr) {
        s->kind = 0;  // reads as end of input from now on
        return SCAN_EOF;
      }
      // Example: a UTF-8 file holding "abc" reads those three bytes, finds no mark, keeps held at
      // 3, and the fread below appends the rest after them.
      if (pos == 0) {
        held = fread(s->buffer, 1, T::mark_len, s->stream);
        if (held == T::mark_len && T::is_mark(s->buffer)) {
          // Counting the mark as consumed makes the seek in scan_stream_end land past it rather
          // than on it.
          s->consumed += T::mark_len;
          held = 0;
        }
      }
    } else {
      // Bytes of a split wide element move to the front; a narrow
      // refill only happens on an empty buffer.
      held = static_cast<size_t>(s->count);
      if (held != 0) memmove(s->buffer, s->position, held);
    }
    size_t got = fread(s->buffer + held, 1, SCAN_READ_SIZE, s->stream);
    size_t total = held + got;
    // Writes one zeroed element after the data so the buffer always ends in a terminator.
    memset(s->buffer + total, 0, sizeof(Ch));
    s->position = s->buffer;
    s->count = total;
    s->kind |= SCAN_KIND_IN_USE;
    // With wchar_t, two leftover bytes are fewer than one element, so they are reported as end of
    // input.
    if (total < sizeof(Ch)) return SCAN_EOF;
    // The refilled buffer is passed to scan_get_char, which takes the next element from it.
    return scan_get_char<Ch>(s, char_count);
  }
  if (s->kind & SCAN_KIND_CHARWISE) {
    int32_t v = T::get_one(s->stream);
    // char_count counts only characters actually delivered, so end of input leaves it unchanged.
    if (v != SCAN_EOF) ++*char_count;
    return v;
  }
  return SCAN_EOF;
}

template <class Ch>
void scan_unget_char(int32_t ch, scan_stream *s, uint64_t *char_count) {
  // Nothing was taken at end of input, so there is nothing to push back and the count stays the
  // same.
  if (ch == SCAN_EOF) return;
  if (s->kind & SCAN_KIND_STRING) {
    s->position -= sizeof(Ch);
    s->count += sizeof(Ch);
    --*char_count;
  } else if (s->kind & SCAN_KIND_IN_USE) {
    // Only the character just handed out comes back, so it is in the buffer.
    if (static_cast<size_t>(s->position - s->buffer) < sizeof(Ch)) return;
    s->position -= sizeof(Ch);
    s->count += sizeof(Ch);
    // Clamped at zero because consumed is unsigned and may already be smaller than one element.
    s->consumed = s->consumed >= sizeof(Ch) ? s->consumed - sizeof(Ch) : 0;
    --*char_count;
  } else if (s->kind & SCAN_KIND_CHARWISE) {
    // A charwise stream pushes the character back into the FILE itself.
    source_traits<Ch>::unget_one(ch, s->stream);
    --*char_count;
  }
}

// Explicit instantiations let other files call both widths without seeing the template bodies.
template int32_t scan_get_char_slow<char>(scan_stream *, uint64_t *);
template int32_t scan_get_char_slow<wchar_t>(scan_stream *, uint64_t *);
template void scan_unget_char<char>(int32_t, scan_stream *, uint64_t *);
template void scan_unget_char<wchar_t>(int32_t, scan_stream *, uint64_t *);

void scan_stream_end(scan_stream *s) {
  if (s->buffer == nullptr) return;
  // Repositioning is skipped once the buffer is empty and the stream has hit end of file;
  // otherwise the stream is set to start_position plus consumed, which puts unread buffered bytes
  // back.
  if (!(s->count == 0 && feof(s->stream))) {
    if (fseek(s->stream, static_cast<long>(s->start_position), SEEK_SET) != 0 ||
        fseek(s->stream, static_cast<long>(s->consumed), SEEK_CUR) != 0)
      s->start_position = 0;
  }
  free(s->buffer);
  s->buffer = nullptr;
  s->position = nullptr;
  s->count = 0;
}

namespace {

// Empty or over-long input string: the first string destination of the
// format gets a terminator, so callers never read an unset buffer.
template <class Ch>
void scan_clear_dest(bool empty, const Ch *format, va_list args) {
  const Ch *f = format;
  while (*f != 0 && *f != '%') ++f;
  if (*f == 0) return;
  ++f;
  bool suppress = false;
  int wide = 0;
  int32_t width = 0;
  for (;; ++f) {
    if (*f >= '0' && *f <= '9') {
      // Stops before width can approach the int32_t limit: 21474836 × 10 + 9 still fits, but the
      // next digit would not. Such a format is left untouched.
      if (width > 21474836) return;
      width = width * 10 + static_cast<int32_t>(*f - '0');
      continue;
    }
    if (*f == '*') {
      suppress = true;
    } else if (*f == 'h') {
      wide = -1;
    } else if (*f == 'l') {
      if (f[1] == 'l')
        ++f;
      else
        wide = 1;
    } else if (*f == 'w') {
      wide = 1;
    } else if (*f == 'I') {
      // I64 and I32 are size prefixes, and their digits are skipped so they are not read as a
      // width.
      if ((f[1] == '6' && f[2] == '4') || (f[1] == '3' && f[2] == '2')) f += 2;
      else if (!(f[1] == 'd' || f[1] == 'i' || f[1] == 'o' || f[1] == 'u' || f[1] == 'x' ||
                 f[1] == 'X'))
        return;  // a lone I is an integer conversion
    } else if (!(*f == 'N' || *f == 'L' || *f == 'j' || *f == 'q' || *f == 't' || *f == 'z')) {
      break;
    }
  }
  if (suppress) return;
  Ch letter = *f;
  // Without a size prefix, only C and S are taken as wide; every other letter writes a narrow
  // terminator.
  if (wide == 0) wide = (letter == 'C' || letter == 'S') ? 1 : -1;
  bool clear;
  // An over-long input still clears s and S, while c and [ are cleared only on empty input.
  if (letter == 's' || letter == 'S') {
    clear = true;
  } else if (letter == 'c' || letter == 'C') {
    clear = empty;
  } else if (letter == '[') {
    const Ch *p = f + 1;
    // A leading ^ and a ] right after it belong to the set, so the closing bracket is searched for
    // after them.
    if (*p == '^') ++p;
    if (*p == ']') ++p;
    while (*p != 0 && *p != ']') ++p;
    // A set with no closing bracket is not a complete conversion and is left alone.
    clear = empty && *p == ']';
  } else {
    clear = false;
  }
  if (!clear) return;
  va_list ap;
  va_copy(ap, args);
  void *dest = va_arg(ap, void *);
  // A secure string destination is followed by its size argument; va_copy reads both without
  // advancing the caller's list.
  unsigned size = va_arg(ap, unsigned);
  va_end(ap);
  // A zero size or null pointer means there is no room for a terminator.
  if (size == 0 || dest == nullptr) return;
  if (wide > 0)
    *static_cast<wchar_t *>(dest) = L'\0';
  else
    *static_cast<char *>(dest) = '\0';
}

// A narrow string is not measured up front: the engine reads it up to its
// terminator and makes sure of its length only before it stores anything.
int scan_narrow_string_input(const char *buffer, const char *format, va_list args) {
  if (buffer == nullptr || format == nullptr) return -1;
  if (*buffer == '\0') {
    scan_clear_dest(true, format, args);
    return -1;
  }
  scan_stream s{};
  s.kind = SCAN_KIND_STRING | SCAN_KIND_UNMEASURED;
  s.position = reinterpret_cast<const unsigned char *>(buffer);
  s.count = VELLUMC_MAX_BYTES;
  int r = scan_core(&s, format, args);
  // On SCAN_TOO_LONG the engine stored nothing, so the first destination is given a terminator
  // here.
  if (r == SCAN_TOO_LONG) scan_clear_dest(false, format, args);
  return r < 0 ? -1 : r;
}

template <class Ch>
int scan_string_input(const Ch *buffer, const Ch *format, va_list args, size_t limit) {
  if (buffer == nullptr || format == nullptr) return -1;
  // Measuring up to limit + 1 detects an over-long string without reading further. Example: with
  // limit 5 and a ten-character string, the result is 6, which exceeds 5, so the string is
  // rejected.
  size_t len = source_traits<Ch>::length(buffer, limit + 1);
  if (len == 0 || len > limit) {
    scan_clear_dest(len == 0, format, args);
    return -1;
  }
  scan_stream s{};
  s.kind = SCAN_KIND_STRING;
  s.position = reinterpret_cast<const unsigned char *>(buffer);
  // count is in bytes, matching the byte-based position pointer.
  s.count = len * sizeof(Ch);
  int r = source_traits<Ch>::core(&s, format, args);
  return r < 0 ? -1 : r;
}

template <class Ch>
int scan_file_input(FILE *stream, const Ch *format, va_list args) {
  if (stream == nullptr || format == nullptr) return -1;
  scan_stream s{};
  // stdin is read charwise, with no ftell, buffering or seeking back.
  s.kind = stream == stdin ? SCAN_KIND_CHARWISE : SCAN_KIND_BUFFERED;
  s.stream = stream;
  int r = source_traits<Ch>::core(&s, format, args);
  return r < 0 ? -1 : r;
}

}  // namespace

// Every negative engine result, including SCAN_TOO_LONG, reaches the caller as -1.
int vsscanf_s(const char *buffer, const char *format, va_list args) {
  return scan_narrow_string_input(buffer, format, args);
}

int sscanf_s(const char *buffer, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = vsscanf_s(buffer, format, ap);
  va_end(ap);
  return r;
}

int vscanf_s(const char *format, va_list args) { return scan_file_input(stdin, format, args); }

int scanf_s(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = vscanf_s(format, ap);
  va_end(ap);
  return r;
}

int vfscanf_s(FILE *stream, const char *format, va_list args) {
  return scan_file_input(stream, format, args);
}

int fscanf_s(FILE *stream, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = vfscanf_s(stream, format, ap);
  va_end(ap);
  return r;
}

int vswscanf_s(const wchar_t *buffer, const wchar_t *format, va_list args) {
  // Wide strings are measured up front against VELLUMC_MAX_WIDE, unlike the narrow path.
  return scan_string_input(buffer, format, args, VELLUMC_MAX_WIDE);
}

int swscanf_s(const wchar_t *buffer, const wchar_t *format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = vswscanf_s(buffer, format, ap);
  va_end(ap);
  return r;
}

// The wide console variant reads stdin charwise through fgetwc.
int vwscanf_s(const wchar_t *format, va_list args) { return scan_file_input(stdin, format, args); }

int wscanf_s(const wchar_t *format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = vwscanf_s(format, ap);
  va_end(ap);
  return r;
}

int vfwscanf_s(FILE *stream, const wchar_t *format, va_list args) {
  return scan_file_input(stream, format, args);
}

int fwscanf_s(FILE *stream, const wchar_t *format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = vfwscanf_s(stream, format, ap);
  va_end(ap);
  return r;
}

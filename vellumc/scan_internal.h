// Character sources of the formatted-input engine. Internal to vellumc:
// the entry points set up a scan_stream and run scan_core or wscan_core.
#ifndef VELLUMC_SCAN_INTERNAL_H
#define VELLUMC_SCAN_INTERNAL_H

#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

#include <cstdarg>

// Kind bits of a scan_stream.
constexpr uint32_t SCAN_KIND_STRING = 1;
constexpr uint32_t SCAN_KIND_BUFFERED = 2;  // stream read through a buffer
constexpr uint32_t SCAN_KIND_CHARWISE = 4;  // fgetc/fgetwc, no position
constexpr uint32_t SCAN_KIND_IN_USE = 8;    // the read buffer holds data
// A string whose end has not been found yet: count is only the most it may
// hold, its terminator ends the input. Its length is made sure of before
// the first store into a destination and at the end of the call.
constexpr uint32_t SCAN_KIND_UNMEASURED = 16;

constexpr int32_t SCAN_EOF = -1;

// One read of the stream, in bytes.
constexpr size_t SCAN_READ_SIZE = 1024;
// Narrow: the three bytes kept from the stream's start, the read, a NUL.
constexpr size_t SCAN_BUF_SIZE = SCAN_READ_SIZE + 3 + 1;
// Wide: up to four bytes kept (the start or a split element), the read and
// a four-byte terminator.
constexpr size_t WSCAN_BUF_SIZE = SCAN_READ_SIZE + 4 + sizeof(wchar_t);
static_assert(SCAN_BUF_SIZE == 1028 && WSCAN_BUF_SIZE == 1032, "read buffers");

struct scan_stream {
  uint32_t kind;
  unsigned char *buffer;          // read buffer of a stream, NULL until read
  const unsigned char *position;  // next character, in the string or buffer
  uint64_t count;                 // bytes left at position
  FILE *stream;
  uint64_t consumed;              // bytes handed out of the buffer, net (streams)
  int64_t start_position;         // ftell of the stream at the first read
};

// Out of line: first read and refills of a buffered stream, the charwise
// kind and the end of the data.
template <class Ch>
int32_t scan_get_char_slow(scan_stream *s, uint64_t *char_count);

// Next character (0..255 narrow, the wchar_t value wide) or SCAN_EOF.
// Only characters actually handed out are counted.
template <class Ch>
inline int32_t scan_get_char(scan_stream *s, uint64_t *char_count) {
  if ((s->kind & (SCAN_KIND_STRING | SCAN_KIND_IN_USE)) != 0 && s->count >= sizeof(Ch)) {
    int32_t v;
    if constexpr (sizeof(Ch) == 1) {
      v = *s->position;
    } else {
      wchar_t w;
      memcpy(&w, s->position, sizeof w);
      v = static_cast<int32_t>(w);
    }
    if (v == 0 && (s->kind & SCAN_KIND_STRING)) {
      // The terminator: the end of a string, now found.
      s->kind &= ~SCAN_KIND_UNMEASURED;
      return SCAN_EOF;
    }
    s->position += sizeof(Ch);
    s->count -= sizeof(Ch);
    s->consumed += sizeof(Ch);  // read only for streams; unsigned: no trap check
    ++*char_count;
    return v;
  }
  if (s->kind & SCAN_KIND_STRING) return SCAN_EOF;
  return scan_get_char_slow<Ch>(s, char_count);
}

// Gives back the character just read; end of input is never given back.
template <class Ch>
void scan_unget_char(int32_t ch, scan_stream *s, uint64_t *char_count);

template <class Ch>
inline void scan_unget_char_fast(int32_t ch, scan_stream *s, uint64_t *char_count) {
  if (ch == SCAN_EOF) return;
  if (s->kind & SCAN_KIND_STRING) {
    s->position -= sizeof(Ch);
    s->count += sizeof(Ch);
    s->consumed -= sizeof(Ch);
    --*char_count;
    return;
  }
  scan_unget_char<Ch>(ch, s, char_count);
}

// End of a call: a buffered stream is set right after the last character
// used and its buffer freed.
void scan_stream_end(scan_stream *s);

// An unmeasured string longer than count: false when it is (the call must
// then end as for an over-long input), true otherwise; measures at most once.
inline bool scan_string_fits(scan_stream *s) {
  if (!(s->kind & SCAN_KIND_UNMEASURED)) return true;
  s->kind &= ~SCAN_KIND_UNMEASURED;
  // Most inputs end within a few bytes of where the fields stop.
  const unsigned char *p = s->position;
  const size_t near = s->count < 16 ? static_cast<size_t>(s->count) : 16;
  for (size_t i = 0; i < near; ++i) {
    if (p[i] == 0) return true;
  }
  return strnlen(reinterpret_cast<const char *>(p), static_cast<size_t>(s->count) + 1) <= s->count;
}

// The same for a string read up to pos with left bytes at most; end_found:
// its terminator has been seen.
inline bool scan_string_fits_at(scan_stream *s, const unsigned char *pos, uint64_t left,
                                bool end_found) {
  if (!(s->kind & SCAN_KIND_UNMEASURED)) return true;
  if (end_found) {
    s->kind &= ~SCAN_KIND_UNMEASURED;
    return true;
  }
  const unsigned char *saved = s->position;
  const uint64_t saved_count = s->count;
  s->position = pos;
  s->count = left;
  const bool fits = scan_string_fits(s);
  s->position = saved;
  s->count = saved_count;
  return fits;
}

// scan_core's result for an unmeasured string found over-long before
// anything was stored.
constexpr int SCAN_TOO_LONG = -3;

int scan_core(scan_stream *stream, const char *format, va_list args);
int wscan_core(scan_stream *stream, const wchar_t *format, va_list args);

#endif

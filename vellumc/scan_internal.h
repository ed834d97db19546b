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

int scan_core(scan_stream *stream, const char *format, va_list args);
int wscan_core(scan_stream *stream, const wchar_t *format, va_list args);

#endif

// Text of the decoders' long runs of short lines (registers, words, hex
// bytes), formatted by hand and handed to the print function many lines at
// a time as one "%s": the text is the same as printing line by line, with
// a fraction of the formatting calls.
#ifndef CORVEX_DECODE_DUMP_TEXT_H
#define CORVEX_DECODE_DUMP_TEXT_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "decode/dump_module.h"

// Well below the 1023 characters one print may carry.
#define DUMP_BATCH_SIZE 960

struct dump_batch {
  void *ctx;
  dump_print_fn print;
  size_t used;
  char buf[DUMP_BATCH_SIZE + 1];
};

inline void dump_batch_init(struct dump_batch *b, void *ctx, dump_print_fn print) {
  b->ctx = ctx;
  b->print = print;
  b->used = 0;
}

inline void dump_batch_flush(struct dump_batch *b) {
  if (b->used == 0) return;
  b->buf[b->used] = '\0';
  b->print(b->ctx, "%s", b->buf);
  b->used = 0;
}

// Room for n more characters (n at most DUMP_BATCH_SIZE).
inline char *dump_batch_room(struct dump_batch *b, size_t n) {
  if (DUMP_BATCH_SIZE - b->used < n) dump_batch_flush(b);
  return b->buf + b->used;
}

inline void dump_batch_put(struct dump_batch *b, const char *text, size_t n) {
  memcpy(dump_batch_room(b, n), text, n);
  b->used += n;
}

// Two lowercase hexadecimal digits of every byte value.
struct dump_hex_pairs {
  char pair[256][2];
  constexpr dump_hex_pairs() : pair() {
    const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 256; i++) {
      pair[i][0] = digits[i >> 4];
      pair[i][1] = digits[i & 0xF];
    }
  }
};
inline constexpr dump_hex_pairs dump_hex{};

inline void dump_hex8(char *out, uint8_t v) { memcpy(out, dump_hex.pair[v], 2); }

// "%08x".
inline void dump_hex32_8(char *out, uint32_t v) {
  dump_hex8(out, static_cast<uint8_t>(v >> 24));
  dump_hex8(out + 2, static_cast<uint8_t>(v >> 16));
  dump_hex8(out + 4, static_cast<uint8_t>(v >> 8));
  dump_hex8(out + 6, static_cast<uint8_t>(v));
}

// "%0*x" with min_digits (1 to 8): the number of characters written.
inline size_t dump_hex32(char *out, uint32_t v, unsigned min_digits) {
  unsigned n = 1;
  while (n < 8 && (v >> (4 * n)) != 0) n++;
  if (n < min_digits) n = min_digits;
  if (n == 8) {
    dump_hex32_8(out, v);
    return 8;
  }
  if (n == 4) {
    dump_hex8(out, static_cast<uint8_t>(v >> 8));
    dump_hex8(out + 2, static_cast<uint8_t>(v));
    return 4;
  }
  for (unsigned i = 0; i < n; i++) out[i] = dump_hex.pair[(v >> (4 * (n - 1 - i))) & 0xF][1];
  return n;
}

#endif

// Running a module decoder of dump.bin in a test: a print callback that
// collects the text, and module bytes in a heap buffer of exactly their
// size, so that the sanitizer build sees any read past the module.
#ifndef CORVEX_TESTS_SUPPORT_DUMP_MODULE_TEXT_H
#define CORVEX_TESTS_SUPPORT_DUMP_MODULE_TEXT_H

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <string>

#include "decode/dump_module.h"

__attribute__((format(printf, 2, 3))) inline void dump_text_print(void *ctx, const char *format,
                                                                    ...) {
  va_list ap;
  va_start(ap, format);
  va_list again;
  va_copy(again, ap);
  int n = vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  if (n > 0) {
    std::string piece(static_cast<size_t>(n) + 1, '\0');
    vsnprintf(piece.data(), piece.size(), format, again);
    piece.resize(static_cast<size_t>(n));
    static_cast<std::string *>(ctx)->append(piece);
  }
  va_end(again);
}

// The decoder's text for module bytes given in an exactly-sized buffer.
inline std::string dump_module_text(dump_decoder_fn decoder, const std::string &module,
                                    int *result = nullptr) {
  std::unique_ptr<uint8_t[]> exact(new uint8_t[module.size()]);
  // GCC sees the empty module's zero-sized buffer and warns about the copy it never makes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
  std::copy(module.begin(), module.end(), exact.get());
#pragma GCC diagnostic pop
  std::string text;
  int r = decoder(exact.get(), static_cast<uint32_t>(module.size()), &text, dump_text_print);
  if (result != nullptr) *result = r;
  return text;
}

// Little-endian field writers for the module builders.
inline void put_le(std::string &s, size_t off, uint64_t v, unsigned width) {
  if (s.size() < off + width) s.resize(off + width, '\0');
  for (unsigned i = 0; i < width; i++) s[off + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}
inline void put8(std::string &s, size_t off, uint64_t v) { put_le(s, off, v, 1); }
inline void put16(std::string &s, size_t off, uint64_t v) { put_le(s, off, v, 2); }
inline void put32(std::string &s, size_t off, uint64_t v) { put_le(s, off, v, 4); }
inline void put64(std::string &s, size_t off, uint64_t v) { put_le(s, off, v, 8); }

#endif

// Fuzz target of the cache module decoder: the input is the module. It is
// copied into a buffer of exactly its size so any read past it faults.
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <memory>

#include "decode/dump_cache.h"

namespace {

__attribute__((format(printf, 2, 3))) void discard(void *, const char *format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf, sizeof(buf), format, ap);
  va_end(ap);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 0x500000) return 0;
  std::unique_ptr<uint8_t[]> module(new uint8_t[size]);
  if (size != 0) memcpy(module.get(), data, size);
  cache_parse_data_dump(module.get(), static_cast<uint32_t>(size), nullptr, discard);
  return 0;
}

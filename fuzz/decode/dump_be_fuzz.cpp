// Fuzz target of the back-end module decoder. Its sections lie at fixed
// offsets up to 55 KiB, beyond what a fuzzer input usually reaches, so the
// input is spread over them: the first two bytes give the module length
// (in 16-byte steps, up to 0xe000), the rest fills the module from the
// start of each section in turn. The module has exactly that length, so any
// read past it faults.
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <memory>

#include "decode/dump_be.h"

namespace {

__attribute__((format(printf, 2, 3))) void discard(void *, const char *format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf, sizeof(buf), format, ap);
  va_end(ap);
}

// The hardware tables, then the disk count, the events, and the later sections.
const uint32_t section_at[] = {0x0000, 0x1000, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000,
                               0x7000, 0x8000, 0x9000, 0xa000, 0xa2a8, 0xa800, 0xad00,
                               0xb340, 0xb800, 0xc800};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  uint32_t len = ((data[0] | (data[1] << 8)) % 0xe01) * 16;
  if ((data[0] & 1) != 0) len += data[1] & 15;  // lengths that are no multiple of 4
  std::unique_ptr<uint8_t[]> module(new uint8_t[len]);
  memset(module.get(), 0, len);
  const uint8_t *in = data + 2;
  size_t left = size - 2;
  size_t sections = sizeof(section_at) / sizeof(section_at[0]);
  size_t share = left / sections + 1;
  for (size_t s = 0; s < sections && left > 0; s++) {
    if (section_at[s] >= len) break;
    size_t n = std::min({share, left, static_cast<size_t>(len - section_at[s])});
    memcpy(module.get() + section_at[s], in, n);
    in += n;
    left -= n;
  }
  be_parse_data_dump(module.get(), len, nullptr, discard);
  return 0;
}

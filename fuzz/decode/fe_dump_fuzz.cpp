// Fuzz target of the front-end module of dump.bin. The first byte picks the
// whole-module decoder or one table or list decoder, the rest is its data,
// copied into a block of exactly its size so that an over-read faults.
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <memory>

#include "decode/fe_dump.h"

namespace {

void print_text(void *ctx, const char *format, ...) __attribute__((format(printf, 2, 3)));
void print_text(void *ctx, const char *format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf, sizeof(buf), format, ap);
  va_end(ap);
  *static_cast<size_t *>(ctx) += strlen(buf);
}

const dump_decoder_fn ex_decoders[] = {parse_data_dump_ex, fe_dump_soft_io_list,
                                       fe_dump_ssd_abort_wait_list, fe_dump_ssd_abort_work_list,
                                       fe_dump_async_event_list};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0 || size > 0x500000) return 0;
  uint32_t tables = 0;
  const dump_table_cfg *cfg = fe_get_dump_tables(&tables);
  const uint32_t choices = 1 + tables + sizeof(ex_decoders) / sizeof(ex_decoders[0]);
  uint32_t pick = data[0] % choices;
  uint32_t len = static_cast<uint32_t>(size - 1);
  std::unique_ptr<uint8_t[]> exact(new uint8_t[len]);
  memcpy(exact.get(), data + 1, len);
  dump_decoder_fn fn = fe_parse_data_dump;
  if (pick >= 1 && pick <= tables) fn = cfg[pick - 1].decoder;
  if (pick > tables) fn = ex_decoders[pick - 1 - tables];
  size_t printed = 0;
  fn(exact.get(), len, &printed, print_text);
  return 0;
}

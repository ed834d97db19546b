// Fuzz target of one module decoder of dump.bin (chosen at build time): the
// input is the module data, mapped read-only right before an inaccessible
// page so that any read past it or write into it faults.
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "decode/dump_file.h"
#include "tests/support/dump_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static FILE *null_out = fopen("/dev/null", "w");
  static dump_out *out = [] {
    auto *o = new dump_out;
    dump_out_init(o, null_out);
    return o;
  }();
  dumpw::GuardedBytes g(data, size);
  DUMP_FUZZ_DECODER(g.data(), g.size(), out, dump_fprintf);
  dump_out_flush(out);
  return 0;
}

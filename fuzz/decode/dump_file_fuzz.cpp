// Fuzz target of the whole dump reader. The input's first four bytes give
// the lengths of its register list and SerDes part; the rest is the module
// section with its trailer. They are laid out at the sections' offsets of a
// dump.bin image behind a valid header, and the image is mapped read-only
// right before an inaccessible page, so any read past the file faults.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "decode/dump_file.h"
#include "decode/log_run.h"
#include "tests/support/dump_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static FILE *null_out = fopen("/dev/null", "w");
  static dump_out *outs = [] {
    auto *o = new dump_out[3];
    for (int i = 0; i < 3; i++) dump_out_init(&o[i], null_out);
    return o;
  }();
  if (size < 4) return 0;
  size_t a_len = (data[0] | data[1] << 8) % (size - 3);
  size_t rest = size - 4 - a_len;
  size_t b_len = rest == 0 ? 0 : (data[2] | data[3] << 8) % (rest + 1);
  const uint8_t *a = data + 4, *b = a + a_len, *c = b + b_len;
  size_t c_len = rest - b_len;
  a_len = a_len > DUMP_REG_DESC_AT - 16 ? DUMP_REG_DESC_AT - 16 : a_len;

  std::string image;
  dumpw::put32(image, DUMP_FILE_MAGIC);
  dumpw::put8(image, 1);
  image.append(11, '\0');
  image.append(reinterpret_cast<const char *>(a), a_len);
  // A cut register list or SerDes part shows as a short file.
  if (c_len == 0 && b_len == 0) {
    // image ends after the register list
  } else {
    image.resize(DUMP_REG_DESC_AT, '\0');
    image.append(reinterpret_cast<const char *>(b), b_len);
    if (c_len > 0) {
      image.resize(DUMP_MODULES_AT, '\0');
      image.append(reinterpret_cast<const char *>(c), c_len);
    }
  }
  dumpw::GuardedBytes g(image);
  dump_out *o[3] = {&outs[0], &outs[1], &outs[2]};
  log_run run;
  dump_parse_image(&run, g.data(), g.size(), o);
  for (dump_out *x : o) dump_out_flush(x);
  return 0;
}

// Fuzz target of the last-word reader. The first byte chooses the road: one
// slot straight from memory (a heap copy of exactly the input, so a read past
// it is caught), the whole file through lastword_parse_file, or now and then
// a four-slot image (the input in each slot) through the slot walk.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "fuzz/common/scratch.h"
#include "cli/cli_file.h"
#include "decode/lastword.h"
#include "decode/log_run.h"

namespace {

char g_dir[64];
// Bytes of each slot of the four-slot image the last input wrote.
std::vector<size_t> g_used(LASTWORD_FILE_MAX / LASTWORD_SLOT_SIZE, LASTWORD_SLOT_SIZE);

bool write_all(const std::string &path, const uint8_t *data, size_t len) {
  FILE *fp = fopen(path.c_str(), "wb");
  if (fp == nullptr) return false;
  bool ok = len == 0 || fwrite(data, 1, len, fp) == len;
  return fclose(fp) == 0 && ok;
}

void remove_dir(void) {
  for (const char *name : {"/lastword.bin", "/out-lastword.txt"}) unlink((std::string(g_dir) + name).c_str());
  rmdir(g_dir);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_scratch_dir(g_dir, sizeof(g_dir), "lastword-fuzz");
  atexit(remove_dir);
  // Nothing of the decoders' console text is wanted.
  if (freopen("/dev/null", "w", stdout) == nullptr) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  data++;
  size--;
  if ((mode & 1) == 0) {
    std::unique_ptr<uint8_t[]> slot(new uint8_t[size == 0 ? 1 : size]);
    if (size != 0) memcpy(slot.get(), data, size);
    log_run run;
    run.lastword_out_files[0].fp = fopen("/dev/null", "w");
    lastword_parse_slot(&run, slot.get(), static_cast<uint32_t>(size));
    file_close_all(run.lastword_out_files, 1);
    return 0;
  }
  // The four-slot image is large: one input in sixteen takes it, read
  // from memory (the reading of files is the small files' part).
  if ((mode & 0x1e) == 0x1e) {
    // Four slots: the input is the first, the rest repeat it cut at a
    // different place each, so that every slot differs. Kept across runs
    // (exactly the file's size, so a read past it is caught): a fresh
    // 128 KiB block each time costs more than the decode.
    static std::vector<uint8_t> file(LASTWORD_FILE_MAX);
    size_t n = size > LASTWORD_SLOT_SIZE ? LASTWORD_SLOT_SIZE : size;
    for (uint32_t s = 0; s < LASTWORD_FILE_MAX / LASTWORD_SLOT_SIZE; s++) {
      uint8_t *slot = file.data() + s * LASTWORD_SLOT_SIZE;
      size_t keep = n - (n * s) / 8;
      if (keep != 0) memcpy(slot, data, keep);
      // Only what the last input left behind is cleared.
      size_t stale = s < g_used.size() ? g_used[s] : LASTWORD_SLOT_SIZE;
      if (stale > keep) memset(slot + keep, 0, stale - keep);
      if (s < g_used.size()) g_used[s] = keep;
    }
    log_run run;
    run.lastword_out_files[0].fp = fopen("/dev/null", "w");
    lastword_parse_image(&run, file.data(), LASTWORD_FILE_MAX);
    file_close_all(run.lastword_out_files, 1);
    return 0;
  }
  std::string dir = g_dir;
  std::string bin = dir + "/lastword.bin";
  log_run run;
  if (write_all(bin, data, size)) lastword_parse_file(&run, bin.c_str(), "", (dir + "/out.txt").c_str());
  unlink(bin.c_str());
  return 0;
}

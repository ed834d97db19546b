// Fuzz target of the NAND log reader. Most inputs become a nandlog.bin whose
// header agrees with its size (copies, descriptors of any type and size,
// the areas' bytes from the input), so the copies, the IMU and AP areas and
// the embedded dump and last-word images all see the input; the rest is
// taken as the whole file. The index files beside it are real ones.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "decode/log_file.h"
#include "decode/log_item.h"
#include "decode/log_run.h"
#include "decode/nandlog.h"
#include "fuzz/common/files.h"
#include "fuzz/common/scratch.h"
#include "lib/host.h"

namespace {

char g_root[64];
std::string g_dir;
host_ops g_ops = {g_root, nullptr};

// Header with version 1.2.3.4, then the gzip stream of text.
bool write_index(const std::string &path, const std::string &text) {
  std::vector<uint8_t> body = fuzz_gzip(text);
  const uint16_t ver[8] = {1, 2, 3, 4, 0, 0, 0, 0};
  std::vector<uint8_t> file(reinterpret_cast<const uint8_t *>(ver), reinterpret_cast<const uint8_t *>(ver) + 16);
  file.insert(file.end(), body.begin(), body.end());
  return !body.empty() && fuzz_write_file(path, file.data(), file.size());
}

void remove_root(void) {
  std::error_code ec;
  std::filesystem::remove_all(g_root, ec);
}

// Everything but the index files goes after each input.
void clean_dir(void) {
  std::error_code ec;
  for (const auto &e : std::filesystem::directory_iterator(g_dir, ec)) {
    std::string name = e.path().filename().string();
    if (name != "ap_index.gz" && name != "imu_index.gz") std::filesystem::remove(e.path(), ec);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_scratch_dir(g_root, sizeof(g_root), "nand-fuzz");
  atexit(remove_root);
  g_dir = std::string(g_root) + "/dl";
  std::filesystem::create_directories(std::string(g_root) + "/var/tmp");
  std::filesystem::create_directories(g_dir);
  host_set(&g_ops);
  if (!write_index(g_dir + "/ap_index.gz", "ap.c:1:10:P(\"ap %u %s\\n\");\nkey.c:2:20:P(\"key %x\\n\");\n") ||
      !write_index(g_dir + "/imu_index.gz", "imu.c:4:40:P(\"imu %u\\n\");\n")) {
    abort();
  }
  if (freopen("/dev/null", "w", stdout) == nullptr) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  const uint8_t mode = in.ConsumeIntegral<uint8_t>();
  std::vector<uint8_t> file;
  if ((mode & 7) == 7) {
    file = in.ConsumeRemainingBytes<uint8_t>();
  } else {
    nandlog_header h{};
    h.magic = NANDLOG_MAGIC;
    h.log_cnt = in.ConsumeIntegralInRange<uint8_t>(0, 3);
    h.desc_valid_num = in.ConsumeIntegralInRange<uint8_t>(0, (mode & 8) != 0 ? 8 : 7);
    uint64_t copy = 0;
    for (unsigned i = 0; i < NANDLOG_DESC_MAX; i++) {
      h.desc[i].area_type = in.ConsumeIntegralInRange<uint32_t>(0, 6);
      h.desc[i].size = in.ConsumeIntegralInRange<uint32_t>(0, 12000);
      if (i < h.desc_valid_num) copy += h.desc[i].size;
    }
    if (copy * h.log_cnt > (1u << 20)) return 0;
    file.resize(sizeof(h) + copy * h.log_cnt);
    memcpy(file.data(), &h, sizeof(h));
    std::vector<uint8_t> body = in.ConsumeRemainingBytes<uint8_t>();
    // The areas' bytes: the input laid over zeroes, each copy from the same
    // bytes shifted, so that the same areas differ a little between copies.
    for (size_t i = sizeof(h); i < file.size() && !body.empty(); i++) {
      file[i] = body[(i - sizeof(h)) % body.size()];
    }
    if ((mode & 16) != 0 && file.size() > 64) file.pop_back();
  }
  std::string path = g_dir + "/nandlog.bin";
  if (fuzz_write_file(path, file.data(), file.size())) {
    log_run run;
    nandlog_parse_file(&run, path.c_str(), (g_dir + "/log.txt").c_str(),
                       (mode & 32) != 0 ? 1 : NANDLOG_ALL_COPIES);
  }
  clean_dir();
  return 0;
}

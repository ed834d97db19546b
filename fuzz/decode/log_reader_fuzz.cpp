// Fuzz target of the log readers. The input holds the four files of a log
// download: two index texts, packed here into real index files (16-byte
// header with the chosen version, then a gzip stream, cut short when asked,
// or raw fuzzer bytes as the body), and ap.bin and imu.bin. The pair goes
// through log_parse_ap_imu_files, so unpacking, index lookups, message
// formatting and the item areas all see the input. Every index line also
// goes through the line grammar and the message formatting on its own.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/common/files.h"
#include "fuzz/common/scratch.h"
#include "decode/log_file.h"
#include "decode/log_index.h"
#include "decode/log_item.h"
#include "decode/log_run.h"
#include "lib/host.h"

namespace {

char g_root[64];
std::string g_dir;
host_ops g_ops = {g_root, nullptr};

void lines_alone(const std::string &text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    uint16_t id = 0, num = 0;
    log_parse_index_line(line.c_str(), &id, &num);
    log_parse_oper_num(line.c_str(), &num);
    const char *msg = nullptr;
    size_t len = 0;
    if (log_index_message(line.c_str(), &msg, &len) == 0) {
      char plain[LOG_MSG_SIZE];
      char out[LOG_MSG_SIZE];
      const uint32_t args[4] = {0xFFFFFFFF, 1, 0x80000000, 42};
      log_unescape_message(msg, len, plain, sizeof(plain));
      log_render_message(plain, args, out, sizeof(out));
    }
    start = end + 1;
  }
}

// One index file: header with the version, then the body the flags choose.
std::vector<uint8_t> index_file(FuzzedDataProvider &in, const std::string &text) {
  std::vector<uint8_t> file(16, 0);
  uint64_t ver = in.ConsumeIntegral<uint64_t>();
  memcpy(file.data(), &ver, sizeof(ver));
  uint8_t how = in.ConsumeIntegral<uint8_t>();
  std::vector<uint8_t> body = (how & 3) == 3 ? std::vector<uint8_t>(text.begin(), text.end()) : fuzz_gzip(text);
  if ((how & 4) != 0 && !body.empty()) body.resize(in.ConsumeIntegralInRange<size_t>(0, body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

void remove_root(void) {
  std::error_code ec;
  std::filesystem::remove_all(g_root, ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz_scratch_dir(g_root, sizeof(g_root), "log-fuzz");
  atexit(remove_root);
  // The temporary index texts go to the root's /var/tmp.
  g_dir = std::string(g_root) + "/dl";
  std::filesystem::create_directories(std::string(g_root) + "/var/tmp");
  std::filesystem::create_directories(g_dir);
  host_set(&g_ops);
  if (freopen("/dev/null", "w", stdout) == nullptr) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  const uint8_t mode = in.ConsumeIntegral<uint8_t>();
  std::string ap_text = in.ConsumeRandomLengthString(1 << 16);
  std::string imu_text = in.ConsumeRandomLengthString(1 << 16);
  std::vector<uint8_t> ap_index = index_file(in, ap_text);
  std::vector<uint8_t> imu_index = index_file(in, imu_text);
  std::string imu_bin = in.ConsumeRandomLengthString(1 << 16);
  std::vector<uint8_t> ap_bin = in.ConsumeRemainingBytes<uint8_t>();
  lines_alone(ap_text);

  const std::string ap = g_dir + "/ap.bin", imu = g_dir + "/imu.bin";
  bool ok = fuzz_write_file(g_dir + "/ap_index.gz", ap_index.data(), ap_index.size()) &&
            fuzz_write_file(g_dir + "/imu_index.gz", imu_index.data(), imu_index.size()) &&
            fuzz_write_file(ap, ap_bin.data(), ap_bin.size()) && fuzz_write_file(imu, imu_bin.data(), imu_bin.size());
  if (ok) {
    log_run run;
    // The pair is decoded from either of its files.
    log_parse_ap_imu_files(&run, (mode & 1) != 0 ? imu.c_str() : ap.c_str(), "",
                           (g_dir + "/out.txt").c_str());
  }
  for (const char *name : {"/ap_index.gz", "/imu_index.gz", "/ap.bin", "/imu.bin", "/out-flash.txt",
                           "/out-ram.txt"}) {
    unlink((g_dir + name).c_str());
  }
  return 0;
}

// Fuzz target of the log readers: the input's first part is an unpacked
// index text, the rest a log file (ap.bin or imu.bin by the first byte).
// Every line of the text also goes through the line grammar and the
// message formatting on its own.
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "decode/log_file.h"
#include "decode/log_index.h"
#include "decode/log_item.h"

namespace {

bool write_all(const char *path, const void *data, size_t len) {
  FILE *fp = fopen(path, "wb");
  if (fp == nullptr) return false;
  bool ok = len == 0 || fwrite(data, 1, len, fp) == len;
  return fclose(fp) == 0 && ok;
}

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  size_t text_len = (data[1] | (data[2] << 8)) % (size - 2);
  std::string text(reinterpret_cast<const char *>(data + 3), text_len > size - 3 ? size - 3 : text_len);
  const uint8_t *bin = data + 3 + text.size();
  size_t bin_len = size - 3 - text.size();
  lines_alone(text);

  char dir[] = "/tmp/decode_logs_fuzz_XXXXXX";
  if (mkdtemp(dir) == nullptr) return 0;
  std::string d = dir;
  std::string index_gz = d + "/ap_index.gz", index_text = d + "/index.txt", bin_path = d + "/ap.bin";
  const uint8_t gz_head[18] = {1, 0, 2, 0, 3, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x1F, 0x8B};
  if (write_all(index_gz.c_str(), gz_head, sizeof(gz_head)) &&
      write_all(index_text.c_str(), text.data(), text.size()) &&
      write_all(bin_path.c_str(), bin, bin_len)) {
    log_files_new_run();
    log_print_mode = data[0] % 4;
    log_out_files[LOG_OUT_FLASH].fp = fopen("/dev/null", "w");
    log_out_files[LOG_OUT_RAM].fp = fopen("/dev/null", "w");
    // Odd first byte: read the file as imu.bin.
    snprintf(imu_index_tmp_path, sizeof(imu_index_tmp_path), "%s",
             (data[0] & 1) != 0 ? index_text.c_str() : "");
    FILE *saved = stdout;
    stdout = fopen("/dev/null", "w");
    log_parse_bin_file(bin_path.c_str(), index_gz.c_str(), index_text.c_str());
    fclose(stdout);
    stdout = saved;
    file_close_all(log_out_files, LOG_OUT_NUM);
    imu_index_tmp_path[0] = '\0';
  }
  unlink(index_gz.c_str());
  unlink(index_text.c_str());
  unlink(bin_path.c_str());
  rmdir(dir);
  return 0;
}

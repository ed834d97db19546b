// Log items, management headers and run state for the item and file tests.
#ifndef CORVEX_TESTS_LOG_ITEMS_FIXTURE_H
#define CORVEX_TESTS_LOG_ITEMS_FIXTURE_H

#include "decode/log_file.h"
#include "decode/log_item.h"
#include "tests/decode/log_fixture.h"

class LogRunTest : public LogDirTest {
 protected:
  void new_run() override {
    run_->time_zone = {1, 0, 0, 0};  // UTC: the same text on every host
  }
};

// One log item.
inline log_item make_item(uint32_t index, uint16_t file_id, uint16_t line,
                          std::vector<uint32_t> args = {}, uint32_t type = 0, uint32_t level = 4,
                          uint64_t time_ms = 1000123, uint32_t top = 0) {
  log_item it{};
  it.head = (type & 7) | ((level & 7) << 3) | (static_cast<uint64_t>(index & 0xFFFFFF) << 6) |
            (static_cast<uint64_t>(top & 3) << 30) | (static_cast<uint64_t>(file_id) << 32) |
            (static_cast<uint64_t>(line) << 48);
  it.time_ms = time_ms;
  for (size_t i = 0; i < args.size() && i < 4; i++) it.args[i] = args[i];
  return it;
}

inline std::string bytes_of(const void *p, size_t n) {
  return std::string(static_cast<const char *>(p), n);
}

// A management header with magic, version 1.2.3.4 and the given fields.
inline mgmt make_mgmt(uint32_t rsv = 0, uint32_t total = 0, uint8_t sorted = 0,
                      uint32_t flash_cnt = 0, uint32_t cnt_valid = 0,
                      uint32_t magic = LOG_MGMT_MAGIC) {
  mgmt m{};
  m.magic = magic;
  m.rsv_num = rsv;
  m.total_num = total;
  m.sort_flag = sorted;
  m.flash_cnt = flash_cnt;
  m.flash_cnt_valid = cnt_valid;
  const uint16_t v[4] = {1, 2, 3, 4};
  memcpy(m.mgmt_ver, v, sizeof(v));
  return m;
}

#endif

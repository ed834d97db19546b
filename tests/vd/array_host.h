// A simulated host with one RAID 5 group of three SAS drives (1:0, 1:5,
// 1:10) carrying virtual drives 0 and 1, for the setting, task, deletion
// and RAID-group tests; and runs that answer the confirmation prompt.
#ifndef CORVEX_TESTS_VD_ARRAY_HOST_H
#define CORVEX_TESTS_VD_ARRAY_HOST_H

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "tests/support/support.h"

namespace array_test {

// Parameter bytes as the controller must receive them: zeros but for the
// fields set.
struct bytes {
  std::vector<uint8_t> b;
  explicit bytes(size_t len) : b(len, 0) {}
  bytes &le(size_t off, uint64_t v, size_t width) {
    for (size_t i = 0; i < width; ++i) b[off + i] = static_cast<uint8_t>(v >> (8 * i));
    return *this;
  }
  bytes &u8(size_t off, uint8_t v) { return le(off, v, 1); }
  bytes &text(size_t off, const char *t) {
    for (size_t i = 0; t[i] != '\0'; ++i) b[off + i] = static_cast<uint8_t>(t[i]);
    return *this;
  }
  std::string hex() const {
    std::string s;
    char two[3];
    for (uint8_t c : b) {
      snprintf(two, sizeof(two), "%02x", c);
      s += two;
    }
    return s;
  }
};

class ArrayHost : public support::SimHost {
 protected:
  void SetUp() override {
    support::SimHost::SetUp();
    ASSERT_EQ(cli({"c0", "create", "vd", "raid5", "drives=1:0,1:5,1:10", "size=100000", "name=first"}).status, 0);
    ASSERT_EQ(cli({"c0", "create", "vd", "rg=0", "size=50000", "name=second"}).status, 0);
    clear_journal();
  }
  // corvexcli-sim with these words and this text on standard input.
  support::run_result answer(const std::vector<std::string> &words, const std::string &input) {
    std::vector<std::string> argv{support::sim_tool_path(), "--sim-root", root};
    argv.insert(argv.end(), words.begin(), words.end());
    support::run_opts opts;
    opts.input = input;
    return support::run_prog(argv, opts);
  }
  // The lines the tool printed after its status block.
  static std::string after_status(const std::string &out) {
    size_t at = out.find("    Status Code = ");
    if (at == std::string::npos) return "<no status>";
    size_t end = out.find(std::string(110, '=') + "\n", at);
    return end == std::string::npos ? "<no status end>" : out.substr(end + 111);
  }
};

}  // namespace array_test

#endif

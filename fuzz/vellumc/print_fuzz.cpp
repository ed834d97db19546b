// The differential comparison with glibc, its random choices taken from
// the fuzzer's input.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tests/vellumc/print_diff.h"

namespace {

// Feeds the generator up to eight input bytes per call; a short tail fills only the first n bytes,
// and after the end bits() returns 0.
class Bytes : public printdiff::Source {
 public:
  Bytes(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  uint64_t bits() override {
    uint64_t v = 0;
    size_t n = size_ - pos_ < 8 ? size_ - pos_ : 8;
    memcpy(&v, data_ + pos_, n);
    pos_ += n;
    return v;
  }
  bool done() const { return pos_ >= size_; }

 private:
  const uint8_t *data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Bytes src(data, size);
  // At most eight cases per input, ending early once the input is used up; the first mismatch is
  // printed and aborts.
  for (int i = 0; i < 8 && !src.done(); ++i) {
    printdiff::Case k = printdiff::generate(src);
    std::string diff = printdiff::compare(k);
    if (!diff.empty()) {
      fprintf(stderr, "%s\n", diff.c_str());
      abort();
    }
  }
  return 0;
}

// Fuzzes sscanf_s, swscanf_s and fscanf_s. The first bytes choose the
// directives of a format (so that the arguments always match it), the rest
// is the input. Each string destination is a heap block of exactly its
// declared size, so any write beyond it is caught. The string and the
// buffered-stream sources must give the same results on the same text.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "vellumc/vellumc.h"

namespace {

constexpr size_t kMaxDirs = 4;

struct Slot {
  bool is_size;
  void *ptr;
  unsigned size;
};

struct Plan {
  std::string fmt;
  std::vector<Slot> slots;
  std::vector<std::unique_ptr<uint8_t[]>> blocks;
  std::vector<size_t> sizes;
  bool wide_dest_sizes = false;

  void *block(size_t bytes) {
    blocks.emplace_back(new uint8_t[bytes]);
    memset(blocks.back().get(), 0xaa, bytes);
    sizes.push_back(bytes);
    return blocks.back().get();
  }
};

const char *const kSizes[] = {"hh", "h", "", "l", "ll", "j", "z", "L", "I64", "I32", "I", "w", "N"};
const char *const kSets[] = {"[a-c]", "[^,]", "[]]", "[z-a]", "[^]-]", "[0-9a-f-]", "[abc", "[^", "["};

void plan_directive(Plan &p, uint8_t kind, uint8_t opt, bool last) {
  bool suppress = (opt & 0x80) != 0;
  std::string star = suppress ? "*" : "";
  std::string width = (opt & 0x18) ? std::to_string(opt & 0x1f) : "";
  const char *size = kSizes[(opt >> 5) % (sizeof kSizes / sizeof *kSizes)];
  switch (kind % 12) {
    case 0:
    case 1: {
      static const char convs[] = "diuoxXpI";
      p.fmt += "%" + star + width + size + convs[kind / 12 % 8];
      // Integers store at most 8 bytes whatever the letters.
      if (!suppress) p.slots.push_back({false, p.block(8), 0});
      break;
    }
    case 2: {
      static const char convs[] = "efgEFG";
      p.fmt += "%" + star + width + size + convs[kind / 12 % 6];
      if (!suppress) p.slots.push_back({false, p.block(sizeof(long double)), 0});
      break;
    }
    case 3:
    case 4:
    case 5: {
      // An unclosed set only at the end: it would take in the directives after it.
      size_t set = kind / 12 % 9;
      if (!last && set >= 6) set -= 6;
      const char *what = kind % 12 == 3 ? "s" : kind % 12 == 4 ? "c" : kSets[set];
      // Wide or narrow destination by the letters; size in elements.
      if (strcmp(size, "I") == 0) size = "";  // a lone I would convert as an integer
      bool wide = strcmp(size, "l") == 0 || strcmp(size, "w") == 0 || (kind & 0x40);
      if (kind & 0x40) what = kind % 12 == 3 ? "S" : kind % 12 == 4 ? "C" : what;
      if (wide && kind % 12 == 5) size = "l";
      if (wide && kind % 12 != 5 && strcmp(size, "l") != 0 && strcmp(size, "w") != 0) size = "";
      if (!wide && (strcmp(size, "l") == 0 || strcmp(size, "w") == 0)) size = "h";
      p.fmt += "%" + star + width + size + what;
      if (!suppress) {
        unsigned n = (opt & 0x07) + (kind & 0x80 ? 0u : 1u);  // 0 now and then
        p.slots.push_back({false, p.block(n ? n * (wide ? sizeof(wchar_t) : 1) : 1), 0});
        p.slots.push_back({true, nullptr, n});
      }
      break;
    }
    case 6:
      p.fmt += "%" + star + std::string(size) + "n";
      if (!suppress) p.slots.push_back({false, p.block(8), 0});
      break;
    case 7:
      // A "%" only at the end: elsewhere it would start a conversion that
      // has no argument.
      p.fmt += static_cast<char>(last ? " ,x%"[opt & 3] : " ,x#"[opt & 3]);
      break;
    case 8:
      p.fmt += "%%";
      break;
    case 9:
      p.fmt += "%" + width + "0d";  // a width ending in 0
      p.slots.push_back({false, p.block(8), 0});
      break;
    default:
      p.fmt += static_cast<char>((opt & 0x7f) == 0 || (opt & 0x7f) == '%' ? ' ' : opt & 0x7f);
      break;
  }
}

// One routine and its input; the argument list is built from the slots.
struct Target {
  enum { STRING, STREAM, WIDE } kind;
  const char *in;
  const char *fmt;
  FILE *f;
  const wchar_t *win;
  const wchar_t *wfmt;
};

template <class... A>
int call(const Target &t, const std::vector<Slot> &slots, size_t i, A... a) {
  if (sizeof...(A) >= 2 * kMaxDirs || i == slots.size()) {
    switch (t.kind) {
      case Target::STRING: return sscanf_s(t.in, t.fmt, a...);
      case Target::STREAM: return fscanf_s(t.f, t.fmt, a...);
      default: return swscanf_s(t.win, t.wfmt, a...);
    }
  }
  if constexpr (sizeof...(A) < 2 * kMaxDirs) {
    if (slots[i].is_size) return call(t, slots, i + 1, a..., slots[i].size);
    return call(t, slots, i + 1, a..., slots[i].ptr);
  }
  return -1;
}

std::vector<std::vector<uint8_t>> snapshot(const Plan &p) {
  std::vector<std::vector<uint8_t>> s;
  for (size_t i = 0; i < p.blocks.size(); ++i)
    s.emplace_back(p.blocks[i].get(), p.blocks[i].get() + p.sizes[i]);
  return s;
}

void reset(Plan &p) {
  for (size_t i = 0; i < p.blocks.size(); ++i) memset(p.blocks[i].get(), 0xaa, p.sizes[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  size_t dirs = data[0] % (kMaxDirs + 1);
  if (size < 1 + 2 * dirs) return 0;
  Plan p;
  for (size_t d = 0; d < dirs; ++d) plan_directive(p, data[1 + 2 * d], data[2 + 2 * d], d + 1 == dirs);
  const uint8_t *text = data + 1 + 2 * dirs;
  size_t len = size - 1 - 2 * dirs;
  std::string in(reinterpret_cast<const char *>(text), len);
  std::string narrow_in(in.c_str());  // up to the first NUL

  const char *fmt = p.fmt.c_str();
  if (getenv("SCAN_FUZZ_SHOW") != nullptr) fprintf(stderr, "format '%s' slots %zu\n", fmt, p.slots.size());
  int r1 = call(Target{Target::STRING, narrow_in.c_str(), fmt, nullptr, nullptr, nullptr}, p.slots, 0);
  auto after_string = snapshot(p);

  // The same text through a stream with a position: same results, unless a
  // leading byte-order mark is dropped by the stream.
  if (!narrow_in.empty() && narrow_in.compare(0, 3, "\xef\xbb\xbf") != 0) {
    reset(p);
    FILE *f = fmemopen(const_cast<char *>(narrow_in.data()), narrow_in.size(), "r");
    if (f != nullptr) {
      int r2 = call(Target{Target::STREAM, nullptr, fmt, f, nullptr, nullptr}, p.slots, 0);
      fclose(f);
      if (r2 != r1 || snapshot(p) != after_string) abort();
    }
  }

  // The wide engine on the text as whole 4-byte elements, and widened.
  std::wstring wfmt(p.fmt.begin(), p.fmt.end());
  std::wstring win;
  for (size_t i = 0; i + 4 <= len; i += 4) {
    wchar_t w;
    memcpy(&w, text + i, 4);
    if (w == 0) break;
    win.push_back(w);
  }
  reset(p);
  call(Target{Target::WIDE, nullptr, nullptr, nullptr, win.c_str(), wfmt.c_str()}, p.slots, 0);
  std::wstring wide_in(narrow_in.begin(), narrow_in.end());
  reset(p);
  call(Target{Target::WIDE, nullptr, nullptr, nullptr, wide_in.c_str(), wfmt.c_str()}, p.slots, 0);
  return 0;
}

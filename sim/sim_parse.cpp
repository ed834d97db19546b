#include "sim/sim_parse.h"

#include <json-c/json.h>
#include <stdio.h>
#include <string.h>

#include <bit>
#include <limits>

namespace {

// Nesting left to json-c beyond this (its own limit is 32).
constexpr int kMaxDepth = 30;

// Character classes: blanks between tokens, and what a string holds as
// it stands (not a quote, a backslash or a control character).
struct classes {
  bool blank[256];
  bool plain[256];
  constexpr classes() : blank(), plain() {
    blank[static_cast<unsigned char>(' ')] = blank[static_cast<unsigned char>('\n')] = true;
    blank[static_cast<unsigned char>('\t')] = blank[static_cast<unsigned char>('\r')] = true;
    for (int c = 0x20; c < 256; c++) plain[c] = c != '"' && c != '\\';
  }
};
constexpr classes kClasses;
constexpr const bool *kBlank = kClasses.blank;
constexpr const bool *kPlain = kClasses.plain;
struct structural {
  bool is[256];
  constexpr structural() : is() {
    for (char c : {'"', '{', '}', '[', ']'}) is[static_cast<unsigned char>(c)] = true;
  }
};
constexpr structural kStructuralSet;
constexpr const bool *kStructural = kStructuralSet.is;

// Where a value stands: the drives of a controller are what may be left
// unread.
enum class place { other, top, controllers, controller };

class reader {
 public:
  reader(const char *text, size_t len, std::vector<sim_lazy_array> *lazy)
      : d_(text), i_(0), n_(len), lazy_(lazy) {}

  // The top object and nothing but blanks after it; NULL (and *taken
  // false) when the text is not one the reader takes.
  json_object *top(bool *taken) {
    json_object *v = nullptr;
    *taken = value<true>(&v, 0, place::top) && v != nullptr && json_object_is_type(v, json_type_object);
    blanks();
    if (*taken && i_ != n_) *taken = false;
    if (!*taken) {
      json_object_put(v);
      return nullptr;
    }
    return v;
  }
  // One object of the text from offset at to end, read flat.
  bool flat(size_t at, size_t end, sim_flat_object *out) {
    i_ = at;
    n_ = end;
    out->n = 0;
    out->used = 0;
    blanks();
    if (i_ == n_ || cur() != '{') return false;
    ++i_;
    blanks();
    if (i_ != n_ && cur() == '}') return (++i_, blanks(), i_ == n_);
    for (;;) {
      blanks();
      if (i_ == n_ || cur() != '"' || out->n == sim_flat_object::kMaxEntries) return false;
      ++i_;
      sim_flat_entry &e = out->entries[out->n++];
      size_t start = i_;
      if (!string<false>(nullptr, nullptr) || memchr(d_ + start, '\\', i_ - 1 - start) != nullptr) return false;
      e.key = d_ + start;
      e.key_len = static_cast<uint32_t>(i_ - 1 - start);
      blanks();
      if (i_ == n_ || cur() != ':') return false;
      ++i_;
      blanks();
      if (i_ == n_) return false;
      e.num = 0;
      e.str = nullptr;
      switch (cur()) {
        case '"': {
          ++i_;
          start = i_;
          if (!string<false>(nullptr, nullptr)) return false;
          size_t len = i_ - 1 - start;
          if (memchr(d_ + start, '\\', len) != nullptr || sizeof(out->arena) - out->used <= len) return false;
          char *copy = out->arena + out->used;
          memcpy(copy, d_ + start, len);
          copy[len] = '\0';
          out->used += len + 1;
          e.kind = sim_flat_kind::string;
          e.str = copy;
          break;
        }
        case 't':
        case 'f':
          e.kind = sim_flat_kind::boolean;
          e.num = cur() == 't';
          if (!(cur() == 't' ? lit("true", 4) : lit("false", 5))) return false;
          break;
        case 'n':
          e.kind = sim_flat_kind::null;
          if (!lit("null", 4)) return false;
          break;
        default:
          e.kind = sim_flat_kind::integer;
          if (!integer(&e.num)) return false;
      }
      blanks();
      if (i_ == n_) return false;
      if (cur() == '}') {
        ++i_;
        blanks();
        return i_ == n_;
      }
      if (d_[i_++] != ',') return false;
    }
  }
  // One value of the text from offset at to end, built.
  json_object *one(size_t at, size_t end, bool *ok) {
    i_ = at;
    n_ = end;
    json_object *v = nullptr;
    // A drive stands four levels down (state, controllers, controller, drives).
    if (!value<true>(&v, 4, place::other) || (blanks(), i_ != n_)) {
      json_object_put(v);
      *ok = false;
      return nullptr;
    }
    *ok = true;
    return v;
  }

 private:
  // Offsets, not pointers: the build traps signed overflow, which makes
  // every pointer difference a call.
  bool at_end() const { return i_ == n_; }
  char cur() const { return d_[i_]; }
  void blanks() {
    while (i_ != n_) {
      unsigned char c = static_cast<unsigned char>(d_[i_]);
      // The indentation of a saved state: a line end, then a run of
      // spaces, measured eight bytes at a time.
      if (c == ' ' && n_ - i_ >= 8) {
        uint64_t w;
        memcpy(&w, d_ + i_, 8);
        uint64_t other = w ^ 0x2020202020202020ull;
        if (other == 0) {
          i_ += 8;
        } else if constexpr (std::endian::native == std::endian::little) {
          i_ += static_cast<size_t>(__builtin_ctzll(other)) / 8;
        } else {
          ++i_;
        }
        continue;
      }
      if (!kBlank[c]) return;
      ++i_;
    }
  }
  // Eight bytes at a time: a flag word has the high bit of each byte that
  // stops a run set (exact for the lowest such byte, which is all that is
  // used), and the run goes on to the first of them.
  static constexpr uint64_t kOnes = 0x0101010101010101ull;
  static constexpr uint64_t kHighs = 0x8080808080808080ull;
  static uint64_t zero_bytes(uint64_t w) { return (w - kOnes) & ~w & kHighs; }
  // False when the run stops in these eight bytes, with i_ at the stop
  // where the byte order lets it be found from the flags.
  bool run8(uint64_t flags) {
    if (flags == 0) {
      i_ += 8;
      return true;
    }
    if constexpr (std::endian::native == std::endian::little) i_ += static_cast<size_t>(__builtin_ctzll(flags)) / 8;
    return false;
  }
  // Past the characters a string holds as they stand.
  void plain_run() {
    for (;;) {
      if (n_ - i_ < 8) break;
      uint64_t w;
      memcpy(&w, d_ + i_, 8);
      // A quote, a backslash or a byte below 0x20 ends the run.
      if (!run8(zero_bytes(w ^ (kOnes * '"')) | zero_bytes(w ^ (kOnes * '\\')) | ((w - kOnes * 0x20) & ~w & kHighs)))
        break;
    }
    while (i_ != n_ && kPlain[static_cast<unsigned char>(d_[i_])]) ++i_;
  }
  // Up to the next quote or bracket.
  void to_structural() {
    for (;;) {
      if (n_ - i_ < 8) break;
      uint64_t w;
      memcpy(&w, d_ + i_, 8);
      uint64_t folded = w | (kOnes * 0x20);  // '[' and ']' as '{' and '}'
      if (!run8(zero_bytes(w ^ (kOnes * '"')) | zero_bytes(folded ^ (kOnes * '{')) | zero_bytes(folded ^ (kOnes * '}'))))
        break;
    }
    while (i_ != n_ && !kStructural[static_cast<unsigned char>(d_[i_])]) ++i_;
  }
  bool lit(const char *word, size_t n) {
    if (n_ - i_ < n || memcmp(d_ + i_, word, n) != 0) return false;
    i_ += n;
    return true;
  }

  // A string after its opening quote: its text in *text and *len (in
  // scratch when it holds escapes) when Build.
  template <bool Build>
  bool string(const char **text, size_t *len) {
    size_t start = i_;
    bool escaped = false;
    for (;;) {
      size_t from = i_;
      plain_run();
      if (Build && escaped) scratch_.append(d_ + from, i_ - from);
      if (i_ == n_) return false;
      char c = d_[i_++];
      if (c == '"') {
        if (Build) {
          *text = escaped ? scratch_.data() : d_ + start;
          *len = escaped ? scratch_.size() : i_ - 1 - start;
        }
        return true;
      }
      if (c != '\\' || i_ == n_) return false;  // a control character
      if (Build && !escaped) {
        escaped = true;
        scratch_.assign(d_ + start, i_ - 1 - start);
      }
      char e = d_[i_++];
      char r;
      switch (e) {
        case '"': r = '"'; break;
        case '\\': r = '\\'; break;
        case '/': r = '/'; break;
        case 'b': r = '\b'; break;
        case 'f': r = '\f'; break;
        case 'n': r = '\n'; break;
        case 'r': r = '\r'; break;
        case 't': r = '\t'; break;
        default: return false;  // \u and the rest: json-c's
      }
      if (Build) scratch_.push_back(r);
    }
  }

  // An integer of 64 bits; fractions, exponents, "-0" and leading zeros
  // are json-c's.
  template <bool Build>
  bool number(json_object **out) {
    int64_t v = 0;
    if (!integer(&v)) return false;
    if (Build) *out = json_object_new_int64(v);
    return true;
  }
  bool integer(int64_t *out) {
    bool neg = cur() == '-';
    if (neg) ++i_;
    if (i_ == n_ || cur() < '0' || cur() > '9') return false;
    if (cur() == '0' && (neg || (i_ + 1 != n_ && d_[i_ + 1] >= '0' && d_[i_ + 1] <= '9'))) return false;
    uint64_t v = 0;
    while (i_ != n_ && cur() >= '0' && cur() <= '9') {
      uint64_t dg = static_cast<uint64_t>(cur() - '0');
      if (__builtin_mul_overflow(v, 10u, &v) || __builtin_add_overflow(v, dg, &v)) return false;
      ++i_;
    }
    if (i_ != n_ && (cur() == '.' || cur() == 'e' || cur() == 'E')) return false;
    if (v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    *out = neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
    return true;
  }

  template <bool Build>
  bool value(json_object **out, int depth, place where) {
    blanks();
    if (i_ == n_) return false;
    switch (cur()) {
      case '{': return object<Build>(out, depth + 1, where);
      case '[':
        if (Build && where == place::controllers) return array<true>(out, depth + 1, place::controller);
        return array<Build>(out, depth + 1, place::other);
      case '"': {
        ++i_;
        const char *t = nullptr;
        size_t n = 0;
        if (!string<Build>(&t, &n)) return false;
        if (Build) *out = json_object_new_string_len(t, static_cast<int>(n));
        return true;
      }
      case 't':
        if (!lit("true", 4)) return false;
        if (Build) *out = json_object_new_boolean(1);
        return true;
      case 'f':
        if (!lit("false", 5)) return false;
        if (Build) *out = json_object_new_boolean(0);
        return true;
      case 'n':
        return lit("null", 4);  // NULL is json-c's null
      default:
        return number<Build>(out);
    }
  }

  template <bool Build>
  bool object(json_object **out, int depth, place where) {
    if (depth > kMaxDepth) return false;
    ++i_;
    json_object *obj = Build ? json_object_new_object() : nullptr;
    if (Build) *out = obj;
    blanks();
    if (i_ != n_ && cur() == '}') {
      ++i_;
      return true;
    }
    std::string key;
    for (;;) {
      blanks();
      if (i_ == n_ || cur() != '"') return false;
      ++i_;
      const char *kt = nullptr;
      size_t kn = 0;
      if (!string<Build>(&kt, &kn)) return false;
      if (Build) key.assign(kt, kn);
      blanks();
      if (i_ == n_ || cur() != ':') return false;
      ++i_;
      place inner = place::other;
      if (where == place::top && key == "controllers") inner = place::controllers;
      json_object *v = nullptr;
      bool ok;
      if (Build && where == place::controller && key == "drives" && lazy_ != nullptr && peek('[')) {
        ok = lazy_array(&v, depth + 1);
      } else {
        ok = value<Build>(&v, depth, inner);
      }
      if (Build) json_object_object_add(obj, key.c_str(), v);
      if (!ok) return false;
      blanks();
      if (i_ == n_) return false;
      if (cur() == '}') {
        ++i_;
        return true;
      }
      if (d_[i_++] != ',') return false;
    }
  }

  template <bool Build>
  bool array(json_object **out, int depth, place inner) {
    if (depth > kMaxDepth) return false;
    ++i_;
    json_object *arr = Build ? json_object_new_array() : nullptr;
    if (Build) *out = arr;
    blanks();
    if (i_ != n_ && cur() == ']') {
      ++i_;
      return true;
    }
    for (;;) {
      json_object *v = nullptr;
      bool ok = value<Build>(&v, depth, inner);
      if (Build) json_object_array_add(arr, v);
      if (!ok) return false;
      blanks();
      if (i_ == n_) return false;
      if (cur() == ']') {
        ++i_;
        return true;
      }
      if (d_[i_++] != ',') return false;
    }
  }

  bool peek(char c) {
    blanks();
    return i_ != n_ && cur() == c;
  }

  // Past one element of a drives array, found by its brackets and
  // strings alone: it is read (and its grammar checked) when it is needed.
  bool skip_element() {
    if (i_ == n_) return false;
    char c = cur();
    if (c != '{' && c != '[') {
      if (c == '"') {
        ++i_;
        return skip_string();
      }
      // A bare word or number: up to what ends it.
      size_t from = i_;
      while (i_ != n_ && !kBlank[static_cast<unsigned char>(cur())] && cur() != ',' && cur() != ']') ++i_;
      return i_ != from;
    }
    size_t depth = 0;
    for (;;) {
      to_structural();
      if (i_ == n_) break;
      c = d_[i_++];
      if (c == '"') {
        if (!skip_string()) return false;
      } else if (c == '{' || c == '[') {
        if (++depth > static_cast<size_t>(kMaxDepth)) return false;
      } else if (--depth == 0) {
        return true;
      }
    }
    return false;
  }
  // Past a string after its opening quote.
  bool skip_string() {
    for (;;) {
      plain_run();
      if (i_ == n_) return false;
      char c = d_[i_++];
      if (c == '"') return true;
      if (c == '\\') {
        if (i_ == n_) return false;
        ++i_;
      }
    }
  }

  // The drives array: each element kept as text.
  bool lazy_array(json_object **out, int depth) {
    if (depth > kMaxDepth) return false;
    ++i_;
    sim_lazy_array a{json_object_new_array(), {}, 0};
    *out = a.array;
    blanks();
    bool ok = true;
    if (i_ != n_ && cur() == ']') {
      ++i_;
    } else {
      for (;;) {
        blanks();
        size_t start = i_;
        if (!skip_element()) {
          ok = false;
          break;
        }
        a.spans.emplace_back(static_cast<uint32_t>(start), static_cast<uint32_t>(i_ - start));
        blanks();
        if (i_ == n_) {
          ok = false;
          break;
        }
        if (cur() == ']') {
          ++i_;
          break;
        }
        if (d_[i_++] != ',') {
          ok = false;
          break;
        }
      }
    }
    if (!ok) return false;
    if (!a.spans.empty()) {
      // The length of the whole list, NULL where unread.
      json_object_array_put_idx(a.array, a.spans.size() - 1, nullptr);
      a.unread = a.spans.size();
      json_object_get(a.array);
      lazy_->push_back(std::move(a));
    }
    return true;
  }

  const char *d_;
  size_t i_;
  size_t n_;
  std::vector<sim_lazy_array> *lazy_;
  std::string scratch_;  // a string with escapes
};

void drop(std::vector<sim_lazy_array> *lazy, size_t from) {
  for (size_t i = from; i < lazy->size(); i++) json_object_put((*lazy)[i].array);
  lazy->resize(from);
}

}  // namespace

json_object *sim_parse_state(const std::string &text, std::vector<sim_lazy_array> *lazy) {
  size_t had = lazy != nullptr ? lazy->size() : 0;
  reader r(text.data(), text.size(), lazy);
  bool taken = false;
  json_object *st = r.top(&taken);
  if (taken) return st;
  if (lazy != nullptr) drop(lazy, had);
  // What the reader does not take, json-c reads as it reads a file: one
  // parse of the whole text.
  json_tokener *tok = json_tokener_new();
  if (tok == nullptr) return nullptr;
  st = json_tokener_parse_ex(tok, text.c_str(), static_cast<int>(text.size()));
  json_tokener_free(tok);
  if (st != nullptr && !json_object_is_type(st, json_type_object)) {
    json_object_put(st);
    st = nullptr;
  }
  return st;
}

void sim_lazy_read(sim_lazy_array *a, const std::string &text, size_t first, size_t n) {
  if (a->unread == 0) return;
  size_t end = first + n < a->spans.size() ? first + n : a->spans.size();
  reader r(text.data(), text.size(), nullptr);
  for (size_t i = first; i < end; i++) {
    auto &span = a->spans[i];
    if (span.second == 0) continue;  // read already (no value's text is empty)
    // null stays NULL; what the reader does not take, json-c reads.
    bool ok = false;
    json_object *v = r.one(span.first, static_cast<size_t>(span.first) + span.second, &ok);
    if (!ok) {
      json_tokener *tok = json_tokener_new();
      enum json_tokener_error err = json_tokener_error_parse_eof;
      if (tok != nullptr) {
        v = json_tokener_parse_ex(tok, text.data() + span.first, static_cast<int>(span.second));
        err = json_tokener_get_error(tok);
        json_tokener_free(tok);
      }
      if (err != json_tokener_success) {
        json_object_put(v);
        v = nullptr;
        fprintf(stderr, "corvexcli-sim: state.json: drive %zu cannot be read, taken as null\n", i);
      }
    }
    span.second = 0;
    if (v != nullptr) json_object_array_put_idx(a->array, i, v);
    a->unread--;
  }
}

bool sim_flat_parse(const char *text, size_t len, sim_flat_object *out) {
  reader r(text, len, nullptr);
  return r.flat(0, len, out);
}

const sim_flat_entry *sim_flat_find(const sim_flat_object &o, const char *key) {
  size_t len = strlen(key);
  for (size_t i = o.n; i-- > 0;) {
    const sim_flat_entry &e = o.entries[i];
    if (e.key_len == len && memcmp(e.key, key, len) == 0) return &e;
  }
  return nullptr;
}

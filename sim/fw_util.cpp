// Helpers every handler of the firmware model uses (see fw_util.h).
#include "sim/fw_util.h"

#include <errno.h>
#include <json-c/json.h>
#include <stdlib.h>
#include <string.h>

#include "sim/sim_parse.h"
#include "vellumc/vellumc.h"

// ---- bytes

uint16_t fw_get16(const uint8_t *p, size_t off) { return static_cast<uint16_t>(p[off] | p[off + 1] << 8); }

// Built from two 16-bit reads, low half first: bytes 01 02 03 04 at off read as 0x04030201.
// Nothing here checks bounds, so the caller must know off + 4 lies inside the buffer.
uint32_t fw_get32(const uint8_t *p, size_t off) {
  return static_cast<uint32_t>(fw_get16(p, off)) | static_cast<uint32_t>(fw_get16(p, off + 2)) << 16;
}

// The same composition one level up: the 32-bit word at off is the low half, the one at off + 4
// the high half; off + 8 must lie inside the buffer.
uint64_t fw_get64(const uint8_t *p, size_t off) {
  return static_cast<uint64_t>(fw_get32(p, off)) | static_cast<uint64_t>(fw_get32(p, off + 4)) << 32;
}

// Byte i goes to bits 8*i and up; a width of 0 reads 0, and a width above 8 would shift by 64 or
// more, which C++ leaves undefined.
uint64_t fw_get_le(const uint8_t *p, size_t off, size_t width) {
  uint64_t v = 0;
  for (size_t i = 0; i < width; ++i) v |= static_cast<uint64_t>(p[off + i]) << (8 * i);
  return v;
}

void fw_put_le(uint8_t *buf, size_t len, size_t off, size_t width, uint64_t v) {
  // off > len is tested first so that len - off cannot wrap; a value that does not fit wholly is
  // dropped, not cut: with len 10, off 8 and width 4, 4 > 2 and no byte is written.
  if (buf == nullptr || off > len || width > len - off) return;
  for (size_t i = 0; i < width; ++i) buf[off + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The fixed widths only name the count of bytes; all bounds checking is fw_put_le's.
void fw_put8(uint8_t *buf, size_t len, size_t off, uint64_t v) { fw_put_le(buf, len, off, 1, v); }
void fw_put16(uint8_t *buf, size_t len, size_t off, uint64_t v) { fw_put_le(buf, len, off, 2, v); }
void fw_put32(uint8_t *buf, size_t len, size_t off, uint64_t v) { fw_put_le(buf, len, off, 4, v); }
void fw_put64(uint8_t *buf, size_t len, size_t off, uint64_t v) { fw_put_le(buf, len, off, 8, v); }

namespace {

// Any character that is not a hexadecimal digit gives -1, which fw_from_hex takes as the place to
// stop.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// text must not be NULL; "abc" gives the one byte 0xab, since a last lone digit makes no pair, and
// "a1zz" stops at the pair "zz" with {0xa1}.
std::vector<uint8_t> fw_from_hex(const char *text) {
  std::vector<uint8_t> out;
  // text[i + 1] is read only once text[i] is known not to be NUL, so the loop never reads past the
  // terminator.
  for (size_t i = 0; text[i] != '\0' && text[i + 1] != '\0'; i += 2) {
    int hi = hex_digit(text[i]);
    int lo = hex_digit(text[i + 1]);
    if (hi < 0 || lo < 0) break;
    out.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  return out;
}

size_t fw_text_bytes(const char *text, uint8_t *out, size_t width) {
  // A NULL text or output writes nothing and counts 0 bytes.
  if (text == nullptr || out == nullptr) return 0;
  static constexpr char kHex[] = "hex:";
  // sizeof(kHex) - 1 is 4, the prefix without its NUL.
  if (strncmp(text, kHex, sizeof(kHex) - 1) == 0) {
    // Only digits that make whole bytes, all of them, are raw bytes.
    const char *d = text + sizeof(kHex) - 1;
    std::vector<uint8_t> bytes = fw_from_hex(d);
    // Every byte took two digits, so this holds only when all digits were used: "hex:ff0" yields
    // one byte for three digits and falls through to the literal seven characters.
    if (bytes.size() * 2 == strlen(d)) {
      size_t n = bytes.size() < width ? bytes.size() : width;
      memcpy_s(out, width, bytes.data(), n);
      return n;
    }
  }
  // strnlen stops at width, so the terminating NUL is never copied and a longer text is cut at
  // width bytes.
  size_t n = strnlen(text, width);
  memcpy_s(out, width, text, n);
  return n;
}

void fw_put_text(uint8_t *buf, size_t len, size_t off, size_t width, const char *text) {
  // The same whole-field rule as fw_put_le: a field that does not fit leaves the buffer untouched
  // rather than half cleared.
  if (buf == nullptr || text == nullptr || off > len || width > len - off) return;
  // The rest of the field is NUL, as the firmware writes its texts.
  memset_s(buf + off, width, 0, width);
  (void)fw_text_bytes(text, buf + off, width);
}

// from >= to is an empty range and answers true; p must cover bytes up to to - 1.
bool fw_zero(const uint8_t *p, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

// fw_plain_read(ctx, 64), for instance, accepts only a READ without parameters whose data-in
// buffer holds at least 64 bytes.
bool fw_plain_read(const fw_ctx *ctx, size_t need, uint16_t param_len) {
  return ctx->req->kind == FW_KIND_READ && ctx->req->param_len == param_len && ctx->din != nullptr &&
         ctx->din_len >= need;
}

bool fw_plain_result(const fw_ctx *ctx) { return ctx->req->kind == FW_KIND_RESULT && ctx->req->param_len == 0; }

namespace {

// Entry i is byte i placed in the top 8 bits and run through the polynomial eight times, most
// significant bit first.
struct crc_table {
  uint32_t t[256];
  crc_table() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int b = 0; b < 8; ++b) r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04C11DB7u : r << 1;
      t[i] = r;
    }
  }
};

}  // namespace

uint32_t fw_crc32(const uint8_t *p, size_t n) {
  // A function-local static, so the table is built once, on the first call.
  static const crc_table tab;
  uint32_t r = 0;
  // Each input byte is folded into the register's top byte and replaced through the table; with an
  // initial value of 0, an empty input or one of only zero bytes gives 0.
  for (size_t i = 0; i < n; ++i) r = (r << 8) ^ tab.t[((r >> 24) ^ p[i]) & 0xff];
  return r;
}

// ---- lookups

int64_t fw_int(json_object *obj, const char *key, int64_t dflt) {
  json_object *v = nullptr;
  // A missing object, a missing key and a JSON null all give dflt; any other type goes through
  // json-c's int64 conversion, which parses a string's text.
  if (obj == nullptr || !json_object_object_get_ex(obj, key, &v) || v == nullptr) return dflt;
  return json_object_get_int64(v);
}

uint64_t fw_u64(json_object *obj, const char *key, uint64_t dflt) {
  // Goes through the signed reader, so a stored negative number comes back as its two's-complement
  // unsigned value.
  return static_cast<uint64_t>(fw_int(obj, key, static_cast<int64_t>(dflt)));
}

const char *fw_str(json_object *obj, const char *key, const char *dflt) {
  json_object *v = nullptr;
  // Only a string value is returned; a number under the key gives dflt, not its text, and the
  // pointer stays owned by the JSON object.
  if (obj == nullptr || !json_object_object_get_ex(obj, key, &v) || !json_object_is_type(v, json_type_string))
    return dflt;
  return json_object_get_string(v);
}

size_t fw_len(json_object *array) {
  return array != nullptr && json_object_is_type(array, json_type_array) ? json_object_array_length(array) : 0;
}

json_object *fw_find_by(json_object *list, const char *key, int64_t v) {
  for (size_t i = 0; list != nullptr && i < json_object_array_length(list); ++i) {
    json_object *o = json_object_array_get_idx(list, i);
    // An entry without the key compares as -1, so a search for v = -1 finds the first entry
    // lacking it.
    if (fw_int(o, key, -1) == v) return o;
  }
  return nullptr;
}

json_object *fw_drive_at(fw_ctx *ctx, int64_t enc, int64_t slot) {
  json_object *drives = json_object_object_get(ctx->ctrl, "drives");
  size_t n = drives != nullptr ? json_object_array_length(drives) : 0;
  for (size_t i = 0; i < n; ++i) {
    json_object *d = json_object_array_get_idx(drives, i);
    // The first match in array order wins; as in fw_find_by, enc or slot -1 matches a drive
    // without that key.
    if (fw_int(d, "enc", -1) == enc && fw_int(d, "slot", -1) == slot) return d;
  }
  return nullptr;
}

namespace {

json_object *attached(fw_ctx *ctx, json_object *o, const char *key, json_type type) {
  json_object *v = nullptr;
  // The found branch marks nothing changed; a value of another type under key is replaced, since
  // json_object_object_add releases the old value.
  if (json_object_object_get_ex(o, key, &v) && json_object_is_type(v, type)) return v;
  v = type == json_type_array ? json_object_new_array() : json_object_new_object();
  // Inside a handler the attachment goes through fw_set, so it counts as a change of the state;
  // outside one there is no ctx to mark.
  if (ctx != nullptr) {
    fw_set(ctx, o, key, v);
  } else {
    json_object_object_add(o, key, v);
  }
  return v;
}

}  // namespace

json_object *fw_array_of(fw_ctx *ctx, json_object *o, const char *key) {
  return attached(ctx, o, key, json_type_array);
}

json_object *fw_object_of(fw_ctx *ctx, json_object *o, const char *key) {
  return attached(ctx, o, key, json_type_object);
}

int64_t fw_int(fw_flat_item &item, const char *key, int64_t dflt) {
  const sim_flat_entry *e = sim_flat_find(item.obj, key);
  if (e == nullptr || e->kind == sim_flat_kind::null) return dflt;
  // A string entry's number is not what json-c would parse from the text, so the caller must check
  // ok and read through json-c instead.
  if (e->kind == sim_flat_kind::string) item.ok = false;  // json-c parses the text
  return e->num;
}

const char *fw_str(fw_flat_item &item, const char *key, const char *dflt) {
  const sim_flat_entry *e = sim_flat_find(item.obj, key);
  return e != nullptr && e->kind == sim_flat_kind::string ? e->str : dflt;
}

// A state without "clock" stands at FW_CLOCK_EPOCH.
int64_t fw_clock(json_object *state) { return fw_int(state, "clock", FW_CLOCK_EPOCH); }

bool fw_parse_u64(const char *s, uint64_t *out) {
  // The leading '-' is refused because strtoull would accept it and negate the value.
  if (s == nullptr || *s == '\0' || *s == '-') return false;
  char *end = nullptr;
  errno = 0;
  unsigned long long v = strtoull(s, &end, 0);
  // errno catches values beyond unsigned long long (ERANGE); the end check refuses trailing text
  // such as "12k".
  if (errno != 0 || *end != '\0') return false;
  *out = v;
  return true;
}

// ---- state edits

void fw_changed(fw_ctx *ctx) { ctx->changed = true; }

void fw_set(fw_ctx *ctx, json_object *obj, const char *key, json_object *value) {
  // json_object_object_add takes over value and releases whatever the key held before.
  json_object_object_add(obj, key, value);
  fw_changed(ctx);
}

void fw_set_int(fw_ctx *ctx, json_object *obj, const char *key, int64_t v) {
  fw_set(ctx, obj, key, json_object_new_int64(v));
}

void fw_set_str(fw_ctx *ctx, json_object *obj, const char *key, const char *text) {
  fw_set(ctx, obj, key, json_object_new_string(text));
}

void fw_unset(fw_ctx *ctx, json_object *obj, const char *key) {
  // The state is marked changed even when key was absent.
  json_object_object_del(obj, key);
  fw_changed(ctx);
}

void fw_append(fw_ctx *ctx, json_object *array, json_object *value) {
  json_object_array_add(array, value);
  fw_changed(ctx);
}

void fw_remove(fw_ctx *ctx, json_object *array, size_t idx) {
  // The entries after idx move down by one, so a caller removing by index inside a loop sees later
  // entries shift.
  json_object_array_del_idx(array, idx, 1);
  fw_changed(ctx);
}

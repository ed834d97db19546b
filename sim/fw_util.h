// Helpers every handler of the firmware model uses: the request kinds, the
// little-endian readers and bounded writers at byte offsets, the zero checks
// and frame checks of a request, the CRC-32 of the transfers, and the
// lookups and edits of the state.
#ifndef CORVEX_SIM_FW_UTIL_H
#define CORVEX_SIM_FW_UTIL_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "sim/sim_fw.h"

struct json_object;
struct sim_flat_object;

// The kind byte of a management request (byte 8 of the block).
enum fw_kind : uint8_t {
  FW_KIND_NO_DATA = 0xC0,     // parameters only
  FW_KIND_WRITE = 0xC1,       // data to the controller
  FW_KIND_READ = 0xC2,        // data from the controller
  FW_KIND_LONG_PARAM = 0xC3,  // parameters above 24 bytes, sent as data
  FW_KIND_RESULT = 0xC4,      // the answer in the result words
};

// Little-endian readers at byte offsets; fw_get_le reads width bytes (1 to 8).
uint16_t fw_get16(const uint8_t *p, size_t off);
uint32_t fw_get32(const uint8_t *p, size_t off);
uint64_t fw_get64(const uint8_t *p, size_t off);
uint64_t fw_get_le(const uint8_t *p, size_t off, size_t width);

// Bounded little-endian writers: nothing is written past len (or into a
// NULL buffer). fw_put_le writes the low width bytes (1 to 8) of v.
void fw_put8(uint8_t *buf, size_t len, size_t off, uint64_t v);
void fw_put16(uint8_t *buf, size_t len, size_t off, uint64_t v);
void fw_put32(uint8_t *buf, size_t len, size_t off, uint64_t v);
void fw_put64(uint8_t *buf, size_t len, size_t off, uint64_t v);
void fw_put_le(uint8_t *buf, size_t len, size_t off, size_t width, uint64_t v);
// The bytes a text of the state stands for, at most width of them, into
// out: the number written. The state is UTF-8 JSON, so the raw bytes a
// controller may send (0xff, a lone continuation byte) are kept there as
// "hex:" and two hexadecimal digits per byte; any other text, and one
// whose digits do not make whole bytes, stands for itself up to its NUL.
size_t fw_text_bytes(const char *text, uint8_t *out, size_t width);
// The bytes of hexadecimal digit pairs, up to the first pair that is not
// one.
std::vector<uint8_t> fw_from_hex(const char *text);
// The bytes of a state text (fw_text_bytes) into a field of width bytes;
// the rest of the field is NUL.
void fw_put_text(uint8_t *buf, size_t len, size_t off, size_t width, const char *text);

// Whether bytes from..to-1 of p are all zero.
bool fw_zero(const uint8_t *p, size_t from, size_t to);

// A read without parameters but param_len bytes, into a buffer of at least
// need bytes; a request answered in the result words, without parameters.
bool fw_plain_read(const fw_ctx *ctx, size_t need, uint16_t param_len = 0);
bool fw_plain_result(const fw_ctx *ctx);

// CRC-32 as the firmware computes it over its transfers: MSB first,
// polynomial 0x04C11DB7, initial value 0, no final inversion.
uint32_t fw_crc32(const uint8_t *p, size_t n);

// Lookups in the state. A number read unsigned keeps all ones all ones.
int64_t fw_int(json_object *obj, const char *key, int64_t dflt);
uint64_t fw_u64(json_object *obj, const char *key, uint64_t dflt);
const char *fw_str(json_object *obj, const char *key, const char *dflt);
// Length of an array; 0 for NULL or anything else.
size_t fw_len(json_object *array);
// The first entry of list whose number `key` is v, or NULL.
json_object *fw_find_by(json_object *list, const char *key, int64_t v);
// The drive at enclosure:slot of the addressed controller, or NULL.
json_object *fw_drive_at(fw_ctx *ctx, int64_t enc, int64_t slot);
// The array or object under key, a new empty one attached where there is
// none of that type. ctx NULL for an edit outside a handler; in one,
// attaching changes the state.
json_object *fw_array_of(fw_ctx *ctx, json_object *o, const char *key);
json_object *fw_object_of(fw_ctx *ctx, json_object *o, const char *key);

// fw_int and fw_str on an object read flat: the same answers as on its
// json-c object, or *ok false where that takes json-c (a number read
// from a string).
struct fw_flat_item {
  const sim_flat_object &obj;
  bool ok;
};
int64_t fw_int(fw_flat_item &item, const char *key, int64_t dflt);
const char *fw_str(fw_flat_item &item, const char *key, const char *dflt);

// The simulated clock of the state in seconds; a state without one stands
// at the clock's start.
constexpr int64_t FW_CLOCK_EPOCH = 1767225600;  // 2026-01-01 00:00:00 UTC
int64_t fw_clock(json_object *state);

// Decimal or 0x hex, no sign; false for anything else.
bool fw_parse_u64(const char *s, uint64_t *out);

// State-edit helpers of the handlers: each marks the state changed.
void fw_changed(fw_ctx *ctx);
void fw_set(fw_ctx *ctx, json_object *obj, const char *key, json_object *value);  // takes value
void fw_set_int(fw_ctx *ctx, json_object *obj, const char *key, int64_t v);
void fw_set_str(fw_ctx *ctx, json_object *obj, const char *key, const char *text);
void fw_unset(fw_ctx *ctx, json_object *obj, const char *key);
void fw_append(fw_ctx *ctx, json_object *array, json_object *value);  // takes value
void fw_remove(fw_ctx *ctx, json_object *array, size_t idx);

#endif

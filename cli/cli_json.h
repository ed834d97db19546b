// The JSON result document and the table-driven row builders.
#ifndef CORVEX_CLI_JSON_H
#define CORVEX_CLI_JSON_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include <json-c/json.h>

#include "cli/cli_types.h"

enum json_create_type : uint32_t {
  JSON_TYPE_STRING = 1,
  JSON_TYPE_INT64 = 2,
  JSON_TYPE_UINT64 = 3,
  JSON_TYPE_OBJECT = 4,
};

// One key of an object to build. value holds the text pointer (string),
// the integer (int64, uint64) or a built json_object pointer (object). For
// the integer types a nonzero na_value equal to value gives "NA".
struct json_row {
  const char *key;
  uint32_t type;
  uint64_t value;
  uint64_t na_value;
};

inline json_row json_row_str(const char *key, const char *text) {
  return {key, JSON_TYPE_STRING, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(text)), 0};
}
inline json_row json_row_i64(const char *key, int64_t v, int64_t na = 0) {
  return {key, JSON_TYPE_INT64, static_cast<uint64_t>(v), static_cast<uint64_t>(na)};
}
inline json_row json_row_u64(const char *key, uint64_t v, uint64_t na = 0) {
  return {key, JSON_TYPE_UINT64, v, na};
}
inline json_row json_row_obj(const char *key, struct json_object *obj) {
  return {key, JSON_TYPE_OBJECT, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(obj)), 0};
}

#define JSON_ROWS_MAX 128
#define JSON_PRINT_FLAGS (JSON_C_TO_STRING_PRETTY | JSON_C_TO_STRING_PRETTY_TAB)

// Ownership: the json_object values of JSON_TYPE_OBJECT rows always pass to
// the builder, whatever the result (added to the object, or released).

// New object from rows[0..n), n 1..128; NULL on any failure.
struct json_object *json_create_object(const struct json_row *rows, size_t n);
// The same without the count check.
struct json_object *json_build_object(const struct json_row *rows, size_t n);
// Adds rows[0..n) to obj. 0; -65555 absent obj or rows, n out of 1..128;
// -22 a failing row, and obj is then released (the caller drops it).
int json_fill_object(struct json_object *obj, const struct json_row *rows, size_t n);
// Adds or replaces key; obj takes val over. -22 for an absent argument (val
// is then released when present).
int json_add_obj(struct json_object *obj, const char *key, struct json_object *val);
// Appends val to the array, which takes it over. -22 for an absent
// argument (val is then released when present).
int json_add_array_item(struct json_object *array, struct json_object *val);

// Builds the run's document {ToolInformation, CommandStatus (0, "Success",
// "None"), CommandData {}} into root->root_json, releasing any old one.
// 0 or -22.
int out_json_root_create(struct cli_root *root);
// Replaces the run's document by {ToolInformation, CommandList []}. 0 or -22.
int out_json_list_root(struct cli_root *root);
// Prints the document pretty with tabs and a newline, as valid UTF-8
// (out_utf8_repair of the serialized text).
void out_json_print(struct json_object *doc);
// text[0..len) with every byte that is not part of a valid UTF-8 sequence
// replaced by U+FFFD: one replacement per maximal invalid subpart (an
// overlong form, a surrogate, a code point above U+10FFFF, a lone or cut
// sequence), valid sequences kept as they are.
std::string out_utf8_repair(const char *text, size_t len);

#endif

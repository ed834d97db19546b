// The JSON result document and the row builders.
#include "cli/cli_json.h"

#include <stdio.h>
#include <string.h>

#include "base/diag.h"
#include "cli/cli_out.h"
#include "cli/cli_util.h"

namespace {

json_object *row_object(const json_row &row) {
  return reinterpret_cast<json_object *>(static_cast<uintptr_t>(row.value));
}

// The object values of rows not consumed yet pass to the builder too.
void release_objects(const json_row *rows, size_t from, size_t n) {
  for (size_t i = from; i < n; i++)
    if (rows[i].type == JSON_TYPE_OBJECT) json_object_put(row_object(rows[i]));
}

json_object *row_value(const json_row &row) {
  switch (row.type) {
    case JSON_TYPE_STRING: {
      const char *text = reinterpret_cast<const char *>(static_cast<uintptr_t>(row.value));
      return text != nullptr ? json_object_new_string(text) : nullptr;
    }
    case JSON_TYPE_INT64:
    case JSON_TYPE_UINT64:
      if (row.na_value != 0 && row.value == row.na_value) return json_object_new_string("NA");
      if (row.type == JSON_TYPE_INT64) return json_object_new_int64(static_cast<int64_t>(row.value));
      return json_object_new_uint64(row.value);
    case JSON_TYPE_OBJECT:
      return row_object(row);
    default:
      diag(0, "The JSON creation type [%u] is not supported.\n", row.type);
      return nullptr;
  }
}

// Adds rows[0..n) to obj; on a failing row releases the rest of the rows'
// objects and answers -22 (obj itself is left to the caller).
int add_rows(json_object *obj, const json_row *rows, size_t n) {
  for (size_t i = 0; i < n; i++) {
    json_object *v = row_value(rows[i]);
    int r = v != nullptr ? json_add_obj(obj, rows[i].key, v) : -22;
    diag(4, "Create and add json_object Success. Name %s, val 0x%llx, ret %d\n",
         rows[i].key != nullptr ? rows[i].key : "", static_cast<unsigned long long>(rows[i].value),
         r);
    if (r != 0) {
      release_objects(rows, i + 1, n);
      return -22;
    }
  }
  return 0;
}

bool rows_usable(const json_row *rows, size_t n) {
  if (rows != nullptr && n >= 1 && n <= JSON_ROWS_MAX) return true;
  diag(0, "Param for create jsons error, table %p, len %llu\n", static_cast<const void *>(rows),
       static_cast<unsigned long long>(n));
  return false;
}

json_object *tool_information(const cli_root *root) {
  const json_row rows[] = {json_row_str("Name", root->tool_name), json_row_str("Version", root->version),
                           json_row_str("BuildTime", root->build_time)};
  return json_create_object(rows, 3);
}

}  // namespace

json_object *json_build_object(const json_row *rows, size_t n) {
  if (rows == nullptr) return nullptr;
  json_object *obj = json_object_new_object();
  if (obj == nullptr) {
    release_objects(rows, 0, n);
    return nullptr;
  }
  if (add_rows(obj, rows, n) != 0) {
    json_object_put(obj);
    return nullptr;
  }
  return obj;
}

json_object *json_create_object(const json_row *rows, size_t n) {
  if (!rows_usable(rows, n)) {
    // A table over the limit still hands its objects over.
    if (rows != nullptr) release_objects(rows, 0, n);
    return nullptr;
  }
  return json_build_object(rows, n);
}

int json_fill_object(json_object *obj, const json_row *rows, size_t n) {
  if (obj == nullptr || !rows_usable(rows, n)) {
    if (rows != nullptr) release_objects(rows, 0, n);
    return CLI_ERR_OS;
  }
  if (add_rows(obj, rows, n) != 0) {
    json_object_put(obj);
    return -22;
  }
  return 0;
}

int json_add_obj(json_object *obj, const char *key, json_object *val) {
  if (obj == nullptr || key == nullptr || val == nullptr) {
    diag(0, "Error, param is null for json obj add, obj %p, key %p, val %p\n",
         static_cast<void *>(obj), static_cast<const void *>(key), static_cast<void *>(val));
    json_object_put(val);
    return -22;
  }
  if (json_object_object_add(obj, key, val) != 0) {
    json_object_put(val);
    return -22;
  }
  return 0;
}

int json_add_array_item(json_object *array, json_object *val) {
  if (array == nullptr || val == nullptr) {
    diag(0, "Error, param is null for json obj add, obj %p, val %p\n", static_cast<void *>(array),
         static_cast<void *>(val));
    json_object_put(val);
    return -22;
  }
  if (json_object_array_add(array, val) != 0) {
    json_object_put(val);
    return -22;
  }
  return 0;
}

namespace {

// Replaces the run's document by {ToolInformation, key: value}.
int replace_root(cli_root *root, const json_row &second, const json_row *third) {
  const json_row rows[] = {json_row_obj("ToolInformation", tool_information(root)), second,
                           third != nullptr ? *third : json_row{}};
  json_object *doc = json_create_object(rows, third != nullptr ? 3 : 2);
  if (doc == nullptr) return -22;
  json_object_put(root->root_json);
  root->root_json = doc;
  return 0;
}

}  // namespace

int out_json_root_create(cli_root *root) {
  if (root == nullptr) return -22;
  const json_row status_rows[] = {json_row_i64("StatusCode", 0), json_row_str("Status", "Success"),
                                  json_row_str("Description", "None")};
  const json_row data = json_row_obj("CommandData", json_object_new_object());
  return replace_root(root, json_row_obj("CommandStatus", json_create_object(status_rows, 3)), &data);
}

int out_json_list_root(cli_root *root) {
  if (root == nullptr) return -22;
  return replace_root(root, json_row_obj("CommandList", json_object_new_array()), nullptr);
}

namespace {

// The range of the continuation byte at index k (1..3) of a sequence that
// starts with lead: the second byte's range excludes overlong forms,
// surrogates and code points above U+10FFFF.
bool continues(unsigned char lead, size_t k, unsigned char c) {
  unsigned char lo = 0x80, hi = 0xbf;
  if (k == 1) {
    if (lead == 0xe0) lo = 0xa0;
    else if (lead == 0xed) hi = 0x9f;
    else if (lead == 0xf0) lo = 0x90;
    else if (lead == 0xf4) hi = 0x8f;
  }
  return c >= lo && c <= hi;
}

// Length of the sequence a lead byte starts; 0 for a byte that starts none.
size_t sequence_len(unsigned char lead) {
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 0;
}

}  // namespace

std::string out_utf8_repair(const char *text, size_t len) {
  static constexpr char kReplacement[] = "\xef\xbf\xbd";
  std::string out;
  if (text == nullptr) return out;
  out.reserve(len);
  const auto *p = reinterpret_cast<const unsigned char *>(text);
  size_t i = 0;
  while (i < len) {
    if (p[i] < 0x80) {
      out.push_back(static_cast<char>(p[i++]));
      continue;
    }
    size_t need = sequence_len(p[i]);
    size_t k = 1;
    while (k < need && i + k < len && continues(p[i], k, p[i + k])) k++;
    if (need != 0 && k == need) {
      out.append(text + i, need);
    } else {
      out.append(kReplacement, 3);
    }
    // A cut sequence is replaced as one; the byte that cut it starts anew.
    i += k;
  }
  return out;
}

void out_json_print(json_object *doc) {
  const char *text = doc != nullptr ? json_object_to_json_string_ext(doc, JSON_PRINT_FLAGS) : nullptr;
  if (text == nullptr) return;
  // json-c escapes control bytes but copies bytes of 0x80 and above as they
  // come, so a device text can make the document invalid UTF-8. Repaired on
  // the serialized text, which holds every key and value, copied or not,
  // however they entered the document: everything json-c writes outside the
  // strings is ASCII, and no ASCII byte is part of a multi-byte sequence, so
  // a repair never reaches past a string's quotes.
  std::string shown = out_utf8_repair(text, strlen(text));
  printf("%s\n", shown.c_str());
}

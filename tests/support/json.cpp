/*
 * Thin helpers over json-c for tests. parse_json accepts exactly one document, and member, at,
 * str_at and text_of walk objects. json_doc owns a parsed root, frees it on destruction and
 * resolves dotted paths.
 */
#include "tests/support/json.h"

#include <gtest/gtest.h>

#include <sstream>

namespace support {

json_object *parse_json(const std::string &text) {
  json_tokener *tok = json_tokener_new();
  json_object *obj = json_tokener_parse_ex(tok, text.c_str(), static_cast<int>(text.size()));
  // Only spaces, tabs and newlines may follow the document, so "{} x" or two documents in a row
  // count as not whole.
  bool whole = json_tokener_get_error(tok) == json_tokener_success &&
               text.find_first_not_of(" \t\n", json_tokener_get_parse_end(tok)) == std::string::npos;
  json_tokener_free(tok);
  // A document that parsed but had trailing text is released here, and the caller gets nullptr.
  if (!whole && obj != nullptr) {
    json_object_put(obj);
    return nullptr;
  }
  return obj;
}

json_object *member(json_object *obj, const char *key) {
  json_object *v = nullptr;
  return json_object_object_get_ex(obj, key, &v) ? v : nullptr;
}

json_object *at(json_object *obj, std::initializer_list<const char *> keys) {
  for (const char *k : keys) {
    json_object *next = nullptr;
    if (obj == nullptr || !json_object_object_get_ex(obj, k, &next)) return nullptr;
    obj = next;
  }
  return obj;
}

std::string str_at(json_object *obj, std::initializer_list<const char *> keys) {
  json_object *v = at(obj, keys);
  // "<absent>" marks a missing key so it differs from a present empty string; json_doc::str
  // returns "" instead.
  return v != nullptr ? json_object_get_string(v) : std::string("<absent>");
}

std::string text_of(json_object *obj, const char *key) {
  json_object *v = member(obj, key);
  return v != nullptr ? json_object_get_string(v) : std::string("<absent>");
}

std::vector<std::string> keys_of(json_object *obj) {
  std::vector<std::string> keys;
  if (obj == nullptr || !json_object_is_type(obj, json_type_object)) return keys;
  json_object_object_foreach(obj, key, val) {
    (void)val;
    keys.push_back(key);
  }
  return keys;
}

json_doc::json_doc(const std::string &text) : doc(parse_json(text)) {
  // A failed parse records a test failure but still constructs the object, and every later lookup
  // then yields nullptr.
  EXPECT_NE(doc, nullptr) << "not one JSON document:\n" << text;
}

json_doc::~json_doc() { json_object_put(doc); }

json_object *json_doc::at(const std::string &path) const {
  json_object *cur = doc;
  std::istringstream parts(path);
  // A path such as "items.0.name" indexes arrays with a number segment, which std::stoul converts
  // and throws on if it is not a number. Any missing step gives nullptr, and an empty path returns
  // the root.
  for (std::string key; cur != nullptr && std::getline(parts, key, '.');) {
    if (json_object_is_type(cur, json_type_array)) {
      cur = json_object_array_get_idx(cur, std::stoul(key));
    } else if (!json_object_object_get_ex(cur, key.c_str(), &cur)) {
      cur = nullptr;
    }
  }
  return cur;
}

std::string json_doc::str(const std::string &path) const {
  json_object *v = at(path);
  return v != nullptr ? json_object_get_string(v) : "";
}

}  // namespace support

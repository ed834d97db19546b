// JSON output read back with json-c: the whole text as one document, members
// by key or by path.
#ifndef CORVEX_TESTS_SUPPORT_JSON_H
#define CORVEX_TESTS_SUPPORT_JSON_H

#include <json-c/json.h>
#include <stdint.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace support {

// The whole text as one JSON document (only white space may follow), or
// NULL. The caller releases it.
json_object *parse_json(const std::string &text);

// Member key of an object, or NULL.
json_object *member(json_object *obj, const char *key);
// Member at a path of keys ("CommandData", "VirtualDriveInformation", ...).
json_object *at(json_object *obj, std::initializer_list<const char *> keys);
std::string str_at(json_object *obj, std::initializer_list<const char *> keys);
// Text of member key, "<absent>" when there is none.
std::string text_of(json_object *obj, const char *key);
// Keys of an object in document order.
std::vector<std::string> keys_of(json_object *obj);

// A parsed document of the tool's output, released with the holder; a text
// that is not one document fails the test.
struct json_doc {
  json_object *doc = nullptr;
  explicit json_doc(const std::string &text);
  ~json_doc();
  json_doc(const json_doc &) = delete;
  json_doc &operator=(const json_doc &) = delete;
  json_object *status() const { return member(doc, "CommandStatus"); }
  json_object *data() const { return member(doc, "CommandData"); }
  int64_t code() const { return json_object_get_int64(member(status(), "StatusCode")); }
  // Value at a dotted path ("CommandData.DriveHealthStatus.Prefail"); array
  // indexes are numbers. NULL when absent.
  json_object *at(const std::string &path) const;
  // Its text ("" when absent).
  std::string str(const std::string &path) const;
};

}  // namespace support

#endif

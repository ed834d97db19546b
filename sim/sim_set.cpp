// Editing one entry of a root's state by a dotted path, for tests and the
// control program: any reply field can be given any value.
#include <errno.h>
#include <json-c/json.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "sim/sim.h"

namespace {

bool is_index(const std::string &s) {
  if (s.empty() || s.size() > 6) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

std::vector<std::string> split_path(const char *path) {
  std::vector<std::string> parts;
  std::string cur;
  for (const char *p = path; *p != '\0'; ++p) {
    if (*p == '.') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  parts.push_back(cur);
  return parts;
}

// A number (all 64 bits: 0xffffffffffffffff is kept as its bit pattern),
// JSON, or the text itself.
json_object *parse_value(const char *text) {
  if (*text != '\0') {
    char *end = nullptr;
    errno = 0;
    if (text[0] == '-') {
      long long v = strtoll(text, &end, 0);
      if (errno == 0 && *end == '\0') return json_object_new_int64(v);
    } else {
      unsigned long long v = strtoull(text, &end, 0);
      if (errno == 0 && *end == '\0') return json_object_new_int64(static_cast<int64_t>(v));
    }
  }
  json_object *j = json_tokener_parse(text);
  if (j != nullptr) return j;
  return json_object_new_string(text);
}

json_object *new_container(const std::string &next) {
  return is_index(next) ? json_object_new_array() : json_object_new_object();
}

// The child named part of cur, created (as the container the next part
// needs) when missing.
json_object *step(json_object *cur, const std::string &part, const std::string &next) {
  if (json_object_is_type(cur, json_type_array)) {
    if (!is_index(part)) return nullptr;
    size_t i = std::stoul(part);
    size_t n = json_object_array_length(cur);
    if (i == n) json_object_array_add(cur, new_container(next));
    return i <= n ? json_object_array_get_idx(cur, i) : nullptr;
  }
  if (!json_object_is_type(cur, json_type_object)) return nullptr;
  json_object *child = nullptr;
  if (!json_object_object_get_ex(cur, part.c_str(), &child) || child == nullptr) {
    child = new_container(next);
    json_object_object_add(cur, part.c_str(), child);
  }
  return child;
}

int set_last(json_object *cur, const std::string &part, const char *value) {
  if (json_object_is_type(cur, json_type_array)) {
    if (!is_index(part)) return -1;
    size_t i = std::stoul(part);
    size_t n = json_object_array_length(cur);
    if (value == nullptr) return i < n && json_object_array_del_idx(cur, i, 1) == 0 ? 0 : -1;
    if (i > n) return -1;
    json_object *v = parse_value(value);
    return i == n ? json_object_array_add(cur, v) : json_object_array_put_idx(cur, i, v);
  }
  if (!json_object_is_type(cur, json_type_object)) return -1;
  if (value == nullptr) {
    json_object_object_del(cur, part.c_str());
    return 0;
  }
  return json_object_object_add(cur, part.c_str(), parse_value(value));
}

}  // namespace

int sim_set_value(const char *root, const char *path, const char *value) {
  if (root == nullptr || path == nullptr || *path == '\0') return -1;
  sim_hold hold(root);
  json_object *st = hold.ok() ? sim_run_state() : nullptr;
  if (st == nullptr) {
    fprintf(stderr, "corvexsim: no state in %s\n", root);
    return -1;
  }
  std::vector<std::string> parts = split_path(path);
  json_object *cur = st;
  for (size_t i = 0; cur != nullptr && i + 1 < parts.size(); ++i) cur = step(cur, parts[i], parts[i + 1]);
  int ret = cur != nullptr ? set_last(cur, parts.back(), value) : -1;
  if (ret != 0) {
    fprintf(stderr, "corvexsim: cannot set %s\n", path);
    // Nothing of a refused edit is kept (steps may have added containers).
    sim_run_discard();
    return ret;
  }
  sim_run_changed();
  ret = sim_run_save();
  if (ret == 0) ret = sim_sync_host(root);
  return ret;
}

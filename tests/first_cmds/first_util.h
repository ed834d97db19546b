// End-to-end runs of corvexcli-sim on a fresh simulated host per test, with
// golden files and a real JSON parser.
#ifndef CORVEX_TESTS_FIRST_CMDS_FIRST_UTIL_H
#define CORVEX_TESTS_FIRST_CMDS_FIRST_UTIL_H

#include <gtest/gtest.h>
#include <json-c/json.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "sim/sim.h"
#include "tests/cli_run/run_util.h"
#include "tests/sim/sim_test_util.h"

namespace first {

inline const std::string k_golden = std::string(CORVEX_SOURCE_DIR) + "/tests/first_cmds/golden/";

// Compares with a golden file; CORVEX_UPDATE_GOLDEN=1 rewrites it instead.
inline void expect_golden(const std::string &name, const std::string &text) {
  std::string masked = mask_build_time(text);
  if (getenv("CORVEX_UPDATE_GOLDEN") != nullptr) {
    write_file(k_golden + name, masked);
    return;
  }
  EXPECT_EQ(masked, read_file(k_golden + name))
      << "golden file tests/first_cmds/golden/" << name
      << " differs; if the change is intended, rerun with CORVEX_UPDATE_GOLDEN=1 and review the diff";
}

// Keys of a JSON object in document order.
inline std::vector<std::string> keys_of(json_object *obj) {
  std::vector<std::string> keys;
  if (obj == nullptr || !json_object_is_type(obj, json_type_object)) return keys;
  json_object_object_foreach(obj, key, val) {
    (void)val;
    keys.push_back(key);
  }
  return keys;
}

inline json_object *member(json_object *obj, const char *key) {
  json_object *v = nullptr;
  return json_object_object_get_ex(obj, key, &v) ? v : nullptr;
}

inline std::string text_of(json_object *obj, const char *key) {
  json_object *v = member(obj, key);
  return v != nullptr ? json_object_get_string(v) : std::string("<absent>");
}

// A parsed document, released with the holder.
struct json_doc {
  json_object *doc = nullptr;
  explicit json_doc(const std::string &text) : doc(json_tokener_parse(text.c_str())) {}
  ~json_doc() { json_object_put(doc); }
  json_doc(const json_doc &) = delete;
  json_doc &operator=(const json_doc &) = delete;
  json_object *data() const { return member(doc, "CommandData"); }
  int64_t code() const { return json_object_get_int64(member(member(doc, "CommandStatus"), "StatusCode")); }
};

// A fresh simulated host per test (refused requests fail the test), run
// through the corvexcli-sim binary.
class sim_run : public simtest::SimHost {
 protected:
  void set(const std::string &path, const std::string &value) {
    ASSERT_EQ(sim_set_value(root.c_str(), path.c_str(), value.c_str()), 0) << path;
  }
  run_result run(const std::vector<std::string> &words) {
    std::vector<std::string> argv = {std::string(CORVEX_BINARY_DIR) + "/sim/corvexcli-sim", "--sim-root", root};
    argv.insert(argv.end(), words.begin(), words.end());
    run_result r = run_prog(argv);
    EXPECT_EQ(r.err, "") << "standard error of a run";
    return r;
  }
};

}  // namespace first

#endif

// Runs of corvexcli-sim on a fresh simulated host per test, with golden
// files, a real JSON parser and edits of the controller's state.
#ifndef CORVEX_TESTS_CTRL_REPORTS_REPORTS_UTIL_H
#define CORVEX_TESTS_CTRL_REPORTS_REPORTS_UTIL_H

#include <gtest/gtest.h>
#include <json-c/json.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "sim/sim.h"
#include "tests/cli_run/run_util.h"
#include "tests/sim/sim_test_util.h"

namespace reports {

inline const std::string k_golden = std::string(CORVEX_SOURCE_DIR) + "/tests/ctrl_reports/golden/";

// Compares with a golden file; CORVEX_UPDATE_GOLDEN=1 rewrites it instead.
inline void expect_golden(const std::string &name, const std::string &text) {
  std::string masked = mask_build_time(text);
  if (getenv("CORVEX_UPDATE_GOLDEN") != nullptr) {
    write_file(k_golden + name, masked);
    return;
  }
  EXPECT_EQ(masked, read_file(k_golden + name))
      << "golden file tests/ctrl_reports/golden/" << name
      << " differs; if the change is intended, rerun with CORVEX_UPDATE_GOLDEN=1 and review the diff";
}

inline json_object *member(json_object *obj, const char *key) {
  json_object *v = nullptr;
  return json_object_object_get_ex(obj, key, &v) ? v : nullptr;
}

// A parsed document, released with the holder.
struct json_doc {
  json_object *doc = nullptr;
  explicit json_doc(const std::string &text) : doc(json_tokener_parse(text.c_str())) {}
  ~json_doc() { json_object_put(doc); }
  json_doc(const json_doc &) = delete;
  json_doc &operator=(const json_doc &) = delete;
  json_object *status() const { return member(doc, "CommandStatus"); }
  int64_t code() const { return json_object_get_int64(member(status(), "StatusCode")); }
};

// Requests of one admin code in the journal.
inline std::vector<simtest::entry> of_code(const std::vector<simtest::entry> &all, int64_t code) {
  std::vector<simtest::entry> out;
  for (const simtest::entry &e : all) {
    if (e.code == code) out.push_back(e);
  }
  return out;
}

class sim_run : public simtest::SimHost {
 protected:
  // Sets key of controller ctrl in the state to the JSON value in text.
  void set_ctrl(int ctrl, const char *key, const std::string &text) {
    json_object *st = sim_state_load(root.c_str());
    ASSERT_NE(st, nullptr);
    json_object *c = json_object_array_get_idx(member(st, "controllers"), static_cast<size_t>(ctrl));
    json_object *value = json_tokener_parse(text.c_str());
    ASSERT_NE(c, nullptr);
    ASSERT_NE(value, nullptr) << text;
    json_object_object_add(c, key, value);
    ASSERT_EQ(sim_state_save(root.c_str(), st), 0);
    json_object_put(st);
  }
  run_result run(const std::vector<std::string> &words) {
    std::vector<std::string> argv = {std::string(CORVEX_BINARY_DIR) + "/sim/corvexcli-sim", "--sim-root", root};
    argv.insert(argv.end(), words.begin(), words.end());
    run_result r = run_prog(argv);
    EXPECT_EQ(r.err, "") << "standard error of a run";
    return r;
  }
};

}  // namespace reports

#endif

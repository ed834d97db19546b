// End-to-end runs of corvexcli-sim on the fresh root of a SimHost test, with
// golden files, JSON parsing and the journal's create and show requests.
#ifndef CORVEX_TESTS_VD_CMDS_VD_TEST_UTIL_H
#define CORVEX_TESTS_VD_CMDS_VD_TEST_UTIL_H

#include <gtest/gtest.h>
#include <json-c/json.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "run_util.h"
#include "tests/sim/sim_test_util.h"

namespace vdtest {

inline const std::string k_bin = CORVEX_BINARY_DIR;
inline const std::string k_golden = std::string(CORVEX_SOURCE_DIR) + "/tests/vd_cmds/golden/";

// Exit status of a result code.
inline int exit_of(int code) { return static_cast<uint8_t>(code); }

inline std::string status_block(int code, const char *status, const char *desc) {
  std::string rule(110, '=');
  return rule + "\n    Status Code = " + std::to_string(code) + " \n    Status = " + status +
         " \n    Description = " + desc + "\n" + rule + "\n";
}

// Compares with a golden file; CORVEX_UPDATE_GOLDEN=1 rewrites it instead.
inline void expect_golden(const std::string &name, const std::string &text) {
  std::string masked = mask_build_time(text);
  if (getenv("CORVEX_UPDATE_GOLDEN") != nullptr) {
    write_file(k_golden + name, masked);
    return;
  }
  EXPECT_EQ(masked, read_file(k_golden + name))
      << "golden file tests/vd_cmds/golden/" << name
      << "; when the change of output is intended, rewrite it with CORVEX_UPDATE_GOLDEN=1 and review the diff";
}

// The whole text as one JSON document, or NULL.
inline json_object *parse_json(const std::string &text) {
  json_tokener *tok = json_tokener_new();
  json_object *obj = json_tokener_parse_ex(tok, text.c_str(), static_cast<int>(text.size()));
  bool whole = json_tokener_get_error(tok) == json_tokener_success &&
               text.find_first_not_of(" \t\n", json_tokener_get_parse_end(tok)) == std::string::npos;
  json_tokener_free(tok);
  if (!whole && obj != nullptr) {
    json_object_put(obj);
    return nullptr;
  }
  return obj;
}

// Member at a path of keys ("CommandData", "VirtualDriveInformation", ...).
inline json_object *at(json_object *obj, std::initializer_list<const char *> keys) {
  for (const char *k : keys) {
    json_object *next = nullptr;
    if (obj == nullptr || !json_object_object_get_ex(obj, k, &next)) return nullptr;
    obj = next;
  }
  return obj;
}

inline std::string str_at(json_object *obj, std::initializer_list<const char *> keys) {
  json_object *v = at(obj, keys);
  return v != nullptr ? json_object_get_string(v) : std::string("<absent>");
}

class VdHost : public simtest::SimHost {
 protected:
  run_result cli(const std::vector<std::string> &words) {
    std::vector<std::string> argv{k_bin + "/sim/corvexcli-sim", "--sim-root", root};
    argv.insert(argv.end(), words.begin(), words.end());
    return run_prog(argv);
  }
  // A successful JSON run compared with its golden file; the parsed
  // document (the caller releases it), or NULL when it is not one document.
  json_object *json_golden(const std::vector<std::string> &words, const std::string &golden) {
    run_result r = cli(words);
    EXPECT_EQ(r.status, 0) << r.out;
    expect_golden(golden, r.out);
    json_object *doc = parse_json(r.out);
    EXPECT_NE(doc, nullptr) << r.out;
    return doc;
  }
  // corvexsim with the root after the command word.
  void sim(const std::string &cmd, const std::vector<std::string> &args) {
    std::vector<std::string> argv{k_bin + "/sim/corvexsim", cmd, root};
    argv.insert(argv.end(), args.begin(), args.end());
    run_result r = run_prog(argv);
    ASSERT_EQ(r.status, 0) << r.err;
  }
  // Journal entries of one admin code.
  std::vector<simtest::entry> requests(int64_t code) {
    std::vector<simtest::entry> out;
    for (const simtest::entry &e : journal()) {
      if (e.code == code) out.push_back(e);
    }
    return out;
  }
};

}  // namespace vdtest

#endif

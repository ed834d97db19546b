// End-to-end runs of the drive commands through corvexcli-sim on a fresh
// root of the drive_edges fixture, with golden files and parsed JSON.
#ifndef CORVEX_TESTS_PD_TEST_UTIL_H
#define CORVEX_TESTS_PD_TEST_UTIL_H

#include <json-c/json.h>

#include <string>
#include <vector>

#include "tests/cli_run/run_util.h"
#include "tests/sim/sim_test_util.h"

namespace pdtest {

// Exit status of a result code.
constexpr int exit_of(int code) { return code & 0xff; }

class PdSim : public simtest::SimHost {
 protected:
  void SetUp() override { make("drive_edges"); }
  // Runs corvexcli-sim with the words of `line` (split at blanks).
  run_result cli(const std::string &line);
  // The masked output equals tests/pd_cmds/golden/<name>;
  // CORVEX_UPDATE_GOLDEN=1 rewrites the file instead.
  void expect_golden(const std::string &name, const std::string &text);
  // The last journal entry, which must exist.
  simtest::entry last_request();
};

// Parsed JSON document (json_object_put on destruction).
struct json_doc {
  json_object *doc = nullptr;
  explicit json_doc(const std::string &text);
  ~json_doc();
  json_doc(const json_doc &) = delete;
  json_doc &operator=(const json_doc &) = delete;
  // Value at a dotted path ("CommandData.DriveHealthStatus.Prefail"); array
  // indexes are numbers. NULL when absent.
  json_object *at(const std::string &path) const;
  // Its text ("" when absent).
  std::string str(const std::string &path) const;
};

// The parameter bytes of a request as hex, for comparison.
std::string hex_of(const std::vector<unsigned> &bytes);

}  // namespace pdtest

#endif

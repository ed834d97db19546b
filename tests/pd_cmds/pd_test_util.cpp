/*
 * Support for end-to-end drive-command tests: PdSim runs the simulator binary against its own
 * root, checks masked output against golden files or rewrites them, and hands back the last
 * journaled request; json_doc owns a parsed document and walks dotted paths into it.
 */
#include "tests/pd_cmds/pd_test_util.h"

#include <stdlib.h>

#include <sstream>

namespace pdtest {

namespace {
const std::string k_golden = std::string(CORVEX_SOURCE_DIR) + "/tests/pd_cmds/golden/";
const std::string k_sim = std::string(CORVEX_BINARY_DIR) + "/sim/corvexcli-sim";
}  // namespace

// The line is split on whitespace only, with no quoting, and follows the simulator path and
// --sim-root with this fixture's root.
run_result PdSim::cli(const std::string &line) {
  std::vector<std::string> argv = {k_sim, "--sim-root", root};
  std::istringstream words(line);
  for (std::string w; words >> w;) argv.push_back(w);
  return run_prog(argv);
}

void PdSim::expect_golden(const std::string &name, const std::string &text) {
  std::string masked = mask_build_time(text);
  const char *update = getenv("CORVEX_UPDATE_GOLDEN");
  // Update mode writes the masked text and returns without comparing, so such a run cannot fail on
  // content.
  if (update != nullptr && update[0] == '1') {
    write_file(k_golden + name, masked);
    return;
  }
  EXPECT_EQ(masked, read_file(k_golden + name)) << "golden file tests/pd_cmds/golden/" << name;
}

simtest::entry PdSim::last_request() {
  std::vector<simtest::entry> j = journal();
  EXPECT_FALSE(j.empty());
  return j.empty() ? simtest::entry{} : j.back();
}

json_doc::json_doc(const std::string &text) {
  doc = json_tokener_parse(text.c_str());
  EXPECT_NE(doc, nullptr) << text;
}

json_doc::~json_doc() { json_object_put(doc); }

json_object *json_doc::at(const std::string &path) const {
  json_object *cur = doc;
  std::istringstream parts(path);
  for (std::string key; cur != nullptr && std::getline(parts, key, '.');) {
    if (json_object_is_type(cur, json_type_array)) {
      // std::stoul throws on an index segment that is not a number.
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

// Two lowercase hex digits per value, taken from its low 8 bits, e.g. {0x1f, 0x0a} gives "1f0a".
std::string hex_of(const std::vector<unsigned> &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned v : bytes) {
    out += digits[(v >> 4) & 0xfu];
    out += digits[v & 0xfu];
  }
  return out;
}

}  // namespace pdtest

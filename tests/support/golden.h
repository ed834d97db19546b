// Golden files: a test's output compared with a file under its own folder's
// golden/. One rule rewrites them: CORVEX_UPDATE_GOLDEN=1 in the environment
// writes the output instead of comparing (then review the diff).
#ifndef CORVEX_TESTS_SUPPORT_GOLDEN_H
#define CORVEX_TESTS_SUPPORT_GOLDEN_H

#include <string>

namespace support {

// True when CORVEX_UPDATE_GOLDEN is exactly "1".
bool update_golden();

// The text, build time masked, equals the file at path (relative to the
// source tree, e.g. "tests/pd/golden/show_s0.txt"), or replaces it when
// updating.
void expect_golden_file(const std::string &path, const std::string &text);

#ifdef CORVEX_TEST_DIR
// golden/<name> in the folder of the test program (corvex_add_test names it).
inline std::string golden_path(const std::string &name) { return std::string(CORVEX_TEST_DIR) + "/golden/" + name; }
inline void expect_golden(const std::string &name, const std::string &text) {
  expect_golden_file(golden_path(name), text);
}
#endif

}  // namespace support

#endif

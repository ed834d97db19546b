// Test helpers: a simulated host in a fresh root, its journal, and command
// nodes wired to a run record the way the core builds them.
#ifndef CORVEX_TESTS_SIM_TEST_UTIL_H
#define CORVEX_TESTS_SIM_TEST_UTIL_H

#include <gtest/gtest.h>
#include <json-c/json.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_types.h"
#include "lib/host.h"
#include "lib/lib_transport.h"
#include "sim/sim.h"

namespace simtest {

// One journal line.
struct entry {
  int64_t ctrl, pf, msg, kind, code, param_len, data_len, din, dout, timeout, kernel_timeout, max_response_len,
      status, err, sense_len, enc, slot;
  std::string param, cdb, reject;
  // Parameter byte i of the request.
  unsigned byte(size_t i) const { return static_cast<unsigned>(std::stoul(param.substr(2 * i, 2), nullptr, 16)); }
  unsigned u16(size_t i) const { return byte(i) | byte(i + 1) << 8; }
};

inline std::vector<entry> read_journal(const std::string &root) {
  std::vector<entry> out;
  FILE *f = fopen((root + "/" + SIM_JOURNAL_FILE).c_str(), "r");
  if (f == nullptr) return out;
  char line[16384];
  while (fgets(line, sizeof(line), f) != nullptr) {
    json_object *o = json_tokener_parse(line);
    EXPECT_NE(o, nullptr) << line;
    if (o == nullptr) continue;
    auto i = [o](const char *k) {
      json_object *v = nullptr;
      return json_object_object_get_ex(o, k, &v) ? json_object_get_int64(v) : -1;
    };
    auto s = [o](const char *k) {
      json_object *v = nullptr;
      return json_object_object_get_ex(o, k, &v) ? std::string(json_object_get_string(v)) : std::string();
    };
    out.push_back({i("ctrl"), i("pf"), i("msg"), i("kind"), i("code"), i("param_len"), i("data_len"), i("din"),
                   i("dout"), i("timeout"), i("kernel_timeout"), i("max_response_len"), i("status"), i("errno"),
                   i("sense_len"), i("enc"), i("slot"), s("param"), s("cdb"), s("reject")});
    json_object_put(o);
  }
  fclose(f);
  return out;
}

// A simulated host in its own root for one test. Unless a test says that it
// expects refusals, any request the firmware model refused fails the test.
class SimHost : public ::testing::Test {
 protected:
  std::string root;
  bool expect_rejects = false;

  void make(const char *fixture) {
    char tmpl[] = "/tmp/corvex-sim-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
    ASSERT_EQ(sim_root_create(root.c_str(), fixture), 0);
    sim_install(root.c_str());
    lib_reset_cur_dev();
  }
  void SetUp() override { make("default"); }
  void TearDown() override {
    if (!expect_rejects) {
      for (const entry &e : journal()) EXPECT_EQ(e.reject, "") << "request refused by the driver";
    }
    host_set(nullptr);
    lib_reset_cur_dev();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  // Recreates the root from another fixture.
  void use(const char *fixture) {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    make(fixture);
  }
  std::vector<entry> journal() const { return read_journal(root); }
  void clear_journal() { ASSERT_EQ(sim_journal_clear(root.c_str()), 0); }
  void set_drives(int ctrl, int count) {
    json_object *st = sim_state_load(root.c_str());
    ASSERT_NE(st, nullptr);
    ASSERT_EQ(sim_set_drives(st, ctrl, count), 0);
    ASSERT_EQ(sim_state_save(root.c_str(), st), 0);
    json_object_put(st);
  }
  void fault(int code, const char *kind, int64_t value, const char *what = nullptr, bool once = false) {
    ASSERT_EQ(sim_add_fault(root.c_str(), code, kind, value, what, once), 0);
  }
};

// A run record with its seven type nodes and one verb and noun, as the
// core wires them; ids are set through cur().
struct command {
  cli_root run{};
  cli_type_node types[CLI_TYPE_NUM]{};
  cli_major_node verb{};
  cli_minor_node noun{};

  explicit command(uint32_t verb_type = CLI_TYPE_CTRL) {
    run.tool_name = "corvexcli";
    run.version = "1.2.2.2 ";
    for (uint32_t t = 0; t < CLI_TYPE_NUM; ++t) {
      types[t].root = &run;
      types[t].type_id = t;
      run.types[t] = &types[t];
    }
    verb.type = &types[verb_type];
    verb.name = "show";
    noun.major = &verb;
    noun.name = "test";
  }
  ~command() {
    free(noun.data);
    free(verb.data);
  }
  command(const command &) = delete;
  command &operator=(const command &) = delete;
  uint16_t &cur(uint32_t type) { return types[type].cur_id; }
};

}  // namespace simtest

#endif

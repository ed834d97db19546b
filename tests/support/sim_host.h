// A simulated host in a fresh root for one test: corvexcli-sim run on it, its
// state edited through corvexsim, its journal read back; and command nodes
// wired to a run record the way the core builds them.
#ifndef CORVEX_TESTS_SUPPORT_SIM_HOST_H
#define CORVEX_TESTS_SUPPORT_SIM_HOST_H

#include <gtest/gtest.h>
#include <json-c/json.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "cli/cli_types.h"
#include "lib/host.h"
#include "lib/lib_transport.h"
#include "sim/sim.h"
#include "tests/support/golden.h"
#include "tests/support/run.h"

namespace support {

// One journal line.
struct entry {
  int64_t ctrl, pf, msg, kind, code, param_len, data_len, din, dout, timeout, kernel_timeout, max_response_len,
      status, err, sense_len, enc, slot;
  std::string param, cdb, reject;
  // Parameter byte i of the request.
  unsigned byte(size_t i) const { return static_cast<unsigned>(std::stoul(param.substr(2 * i, 2), nullptr, 16)); }
  unsigned u16(size_t i) const { return byte(i) | byte(i + 1) << 8; }
};

// Every request the simulator journaled under root, in order.
std::vector<entry> read_journal(const std::string &root);
// The entries of one admin code.
std::vector<entry> of_code(const std::vector<entry> &all, int64_t code);
// Parameter bytes as hex, for comparison with entry::param.
std::string hex_of(const std::vector<unsigned> &bytes);

// A simulated host in its own root for one test, installed as the host of
// this process too. Unless a test says that it expects refusals, any request
// the firmware model refused fails the test.
// Starts a new run for requests sent in this process: the transport selects
// its controller afresh, as the tool's next run would.
void new_run();

class SimHost : public ::testing::Test {
 protected:
  std::string root;
  bool expect_rejects = false;

  void make(const char *fixture);
  void SetUp() override { make("default"); }
  void TearDown() override;
  // Recreates the root from another fixture.
  void use(const char *fixture);

  // corvexcli-sim --sim-root <root> and the words.
  std::vector<std::string> sim_argv(const std::vector<std::string> &words) const;
  // corvexcli-sim --sim-root <root> with these words.
  run_result cli(const std::vector<std::string> &words);
  // The same ended after timeout_ms: a run held in a blocking open fails
  // the case instead of the whole test program.
  run_result cli_within(const std::vector<std::string> &words, int timeout_ms);
  // The same with its standard output on target (run_with_output).
  run_result cli_to(const std::vector<std::string> &words, const output_target &target);
  // The same through a shell, as the words of command: "prlimit
  // --fsize=200" runs it under a file-size limit, as a full disk would
  // stop its writes.
  run_result cli_under(const std::string &command, const std::vector<std::string> &words);
  // The same with the words of line (split at blanks).
  run_result cli_line(const std::string &line);
  // The same, and the run must write nothing to standard error.
  run_result cli_quiet(const std::vector<std::string> &words);
  // A successful run compared with the golden file at path and parsed as
  // one JSON document (the caller releases it; NULL when not one).
  json_object *json_golden_file(const std::vector<std::string> &words, const std::string &path);
#ifdef CORVEX_TEST_DIR
  // The same with golden/<name> of the test's folder.
  json_object *json_golden(const std::vector<std::string> &words, const std::string &name) {
    return json_golden_file(words, golden_path(name));
  }
#endif

  // corvexsim <cmd> <root> args..., which must succeed (run in this
  // process, through the program's own code).
  void sim(const std::string &cmd, const std::vector<std::string> &args);
  // State value at a dotted path ("controllers.0.status.fault_state"): a
  // number, JSON or a text, as corvexsim set takes it.
  void set(const std::string &path, const std::string &value) { sim("set", {path, value}); }

  // The operation log of the runs under root, and its last line ("" when
  // it has none).
  std::string log_path() const { return root + "/opt/corvexcli/operation_logs/operations.log"; }
  std::string last_log_line() const;

  std::vector<entry> journal() const { return read_journal(root); }
  std::vector<entry> requests(int64_t code) const { return of_code(journal(), code); }
  // The last journal entry, which must exist.
  entry last_request() const;
  void clear_journal();
  void set_drives(int ctrl, int count);
  void fault(int code, const char *kind, int64_t value, const char *what = nullptr, bool once = false);
  // No fault left in the root (in this process, as fault() adds them).
  void clear_faults();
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

}  // namespace support

#endif

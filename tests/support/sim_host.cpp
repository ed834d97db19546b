/*
 * Backs the simulated-host fixture. make builds a fresh temporary root from a named fixture,
 * installs it as this process's host and starts a new run record; TearDown checks the journal,
 * then undoes those steps and deletes the root. Every cli variant builds its argv through
 * sim_argv, so each run of the simulated tool is pointed at the same root. sim and the state
 * helpers edit that root inside this process. read_journal turns the simulator's journal, one JSON
 * object per line, into entry records, which of_code and last_request then filter.
 */
#include "tests/support/sim_host.h"

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>

#include "lib/host.h"
#include "lib/lib_transport.h"
#include "sim/sim.h"
#include "tests/support/golden.h"
#include "tests/support/json.h"

namespace support {

// A journal file that is absent gives an empty vector rather than a failure, so a test that sent
// nothing sees no entries.
std::vector<entry> read_journal(const std::string &root) {
  std::vector<entry> out;
  FILE *f = fopen((root + "/" + SIM_JOURNAL_FILE).c_str(), "r");
  if (f == nullptr) return out;
  char line[16384];
  while (fgets(line, sizeof(line), f) != nullptr) {
    json_object *o = json_tokener_parse(line);
    EXPECT_NE(o, nullptr) << line;
    if (o == nullptr) continue;
    // A key missing from a line reads as -1 for numbers and "" for texts; the "errno" key fills
    // the err field.
    auto i = [o](const char *k) {
      json_object *v = nullptr;
      return json_object_object_get_ex(o, k, &v) ? json_object_get_int64(v) : -1;
    };
    auto s = [o](const char *k) {
      json_object *v = nullptr;
      return json_object_object_get_ex(o, k, &v) ? std::string(json_object_get_string(v)) : std::string();
    };
    // Aggregate initialisation is positional, so this order must follow the field order of entry
    // exactly.
    out.push_back({i("ctrl"), i("pf"), i("msg"), i("kind"), i("code"), i("param_len"), i("data_len"), i("din"),
                   i("dout"), i("timeout"), i("kernel_timeout"), i("max_response_len"), i("status"), i("errno"),
                   i("sense_len"), i("enc"), i("slot"), s("param"), s("cdb"), s("reject")});
    // The texts were copied into std::string above, so the entries stay valid after the parsed
    // object is released.
    json_object_put(o);
  }
  fclose(f);
  return out;
}

std::vector<entry> of_code(const std::vector<entry> &all, int64_t code) {
  std::vector<entry> out;
  for (const entry &e : all) {
    if (e.code == code) out.push_back(e);
  }
  return out;
}

// Only the low byte of each value is written, in lowercase to match entry::param; for example
// {0x1a, 0x300} gives "1a00".
std::string hex_of(const std::vector<unsigned> &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned v : bytes) {
    out += digits[(v >> 4) & 0xfu];
    out += digits[v & 0xfu];
  }
  return out;
}

// The record is static, so the pointer handed to cli_set_run_root outlives the call; each call
// resets it to a zeroed record.
void new_run() {
  static cli_root run;
  run = cli_root{};
  cli_set_run_root(&run);
}

// mkdtemp fills in the XXXXXX in place. A failed ASSERT returns from here at once, leaving the
// later steps undone.
void SimHost::make(const char *fixture) {
  char tmpl[] = "/tmp/corvex-sim-test-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  root = tmpl;
  ASSERT_EQ(sim_root_create(root.c_str(), fixture), 0);
  sim_install(root.c_str());
  new_run();
}

// The journal is read before remove_all, because it lives under root. Host and run root are
// cleared first, so nothing still points into the deleted directory. The error_code form ignores a
// failed removal instead of throwing.
void SimHost::TearDown() {
  if (!expect_rejects) {
    for (const entry &e : journal()) EXPECT_EQ(e.reject, "") << "request refused by the driver";
  }
  host_set(nullptr);
  cli_set_run_root(nullptr);
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}

// make picks a new temporary path, so root changes, and the journal and faults start empty.
void SimHost::use(const char *fixture) {
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  make(fixture);
}

std::vector<std::string> SimHost::sim_argv(const std::vector<std::string> &words) const {
  std::vector<std::string> argv{sim_tool_path(), "--sim-root", root};
  argv.insert(argv.end(), words.begin(), words.end());
  return argv;
}

run_result SimHost::cli(const std::vector<std::string> &words) { return run_prog(sim_argv(words)); }

run_result SimHost::cli_within(const std::vector<std::string> &words, int timeout_ms) {
  run_opts o;
  o.timeout_ms = timeout_ms;
  return run_prog(sim_argv(words), o);
}

run_result SimHost::cli_to(const std::vector<std::string> &words, const output_target &target) {
  return run_with_output(sim_argv(words), target);
}

// Each word is wrapped in single quotes, and an embedded quote becomes '\''; for example it's
// becomes 'it'\''s'. command itself is not quoted, so the shell splits it. exec replaces the shell
// with that command.
run_result SimHost::cli_under(const std::string &command, const std::vector<std::string> &words) {
  std::string line = "exec " + command;
  for (const std::string &w : sim_argv(words)) {
    std::string quoted = "'";
    for (char ch : w) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    line += " " + quoted + "'";
  }
  return run_shell(line);
}

std::string SimHost::last_log_line() const {
  std::vector<std::string> lines = split_lines(read_file(log_path()));
  return lines.empty() ? std::string() : lines.back();
}

// Splits at runs of whitespace with no quoting, so no word can contain a blank.
run_result SimHost::cli_line(const std::string &line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return cli(words);
}

run_result SimHost::cli_quiet(const std::vector<std::string> &words) {
  run_result r = cli(words);
  EXPECT_EQ(r.err, "") << "standard error of a run";
  return r;
}

// The golden comparison happens even when the status check fails, and a document is still
// returned.
json_object *SimHost::json_golden_file(const std::vector<std::string> &words, const std::string &path) {
  run_result r = cli(words);
  EXPECT_EQ(r.status, 0) << r.out;
  expect_golden_file(path, r.out);
  json_object *doc = parse_json(r.out);
  EXPECT_NE(doc, nullptr) << r.out;
  return doc;
}

// The control program's command run in this process: the same code as the
// corvexsim program, without a process of its own for every change.
void SimHost::sim(const std::string &cmd, const std::vector<std::string> &args) {
  // argv points into the buffers of words, which stay alive until sim_control returns; the
  // trailing nullptr matches a real argv.
  std::vector<std::string> words{corvexsim_path(), cmd, root};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  ASSERT_EQ(sim_control(static_cast<int>(words.size()), argv.data()), 0) << "corvexsim " << cmd;
}

// An empty journal fails the expectation and yields a value-initialised entry.
entry SimHost::last_request() const {
  std::vector<entry> j = journal();
  EXPECT_FALSE(j.empty());
  return j.empty() ? entry{} : j.back();
}

void SimHost::clear_journal() { ASSERT_EQ(sim_journal_clear(root.c_str()), 0); }

// Load, change and save: the count only reaches the root once sim_state_save succeeds.
void SimHost::set_drives(int ctrl, int count) {
  json_object *st = sim_state_load(root.c_str());
  ASSERT_NE(st, nullptr);
  ASSERT_EQ(sim_set_drives(st, ctrl, count), 0);
  ASSERT_EQ(sim_state_save(root.c_str(), st), 0);
  json_object_put(st);
}

void SimHost::clear_faults() { ASSERT_EQ(sim_clear_faults(root.c_str()), 0); }

void SimHost::fault(int code, const char *kind, int64_t value, const char *what, bool once) {
  ASSERT_EQ(sim_add_fault(root.c_str(), code, kind, value, what, once), 0);
}

}  // namespace support

// End-to-end runs of the built tool: banner, help, dispatch, statuses, JSON,
// exit statuses, prompts and signals. The real corvexcli runs with a private
// /opt; runs that need test commands use cli_run_host with a host root.
#include <gtest/gtest.h>
#include <json-c/json.h>
#include <signal.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/json.h"
#include "tests/support/run.h"

using namespace support;

namespace {

// This is the status block for -65539. Many tests require it to be directly followed by the help
// text that explains the refusal.
const std::string k_unsupported = status_block(-65539, "Fail", "Unsupported command.");

int json_int(json_object *obj, std::initializer_list<const char *> keys) {
  return json_object_get_int(at(obj, keys));
}

using host_run = host_root_test;

// With no words the tool prints the banner and general usage, exits 0 and writes nothing to
// standard error.
TEST(CliRun, NoWordsPrintsBannerAndGeneralHelp) {
  run_result r = run_tool({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  expect_golden("usage.txt", r.out);
}

// "-h", "--help" and "HELP" must give byte-identical output to "help", so verb matching ignores
// case.
TEST(CliRun, HelpVerbsListEveryCommandAfterSuccess) {
  run_result help = run_tool({"help"});
  EXPECT_EQ(help.status, 0);
  expect_golden("help.txt", help.out);
  for (const char *verb : {"-h", "--help", "HELP"}) {
    run_result r = run_tool({verb});
    EXPECT_EQ(r.status, 0) << verb;
    EXPECT_EQ(r.out, help.out) << verb;
  }
  // Banner, then the status of success, then the listing ending with the
  // three help verbs.
  std::vector<std::string> lines = split_lines(help.out);
  // Thirteen lines is the least that holds the banner, the status block and the three help verbs
  // at the end.
  ASSERT_GE(lines.size(), 13u);
  EXPECT_EQ(lines[6], "    Status Code = 0 ");
  EXPECT_EQ(lines[lines.size() - 3], "corvexcli -h");
  EXPECT_EQ(lines[lines.size() - 2], "corvexcli --help");
  EXPECT_EQ(lines[lines.size() - 1], "corvexcli help");
  for (size_t i = 10; i < lines.size(); i++) {
    // A usage may go on over lines indented by four blanks (cx create vd).
    EXPECT_TRUE(lines[i].rfind("corvexcli ", 0) == 0 || lines[i].rfind("    ", 0) == 0)
        << "usage line " << lines[i];
  }
}

// A lone "j" prints only the general help, starting at "Run corvexcli help" with no banner. "jj"
// is not a JSON word: the help verb refuses it, and -65539 exits as 253.
TEST(CliRun, LoneJPrintsGeneralHelpOnlyAndTwoLetterWordIsNoJsonWord) {
  run_result usage = run_tool({});
  run_result r = run_tool({"j"});
  EXPECT_EQ(r.status, 0);
  size_t help_at = usage.out.find("Run corvexcli help");
  ASSERT_NE(help_at, std::string::npos);
  EXPECT_EQ(r.out, usage.out.substr(help_at));
  run_result jj = run_tool({"help", "jj"});
  EXPECT_EQ(jj.status, 253);
  EXPECT_NE(jj.out.find("Status Code = -65539"), std::string::npos);
}

// Both cases of the JSON word give one document with exactly three top-level keys in this order.
// The version string keeps its trailing blank.
TEST(CliRun, JsonHelpIsOneDocument) {
  for (const char *j : {"j", "J"}) {
    run_result r = run_tool({"help", j});
    EXPECT_EQ(r.status, 0);
    json_object *doc = parse_json(r.out);
    ASSERT_NE(doc, nullptr) << r.out;
    EXPECT_EQ(keys_of(doc),
              (std::vector<std::string>{"ToolInformation", "CommandStatus", "CommandData"}));
    EXPECT_STREQ(json_object_get_string(at(doc, {"ToolInformation", "Name"})), "corvexcli");
    EXPECT_STREQ(json_object_get_string(at(doc, {"ToolInformation", "Version"})), "1.2.2.2 ");
    EXPECT_EQ(json_int(doc, {"CommandStatus", "StatusCode"}), 0);
    EXPECT_STREQ(json_object_get_string(at(doc, {"CommandStatus", "Status"})), "Success");
    EXPECT_STREQ(json_object_get_string(at(doc, {"CommandStatus", "Description"})), "None");
    json_object_put(doc);
  }
}

// A path with no verb prints the unsupported block, then the operations of type c, and still exits
// 0.
TEST(CliRun, PathAloneListsTheTypeCommandsAndSucceeds) {
  run_result r = run_tool({"c0"});
  EXPECT_EQ(r.status, 0);
  std::string head = k_unsupported + "[c] type supports the following operations:\n";
  size_t at = r.out.find(head);
  ASSERT_NE(at, std::string::npos) << r.out;
  for (const std::string &l : split_lines(r.out.substr(at + head.size()))) {
    // A usage may go on over lines indented by four blanks (cx create vd).
    EXPECT_TRUE(l.rfind("corvexcli c", 0) == 0 || l.rfind("    ", 0) == 0) << l;
  }
}

// Each word list must print the unsupported block immediately followed by the general help from
// "Run corvexcli help" on.
TEST(CliRun, UnknownVerbShowsUnsupportedAndGeneralHelp) {
  run_result usage = run_tool({});
  std::string general = usage.out.substr(usage.out.find("Run corvexcli help"));
  for (std::vector<std::string> words : {std::vector<std::string>{"c0", "bogus"},
                                         {"bogus"}, {"c256", "show"}, {"C0:VD1", "BOGUS"}}) {
    run_result r = run_tool(words);
    EXPECT_EQ(r.status, 253) << words[0];
    EXPECT_NE(r.out.find(k_unsupported + general), std::string::npos) << r.out;
  }
}

// Text after the banner (its five lines and the rule).
std::string after_banner(const std::string &out) {
  // The search finds the first line of 110 '=' characters. Skipping 111 skips that rule and its
  // newline. If no rule is found, the whole text is returned so the failing comparison shows it.
  size_t at = out.find(std::string(110, '=') + "\n");
  return at == std::string::npos ? out : out.substr(at + 111);
}

// The exit statuses follow the result modulo 256. For example, -65539 gives 253, -65540 gives 252
// and -65541 gives 251.
TEST(CliRun, ControllerVerbsAndNounsAgainstTheirRows) {
  // A verb without exec lists the usage of its nouns.
  run_result show = run_tool({"c0", "show"});
  EXPECT_EQ(show.status, 253);
  std::string rest = after_banner(show.out);
  ASSERT_EQ(rest.rfind(k_unsupported, 0), 0u) << rest;
  std::vector<std::string> usage = split_lines(rest.substr(k_unsupported.size()));
  // The show verb alone must list at least 42 nouns, each starting with "corvexcli cx show ".
  EXPECT_GE(usage.size(), 42u);
  for (const std::string &l : usage) EXPECT_EQ(l.rfind("corvexcli cx show ", 0), 0u) << l;

  // c set has a required row of its own: alone it is refused with its help.
  const std::string missing =
      status_block(-65540, "Fail", "Invalid command format due to missing command parameters.");
  run_result set = run_tool({"c0", "set"});
  EXPECT_EQ(set.status, 252);
  EXPECT_EQ(after_banner(set.out).rfind(missing + "corvexcli cx set jbod=", 0), 0u) << set.out;
  // With the row the verb itself runs: no refusal, no help.
  run_result jbod = run_tool({"c0", "set", "jbod=off"});
  EXPECT_EQ(after_banner(jbod.out).find("Status Code = -65540"), std::string::npos);
  EXPECT_EQ(jbod.out.find("corvexcli cx set"), std::string::npos) << jbod.out;

  // A word no row of the noun takes: the noun's own usage only.
  run_result extra = run_tool({"c0", "show", "pdlist", "extra=1"});
  EXPECT_EQ(extra.status, 253);
  EXPECT_EQ(after_banner(extra.out), k_unsupported + "corvexcli cx show pdlist\n");

  run_result channel = run_tool({"c0", "show", "channel=pf9", "queue"});
  EXPECT_EQ(channel.status, 251);
  EXPECT_EQ(after_banner(channel.out),
            status_block(-65541, "Fail", "Invalid command format due to parameter mismatch."));
}

// The program is started with an empty argv. Then argv[0] is set to "j", alone and with a "j"
// word. A name of "j" alone still gives the full usage golden, so argv[0] is never read as the
// JSON word.
TEST(CliRun, EmptyArgvAndProgramNamedJ) {
  run_opts o;
  o.private_opt = true;
  o.empty_argv = true;
  run_result none = run_prog({tool_path()}, o);
  EXPECT_EQ(none.status, 0);
  EXPECT_NE(none.out.find("Run corvexcli help"), std::string::npos);

  o.empty_argv = false;
  run_result named_j = run_prog({tool_path()}, o, "j");
  EXPECT_EQ(named_j.status, 0);
  expect_golden("usage.txt", named_j.out);

  run_result j_j = run_prog({tool_path(), "j"}, o, "j");
  EXPECT_EQ(j_j.status, 0);
  EXPECT_EQ(j_j.out.rfind("Run corvexcli help", 0), 0u) << j_j.out;
}

// A 2100-character word must be refused before dispatch. The help verb's own success status must
// not appear.
TEST(CliRun, OverlongCommandLineIsRefusedBeforeDispatch) {
  run_result r = run_tool({"help", std::string(2100, 'x')});
  EXPECT_EQ(r.status, 253);
  EXPECT_NE(r.out.find(k_unsupported + "Run corvexcli help"), std::string::npos);
  EXPECT_EQ(r.out.find("Status Code = 0 "), std::string::npos) << "help verb must not run";
}

// Verb and key are lowercased, but the value after '=' keeps its case: NAME=MixedCase reaches the
// exec as name=MixedCase.
TEST_F(host_run, WordsAreLowerCasedUpToTheirEqualsSign) {
  run_result r = run({"C0:VD1", "PROBE", "NAME=MixedCase"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("probe exec vd1 name=MixedCase channel=0\n"), std::string::npos) << r.out;
}

// The channel word is removed wherever it stands and passed as its number: "PF1" becomes
// channel=1. pf2 is a mismatch (251), an empty value shows the noun usage, and a repeated channel
// word is unsupported.
TEST_F(host_run, ChannelWordIsTakenOutWhereverItStands) {
  struct {
    std::vector<std::string> words;
    int status;
    const char *expect;
  } cases[] = {
      {{"c0:vd1", "probe", "channel=PF1"}, 0, "probe exec vd1 name=none channel=1\n"},
      {{"c0:vd1", "probe", "channel=pf0", "name=a"}, 0, "probe exec vd1 name=a channel=0\n"},
      {{"c0", "tverb", "channel=pf1", "two"}, 0, "tverb two req= channel=1\n"},
      {{"c0", "tverb", "one", "req=r", "channel=pf1"}, 0, "tverb one req=r channel=1\n"},
      {{"c0:vd1", "probe", "channel=pf2"}, 251, "Status Code = -65541 "},
      {{"c0:vd1", "probe", "channel="}, 253, "corvexcli cx:vdx probe"},
      {{"c0:vd1", "probe", "channel=pf1", "channel=pf1"}, 253, "Status Code = -65539 "},
  };
  for (const auto &c : cases) {
    run_result r = run(c.words);
    EXPECT_EQ(r.status, c.status) << c.words.back();
    EXPECT_NE(r.out.find(c.expect), std::string::npos) << r.out;
  }
}

TEST_F(host_run, VerbAndNounRefusalsShowTheirHelp) {
  std::string one = "corvexcli cx tverb one req=X\n";
  std::string two = "corvexcli cx tverb two\n";
  struct {
    std::vector<std::string> words;
    int status;
    std::string tail;
  } cases[] = {
      {{"c0", "tverb"}, 253, k_unsupported + one + two},
      {{"c0", "tverb", "one"}, 252,
       status_block(-65540, "Fail", "Invalid command format due to missing command parameters.") +
           one},
      {{"c0", "tverb", "two", "extra=1"}, 253, k_unsupported + two},
      {{"c0", "tverb", "one", "req=a", "req=b"}, 253, k_unsupported + one},
      // An empty value is no value: the required row stays missing.
      {{"c0", "tverb", "one", "req="}, 252,
       status_block(-65540, "Fail", "Invalid command format due to missing command parameters.") +
           one},
      {{"c0", "tverb", "three"}, 253, k_unsupported + one + two},
      {{"sys_none_such"}, 253, k_unsupported + "Run corvexcli help"},
  };
  for (const auto &c : cases) {
    run_result r = run(c.words);
    EXPECT_EQ(r.status, c.status) << c.words.back();
    // The search looks for two rules in a row and skips only the first. So the kept text starts at
    // the second rule, where the status block opens.
    size_t at = r.out.find(std::string(110, '=') + "\n" + std::string(110, '=') + "\n");
    ASSERT_NE(at, std::string::npos);
    std::string after_banner = r.out.substr(at + 111);
    EXPECT_EQ(after_banner.substr(0, c.tail.size()), c.tail) << c.words.back();
  }
}

TEST_F(host_run, IdListRunsOncePerIdAndKeepsTheLastFailure) {
  // "vd1,3-4" expands to ids 1, 3 and 4, each with its own status block in that order.
  run_result all = run({"c0:vd1,3-4", "probe"});
  EXPECT_EQ(all.status, 0);
  // The exec's own line comes before the status block it returns into.
  std::string out = all.out.substr(all.out.find("probe exec vd1"));
  std::string want;
  for (int id : {1, 3, 4}) {
    std::string rule(110, '=');
    want += "probe exec vd" + std::to_string(id) + " name=none channel=0\n" + rule +
            "\n    Virtual Drive = c0:vd" + std::to_string(id) +
            "\n    Status Code = 0 \n    Status = Success \n    Description = None\n" + rule +
            "\nprobe text vd" + std::to_string(id) + "\n";
  }
  EXPECT_EQ(out, want);

  // fail picks the id that returns code. -65541 stops the loop after two runs. 1792 (0x700) and
  // 768 (0x300) are 0 modulo 256 and exit 1. 263 exits 7. In these three cases all three ids run,
  // and the failure is kept.
  struct {
    const char *fail;
    const char *code;
    int status;
    int runs;
  } cases[] = {
      {"2", "-65541", 251, 2},  // a negative result stops the loop
      {"1", "1792", 1, 3},      // 0x700 exits 1, not 0, and a later success keeps it
      {"1", "768", 1, 3},       // 0x300
      {"2", "263", 7, 3},
  };
  for (const auto &c : cases) {
    run_result r = run({"c0:vd1,2,3", "probe", std::string("fail=") + c.fail,
                        std::string("code=") + c.code});
    EXPECT_EQ(r.status, c.status) << c.code;
    int runs = 0;
    // Runs are counted by the "probe exec" lines. Each search starts one past the last match.
    for (size_t at = r.out.find("probe exec"); at != std::string::npos;
         at = r.out.find("probe exec", at + 1)) {
      runs++;
    }
    EXPECT_EQ(runs, c.runs) << c.code;
    EXPECT_NE(r.out.find(std::string("Status Code = ") + c.code + " "), std::string::npos);
  }
}

TEST_F(host_run, JsonIdListIsOneCommandListDocument) {
  run_result r = run({"c0:vd1,2,3", "probe", "j"});
  EXPECT_EQ(r.status, 0);
  // The test exec's own line goes to standard output too; cut it away.
  std::string doc_text;
  // Each exec prints its own line to standard output; it is dropped so the rest parses as one JSON
  // document.
  for (const std::string &l : split_lines(r.out)) {
    if (l.rfind("probe exec", 0) != 0) doc_text += l + "\n";
  }
  json_object *doc = parse_json(doc_text);
  ASSERT_NE(doc, nullptr) << r.out;
  EXPECT_EQ(keys_of(doc), (std::vector<std::string>{"ToolInformation", "CommandList"}));
  json_object *list = at(doc, {"CommandList"});
  ASSERT_EQ(json_object_array_length(list), 3u);
  for (size_t i = 0; i < 3; i++) {
    json_object *e = json_object_array_get_idx(list, i);
    std::string name = "c0:vd" + std::to_string(i + 1);
    EXPECT_STREQ(json_object_get_string(at(e, {"CommandStatus", "Virtual Drive"})), name.c_str());
    EXPECT_EQ(json_int(e, {"CommandStatus", "StatusCode"}), 0);
    EXPECT_EQ(json_int(e, {"CommandData", "Id"}), static_cast<int>(i + 1));
  }
  json_object_put(doc);

  // A failure that ends the loop still prints what ran, with the failure.
  run_result f = run({"c0:vd1,2,3", "probe", "fail=2", "code=-65541", "j"});
  EXPECT_EQ(f.status, 251);
  doc_text.clear();
  for (const std::string &l : split_lines(f.out)) {
    if (l.rfind("probe exec", 0) != 0) doc_text += l + "\n";
  }
  doc = parse_json(doc_text);
  ASSERT_NE(doc, nullptr) << f.out;
  EXPECT_EQ(keys_of(doc), (std::vector<std::string>{"ToolInformation", "CommandList"}));
  list = at(doc, {"CommandList"});
  // The loop ends at the second id, so the list holds two entries, and the last one carries the
  // failure code.
  ASSERT_EQ(json_object_array_length(list), 2u);
  EXPECT_EQ(json_int(json_object_array_get_idx(list, 1), {"CommandStatus", "StatusCode"}), -65541);
  json_object_put(doc);
}

// The status is the code modulo 256, with a failure that would exit 0 mapped to 1. For example,
// -22 gives 234, 256 gives 1 and 263 would give 7.
TEST_F(host_run, ExitStatusIsTheResultModulo256ButNeverZeroForAFailure) {
  struct {
    const char *code;
    int status;
  } cases[] = {{"0", 0},     {"-65539", 253}, {"-22", 234}, {"1792", 1},
               {"768", 1},   {"256", 1},      {"7", 7},     {"-65546", 246}};
  for (const auto &c : cases) {
    run_result r = run({"exit", std::string("code=") + c.code});
    EXPECT_EQ(r.status, c.status) << c.code;
  }
}

// The prompt of a command with a noprompt row, answered through a pipe.
TEST_F(host_run, PromptAnswers) {
  // The question, its warning and the prompt line must all reach standard output in this order.
  const std::string question =
      "Do you confirm the execution test?\n[Warning] This is a test question.\n"
      "Please input [y|Y] for yes, others for cancel\n"
      "---------------------------------------------\n";
  const std::string cancel =
      status_block(-65546, "Fail", "Command execution error. The user canceled the operation.");
  struct {
    std::string input;
    int status;
    const char *logged;  // the answer's log entry, or NULL for none
  } cases[] = {
      {"y\n", 0, "user authorize [y]"},
      {"  Y\n", 0, "user authorize [Y]"},
      {"n\n", 246, "user refused [n]"},
      {"yes\n", 246, "user refused [yes]"},
      {"\n", 246, nullptr},
      {"", 246, nullptr},
      {std::string(15, 'a') + "\n", 246, "user refused [aaaaaaaaaaaaaaa]"},
      {std::string(16, 'y') + "\n", 246, nullptr},
  };
  for (const auto &c : cases) {
    reset_opt();
    run_result r = run({"c0", "confirm"}, c.input);
    EXPECT_EQ(r.status, c.status) << c.input;
    EXPECT_NE(r.out.find(question), std::string::npos) << r.out;
    // "confirm sent" appears exactly when the answer authorized the command.
    EXPECT_EQ(r.out.find("confirm sent") != std::string::npos, c.status == 0) << c.input;
    if (c.status != 0) {
      EXPECT_NE(r.out.find(cancel), std::string::npos) << c.input;
    }
    std::string l = log();
    if (c.logged != nullptr) {
      EXPECT_NE(l.find(std::string("] ") + c.logged + "\n"), std::string::npos) << l;
    } else {
      EXPECT_EQ(l.find("user "), std::string::npos) << l;
    }
    if (c.status != 0) {
      EXPECT_NE(l.find("[FAILED<-65546>].\n"), std::string::npos) << l;
    }
  }

  // The noprompt word skips the question, so even an answer of "n" on the input lets the command
  // run.
  run_result quiet = run({"c0", "confirm", "noprompt"}, "n\n");
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out.find("Do you confirm"), std::string::npos);
  EXPECT_NE(quiet.out.find("confirm sent"), std::string::npos);
}

TEST_F(host_run, JsonModeKeepsPromptAndLogNoticesOffStandardOutput) {
  run_result r = run({"c0", "confirm", "j"}, "y\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("Do you confirm the execution test?"), std::string::npos) << r.err;
  // The exec's "confirm sent" line and its newline (12 + 1 = 13 characters) are cut out; the rest
  // must parse as JSON. The prompt goes to standard error instead.
  std::string doc_text = r.out.substr(0, r.out.find("confirm sent")) +
                         r.out.substr(r.out.find("confirm sent") + 13);
  json_object *doc = parse_json(doc_text);
  EXPECT_NE(doc, nullptr) << r.out;
  json_object_put(doc);

  // A log file that cannot be made: its notice goes to standard error.
  reset_opt();
  std::string dir = root_ + "/opt/corvexcli/operation_logs";
  ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
  // The log file is a symlink into a directory that does not exist, so it cannot be created. Its
  // notice must go to standard error, leaving standard output as valid JSON.
  ASSERT_EQ(symlink((root_ + "/missing/log").c_str(), (dir + "/operations.log").c_str()), 0);
  run_result n = run({"help", "j"});
  EXPECT_EQ(n.status, 0);
  json_object *d2 = parse_json(n.out);
  EXPECT_NE(d2, nullptr) << n.out;
  json_object_put(d2);
  EXPECT_NE(n.err.find("create file ["), std::string::npos) << n.err;
}

// Terminal signals are ignored while the tool waits at its prompt.
TEST_F(host_run, SignalsAreIgnoredAtThePrompt) {
  pty_run p;
  ASSERT_TRUE(p.start({host_tool_path(), root_, "c0", "confirm"}));
  ASSERT_TRUE(p.wait_for("---------------------------------------------")) << p.output();
  // The signals are sent after the prompt line appears. Then ^C and ^Z are typed, and after 200000
  // microseconds (0.2 s) the tool must still be waiting.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGTSTP}) p.signal(sig);
  p.send("\x03\x1a");  // ^C and ^Z typed on the terminal
  usleep(200000);
  EXPECT_TRUE(p.alive());
  // Answering "y" after the signals still completes the command with status 0.
  p.send("y\n");
  EXPECT_EQ(p.finish(), 0);
  EXPECT_NE(p.output().find("confirm sent"), std::string::npos) << p.output();
}

}  // namespace

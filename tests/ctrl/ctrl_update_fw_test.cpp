// cx update fw and cx active fw end to end through corvexcli-sim: the
// chunks the simulated controller received (journal and reassembled
// targets), activation into the version reports, refused images, faults in
// the middle of a transfer, and the done line.
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/cli_progress.h"
#include "commands/ctrl/ctrl_cmds.h"
#include "lib/lib_transport.h"
#include "tests/support/capture.h"
#include "tests/support/clock_back.h"
#include "tests/support/file_hooks.h"
#include "tests/support/fw_image_writer.h"
#include "tests/support/progress_text.h"
#include "tests/support/support.h"

namespace {

using fwimg::bytes;
using support::entry;
using support::expect_golden;
using support::run_result;

constexpr int64_t kUpdate = 0x37;
constexpr int64_t kActive = 0x38;

std::string plain(const std::string &out) { return support::without_progress(out); }

std::vector<double> percents(const std::string &out) {
  std::vector<double> v;
  support::without_progress(out, &v);
  return v;
}

uint32_t u32(const entry &e, size_t at) { return e.u16(at) | static_cast<uint32_t>(e.u16(at + 2)) << 16; }

// A chunk as the journal shows it.
struct chunk {
  unsigned index, type, algo, flags;
  uint32_t size, crc, len;
  bool operator==(const chunk &) const = default;
};

std::vector<chunk> chunks_of(const std::vector<entry> &list) {
  std::vector<chunk> out;
  for (const entry &e : list) {
    EXPECT_EQ(e.kind, 0xC1);
    EXPECT_EQ(e.param_len, 20);
    EXPECT_EQ(e.timeout, 600000);
    EXPECT_EQ(e.u16(2), 0x3ffu) << "bitmap";
    EXPECT_EQ(e.byte(7), 0u);
    EXPECT_EQ(e.data_len, u32(e, 16));
    out.push_back({e.u16(0), e.byte(4), e.byte(5), e.byte(6), u32(e, 8), u32(e, 12), u32(e, 16)});
  }
  return out;
}

// The chunks a target should go out as: its data cut at 4096 bytes.
std::vector<chunk> expected_chunks(const fwimg::target &t, unsigned algo) {
  std::vector<chunk> out;
  const uint32_t s = static_cast<uint32_t>(t.data.size());
  for (uint32_t at = 0, k = 0; at < s; at += 4096, ++k) {
    uint32_t len = s - at < 4096 ? s - at : 4096;
    unsigned flags = s <= 4096 ? 5 : k == 0 ? 1 : at + len < s ? 2 : 4;
    out.push_back({k, t.type, algo, flags, s, fwimg::crc32_msb(t.data.data() + at, len), len});
  }
  return out;
}

class CtrlUpdateFw : public support::SimHost {
 protected:
  std::string image_path() const { return root + "/image.bin"; }
  std::string write_image(const fwimg::image &img) {
    fwimg::write_file(image_path(), img.build());
    return image_path();
  }
  std::string received(unsigned type) const {
    return support::read_file(root + "/firmware/c0/target-" + std::to_string(type) + ".bin");
  }
  run_result update(const std::string &path) { return cli({"c0", "update", "fw", "file=" + path}); }
};

// Four targets of every chunk shape and one of a type the bitmap leaves out.
fwimg::image multi_target(uint32_t algo) {
  fwimg::image img;
  img.algo = algo;
  img.targets = {
      {0, fwimg::component("4.0.0.0", "2026-12-01 10:00:00", 4096, 1)},
      {3, fwimg::component("4.0.0.3", "2026-12-01 10:03:00", 4097, 2)},
      {10, fwimg::pattern(100, 3)},
      {7, fwimg::component("4.0.0.7", "2026-12-01 10:07:00", 12289, 4)},
      {9, fwimg::component("4.0.0.9", "2026-12-01 10:09:00", 8192, 5)},
  };
  img.body_padding = 33;
  return img;
}

class CtrlUpdateFwAlgo : public CtrlUpdateFw, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(CtrlUpdateFwAlgo, SendsEveryTargetActivatesAndReportsTheVersions) {
  const uint32_t algo = GetParam();
  fwimg::image img = multi_target(algo);
  clear_journal();
  run_result r = update(write_image(img));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  expect_golden("update_fw_done.txt", plain(r.out));
  std::vector<double> shown = percents(r.out);
  for (size_t i = 1; i < shown.size(); ++i) EXPECT_LE(shown[i - 1], shown[i]);
  if (!shown.empty()) {
    EXPECT_LE(shown.back(), 100.0);
  }

  // Chunks in table order, the type-10 target skipped.
  std::vector<chunk> want;
  for (const fwimg::target &t : img.targets) {
    if (t.type == 10) continue;
    std::vector<chunk> c = expected_chunks(t, algo);
    want.insert(want.end(), c.begin(), c.end());
  }
  EXPECT_EQ(chunks_of(requests(kUpdate)), want);
  for (const fwimg::target &t : img.targets) {
    if (t.type == 10) {
      EXPECT_EQ(received(t.type), "");
      continue;
    }
    EXPECT_EQ(received(t.type), std::string(t.data.begin(), t.data.end())) << "type " << t.type;
  }
  // One cold activation of the whole bitmap, last.
  std::vector<entry> act = requests(kActive);
  ASSERT_EQ(act.size(), 1u);
  EXPECT_EQ(act[0].param, "ff030000");
  EXPECT_EQ(act[0].kind, 0xC0);
  EXPECT_EQ(last_request().code, kActive);

  run_result v = cli({"c0", "show", "fw_version"});
  EXPECT_EQ(v.status, 0);
  expect_golden("update_fw_versions.txt", v.out);
  run_result l = cli({"c0", "show", "inactivefw"});
  EXPECT_NE(l.out.find("The loaded firmware has been activated."), std::string::npos) << l.out;
}

INSTANTIATE_TEST_SUITE_P(Sha256AndSm3, CtrlUpdateFwAlgo, ::testing::Values(0u, 1u),
                         [](const auto &param_info) { return param_info.param == 0 ? "Sha256" : "Sm3"; });

// The helper's digests are those of the openssl program on the same bytes.
TEST_F(CtrlUpdateFw, ImageDigestsMatchTheOpensslProgram) {
  for (uint32_t algo : {0u, 1u}) {
    bytes f = multi_target(algo).build();
    fwimg::write_file(image_path(), bytes(f.begin() + 1024, f.end()));
    run_result r = support::run_shell(std::string("openssl dgst -") + (algo == 0 ? "sha256" : "sm3") + " -r " +
                                      image_path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 64), fwimg::hex(bytes(f.begin() + 32, f.begin() + 64)));
  }
  const uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(fwimg::crc32_msb(abc, 3), 0x2C17398Cu);
}

TEST_F(CtrlUpdateFw, ActivationOfLoadedFirmwareColdOrHot) {
  // The activation after the transfer fails: the image stays loaded.
  sim("fault", {"0x38", "status=0x315", "once"});
  fwimg::image img;
  img.targets = {{1, fwimg::component("5.1.0.1", "2026-12-02 11:01:00", 5000, 9)},
                 {6, fwimg::component("5.1.0.6", "2026-12-02 11:06:00", 300, 8)}};
  run_result r = update(write_image(img));
  EXPECT_EQ(r.status, support::exit_of(0x315));
  expect_golden("update_fw_activation_failed.txt", plain(r.out));
  run_result l = cli({"c0", "show", "inactivefw"});
  expect_golden("update_fw_loaded.txt", l.out);

  clear_journal();
  r = cli({"c0", "active", "fw", "type=HOT"});
  EXPECT_EQ(r.status, 0) << r.out;
  ASSERT_EQ(requests(kActive).size(), 1u);
  EXPECT_EQ(requests(kActive)[0].param, "ff030001");
  l = cli({"c0", "show", "inactivefw"});
  EXPECT_NE(l.out.find("The loaded firmware has been activated."), std::string::npos);
  run_result v = cli({"c0", "show", "fw_version"});
  EXPECT_NE(v.out.find("l1fw            m               5.1.0.1        2026-12-02 11:01:00"), std::string::npos)
      << v.out;
  EXPECT_NE(v.out.find("l1fw            s               3.1.0.1        2026-11-02 08:01:00"), std::string::npos);
  EXPECT_NE(v.out.find("apfw            m               3.1.0.7"), std::string::npos);
}

TEST_F(CtrlUpdateFw, ActiveFwSendsTheTypeAtByteThree) {
  struct {
    std::vector<std::string> words;
    int status;
    const char *param;  // nullptr: nothing sent
  } cases[] = {
      {{"c0", "active", "fw"}, 0, "ff030000"},
      {{"c0", "active", "fw", "type=cold"}, 0, "ff030000"},
      {{"c0", "active", "fw", "type=HOT"}, 0, "ff030001"},
      {{"c0", "active", "fw", "type=warm"}, support::exit_of(CLI_ERR_PARAM_MISMATCH), nullptr},
  };
  for (const auto &c : cases) {
    clear_journal();
    run_result r = cli(c.words);
    EXPECT_EQ(r.status, c.status) << c.words.back() << r.out;
    std::vector<entry> act = requests(kActive);
    if (c.param == nullptr) {
      EXPECT_TRUE(act.empty());
      continue;
    }
    ASSERT_EQ(act.size(), 1u);
    EXPECT_EQ(act[0].param, c.param);
    EXPECT_EQ(act[0].timeout, 180000);
  }
}

// Images refused before anything goes to the controller.
TEST_F(CtrlUpdateFw, BrokenImagesAreRefusedAndNothingIsSent) {
  auto one_target = [](uint32_t algo) {
    fwimg::image img;
    img.algo = algo;
    img.targets = {{2, fwimg::pattern(5000, 7)}};
    return img;
  };
  struct broken {
    const char *name;
    fwimg::image img;
    int code;
    const char *line;  // a line the tool prints, or ""
  };
  std::vector<broken> cases;
  {
    fwimg::image i = one_target(0);
    i.bad_header_digest = true;
    cases.push_back({"header digest", i, 263, "header hash:"});
  }
  {
    fwimg::image i = one_target(1);
    i.bad_body_digest = true;
    cases.push_back({"body digest", i, 263, "target hash:"});
  }
  cases.push_back({"algorithm 2", one_target(2), 263, "algo 2 not support"});
  {
    fwimg::image i;  // the header alone: 1024 bytes
    cases.push_back({"too small", i, 263, ""});
  }
  {
    fwimg::image i = one_target(0);
    i.body_padding = 33554432 - 1024 - 5000 + 1;
    cases.push_back({"too large", i, 263, ""});
  }
  {
    fwimg::image i = one_target(0);
    i.count = 15;
    cases.push_back({"15 targets", i, 263, ""});
  }
  {
    fwimg::image i = one_target(0);
    i.targets.push_back({4, fwimg::pattern(100, 1)});
    i.targets[1].size = 101;  // one byte past the end of the file
    cases.push_back({"target beyond the file", i, RES_EINVAL, ""});
  }
  {
    fwimg::image i = one_target(0);
    i.targets.push_back({4, fwimg::pattern(100, 1)});
    i.targets[1].offset = 0xfffff000;  // offset + size wraps in 32 bits
    i.targets[1].size = 0x2000;
    cases.push_back({"offset and size wrap", i, RES_EINVAL, ""});
  }
  {
    fwimg::image i = one_target(0);
    i.targets.push_back({5, {}});
    cases.push_back({"empty target", i, RES_EINVAL, ""});
  }
  for (const broken &c : cases) {
    clear_journal();
    fwimg::bytes f = c.img.build();
    fwimg::write_file(image_path(), f);
    run_result r = update(image_path());
    EXPECT_EQ(r.status, support::exit_of(c.code)) << c.name << "\n" << r.out;
    EXPECT_TRUE(journal().empty()) << c.name;
    if (*c.line != '\0') {
      EXPECT_NE(r.out.find(std::string(c.line) + "\n"), std::string::npos) << c.name << r.out;
    }
    if (std::string(c.line) == "header hash:") {
      // The digest the tool computed over bytes 0 to 991, in lower-case hex.
      fwimg::bytes d = fwimg::digest(0, f.data(), 992);
      EXPECT_NE(r.out.find("header hash:\n" + fwimg::hex(d) + "\n"), std::string::npos) << r.out;
      EXPECT_EQ(r.out.find("target hash:"), std::string::npos) << "the body is never read";
    }
  }
  // A short header, a missing file and an over-long path.
  fwimg::write_file(image_path(), fwimg::pattern(500, 1));
  EXPECT_EQ(update(image_path()).status, support::exit_of(263));
  run_result r = update(root + "/no-such-image.bin");
  EXPECT_EQ(r.status, support::exit_of(CLI_ERR_OPEN));
  EXPECT_NE(r.err.find(root + "/no-such-image.bin: No such file or directory"), std::string::npos) << r.err;
  EXPECT_EQ(update("/" + std::string(766, 'x')).status, support::exit_of(CLI_ERR_TOO_LONG));
  EXPECT_EQ(update("/dev/null").status, support::exit_of(CLI_ERR_OPEN)) << "not a regular file";
  // A FIFO without a writer: refused at once, the open does not wait.
  ASSERT_EQ(mkfifo((root + "/fifo.bin").c_str(), 0600), 0);
  EXPECT_EQ(update(root + "/fifo.bin").status, support::exit_of(CLI_ERR_OPEN));
  EXPECT_TRUE(journal().empty());
}

TEST_F(CtrlUpdateFw, SmallestImageAndTypesWithoutABitAreSkipped) {
  // 1025 bytes: one target of one byte.
  fwimg::image small;
  small.targets = {{4, fwimg::pattern(1, 1)}};
  clear_journal();
  EXPECT_EQ(update(write_image(small)).status, 0);
  EXPECT_EQ(chunks_of(requests(kUpdate)), expected_chunks(small.targets[0], 0));
  // No targets: nothing sent but the activation.
  fwimg::image none;
  none.body_padding = 10;
  clear_journal();
  run_result r = update(write_image(none));
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(plain(r.out).find("Update controller firmware done, duration: Ns"), std::string::npos);
  EXPECT_TRUE(requests(kUpdate).empty());
  EXPECT_EQ(requests(kActive).size(), 1u);
  // Type 40 would alias bit 8 if it were tested modulo 32; types 10 and 16
  // have no bit either. Only the type-1 target goes out.
  fwimg::image odd;
  odd.targets = {{40, fwimg::pattern(50, 1)}, {10, fwimg::pattern(60, 2)},
                 {16, fwimg::pattern(70, 3)}, {1, fwimg::pattern(80, 4)}};
  clear_journal();
  EXPECT_EQ(update(write_image(odd)).status, 0);
  EXPECT_EQ(chunks_of(requests(kUpdate)), expected_chunks(odd.targets[3], 0));
  EXPECT_EQ(received(8), "");
}

// The image is read and proved once; a file changed while it is being sent
// does not reach the controller.
TEST_F(CtrlUpdateFw, ImageChangedDuringTheTransferSendsTheVerifiedBytes) {
  fwimg::image img = multi_target(0);
  std::string path = write_image(img);
  set("controllers.0.fw_tamper_file", path);
  run_result r = update(path);
  EXPECT_EQ(r.status, 0) << r.out;
  // The file did change under the tool.
  bytes now;
  std::string text = support::read_file(path);
  EXPECT_NE(text, std::string(reinterpret_cast<const char *>(img.build().data()), img.build().size()));
  for (const fwimg::target &t : img.targets) {
    if (t.type != 10) {
      EXPECT_EQ(received(t.type), std::string(t.data.begin(), t.data.end())) << t.type;
    }
  }
}

// A chunk that fails in the middle: the transfer stops there, nothing is
// activated, and the progress line is gone.
TEST_F(CtrlUpdateFw, FaultInTheMiddleOfTheTransfer) {
  fwimg::image img = multi_target(1);
  struct {
    std::vector<std::string> fault;
    int status;
    size_t sent;  // chunks journaled, the failing one included
  } cases[] = {
      {{"0x37", "status=0x314", "once", "after=2"}, support::exit_of(0x314), 3},
      {{"0x37", "errno=ETIMEDOUT", "once", "after=4"}, support::exit_of(RES_ETIME), 5},
  };
  for (const auto &c : cases) {
    clear_faults();
    sim("fault", c.fault);
    clear_journal();
    run_result r = update(write_image(img));
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_EQ(requests(kUpdate).size(), c.sent);
    EXPECT_TRUE(requests(kActive).empty());
    EXPECT_EQ(plain(r.out).find("done"), std::string::npos);
    // The last thing drawn is the erased line.
    EXPECT_EQ(r.out.size() >= 66 ? r.out.substr(r.out.rfind(std::string(65, ' ') + "\r")).substr(0, 66)
                                 : std::string(),
              std::string(65, ' ') + "\r");
  }
  // The controller refuses a reception that breaks off: the next upgrade
  // starts each target anew and succeeds.
  clear_faults();
  EXPECT_EQ(update(write_image(img)).status, 0);
  for (const fwimg::target &t : img.targets) {
    if (t.type != 10) {
      EXPECT_EQ(received(t.type), std::string(t.data.begin(), t.data.end()));
    }
  }
}

// A wall clock that steps back at every reading (so also between the start
// and the done line) still ends a finished upgrade with success and its
// done line, measured as 0 seconds.
TEST_F(CtrlUpdateFw, ClockSteppingBackDoesNotFailAFinishedUpgrade) {
  fwimg::image img = multi_target(0);
  std::string path = write_image(img);
  clear_journal();
  run_result r;
  {
    support::clock_stepping_back clock;
    r = update(path);
  }
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Update controller firmware done, duration: 0s               \n"), std::string::npos)
      << r.out;
  EXPECT_EQ(requests(kActive).size(), 1u);
  EXPECT_EQ(last_request().code, kActive);
}

// In JSON mode standard output is the document alone: the digest lines, the
// progress line and the done line go to standard error, as text mode prints
// them on standard output.
TEST_F(CtrlUpdateFw, JsonModePrintsOneDocumentAndTheLinesOnStandardError) {
  fwimg::image good = multi_target(0);
  fwimg::image bad_header = good;
  bad_header.bad_header_digest = true;
  fwimg::image bad_body = good;
  bad_body.bad_body_digest = true;
  const fwimg::bytes header_bytes = bad_header.build();
  const std::string header_line = "header hash:\n" + fwimg::hex(fwimg::digest(0, header_bytes.data(), 992)) + "\n";
  struct {
    const char *name;
    const fwimg::image *img;
    std::vector<std::string> fault;
    int64_t code;
    std::vector<std::string> err;    // lines on standard error
    bool progress;                   // the progress line drawn there too
  } cases[] = {
      {"finished", &good, {}, 0, {"Update controller firmware done, duration: Ns               \n"}, true},
      {"chunk refused", &good, {"0x37", "status=0x314", "once", "after=2"}, 0x314, {}, true},
      {"chunk timed out", &good, {"0x37", "errno=ETIMEDOUT", "once", "after=4"}, RES_ETIME, {}, true},
      {"activation refused", &good, {"0x38", "status=0x315", "once"}, 0x315, {}, true},
      {"header digest", &bad_header, {}, 263, {header_line}, false},
      {"body digest", &bad_body, {}, 263, {"target hash:\n"}, false},
  };
  for (const auto &c : cases) {
    clear_faults();
    if (!c.fault.empty()) sim("fault", c.fault);
    run_result r = cli({"c0", "update", "fw", "file=" + write_image(*c.img), "j"});
    EXPECT_EQ(r.status, support::exit_of(static_cast<int>(c.code))) << c.name << r.err;
    support::json_doc doc(r.out);
    EXPECT_EQ(doc.code(), c.code) << c.name;
    EXPECT_EQ(doc.str("CommandStatus.Status"), c.code == 0 ? "Success" : "Fail") << c.name;
    std::string err = plain(r.err);
    for (const std::string &line : c.err) EXPECT_NE(err.find(line), std::string::npos) << c.name << "\n" << err;
    EXPECT_EQ(r.err.find("Upgrading (") != std::string::npos, c.progress) << c.name;
    if (c.progress) {
      EXPECT_NE(r.err.find(support::progress_eraser()), std::string::npos) << c.name;
    }
    if (c.code != 0) {
      EXPECT_EQ(err.find("done"), std::string::npos) << c.name;
    }
  }
}

// Run in this process: the progress ends at 100 %, and a clock that stands
// before the run's start still ends a finished upgrade with success.
TEST_F(CtrlUpdateFw, ProgressEndsAtHundredAndAClockBeforeTheStartIsNoFailure) {
  fwimg::image img = multi_target(0);
  std::string path = write_image(img);
  support::command cmd;
  cmd.run.start_time = time(nullptr) + 3600;
  cli_param file{};
  file.name = "file";
  std::string value = path;
  file.value = value.data();
  cmd.noun.params = &file;
  cmd.noun.param_num = 1;
  support::new_run();
  int ret = -1;
  std::string out = support::capture_stdout([&] { ret = ctrl_update_fw_exec(&cmd.noun, cmd.verb.type); });
  support::new_run();
  EXPECT_EQ(ret, 0);
  EXPECT_DOUBLE_EQ(progress_percent(), 100.0);
  EXPECT_NE(out.find("Update controller firmware done, duration: 0s"), std::string::npos) << out;
  EXPECT_EQ(requests(kActive).size(), 1u);
}

// The closed pipe of (corvexcli c0 update fw file=X; echo $?) | head -c 1
// once head has its byte: the upgrade is not cut off half-way. Every chunk
// and the activation go out, and the run then fails because its output was
// lost (-65555), or with the transfer's own failure (no activation then);
// the operation log says so.
TEST_F(CtrlUpdateFw, ClosedOutputPipeNeitherCutsTheUpgradeNorHidesItsResult) {
  const fwimg::image img = multi_target(0);
  size_t chunks = 0;
  for (const fwimg::target &t : img.targets) {
    if (t.type != 10) chunks += expected_chunks(t, 0).size();
  }
  struct {
    const char *name;
    std::vector<std::string> fault;
    int code;
    size_t sent;
    size_t activations;
  } cases[] = {
      {"finished", {}, CLI_ERR_OS, chunks, 1},
      {"chunk refused", {"0x37", "status=0x314", "once", "after=2"}, 0x314, 3, 0},
  };
  for (const auto &c : cases) {
    clear_faults();
    if (!c.fault.empty()) sim("fault", c.fault);
    const std::string path = write_image(img);
    clear_journal();
    run_result r = cli_to({"c0", "update", "fw", "file=" + path}, {});
    EXPECT_EQ(r.status, support::exit_of(c.code)) << c.name << r.err;
    EXPECT_EQ(requests(kUpdate).size(), c.sent) << c.name;
    EXPECT_EQ(requests(kActive).size(), c.activations) << c.name;
    if (c.fault.empty()) {
      EXPECT_EQ(last_request().code, kActive);
      EXPECT_NE(r.err.find("Standard output could not be written"), std::string::npos) << c.name << r.err;
    }
    const std::string last = last_log_line();
    ASSERT_FALSE(last.empty());
    const std::string outcome = "[FAILED<" + std::to_string(c.code) + ">].";
    EXPECT_TRUE(last.ends_with(outcome)) << c.name << ": " << last;
  }
}

// The name of a missing image reaches the terminal printable, each byte it
// would act on (escape, bell, newline) as "?", in the line perror would
// print.
TEST_F(CtrlUpdateFw, MissingImageNameReachesTheTerminalPrintable) {
  const std::string name = root + "/no\x1b]0;title\x07-image\x1b[2J\n.bin";
  run_result r = update(name);
  EXPECT_EQ(r.status, support::exit_of(CLI_ERR_OPEN));
  EXPECT_NE(r.err.find(root + "/no?]0;title?-image?[2J?.bin: No such file or directory\n"), std::string::npos)
      << r.err;
  EXPECT_EQ((r.out + r.err).find_first_of("\x1b\x07"), std::string::npos);
  EXPECT_TRUE(journal().empty());
}

// An image that is a regular file whose reads wait for data its size does
// not count, /proc/kmsg (size 0, a read waits for the kernel) or an empty
// file whose reads the hooks hold, is a short file: the run ends at once,
// as for an empty image, with 263, no digest line and nothing sent.
class CtrlUpdateFwWaiting : public CtrlUpdateFw, public ::testing::WithParamInterface<std::string> {};

TEST_P(CtrlUpdateFwWaiting, ImageWhoseReadsWaitFailsAtOnceAsAShortOne) {
  const std::string empty = root + "/empty.bin";
  support::write_file(empty, "");
  const run_result plain_empty = update(empty);
  std::string path = empty;
  std::unique_ptr<support::hold_reads_of> hold;
  if (GetParam() == "kmsg") {
    path = support::openable_kmsg();
    if (path.empty()) GTEST_SKIP() << "/proc/kmsg cannot be opened here";
  } else {
    hold = std::make_unique<support::hold_reads_of>(empty);
  }
  clear_journal();
  run_result r = cli_within({"c0", "update", "fw", "file=" + path}, 5000);
  ASSERT_NE(r.status, -1) << "held by a read";
  EXPECT_EQ(r.status, support::exit_of(ST_INVALID_FIRMWARE_UPGRADE_FILE));
  EXPECT_EQ(r.out, plain_empty.out);
  EXPECT_EQ(r.err, plain_empty.err);
  EXPECT_EQ(r.out.find("header hash:"), std::string::npos);
  EXPECT_TRUE(journal().empty());
}

INSTANTIATE_TEST_SUITE_P(KmsgAndHeldFile, CtrlUpdateFwWaiting, ::testing::Values("kmsg", "held"),
                         [](const auto &p) { return p.param; });

}  // namespace

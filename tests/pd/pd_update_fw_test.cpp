// cx:ex:sx update fw end to end through corvexcli-sim: WRITE BUFFER chunks
// for SAS and SATA drives, NVMe Firmware Image Download for NVMe drives, the
// bytes each drive received, and the refusals before anything is sent.
#include <json-c/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cli/cli_progress.h"
#include "commands/pd/pd_cmds.h"
#include "lib/host.h"
#include "tests/support/capture.h"
#include "tests/support/clock_back.h"
#include "tests/support/fw_image_writer.h"
#include "tests/support/progress_text.h"
#include "tests/support/support.h"
#include "tests/support/file_hooks.h"

namespace {

using support::entry;
using support::run_result;

constexpr int64_t kDiskType = 0x818;
constexpr int64_t kScsi = 0x51e;
constexpr int64_t kNvme = 0x51f;

std::string plain(const std::string &out) { return support::without_progress(out); }

std::string text_of(const fwimg::bytes &b) { return std::string(b.begin(), b.end()); }

// The NVMe command records the controller read, from the journal.
std::vector<std::string> nvme_records(const std::string &root) {
  std::vector<std::string> out;
  for (const std::string &line : support::split_lines(support::read_file(root + "/journal.jsonl"))) {
    json_object *e = support::parse_json(line);
    if (e == nullptr) continue;
    if (json_object_get_int64(support::member(e, "code")) == kNvme)
      out.push_back(support::text_of(e, "nvme_cmd"));
    json_object_put(e);
  }
  return out;
}

uint32_t le32(const std::string &hex, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint32_t>(std::stoul(hex.substr(2 * (at + i), 2), nullptr, 16));
  return v;
}

class PdUpdateFw : public support::SimHost {
 protected:
  std::string image_path() const { return root + "/drive.bin"; }
  std::string received(int slot) const {
    return support::read_file(root + "/drive_fw/c0/e1-s" + std::to_string(slot) + ".bin");
  }
  run_result update(int slot, const fwimg::bytes &image) {
    fwimg::write_file(image_path(), image);
    return cli({"c0:e1:s" + std::to_string(slot), "update", "fw", "file=" + image_path()});
  }
  // The download of the file at path, ended after ten seconds: a run that
  // blocks on its input fails instead of holding the suite.
  run_result update_within(int slot, const std::string &path) {
    return cli_within({"c0:e1:s" + std::to_string(slot), "update", "fw", "file=" + path}, 10000);
  }
  std::string drive_key(int slot, const char *key) {
    json_object *st = support::parse_json(support::read_file(root + "/state.json"));
    json_object *d = support::at(st, {"controllers"});
    d = json_object_array_get_idx(d, 0);
    d = json_object_array_get_idx(support::member(d, "drives"), static_cast<size_t>(slot));
    std::string v = support::text_of(d, key);
    json_object_put(st);
    return v;
  }
};

fwimg::bytes drive_image(size_t size, const char *rev) {
  fwimg::bytes b = fwimg::pattern(size, 11);
  const size_t n = strlen(rev);
  for (size_t i = 0; i < 16 && i < size; ++i) b[i] = i < n ? static_cast<uint8_t>(rev[i]) : 0;
  return b;
}

// SAS (slot 0) and SATA (slot 1) drives: WRITE BUFFER mode 0Eh at the
// chunk's offset, the received image, the revision that activation applies.
TEST_F(PdUpdateFw, ScsiAndSataDrivesGetWriteBufferChunks) {
  for (int slot : {0, 1}) {
    fwimg::bytes img = drive_image(10000, "HX99");
    clear_journal();
    run_result r = update(slot, img);
    EXPECT_EQ(r.status, 0) << r.out;
    support::expect_golden("update_fw_scsi.txt", plain(r.out));
    std::vector<entry> q = requests(kDiskType);
    ASSERT_EQ(q.size(), 1u);
    EXPECT_EQ(q[0].kind, 0xC4);
    EXPECT_EQ(q[0].param, slot == 0 ? "0100000000000000" : "0100010000000000");
    std::vector<entry> w = requests(kScsi);
    ASSERT_EQ(w.size(), 3u);
    const char *cdbs[] = {"3b0e00000000001000" "00", "3b0e00001000001000" "00", "3b0e0000200000071000"};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(w[i].cdb, cdbs[i]) << i;
      EXPECT_EQ(w[i].kind, 0xC1);
      EXPECT_EQ(w[i].data_len, i < 2 ? 4096 : 1808);
      EXPECT_EQ(w[i].timeout, 120000);
      EXPECT_EQ(w[i].sense_len, 96);
      EXPECT_EQ(w[i].slot, slot);
    }
    EXPECT_EQ(received(slot), text_of(img));
    EXPECT_EQ(drive_key(slot, "fw_pending"), "HX99");
    EXPECT_EQ(cli({"c0:e1:s" + std::to_string(slot), "active", "fw"}).status, 0);
    EXPECT_EQ(drive_key(slot, "firmware"), "HX99");
  }
}

TEST_F(PdUpdateFw, NvmeDriveGetsFirmwareImageDownloadRecords) {
  struct {
    size_t size;
    std::vector<std::vector<uint32_t>> chunks;  // data length, dword 10, dword 11
  } cases[] = {
      {8192, {{4096, 1023, 0}, {4096, 1023, 1024}}},
      {6000, {{4096, 1023, 0}, {1904, 475, 1024}}},
      {4, {{4, 0, 0}}},
  };
  for (const auto &c : cases) {
    fwimg::bytes img = drive_image(c.size, "NV9");
    clear_journal();
    run_result r = update(2, img);
    EXPECT_EQ(r.status, 0) << c.size << r.out;
    support::expect_golden("update_fw_nvme.txt", plain(r.out));
    EXPECT_EQ(r.out.find("Upgrading ("), std::string::npos) << "no progress line on the NVMe path";
    std::vector<entry> sent = requests(kNvme);
    std::vector<std::string> rec = nvme_records(root);
    ASSERT_EQ(sent.size(), c.chunks.size()) << c.size;
    ASSERT_EQ(rec.size(), c.chunks.size());
    for (size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i].kind, 0xC1);
      EXPECT_EQ(sent[i].param_len, 8);
      EXPECT_EQ(sent[i].data_len, 0);
      EXPECT_EQ(sent[i].timeout, 120000);
      EXPECT_EQ(rec[i].substr(0, 2), "11") << "Firmware Image Download";
      EXPECT_EQ(le32(rec[i], 4), 0u) << "namespace";
      EXPECT_EQ(le32(rec[i], 36), c.chunks[i][0]);
      EXPECT_EQ(le32(rec[i], 40), c.chunks[i][1]);
      EXPECT_EQ(le32(rec[i], 44), c.chunks[i][2]);
    }
    EXPECT_EQ(received(2), text_of(img));
  }
  EXPECT_EQ(drive_key(2, "fw_pending"), "NV9");
}

// Refused before any chunk is sent: only the disk-type query goes out.
TEST_F(PdUpdateFw, RefusalsSendNoChunk) {
  struct {
    const char *name;
    int slot;
    size_t size;
    int code;
    const char *line;
  } cases[] = {
      {"NVMe empty image", 2, 0, CLI_ERR_FILE_SIZE, ""},
      {"NVMe size not whole dwords", 2, 6002, RES_EPROTO, ""},
      {"SAS empty image", 0, 0, CLI_ERR_FILE_SIZE, ""},
      {"SAS above 16 MiB", 0, 16 * 1024 * 1024 + 1, CLI_ERR_FILE_SIZE, ""},
      {"SATA above 16 MiB", 1, 16 * 1024 * 1024 + 4096, CLI_ERR_FILE_SIZE, ""},
  };
  for (const auto &c : cases) {
    clear_journal();
    run_result r = update(c.slot, fwimg::pattern(c.size, 1));
    EXPECT_EQ(r.status, support::exit_of(c.code)) << c.name << r.out;
    EXPECT_EQ(requests(kDiskType).size(), 1u) << c.name;
    EXPECT_TRUE(requests(kScsi).empty()) << c.name;
    EXPECT_TRUE(requests(kNvme).empty()) << c.name;
  }
  // A missing file, and a drive of a kind that takes no firmware.
  clear_journal();
  run_result r = cli({"c0:e1:s0", "update", "fw", "file=" + root + "/none.bin"});
  EXPECT_EQ(r.status, support::exit_of(CLI_ERR_OPEN));
  EXPECT_NE(r.out.find("This file is not exist!\n"), std::string::npos);
  set("controllers.0.drives.3.disk_type", "2");
  fwimg::write_file(image_path(), fwimg::pattern(100, 1));
  r = cli({"c0:e1:s3", "update", "fw", "file=" + image_path()});
  EXPECT_EQ(r.status, support::exit_of(RES_FAIL));
  support::expect_golden("update_fw_kind2.txt", r.out);
  EXPECT_TRUE(requests(kScsi).empty());
}

// The largest image WRITE BUFFER can address: the last chunk at 0xFFF000.
TEST_F(PdUpdateFw, SixteenMebibytesIsTheLargestScsiImage) {
  fwimg::bytes img = drive_image(16 * 1024 * 1024, "BIG1");
  clear_journal();
  EXPECT_EQ(update(4, img).status, 0);
  std::vector<entry> w = requests(kScsi);
  ASSERT_EQ(w.size(), 4096u);
  EXPECT_EQ(w.back().cdb, "3b0e00fff00000100000");
  EXPECT_EQ(received(4), text_of(img));
}

TEST_F(PdUpdateFw, FaultInTheMiddleOfTheDownload) {
  struct {
    int slot;
    std::vector<std::string> fault;
    int status;
    size_t sent;
    int64_t code;
  } cases[] = {
      {0, {"0x51e", "status=2", "once", "after=1"}, 2, 2, kScsi},
      {2, {"0x51f", "errno=ETIMEDOUT", "once", "after=1"}, support::exit_of(RES_ETIME), 2, kNvme},
  };
  for (const auto &c : cases) {
    clear_faults();
    sim("fault", c.fault);
    clear_journal();
    run_result r = update(c.slot, drive_image(12000, "F1"));
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_EQ(requests(c.code).size(), c.sent);
    EXPECT_EQ(plain(r.out).find("done"), std::string::npos);
  }
}

// A wall clock that steps back at every reading (so also between the start
// and the done line) still ends a finished download with success and its
// done line, measured as 0 seconds: SAS, SATA and NVMe drives.
TEST_F(PdUpdateFw, ClockSteppingBackDoesNotFailAFinishedDownload) {
  for (int slot : {0, 1, 2}) {
    fwimg::bytes img = drive_image(6000, "CB1");
    run_result r;
    {
      support::clock_stepping_back clock;
      r = update(slot, img);
    }
    EXPECT_EQ(r.status, 0) << slot << r.out << r.err;
    EXPECT_NE(r.out.find("Update drive firmware done, duration: 0s               \n"), std::string::npos)
        << slot << r.out;
    EXPECT_EQ(received(slot), text_of(img)) << slot;
  }
}

// In JSON mode standard output is the document alone: the result lines, the
// rule, the progress line and the done line go to standard error, as text
// mode prints them on standard output.
TEST_F(PdUpdateFw, JsonModePrintsOneDocumentAndTheLinesOnStandardError) {
  const std::string rule = std::string(110, '-') + "\n";
  const std::string done = "Update drive firmware done, duration: Ns               \n";
  struct {
    const char *name;
    int slot;
    std::vector<std::string> fault;
    int64_t code;
    std::vector<std::string> err;  // lines on standard error, in this order
    bool progress;                 // the progress line drawn there too (SAS and SATA only)
  } cases[] = {
      {"SAS finished", 0, {}, 0, {"Driver firmware upgraded!\n", done}, true},
      {"SAS chunk refused", 0, {"0x51e", "status=2", "once", "after=1"}, 2, {}, true},
      {"NVMe finished", 2, {}, 0, {"NVME Drive Upgrade Success!\n" + rule, done}, false},
      {"NVMe chunk timed out", 2, {"0x51f", "errno=ETIMEDOUT", "once", "after=1"}, RES_ETIME, {rule}, false},
  };
  for (const auto &c : cases) {
    clear_faults();
    if (!c.fault.empty()) sim("fault", c.fault);
    fwimg::write_file(image_path(), drive_image(12000, "J1"));
    run_result r = cli({"c0:e1:s" + std::to_string(c.slot), "update", "fw", "file=" + image_path(), "j"});
    EXPECT_EQ(r.status, support::exit_of(static_cast<int>(c.code))) << c.name << r.err;
    support::json_doc doc(r.out);
    EXPECT_EQ(doc.code(), c.code) << c.name;
    EXPECT_EQ(doc.str("CommandStatus.Status"), c.code == 0 ? "Success" : "Fail") << c.name;
    std::string err = plain(r.err);
    size_t at = 0;
    for (const std::string &line : c.err) {
      at = err.find(line, at);
      EXPECT_NE(at, std::string::npos) << c.name << ": " << line << "\n" << err;
      if (at == std::string::npos) break;
    }
    EXPECT_EQ(r.err.find("Upgrading (") != std::string::npos, c.progress) << c.name;
    if (c.code != 0) {
      EXPECT_EQ(err.find("done"), std::string::npos) << c.name;
    }
  }
  // A missing image: its line too.
  run_result r = cli({"c0:e1:s0", "update", "fw", "file=" + root + "/none.bin", "j"});
  EXPECT_EQ(r.status, support::exit_of(CLI_ERR_OPEN));
  support::json_doc doc(r.out);
  EXPECT_EQ(doc.code(), CLI_ERR_OPEN);
  EXPECT_NE(r.err.find("This file is not exist!\n"), std::string::npos) << r.err;
}

// An image that a file is renamed over right after its first chunk was
// read, on the SAS and the NVMe path: the drive still gets the bytes of the
// image that was opened, every chunk of it, also when the file put in its
// place is a FIFO (read by name, it would block the run for good).
TEST_F(PdUpdateFw, ImageReplacedAfterItsFirstChunkSendsTheFirstImageOnly) {
  const std::string other = root + "/other.bin";
  for (int slot : {0, 2}) {
    for (bool fifo : {false, true}) {
      const std::string name = std::string(slot == 0 ? "SAS" : "NVMe") + (fifo ? ", FIFO" : ", regular file");
      const fwimg::bytes img = drive_image(12000, "ORIG1");
      fwimg::write_file(image_path(), img);
      // Other bytes all through, so that any chunk read from it shows.
      const fwimg::bytes replacement = fwimg::pattern(12000, 77);
      if (fifo) {
        ASSERT_EQ(mkfifo(other.c_str(), 0600), 0);
      } else {
        fwimg::write_file(other, replacement);
      }
      clear_journal();
      run_result r;
      {
        support::swap_on_first_read swap(image_path(), other);
        r = update_within(slot, image_path());
      }
      EXPECT_EQ(r.status, 0) << name << r.out << r.err;
      struct stat st;
      ASSERT_EQ(lstat(image_path().c_str(), &st), 0) << name;
      EXPECT_EQ(S_ISFIFO(st.st_mode), fifo) << name << ": the image was not replaced";
      if (!fifo) {
        EXPECT_TRUE(support::read_file(image_path()) == text_of(replacement)) << name << ": the image was not replaced";
      }
      EXPECT_EQ(requests(slot == 0 ? kScsi : kNvme).size(), 3u) << name;
      EXPECT_TRUE(received(slot) == text_of(img)) << name << ": the drive got other bytes";
      EXPECT_EQ(drive_key(slot, "fw_pending"), "ORIG1") << name;
      unlink(image_path().c_str());
    }
  }
}

// A FIFO or a directory named as the image ends the command at once with
// -65544: nothing but the disk-type query reaches the controller.
TEST_F(PdUpdateFw, FifoOrDirectoryAsTheImageIsRefusedAtOnce) {
  const std::string fifo = root + "/fifo.bin";
  const std::string dir = root + "/dir.bin";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  for (int slot : {0, 2}) {
    for (const std::string &path : {fifo, dir}) {
      clear_journal();
      run_result r = update_within(slot, path);
      EXPECT_EQ(r.status, support::exit_of(CLI_ERR_OPEN)) << slot << " " << path << r.out;
      EXPECT_EQ(requests(kDiskType).size(), 1u) << path;
      EXPECT_TRUE(requests(kScsi).empty()) << path;
      EXPECT_TRUE(requests(kNvme).empty()) << path;
    }
  }
}

// The closed pipe of (corvexcli c0:e1:sx update fw file=X; echo $?) |
// head -c 1 once head has its byte: the download is not cut off half-way.
// Every chunk goes out; the run then fails because its output was lost
// (-65555), or with the transfer's own failure, and the operation log says
// so.
TEST_F(PdUpdateFw, ClosedOutputPipeNeitherCutsTheDownloadNorHidesItsResult) {
  struct {
    const char *name;
    int slot;
    std::vector<std::string> fault;
    int code;
    size_t sent;
  } cases[] = {
      {"SAS finished", 0, {}, CLI_ERR_OS, 10},
      {"NVMe finished", 2, {}, CLI_ERR_OS, 10},
      {"SAS chunk refused", 0, {"0x51e", "status=2", "once", "after=5"}, 2, 6},
  };
  for (const auto &c : cases) {
    clear_faults();
    if (!c.fault.empty()) sim("fault", c.fault);
    const fwimg::bytes img = drive_image(40000, "PIPE1");
    fwimg::write_file(image_path(), img);
    clear_journal();
    run_result r = cli_to({"c0:e1:s" + std::to_string(c.slot), "update", "fw", "file=" + image_path()}, {});
    EXPECT_EQ(r.status, support::exit_of(c.code)) << c.name << r.err;
    EXPECT_EQ(requests(c.slot == 0 ? kScsi : kNvme).size(), c.sent) << c.name;
    if (c.fault.empty()) {
      EXPECT_TRUE(received(c.slot) == text_of(img)) << c.name << ": the drive got other bytes";
      EXPECT_NE(r.err.find("Standard output could not be written"), std::string::npos) << c.name << r.err;
    }
    const std::string outcome = "[FAILED<" + std::to_string(c.code) + ">].";
    EXPECT_TRUE(last_log_line().ends_with(outcome)) << c.name << ": " << last_log_line();
  }
}

// Records the progress value at every request the tool sends.
std::vector<double> g_progress_at_send;
const host_ops *g_sim_host = nullptr;
int recording_ioctl(int fd, unsigned long request, void *arg) {
  g_progress_at_send.push_back(progress_percent());
  return g_sim_host->ioctl(fd, request, arg);
}

// After chunk i the progress is i x 4096 over the size: a 10000-byte SAS
// image shows 0 %, then about 41 % and about 82 %. Seen at the next
// request, and after the last chunk once the command has ended.
TEST_F(PdUpdateFw, ProgressAfterEachChunkIsTheShareSentBeforeIt) {
  fwimg::write_file(image_path(), drive_image(10000, "PG1"));
  support::command cmd(CLI_TYPE_SLOT);
  cmd.cur(CLI_TYPE_ENCL) = 1;
  cmd.cur(CLI_TYPE_SLOT) = 0;
  cli_param file{};
  file.name = "file";
  std::string value = image_path();
  file.value = value.data();
  cmd.noun.params = &file;
  cmd.noun.param_num = 1;
  g_sim_host = host_get();
  host_ops recording = *g_sim_host;
  recording.ioctl = recording_ioctl;
  g_progress_at_send.clear();
  progress_set(0.5);  // the value before the download
  support::new_run();
  host_set(&recording);
  int ret = -1;
  support::capture_stdout([&] { ret = pd_update_fw_exec(&cmd.noun, cmd.verb.type); });
  host_set(g_sim_host);
  support::new_run();
  EXPECT_EQ(ret, 0);
  // The disk-type query, then the three chunks.
  ASSERT_EQ(g_progress_at_send.size(), 4u);
  EXPECT_DOUBLE_EQ(g_progress_at_send[0], 50.0);
  EXPECT_DOUBLE_EQ(g_progress_at_send[1], 50.0);
  const std::vector<double> after_chunk = {g_progress_at_send[2], g_progress_at_send[3], progress_percent()};
  const std::vector<double> want = {0.0, 40.96, 81.92};
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(after_chunk[i], want[i], 1e-9) << "after chunk " << i;
  EXPECT_EQ(requests(kScsi).size(), 3u);
}

}  // namespace

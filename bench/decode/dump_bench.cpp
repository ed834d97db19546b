// Decoding a 16 MiB dump.bin (full register list, all eight macros, SoC,
// RAID-protocol, SerDes and out-of-band modules and a hex-dumped one) into
// its three texts, against writing the same texts (the bound set by the
// output alone). The ratio of the two is the decoders' own cost.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "decode/dump_file.h"
#include "decode/log_run.h"
#include "tests/support/dump_writer.h"

namespace {

// Adds blocks until the running size estimate (8 bytes to start, then 4 plus each block's data)
// comes within 60000 bytes of target, or until there are 65535 blocks; with target 4900000 it
// stops once the estimate reaches 4840000.
std::string soc_module(size_t target) {
  dumpw::SocModule m;
  uint32_t n = 0;
  size_t size = 8;
  while (size + 60000 < target && m.blocks.size() < 65535) {
    std::vector<dumpw::SocRecord> recs;
    for (uint8_t r = 0; r < 25; r++) {
      dumpw::SocRecord rec{0x80000000ull + r * 0x10000, static_cast<uint8_t>(r % 12), {}};
      // The condition increments n before the value is computed, so every third register in the
      // running count (n 0, 3, 6, …) gets 0 and the others get the new n times the constant.
      for (uint32_t i = 0; i < 290; i++) rec.regs.push_back({4 * i, (n++ % 3 == 0) ? 0 : n * 2654435761u});
      recs.push_back(rec);
    }
    // Every block has type 2; its second field cycles through 1 to 23 by block count.
    m.blocks.push_back({2, static_cast<uint8_t>(1 + m.blocks.size() % 23), dumpw::soc_block(recs)});
    size += 4 + m.blocks.back().data.size();
  }
  return m.bytes();
}

// One 16000-word vector (64000 bytes of payload) is reused for every block, and blocks are added
// while the estimate plus 64200 is still below target; the block index is cast to uint8_t, so past
// 255 it starts again at 0.
std::string rp_module(size_t target) {
  std::vector<dumpw::RpBlock> blocks;
  size_t size = 4;
  std::vector<uint32_t> words;
  for (uint32_t i = 0; i < 16000; i++) words.push_back(i * 2654435761u);
  while (size + 64200 < target) {
    blocks.push_back({3, static_cast<uint8_t>(blocks.size()), dumpw::rp_raw("raw", words)});
    size += 4 + blocks.back().data.size();
  }
  return dumpw::rp_module(blocks);
}

// texts holds the decoder's output in the order regdump, sdsdump, datadump, the same order
// BM_WriteSameText writes them in.
struct Dump {
  std::string dir;
  std::string bin;
  std::vector<std::string> texts;  // as decoded
};

std::string read_file(const std::string &p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The dump is built once, on the first call, and both benchmarks share it; that call comes before
// their timed loops, so building and the first decode are never measured. Any failure during setup
// aborts.
const Dump &dump16() {
  static Dump d = [] {
    Dump x;
    char tmpl[] = "/tmp/dump_bench_XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, which is why the template is a writable array rather
    // than a literal.
    if (mkdtemp(tmpl) == nullptr) abort();
    x.dir = tmpl;
    dumpw::DumpImage img;
    for (uint32_t i = 0; i < 5460; i++) img.regs.push_back({0x100000000ull + 4 * i, i * 7});
    img.terminate_regs = false;
    img.all_macros_valid(8);
    for (auto &m : img.macros) {
      // Each macro gets 60 entries of 32 words; the words and the address both depend on the entry
      // number e.
      for (unsigned e = 0; e < 60; e++) {
        std::vector<uint32_t> w(32, 0x41424344 + e);
        m.entries.push_back({e, 0x10000000ull * e + 4, w});
      }
    }
    dumpw::SdsModule sds;
    sds.blocks = {{1, 1, dumpw::sds_tx_para()}, {1, 2, dumpw::sds_ctle()}, {1, 3, dumpw::sds_dfe()}};
    std::string oob = dumpw::oob_total() + dumpw::oob_last(1, 2, 3, 1, 1, 0) +
                      dumpw::oob_details({{1, 0, {1, 2, 3, 4, 5, 6, 7}}});
    img.modules = {{0, soc_module(4900000)}, {6, rp_module(4900000)}, {3, sds.bytes()},
                   {5, oob}, {9, std::string(3000000, '\x5a')}};
    x.bin = x.dir + "/dump.bin";
    // Padded to 16 MiB before the trailer: the reader stops after the
    // counted entries.
    std::string bytes = img.bytes();
    if (bytes.size() > (16u << 20)) abort();
    // Zeros go in just before the last 12 bytes, so the file is exactly 16777216 bytes and those
    // 12 bytes stay at its end; a 13000000-byte image gets 3777216 zeros at offset 12999988.
    bytes.insert(bytes.size() - 12, std::string((16u << 20) - bytes.size(), '\0'));
    std::ofstream(x.bin, std::ios::binary) << bytes;
    log_run run;
    // This first decode writes the reference texts that are read back below.
    if (dump_decode_to_dir(&run, x.bin.c_str(), x.dir.c_str()) != 0) abort();
    for (const char *k : {"regdump", "sdsdump", "datadump"}) {
      x.texts.push_back(read_file(x.dir + "/rasfile-" + k + ".txt"));
    }
    return x;
  }();
  return d;
}

// Both benchmarks report this output size as bytes processed, so their throughputs compare
// directly.
size_t text_bytes(const Dump &d) {
  size_t n = 0;
  for (const std::string &t : d.texts) n += t.size();
  return n;
}

void BM_DecodeDump16MiB(benchmark::State &state) {
  const Dump &d = dump16();
  // The reader's listing goes to standard output: keep it out of the report.
  int saved = dup(STDOUT_FILENO);
  int null_fd = open("/dev/null", O_WRONLY);
  log_run run;
  for (auto _ : state) {
    // Flushing before each dup2 makes buffered stdio output land on the descriptor that was
    // current when it was written.
    fflush(stdout);
    dup2(null_fd, STDOUT_FILENO);
    // Every iteration rewrites the same three files in d.dir.
    int r = dump_decode_to_dir(&run, d.bin.c_str(), d.dir.c_str());
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    if (r != 0) state.SkipWithError("decode failed");
  }
  close(null_fd);
  close(saved);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text_bytes(d)));
  state.counters["text_MiB"] = static_cast<double>(text_bytes(d)) / (1 << 20);
}
BENCHMARK(BM_DecodeDump16MiB)->Unit(benchmark::kMillisecond);

// The same three texts written to the same files in 64 KiB writes.
void BM_WriteSameText(benchmark::State &state) {
  const Dump &d = dump16();
  const char *const kinds[] = {"regdump", "sdsdump", "datadump"};
  for (auto _ : state) {
    for (size_t i = 0; i < 3; i++) {
      std::string p = d.dir + "/rasfile-" + kinds[i] + ".txt";
      // O_TRUNC replaces the decoder's files with the same content, so each pass writes the full
      // text afresh.
      int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0640);
      const std::string &t = d.texts[i];
      for (size_t at = 0; at < t.size(); at += DUMP_OUT_BUF_SIZE) {
        // The last write takes the remainder: with a 65536-byte buffer, a 150000-byte text goes
        // out as 65536, 65536 and 18928.
        size_t n = t.size() - at < DUMP_OUT_BUF_SIZE ? t.size() - at : DUMP_OUT_BUF_SIZE;
        // A short write counts as a failure.
        if (write(fd, t.data() + at, n) != static_cast<ssize_t>(n)) state.SkipWithError("write");
      }
      close(fd);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text_bytes(d)));
}
BENCHMARK(BM_WriteSameText)->Unit(benchmark::kMillisecond);

}  // namespace

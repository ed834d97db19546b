// Last-word records: a golden exception and service record, the four-slot
// file, file sizes, skipped and broken entries, the stack dump length rule,
// the layer limit, and truncated or lying records.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "decode/lastword.h"
#include "decode/log_item.h"
#include "tests/support/capture.h"
#include "tests/decode/log_fixture.h"

using support::capture_stdout;

namespace {

// Copies n raw bytes of the object into a string, so records are built in the host's own struct
// layout and byte order, which is the layout the decoder reads back.
std::string bytes_of(const void *p, size_t n) { return std::string(static_cast<const char *>(p), n); }

// Eight zero-padded lowercase hex digits; the expected register and layer texts are built from it.
std::string hex8(uint32_t v) {
  char buf[16];
  snprintf(buf, sizeof(buf), "%08x", v);
  return buf;
}

// An exception module: stacks, registers and a stack copy of span bytes.
struct ExcRecord {
  // Two call stacks; the constructor leaves stack[0] with two visible layers and flags stack[1]
  // hidden.
  call_stack_in_lastword cs{};
  ExcInfo e{};
  // The decoder takes these words as the stack between cur_sp and stack_bottom, so their byte
  // count must equal that span exactly.
  std::vector<uint32_t> words;  // the stack copy

  // Each field gets a distinct value so the golden text shows which field went to which line.
  // cur_sp 0x1000 and stack_bottom 0x1020 give a 32-byte span, matched by the eight 4-byte words,
  // so the dump prints two lines of four words.
  ExcRecord() {
    strcpy(e.os_version, "os 1.0");
    strcpy(e.app_version, "app 2.5");
    e.exc_type = 2;
    e.thread_type = 0x11;
    e.thread_id = 0x22;
    e.byte_order = 1;
    e.cpu_type = 3;
    e.cpu_id = 4;
    e.cpu_tick[0] = 0x55;
    e.cpu_tick[1] = 0x66;
    e.nest_cnt = 7;
    e.fatal_err_no = 8;
    e.cur_sp = 0x1000;
    e.stack_bottom = 0x1020;
    e.pc = 0x123456789abcdef0ull;
    e.sp = 0xff;
    e.esr = 0x96000045;
    e.spsr = 0x3c5;
    e.sctlr = 0x30d0198d;
    e.ttbr0 = 1;
    e.ttbr1 = 2;
    e.tcr = 3;
    e.mair = 4;
    e.vbar = 5;
    e.curr_el = 6;
    // Registers are stored in reverse: gen_regs[31 - n] holds Xn, with its number in both halves.
    // For example, gen_regs[26] = 0x0000000500000005 is printed as X5. Index 0 is left for XZR.
    for (unsigned n = 0; n <= 30; n++) e.gen_regs[31 - n] = (static_cast<uint64_t>(n) << 32) | n;
    e.gen_regs[0] = 0xabc;  // XZR
    // Stack 1 has three layers but is hidden, so the golden text lists only call stack info[0].
    cs.stack[0].layer_cnt = 2;
    cs.stack[0].layer[0] = 0xffff000000001234ull;
    cs.stack[0].layer[1] = 0x5678;
    cs.stack[1].layer_cnt = 3;
    cs.stack[1].hidden = 1;
    for (uint32_t i = 0; i < 8; i++) words.push_back(0x1000 + i);
  }
  // Order is call stack block, exception info, then stack words. The fixed part is 0x2c8 (712)
  // bytes, as the invalid-length lines in the stack dump test show.
  std::string bytes() const {
    return bytes_of(&cs, sizeof(cs)) + bytes_of(&e, sizeof(e)) +
           bytes_of(words.data(), words.size() * 4);
  }
};

// The decoder accepts only the struct's exact size: 24 bytes, since 23 and 25 are both refused.
// host_ms 1000123 is 1000.123 s, printed as 00:16:40.123 on the first day of the epoch.
std::string svc_bytes(uint64_t host_ms = 1000123, uint64_t chip_ms = 4242) {
  exc_svc_info s{};
  s.max_core_num = 16;
  s.host_ms = host_ms;
  s.chip_ms = chip_ms;
  return bytes_of(&s, sizeof(s));
}

// A length of -1 writes the data's real size. Any other value lets the entry header claim more or
// less than the bytes that follow.
struct Entry {
  uint32_t mod_id;
  std::string data;
  uint32_t status = 0;
  int64_t length = -1;  // -1: the data's own length
};

// The header holds magic, count and a zero, followed by each entry header and its data. With the
// default mod_cnt the count equals the entries given. An explicit count can disagree with them, as
// in the head-cut case.
std::string slot(const std::vector<Entry> &entries, uint32_t mod_cnt = UINT32_MAX,
                 uint32_t magic = LASTWORD_MAGIC) {
  lastword_header h{magic, mod_cnt == UINT32_MAX ? static_cast<uint32_t>(entries.size()) : mod_cnt,
                    0};
  std::string out = bytes_of(&h, sizeof(h));
  for (const Entry &en : entries) {
    os_lastword_mod_entry_s m{};
    m.mod_id = en.mod_id;
    m.status = en.status;
    m.length = en.length < 0 ? static_cast<uint32_t>(en.data.size()) : static_cast<uint32_t>(en.length);
    out += bytes_of(&m, sizeof(m)) + en.data;
  }
  return out;
}

// Zero-fills or truncates to size; used to lay records out at slot boundaries.
std::string padded(std::string s, size_t size) {
  s.resize(size, '\0');
  return s;
}

const char BEGIN[] = "\r\n==================== Exception Info Begin ====================\r\n";
const char END[] = "\r\n==================== Exception Info End ====================\r\n";
const char DUMP[] = "\r\nDump stack when exceptioin occurs, 16Bytes per line.\n";

std::string golden_exc_text() {
  std::string t = std::string(BEGIN) + "Exception Type:OS_EXCEPT_FATALERROR.\n" + "<Syndrome Regs>\n" +
                  "PC   :0x123456789abcdef0  SP   :0x0       000000ff\n" +
                  "ESR  :0x0       96000045  SPSR :0x0       000003c5\n" +
                  "FAR  :0x0       00000000  SCTLR:0x0       30d0198d\n" +
                  "TTBR0:0x0       00000001  TTBR1:0x0       00000002\n" +
                  "TCR  :0x0       00000003  MAIR :0x0       00000004\n" +
                  "VBAR :0x0       00000005  CURR_EL:0x0       00000006\n" + "<General regs>\n";
  // X0 to X29, three to a line, so X2, X5 and so on up to X29 end a line. The high half prints
  // without leading zeros, padded to 8 columns. For example, n = 17 gives "X17:0x11
  // 00000011".
  for (unsigned n = 0; n < 30; n++) {
    std::string name = "X" + std::to_string(n) + (n < 10 ? " " : "");
    std::string high = hex8(n).substr(n < 16 ? 7 : 6);
    high.resize(8, ' ');
    t += name + ":0x" + high + hex8(n) + (n % 3 == 2 ? "\n" : "    ");
  }
  // X30 and XZR share the last line; XZR shows the 0xabc written to gen_regs[0].
  t += "X30:0x1e      0000001e    XZR:0x0       00000abc\n";
  t += "call stack info[0]:\n";
  t += "layer0 : 0xffff000000001234  ---\n";
  t += "layer1 : 0x       000005678  ---\n";
  t += "Exception CpuTick: 0x00000055 0x00000066\n"
       "Exception Cause  : 2\n"
       "Os Version       : os 1.0\n"
       "App Version      : app 2.5\n"
       "CPU Type         : 0x00000003\n"
       "CPU ID           : 0x00000004\n"
       "Thread Type      : 0x00000011\n"
       "Thread ID        : 0x00000022\n"
       "Byte Order       : 0x00000001\n"
       "Nest Count       : 0x00000007\n"
       "Fatal Err No     : 0x00000008\n"
       "Current SP       : 0x0000000000001000\n"
       "Stack Bottom     : 0x0000000000001020\n";
  t += DUMP;
  t += "0x0000000000001000:0x00001000 0x00001001 0x00001002 0x00001003\n";
  t += "0x0000000000001010:0x00001004 0x00001005 0x00001006 0x00001007\n";
  t += END;
  return t;
}

const char SVC_TEXT[] = "max core num:16\n[1970-01-01 00:16:40.123],host ms:1000123,chip ms:4242\n";

class LastwordTest : public LogDirTest {
 protected:
  // Sign 1 with zero offsets prints times with no shift, as SVC_TEXT shows. The service test sets
  // sign 3 to make formatting fail.
  void new_run() override { run_->time_zone = {1, 0, 0, 0}; }
  void end_run() override { file_close_all(run_->lastword_out_files, 1); }
  // Writes data to prefix + lastword.bin, runs the parser with stdout captured, and returns its
  // result. out_text is whatever prefix + log-lastword.txt holds afterwards.
  int parse(const std::string &data, std::string *out_text, std::string *std_out = nullptr,
            const std::string &prefix = "") {
    write_file(path(prefix + "lastword.bin"), data);
    int r = 1;
    std::string so = capture_stdout([&] {
      r = lastword_parse_file(run_.get(), path(prefix + "lastword.bin").c_str(), prefix.c_str(),
                              path("log.txt").c_str());
    });
    if (std_out != nullptr) *std_out = so;
    *out_text = read_file(path(prefix + "log-lastword.txt"));
    return r;
  }
  // One slot decoded straight into the output file.
  std::string slot_text(const std::string &s) {
    std::string out;
    EXPECT_EQ(parse(s, &out), 0);
    return out;
  }
};

TEST_F(LastwordTest, GoldenRecordAndServiceInfo) {
  std::string data = slot({{0, ExcRecord().bytes()}, {1, svc_bytes()}});
  std::string out, so;
  ASSERT_EQ(parse(data, &out, &so), 0);
  EXPECT_EQ(out, "mod_cnt:0x2\nmod_id:0x0 lastword ->\n" + golden_exc_text() +
                     "mod_id:0x1 lastword ->\n" + SVC_TEXT);
  EXPECT_EQ(so, "parse " + path("lastword.bin") + " start.\nout file1:" +
                    path("log-lastword.txt") + "\n");
}

TEST_F(LastwordTest, PrefixGoesBeforeTheOutputName) {
  std::string out;
  ASSERT_EQ(parse(slot({{1, svc_bytes()}}), &out, nullptr, "node1_"), 0);
  EXPECT_EQ(out, std::string("mod_cnt:0x1\nmod_id:0x1 lastword ->\n") + SVC_TEXT);
}

// Four slots of LASTWORD_SLOT_SIZE make exactly LASTWORD_FILE_MAX, and each slot is decoded in
// turn. The zeroed slot fails the magic check. A count of 3 is refused with "too long" before any
// entry is read, while count 2 in the framing test is accepted.
TEST_F(LastwordTest, FullFileHoldsFourSlots) {
  std::string one = slot({{1, svc_bytes()}});
  std::string data = padded(one, LASTWORD_SLOT_SIZE) + std::string(LASTWORD_SLOT_SIZE, '\0') +
                     padded(slot({}, 3), LASTWORD_SLOT_SIZE) + padded(one, LASTWORD_SLOT_SIZE);
  ASSERT_EQ(data.size(), LASTWORD_FILE_MAX);
  std::string out;
  ASSERT_EQ(parse(data, &out), 0);
  std::string svc = std::string("mod_cnt:0x1\nmod_id:0x1 lastword ->\n") + SVC_TEXT;
  EXPECT_EQ(out, svc + "no lastword or err\n" + "mod_cnt:0x3 too long\n" + svc);
}

// A file under the full size is decoded as a single slot only.
TEST_F(LastwordTest, ShorterFileIsOneSlot) {
  std::string one = slot({{1, svc_bytes()}});
  // A record where a second slot would start is not read.
  std::string data = padded(one, LASTWORD_SLOT_SIZE / 2) + one;
  data = padded(data, LASTWORD_SLOT_SIZE);
  std::string out;
  ASSERT_EQ(parse(data, &out), 0);
  EXPECT_EQ(out, std::string("mod_cnt:0x1\nmod_id:0x1 lastword ->\n") + SVC_TEXT);
}

// The output file is removed first so each size is checked against its own run. Out-of-range sizes
// warn on stdout, still return 0 and leave the output empty.
TEST_F(LastwordTest, SizeOutOfRangeWarnsWithEmptyOutput) {
  const size_t sizes[] = {0, LASTWORD_FILE_MAX + 1};
  for (size_t n : sizes) {
    remove(path("log-lastword.txt").c_str());
    std::string out, so;
    ASSERT_EQ(parse(std::string(n, '\0'), &out, &so), 0) << n;
    EXPECT_EQ(out, "") << n;
    EXPECT_EQ(so, "parse " + path("lastword.bin") + " start.\n[warning] lastword file(" +
                      path("lastword.bin") + ") size(" + std::to_string(n) + ") error\nout file1:" +
                      path("log-lastword.txt") + "\n");
  }
}

// A missing input, an output path that cannot be opened and a null path all return -65544. The
// first prints nothing, and a failed open leaves the file handle null.
TEST_F(LastwordTest, OpenFailures) {
  std::string so = capture_stdout([&] {
    EXPECT_EQ(lastword_parse_file(run_.get(), path("none.bin").c_str(), "", path("log.txt").c_str()),
              -65544);
  });
  EXPECT_EQ(so, "");
  write_file(path("lastword.bin"), slot({}));
  so = capture_stdout([&] {
    EXPECT_EQ(
        lastword_parse_file(run_.get(), path("lastword.bin").c_str(), "", path("no/such/log.txt").c_str()),
        -65544);
  });
  EXPECT_EQ(run_->lastword_out_files[0].fp, nullptr);
  EXPECT_EQ(lastword_parse_file(run_.get(), nullptr, "", path("log.txt").c_str()), -65544);
}

TEST_F(LastwordTest, SlotAndEntryFraming) {
  ExcRecord rec;
  std::string svc = svc_bytes();
  std::string head = "mod_id:0x1 lastword ->\n";
  struct Case {
    const char *what;
    std::string data;
    std::string expect;
  };
  // A nonzero status prints mod_id and status and skips the entry by its stated length, so the
  // next entry still decodes. An unknown module with status 0 stops the slot after its warning. A
  // length running past the slot ends the slot with an error instead of reading on.
  const Case cases[] = {
      {"short header", std::string(11, '\x01'), "error lastword.bin header\n"},
      {"bad magic", slot({{1, svc}}, UINT32_MAX, 0x12345678), "no lastword or err\n"},
      {"no modules", slot({}), "mod_cnt:0x0\n"},
      {"skipped by its length",
       slot({{0, "abcd", 5}, {1, svc}}),
       "mod_cnt:0x2\nmod_id:0x0 lastword ->\nmod_id:0, status:5.\n" + head + SVC_TEXT},
      {"skipped past the end",
       slot({{0, "", 1, 0xFFFFFFFF}, {1, svc}}),
       "mod_cnt:0x2\nmod_id:0x0 lastword ->\nmod_id:0, status:1.\nerror lastword.bin mod_entry\n"},
      {"head cut", slot({{1, svc}}, 2),
       "mod_cnt:0x2\n" + head + SVC_TEXT + "error lastword.bin mod_entry\n"},
      {"unknown module", slot({{2, svc}, {1, svc}}),
       "mod_cnt:0x2\nmod_id:0x2 lastword ->\n[warning] modid(2) is error\n"},
      {"unknown module skipped", slot({{7, svc, 3}, {1, svc}}),
       "mod_cnt:0x2\nmod_id:0x7 lastword ->\nmod_id:7, status:3.\n" + head + SVC_TEXT},
      {"data past the slot", slot({{1, svc, 0, 25}}),
       "mod_cnt:0x1\n" + head + "error lastword.bin data\n"},
      {"huge data length", slot({{0, svc, 0, 0xFFFFFFF0}}),
       "mod_cnt:0x1\nmod_id:0x0 lastword ->\nerror lastword.bin data\n"},
      {"short exception", slot({{0, rec.bytes().substr(0, 711)}}),
       "mod_cnt:0x1\nmod_id:0x0 lastword ->\ndata is NULL or dirty.\n"},
      {"short service", slot({{1, svc.substr(0, 23)}}),
       "mod_cnt:0x1\n" + head + "invalid length.(0x17), please check tool version!\n"},
      {"long service", slot({{1, svc + "x"}}),
       "mod_cnt:0x1\n" + head + "invalid length.(0x19), please check tool version!\n"},
  };
  for (const Case &c : cases) EXPECT_EQ(slot_text(c.data), c.expect) << c.what;
}

// Everything after the Stack Bottom line: the stack dump, or the line that refused it.
std::string exc_tail(const std::string &text) {
  size_t at = text.find("Stack Bottom");
  at = text.find('\n', at);
  return text.substr(at + 1);
}

// The stack copy must be exactly stack_bottom - cur_sp bytes. A 0x14-byte span with 5 words prints
// only one full 16-byte line. 0x2000 to 0x2010 with no words is refused as 0x2c8, the fixed part
// alone. A reversed span, or one of 0x100000010 bytes whose low 32 bits equal the 16 bytes given,
// is refused as 0x2d8 (712 + 16).
TEST_F(LastwordTest, StackDumpNeedsTheExactLength) {
  struct Case {
    const char *what;
    uint64_t sp, bottom;
    size_t words;
    std::string tail;
  };
  const Case cases[] = {
      {"no stack copy", 0x2000, 0x2000, 0, std::string(DUMP) + END},
      {"span not a multiple of 16", 0xffffffff00000000ull, 0xffffffff00000014ull, 5,
       std::string(DUMP) + "0xffffffff00000000:0x00001000 0x00001001 0x00001002 0x00001003\n" +
           END},
      {"length does not match", 0x2000, 0x2010, 0, "invalid length.(0x2c8)\n"},
      {"bottom below sp", 0x2010, 0x2000, 4, "invalid length.(0x2d8)\n"},
      {"span beyond 32 bits", 0, 0x100000010ull, 4, "invalid length.(0x2d8)\n"},
  };
  for (const Case &c : cases) {
    ExcRecord rec;
    rec.e.cur_sp = c.sp;
    rec.e.stack_bottom = c.bottom;
    rec.words.resize(c.words);
    std::string out = slot_text(slot({{0, rec.bytes()}}));
    EXPECT_EQ(exc_tail(out), c.tail) << c.what;
  }
}

TEST_F(LastwordTest, LayersTypesAndVersionTexts) {
  ExcRecord rec;
  // Twelve layers are claimed, but only ten are printed.
  rec.cs.stack[0].layer_cnt = 12;
  for (uint32_t i = 0; i < 10; i++) rec.cs.stack[0].layer[i] = i;
  rec.cs.stack[1].hidden = 0;
  rec.cs.stack[1].layer_cnt = 1;
  rec.cs.stack[1].layer[0] = 0x77;
  // A type outside 0 to 3 is printed in hex, both as the type and as the cause.
  rec.e.exc_type = 9;
  // The version arrays are filled with no terminator; exactly 48 and 64 characters must print.
  memset(rec.e.os_version, 'o', sizeof(rec.e.os_version));
  memset(rec.e.app_version, 'a', sizeof(rec.e.app_version));
  std::string out = slot_text(slot({{0, rec.bytes()}}));
  std::string layers = "call stack info[0]:\n";
  for (uint32_t i = 0; i < 10; i++) {
    layers += "layer" + std::to_string(i) + " : 0x       0" + hex8(i) + "  ---\n";
  }
  layers += "call stack info[1]:\nlayer0 : 0x       000000077  ---\n";
  EXPECT_NE(out.find("<General regs>\n"), std::string::npos);
  EXPECT_NE(out.find("XZR:0x0       00000abc\n" + layers + "Exception CpuTick"), std::string::npos);
  EXPECT_NE(out.find("Exception Type:0x9.\n"), std::string::npos);
  EXPECT_NE(out.find("Exception Cause  : 9\n"), std::string::npos);
  EXPECT_NE(out.find("Os Version       : " + std::string(48, 'o') + "\n"), std::string::npos);
  EXPECT_NE(out.find("App Version      : " + std::string(64, 'a') + "\n"), std::string::npos);

  const char *const names[] = {"OS_EXCEPT_ESR", "OS_EXCEPT_OTHER_CORE", "OS_EXCEPT_FATALERROR",
                               "OS_EXCEPT_STACKOVERFLOW"};
  // Types 0 to 3 map to these names in order.
  for (uint32_t t = 0; t < 4; t++) {
    rec.e.exc_type = t;
    out = slot_text(slot({{0, rec.bytes()}}));
    EXPECT_NE(out.find(std::string("Exception Type:") + names[t] + ".\n"), std::string::npos) << t;
  }
  // A zero layer count hides the stack as the flag does.
  rec.cs.stack[0].layer_cnt = 0;
  rec.cs.stack[1].hidden = 1;
  out = slot_text(slot({{0, rec.bytes()}}));
  EXPECT_EQ(out.find("call stack info"), std::string::npos);
}

TEST_F(LastwordTest, ServiceTimeFailureAndNullData) {
  // Sign 3 makes time formatting fail with -65555; the failure line replaces the date and the ms
  // fields still print.
  run_->time_zone.sign = 3;
  std::string out = slot_text(slot({{1, svc_bytes(5, 6)}}));
  EXPECT_EQ(out, "mod_cnt:0x1\nmod_id:0x1 lastword ->\nmax core num:16\nget_time_format failed(-65555)\n"
                 ",host ms:5,chip ms:6\n");
  run_->time_zone.sign = 1;
  ASSERT_EQ(file_create_stream(path("direct.txt").c_str(), &run_->lastword_out_files[0].fp), 0);
  // Null data to each printer returns 0 and writes its own error line to the open file.
  EXPECT_EQ(lastword_print_svc_info(run_.get(), nullptr, 24), 0);
  EXPECT_EQ(lastword_print_exc_info(run_.get(), nullptr, 800), 0);
  EXPECT_EQ(lastword_parse_slot(run_.get(), nullptr, 100), 0);
  // 1022 characters plus the bar make 1023, which is written. The 1101-character line below is
  // dropped whole, so the file ends with the bar.
  lastword_printf(run_.get(), "%s|", std::string(1022, 'k').c_str());  // 1023: fits
  lastword_printf(run_.get(), "%s|", std::string(1100, 'd').c_str());
  file_close_all(run_->lastword_out_files, 1);
  EXPECT_EQ(read_file(path("direct.txt")), "data is NULL.\ndata is NULL or dirty.\n"
                                             "error lastword.bin header\n" +
                                                 std::string(1022, 'k') + "|");
}

TEST_F(LastwordTest, TruncatedRecordsNeverReadPastTheFile) {
  std::string full = slot({{0, ExcRecord().bytes()}, {1, svc_bytes()}});
  // Cuts in steps of 7 bytes through both modules; every truncated file must still return 0.
  for (size_t n = 1; n < full.size(); n += 7) {
    std::string out;
    EXPECT_EQ(parse(full.substr(0, n), &out), 0) << n;
  }
}

}  // namespace

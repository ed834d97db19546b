// The SerDes, out-of-band, SoC and RAID-protocol module decoders on module
// data built by the dump writer, mapped read-only with a guard page after
// it: golden texts, the header and block checks on standard output, and
// lengths, counts and texts from the data that lie.
#include <string>
#include <vector>

#include "tests/decode/dump_test_util.h"

namespace {

using dumpw::GuardedBytes;

// Everything one decoder call leaves behind: the decoder's return value, the text it sent through
// the print callback, and what it wrote to standard output. Tests compare the three separately, so
// a message sent to the wrong channel fails.
struct Decoded {
  int result;
  std::string text;     // through the print function
  std::string std_out;  // the checks' messages
};

// Copies the module bytes into a GuardedBytes buffer, runs the decoder on it, and returns the
// result, the printed text and the captured standard output. The GuardedBytes object lives until
// the function returns, so the pointer given to the decoder stays valid for the whole call.
Decoded decode(dump_decoder_fn fn, const std::string &bytes) {
  GuardedBytes g(bytes);
  Decoded d{};
  // The decoder gets &d.text as its print context, so capture_print output goes into d.text.
  // d.result is set inside the lambda, before capture_stdout returns and d.std_out is assigned.
  d.std_out = capture_stdout([&] { d.result = fn(g.data(), g.size(), &d.text, dumpw::capture_print); });
  return d;
}

// A module header the decoder refuses, and the message it prints first.
struct HeaderCase {
  // A label that is streamed into each failing expectation, so the report names the case.
  const char *what;
  // The whole module given to the decoder.
  std::string bytes;
  // The header check's own message, without the decoder's closing "failed" line.
  std::string std_out;
};

// Each case refused with 22 and no text; its message is followed by the
// decoder's own line about the failed check.
template <size_t N>
void expect_refused_headers(dump_decoder_fn fn, const HeaderCase (&cases)[N], const std::string &failed) {
  // Decodes each case on its own, so one refused header cannot affect the next. 22 is the same
  // value as the 0x16 printed in the `failed` lines that callers pass in.
  for (const HeaderCase &c : cases) {
    Decoded d = decode(fn, c.bytes);
    EXPECT_EQ(d.result, 22) << c.what;
    EXPECT_EQ(d.text, "") << c.what;
    // Standard output must match exactly, so an extra or reordered message fails the case.
    EXPECT_EQ(d.std_out, c.std_out + failed) << c.what;
  }
}

// ---- SerDes

std::string sds_masks(uint32_t macro_mask, const std::array<uint8_t, 8> &ds) {
  // Builds the eight "macroN, valid_ds_mask" lines from ds, one for each of macros 0 to 7, with
  // each mask in hex (for example 0x1 for macro 2 in OneLaneInUseShowsItsTaps).
  std::string t;
  for (unsigned m = 0; m < 8; m++) t += fmt("macro%u, valid_ds_mask=0x%x\n", m, ds[m]);
  (void)macro_mask;
  return t;
}

// Macro number that the decoder prints after "m" for each of the 48 physical lanes. Lanes 8 to 11
// belong to macro 1 and lanes 12 to 15 to macro 0.
const unsigned LANE_MACRO[48] = {2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0,
                                 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4,
                                 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7};
// Lane number within its macro, printed after "d". Some groups count down: lanes 8 to 11 are d3,
// d2, d1, d0.
const unsigned LANE_DS[48] = {0, 1, 2, 3, 4, 5, 6, 7, 3, 2, 1, 0, 3, 2, 1, 0,
                              0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7,
                              3, 2, 1, 0, 3, 2, 1, 0, 0, 1, 2, 3, 4, 5, 6, 7};

// Expected tap line for one lane of a TX parameter block. Each lane has five bytes, so lane p
// starts at byte 5·p.
std::string tx_lane(const std::string &block, unsigned lane) {
  const auto *b = reinterpret_cast<const uint8_t *>(block.data()) + 5 * lane;
  // Every tap except TXFIRMAIN is read as a signed byte. For example 0xba prints as -70, while a
  // main tap of 0xf6 prints as 246.
  return fmt("TXFIRPRE2:%3d TXFIRPRE1:%3d TXFIRMAIN: %3d TXFIRPOST1: %3d TXFIRPOST2: %3d\n",
             static_cast<int8_t>(b[0]), static_cast<int8_t>(b[1]), b[2], static_cast<int8_t>(b[3]),
             static_cast<int8_t>(b[4]));
}

// With macro mask 0x4 (macro 2) and ds mask 0x1 for that macro, only lane 0 is in use, because
// LANE_MACRO[0]=2 and LANE_DS[0]=0.
TEST(SdsDecoder, OneLaneInUseShowsItsTaps) {
  dumpw::SdsModule m;
  m.valid_macro_mask = 0x4;
  m.valid_ds_mask = {0, 0, 0x1, 0, 0, 0, 0, 0};
  std::string tx = dumpw::sds_tx_para(0x7e);  // lane 0: 0x7e, 0xba, 0xf6, 0x32, 0x6e
  m.blocks = {{1, 1, tx}};
  Decoded d = decode(sds_parse_data_dump, m.bytes());
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.std_out, "");
  // The tap values follow from the bytes in the comment above: 0x7e is 126, 0xba as a signed byte
  // is -70, 0xf6 as the unsigned main tap is 246, 0x32 is 50 and 0x6e is 110.
  std::string expect = "ver 0x10,data_cnt 0x1,valid_macro_mask 0x4\n" +
                       sds_masks(4, m.valid_ds_mask) + "sds tx para as follow:\n" +
                       "physdsid[0],m2d0 TXFIRPRE2:126 TXFIRPRE1:-70 TXFIRMAIN: 246 TXFIRPOST1:  50 "
                       "TXFIRPOST2: 110\n";
  // Lane 1 is m2d1, but bit 1 of macro 2's ds mask is clear, so it and every later lane print "no
  // use".
  for (unsigned p = 1; p < 48; p++) expect += fmt("physdsid[%u],m%ud%u no use\n", p, LANE_MACRO[p], LANE_DS[p]);
  EXPECT_EQ(d.text, expect);
}

// The default module reports macro mask 0xff, so all 48 lanes are expected to print values in each
// of the three sections.
TEST(SdsDecoder, AllThreeBlocksOnEveryLane) {
  dumpw::SdsModule m;
  // The numeric arguments seed each block's contents. ctle(3) puts 3 + p + i in byte i of lane p.
  // dfe(-5) gives word i of lane p the value -5 + 100·p - 7·i, as the lambda further down rebuilds
  // it.
  std::string tx = dumpw::sds_tx_para(), ctle = dumpw::sds_ctle(3), dfe = dumpw::sds_dfe(-5);
  m.blocks = {{1, 1, tx}, {1, 2, ctle}, {1, 3, dfe}};
  Decoded d = decode(sds_parse_data_dump, m.bytes());
  std::string expect = "ver 0x10,data_cnt 0x3,valid_macro_mask 0xff\n" +
                       sds_masks(0xff, m.valid_ds_mask) + "sds tx para as follow:\n";
  // The TX section expects every lane's taps, read from the same bytes through tx_lane.
  for (unsigned p = 0; p < 48; p++) {
    expect += fmt("physdsid[%u],m%ud%u ", p, LANE_MACRO[p], LANE_DS[p]) + tx_lane(tx, p);
  }
  expect += "sds ctle as follow:\n";
  for (unsigned p = 0; p < 48; p++) {
    // Lane 0 therefore shows gains 3, 4 and 5, and lane 47 shows gains 50, 51 and 52.
    unsigned b = 3 + p;  // byte i of lane p holds 3 + p + i
    expect += fmt("physdsid[%u],m%ud%u ", p, LANE_MACRO[p], LANE_DS[p]);
    expect += fmt("CTLE Gain1~4:%2u %2u %2u\n", b, b + 1, b + 2);
    expect += fmt("CTLE Boost1~3:%2u %2u %2u\n", b + 4, b + 5, b + 6);
    expect += fmt("CTLE Zero1~3:%2u %2u %2u\n", b + 7, b + 8, b + 9);
    expect += fmt("CTLE Squelch1~3:%2u %2u %2u\n", b + 10, b + 11, b + 12);
    expect += fmt("CTLE mid Cap1~3:%2u %2u %2u\n", b + 13, b + 14, b + 15);
    expect += fmt("CTLE mid Res1~3:%2u %2u %2u\n", b + 16, b + 17, b + 18);
    // Each lane's CTLE entry uses 21 bytes, offsets 0 to 20 from b.
    expect += fmt("RXCTLEREFSEL:%u\nCTLEPASSGN:%u\n", b + 19, b + 20);
  }
  expect += "sds dfe as follow:\n";
  for (int p = 0; p < 48; p++) {
    // Signed words. For example lane 1, word 0 is -5 + 100 = 95, and lane 0, word 15 is -5 - 105 =
    // -110.
    auto w = [&](int i) { return -5 + p * 100 - i * 7; };
    expect += fmt("physdsid[%d],m%ud%u ", p, LANE_MACRO[p], LANE_DS[p]);
    // The first ten words are the fixed taps.
    expect += fmt("DFE Fix Tap1 cen edg Tape2~9: %d %d %d %d %d %d %d %d %d %d\n", w(0), w(1), w(2),
                  w(3), w(4), w(5), w(6), w(7), w(8), w(9));
    // Words 10 to 15 are the six floating taps.
    expect += fmt("DFE Float Tape1~6:%d %d %d %d %d %d\n", w(10), w(11), w(12), w(13), w(14), w(15));
  }
  EXPECT_EQ(d.text, expect);
  EXPECT_EQ(d.std_out, "");
}

TEST(SdsDecoder, HeaderChecks) {
  std::string tx = dumpw::sds_tx_para();
  // Builds a valid module with one TX block, lets `change` damage one field, and serialises the
  // result. Every case below then differs from a good module in one way.
  auto with = [&](auto change) {
    dumpw::SdsModule m;
    m.blocks = {{1, 1, tx}};
    change(m);
    return m.bytes();
  };
  // The sub-header says 200 bytes, but the TX block carries 240 (48 lanes × 5). The total is kept
  // at 240 so that only the sub-header check can fail.
  std::string wrong_sub = with([](dumpw::SdsModule &m) {
    m.blocks[0].len = 200;
    m.total_data_len = 240;
  });
  // The numbers in the messages show the size rule: needed = 20 header bytes + 4 per block +
  // total_data_len. For one TX block, 20 + 4 + 240 = 0x108, so a total of 241 needs 0x109.
  const HeaderCase cases[] = {
      {"19 bytes", std::string(19, '\x10'), "len 0x13 lt need len 0x14\n"},
      {"version", with([](dumpw::SdsModule &m) { m.ver = 0x11; }), "ver 0x11 not equal 0x10\n"},
      {"total one byte larger", with([](dumpw::SdsModule &m) { m.total_data_len = 241; }),
       "len 0x108 lt need len 0x109, cnt 1\n"},
      {"total beyond 32 bits",
       with([](dumpw::SdsModule &m) {
         // 20 + 2·4 + 0xffffffff does not fit in 32 bits, and the decoder refuses the total
         // outright.
         m.total_data_len = 0xffffffff;
         m.data_cnt = 2;
       }),
       "total_data_len 4294967295 too long\n"},
      // 20 + 4 x 0x4000 + 0xffff0000 wraps to 20 in 32 bits.
      {"count that wraps 32 bits",
       with([](dumpw::SdsModule &m) {
         // No blocks are written, so only the header's count and total decide the outcome.
         m.blocks.clear();
         m.data_cnt = 0x4000;
         m.total_data_len = 0xffff0000;
       }),
       "total_data_len 4294901760 too long\n"},
      {"sub-header lengths", wrong_sub, "len 0xc8 not equal 0xf0\n"},
  };
  // All of these cases end with the same line, which reports 0x16.
  expect_refused_headers(sds_parse_data_dump, cases, "sds_check_header failed(0x16)\n");
  // An empty module is a short module, and is reported with length 0 against the 20 bytes needed.
  Decoded d = decode(sds_parse_data_dump, "");
  EXPECT_EQ(d.std_out, "len 0x0 lt need len 0x14\nsds_check_header failed(0x16)\n");
  // A null data pointer is reported on standard output. The print context here is null as well, so
  // nothing may be printed through it.
  std::string s = capture_stdout([] { sds_parse_data_dump(nullptr, 10, nullptr, dumpw::capture_print); });
  EXPECT_EQ(s, "sds_parse_data_dump failed, data is null\n");
}

TEST(SdsDecoder, UnknownAndMismatchedBlocks) {
  dumpw::SdsModule m;
  // Mask 0 keeps the TX section at "no use" lines only, so the test checks which blocks were
  // reached, not their values.
  m.valid_macro_mask = 0;
  std::string tx = dumpw::sds_tx_para();
  // Blocks in order: a 1400-byte block with data id 2, which fails its sub-header check and is
  // skipped; a TX block, which is decoded; id 4, which has no configuration and stops the parse;
  // and a second TX block, which must therefore never appear.
  m.blocks = {{1, 2, std::string(1400, '\x01')}, {1, 1, tx}, {1, 4, "abcd"}, {1, 1, tx}};
  Decoded d = decode(sds_parse_data_dump, m.bytes());
  // 0x578 is the 1400 in the first block's sub-header.
  EXPECT_EQ(d.std_out, "dataid 2 subheader check fail sub ver 0x1, len 0x578\n"
                       "not find data id 4 cfg\ndataid 4 parse_cfg is null,stop parse\n");
  std::string lanes;
  for (unsigned p = 0; p < 48; p++) lanes += fmt("physdsid[%u],m%ud%u no use\n", p, LANE_MACRO[p], LANE_DS[p]);
  // Only one TX section is expected, which shows the parse stopped at data id 4.
  EXPECT_EQ(d.text, "ver 0x10,data_cnt 0x4,valid_macro_mask 0x0\n" + sds_masks(0, m.valid_ds_mask) +
                        "sds tx para as follow:\n" + lanes);
  // A block of the right length but another version is skipped too.
  m.blocks = {{2, 3, dumpw::sds_dfe()}, {1, 1, tx}};
  // Only the version differs here. 0xf00 (3840) is the DFE block's length, and the block is still
  // skipped.
  d = decode(sds_parse_data_dump, m.bytes());
  EXPECT_EQ(d.std_out, "dataid 3 subheader check fail sub ver 0x2, len 0xf00\n");
  // Searching with find only requires the TX section after the skipped block to be intact.
  EXPECT_NE(d.text.find("sds tx para as follow:\n" + lanes), std::string::npos);
}

// ---- Out-of-band

std::string oob_total_text(uint32_t f) {
  // Maps each printed counter to its value. With f = 100, the "exec oob cmd success" line shows
  // 103 and the "send oob cmd success" line shows 101, so swapping two fields in the decoder
  // changes the text.
  return fmt("OOB_CMD_TOTAL_STATISTICS : total statistics info\n"
             "recive oob cmd nums             (%u)\n"
             "exec oob cmd success nums       (%u)\n"
             "exec oob cmd failed nums        (%u)\n"
             "send oob cmd success nums       (%u)\n"
             "send oob cmd failed nums        (%u)\n"
             "rsp oob cmd timeout nums        (%u)\n"
             "oob cmd max const time_ms       (%u)\n"
             "oob cmd ep not ready            (%u)\n"
             "droped oob cmd msg nums         (%u)\n"
             "droped oob cmd fw busy          (%u)\n"
             "oob cmd gen admin req nums      (%u)\n"
             "oob cmd send to ss nums         (%u)\n"
             "oob cmd ss call rsp nums        (%u)\n"
             "oob cmd ss call free nums       (%u)\n"
             "oob cmd free admin req nums     (%u)\n"
             "OOB_CMD_TOTAL_STATISTICS : total statistics info end\n",
             f, f + 3, f + 4, f + 1, f + 2, f + 5, f + 6, f + 8, f + 7, f + 9, f + 10, f + 11, f + 12,
             f + 13, f + 14);
}

// The parameters follow oob_last's order (send before exec), but the text prints exec success
// before send success.
std::string last_text_of(uint16_t subop, uint16_t cid, uint32_t ms, uint8_t send, uint8_t exec,
                         uint16_t status) {
  return fmt("OOB_CMD_LAST_CMD_INFO : last cmd statistics info\n"
             "oob cmd subopcode               (0x%x)\n"
             "oob cmd exec success            (0x%x)<0:failed, 1:success, 0xff:invalid>\n"
             "oob cmd send success            (0x%x)<0:failed, 1:success, 0xff:invalid>\n"
             "oob cmd const time_ms           (%u)\n"
             "oob cmd cid                     (%u)\n"
             "oob cmd status                  (0x%x)\n"
             "OOB_CMD_LAST_CMD_INFO : last cmd statistics info end\n",
             subop, exec, send, ms, cid, status);
}

// Matches last_text_of(0x502, 77, 250, 1, 0xff, 0x2c1): exec is 0xff, the invalid marker, and send
// is 1.
const char OOB_LAST_TEXT[] =
    "OOB_CMD_LAST_CMD_INFO : last cmd statistics info\n"
    "oob cmd subopcode               (0x502)\n"
    "oob cmd exec success            (0xff)<0:failed, 1:success, 0xff:invalid>\n"
    "oob cmd send success            (0x1)<0:failed, 1:success, 0xff:invalid>\n"
    "oob cmd const time_ms           (250)\n"
    "oob cmd cid                     (77)\n"
    "oob cmd status                  (0x2c1)\n"
    "OOB_CMD_LAST_CMD_INFO : last cmd statistics info end\n";

// Writes totals (64 bytes), the last command (16 bytes) and four detail entries. The golden text
// lists three rows under nums(4), because the entry marked "not shown" is left out.
std::string oob_golden_bytes() {
  return dumpw::oob_total(100) + dumpw::oob_last(0x502, 77, 250, 1, 0xff, 0x2c1) +
         dumpw::oob_details({{0x502, 0, {5, 4, 1, 3, 2, 1, 900}},
                             {0, 0x10, {0, 1, 1, 1, 1, 1, 0}},  // not shown
                             {0, 0, {0, 0, 0, 0, 0, 0, 12}},
                             {0x701, 0xffff, {0xffffffff, 0, 0, 0, 0, 0, 0}}});
}

// data_len 208 = 64 + 16 + 128. Each remain_len is the number of bytes left when that block
// starts: 208 before the totals, 208 - 64 = 144 before the last command, and 144 - 16 = 128 before
// the details.
std::string oob_golden_text() {
  return "OOB_CMD_STATISTICS_INFO start data_len(208)\nOOB_CMD_TOTAL_STATISTICS start\n" +
         oob_total_text(100) +
         "OOB_CMD_TOTAL_STATISTICS end, print_len(64), remain_len(208)\n"
         "OOB_CMD_LAST_CMD_INFO start\n" +
         OOB_LAST_TEXT +
         "OOB_CMD_LAST_CMD_INFO end, print_len(16), remain_len(144)\n"
         "OOB_CMD_DETAIL_STATISTICS start\n"
         "OOB_CMD_DETAIL_STATISTICS : detail statistics info nums(4)\n"
         "SUBOPCODE STATUS REC_NUM    SEND_S     SEND_F     EXEC_S     EXEC_F     TIME_OUT_N "
         "TM_M_CST(ms)\n"
         "0x502     0x0    5          4          1          3          2          1          900       \n"
         "0x0       0x0    0          0          0          0          0          0          12        \n"
         "0x701     0xffff 4294967295 0          0          0          0          0          0         \n"
         "OOB_CMD_DETAIL_STATISTICS : detail statistics info end\n"
         "OOB_CMD_DETAIL_STATISTICS end, print_len(128), remain_len(128)\n"
         "OOB_CMD_STATISTICS_INFO end\n";
}

// Checks all three outputs at once: the decoder must return 0, print the golden text, and write
// nothing to standard output.
TEST(OobDecoder, GoldenThreeBlocks) {
  Decoded d = decode(oob_parse_data_dump, oob_golden_bytes());
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.text, oob_golden_text());
  EXPECT_EQ(d.std_out, "");
}

TEST(OobDecoder, BlocksThatEndTheModule) {
  // Each case lists only the bytes and the complete expected text. Return value and standard
  // output are not checked here.
  struct Case {
    const char *what;
    std::string bytes;
    std::string text;
  };
  // Totals are 64 bytes and the last-command record is 16, so together they make the data_len(80)
  // of the first case.
  const std::string total = dumpw::oob_total(1), last = dumpw::oob_last(1, 2, 3, 0, 1, 4);
  const std::string head_total = "OOB_CMD_TOTAL_STATISTICS start\n";
  // A block that fails prints "data err" with print_len(0). Nothing after it is decoded, and the
  // module's closing line still follows.
  const Case cases[] = {
      {"totals and last command only", total + last,
       "OOB_CMD_STATISTICS_INFO start data_len(80)\n" + head_total + oob_total_text(1) +
           "OOB_CMD_TOTAL_STATISTICS end, print_len(64), remain_len(80)\n"
           "OOB_CMD_LAST_CMD_INFO start\n" +
           last_text_of(1, 2, 3, 0, 1, 4) +
           "OOB_CMD_LAST_CMD_INFO end, print_len(16), remain_len(16)\nOOB_CMD_STATISTICS_INFO end\n"},
      {"wrong total magic", dumpw::oob_total(1, 0x4f4f4231) + last,
       "OOB_CMD_STATISTICS_INFO start data_len(80)\n" + head_total +
           "OOB_CMD_TOTAL_STATISTICS data err\n"
           "OOB_CMD_TOTAL_STATISTICS end, print_len(0), remain_len(80)\nOOB_CMD_STATISTICS_INFO end\n"},
      {"totals cut short", total.substr(0, 63),
       "OOB_CMD_STATISTICS_INFO start data_len(63)\n" + head_total +
           "OOB_CMD_TOTAL_STATISTICS data err\n"
           "OOB_CMD_TOTAL_STATISTICS end, print_len(0), remain_len(63)\nOOB_CMD_STATISTICS_INFO end\n"},
      {"last command cut short", total + last.substr(0, 15),
       "OOB_CMD_STATISTICS_INFO start data_len(79)\n" + head_total + oob_total_text(1) +
           "OOB_CMD_TOTAL_STATISTICS end, print_len(64), remain_len(79)\n"
           "OOB_CMD_LAST_CMD_INFO start\nOOB_CMD_LAST_CMD_INFO data err\n"
           "OOB_CMD_LAST_CMD_INFO end, print_len(0), remain_len(15)\nOOB_CMD_STATISTICS_INFO end\n"},
      {"details of 48 bytes", total + last + std::string(48, '\0'),
       "OOB_CMD_STATISTICS_INFO start data_len(128)\n" + head_total + oob_total_text(1) +
           "OOB_CMD_TOTAL_STATISTICS end, print_len(64), remain_len(128)\n"
           "OOB_CMD_LAST_CMD_INFO start\n" +
           last_text_of(1, 2, 3, 0, 1, 4) +
           "OOB_CMD_LAST_CMD_INFO end, print_len(16), remain_len(64)\n"
           "OOB_CMD_DETAIL_STATISTICS start\nOOB_CMD_DETAIL_STATISTICS data err\n"
           "OOB_CMD_DETAIL_STATISTICS end, print_len(0), remain_len(48)\nOOB_CMD_STATISTICS_INFO end\n"},
  };
  // Each case is decoded from a fresh buffer.
  for (const Case &c : cases) {
    Decoded d = decode(oob_parse_data_dump, c.bytes);
    EXPECT_EQ(d.text, c.text) << c.what;
  }
  std::string none;
  // A null pointer returns 0 and prints nothing through the callback, unlike the RAID-protocol
  // decoder, which prints a message and returns -22.
  EXPECT_EQ(oob_parse_data_dump(nullptr, 10, &none, dumpw::capture_print), 0);
  EXPECT_EQ(none, "");
}

// ---- SoC

using dumpw::SocRecord;

std::string soc_golden_bytes() {
  // Forty zero-valued registers four bytes apart, expected to fold into a single "[a,b,...]=0"
  // line.
  std::vector<std::pair<uint32_t, uint32_t>> run40;
  for (uint32_t i = 0; i < 40; i++) run40.push_back({0x200 + 4 * i, 0});
  dumpw::SocModule m;
  // Six blocks. Data id 30 has no configuration, and id 13 is written as version 1 against a
  // configured version of 2. Both are skipped with a message, and every other block is still
  // decoded.
  m.blocks = {
      {2, 1, dumpw::soc_block({{0x10000000, 0, {{0x10, 0}, {0x14, 0}, {0x18, 5}, {0x1c, 0}}},
                               {0x20000000, 3, {}}})},
      {2, 5, dumpw::soc_block({{0xfe000000, 2, {{0xe30, 7}, {0x100, 0}}}})},
      {2, 30, dumpw::soc_block({{1, 1, {{1, 1}}}})},
      {2, 12, dumpw::soc_block({{0xa0, 11, {{0x4, 0xffffffff}}}, {0xb0, 12, {}}})},
      {1, 13, dumpw::soc_block({{1, 1, {{1, 1}}}})},
      {2, 11, dumpw::soc_block({{0xc0, 0, run40}})},
  };
  return m.bytes();
}

// In the expected text, consecutive zero-valued registers share one bracketed line (0x10 and
// 0x14). A non-zero value such as 0x18 breaks the run, so 0x1c stands alone.
std::string soc_golden_text() {
  std::string run = "[0x0200";
  // Offsets are printed with at least four hex digits, as in 0x0200 up to 0x029c.
  for (uint32_t i = 1; i < 40; i++) run += fmt(",0x%04x", 0x200 + 4 * i);
  run += "]=0x00000000\n";
  // data_cnt counts all six blocks, including the two that are skipped. Each record's line shows
  // its index, its name in brackets ("..." when there is none) and its base.
  return "ver 0x1,data_cnt 0x6,total_data_len 0x248\n"
         "hha data_id(1) as follow:\n"
         "hha0(...) (0x10000000), num=4\n"
         "[0x0010,0x0014]=0x00000000\n[0x0018]=0x00000005\n[0x001c]=0x00000000\n\n"
         "hha3(...) (0x20000000), num=0\n\n"
         "smmu data_id(5) as follow:\n"
         "smmu2(TSP) (0xfe000000), num=2\n"
         "[0x0e30]=0x00000007 queue_probe_id\n[0x0100]=0x00000000\n\n"
         "aa data_id(12) as follow:\n"
         "aa11(CPU) (0xa0), num=1\n[0x0004]=0xffffffff\n\n"
         "aa12(...) (0xb0), num=0\n\n"
         "cross data_id(11) as follow:\n"
         "cross0(...) (0xc0), num=40\n" + run + "\n";
}

// Messages for the two skipped blocks, in block order. They go to standard output, not through the
// print callback.
const char SOC_GOLDEN_STDOUT[] =
    "not find data id 30 soc cfg\nsoc dataid 30 parse_cfg is null,no parse\n"
    "soc dataid 13 subheader check failed, sub ver 0x1 != cfg ver 0x2,please check tool version!\n";

TEST(SocDecoder, GoldenBlocks) {
  Decoded d = decode(soc_parse_data_dump, soc_golden_bytes());
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.text, soc_golden_text());
  EXPECT_EQ(d.std_out, SOC_GOLDEN_STDOUT);
}

TEST(SocDecoder, HeaderChecks) {
  // A one-block module whose block holds one record with one register. It is 32 bytes, and the
  // cases below change one field.
  auto with = [](auto change) {
    dumpw::SocModule m;
    m.blocks = {{2, 1, dumpw::soc_block({{1, 0, {{4, 4}}}})}};
    change(m);
    return m.bytes();
  };
  // The size rule has the same form as SerDes, with an 8-byte header: 8 + 4 + 32 = 0x2c, so a
  // total of 33 needs 0x2d.
  const HeaderCase cases[] = {
      {"short", std::string(7, '\x01'), "len 0x7 lt need len 0x8\n"},
      {"version", with([](dumpw::SocModule &m) { m.ver = 2; }), "ver 0x2 not equal 0x1\n"},
      {"total one larger", with([](dumpw::SocModule &m) { m.total_data_len = 33; }),
       "len 0x2c lt need len 0x2d, cnt 1\n"},
      // 8 + 4 x 1 + 0xfffffff4 is 8 in 32 bits: the sub-header would lie
      // outside the module.
      {"total that wraps 32 bits",
       with([](dumpw::SocModule &m) {
         // Without blocks, the header alone decides the outcome.
         m.blocks.clear();
         m.data_cnt = 1;
         m.total_data_len = 0xfffffffc;
       }),
       "len 0x8 lt need len 0x100000008, cnt 1\n"},
      {"sub-header lengths",
       with([](dumpw::SocModule &m) {
         // The sub-header gives 8, but the block's data is 32 (0x20) bytes.
         m.blocks[0].len = 8;
         m.total_data_len = 32;
       }),
       "len 0x8 not equal 0x20\n"},
  };
  expect_refused_headers(soc_parse_data_dump, cases, "soc check header failed(0x16)\n");
  // As with SerDes, a null pointer is reported on standard output.
  std::string s = capture_stdout([] { soc_parse_data_dump(nullptr, 10, nullptr, dumpw::capture_print); });
  EXPECT_EQ(s, "soc_parse_data_dump failed, data is null\n");
}

TEST(SocDecoder, RecordChecksEndTheirBlockOnly) {
  // A data id 11 block after the block under test. Every case expects it in full, which shows that
  // a bad record ends only its own block.
  const std::string next_block = "cross data_id(11) as follow:\ncross0(...) (0x5), num=1\n[0x0008]=0x00000009\n\n";
  auto module = [](const std::string &block) {
    dumpw::SocModule m;
    m.blocks = {{2, 1, block}, {2, 11, dumpw::soc_block({{5, 0, {{8, 9}}}})}};
    return m.bytes();
  };
  // A record here is a 24-byte head plus 8 bytes per register, so a one-register record is 32
  // bytes. The lengths in the messages below follow from this.
  std::string two = dumpw::soc_block({{0x1, 0, {{4, 1}}}, {0x2, 1, {{8, 2}}}});
  // The extra values change the second record's magic, its record count, or the first record's
  // register count.
  std::string bad_magic = dumpw::soc_block({{0x1, 0, {{4, 1}}}, {0x2, 1, {{8, 2}}, 0x1a1c}});
  std::string bad_count = dumpw::soc_block({{0x1, 0, {{4, 1}}}, {0x2, 1, {{8, 2}}, 0x1a1b, 3}});
  std::string first_zero = dumpw::soc_block({{0x1, 0, {{4, 1}}, 0x1a1b, 0}});
  // Two registers are claimed but one is written: 24 + 2·8 = 0x28 is needed, and only 0x20 is
  // there.
  std::string long_count = dumpw::soc_block({{0x1, 0, {{4, 1}}, 0x1a1b, 1, 2}});
  // 0x20000000 registers × 8 = 2^32, plus the 24-byte head, is reported as 0x100000018.
  std::string wrap_count = dumpw::soc_block({{0x1, 0, {{4, 1}}, 0x1a1b, 1, 0x20000000}});
  // The first record is 32 bytes, so 52 leaves a 20-byte partial second record.
  std::string cut_next = two.substr(0, 32 + 20);  // 20 bytes of the second record
  struct Case {
    const char *what;
    std::string block;
    std::string text;
    std::string std_out;
  };
  const std::string first = "hha0(...) (0x1), num=1\n[0x0004]=0x00000001\n\n";
  const Case cases[] = {
      {"two records", two, first + "hha1(...) (0x2), num=1\n[0x0008]=0x00000002\n\n", ""},
      {"wrong magic", bad_magic, first, "hha reg info cnt 0x2,id 0x1, magic 0x1a1c err\n"},
      {"record count differs", bad_count, first, "hha reg info cnt 0x3,id 0x1, magic 0x1a1b err\n"},
      {"no records", first_zero, "", ""},
      {"registers past the block", long_count, "", "hha index0 data len 0x20 lt need_len 0x28\n"},
      {"register count that wraps 32 bits", wrap_count, "",
       "hha index0 data len 0x20 lt need_len 0x100000018\n"},
      {"next record cut", cut_next, first, "hha index1,data len 0x34 lt object val\n"},
      {"block below one record", std::string(16, '\0'), "", "hha data len 0x10 lt len 0x18\n"},
  };
  for (const Case &c : cases) {
    Decoded d = decode(soc_parse_data_dump, module(c.block));
    // total_data_len counts block data only: the block under test plus the 32-byte following
    // block, without the sub-headers.
    EXPECT_EQ(d.text, fmt("ver 0x1,data_cnt 0x2,total_data_len 0x%zx\n", c.block.size() + 32) +
                          "hha data_id(1) as follow:\n" + c.text + next_block)
        << c.what;
    EXPECT_EQ(d.std_out, c.std_out) << c.what;
  }
}

TEST(SocDecoder, LongRunsAcrossPrintCalls) {
  // Runs of zero registers and registers longer than one print's text, with
  // offsets of more than four digits.
  std::vector<std::pair<uint32_t, uint32_t>> regs;
  std::string expect = "[";
  // Three hundred consecutive zero registers starting at 0xfff0. Their offsets run to five hex
  // digits, and they are expected as one long bracketed line.
  for (uint32_t i = 0; i < 300; i++) {
    regs.push_back({0xfff0 + 4 * i, 0});
    expect += fmt(i == 0 ? "0x%04x" : ",0x%04x", 0xfff0 + 4 * i);
  }
  expect += "]=0x00000000\n";
  for (uint32_t i = 0; i < 200; i++) {
    // Both products wrap in 32-bit unsigned arithmetic. The +1 makes the value for i = 0 equal to
    // 1, so that register is not merged into the zero run.
    uint32_t off = i * 0x01234567u, val = i * 2654435761u + 1;
    regs.push_back({off, val});
    expect += fmt("[0x%04x]=0x%08x\n", off, val);
  }
  // Not four bytes after the previous register, so it starts a line of its own even though it is
  // zero.
  regs.push_back({0xabcdef12, 0});
  expect += "[0xabcdef12]=0x00000000\n";
  dumpw::SocModule m;
  m.blocks = {{2, 11, dumpw::soc_block({{0, 0, regs}})}};
  Decoded d = decode(soc_parse_data_dump, m.bytes());
  // num=501 is 300 + 200 + 1 registers.
  EXPECT_EQ(d.text, fmt("ver 0x1,data_cnt 0x1,total_data_len 0x%zx\n", m.blocks[0].data.size()) +
                        "cross data_id(11) as follow:\ncross0(...) (0x0), num=501\n" + expect + "\n");
  // The same registers in a block with a name table: every one on its line.
  m.blocks[0].data_id = 2;
  // Adds the register that has a name in this block's table. The register count becomes 502.
  regs.push_back({0xe30, 0});
  m.blocks[0].data = dumpw::soc_block({{0, 0, regs}});
  d = decode(soc_parse_data_dump, m.bytes());
  std::string named;
  // In a block with a name table, each register gets its own line, including zeros, and 0xe30
  // carries its name.
  for (const auto &[off, val] : regs) named += fmt("[0x%04x]=0x%08x", off, val) + (off == 0xe30 ? " queue_probe_id\n" : "\n");
  // Searching with find skips the module and block headers, which are not under test here.
  EXPECT_NE(d.text.find("smmu0(DME_S0) (0x0), num=502\n" + named + "\n"), std::string::npos);
}

// ---- RAID protocol

using dumpw::RpBlock;

std::string rp_golden_bytes() {
  // Five blocks: a NUL-terminated log, four arrays, ten raw words under a title, a two-column
  // bit-packed table, and a block of type 9, which the decoder does not handle.
  return dumpw::rp_module({
      {1, 7, std::string("controller up\0", 14)},
      {2, 8, dumpw::rp_arrays({{"queue_depth", 1, {1, 255}},
                               {"io_count", 2, {65535}},
                               {"lba", 8, {0x123456789aull}},
                               {"flags", 4, {0xdeadbeef, 2}}})},
      {3, 9, dumpw::rp_raw("raw regs", {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xa})},
      {4, 10, dumpw::rp_table("slots", {{"slot", 8}, {"stateH", 4}}, {{3, 10}, {255, 15}}, 2)},
      {9, 11, "zz"},
  });
}

// raw len 168 is a 128-byte title plus 10 words of 4 bytes, printed eight to a line. In these
// tests, 1- and 2-byte elements print in decimal and 4- and 8-byte elements print in hex. Table
// columns whose names end in H print in hex, and each column is as wide as its name here.
const char RP_GOLDEN_TEXT[] =
    "\n\t rp dump total block num[5] type[0]\n"
    "\n\t rp dump log, dump_id[7] len[14] type[1] \ncontroller up\n"
    "\n\t rp dump fmt, dump_id[8] len[84] type[2] \n"
    "queue_depth = 1  255 \nio_count = 65535 \nlba = 0x123456789a \nflags = 0xdeadbeef 0x2\n"
    "\n\t rp dump raw, dump_id[9] len[168] type[3] \nraw regs\n"
    "00000001 00000002 00000003 00000004 00000005 00000006 00000007 00000008 \n"
    "00000009 0000000a "
    "\n\t rp dump bsv, dump_id[10] len[58] type[4] \nslots\n|slot|stateH\n"
    "|   3|     a\n| 255|     f\n"
    "rp dump invalid header=9\n";

// The type 9 block is reported through the print text, and standard output stays empty.
TEST(RpDecoder, GoldenBlocks) {
  Decoded d = decode(rp_parse_data_dump, rp_golden_bytes());
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.text, RP_GOLDEN_TEXT);
  EXPECT_EQ(d.std_out, "");
}

// Returns only the printed text. Return value and standard output are not checked.
std::string rp_text(const std::vector<RpBlock> &blocks) {
  return decode(rp_parse_data_dump, dumpw::rp_module(blocks)).text;
}

TEST(RpDecoder, DirectoryEdges) {
  // Three bytes are below the 4 that the decoder requires.
  EXPECT_EQ(decode(rp_parse_data_dump, "abc").text, "data_len < 4\n");
  EXPECT_EQ(rp_text({}), "\n\t rp dump total block num[0] type[0]\n");
  // Entry 0 with another type is named and decoded as that type.
  std::string odd = dumpw::rp_module({}, 1);
  EXPECT_EQ(decode(rp_parse_data_dump, odd).text,
            "rp dump header invalid\n\n\t rp dump log, dump_id[0] len[4] type[1] \n\x04\n");
  // A directory or a block longer than the module is refused.
  std::string long_dir = dumpw::rp_module({{1, 1, "a"}}, 0, 12);
  // The directory claims 12 bytes but the module has 9, so nothing is decoded and the result is
  // -22.
  Decoded d = decode(rp_parse_data_dump, long_dir);
  EXPECT_EQ(d.text, "rp dump dir len[12] > data_len[9]\n");
  EXPECT_EQ(d.result, -22);
  // The second block claims 3 bytes with only 2 present. The first block is still printed, and the
  // message stops the decode.
  d = decode(rp_parse_data_dump, dumpw::rp_module({{1, 1, std::string("ab\0", 3)}, {1, 2, "cd", 3}}));
  EXPECT_EQ(d.text, "\n\t rp dump total block num[2] type[0]\n"
                    "\n\t rp dump log, dump_id[1] len[3] type[1] \nab\n"
                    "rp dump block[2] len[3] beyond data_len[17]\n");
  // A claimed length of 0xffff in an 8-byte module is refused before anything of the block is
  // printed.
  d = decode(rp_parse_data_dump, dumpw::rp_module({{2, 1, "", 0xffff}}));
  EXPECT_EQ(d.text, "\n\t rp dump total block num[1] type[0]\nrp dump block[1] len[65535] beyond data_len[8]\n");
  std::string none;
  // A null pointer is reported through the print callback and returns -22.
  EXPECT_EQ(rp_parse_data_dump(nullptr, 4, &none, dumpw::capture_print), -22);
  EXPECT_EQ(none, "data is NULL, raid data dump stop.\n");
}

// The length of every text printed, in order.
struct PrintSizes {
  // One entry per print call, holding the length vsnprintf reports for it.
  std::vector<size_t> sizes;
};
// Lets the compiler check format strings against their arguments, as it does for printf.
void print_sizes(void *ctx, const char *format, ...) __attribute__((format(printf, 2, 3)));
void print_sizes(void *ctx, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  char buf[2048];
  // vsnprintf returns the full length the text would need, even when that is more than the
  // 2048-byte buffer, so long pieces are still counted correctly.
  int n = vsnprintf(buf, sizeof(buf), format, ap);
  va_end(ap);
  static_cast<PrintSizes *>(ctx)->sizes.push_back(static_cast<size_t>(n));
}

TEST(RpDecoder, LogTextInBoundedPieces) {
  std::string text;
  // 1300 letters with no NUL in the block.
  for (int i = 0; i < 1300; i++) text.push_back(static_cast<char>('a' + i % 26));
  std::string t = rp_text({{1, 3, text}});
  // Without a terminator, the decoder prints "truncate len" and drops the block's last byte,
  // leaving 1299 characters.
  EXPECT_EQ(t, "\n\t rp dump total block num[1] type[0]\n\n\t rp dump log, dump_id[3] len[1300] type[1] \n"
               "truncate len 1300\n" +
                   text.substr(0, 1299) + "\n");
  // The pieces: 512, 512 and 275 characters, the last with its line end.
  GuardedBytes g(dumpw::rp_module({{1, 3, text}}));
  PrintSizes count;
  rp_parse_data_dump(g.data(), g.size(), &count, print_sizes);
  // Six calls: the total line, the block header, the truncate line, and the three pieces. 512 +
  // 512 + 275 = 1299 characters.
  ASSERT_EQ(count.sizes.size(), 6u);
  EXPECT_EQ(count.sizes[3], 512u);
  EXPECT_EQ(count.sizes[4], 512u);
  EXPECT_EQ(count.sizes[5], 276u);
  // Exactly two pieces, a NUL inside a piece, and no text at all.
  std::string two(1024, 'x');
  // A NUL in the last byte means no truncate line, and the 1023 characters fit in exactly two
  // 512-byte pieces.
  two.back() = '\0';
  EXPECT_EQ(rp_text({{1, 3, two}}),
            "\n\t rp dump total block num[1] type[0]\n\n\t rp dump log, dump_id[3] len[1024] type[1] \n" +
                std::string(1023, 'x') + "\n");
  // Printing stops at the first NUL, so "cd" is not shown.
  EXPECT_EQ(rp_text({{1, 3, std::string("ab\0cd\0", 6)}}),
            "\n\t rp dump total block num[1] type[0]\n\n\t rp dump log, dump_id[3] len[6] type[1] \nab\n");
  // An empty log prints an empty line. A one-byte log without a NUL is truncated to nothing.
  EXPECT_EQ(rp_text({{1, 3, ""}, {1, 4, "z"}}),
            "\n\t rp dump total block num[2] type[0]\n\n\t rp dump log, dump_id[3] len[0] type[1] \n\n"
            "\n\t rp dump log, dump_id[4] len[1] type[1] \ntruncate len 1\n\n");
}

TEST(RpDecoder, ArraysAndRawWords) {
  const std::string head = "\n\t rp dump total block num[2] type[0]\n";
  // A record claiming more elements than remain ends its block only.
  std::string arrays = dumpw::rp_arrays({{"ok", 2, {7}}, {"short", 4, {1, 2}, 3}});
  EXPECT_EQ(rp_text({{2, 1, arrays}, {3, 2, dumpw::rp_raw("t", {})}}),
            head + "\n\t rp dump fmt, dump_id[1] len[42] type[2] \nok = 7 \n"
                   "\n\t rp dump raw, dump_id[2] len[128] type[3] \nt\n");
  // An element size other than 1, 2, 4 or 8 is refused.
  std::string odd = dumpw::rp_arrays({{"a", 1, {5}}, {"b", 3, {1}}, {"c", 1, {6}}});
  EXPECT_EQ(rp_text({{2, 1, odd}, {1, 2, std::string("x\0", 2)}}),
            head + "\n\t rp dump fmt, dump_id[1] len[53] type[2] \na = 5 \ninvalid element size[3]\n"
                   "\n\t rp dump log, dump_id[2] len[2] type[1] \nx\n");
  // Names of 14 characters and titles of 128 have no terminator in the data.
  std::string full_name = dumpw::rp_arrays({{std::string(14, 'n'), 1, {1}}});
  std::string full_title = dumpw::rp_raw(std::string(128, 'T'), {0xabc});
  EXPECT_EQ(rp_text({{2, 1, full_name}, {3, 2, full_title}}),
            head + "\n\t rp dump fmt, dump_id[1] len[17] type[2] \n" + std::string(14, 'n') +
                " = 1 \n\n\t rp dump raw, dump_id[2] len[132] type[3] \n" + std::string(128, 'T') +
                "\n00000abc ");
  // A raw block below its title prints what it has of the title.
  EXPECT_EQ(rp_text({{3, 1, std::string(100, 'r')}, {1, 2, std::string("y\0", 2)}}),
            head + "\n\t rp dump raw, dump_id[1] len[100] type[3] \n" + std::string(100, 'r') +
                "\nraw data len 100 < 128\n\n\t rp dump log, dump_id[2] len[2] type[1] \ny\n");
}

TEST(RpDecoder, ManyRawWords) {
  std::vector<uint32_t> words;
  std::string expect;
  // 1001 words give len 4132 = 128 + 4·1001.
  for (uint32_t i = 0; i < 1001; i++) {
    words.push_back(i * 2654435761u);
    expect += fmt("%08x ", i * 2654435761u);
    // A line break follows every eighth word, so the single word on the last line has none.
    if ((i + 1) % 8 == 0) expect += "\n";
  }
  EXPECT_EQ(rp_text({{3, 1, dumpw::rp_raw("w", words)}}),
            "\n\t rp dump total block num[1] type[0]\n\n\t rp dump raw, dump_id[1] len[4132] type[3] \nw\n" +
                expect);
}

TEST(RpDecoder, BitPackedTables) {
  const std::string head = "\n\t rp dump total block num[1] type[0]\n";
  // Expected text up to the table's own title, with len taken from the block's size.
  auto bsv = [&](const std::string &block) {
    return head + fmt("\n\t rp dump bsv, dump_id[1] len[%zu] type[4] \n", block.size());
  };
  // Columns across a 32-bit word boundary, wide decimal and hex columns.
  std::string t = dumpw::rp_table("wide", {{"a", 30}, {"bbbbbbbbbbH", 34}, {"c", 1}},
                                  {{0x3fffffff, 0x3abcdef01ull, 1}}, 9);
  EXPECT_EQ(rp_text({{4, 1, t}}), bsv(t) + "wide\n|a|bbbbbbbbbbH|c\n|1073741823|  3abcdef01|1\n");
  // desc_len that disagrees with its descriptors: header and error, no rows.
  std::string bad = dumpw::rp_table("x", {{"slot", 8}}, {{1}}, 1, 6);
  bad.insert(45, 1, '\0');  // six bytes of descriptors, one text
  EXPECT_EQ(rp_text({{4, 1, bad}}), bsv(bad) + "x\n|slot\ninvalid bsv_desc_len[6] total_len[5]\n");
  // An empty descriptor ends the block at once.
  std::string empty = dumpw::rp_table("e", {{"a", 1}, {"", 1}}, {{1, 1}}, 1);
  EXPECT_EQ(rp_text({{4, 1, empty}}), bsv(empty) + "e\n|ainvalid bsv_desc[1]\n");
  // The size check counts the 40-byte head.
  std::string sized = dumpw::rp_table("s", {{"v", 8}}, {{1}, {2}}, 1);
  EXPECT_EQ(rp_text({{4, 1, sized.substr(0, sized.size() - 1)}}),
            bsv(sized.substr(0, sized.size() - 1)) + "invalid data_len[44] total_len[45]\n");
  EXPECT_EQ(rp_text({{4, 1, std::string(39, '\0')}}),
            bsv(std::string(39, '\0')) + "invalid data_len[39] total_len[40]\n");
  // Columns wider than the row are refused; the last descriptor's text has
  // no terminator within desc_len.
  std::string wide = dumpw::rp_table("w", {{"v", 9}}, {{1}}, 1);
  EXPECT_EQ(rp_text({{4, 1, wide}}), bsv(wide) + "w\n|v\ninvalid bsv bit width[9] row bits[8]\n");
  // desc_len 2 covers "vv" but not its terminator, so 3 bytes are needed.
  std::string unterminated = dumpw::rp_table("u", {{"vv", 8}}, {{1}}, 1, 2);
  EXPECT_EQ(rp_text({{4, 1, unterminated}}),
            bsv(unterminated) + "u\n|vv\ninvalid bsv_desc_len[2] total_len[3]\n");
  // A descriptor longer than any number is capped as a width.
  std::string longname(300, 'q');
  // The 300-character name is printed in full, but the value field is 64 wide: 63 spaces and "9".
  std::string capped = dumpw::rp_table("c", {{longname, 4}}, {{9}}, 1);
  EXPECT_EQ(rp_text({{4, 1, capped}}), bsv(capped) + "c\n|" + longname + "\n|" + std::string(63, ' ') + "9\n");
}

// ---- All four through the reader

TEST_F(DumpDirTest, RealisticDumpWithEveryDecoder) {
  // A full dump image read through the dump reader, with one module for each decoder plus an
  // unknown id.
  dumpw::DumpImage d;
  d.all_macros_valid(2);
  d.regs = {{0x40, 1}};
  dumpw::SdsModule sds;
  sds.valid_macro_mask = 0x4;
  sds.valid_ds_mask = {0, 0, 0x1, 0, 0, 0, 0, 0};
  sds.blocks = {{1, 1, dumpw::sds_tx_para(0x7e)}};
  // Module 9's two bytes are printed as hex, "62 65", under the unknown-module line.
  d.modules = {{0, soc_golden_bytes()},
               {3, sds.bytes()},
               {5, oob_golden_bytes()},
               {6, rp_golden_bytes()},
               {9, "be"},
               {2, "", 1, 9}};
  DumpRun r = run(d.bytes());
  ASSERT_EQ(r.result, 0);
  // The SerDes text is taken from a direct decode of the same bytes, so the reader must pass
  // module 3 through unchanged.
  Decoded sds_text = decode(sds_parse_data_dump, sds.bytes());
  EXPECT_EQ(body(r.data), "=============mod id(0),soc data dump\n" + soc_golden_text() +
                              "=============mod id(3),serdes data dump\n" + sds_text.text +
                              "=============mod id(5),oob data dump\n" + oob_golden_text() +
                              "=============mod id(6),raid_protocol data dump\n" + RP_GOLDEN_TEXT +
                              "=============unknow mod_id(9)\n62 65 \n");
  // Standard output holds the start line, then the SoC skip messages, then the tail of the listing
  // from "out file1" on.
  EXPECT_EQ(r.std_out, "parse " + path("dump.bin") + " start.\n" + SOC_GOLDEN_STDOUT +
                           listing().substr(listing().find("out file1")));
  // The register list {0x40, 1} appears in the register output file.
  EXPECT_EQ(body(r.reg), "0000000000000040: 00000001\n");
  // The SerDes output file is expected to be empty here.
  EXPECT_EQ(body(r.sds), "");
}

}  // namespace

// The dump file reader: the three texts of a realistic dump, the register
// list limits, the SerDes register lines and names, the module entries with
// their trailer, the line formatter, and files cut or lying at every
// section boundary.
#include <string.h>

#include <string>
#include <vector>

#include "tests/decode/dump_test_util.h"

namespace {

using dumpw::DumpImage;
using dumpw::Module;
using dumpw::RegEntry;

// The words column is 36 characters: blanks after the last word.
std::string reg_line(const char *addr, const char *words, const char *chars) {
  // Pads the words column to 36 characters so the ' *chars*' column stays fixed. A line with one
  // word gets 8 characters plus 28 blanks; a line that starts mid-way already carries blank word
  // columns in the string passed in.
  std::string w = words;
  w.resize(36, ' ');
  // A line is '0x' and the 16-digit address, two blanks after the colon, the padded words, then 16
  // character cells between asterisks.
  return std::string("0x") + addr + ":  " + w + " *" + chars + "*\n";
}

// All eight macros with a few entries each, several registers, and modules
// the table knows, does not know, and skips.
DumpImage realistic() {
  DumpImage d;
  // The high address shows every address printed as 16 hex digits. The record with value 0 is
  // still printed, so a zero value does not end the list.
  d.regs = {{0x1000, 0x11}, {0xffff0000abcd0010ull, 0xdeadbeef}, {0x20, 0}};
  d.all_macros_valid(8);
  for (unsigned m = 0; m < 8; m++) {
    // Entries 0, 5, 38 and 59 give the names CSANA_CSR, DS0 DSDIG_CSR, DS0 DSAPI_CSR and DS7
    // DSAPI_CSR in realistic_sds. Starts at 0x...104 and 0x...20c are not 16-aligned, so their
    // first line opens with blank word columns. Entry 59 has no words at an aligned address and
    // prints only its name.
    d.macros[m].entries = {
        {0, 0x80000000ull + m * 0x1000, {0x41424344, 0x45464748, 0x494a4b4c, 0x4d4e4f50}},
        {5, 0x80000104ull, {1, 2, 3, 4, 5}},
        {38, 0x8000020cull, {0x7e7f2021}},
        {59, 0x80000300ull, {}},
    };
  }
  // Ids 9, 8 and 7 have no decoder here and are hex-dumped. The flagged id 6 and the zero-length
  // id 2 print nothing in datadump, as RealisticDumpGivesItsThreeTexts expects.
  d.modules = {{9, std::string("\x01\x02\x03", 3)},
               {8, std::string(31, '\xab')},
               {6, "", 1, 7},  // a flagged entry has no data after its head
               {2, "", 0, 0},
               {7, std::string(60, '\x10')}};
  return d;
}

std::string realistic_sds() {
  std::string t;
  for (unsigned m = 0; m < 8; m++) {
    // The entry 0 address of macro m, e.g. m = 3 gives 0000000080003000.
    std::string a = fmt("%016llx", 0x80000000ull + m * 0x1000);
    t += fmt("M%u CSANA_CSR\n", m);
    // Each word's bytes appear low byte first in the character column, so 0x41424344 shows as
    // DCBA.
    t += reg_line(a.c_str(), "41424344 45464748 494a4b4c 4d4e4f50", "DCBAHGFELKJIPONM");
    t += fmt("M%u DS0 DSDIG_CSR\n", m);
    // Entry 5 starts at 0x104, one word into the line at 0x100. Words 1 to 3 fill that line and
    // words 4 and 5 open the next line at 0x110; bytes that are not printable show as dots.
    t += reg_line("0000000080000100", "         00000001 00000002 00000003", "    ............");
    t += reg_line("0000000080000110", "00000004 00000005                  ", "........        ");
    t += fmt("M%u DS0 DSAPI_CSR\n", m);
    // One word at 0x20c fills the last column. Its bytes 0x21, 0x20, 0x7f and 0x7e show as '!', a
    // blank, '.' and '~'.
    t += reg_line("0000000080000200", "                           7e7f2021", "            ! .~");
    // Entry 59 has no words and an aligned start, so no register line follows its name.
    t += fmt("M%u DS7 DSAPI_CSR\n", m);
  }
  return t;
}

class DumpFileTest : public DumpDirTest {};

TEST_F(DumpFileTest, RealisticDumpGivesItsThreeTexts) {
  DumpRun r = run(realistic().bytes());
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.std_out, listing());
  EXPECT_EQ(r.reg, std::string(TIME_LINE) + "0000000000001000: 00000011\n" +
                       "ffff0000abcd0010: deadbeef\n" + "0000000000000020: 00000000\n");
  EXPECT_EQ(r.sds, TIME_LINE + realistic_sds());
  EXPECT_EQ(r.data, std::string(TIME_LINE) + "=============unknow mod_id(9)\n01 02 03 \n" +
                        "=============unknow mod_id(8)\n" + hex_lines(std::string(31, '\xab')) +
                        "=============unknow mod_id(7)\n" + hex_lines(std::string(60, '\x10')));
  // Each byte takes three characters ('xx '), so the two extra characters mean the 31 bytes are
  // split over exactly two newline-ended lines.
  EXPECT_EQ(hex_lines(std::string(31, '\xab')).size(), 31u * 3 + 2);
}

TEST_F(DumpFileTest, OutputNamesFollowTheTypeAndThePrefix) {
  DumpImage d;
  // Each header type picks the word placed in the output names, as checked by listing(word).
  const std::pair<uint8_t, const char *> types[] = {{2, "reg"}, {0, "type0"}, {200, "type200"}};
  for (const auto &[t, word] : types) {
    d.type = t;
    DumpRun r = run(d.bytes(), word);
    EXPECT_EQ(r.result, 0) << word;
    EXPECT_EQ(r.std_out, listing(word)) << word;
    // The default image is shorter than 0x20000 bytes, so it has no module section.
    EXPECT_EQ(r.data, std::string(TIME_LINE) + "no data dump, file len < 128KB\n") << word;
  }
  // d still holds type 200 from the loop.
  write_file(path("n1_dump.bin"), d.bytes());
  std::string so = capture_stdout([&] {
    EXPECT_EQ(dump_parse_file(run_.get(), path("n1_dump.bin").c_str(), "n1_", path("out.log").c_str()), 0);
  });
  // With prefix n1_ and output out.log, the data text lands in n1_type200out-datadump.log: the
  // prefix, the type word, then out-datadump.log.
  EXPECT_NE(read_file(path("n1_type200out-datadump.log")).find("no data dump"), std::string::npos);
}

TEST_F(DumpFileTest, EmptyFileWarnsAndMakesNoOutput) {
  DumpRun r = run("");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.std_out, "[warning] file(" + path("dump.bin") + ") is NULL\n");
  // An empty file yields a warning only; no output file is created.
  EXPECT_FALSE(r.made);
}

TEST_F(DumpFileTest, OpenAndHeaderFailures) {
  std::string so = capture_stdout([&] {
    // A missing input file and a null path both fail with the same result and print nothing.
    EXPECT_EQ(dump_decode_to_dir(run_.get(), path("none.bin").c_str(), dir_.c_str()), -65544);
    EXPECT_EQ(dump_parse_file(run_.get(), nullptr, "", path("file.txt").c_str()), -65544);
  });
  EXPECT_EQ(so, "");
  std::string good = DumpImage().bytes();
  std::string bad_magic = good;
  bad_magic[0] = 0x5f;
  // A header cut to 15 of its 16 bytes and a changed first magic byte both fail before any output
  // file is made.
  const std::string cases[] = {good.substr(0, 15), bad_magic};
  for (const std::string &c : cases) {
    DumpRun r = run(c);
    EXPECT_EQ(r.result, -65556);
    EXPECT_EQ(r.std_out, "");
    EXPECT_FALSE(r.made);
  }
  write_file(path("dump.bin"), good);
  so = capture_stdout([&] {
    // An output path in a missing directory fails the open. The first output slot is left without
    // a stream.
    EXPECT_EQ(dump_parse_file(run_.get(), path("dump.bin").c_str(), "", path("no/such/file.txt").c_str()),
              -65544);
  });
  EXPECT_EQ(run_->dump_out_files[0].fp, nullptr);
}

TEST_F(DumpFileTest, RegisterListLimits) {
  // Full section A: 5460 records and no terminator.
  DumpImage full;
  // 5460 records of 12 bytes after the 16-byte header end exactly at 0x10000 (16 + 65520), so the
  // full section needs no terminator.
  for (uint32_t i = 0; i < 5460; i++) full.regs.push_back({0x100000000ull + i, i});
  full.terminate_regs = false;
  DumpRun r = run(full.bytes());
  ASSERT_EQ(r.result, 0);
  std::string expect = TIME_LINE;
  for (uint32_t i = 0; i < 5460; i++) expect += fmt("%016llx: %08x\n", 0x100000000ull + i, i);
  EXPECT_EQ(r.reg, expect);

  // All ones ends the list like zero does.
  DumpImage ones;
  // An all-ones address ends the list, so the record {7, 8} after it is never printed.
  ones.regs = {{5, 6}, {UINT64_MAX, 1}, {7, 8}};
  EXPECT_EQ(body(run(ones.bytes()).reg), "0000000000000005: 00000006\n");

  DumpImage none;
  r = run(none.bytes());
  // With no registers and no valid macro, both texts hold only their time line.
  EXPECT_EQ(r.reg, TIME_LINE);
  EXPECT_EQ(r.sds, TIME_LINE);

  // Without a terminator before the file ends: the records so far stay.
  DumpImage cut;
  cut.regs = {{1, 2}, {3, 4}};
  cut.terminate_regs = false;
  // The cut keeps the two whole records and 11 bytes of the next 12-byte slot. The short read
  // fails, the two records stay, and sdsdump never gets even its time line.
  r = run(cut.bytes().substr(0, 16 + 24 + 11));
  EXPECT_EQ(r.result, -65555);
  EXPECT_EQ(r.reg, std::string(TIME_LINE) + "0000000000000001: 00000002\n0000000000000003: 00000004\n");
  EXPECT_EQ(r.sds, "");
  // On failure stdout has only the start line, without the output listing.
  EXPECT_EQ(r.std_out, "parse " + path("dump.bin") + " start.\n");
}

TEST_F(DumpFileTest, EntryNamesOverAllSixtyEntries) {
  DumpImage d;
  d.macros[3].valid = true;
  // Every entry starts at the aligned 0x10 with no words, so sdsdump holds name lines only.
  for (unsigned e = 0; e < 60; e++) d.macros[3].entries.push_back({e, 0x10, {}});
  DumpRun r = run(d.bytes());
  ASSERT_EQ(r.result, 0);
  const char *const names[] = {"CSANA_CSR", "CSDIG_CSR", "CP_CSR",     "SS_CSR",
                               "DSANA_CSR", "DSDIG_CSR", "DSRXD_CSR",  "DSTXD_CSR",
                               "TOPAPI_CSR", "CSAPI_CSR", "DSAPI_CSR"};
  std::string expect = TIME_LINE;
  for (unsigned e = 0; e < 4; e++) expect += fmt("M3 %s\n", names[e]);
  // Entries 4 to 35 come in lanes of four: e = 4 gives DS0 DSANA_CSR, e = 35 gives DS7 DSTXD_CSR.
  for (unsigned e = 4; e < 36; e++) expect += fmt("M3 DS%u %s\n", (e - 4) / 4, names[4 + e % 4]);
  // Entries 36 to 59 come in threes of TOPAPI, CSAPI and a lane's DSAPI. e = 38 (k = 2) is DS0
  // DSAPI_CSR and e = 59 (k = 23) is DS7 DSAPI_CSR.
  for (unsigned k = 0; k < 24; k++) {
    expect += k % 3 == 2 ? fmt("M3 DS%u DSAPI_CSR\n", k / 3) : fmt("M3 %s\n", names[8 + k % 3]);
  }
  EXPECT_EQ(r.sds, expect);
}

TEST_F(DumpFileTest, RegisterLinesOfAnEntry) {
  struct Case {
    const char *what;
    RegEntry entry;
    std::string lines;
  };
  const Case cases[] = {
      {"no words, aligned", {0, 0x100, {}}, ""},
      {"no words at 4", {0, 0x104, {}},
       reg_line("0000000000000100", "                                    ", "                ")},
      {"one full line", {0, 0x0, {0x20202020, 0x31313131, 0x7f7f7f7f, 0x7e7e7e7e}},
       reg_line("0000000000000000", "20202020 31313131 7f7f7f7f 7e7e7e7e", "    1111....~~~~")},
      {"start at 12, three lines", {0, 0x1000000c, {1, 2, 3, 4, 5, 6}},
       reg_line("0000000010000000", "                           00000001", "            ....") +
           reg_line("0000000010000010", "00000002 00000003 00000004 00000005", "................") +
           reg_line("0000000010000020", "00000006                           ", "....            ")},
      {"the formatter's own example", {0, 0x10000004, {0x11111111, 0, 0x41424344}},
       reg_line("0000000010000000", "         11111111 00000000 41424344", "    ........DCBA")},
      {"high address", {0, 0xfffffffffffffff8ull, {0x61626364, 0x65666768}},
       reg_line("fffffffffffffff0", "                  61626364 65666768", "        dcbahgfe")},
  };
  for (const Case &c : cases) {
    DumpImage d;
    d.macros[0].valid = true;
    d.macros[0].entries = {c.entry};
    d.macros[1].valid = true;
    // Macro 1's single word at address 0 shows that the case entry's lines ended cleanly. That
    // word is printed as 00000099 with '....' in the character column.
    d.macros[1].entries = {{1, 0x0, {0x99}}};
    DumpRun r = run(d.bytes());
    ASSERT_EQ(r.result, 0) << c.what;
    EXPECT_EQ(body(r.sds), "M0 CSANA_CSR\n" + c.lines + "M1 CSDIG_CSR\n" +
                               reg_line("0000000000000000", "00000099                           ",
                                        "....            "))
        << c.what;
  }
}

TEST_F(DumpFileTest, SerdesRecordFailures) {
  struct Case {
    const char *what;
    void (*change)(DumpImage &);
    int result;
    std::string text;  // of sdsdump after the time line
  };
  const Case cases[] = {
      {"invalid macro skipped", [](DumpImage &d) { d.macros[1].valid = false; }, 0,
       "M0 CP_CSR\n" + reg_line("0000000000000000", "00000007                           ",
                                "....            ") +
           "M2 CP_CSR\n" +
           reg_line("0000000000000000", "00000007                           ", "....            ")},
      {"wrong magic", [](DumpImage &d) { d.macros[2].magic = 0x5a5b5c5e; }, -22,
       "M0 CP_CSR\n" + reg_line("0000000000000000", "00000007                           ",
                                "....            ") +
           "M1 CP_CSR\n" +
           reg_line("0000000000000000", "00000007                           ", "....            ")},
      {"macro number out of place", [](DumpImage &d) { d.macros[0].macro_id = 1; }, -22, ""},
      {"too many lanes", [](DumpImage &d) { d.macros[0].ds_num = 9; }, -22, ""},
      {"invalid macro needs no lane check",
       [](DumpImage &d) {
         d.macros[0].valid = false;
         d.macros[0].ds_num = 200;
         d.macros[1].valid = false;
         d.macros[2].valid = false;
       },
       0, ""},
  };
  for (const Case &c : cases) {
    DumpImage d;
    for (unsigned m = 0; m < 3; m++) {
      d.macros[m].valid = true;
      // Entry 2 is CP_CSR; each macro holds one word 7 at address 0.
      d.macros[m].entries = {{2, 0, {7}}};
    }
    c.change(d);
    DumpRun r = run(d.bytes());
    EXPECT_EQ(r.result, c.result) << c.what;
    EXPECT_EQ(body(r.sds), c.text) << c.what;
    // When a SerDes record fails, datadump stays empty, not even a time line; on success the short
    // image gives the no-data line.
    EXPECT_EQ(r.data, c.result == 0 ? std::string(TIME_LINE) + "no data dump, file len < 128KB\n" : "")
        << c.what;
  }
}

TEST_F(DumpFileTest, ModuleDataBoundary) {
  DumpImage d;
  std::string at = d.bytes();
  // Exactly 0x20000 bytes is still treated as no module section.
  at.resize(0x20000, '\0');
  DumpRun r = run(at);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.data, std::string(TIME_LINE) + "no data dump, file len < 128KB\n");
  // One byte more: the last 12 bytes are taken as the trailer.
  at.push_back('\0');
  r = run(at);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.data, std::string(TIME_LINE) + "magic(0) is error, should be 0x5e5f5051\n");
  EXPECT_EQ(r.std_out, listing());
}

// The file is read a piece at a time: a dump of several MiB, with module
// data larger than a piece and heads and data lying across the pieces'
// edges, gives the texts that the same bytes give from memory.
TEST_F(DumpFileTest, FileReadInPiecesGivesTheTextsOfTheImage) {
  DumpImage d = realistic();
  d.modules.clear();
  for (uint32_t i = 0; i < 24; i++) {
    // Sizes that move every later head across an edge of a MiB.
    std::string data(70001 + 4099 * i, static_cast<char>(i));
    d.modules.push_back({static_cast<uint16_t>(10 + i), data});
  }
  // One module's data alone span several MiB edges.
  d.modules.push_back({11, std::string(3u << 20, '\x77')});
  d.modules.push_back({6, "", 1, 7});
  d.modules.push_back({12, std::string(5, '\x01')});
  const std::string bytes = d.bytes();
  ASSERT_GT(bytes.size(), 5u << 20);
  DumpRun r = run(bytes);
  ASSERT_EQ(r.result, 0);
  std::string texts[3];
  FILE *f[3];
  dump_out outs[3];
  dump_out *o[3];
  for (int i = 0; i < 3; i++) {
    f[i] = tmpfile();
    ASSERT_NE(f[i], nullptr);
    dump_out_init(&outs[i], f[i]);
    o[i] = &outs[i];
  }
  EXPECT_EQ(dump_parse_image(run_.get(), reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), o), 0);
  for (int i = 0; i < 3; i++) {
    // The buffered text must be flushed before the stream is read back.
    ASSERT_EQ(dump_out_flush(&outs[i]), 0);
    rewind(f[i]);
    for (int c; (c = fgetc(f[i])) != EOF;) texts[i].push_back(static_cast<char>(c));
    fclose(f[i]);
  }
  EXPECT_EQ(r.reg, texts[0]);
  EXPECT_EQ(r.sds, texts[1]);
  // Compared with == so that a failure prints two sizes instead of several MiB of text.
  EXPECT_TRUE(r.data == texts[2]) << r.data.size() << " against " << texts[2].size();
  EXPECT_NE(r.data.find("=============unknow mod_id(12)\n01 01 01 01 01 \n"), std::string::npos);
}

TEST_F(DumpFileTest, ModuleEntriesAndTrailer) {
  const std::string three("\x01\x02\x03", 3);
  struct Case {
    const char *what;
    std::vector<Module> modules;
    int64_t count;  // -1: the modules given
    uint32_t magic;
    int result;
    std::string text;
  };
  const Case cases[] = {
      {"flagged entry is followed by the next head", {{8, "", 2, 3}, {8, three}}, -1, 0x5e5f5051, 0,
       "=============unknow mod_id(8)\n01 02 03 \n"},
      {"zero length carries nothing", {{8, "", 0, 0}, {10, three}}, -1, 0x5e5f5051, 0,
       "=============unknow mod_id(10)\n01 02 03 \n"},
      {"over 5 MiB carries nothing", {{8, "", 0, 0x500001}, {11, three}}, -1, 0x5e5f5051, 0,
       "=============unknow mod_id(11)\n01 02 03 \n"},
      {"wrong trailer magic only adds its line", {{12, three}}, -1, 0x12345678, 0,
       "magic(0x12345678) is error, should be 0x5e5f5051\n=============unknow mod_id(12)\n01 02 03 \n"},
      {"fewer counted than there", {{12, three}, {13, three}}, 1, 0x5e5f5051, 0,
       "=============unknow mod_id(12)\n01 02 03 \n"},
      // Heads read on into the trailer until the file ends.
      {"more counted than there", {{12, three}}, 3, 0x5e5f5051, 5,
       "=============unknow mod_id(12)\n01 02 03 \n"},
      {"exactly to the trailer", {{14, std::string(30, 'a')}}, -1, 0x5e5f5051, 0,
       "=============unknow mod_id(14)\n" + hex_lines(std::string(30, 'a'))},
      {"long hex dump", {{14, std::string(1000, '\x9c')}}, -1, 0x5e5f5051, 0,
       "=============unknow mod_id(14)\n" + hex_lines(std::string(1000, '\x9c'))},
      // Data that end in the trailer are there: they are decoded.
      {"length one into the trailer", {{14, "ab", 0, 3}}, -1, 0x5e5f5051, 0,
       "=============unknow mod_id(14)\n61 62 51 \n"},
      {"length to the file's end", {{14, "ab", 0, 14}}, -1, 0x5e5f5051, 0,
       "=============unknow mod_id(14)\n61 62 51 50 5f 5e 01 00 00 00 00 00 00 00 \n"},
      {"length one past the file's end", {{14, "ab", 0, 15}}, -1, 0x5e5f5051, 5, ""},
  };
  for (const Case &c : cases) {
    DumpImage d;
    d.modules = c.modules;
    d.with_modules = true;
    d.trailer_magic = c.magic;
    // Without a count the trailer keeps the count the image builder writes for the modules given.
    if (c.count >= 0) d.trailer_count = static_cast<uint32_t>(c.count);
    DumpRun r = run(d.bytes());
    EXPECT_EQ(r.result, c.result) << c.what;
    EXPECT_EQ(body(r.data), c.text) << c.what;
    // The output listing is printed only when the read ends with result 0.
    EXPECT_EQ(r.std_out, c.result == 0 ? listing() : "parse " + path("dump.bin") + " start.\n")
        << c.what;
  }
}

TEST_F(DumpFileTest, EntryRunningPastTheFileEndsTheRead) {
  // The second entry's data hold what reads as a head (module 15); the
  // next head is never taken from inside them.
  std::string inner;
  // inner is a well-formed 8-byte head (id 15, flag 0, length 2) followed by its two data bytes,
  // 10 bytes in all.
  dumpw::put16(inner, 15);
  dumpw::put16(inner, 0);
  dumpw::put32(inner, 2);
  inner += "zz";
  // 11 bytes reach one byte into the 12-byte trailer; 23 bytes reach one byte past the file's end.
  const uint32_t into_trailer = static_cast<uint32_t>(inner.size() + 1);
  const uint32_t past_file = static_cast<uint32_t>(inner.size() + 13);
  struct Case {
    const char *what;
    std::vector<Module> modules;
    uint32_t count;
    int result;
    std::string text;
  };
  const Case cases[] = {
      // Read whole, with the trailer's first byte; the third head is then
      // read from the trailer (a flagged head there: nothing).
      {"data into the trailer", {{12, "a"}, {13, inner, 0, into_trailer}}, 3, 0,
       "=============unknow mod_id(12)\n61 \n=============unknow mod_id(13)\n" +
           hex_lines(inner + "\x51")},
      {"data past the file", {{12, "a"}, {13, inner, 0, past_file}}, 3, 5,
       "=============unknow mod_id(12)\n61 \n"},
      // A length just within the limit, far past the file.
      {"length within the limit", {{13, "", 0, 0x4fffff}, {12, "a"}}, 2, 5, ""},
  };
  for (const Case &c : cases) {
    DumpImage d;
    d.modules = c.modules;
    d.trailer_count = c.count;
    DumpRun r = run(d.bytes());
    EXPECT_EQ(r.result, c.result) << c.what;
    EXPECT_EQ(body(r.data), c.text) << c.what;
    // The head inside module 13's data is never read as a head, whether the data fit or not.
    EXPECT_EQ(r.data.find("mod_id(15)"), std::string::npos) << c.what;
  }
}

TEST_F(DumpFileTest, CutAtEverySectionBoundary) {
  DumpImage d = realistic();
  const std::string full = d.bytes();
  // Cuts just before and after this offset fall inside section B and must fail there.
  const size_t macro0_words = 0x10000 + 728;
  const std::string no_magic = "magic(0) is error, should be 0x5e5f5051\n";
  struct Case {
    size_t len;
    int result;
    bool sds_done;
    std::string data;  // datadump after its time line
  };
  // Cut inside section C, the last 12 bytes are taken as the trailer
  // whatever they hold, and the heads read from 0x20000 run out.
  const Case cases[] = {
      {16, -65555, false, ""},
      {16 + 12 * 3 + 11, -65555, false, ""},
      {0x10000, -22, false, ""},
      {0x10000 + 727, -22, false, ""},
      {macro0_words, -22, false, ""},
      {macro0_words + 4 * 10 - 1, -22, false, ""},
      {0x20000, 0, true, "no data dump, file len < 128KB\n"},
      {0x20000 + 7, 5, true, no_magic},
      {0x20000 + 8 + 2, 5, true, "magic(0x90000) is error, should be 0x5e5f5051\n"},
      // The last module's data end inside what is left of the trailer.
      {full.size() - 1, 5, true,
       "magic(0x5f505110) is error, should be 0x5e5f5051\n=============unknow mod_id(9)\n01 02 03 \n"
       "=============unknow mod_id(8)\n" + hex_lines(std::string(31, '\xab')) +
           "=============unknow mod_id(7)\n" + hex_lines(std::string(60, '\x10'))},
  };
  for (const Case &c : cases) {
    DumpRun r = run(full.substr(0, c.len));
    EXPECT_EQ(r.result, c.result) << c.len;
    // Every cut here leaves a good header, so the output files are always created.
    EXPECT_TRUE(r.made) << c.len;
    EXPECT_EQ(r.reg.rfind(TIME_LINE, 0), 0u) << c.len;
    // Past 0x10000 the register section is whole, so reg holds all three records.
    if (c.len > 0x10000) {
      EXPECT_EQ(body(r.reg), "0000000000001000: 00000011\nffff0000abcd0010: deadbeef\n"
                             "0000000000000020: 00000000\n")
          << c.len;
    }
    // sdsdump is complete only for cuts at or past 0x20000.
    EXPECT_EQ(r.sds == TIME_LINE + realistic_sds(), c.sds_done) << c.len;
    EXPECT_EQ(body(r.data), c.data) << c.len;
  }
}

TEST_F(DumpFileTest, CountsThatWrapAndLengthsOneTooLarge) {
  // Word counts of 0xffff with the words missing fail as a short read.
  DumpImage d;
  d.macros[0].valid = true;
  // The declared word count of 0xffff with one word present fails as a short read.
  d.macros[0].entries = {{0, 0xc, {1}, 0xffff}};
  EXPECT_EQ(run(d.bytes()).result, -22);
  // A trailer count near 2^32 ends at the file's end, not in a loop.
  DumpImage m;
  m.modules = {{12, "a"}};
  // The count is not trusted: heads are read only until the file ends, giving result 5.
  m.trailer_count = 0xffffffff;
  DumpRun r = run(m.bytes());
  EXPECT_EQ(r.result, 5);
  EXPECT_EQ(body(r.data).rfind("=============unknow mod_id(12)\n61 \n", 0), 0u);
  // A module length one too large takes the trailer's first byte.
  m.modules = {{12, "abc", 0, 4}};
  // Clearing the count goes back to the builder's default.
  m.trailer_count = std::nullopt;
  r = run(m.bytes());
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(body(r.data), "=============unknow mod_id(12)\n61 62 63 51 \n");
}

TEST_F(DumpFileTest, TableRowsWithoutDecoderAreHexDumped) {
  // Each row of the table: its name and decoder, or a hex dump while it has
  // none; ids past the table are hex-dumped too.
  for (const dump_mod_cfg &row : dump_mod_table) {
    DumpImage d;
    // The row's id is followed by id 7 and the top id 0xffff, which are both hex-dumped.
    d.modules = {{row.mod_id, std::string(3, '\0')}, {7, "a"}, {0xffff, "b"}};
    DumpRun r = run(d.bytes());
    EXPECT_EQ(r.result, 0) << row.mod_id;
    // Only the head line is checked for rows with a decoder, since what the decoder prints for
    // three zero bytes is its own.
    std::string head = row.decoder != nullptr
                           ? fmt("=============mod id(%u),%s\n", row.mod_id, row.name)
                           : fmt("=============unknow mod_id(%u)\n00 00 00 \n", row.mod_id);
    std::string tail = "=============unknow mod_id(7)\n61 \n=============unknow mod_id(65535)\n62 \n";
    EXPECT_EQ(body(r.data).rfind(head, 0), 0u) << row.mod_id;
    EXPECT_EQ(body(r.data).substr(body(r.data).size() - tail.size()), tail) << row.mod_id;
  }
  const char *const names[] = {"soc data dump",  "frontend data dump", "cache data dump",
                               "serdes data dump", "backend data dump", "oob data dump",
                               "raid_protocol data dump"};
  for (uint16_t i = 0; i < 7; i++) {
    // The first seven rows hold ids 0 to 6 in order.
    EXPECT_EQ(dump_mod_table[i].mod_id, i);
    EXPECT_STREQ(dump_mod_table[i].name, names[i]);
  }
}

TEST(DumpLineFormatter, WordsColumnAndModes) {
  const uint32_t words[4] = {0x11111111, 0, 0x41424344, 0x7a7a7a7a};
  char buf[128];
  // Starting at 0x10000004, the three words fill columns 2 to 4 of the line at 0x10000000.
  reg_words_line l{0x10000004, words, 3};
  ASSERT_EQ(ctrl_format_reg_line(buf, sizeof(buf), &l, 2), 0);
  EXPECT_STREQ(buf, "0x0000000010000000:           11111111 00000000 41424344  *    ........DCBA*");
  // Mode 1 leaves the words column blank but still fills the character column.
  ASSERT_EQ(ctrl_format_reg_line(buf, sizeof(buf), &l, 1), 0);
  EXPECT_STREQ(buf, ("0x0000000010000000:  " + std::string(36, ' ') + " *    ........DCBA*").c_str());
  ASSERT_EQ(ctrl_format_reg_words(buf, sizeof(buf), &l), 0);
  EXPECT_EQ(strlen(buf), 36u);
  // Words that would leave their line are refused, not written past it.
  reg_words_line past{0x10000008, words, 3};
  EXPECT_LT(ctrl_format_reg_line(buf, sizeof(buf), &past, 2), 0);
  reg_words_line five{0, words, 5};
  EXPECT_LT(ctrl_format_reg_line(buf, sizeof(buf), &five, 2), 0);
  // The line does not fit a short buffer.
  reg_words_line full{0, words, 4};
  // The full line is 76 characters, so a 76-byte buffer has no room for the terminating NUL and 77
  // bytes is the least that works.
  EXPECT_LT(ctrl_format_reg_line(buf, 76, &full, 2), 0);
  EXPECT_EQ(ctrl_format_reg_line(buf, 77, &full, 2), 0);
  EXPECT_EQ(strlen(buf), 76u);
}

TEST_F(DumpFileTest, PrintCallbackBuffersAndDropsLongTexts) {
  FILE *fp = fopen(path("out.txt").c_str(), "w");
  ASSERT_NE(fp, nullptr);
  auto *out = new dump_out;
  dump_out_init(out, fp);
  std::string expect;
  for (int i = 0; i < 20000; i++) {
    dump_fprintf(out, "line %d\n", i);
    expect += fmt("line %d\n", i);
  }
  // 1022 characters plus '|' make 1023, which is written.
  dump_fprintf(out, "%s|", std::string(1022, 'k').c_str());  // 1023: fits
  expect += std::string(1022, 'k') + "|";
  // 1101 characters are too long and are dropped whole, so nothing of them reaches the file.
  dump_fprintf(out, "%s|", std::string(1100, 'd').c_str());
  EXPECT_EQ(dump_out_flush(out), 0);
  fclose(fp);
  delete out;
  EXPECT_EQ(read_file(path("out.txt")), expect);
  // The expected text is more than twice the buffer, so the buffer had to be written out while
  // filling.
  EXPECT_GT(expect.size(), 2u * DUMP_OUT_BUF_SIZE);
}

TEST_F(DumpFileTest, TimeLineFollowsTheTimeZone) {
  DumpImage d;
  d.time_ms = 86400999;
  // The zone subtracts 5400 s here: 86400.999 s after the epoch minus 5400 s is 81000.999 s, which
  // is 22:30:00.999 on the first day.
  run_->time_zone = {2, 1, 30, 5400};
  DumpRun r = run(d.bytes());
  EXPECT_EQ(r.reg, "[1970-01-01 22:30:00.999][86400999]\n");
  // No date text: no time line.
  run_->time_zone.sign = 3;
  r = run(d.bytes());
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.reg, "");
  EXPECT_EQ(r.data, "no data dump, file len < 128KB\n");
}

}  // namespace

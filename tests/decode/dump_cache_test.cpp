// Cache module of dump.bin: the golden text of a full module, the length
// directory (short, lying and wrapping lengths), the LUN records, and each
// table at its size limits. Modules sit in exactly-sized heap buffers.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decode/dump_cache.h"
#include "tests/decode/dump_golden.h"
#include "tests/support/dump_cache_writer.h"

namespace {

using namespace cache_writer;

std::string text_of(const cache_module &m) { return dump_module_text(cache_parse_data_dump, module(m)); }

std::string table_text(dump_decoder_fn decoder, const std::string &table) {
  return dump_module_text(decoder, table);
}

TEST(CacheDump, GoldenFullModule) {
  int r = -1;
  std::string text = dump_module_text(cache_parse_data_dump, module(full_module()), &r);
  EXPECT_EQ(r, 0);
  expect_golden("cache_full.txt", text);
}

TEST(CacheDump, ShortOrAbsentModuleStops) {
  const char stop[] = "data is NULL, cache data dump stop.\n";
  EXPECT_EQ(dump_module_text(cache_parse_data_dump, std::string(31, '\0')), stop);
  EXPECT_EQ(dump_module_text(cache_parse_data_dump, ""), stop);
  std::string text;
  cache_parse_data_dump(nullptr, 64, &text, dump_text_print);
  EXPECT_EQ(text, stop);
  // 32 bytes of zero lengths: a head of length 0 and seven empty tables.
  text = dump_module_text(cache_parse_data_dump, std::string(32, '\0'));
  EXPECT_EQ(text.rfind("CACHE_DATA_DUMP_HEAD id 0 len =0x0:\n\ndump head len = 0x0\n", 0), 0u);
  EXPECT_NE(text.find("PLAT_FREE_MEM id 7 len =0x0:\nFail to dump plat_free_mem, len is 0.\n"),
            std::string::npos);
}

// A table whose length reaches past the module is reported and nothing
// after it is decoded; the tables before it are.
TEST(CacheDump, LyingLengthsStopAtTheFirstTableThatDoesNotFit) {
  struct Case {
    const char *what;
    unsigned table;
    uint32_t length;
    const char *line;
  };
  cache_module base = full_module();
  uint32_t total = static_cast<uint32_t>(module(base).size());
  uint32_t before_io = static_cast<uint32_t>(32 + base.tables[1].size());
  char expect_io[96], expect_head[96], expect_free[96];
  snprintf(expect_io, sizeof(expect_io), "CACHE_IO_COUNT data_len=0x%x, len =0x%x", before_io, total);
  snprintf(expect_head, sizeof(expect_head), "CACHE_DATA_DUMP_HEAD data_len=0x0, len =0x%x", total);
  snprintf(expect_free, sizeof(expect_free), "PLAT_FREE_MEM data_len=0x%x, len =0x%x",
           total - static_cast<uint32_t>(base.tables[7].size()), total);
  const Case cases[] = {
      {"one byte past the module", 2, total - before_io + 1, expect_io},
      // 32-bit sums would wrap to a small offset and copy from anywhere.
      {"wraps 32 bits", 2, 0xffffffffu, expect_io},
      // ... or to 8, inside the module.
      {"wraps to the module", 2, static_cast<uint32_t>(0x100000000ull - before_io + 8), expect_io},
      {"head longer than the module", 0, total + 1, expect_head},
      {"last table", 7, 61, expect_free},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    cache_module m = base;
    m.lengths[c.table] = c.length;
    std::string text = text_of(m);
    EXPECT_EQ(count_lines(text, c.line), 1) << text;
    // The reported table is the last line.
    EXPECT_EQ(text.substr(text.size() - strlen(c.line) - 1), std::string(c.line) + "\n");
    if (c.table > 0) {
      EXPECT_NE(text.find("CACHE_DATA_DUMP_HEAD id 0 len =0x20:"), std::string::npos);
    }
  }
}

TEST(CacheDump, BytesAfterTheLastTableAreNotRead) {
  cache_module m = full_module();
  m.tail = "trailing";
  EXPECT_EQ(text_of(m), text_of(full_module()));
}

TEST(CacheDump, LunRecordsCutShortNameTheLunAndGoOn) {
  // LUN 2 names a cache LUN but 10 bytes remain: its title only; LUN 3's aa
  // value is then read from the bytes LUN 2 did not consume.
  std::string t = lun_table({{2, 3}, {3, 1}, {4, 2}, {9, 7}}, {aa_record(0x01020304) + std::string(6, 'x')});
  std::string text = table_text(cache_dump_lun_table, t);
  EXPECT_EQ(text,
            "====>start dump lun table, len 138.\n"
            "====>cache lun[2] table, lun_type[3]:\n"
            "====>cache lun[3] table, lun_type[1]:\n"
            "====>cache aa lun table 16909060.\n"
            "====>cache lun[4] table, lun_type[2]:\n"
            "====>cache lun[9] table, lun_type[7]:\n");
}

TEST(CacheDump, LunTableLengthLimits) {
  EXPECT_EQ(table_text(cache_dump_lun_table, std::string(128, '\3')),
            "data is NULL or len 128 is 0, fail to dump lun table.\n");
  // 129 bytes: every LUN is named (byte 127 is not), no record fits.
  std::string text = table_text(cache_dump_lun_table, std::string(129, '\1'));
  EXPECT_EQ(count_lines(text, "====>cache lun[126] table, lun_type[1]:"), 1);
  EXPECT_EQ(text.find("lun[127]"), std::string::npos);
  EXPECT_EQ(text.find("aa lun table"), std::string::npos);
  // An HDD record exactly at the end is read.
  text = table_text(cache_dump_lun_table, lun_table({{126, 2}}, {hdd_lun_record(1)}));
  EXPECT_NE(text.find("hdd lun curr_destage_lba 200000019.\n"), std::string::npos);
}

// The counter tables hold at most 52 I/O counts and 43 TSP counters.
TEST(CacheDump, CounterTablesAtTheirCapsAndOnePast) {
  struct Case {
    dump_decoder_fn decoder;
    unsigned n, width;
    size_t extra;
    int lines;  // counter lines, -1: the failure line
    const char *first;
  };
  const Case cases[] = {
      {cache_dump_io_count, 52, 8, 0, 52, "<<<<<<<cache io count:"},
      {cache_dump_io_count, 52, 8, 7, 52, "<<<<<<<cache io count:"},
      {cache_dump_io_count, 53, 8, 0, -1, "Fail to dump io count."},
      {cache_dump_io_count, 0, 8, 0, 0, "<<<<<<<cache io count:"},
      {cache_dump_tsp_dfx, 43, 4, 0, 43, "<<<<<<<cache tsp dfx:"},
      {cache_dump_tsp_dfx, 43, 4, 3, 43, "<<<<<<<cache tsp dfx:"},
      {cache_dump_tsp_dfx, 44, 4, 0, -1, "Fail to dump tsp_dfx."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " counters of " + std::to_string(c.width) + " + " +
                 std::to_string(c.extra));
    std::string t = counters(c.n, c.width, 1) + std::string(c.extra, '\x7f');
    std::string text = table_text(c.decoder, t);
    int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) - 1;
    EXPECT_EQ(text.substr(0, strlen(c.first) + 1), std::string(c.first) + "\n");
    EXPECT_EQ(c.lines < 0 ? -1 : lines, c.lines);
  }
  std::string io = table_text(cache_dump_io_count, counters(52, 8, 0xffffffffffffffffull - 51));
  EXPECT_NE(io.find("\nCACHE_GET_FROM_RAID: 18446744073709551615.\n"), std::string::npos);
  std::string tsp = table_text(cache_dump_tsp_dfx, counters(43, 4, 0xffffffffu - 42));
  EXPECT_NE(tsp.find("\nPreload rsp err cnt: 4294967295.\n"), std::string::npos);
}

TEST(CacheDump, FixedTablesAtTheirLengthLimits) {
  struct Case {
    dump_decoder_fn decoder;
    std::string table;
    std::string text;
  };
  std::string chunk = chunk_cnt(1, 2, 1);
  const Case cases[] = {
      {cache_dump_chunk_cnt, std::string(7, '\0'), "Fail to dump chunk_cnt, len 7.\n"},
      {cache_dump_chunk_cnt, chunk_cnt(3, 4, 0),
       "<<<<<<<cache chunk count len 8:\nused chunk cnt 3, max chunk cnt 4.\n"},
      // 31 bytes of a second row are not a row.
      {cache_dump_chunk_cnt, chunk + std::string(31, '\1'),
       "<<<<<<<cache chunk count len 71:\nused chunk cnt 1, max chunk cnt 2.\n"
       "rg id 0 flow ctrl info.\ndestage_len_ost 100.\ndestage_num_ost 101.\nbuffer_weight 102.\n"
       "dirty_weight 103.\nmax_buffer_weight_tmp 104.\ndirty_reduce_cnt 105.\nqueue_id 106.\n"
       "last_lun 107.\n"},
      {cache_dump_queue_info, "", "<<<<<<<cache queue info:\n"},
      {cache_dump_queue_info, queue_info(1) + "1234567",
       "<<<<<<<cache queue info:\nqueue id 0, head 16, tail 32.\n"},
      {cache_dump_dirty_check, std::string(131, '\1'), "Fail to dump dirty_check, len is 131.\n"},
      {cache_dump_dirty_check, dirty_check({{0, 1}}, 0xffffffffu),
       "<<<<<<<cache tsp dirty_check:\nThe lun 0 is dirty, check_result 1.\n"
       "The dirty lun num is 1.\nThe dirty chunk num is 4294967295.\n"},
      {cache_dump_plat_free_mem, std::string(59, '\1'), "Fail to dump plat_free_mem, len is 59.\n"},
      {cache_dump_head, "", "\ndump head len = 0x0\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(table_text(c.decoder, c.table), c.text);
  }
}

}  // namespace

// The cache and back-end modules through the dump reader: a dump.bin that
// holds full, short and lying modules gives the datadump text that each
// decoder prints on its own, under each module's title line.
#include <string>

#include "decode/dump_be.h"
#include "decode/dump_cache.h"
#include "tests/decode/dump_golden.h"
#include "tests/decode/dump_test_util.h"
#include "tests/support/dump_be_writer.h"
#include "tests/support/dump_cache_writer.h"

namespace {

class CacheBeDumpFile : public DumpDirTest {};

TEST_F(CacheBeDumpFile, ModulesDecodeThroughTheReader) {
  cache_writer::cache_module lying = cache_writer::full_module();
  lying.lengths[3] = 0xfffffff0u;
  const std::string modules[][2] = {
      {"2", cache_writer::module(cache_writer::full_module())},
      {"4", be_writer::full_module()},
      {"2", std::string(31, '\0')},
      {"2", cache_writer::module(lying)},
      {"4", be_writer::full_module(be_writer::TABLES_LEN)},
  };
  dumpw::DumpImage img;
  std::string expect = TIME_LINE;
  for (const auto &[id, data] : modules) {
    uint16_t mod_id = static_cast<uint16_t>(std::stoi(id));
    img.modules.push_back({mod_id, data});
    expect += mod_id == 2 ? "=============mod id(2),cache data dump\n" + dump_module_text(cache_parse_data_dump, data)
                          : "=============mod id(4),backend data dump\n" + dump_module_text(be_parse_data_dump, data);
  }
  DumpRun r = run(img.bytes());
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.std_out, listing());
  EXPECT_EQ(r.data, expect);
  expect_golden("datadump_cache_be.txt", body(r.data));
}

}  // namespace

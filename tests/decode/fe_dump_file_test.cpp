// The front-end module inside dump.bin, through the dump reader: its text in
// the datadump file is the module's golden text, and the reader goes on with
// the next module after a front-end module that its decoder refuses.
#include <string>

#include "tests/decode/dump_test_util.h"
#include "tests/decode/fe_dump_fixture.h"

namespace {

class FeDumpFileTest : public DumpDirTest {};

const char FE_TITLE[] = "=============mod id(1),frontend data dump\n";

TEST_F(FeDumpFileTest, FrontEndModulesThroughTheReader) {
  std::string full = fe_writer::full_module().bytes();
  fe_writer::FeModule bad_magic = fe_writer::full_module();
  bad_magic.magic = 0;
  dumpw::DumpImage d;
  d.modules = {{1, full},
               {1, full.substr(0, 103)},
               {1, bad_magic.bytes()},
               {1, "", 1, 0x100},  // flagged: no data follows its head
               {9, std::string("\x01\x02", 2)}};
  DumpRun r = run(d.bytes());
  ASSERT_EQ(r.result, 0);
  EXPECT_EQ(r.std_out, listing());
  std::string golden = read_file(std::string(CORVEX_SOURCE_DIR) + "/tests/decode/golden/fe_full.txt");
  ASSERT_FALSE(golden.empty());
  EXPECT_TRUE(r.data == TIME_LINE + std::string(FE_TITLE) + golden + FE_TITLE +
                            "parse_data_dump len[103] err\n" + FE_TITLE +
                            "FE_DUMP_HEAD id 0 len =0x68:\n\nfe_magic[0], dump head len = 0x68, "
                            "fe_dump tag[0x1122334455667788]\n[ERROR] tool version not match fw "
                            "version. Please use the matching tool!\n" +
                            "=============unknow mod_id(9)\n01 02 \n")
      << r.data.substr(0, 2000);
}

}  // namespace

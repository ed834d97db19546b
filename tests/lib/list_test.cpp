// Paged list fetch against the simulated drive list.
#include "lib/lib_list.h"
#include "tests/sim/sim_test_util.h"

namespace {

using simtest::command;
using simtest::SimHost;

// The drive list: 36 entries of 112 bytes per page from offset 64, at most 256.
constexpr ctrl_param kPdList = {36, 256, 112, 0, 0, 2, 0, 64, CMD_OBJ_CTRL};

lib_param pdlist_req() {
  lib_param req = {};
  req.opcode = LIB_OPCODE_READ;
  req.subopcode = ADM_CMD_SHOW_PDLIST;
  req.param_len = 8;
  return req;
}

uint16_t u16_at(const void *p, size_t off) {
  const auto *b = static_cast<const uint8_t *>(p) + off;
  return static_cast<uint16_t>(b[0] | b[1] << 8);
}

class PagedList : public SimHost {
 protected:
  // Fetches with desc; returns the result and leaves the pages' start indexes.
  int fetch(command &cmd, ctrl_param &desc, std::vector<unsigned> *starts = nullptr) {
    clear_journal();
    lib_param req = pdlist_req();
    int ret = cmd_get_paged_list(&cmd.noun, &req, &desc);
    for (const auto &e : journal()) {
      EXPECT_EQ(e.code, 0x502);
      EXPECT_EQ(e.u16(2), desc.need) << "count asked";
      if (starts != nullptr) starts->push_back(e.u16(0));
    }
    return ret;
  }
};

TEST_F(PagedList, FortyDrivesInTwoPages) {
  command cmd;
  ctrl_param desc = kPdList;
  std::vector<unsigned> starts;
  ASSERT_EQ(fetch(cmd, desc, &starts), 0);
  EXPECT_EQ(desc.had, 40u);
  EXPECT_EQ(starts, (std::vector<unsigned>{0, 36}));
  ASSERT_NE(cmd.noun.data, nullptr);
  const auto *items = static_cast<const uint8_t *>(cmd.noun.data);
  for (unsigned i = 0; i < 40; ++i) {
    const uint8_t *e = items + i * 112;
    EXPECT_EQ(u16_at(e, 0), 1) << "enclosure";
    EXPECT_EQ(u16_at(e, 2), i) << "slot";
    EXPECT_EQ(u16_at(e, 8), i) << "drive id";
  }
  // Interfaces and media are mixed: SAS, SATA, NVMe; HDD and SSD.
  EXPECT_EQ(items[4], 1);
  EXPECT_EQ(items[112 + 4], 8);
  EXPECT_EQ(items[224 + 4], 10);
  EXPECT_EQ(items[5], 0);
  EXPECT_EQ(items[112 + 5], 1);
  EXPECT_STREQ(reinterpret_cast<const char *>(items + 0x20), "HXS4000S12 SAS 4TB");
}

TEST_F(PagedList, EmptyExactAndOneMore) {
  struct {
    int drives;
    unsigned had;
    std::vector<unsigned> starts;
  } cases[] = {
      {0, 0, {0}},              // an empty list costs one request
      {36, 36, {0, 36}},        // exactly one page: one more request returns 0
      {37, 37, {0, 36}},
      {72, 72, {0, 36, 72}},
  };
  for (const auto &c : cases) {
    set_drives(0, c.drives);
    command cmd;
    ctrl_param desc = kPdList;
    std::vector<unsigned> starts;
    ASSERT_EQ(fetch(cmd, desc, &starts), 0) << c.drives;
    EXPECT_EQ(desc.had, c.had);
    EXPECT_EQ(starts, c.starts) << c.drives;
    EXPECT_NE(cmd.noun.data, nullptr);
  }
  // The second controller has no drives (a new run chooses it afresh).
  lib_reset_cur_dev();
  command c1;
  c1.cur(CLI_TYPE_CTRL) = 1;
  ctrl_param desc = kPdList;
  ASSERT_EQ(fetch(c1, desc), 0);
  EXPECT_EQ(desc.had, 0u);
  EXPECT_EQ(journal()[0].ctrl, 1);
}

TEST_F(PagedList, NeverMoreThanSupported) {
  set_drives(0, 300);
  command cmd;
  ctrl_param desc = kPdList;
  std::vector<unsigned> starts;
  ASSERT_EQ(fetch(cmd, desc, &starts), 0);
  EXPECT_EQ(desc.had, 256u);
  EXPECT_EQ(starts.size(), 8u);
  EXPECT_EQ(starts.back(), 252u);
  const auto *items = static_cast<const uint8_t *>(cmd.noun.data);
  EXPECT_EQ(u16_at(items, 255 * 112 + 2), 255);

  // A limit that is no multiple of the page: the surplus of the last page is dropped.
  command small;
  ctrl_param d2 = kPdList;
  d2.supported = 50;
  ASSERT_EQ(fetch(small, d2, &starts), 0);
  EXPECT_EQ(d2.had, 50u);
  EXPECT_EQ(u16_at(small.noun.data, 49 * 112 + 2), 49);
}

TEST_F(PagedList, BrokenPagesFailAndFreeTheArray) {
  set_drives(0, 80);
  // A page with more entries than asked.
  fault(0x502, "reply", 0, "over_need", true);
  command cmd;
  ctrl_param desc = kPdList;
  EXPECT_EQ(fetch(cmd, desc), -1);
  EXPECT_EQ(cmd.noun.data, nullptr);
  // One page too many fails the whole fetch, also after good pages.
  ASSERT_EQ(sim_clear_faults(root.c_str()), 0);
  command c2;
  ctrl_param d2 = kPdList;
  d2.need = 40;  // 40 entries of 112 bytes do not fit a page after offset 64
  fault(0x502, "reply", 0, "beyond_page");
  EXPECT_EQ(fetch(c2, d2), -1);
  EXPECT_EQ(c2.noun.data, nullptr);
  // A failing request ends the fetch with its code.
  ASSERT_EQ(sim_clear_faults(root.c_str()), 0);
  fault(0x502, "status", 0x2c5);
  command c3;
  ctrl_param d3 = kPdList;
  EXPECT_EQ(fetch(c3, d3), 0x2c5);
  EXPECT_EQ(c3.noun.data, nullptr);
}

TEST_F(PagedList, BadArgumentsAndFullDescriptor) {
  command cmd;
  lib_param req = pdlist_req();
  ctrl_param desc = kPdList;
  EXPECT_EQ(cmd_get_paged_list(nullptr, &req, &desc), -22);
  EXPECT_EQ(cmd_get_paged_list(&cmd.noun, nullptr, &desc), -22);
  EXPECT_EQ(cmd_get_paged_list(&cmd.noun, &req, nullptr), -22);
  ctrl_param zero_need = kPdList;
  zero_need.need = 0;
  EXPECT_EQ(cmd_get_paged_list(&cmd.noun, &req, &zero_need), -22);
  ctrl_param off = kPdList;
  off.start_offset = 23;
  EXPECT_EQ(cmd_get_paged_list(&cmd.noun, &req, &off), -22);
  // Nothing left to fetch: no request, an empty array.
  ctrl_param full = kPdList;
  full.had = full.supported;
  EXPECT_EQ(cmd_get_paged_list(&cmd.noun, &req, &full), 0);
  EXPECT_NE(cmd.noun.data, nullptr);
  EXPECT_TRUE(journal().empty());
}

}  // namespace

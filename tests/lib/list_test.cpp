// Paged list fetch against the simulated drive list.
#include <linux/bsg.h>
#include <scsi/sg.h>

#include "lib/lib_list.h"
#include "tests/support/sim_host.h"

namespace {

using support::command;
using support::SimHost;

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
  support::new_run();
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
  clear_faults();
  command c2;
  ctrl_param d2 = kPdList;
  d2.need = 40;  // 40 entries of 112 bytes do not fit a page after offset 64
  fault(0x502, "reply", 0, "beyond_page");
  EXPECT_EQ(fetch(c2, d2), -1);
  EXPECT_EQ(c2.noun.data, nullptr);
  // A failing request ends the fetch with its code.
  clear_faults();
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

// Replies of a controller that answers anything: a count drawn at random,
// possibly beyond the count asked or the page.
struct random_reply {
  uint32_t seed = 12345;
  uint32_t next() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  }
  uint32_t count_off = 0;
  uint32_t max_count = 0;
} g_rand;

int random_ioctl(int, unsigned long request, void *arg) {
  if (request != SG_IO) return -1;
  auto *h = static_cast<sg_io_v4 *>(arg);
  auto *page = reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(h->din_xferp));
  uint16_t m = static_cast<uint16_t>(g_rand.next() % (g_rand.max_count + 1));
  if (page != nullptr && g_rand.count_off + 2 <= h->din_xfer_len) memcpy(page + g_rand.count_off, &m, 2);
  for (uint32_t i = 0; page != nullptr && i < h->din_xfer_len; i += 97) page[i] ^= 0x5a;
  return 0;
}

TEST_F(PagedList, RandomRepliesNeverOverrunTheArray) {
  host_ops ops = {host_get()->root, random_ioctl};
  host_set(&ops);
  int ok = 0;
  for (int i = 0; i < 1500; ++i) {
    ctrl_param desc = {};
    desc.need = 1 + g_rand.next() % 80;
    desc.supported = g_rand.next() % 300;
    desc.item_size = 1 + g_rand.next() % 200;
    desc.start_offset = g_rand.next() % 23;
    desc.need_offset = g_rand.next() % 23;
    desc.returned_offset = g_rand.next() % 4100;
    desc.items_offset = g_rand.next() % 4200;
    desc.obj_type = CMD_OBJ_CTRL;
    g_rand.count_off = desc.returned_offset;
    g_rand.max_count = desc.need + 3;
    command cmd;
    lib_param req = pdlist_req();
    int ret = cmd_get_paged_list(&cmd.noun, &req, &desc);
    ASSERT_TRUE(ret == 0 || ret == -1) << ret;
    if (ret == 0) {
      ++ok;
      EXPECT_LE(desc.had, desc.supported);
      EXPECT_NE(cmd.noun.data, nullptr);
    } else {
      EXPECT_EQ(cmd.noun.data, nullptr);
    }
  }
  EXPECT_GT(ok, 100);
  host_set(nullptr);
}

}  // namespace

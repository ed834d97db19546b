// Every list the tool fetches page by page, end to end through
// corvexcli-sim: at each page boundary and past the most the list keeps,
// the pages asked (start index and count at their offsets), what is
// gathered, its count line, its last row and its JSON array; a list the
// controller reports longer than it may be fails.
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

using support::after_status;
using support::run_result;

class PagedLists;

struct page_case {
  int count;          // entries the controller holds
  unsigned gathered;  // entries shown
  int status;         // exit status
  size_t pages;       // requests sent
  const char *golden; // golden/<name>.txt (and .json) of the text, or nullptr
};

struct paged_list {
  const char *name;
  int64_t code;
  size_t start_at, count_at;  // parameter offsets of the start index and count
  unsigned per_page;
  const char *total;       // the count line up to its number
  int row_width;           // an entry begins with its index in this many columns; 0: no index
  bool one_per_line;       // each entry a line of its own (else two to a line)
  const char *json_array;  // dotted path of the JSON array; nullptr without a JSON function
  const char *json_count;  // dotted path of the JSON count, or nullptr
  bool json_golden;        // a case's golden names its JSON document too
  void (*prepare)(PagedLists &host, int count);
  std::vector<std::string> (*words)(int count);
  std::vector<page_case> cases;
};

class PagedLists : public support::SimHost, public ::testing::WithParamInterface<paged_list> {
 public:
  using SimHost::cli;
  using SimHost::set;
  using SimHost::set_drives;
  void fill(const std::string &what, int count) { sim("fill", {"0", what, std::to_string(count)}); }
  bool groups_made = false;
};

std::string entry_head(unsigned index, int width) {
  std::string s = std::to_string(index);
  return s + std::string(static_cast<size_t>(width) > s.size() ? width - s.size() : 0, ' ');
}

std::vector<std::string> controller_show(const char *noun) { return {"c0", "show", noun}; }

// Groups of fifty and eighty members: every fifth slot holds the same kind
// of drive, SAS disks from slot 100 (group 0), SATA disks from slot 4
// (group 1).
void member_groups(PagedLists &h, int) {
  if (h.groups_made) return;
  h.set_drives(0, 400);
  ASSERT_EQ(h.cli({"c0", "create", "vd", "raid0", support::drive_list(50, 100, 5), "size=1000", "name=fifty"}).status, 0);
  ASSERT_EQ(h.cli({"c0", "create", "vd", "raid0", support::drive_list(80, 4, 5), "size=1000", "name=eighty"}).status, 0);
  h.groups_made = true;
}

// clang-format off
const paged_list k_lists[] = {
    {"vdlist", 0x703, 0, 2, 63, "Total vd number is ", 5, true, "CommandData.VirtualDrives", nullptr, false,
     [](PagedLists &h, int n) { h.fill("vds", n); }, [](int) { return controller_show("vdlist"); },
     {{1, 1, 0, 1, nullptr}, {62, 62, 0, 1, nullptr}, {63, 63, 0, 2, nullptr}, {64, 64, 0, 2, "vdlist_64"},
      {126, 126, 0, 3, nullptr}, {127, 127, 0, 3, nullptr}, {512, 512, 0, 9, nullptr}, {600, 512, 0, 9, "vdlist_600"}}},
    {"rglist", 0x603, 0, 2, 63, "Total raid group number is ", 0, true, nullptr, nullptr, false,
     [](PagedLists &h, int n) { h.fill("rgs", n); }, [](int) { return controller_show("rglist"); },
     {{63, 63, 0, 2, nullptr}, {64, 64, 0, 2, nullptr}, {70, 64, 0, 2, "rglist_64"}}},
    {"fncfg", 0x515, 0, 2, 84, "Foreign Config number is ", 0, true, nullptr, nullptr, false,
     [](PagedLists &h, int n) { h.fill("fncfg", n); }, [](int) { return controller_show("fncfg"); },
     {{84, 84, 0, 2, nullptr}, {85, 85, 0, 2, nullptr}, {240, 240, 0, 3, nullptr}, {250, 240, 0, 3, nullptr}}},
    // At most 256 drives, whatever the controller has.
    {"pdlist", 0x502, 0, 2, 36, "Total pd number is ", 6, true, "CommandData.Drives", "CommandData.NumberOfDrives", false,
     [](PagedLists &h, int n) { h.set_drives(0, n); }, [](int) { return controller_show("pdlist"); },
     {{256, 256, 0, 8, nullptr}, {300, 256, 0, 8, nullptr}}},
    // 126 entries a page and 8192 in all; a controller that reports more
    // fails the command instead of showing a short list. Spread over two
    // drives: the controller form lists them all.
    {"bst", 0x516, 20, 22, 126, "Total drivebst number is ", 7, false, nullptr, nullptr, false,
     [](PagedLists &h, int n) {
       h.set("controllers.0.drives.0.bst_count", std::to_string(n / 2));
       h.set("controllers.0.drives.5.bst_count", std::to_string(n - n / 2));
     },
     [](int) { return controller_show("bst"); },
     {{125, 125, 0, 1, nullptr}, {126, 126, 0, 2, nullptr}, {127, 127, 0, 2, nullptr}, {252, 252, 0, 3, nullptr},
      {8190, 8190, 0, 66, nullptr}, {8192, 8192, 0, 66, nullptr}, {8193, 0, 255, 66, nullptr},
      {9000, 0, 255, 66, nullptr}}},
    // Fifty members fill the first page exactly: a second page is asked and
    // comes back empty. Eighty take a full page and thirty.
    {"pdarray", 0x607, 4, 6, 50, nullptr, 0, true, "CommandData.MemberDrives", nullptr, true, member_groups,
     [](int n) { return std::vector<std::string>{n == 50 ? "c0:vd0" : "c0:rg1", "show", "pdarray"}; },
     {{50, 50, 0, 2, "pdarray_50"}, {80, 80, 0, 2, "pdarray_80"}}},
};
// clang-format on

void PrintTo(const paged_list &list, std::ostream *os) { *os << list.name; }

TEST_P(PagedLists, PagesGatheredAndShown) {
  const paged_list &list = GetParam();
  for (const page_case &c : list.cases) {
    SCOPED_TRACE(std::string(list.name) + " of " + std::to_string(c.count));
    list.prepare(*this, c.count);
    clear_journal();
    const std::vector<std::string> words = list.words(c.count);
    run_result r = cli_quiet(words);
    EXPECT_EQ(r.status, c.status) << r.out;
    std::vector<support::entry> sent = requests(list.code);
    ASSERT_EQ(sent.size(), c.pages);
    for (size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i].u16(list.start_at), list.per_page * i);
      EXPECT_EQ(sent[i].u16(list.count_at), list.per_page);
    }
    if (c.status != 0) {
      EXPECT_NE(r.out.find("Status Code = -1 "), std::string::npos) << r.out;
      EXPECT_EQ(after_status(r.out), "");
      continue;
    }
    if (list.total != nullptr) {
      EXPECT_NE(r.out.find(list.total + std::to_string(c.gathered) + "\n"), std::string::npos) << r.out;
    }
    if (list.row_width > 0) {
      const std::string at = list.one_per_line ? "\n" : "";
      EXPECT_NE(r.out.find(at + entry_head(c.gathered - 1, list.row_width)), std::string::npos) << "last entry shown";
      if (list.one_per_line) {
        EXPECT_EQ(r.out.find(at + entry_head(c.gathered, list.row_width)), std::string::npos) << "none past it";
      }
    }
    if (c.golden != nullptr) support::expect_golden(std::string(c.golden) + ".txt", r.out);
    if (list.json_array == nullptr) continue;
    std::vector<std::string> json_words = words;
    json_words.push_back("j");
    if (c.golden != nullptr && list.json_golden) {
      json_object *doc = json_golden(json_words, std::string(c.golden) + ".json");
      ASSERT_NE(doc, nullptr);
      json_object_put(doc);
    }
    support::json_doc doc(cli_quiet(json_words).out);
    EXPECT_EQ(json_object_array_length(doc.at(list.json_array)), c.gathered);
    if (list.json_count != nullptr) {
      EXPECT_EQ(json_object_get_int64(doc.at(list.json_count)), static_cast<int64_t>(c.gathered));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, PagedLists, ::testing::ValuesIn(k_lists),
                         [](const ::testing::TestParamInfo<paged_list> &c) { return std::string(c.param.name); });

}  // namespace

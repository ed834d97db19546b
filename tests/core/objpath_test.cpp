// Object paths and id lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_objpath.h"

namespace {

// Fixture that wires a fresh root to one node per type, each node pointing back at the root and
// carrying its type id and short name, so a parse can fill ids on any of them.
struct PathFixture : ::testing::Test {
  cli_type_node nodes[CLI_TYPE_NUM] = {};
  cli_root root{};
  // Each node is zeroed before it is wired, so calling SetUp again between cases clears the
  // cur_id, ids and id_num left by an earlier parse.
  void SetUp() override {
    const char *names[CLI_TYPE_NUM] = {"c", "sc", "vd", "rg", "e", "s", "sys"};
    for (uint32_t i = 0; i < CLI_TYPE_NUM; i++) {
      nodes[i] = cli_type_node{};
      nodes[i].root = &root;
      nodes[i].type_id = i;
      nodes[i].name = names[i];
      root.types[i] = &nodes[i];
    }
  }
  // Copies the first id_num entries of type t's ids, the list the last parse stored for that type.
  std::vector<uint16_t> ids(uint32_t t) const {
    return std::vector<uint16_t>(nodes[t].ids, nodes[t].ids + nodes[t].id_num);
  }
};

// Inclusive range a..b: range(0, 254) yields 255 ids, which is the longest list the cases accept,
// since "c0:vd0-255" with 256 ids is refused.
std::vector<uint16_t> range(uint32_t a, uint32_t b) {
  std::vector<uint16_t> v;
  for (uint32_t i = a; i <= b; i++) v.push_back(static_cast<uint16_t>(i));
  return v;
}

}  // namespace

TEST_F(PathFixture, ShapesAndIds) {
  struct Case {
    const char *word;
    int type;
    uint16_t ctrl;
    std::vector<uint16_t> ids;  // of the last element
  } cases[] = {
      {"c0", CLI_TYPE_CTRL, 0, {}},
      {"c255", CLI_TYPE_CTRL, 255, {}},
      {"c007", CLI_TYPE_CTRL, 7, {}},
      {"c0:sc", CLI_TYPE_SCAP, 0, {}},
      {"c1:sc0", CLI_TYPE_SCAP, 1, {}},
      {"c0:vd3", CLI_TYPE_VD, 0, {3}},
      {"c2:rg65535", CLI_TYPE_RG, 2, {65535}},
      {"c0:e1", CLI_TYPE_ENCL, 0, {1}},
      {"c0:e1:s2", CLI_TYPE_SLOT, 0, {2}},
      {"c0:vd1,3,5-7", CLI_TYPE_VD, 0, {1, 3, 5, 6, 7}},
      {"c0:vd1,1", CLI_TYPE_VD, 0, {1, 1}},
      {"c0:vd0-254", CLI_TYPE_VD, 0, range(0, 254)},
      {"c0:vd65530-65535", CLI_TYPE_VD, 0, range(65530, 65535)},
      {"c0:e1:s0-3,9", CLI_TYPE_SLOT, 0, {0, 1, 2, 3, 9}},
  };
  // An empty ids vector means the case checks no list. When exactly one id is expected, the parse
  // must also store it as that type's cur_id. The controller id always lands in cur_id and never
  // in a list.
  for (const auto &c : cases) {
    SetUp();
    ASSERT_EQ(objpath_parse(&root, c.word), c.type) << c.word;
    EXPECT_EQ(nodes[CLI_TYPE_CTRL].cur_id, c.ctrl) << c.word;
    EXPECT_EQ(nodes[CLI_TYPE_CTRL].id_num, 0) << c.word;
    if (!c.ids.empty()) {
      EXPECT_EQ(ids(static_cast<uint32_t>(c.type)), c.ids) << c.word;
    }
    if (c.ids.size() == 1) {
      EXPECT_EQ(nodes[c.type].cur_id, c.ids[0]) << c.word;
    }
  }
  // A middle element of a path, such as the enclosure in c0:e1:s2, keeps its single id in cur_id
  // and gets no list.
  SetUp();
  ASSERT_EQ(objpath_parse(&root, "c0:e1:s2"), CLI_TYPE_SLOT);
  EXPECT_EQ(nodes[CLI_TYPE_ENCL].cur_id, 1);
  EXPECT_EQ(nodes[CLI_TYPE_ENCL].id_num, 0);
  SetUp();
  // An scap element with a number stores it in cur_id, while a bare "sc" (as in c0:sc) is accepted
  // with no id at all.
  ASSERT_EQ(objpath_parse(&root, "c1:sc5"), CLI_TYPE_SCAP);
  EXPECT_EQ(nodes[CLI_TYPE_SCAP].cur_id, 5);
}

// A refused word must return CLI_TYPE_NONE and store nothing. The VD cur_id of 42, set before each
// parse, and an id_num of zero show that.
TEST_F(PathFixture, NotPaths) {
  // 0-200 gives 201 ids and 201-255 adds 55 more, so 256 ids in total. The limit applies to the
  // whole list, not to each range alone.
  std::string over_255 = "c0:vd0-200,201-255";  // 256 ids in all
  std::string many_tokens = "c0:vd";
  // 256 single ids 0..255 cross the same limit by count alone, with no range involved.
  for (int i = 0; i < 256; i++) many_tokens += (i ? "," : "") + std::to_string(i);
  const std::string words[] = {
      "c256", "c", "c-1", "c 0", "c+1", "vd0", "c0:s1", "c0:e1,2:s2", "c0:vd5-5", "c0:vd7-5",
      "c0:vd1,,2", "c0:vd1,", "c0:vd,1", "c0:vd1-2-3", "c0:vd-1", "c0:vd1-", "c0:vd0-255",
      over_255, many_tokens, "c0:vd65536", "c0:vd1-65536", "c0:vd", "c0:vdx", "c0:rg1:e1",
      "c0:e1:s2:s3", "c0:sc:vd1", "c0:sc65536", "c0::vd1", ":c0", "c0:", "c4294967296",
      "c18446744073709551616", "c0:vd4294967297", "c0:vd123456789012,1", "show", "help", "",
      "x0", "c0:x1", "c0:c1", "c0:e1:e2",
  };
  for (const auto &w : words) {
    SetUp();
    nodes[CLI_TYPE_VD].cur_id = 42;
    EXPECT_EQ(objpath_parse(&root, w.c_str()), CLI_TYPE_NONE) << w;
    EXPECT_EQ(nodes[CLI_TYPE_VD].cur_id, 42) << "refused path stored ids: " << w;
    EXPECT_EQ(nodes[CLI_TYPE_VD].id_num, 0) << w;
  }
  // A null word and a null root are both refused.
  EXPECT_EQ(objpath_parse(&root, nullptr), CLI_TYPE_NONE);
  EXPECT_EQ(objpath_parse(nullptr, "c0"), CLI_TYPE_NONE);
}

// Six parses of the same word must still leave 201 ids, so each parse replaces the list instead of
// appending to it.
TEST_F(PathFixture, RepeatedParseKeepsOneList) {
  // The dispatcher offers the word to each path type in turn.
  for (int i = 0; i < 6; i++) ASSERT_EQ(objpath_parse(&root, "c0:vd0-200"), CLI_TYPE_VD);
  EXPECT_EQ(nodes[CLI_TYPE_VD].id_num, 201);
}

TEST_F(PathFixture, SysAcceptsAnyWord) {
  // The sys parser takes any word, even an empty one, and always answers CLI_TYPE_SYS.
  for (const char *w : {"show", "help", "c0", "", "--help"}) EXPECT_EQ(objpath_parse_sys(&root, w), CLI_TYPE_SYS);
}

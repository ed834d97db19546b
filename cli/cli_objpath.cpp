// Object paths and the id lists of their last element.
#include "cli/cli_objpath.h"

#include <stdio.h>
#include <string.h>

#include <memory>

#include "base/diag.h"
#include "cli/cli_util.h"
#include "vellumc/vellumc.h"

namespace {

// Element names in the order they are tried ("sc" before "s").
const struct {
  const char *name;
  uint32_t type;
} k_elem_names[] = {{"c", CLI_TYPE_CTRL}, {"sc", CLI_TYPE_SCAP}, {"vd", CLI_TYPE_VD},
                    {"rg", CLI_TYPE_RG},  {"e", CLI_TYPE_ENCL},  {"s", CLI_TYPE_SLOT}};

// The allowed type sequences; the last element's type is the answer.
const struct {
  // Number of entries of types in use.
  uint32_t n;
  uint32_t types[3];
} k_shapes[] = {{1, {CLI_TYPE_CTRL}},
                {2, {CLI_TYPE_CTRL, CLI_TYPE_SCAP}},
                {2, {CLI_TYPE_CTRL, CLI_TYPE_VD}},
                {2, {CLI_TYPE_CTRL, CLI_TYPE_RG}},
                {2, {CLI_TYPE_CTRL, CLI_TYPE_ENCL}},
                {3, {CLI_TYPE_CTRL, CLI_TYPE_ENCL, CLI_TYPE_SLOT}}};

// A list has at most CLI_MAX_IDS comma tokens.
constexpr int k_list_tokens = CLI_MAX_IDS;
constexpr int k_token_width = 12;  // at most 11 characters

// What the parse found; written into the type nodes only when all is valid.
struct parsed_elem {
  // Type found from the element's name prefix.
  uint32_t type;
  // The element's single id, valid only when has_id is set.
  uint16_t cur_id;
  bool has_id;
  // Filled only for the last element: its listed ids, or its one id.
  uint16_t ids[CLI_MAX_IDS];
  uint16_t id_num;
};

// Digits only, at least one, at most max; an over-long text is refused,
// never wrapped.
bool read_id(const char *text, uint32_t max, uint16_t *out) {
  // util_is_decimal answers 0 for all digits. The value is checked after every digit, so "70000"
  // against 65535 fails at its fifth digit instead of wrapping.
  size_t len = strlen(text);
  if (len == 0 || util_is_decimal(text, static_cast<uint32_t>(len)) != 0) return false;
  uint32_t v = 0;
  for (size_t i = 0; i < len; i++) {
    v = v * 10 + static_cast<uint32_t>(text[i] - '0');
    if (v > max) return false;
  }
  *out = static_cast<uint16_t>(v);
  return true;
}

bool append_id(parsed_elem *e, uint32_t id) {
  // Refuses the id that would go past CLI_MAX_IDS.
  if (e->id_num >= CLI_MAX_IDS) return false;
  e->ids[e->id_num++] = static_cast<uint16_t>(id);
  return true;
}

// Each comma token is a plain id or a range a-b with a below b: "1,3,5-7" gives 1, 3, 5, 6, 7.
bool read_id_list(const char *text, parsed_elem *e) {
  auto tokens = std::make_unique<char[]>(static_cast<size_t>(k_list_tokens) * k_token_width);
  int n = util_split_str(text, ",", tokens.get(), k_list_tokens, k_token_width);
  if (n <= 0) return false;
  for (int i = 0; i < n; i++) {
    const char *tok = tokens.get() + static_cast<size_t>(i) * k_token_width;
    uint16_t a = 0;
    if (read_id(tok, OBJPATH_ID_MAX, &a)) {
      if (!append_id(e, a)) return false;
      continue;
    }
    // A token that is not a plain id must be exactly two numbers joined by a dash.
    char ends[2][k_token_width];
    uint16_t b = 0;
    if (util_split_str(tok, "-", &ends[0][0], 2, k_token_width) != 2 ||
        !read_id(ends[0], OBJPATH_ID_MAX, &a) || !read_id(ends[1], OBJPATH_ID_MAX, &b) || a >= b ||
        b - a + 1 > CLI_MAX_IDS)
      return false;
    // A single range is capped above, and the total of all tokens is capped by append_id.
    for (uint32_t id = a; id <= b; id++)
      if (!append_id(e, id)) return false;
  }
  return true;
}

// Prefixes are tried in table order, so "sc2" is matched as "sc" before "s" is tried. name_len is
// set only on a match.
uint32_t elem_type(const char *elem, size_t *name_len) {
  for (const auto &n : k_elem_names) {
    size_t len = strlen(n.name);
    if (strncmp(elem, n.name, len) == 0) {
      *name_len = len;
      return n.type;
    }
  }
  return CLI_TYPE_NONE;
}

// A path is allowed only when both its length and its type sequence equal one table row.
bool shape_allowed(const parsed_elem *elems, int n) {
  for (const auto &s : k_shapes) {
    if (s.n != static_cast<uint32_t>(n)) continue;
    bool same = true;
    for (int i = 0; i < n; i++) same = same && elems[i].type == s.types[i];
    if (same) return true;
  }
  return false;
}

// A controller needs an id up to 255, and "sc" may stand bare. The other types take one id, except
// when they come last and their text is not all digits: then it is read as an id list. A single id
// in the last element also goes into ids, giving id_num 1.
bool parse_elem(const char *elem, bool last, parsed_elem *e) {
  size_t name_len = 0;
  e->type = elem_type(elem, &name_len);
  const char *num = elem + name_len;
  switch (e->type) {
    case CLI_TYPE_CTRL:
      e->has_id = read_id(num, OBJPATH_CTRL_MAX, &e->cur_id);
      return e->has_id;
    case CLI_TYPE_SCAP:
      // A bare "sc" leaves has_id false, so the write pass below leaves that node's cur_id as it
      // was.
      if (*num == '\0') return true;
      e->has_id = read_id(num, OBJPATH_ID_MAX, &e->cur_id);
      return e->has_id;
    case CLI_TYPE_VD:
    case CLI_TYPE_RG:
    case CLI_TYPE_ENCL:
    case CLI_TYPE_SLOT: {
      size_t len = strlen(num);
      if (!last || (len > 0 && util_is_decimal(num, static_cast<uint32_t>(len)) == 0)) {
        e->has_id = read_id(num, OBJPATH_ID_MAX, &e->cur_id);
        if (e->has_id && last) append_id(e, e->cur_id);
        return e->has_id;
      }
      return read_id_list(num, e);
    }
    default:
      return false;
  }
}

}  // namespace

// The path is handled in passes: element types, then shape, then numbers, then the presence of
// every type node, and only then the writes. For example, "c0:e2:s3-5" has the types c, e, s,
// which is an allowed shape; c gets cur_id 0, e gets cur_id 2, and s gets ids 3, 4, 5 with cur_id
// 3. The answer is CLI_TYPE_SLOT.
int objpath_parse(cli_root *root, const char *word) {
  if (root == nullptr || word == nullptr || word[0] == '\0') return CLI_TYPE_NONE;
  // Each slot is as wide as the whole word, so any single element fits in one.
  size_t width = strnlen(word, VELLUMC_MAX_BYTES) + 1;
  auto slots = std::make_unique<char[]>(width * OBJPATH_MAX_ELEMS);
  int n = util_split_str(word, ":", slots.get(), OBJPATH_MAX_ELEMS, static_cast<int>(width));
  if (n <= 0) {
    diag(0, "input str format error\n");
    return CLI_TYPE_NONE;
  }
  auto elems = std::make_unique<parsed_elem[]>(OBJPATH_MAX_ELEMS);
  for (int i = 0; i < n; i++) {
    size_t name_len = 0;
    // Types are read first so that the shape is refused before any number is parsed.
    elems[i].type = elem_type(slots.get() + static_cast<size_t>(i) * width, &name_len);
    if (elems[i].type == CLI_TYPE_NONE) return CLI_TYPE_NONE;
  }
  if (!shape_allowed(elems.get(), n)) return CLI_TYPE_NONE;
  for (int i = 0; i < n; i++)
    if (!parse_elem(slots.get() + static_cast<size_t>(i) * width, i == n - 1, &elems[i]))
      return CLI_TYPE_NONE;
  // All checks end here, before the first node is written.
  for (int i = 0; i < n; i++)
    if (root->types[elems[i].type] == nullptr) return CLI_TYPE_NONE;
  for (int i = 0; i < n; i++) {
    const parsed_elem &e = elems[i];
    cli_type_node *node = root->types[e.type];
    // When a list was read, cur_id becomes its first id.
    if (e.has_id || e.id_num > 0) node->cur_id = e.id_num > 0 ? e.ids[0] : e.cur_id;
    // make_unique value-initializes the elements, so non-last elements set id_num 0 and clear a
    // list left from before.
    node->id_num = static_cast<uint8_t>(e.id_num);
    if (e.id_num > 0 && memcpy_s(node->ids, sizeof node->ids, e.ids, e.id_num * sizeof e.ids[0]) != 0)
      return CLI_TYPE_NONE;
  }
  return static_cast<int>(elems[n - 1].type);
}

// Ignores both arguments.
int objpath_parse_sys(cli_root *root, const char *word) {
  (void)root;
  (void)word;
  return CLI_TYPE_SYS;
}

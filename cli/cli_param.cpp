// Parameter rows: attaching, matching, defaults, store functions and the
// value parsers of custom rows.
#include "cli/cli_param.h"

#include <ctype.h>
#include <float.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <type_traits>

#include "base/diag.h"
#include "cli/cli_out.h"
#include "cli/cli_util.h"
#include "vellumc/vellumc.h"

namespace {

// The channel words: "pf0" stores 0 and "pf1" stores 1.
const param_attr k_channel_attr[] = {{"pf0", 0}, {"pf1", 1}};

// The channel row stores through offsetof(cli_root, channel), which needs a standard-layout type.
static_assert(std::is_standard_layout_v<cli_root>, "channel is addressed by offset");

// Reads up to len decimal digits into *v, saturating at UINT64_MAX so that
// an over-long text can never wrap to a small value.
uint64_t read_decimal(const char *text, size_t len) {
  // The caller must pass digits only. The check keeps v*10+d within range: once it would exceed
  // UINT64_MAX, the answer is UINT64_MAX.
  uint64_t v = 0;
  for (size_t i = 0; i < len; i++) {
    uint64_t d = static_cast<uint64_t>(text[i] - '0');
    if (v > (UINT64_MAX - d) / 10) return UINT64_MAX;
    v = v * 10 + d;
  }
  return v;
}

// size is unused and the offset is not checked against the block here; rows_valid checks where
// rows lie when the commands are registered.
uint8_t *field(const cli_param *row, void *block, size_t size) {
  if (row == nullptr || block == nullptr || row->offset < 0) return nullptr;
  (void)size;
  return static_cast<uint8_t *>(block) + row->offset;
}

template <typename T>
int store_value(const cli_param *row, void *block, T v) {
  uint8_t *dst = field(row, block, sizeof(T));
  if (dst == nullptr) return -22;
  // A failed copy answers CLI_ERR_OS.
  return memcpy_s(dst, sizeof(T), &v, sizeof(T)) == 0 ? 0 : CLI_ERR_OS;
}

// Bounds apply only to a value the user gave, and only when min differs from max. With min 1 and
// max 60, a given 61 is refused, while a defaulted value is never checked.
bool out_of_bounds(const cli_param *row, int64_t v) {
  return row->given == 1 && row->min != row->max && (v < row->min || v > row->max);
}

// Decimal kinds share one path; limit is the kind's own maximum.
template <typename T>
int store_decimal(cli_param *row, void *block, uint64_t limit) {
  // The value is checked in order: the parse, then the type's limit, then the row's bounds. For a
  // u8 row, "300" passes the parse and is refused at the limit 255.
  if (row == nullptr || block == nullptr) return -22;
  if (row->value == nullptr) return -14;
  int64_t v = param_parse_i64(row->value);
  // A negative result is an error code from the parse and is passed on unchanged.
  if (v < 0) return static_cast<int>(v);
  if (static_cast<uint64_t>(v) > limit) return CLI_ERR_OUT_OF_RANGE;
  if (out_of_bounds(row, v)) return CLI_ERR_OUT_OF_RANGE;
  return store_value<T>(row, block, static_cast<T>(v));
}

template <typename T>
int store_enum(cli_param *row, void *block) {
  if (row == nullptr || block == nullptr) return -22;
  int64_t v = param_lookup_attr(row);
  // Any lookup failure, including a missing table, answers CLI_ERR_PARAM_MISMATCH.
  if (v < 0) return CLI_ERR_PARAM_MISMATCH;
  return store_value<T>(row, block, static_cast<T>(v));
}

// An unknown kind gives NULL, which param_attach_table refuses unless the row is custom.
param_parse_fn store_fn_of(uint32_t kind) {
  switch (kind) {
    case PARAM_OP_STRING: return param_store_str;
    case PARAM_OP_INT64: return param_store_i64;
    case PARAM_OP_UINT32: return param_store_u32;
    case PARAM_OP_UINT8: return param_store_u8;
    case PARAM_OP_UINT16: return param_store_u16;
    case PARAM_OP_HEX64: return param_store_hex_u64;
    case PARAM_OP_ENUM32: return param_store_enum_u32;
    case PARAM_OP_ENUM8: return param_store_enum_u8;
    case PARAM_OP_ENUM16: return param_store_enum_u16;
    default: return nullptr;
  }
}

bool is_named(const cli_param *row, const char *name) {
  return row->name != nullptr && strcmp(row->name, name) == 0;
}

// "raid" followed by a number as "%d" reads one: blanks, a sign, a digit.
bool reads_as_raid(const char *word) {
  // Only the first four characters are compared: "raid5" and "raid -1" qualify, "raidx" does not.
  if (strncmp(word, PARAM_RAID_NAME, 4) != 0) return false;
  const char *p = word + 4;
  while (isspace(static_cast<unsigned char>(*p))) p++;
  if (*p == '+' || *p == '-') p++;
  return *p >= '0' && *p <= '9';
}

// The user's text wins over the default; both may be NULL.
const char *text_of(const cli_param *row) {
  return row->value != nullptr ? row->value : row->default_value;
}

// Tokens of the drive lists: at most 80 of at most 11 characters.
constexpr int k_list_max = 80;
constexpr int k_token_width = 12;

// A missing value takes the default and keeps it in the row. A value of size characters or more is
// refused, which leaves room for a terminator. An empty value copies nothing and answers 0.
template <typename Node>
int copy_value(Node *node, const char *name, char *dest, size_t size) {
  if (node == nullptr || name == nullptr || dest == nullptr || size == 0) return CLI_ERR_OS;
  cli_param *row = param_find(name, node->params, node->param_num);
  if (row == nullptr) return CLI_ERR_OS;
  if (row->value == nullptr) {
    if (row->default_value == nullptr) return CLI_ERR_PARAM_MISSING;
    row->value = const_cast<char *>(row->default_value);
  }
  size_t len = strnlen(row->value, size);
  if (len >= size) {
    diag(0, "The string length [%zu] exceed upper limits [%zu]!\n", strlen(row->value), size);
    return CLI_ERR_TOO_LONG;
  }
  if (len == 0) return 0;
  return memcpy_s(dest, size, row->value, len) == 0 ? 0 : CLI_ERR_OS;
}

}  // namespace

// The channel row: its text is looked up in the pf0/pf1 table and stored as an 8-bit value at
// cli_root's channel, with "pf0" as the default.
cli_param cli_public_param = {
    "channel", nullptr, "pf0", 0, 1, static_cast<int32_t>(offsetof(cli_root, channel)), 0, 0,
    nullptr, k_channel_attr, 2, param_store_enum_u8, PARAM_OP_ENUM8};

// Every kind is checked before anything is linked, so a bad table links no row. Custom rows keep
// their own parse; the others get the store function of their kind. The list holds at most 255
// rows.
int param_attach_table(uint8_t *count, cli_param **head, cli_param *table, uint32_t n) {
  if (n > 0 && table == nullptr) return -12;
  if (count == nullptr || head == nullptr) return -22;
  if (n == 0) return 0;
  if (static_cast<uint32_t>(*count) + n > 255) return -22;
  for (uint32_t i = 0; i < n; i++)
    if (table[i].op_type != PARAM_OP_CUSTOM && store_fn_of(table[i].op_type) == nullptr) return -3;
  cli_param **tail = head;
  while (*tail != nullptr) {
    // A table is linked into one list only; a second link would make a cycle.
    if (*tail >= table && *tail < table + n) return -22;
    tail = &(*tail)->next;
  }
  for (uint32_t i = 0; i < n; i++) {
    cli_param *row = &table[i];
    if (row->op_type != PARAM_OP_CUSTOM) row->parse = store_fn_of(row->op_type);
    row->next = nullptr;
    *tail = row;
    tail = &row->next;
    (*count)++;
  }
  return 0;
}

// Each row takes the first untaken word that fits it, and it takes only one word. A row without a
// name is skipped. A row without a word or a default fails the match, and so does a word no row
// took. For the rows size and name, "name=a size=3" matches; adding "foo" gives 2 matched of 3 and
// CLI_ERR_UNSUPPORTED.
int param_match_args(cli_param *rows, uint32_t row_num, int word_num, char **words) {
  if (rows == nullptr) return CLI_ERR_UNSUPPORTED;
  if (word_num < 0 || (word_num > 0 && words == nullptr)) return CLI_ERR_UNSUPPORTED;
  constexpr int k_max_words = 4096;
  if (word_num > k_max_words) return CLI_ERR_UNSUPPORTED;
  // Marks the words already taken, so no word fills two rows.
  bool taken[k_max_words] = {};
  int matched = 0;
  uint32_t i = 0;
  for (cli_param *row = rows; row != nullptr && i < row_num; row = row->next, i++) {
    if (row->name == nullptr) continue;
    // Hidden rows tell a shared handler its caller; the user cannot set them.
    bool hidden = is_named(row, PARAM_IMPLICIT_NAME);
    bool noprompt = is_named(row, PARAM_NOPROMPT_NAME);
    size_t nlen = strlen(row->name);
    for (int w = 0; w < word_num; w++) {
      char *word = words[w];
      if (taken[w] || word == nullptr) continue;
      if (is_named(row, PARAM_RAID_NAME) && reads_as_raid(word)) {
        // The raid row gets the text after the four letters: "raid5" gives "5".
        row->value = word + 4;
      } else if (noprompt && strcmp(word, PARAM_NOPROMPT_NAME) == 0) {
        // The word alone sets this row; its parse is cleared, so no store function stays attached
        // to it.
        row->parse = nullptr;
      } else if (is_named(row, PARAM_DEFAULT_NAME) && strcmp(word, PARAM_DEFAULT_NAME) == 0) {
        // given, value left absent: the default is stored later
      } else {
        // Every row examines the length, also those that take no name=value.
        size_t len = strnlen(word, PARAM_MAX_WORD + 1);
        // An over-long word fails the whole match at the first row that reaches it, even if
        // another row would take it.
        if (len > PARAM_MAX_WORD) return CLI_ERR_TOO_LONG;
        // The question text and the hidden values are not the user's to set.
        if (hidden || noprompt) continue;
        // The word must be the name, '=', and at least one more character: "size=" is not taken.
        if (len <= nlen + 1 || strncmp(word, row->name, nlen) != 0 || word[nlen] != '=') continue;
        row->value = word + nlen + 1;
      }
      row->given = 1;
      taken[w] = true;
      matched++;
      break;
    }
    if (row->given != 1 && row->default_value == nullptr) {
      diag(0, "Forget input param %s=xx !\n", row->name);
      return CLI_ERR_PARAM_MISSING;
    }
  }
  if (matched != word_num) {
    diag(0, "Num of param error, %d valid, but user entered %d.\n", matched, word_num);
    return CLI_ERR_UNSUPPORTED;
  }
  return 0;
}

// A value the user gave is kept. Without a value or a default, the answer is -14.
int param_apply_default(cli_param *row) {
  if (row == nullptr) return -14;
  if (row->value != nullptr) return 0;
  if (row->default_value == nullptr) {
    diag(0, "please input %s value\n", row->name != nullptr ? row->name : "");
    return -14;
  }
  row->value = const_cast<char *>(row->default_value);
  return 0;
}

// Only the first row_num rows are searched; the first row with the name wins.
cli_param *param_find(const char *name, cli_param *rows, uint32_t row_num) {
  if (name == nullptr) return nullptr;
  uint32_t i = 0;
  for (cli_param *row = rows; row != nullptr && i < row_num; row = row->next, i++)
    if (row->name != nullptr && strcmp(row->name, name) == 0) return row;
  return nullptr;
}

// Only the user's text is lower-cased, so the table's names must be lower case. Both strings must
// end together: "PF1" gives 1, but "pf" or "pf10" matches no entry.
int64_t param_lookup_attr(const cli_param *row) {
  if (row == nullptr || row->attr == nullptr || row->value == nullptr) {
    diag(0, "attr table is NULL!\n");
    return -12;
  }
  for (uint32_t i = 0; i < row->attr_num; i++) {
    const char *a = row->attr[i].name;
    if (a == nullptr) continue;
    size_t k = 0;
    while (a[k] != '\0' && tolower(static_cast<unsigned char>(row->value[k])) == a[k]) k++;
    if (a[k] == '\0' && row->value[k] == '\0') return row->attr[i].value;
  }
  diag(1, "User input param : %s value : %s doesn't supported or matched\n",
       row->name != nullptr ? row->name : "", row->value);
  return CLI_ERR_PARAM_MISMATCH;
}

// width is the field's length. A value of exactly width characters is stored without a terminator;
// an empty value stores nothing.
int param_store_str(cli_param *row, void *block) {
  if (row == nullptr || block == nullptr || row->width < 0) return -22;
  if (row->value == nullptr) return -14;
  size_t len = strnlen(row->value, static_cast<size_t>(row->width) + 1);
  if (len > static_cast<size_t>(row->width)) {
    diag(0, "copy value to cmd param memory fail! ret [%d], support len %d\n",
         VELLUMC_ERANGE_CLEARED, row->width);
    return CLI_ERR_PARAM_MISMATCH;
  }
  if (len == 0) return 0;
  uint8_t *dst = field(row, block, len);
  if (dst == nullptr) return -22;
  return memcpy_s(dst, static_cast<size_t>(row->width), row->value, len) == 0 ? 0 : CLI_ERR_PARAM_MISMATCH;
}

// Each width passes its own maximum; the row's bounds are checked after it.
int param_store_i64(cli_param *row, void *block) {
  return store_decimal<int64_t>(row, block, INT64_MAX);
}
int param_store_u32(cli_param *row, void *block) {
  return store_decimal<uint32_t>(row, block, UINT32_MAX);
}
int param_store_u8(cli_param *row, void *block) { return store_decimal<uint8_t>(row, block, UINT8_MAX); }
int param_store_u16(cli_param *row, void *block) {
  return store_decimal<uint16_t>(row, block, UINT16_MAX);
}

// util_check_hex_str must accept the text; parsing then starts after its first two characters.
int param_store_hex_u64(cli_param *row, void *block) {
  if (row == nullptr || block == nullptr) return -22;
  if (row->value == nullptr) return -14;
  size_t len = strnlen(row->value, PARAM_MAX_WORD + 1);
  if (len > PARAM_MAX_WORD) return CLI_ERR_TOO_LONG;
  int r = util_check_hex_str(row->value, static_cast<uint32_t>(len));
  if (r != 0) return r;
  uint64_t v = 0;
  for (size_t i = 2; i < len; i++) {
    int c = tolower(static_cast<unsigned char>(row->value[i]));
    v = v * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  // Bounds of a 64-bit mask are unsigned: 0xffffffffffffffff is no -1.
  if (row->given == 1 && row->min != row->max &&
      (v < static_cast<uint64_t>(row->min) || v > static_cast<uint64_t>(row->max)))
    return CLI_ERR_OUT_OF_RANGE;
  return store_value<uint64_t>(row, block, v);
}

int param_store_enum_u32(cli_param *row, void *block) { return store_enum<uint32_t>(row, block); }
int param_store_enum_u8(cli_param *row, void *block) { return store_enum<uint8_t>(row, block); }
int param_store_enum_u16(cli_param *row, void *block) { return store_enum<uint16_t>(row, block); }

// Only digits are accepted; 20 or more digits are too long. A 19-digit text is compared with
// INT64_MAX as a string, which orders like numbers at equal length: "9223372036854775808" is
// refused.
int64_t param_parse_i64(const char *text) {
  if (text == nullptr || text[0] == '\0') return CLI_ERR_PARAM_MISMATCH;
  size_t len = 0;
  for (; text[len] != '\0'; len++) {
    if (text[len] < '0' || text[len] > '9') {
      diag(0, "get param format fail, ret %d!\n", -1);
      return CLI_ERR_PARAM_MISMATCH;
    }
  }
  if (len >= 20) return CLI_ERR_TOO_LONG;
  static const char k_max[] = "9223372036854775807";
  if (len == 19 && strcmp(text, k_max) > 0) {
    diag(0, "val represented by the input [%s] exceeds the max val[%s]\n", text, k_max);
    return CLI_ERR_OUT_OF_RANGE;
  }
  return static_cast<int64_t>(read_decimal(text, len));
}

// Unsigned kinds read the digits saturating and then check the width's range. Signed kinds allow
// one more in magnitude when negative, so "-128" fits S8 (128 ≤ 127+1) and "128" does not.
int param_parse_num(const char *text, uint32_t len, int kind, void *out) {
  if (text == nullptr || len == 0 || out == nullptr) return CLI_ERR_OS;
  if (len > 20) {
    diag(0, "The input is too long.\n");
    return CLI_ERR_TOO_LONG;
  }
  switch (kind) {
    case PARAM_NUM_U8:
    case PARAM_NUM_U16:
    case PARAM_NUM_U32: {
      if (util_is_decimal(text, len) != 0) {
        diag(0, "The input is not a number.\n");
        return CLI_ERR_PARAM_MISMATCH;
      }
      uint64_t v = read_decimal(text, len);
      if (kind == PARAM_NUM_U8) {
        if (v > UINT8_MAX) return CLI_ERR_OUT_OF_RANGE;
        *static_cast<uint8_t *>(out) = static_cast<uint8_t>(v);
      } else if (kind == PARAM_NUM_U16) {
        if (v > UINT16_MAX) return CLI_ERR_OUT_OF_RANGE;
        uint16_t x = static_cast<uint16_t>(v);
        // memcpy_s writes out without assuming its alignment.
        memcpy_s(out, sizeof x, &x, sizeof x);
      } else {
        if (v > UINT32_MAX) return CLI_ERR_OUT_OF_RANGE;
        uint32_t x = static_cast<uint32_t>(v);
        memcpy_s(out, sizeof x, &x, sizeof x);
      }
      return 0;
    }
    case PARAM_NUM_S8:
    case PARAM_NUM_S16:
    case PARAM_NUM_S32: {
      if (util_is_signed_decimal(text, len) != 0) {
        diag(0, "The input is not a decimal number.\n");
        return CLI_ERR_PARAM_MISMATCH;
      }
      bool neg = text[0] == '-';
      uint64_t mag = neg ? read_decimal(text + 1, len - 1) : read_decimal(text, len);
      uint64_t pos_max = kind == PARAM_NUM_S8 ? 127 : kind == PARAM_NUM_S16 ? 32767 : 2147483647;
      if (mag > pos_max + (neg ? 1 : 0)) return CLI_ERR_OUT_OF_RANGE;
      int64_t v = neg ? -static_cast<int64_t>(mag) : static_cast<int64_t>(mag);
      if (kind == PARAM_NUM_S8) {
        *static_cast<int8_t *>(out) = static_cast<int8_t>(v);
      } else if (kind == PARAM_NUM_S16) {
        int16_t x = static_cast<int16_t>(v);
        memcpy_s(out, sizeof x, &x, sizeof x);
      } else {
        int32_t x = static_cast<int32_t>(v);
        memcpy_s(out, sizeof x, &x, sizeof x);
      }
      return 0;
    }
    default:
      return CLI_ERR_OS;
  }
}

// "1:2,1:3" gives the pairs (1,2) and (1,3) and a count of 2. The -12 from the split is passed on;
// any other failure to split gives -22. A token past max is refused before it is written, and n is
// at most 80, so the 8-bit count holds it.
int param_parse_enc_slot_list(const cli_param *row, enc_slot *list, uint32_t max, uint8_t *count) {
  if (row == nullptr || list == nullptr || count == nullptr) return -22;
  const char *text = text_of(row);
  char tokens[k_list_max][k_token_width];
  int n = util_split_str(text, ",", &tokens[0][0], k_list_max, k_token_width);
  if (n == -12) return -12;
  if (n <= 0) return -22;
  for (int i = 0; i < n; i++) {
    char parts[2][k_token_width];
    if (util_split_str(tokens[i], ":", &parts[0][0], 2, k_token_width) != 2) return -22;
    uint16_t id[2];
    for (int k = 0; k < 2; k++) {
      uint32_t len = static_cast<uint32_t>(strlen(parts[k]));
      int r = util_is_decimal(parts[k], len);
      if (r != 0) return r;
      r = param_parse_num(parts[k], len, PARAM_NUM_U16, &id[k]);
      if (r != 0) return r;
    }
    if (static_cast<uint32_t>(i) >= max) return -22;
    list[i].enc_id = id[0];
    list[i].slot_id = id[1];
  }
  *count = static_cast<uint8_t>(n);
  return 0;
}

// Like the enclosure-slot list, but each token is one u16 id.
int param_parse_did_list(const cli_param *row, uint16_t *ids, uint32_t max, uint8_t *count) {
  if (row == nullptr || ids == nullptr || count == nullptr || max < 1) return -22;
  char tokens[k_list_max][k_token_width];
  int n = util_split_str(text_of(row), ",", &tokens[0][0], k_list_max, k_token_width);
  if (n <= 0) return -22;
  for (int i = 0; i < n; i++) {
    uint32_t len = static_cast<uint32_t>(strlen(tokens[i]));
    if (util_is_decimal(tokens[i], len) != 0) {
      diag(0, "get did :%s is not number\n", tokens[i]);
      return -22;
    }
    uint16_t id = 0;
    int r = param_parse_num(tokens[i], len, PARAM_NUM_U16, &id);
    if (r != 0) return r;
    if (static_cast<uint32_t>(i) >= max) return -22;
    ids[i] = id;
  }
  *count = static_cast<uint8_t>(n);
  return 0;
}

// The bounds apply only when the user gave the value; a defaulted value is read without them.
int param_parse_bounded(const cli_param *row, param_range range, int64_t *out) {
  if (row == nullptr || out == nullptr) return -22;
  if (range.min > range.max) {
    diag(0, "set input param error, min(%lld), max(%lld)\n", static_cast<long long>(range.min),
         static_cast<long long>(range.max));
    return -22;
  }
  const char *text = text_of(row);
  if (text == nullptr) return CLI_ERR_PARAM_MISMATCH;
  size_t len = strnlen(text, PARAM_MAX_WORD + 1);
  if (len > PARAM_MAX_WORD || util_is_decimal(text, static_cast<uint32_t>(len)) != 0)
    return CLI_ERR_PARAM_MISMATCH;
  uint64_t v = read_decimal(text, len);
  // Saturated or beyond the signed range: never a wrapped small value.
  if (v > static_cast<uint64_t>(INT64_MAX)) return CLI_ERR_OUT_OF_RANGE;
  int64_t s = static_cast<int64_t>(v);
  if (row->given == 1 && (s < range.min || s > range.max)) return CLI_ERR_OUT_OF_RANGE;
  *out = s;
  return 0;
}

namespace {

// The fixed-range forms: the destination gets 0 on failure.
template <typename T>
int parse_fixed_range(const cli_param *row, param_range range, T *out) {
  // On failure the destination gets 0, not a partial value.
  if (out == nullptr) return -22;
  int64_t v = 0;
  int r = param_parse_bounded(row, range, &v);
  *out = r == 0 ? static_cast<T>(v) : 0;
  return r;
}

}  // namespace

// Periods are 1 to 60, delays 1 to 24, and drive counts 0 to 255.
int param_parse_period(const cli_param *row, uint8_t *out) { return parse_fixed_range(row, {1, 60}, out); }
int param_parse_delay(const cli_param *row, uint32_t *out) { return parse_fixed_range(row, {1, 24}, out); }
int param_parse_drivenum(const cli_param *row, uint8_t *out) {
  return parse_fixed_range(row, {0, 255}, out);
}

namespace {

// Sizes are read in binary128, the long double of the 64-bit Arm target;
// x86-64's long double has only 64 mantissa bits and would round 20-digit
// sizes to another MB count.
#if LDBL_MANT_DIG >= 113 || !__HAVE_FLOAT128
using quad = long double;
// Parses the text with the width chosen above.
quad quad_parse(const char *text, char **end) { return strtold(text, end); }
#else
using quad = _Float128;
quad quad_parse(const char *text, char **end) { return strtof128(text, end); }
#endif

}  // namespace

// The answer is in MB: "max_left" stores PARAM_CAPACITY_MAX_LEFT. A unit suffix multiplies, and
// its absence means MB. For example, "1.5G" is lower-cased to "1.5g", loses its "g", and 1.5 ×
// 1024 stores 1536. Fractions are cut toward zero.
int param_parse_capacity(cli_param *row, void *block) {
  if (row == nullptr || block == nullptr) return -22;
  const char *value = text_of(row);
  if (value == nullptr) return CLI_ERR_PARAM_MISMATCH;
  // Lower-cased in a copy: the value may be the row's read-only default.
  char text[32];
  size_t len = strnlen(value, sizeof text);
  if (len >= sizeof text) return CLI_ERR_TOO_LONG;
  if (strcpy_s(text, sizeof text, value) != 0) return CLI_ERR_TOO_LONG;
  util_str_tolower(text);
  if (strcmp(text, "max_left") == 0) return store_value<uint64_t>(row, block, PARAM_CAPACITY_MAX_LEFT);
  static const struct {
    const char *unit;
    quad mult;
  } k_units[] = {{"mb", 1}, {"m", 1}, {"gb", 1024}, {"g", 1024}, {"tb", 1048576}, {"t", 1048576}};
  quad mult = 1;
  for (const auto &u : k_units) {
    const char *at = strstr(text, u.unit);
    // The first occurrence of the unit must end the text; otherwise the next unit is tried.
    if (at != nullptr && at[strlen(u.unit)] == '\0') {
      len = static_cast<size_t>(at - text);
      text[len] = '\0';
      mult = u.mult;
      break;
    }
  }
  // The length is checked again after the unit is removed.
  if (len > 20) return CLI_ERR_TOO_LONG;
  if (len == 0 || strspn(text, "0123456789.") != len) return CLI_ERR_PARAM_MISMATCH;
  char *end = nullptr;
  quad num = quad_parse(text, &end);
  // strtold must use up the whole text, so "1.2.3" is refused even though it passed strspn.
  if (end != text + len) return CLI_ERR_PARAM_MISMATCH;
  // The negated form also refuses a NaN result.
  if (!(num < static_cast<quad>(UINT64_MAX) / mult)) return CLI_ERR_OUT_OF_RANGE;
  return store_value<uint64_t>(row, block, static_cast<uint64_t>(num * mult));
}

// Both overloads share copy_value, which searches the node's own rows.
int param_copy_value(cli_major_node *node, const char *name, char *dest, size_t size) {
  return copy_value(node, name, dest, size);
}
int param_copy_value(cli_minor_node *node, const char *name, char *dest, size_t size) {
  return copy_value(node, name, dest, size);
}

// Command-line text through the path, parameter and list parsers. The first
// byte picks the parser, the rest is the word.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "cli/cli_objpath.h"
#include "cli/cli_param.h"
#include "cli/cli_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  // The word is cut at its first NUL byte, so its size and its C string agree: "ab\0cd" becomes
  // "ab".
  std::string word(reinterpret_cast<const char *>(data + 1), size - 1);
  word = word.substr(0, strnlen(word.c_str(), word.size()));
  // The row describes an 8-byte field at offset 4 of the 16-byte block (bytes 4 to 11), with the
  // range 1 to 100 and two enum words.
  static const param_attr attr[] = {{"off", 0}, {"on", 1}};
  cli_param row{};
  row.name = "x";
  row.value = word.data();
  row.given = 1;
  row.width = 8;
  row.offset = 4;
  row.min = 1;
  row.max = 100;
  row.attr = attr;
  row.attr_num = 2;
  uint8_t block[16] = {};
  switch (data[0] % 8) {
    case 0: {
      cli_type_node nodes[CLI_TYPE_NUM] = {};
      cli_root root{};
      // Every type slot points at a node, so whichever type objpath_parse returns has a node to
      // check.
      for (uint32_t i = 0; i < CLI_TYPE_NUM; i++) root.types[i] = &nodes[i];
      int t = objpath_parse(&root, word.c_str());
      // A reported id count above CLI_MAX_IDS traps.
      if (t != CLI_TYPE_NONE && nodes[t].id_num > CLI_MAX_IDS) __builtin_trap();
      break;
    }
    case 1: {
      enc_slot list[80];
      uint8_t n = 0;
      // On success, a count above the 80 entries given traps; n is then reused for the device id
      // list.
      if (param_parse_enc_slot_list(&row, list, 80, &n) == 0 && n > 80) __builtin_trap();
      uint16_t ids[80];
      if (param_parse_did_list(&row, ids, 80, &n) == 0 && n > 80) __builtin_trap();
      break;
    }
    case 2:
      param_parse_capacity(&row, block);
      break;
    case 3: {
      uint8_t bytes[16];
      util_parse_hex_bytes(word.c_str(), bytes, sizeof bytes);
      break;
    }
    case 4: {
      // Every store function writes the same row into the same block.
      for (param_parse_fn f : {param_store_str, param_store_i64, param_store_u32, param_store_u8, param_store_u16,
                               param_store_hex_u64, param_store_enum_u32, param_store_enum_u8,
                               param_store_enum_u16})
        f(&row, block);
      break;
    }
    case 5: {
      char slots[4][12];
      // The four slots of 12 characters are passed as one flat buffer, and a count above 4 traps.
      int n = util_split_str(word.c_str(), ",:", &slots[0][0], 4, 12);
      if (n > 4) __builtin_trap();
      break;
    }
    case 6: {
      uint32_t v;
      // Each of the values 0 to 5 goes in as the third argument.
      for (int k = 0; k <= 5; k++) param_parse_num(word.c_str(), static_cast<uint32_t>(word.size()), k, &v);
      param_parse_i64(word.c_str());
      int64_t out;
      param_parse_bounded(&row, {1, 60}, &out);
      break;
    }
    default: {
      // Rows 1 and 2 carry defaults, and the same word is passed as both of the two arguments.
      cli_param rows[3] = {};
      rows[0].name = "raid";
      rows[1].name = "noprompt";
      rows[1].default_value = "q";
      rows[2].name = "size";
      rows[2].default_value = "1";
      cli_param *head = nullptr;
      uint8_t count = 0;
      param_attach_table(&count, &head, rows, 3);
      char *words[2] = {word.data(), word.data()};
      param_match_args(head, count, 2, words);
      break;
    }
  }
  return 0;
}

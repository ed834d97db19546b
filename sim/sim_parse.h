// A reader of the state file that builds the same json-c objects as
// json-c's own parser, in one pass without its per-character machine, and
// that can leave the drives of the controllers unread: their arrays then
// have the right length with NULL elements, and the text of each element
// is kept to be read when a request needs it. Anything the reader does not
// take as it stands (escapes beyond the simple ones, fractions, exponents,
// numbers out of 64 bits, nesting deeper than json-c takes) is left to
// json-c, for the whole text.
#ifndef CORVEX_SIM_SIM_PARSE_H
#define CORVEX_SIM_SIM_PARSE_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

struct json_object;

// An array whose elements are still text: spans[i] is element i's text in
// the state text, and the array holds NULL there until it is read.
struct sim_lazy_array {
  json_object *array;  // a reference of its own
  std::vector<std::pair<uint32_t, uint32_t>> spans;  // offset, length
  size_t unread;
};

// The state text as an object, or NULL when it is not a JSON object. With
// lazy, the elements of every controllers[i].drives array are left unread
// and listed there (the text must then outlive them).
json_object *sim_parse_state(const std::string &text, std::vector<sim_lazy_array> *lazy);
// Reads elements first .. first + n - 1 of a lazy array (those still
// unread) from text.
void sim_lazy_read(sim_lazy_array *a, const std::string &text, size_t first, size_t n);

// One object read flat, without json-c objects: the entries whose values
// are integers, booleans, null or strings without escapes. A list that
// only reads an unread drive's fields answers from it; an object holding
// anything else is read the json-c way.
enum class sim_flat_kind : uint8_t { null, boolean, integer, string };
struct sim_flat_entry {
  const char *key;  // into the state text, not NUL-terminated
  uint32_t key_len;
  sim_flat_kind kind;
  int64_t num;      // integer or boolean
  const char *str;  // string: NUL-terminated, in the object's arena
};
struct sim_flat_object {
  static constexpr size_t kMaxEntries = 40;
  sim_flat_entry entries[kMaxEntries];
  size_t n;
  char arena[1024];
  size_t used;
};
// False when the text (an element of the state text) is not such an
// object, or has more entries or string bytes than it holds.
bool sim_flat_parse(const char *text, size_t len, sim_flat_object *out);
// The entry of key as json-c finds it (the last of equal keys), or NULL.
const sim_flat_entry *sim_flat_find(const sim_flat_object &o, const char *key);

#endif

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

#endif

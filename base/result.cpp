/*
 * Builds the text table from the X rows of BASE_RESULTS only, since the N rows expand to nothing,
 * keeping list order.
 */
#include "base/result.h"

#define BASE_RESULT_TEXT(name, value, text) {(value), (text)},
#define BASE_RESULT_NONE(name, value)
const struct err_desc err_desc_table[ERR_DESC_NUM] = {
    BASE_RESULTS(BASE_RESULT_TEXT, BASE_RESULT_NONE)};
#undef BASE_RESULT_TEXT
#undef BASE_RESULT_NONE

static_assert(sizeof(err_desc_table) / sizeof(err_desc_table[0]) == ERR_DESC_NUM,
              "every X row has a text");

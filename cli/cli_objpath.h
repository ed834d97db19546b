// Object paths: cx, cx:sc, cx:vdx, cx:rgx, cx:ex, cx:ex:sx, with an id list
// in the last element ("1,3,5-7", at most 255 ids).
#ifndef CORVEX_CLI_OBJPATH_H
#define CORVEX_CLI_OBJPATH_H

#include "cli/cli_types.h"

#define OBJPATH_MAX_ELEMS 7
#define OBJPATH_CTRL_MAX 255
#define OBJPATH_ID_MAX 65535

// Parses the word as a path; on success stores the ids into the run's type
// nodes and answers the type of the last element, else CLI_TYPE_NONE
// (nothing stored). Parse operation of types c, sc, vd, rg, e and s.
int objpath_parse(struct cli_root *root, const char *word);
// Parse operation of the host type: CLI_TYPE_SYS for any word.
int objpath_parse_sys(struct cli_root *root, const char *word);

#endif

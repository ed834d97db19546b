// The ATA attribute tables of `show smart`: the default definitions and the
// drive-model rows, generated at build time from smartmontools' drive
// database (gen_smart_db.py).
#ifndef CORVEX_COMMANDS_PD_SMART_SMART_DB_H
#define CORVEX_COMMANDS_PD_SMART_SMART_DB_H

#include <stddef.h>
#include <stdint.h>

// One attribute definition: name (NULL: the default name), id, raw format
// (0 to 19) and byte order (NULL: the format's own).
struct smart_attr_def {
  const char *name;
  uint32_t id;
  uint32_t raw_format;
  const char *byte_order;
};
static_assert(sizeof(smart_attr_def) == 24 && offsetof(smart_attr_def, id) == 8 &&
                  offsetof(smart_attr_def, raw_format) == 12 && offsetof(smart_attr_def, byte_order) == 16,
              "smart_attr_def layout");

// One drive-model row: its override table, the number of definitions in
// it, the model pattern and the firmware pattern (NULL: any firmware).
struct smart_model_entry {
  const struct smart_attr_def *defs;
  uint32_t num;
  const char *model;
  const char *firmware;
};
static_assert(sizeof(smart_model_entry) == 32 && offsetof(smart_model_entry, model) == 16,
              "smart_model_entry layout");

// Rows [first, end) of one group of families.
struct smart_model_group {
  const char *name;
  uint32_t first;
  uint32_t end;
};

#define SMART_DEFAULT_ATTR_NUM 64
#define SMART_MODEL_GROUP_NUM 4

extern const struct smart_attr_def smart_default_attrs[SMART_DEFAULT_ATTR_NUM];
extern const struct smart_model_entry smart_model_db[];
extern const size_t smart_model_db_num;
extern const size_t smart_model_db_defs;           // definitions the rows name
extern const size_t smart_model_db_distinct_defs;  // in the distinct tables
extern const struct smart_model_group smart_model_groups[SMART_MODEL_GROUP_NUM];

#endif

// The controller's SMART reply of one drive (ADM_CMD_GET_DISK_SMART_INFO),
// whose body depends on the drive type, and the ATA attribute table.
#ifndef CORVEX_COMMANDS_PD_SMART_SMART_INFO_H
#define CORVEX_COMMANDS_PD_SMART_SMART_INFO_H

#include <stddef.h>
#include <stdint.h>

#define SMART_DRIVE_SAS 0
#define SMART_DRIVE_SATA 1
#define SMART_DRIVE_NVME 2
#define SMART_MAX_ENTRIES 64u
#define SMART_MODEL_LEN 41u
#define SMART_FIRMWARE_LEN 32u

struct smart_ata_attr {
  uint16_t id;
  uint16_t value;
  uint16_t worst;
  uint16_t threshold;
  uint8_t prefail;  // 0 old age, 1 pre-failure
  uint8_t online;   // 0 offline, 2 always
};
static_assert(sizeof(smart_ata_attr) == 10 && offsetof(smart_ata_attr, prefail) == 8, "smart_ata_attr layout");

struct smart_sas_body {
  uint32_t asc;
  uint32_t ascq;
  uint32_t fru;  // all ones: not available
};

// Raw slot: bytes 0-5 the raw value, byte 6 the reserved byte.
struct smart_ata_body {
  struct smart_ata_attr attrs[SMART_MAX_ENTRIES];
  uint16_t flags[SMART_MAX_ENTRIES];
  uint8_t raw[SMART_MAX_ENTRIES][8];
  char model[SMART_MODEL_LEN];
  uint8_t rsvd[7];
  char firmware[SMART_FIRMWARE_LEN];
};

struct smart_nvme_attr {
  uint16_t id;
  uint8_t rsvd[6];
  uint64_t value;
  uint64_t value2;
};
static_assert(sizeof(smart_nvme_attr) == 24 && offsetof(smart_nvme_attr, value) == 8 &&
                  offsetof(smart_nvme_attr, value2) == 16,
              "smart_nvme_attr layout");

struct smart_info {
  uint8_t drive_type;  // SMART_DRIVE_*
  uint8_t heading;     // SATA: 0 vendor-specific, 1 man-made, other no title
  uint16_t count;      // entries (SATA, NVMe)
  uint16_t validity;   // OPT_FIELDS_VALID: the full form is filled
  uint16_t rsvd;
  union {
    struct smart_sas_body sas;
    struct smart_ata_body ata;
    struct smart_nvme_attr nvme[SMART_MAX_ENTRIES];
  } body;
};
static_assert(offsetof(smart_info, count) == 2 && offsetof(smart_info, validity) == 4 &&
                  offsetof(smart_info, body) == 8,
              "smart_info header");
static_assert(offsetof(smart_info, body.sas.ascq) == 12 && offsetof(smart_info, body.sas.fru) == 16,
              "smart_info SAS body");
static_assert(offsetof(smart_info, body.ata.flags) == 648 && offsetof(smart_info, body.ata.raw) == 776 &&
                  offsetof(smart_info, body.ata.model) == 1288 && offsetof(smart_info, body.ata.firmware) == 1336 &&
                  offsetof(smart_info, body.ata.firmware) + SMART_FIRMWARE_LEN == 1368,
              "smart_info SATA body");
static_assert(sizeof(smart_info) <= 4096, "smart_info fits the reply page");

#define SMART_OPT_FIELDS_VALID 0xAABBu

// "Old age", "Pre fail" or "NA"; "Offline", "Always" or "NA".
const char *smart_attr_type_text(uint8_t flag);
const char *smart_attr_updated_text(uint8_t flag);

// The full ATA attribute table of a SATA reply with the full form.
void smart_print_ata_attributes(const struct smart_info *info);

// Whether the whole text matches the POSIX extended expression (the
// pattern is anchored at both ends, as the drive database means it). A
// pattern that does not compile matches nothing.
bool smart_regex_match(const char *text, const char *pattern);

// The first model row for this model and firmware text, or -1.
int smart_find_model_row(const char *model, const char *firmware);

// Raw value text of format `format` (0 to 19) for the assembled raw value;
// returns 0, or -1 for an unknown format or a failed print (text "?").
int smart_format_raw(uint32_t format, uint64_t raw, char *text, size_t size);

// Assembles the raw value of an entry from its raw slot, value and worst
// bytes in the given byte order.
uint64_t smart_assemble_raw(const uint8_t raw[8], uint16_t value, uint16_t worst, const char *order);

#endif

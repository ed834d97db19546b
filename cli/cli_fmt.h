// Value formatters shared by the print functions of every command: the text
// forms print one fixed-width cell on standard output (no newline unless
// said), the _json forms return a new JSON value owned by the caller, or NULL
// when it cannot be built. A code means the same word in every table.
#ifndef CORVEX_CLI_FMT_H
#define CORVEX_CLI_FMT_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <time.h>

struct json_object;

// Coded fields: the code is the low 8 bits of the value unless said; codes
// without a word print the "NA" cell of the column.
void fmt_link_speed(uint32_t code);  // 8 characters
struct json_object *fmt_link_speed_json(uint32_t code);
void fmt_rotation_rate(uint32_t rate);  // 16-bit; other than 0 and 1: "%urpm"
struct json_object *fmt_rotation_rate_json(uint32_t rate);
void fmt_raid_level(uint32_t code);  // 7 characters
struct json_object *fmt_raid_level_json(uint32_t code);  // JSON integer or "NA"
void fmt_rg_status(uint32_t code);                       // 8 characters
void fmt_task_rate(uint32_t code);                       // 7 characters
struct json_object *fmt_task_rate_json(uint32_t code);
void fmt_intf_type(uint32_t code);  // 6 characters
struct json_object *fmt_intf_type_json(uint32_t code);
void fmt_media_type(uint32_t code);  // 6 characters
struct json_object *fmt_media_type_json(uint32_t code);
void fmt_drive_role(uint32_t code);  // 9 characters
struct json_object *fmt_drive_role_json(uint32_t code);
void fmt_yes_no(uint32_t code);  // 8 characters
const char *fmt_yes_no_str(uint32_t code);  // "No", "Yes" or "NA"
void fmt_spin_state(uint32_t code);         // 5 characters
struct json_object *fmt_spin_state_json(uint32_t code);
void fmt_pd_state(uint32_t code);  // 15 characters
struct json_object *fmt_pd_state_json(uint32_t code);
void fmt_vd_state(uint32_t code);  // 15 characters
struct json_object *fmt_vd_state_json(uint32_t code);
void fmt_write_cache(uint32_t code);  // 7 characters
struct json_object *fmt_write_cache_json(uint32_t code);
void fmt_read_cache(uint32_t code);  // 9 characters
struct json_object *fmt_read_cache_json(uint32_t code);
void fmt_sector_format(uint32_t code);  // 10 characters
void fmt_vd_type(uint32_t code);        // 8 characters, the "NA" cell 10
struct json_object *fmt_vd_type_json(uint32_t code);
void fmt_access_policy(uint32_t code);  // 7 characters
struct json_object *fmt_access_policy_json(uint32_t code);
struct json_object *fmt_dif_type_json(uint32_t code);  // low 4 bits
struct json_object *fmt_dif_size_json(uint32_t code);
void fmt_learn_status(uint32_t code);  // unpadded

// prefix + value + suffix as a JSON string, or "NA" when limit is nonzero
// and value >= limit. format is one of FMT_NUM_FORMATS (NULL: "%llu"); the
// value is passed with the width the conversion takes. NULL for an unknown
// format, a piece that does not fit 40 bytes or that prints as nothing (an
// empty, not NULL, prefix or suffix).
struct json_object *fmt_num_json(const char *prefix, uint64_t value, uint64_t limit,
                                 const char *format, const char *suffix);
#define FMT_NUM_FORMATS "%llu %lld %u %d %llx %x %.16llx %.8llx %.4llx %.2llx %.8x %.4x"

struct json_object *fmt_sector_size_json(uint32_t size);  // "512B"
void fmt_sector_type(uint32_t logical, uint32_t physical);  // 8 characters
struct json_object *fmt_sector_type_json(uint32_t logical, uint32_t physical);

// Capacity cells: mode FMT_CAP_PLAIN "%.3lf%s", FMT_CAP_COLUMN the
// 11-character "%8.3lf%-3s"; all ones, a value beyond the last unit or any
// other mode print "NA         ". The text steps up at 1024, JSON above it.
enum fmt_cap_mode : int { FMT_CAP_PLAIN = 0, FMT_CAP_COLUMN = 1 };
void fmt_capacity_bytes(uint64_t bytes, int mode);
void fmt_capacity_mb(uint64_t mb, int mode);
struct json_object *fmt_capacity_bytes_json(uint64_t bytes);
struct json_object *fmt_capacity_mb_json(uint64_t mb);

// " [0x%llx Sectors]", or "NA" for a sector size of 0, a count of all ones
// or a sector count that does not fit 64 bits.
void fmt_sectors_of_bytes(uint64_t bytes, uint32_t sector_size);
void fmt_sectors_of_mb(uint64_t mb, uint32_t sector_size);

// A whole line: "NA", or the minutes as days (above 1440), hours or minutes
// (60 or less), rounded down.
void fmt_minutes(uint64_t minutes);
// "%5u:%-5u", with "   NA:" / "NA   " for 0xffff.
void fmt_enc_slot(uint16_t enc_id, uint16_t slot_id);
// Nine characters for one and two digits; 255 is "NA".
void fmt_percent(uint8_t percent);
// The first min(width, len) characters centred in width blanks.
void fmt_centered(const char *text, size_t len, size_t width);
// The bytes of a text field up to its terminator (all size bytes when it
// has none) into out, each byte the terminal would not show as itself as
// '?', so a controller's name cannot move the cursor or change the colours.
// out holds out_size bytes and is always terminated.
void fmt_printable(const char *field, size_t size, char *out, size_t out_size);

// A device text as fmt_printable makes it, held for one line's printf.
#define FMT_SHOWN_MAX 300
// A path, or a name from a directory or a file, as the terminal is shown it.
#define FMT_SHOWN_PATH_MAX 783
template <size_t N>
struct fmt_shown_buf {
  char s[N + 1];
};
using fmt_shown_text = fmt_shown_buf<FMT_SHOWN_MAX>;
// The field made printable (fmt_printable), at most FMT_SHOWN_MAX bytes.
fmt_shown_text fmt_shown(const char *field, size_t size);
// The text made printable, at most FMT_SHOWN_PATH_MAX bytes (an output
// name with the room of its temporary form).
fmt_shown_buf<FMT_SHOWN_PATH_MAX> fmt_shown_path(const char *text);
// "NA" for a field without a terminator (fmt_str_or_na), else fmt_shown.
fmt_shown_text fmt_shown_or_na(const char *field, size_t size);

// "%Y-%m-%d %H:%M:%S" of local time into buf: 0 or -65555.
int fmt_local_time(time_t seconds, char *buf, size_t size);
// "<text>done, duration: ..." and a newline on out, measured from start to
// now: 0, or -22 (nothing printed) when now stands before start.
int fmt_done_duration_at(FILE *out, time_t start, time_t now, const char *text);
// The same on standard output, now read from the clock.
int fmt_done_duration(time_t start, const char *text);
// The field when it holds a terminator within size, else "NA".
const char *fmt_str_or_na(const char *field, size_t size);

#endif

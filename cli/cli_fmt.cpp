/*
 * Turns raw controller codes and numbers into fixed-width table cells on stdout and into json-c
 * objects. A coded field masks the value and looks it up in a small constant table of code and
 * word rows; a code with no row prints that field's padded NA cell, or the string "NA" in JSON.
 * Numbers for JSON go through fmt_num_json, which accepts only the printf conversions listed in
 * num_formats, and capacities are scaled by powers of 1024 into a unit table. The shown-text
 * helpers copy fixed-size device fields into bounded buffers with unprintable bytes replaced. No
 * state is shared beyond the constant tables.
 */
#include "cli/cli_fmt.h"

#include <json-c/json.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <span>

#include "base/diag.h"
#include "cli/cli_types.h"
#include "cli/cli_util.h"
#include "vellumc/vellumc.h"

namespace {

// Buffer size for each JSON text built here: a piece that does not fit makes sprintf_s report
// failure, and the function then returns nullptr instead of a truncated text.
constexpr size_t JSON_TEXT_SIZE = 40;

struct code_word {
  uint32_t code;
  const char *word;
};

// One coded field kind: its words, the column width, the cell printed for a
// code without a word, and the bits of the value that carry the code.
struct code_field {
  std::span<const code_word> words;
  int width;
  const char *na_cell;
  // Bits kept before the lookup: with 0xff, a value of 0x10a is looked up as code 0x0a.
  uint32_t mask;
};

// Linear scan of the masked value; the first matching row wins, and nullptr means no row has the
// code. For example, link speed 0x10a gives 0x0a, which is "6.0Gb/s".
const char *field_word(const code_field &f, uint32_t value) {
  uint32_t code = value & f.mask;
  for (const code_word &w : f.words) {
    if (w.code == code) return w.word;
  }
  return nullptr;
}

// A word is left-justified and padded to width, while na_cell is printed as it is, so a field's
// column stays aligned only while na_cell is width characters long. A width of 0 prints the word
// bare.
void field_print(const code_field &f, uint32_t value) {
  const char *word = field_word(f, value);
  if (word == nullptr) {
    fputs(f.na_cell, stdout);
  } else {
    printf("%-*s", f.width, word);
  }
}

// JSON gets a bare "NA", never the padded text cell.
json_object *field_json(const code_field &f, uint32_t value) {
  const char *word = field_word(f, value);
  return json_object_new_string(word != nullptr ? word : "NA");
}

constexpr code_word link_speed_words[] = {
    {0, "No_link"}, {8, "1.5Gb/s"}, {9, "3.0Gb/s"}, {10, "6.0Gb/s"}, {11, "12Gb/s"}, {12, "24Gb/s"}};
constexpr code_field link_speed_field = {link_speed_words, 8, "NA      ", 0xff};

constexpr code_word rotation_words[] = {{0, "NA"}, {1, "Non-rotating Medium"}};
// The empty na_cell is never printed: fmt_rotation_rate prints any value without a word as a
// number of rpm instead.
constexpr code_field rotation_field = {rotation_words, 20, "", 0xffff};

constexpr code_word raid_level_words[] = {{0, "0"},  {1, "1"},  {2, "5"}, {3, "6"},
                                          {4, "10"}, {5, "50"}, {6, "60"}};
// Indexed by code in the same order as raid_level_words, so that JSON gets the level as an
// integer: code 3 gives 6.
constexpr int raid_level_numbers[] = {0, 1, 5, 6, 10, 50, 60};
constexpr code_field raid_level_field = {raid_level_words, 7, "NA     ", 0xff};

constexpr code_word rg_status_words[] = {{1, "normal"}, {2, "fault"}, {3, "degrade"}};
constexpr code_field rg_status_field = {rg_status_words, 8, "NA      ", 0xff};

constexpr code_word task_rate_words[] = {{1, "low"}, {2, "medium"}, {3, "high"}};
constexpr code_field task_rate_field = {task_rate_words, 7, "NA     ", 0xff};

constexpr code_word intf_words[] = {{1, "SAS"},  {2, "EXP"},     {8, "SATA"}, {9, "PLANE"},
                                    {10, "NVMe"}, {11, "UNKNOW"}, {12, "BUTT"}};
constexpr code_field intf_field = {intf_words, 6, "NA    ", 0xff};

constexpr code_word media_words[] = {{0, "HDD"}, {1, "SSD"}};
constexpr code_field media_field = {media_words, 6, "NA    ", 0xff};

constexpr code_word role_words[] = {{1, "free"}, {2, "member"},   {3, "spare"}, {5, "passthru"},
                                    {6, "SMR"},  {7, "rawdrive"}, {8, "SED"}};
constexpr code_field role_field = {role_words, 9, "NA       ", 0xff};

constexpr code_word yes_no_words[] = {{0, "No"}, {1, "Yes"}};
constexpr code_field yes_no_field = {yes_no_words, 8, "NA      ", 0xff};

constexpr code_word spin_words[] = {{1, "UP"}, {2, "DOWN"}};
constexpr code_field spin_field = {spin_words, 5, "NA   ", 0xff};

constexpr code_word pd_state_words[] = {
    {0, "NA"},         {1, "online"},          {2, "offline"},      {3, "fault"},
    {4, "ucfggood"},   {5, "ucfgfault"},       {6, "spare"},        {7, "foreign"},
    {8, "diagnosing"}, {9, "reconstructing"},  {10, "copybacking"}, {11, "cfgincompat"},
    {12, "unsupport"}, {13, "unknown"}};
// Code 0 has the word "NA", so it prints the same 15 columns as an unknown code.
constexpr code_field pd_state_field = {pd_state_words, 15, "NA             ", 0xff};

constexpr code_word vd_state_words[] = {
    {1, "normal"},       {2, "fault"},           {3, "degrade"},  {4, "not_formatted"},
    {5, "formatting"},   {6, "sanitizing"},      {7, "initializing"},
    {8, "initialize_fail"}, {9, "deleting"},     {10, "delete_fail"}, {11, "write_protect"}};
constexpr code_field vd_state_field = {vd_state_words, 15, "NA             ", 0xff};

constexpr code_word write_cache_words[] = {{1, "WB"}, {2, "WT"}, {3, "WBE"}};
constexpr code_field write_cache_field = {write_cache_words, 7, "NA     ", 0xff};

constexpr code_word read_cache_words[] = {{0, "No_Ahead"}, {1, "Ahead"}};
constexpr code_field read_cache_field = {read_cache_words, 9, "NA       ", 0xff};

constexpr code_word sector_format_words[] = {{0, "512N"}, {1, "512E"},  {2, "4KN"},
                                             {3, "520"},  {4, "512_8"}, {5, "4160"},
                                             {6, "4096_8_56"}, {7, "4096_56_8"}};
constexpr code_field sector_format_field = {sector_format_words, 10, "NA        ", 0xff};

// The "NA" cell is wider than the words: columns rely on it as it is.
constexpr code_word vd_type_words[] = {{0, "normal"}, {2, "expand"}};
constexpr code_field vd_type_field = {vd_type_words, 8, "NA        ", 0xff};

constexpr code_word access_words[] = {{0, "RW"}, {1, "RO"}};
constexpr code_field access_field = {access_words, 7, "NA     ", 0xff};

constexpr code_word dif_type_words[] = {{1, "Type1"}, {2, "Type2"}, {3, "Type3"}};
// Only the low four bits select the type: 0x21 gives "Type1". With a width of 0 the word would be
// printed without padding.
constexpr code_field dif_type_field = {dif_type_words, 0, "NA", 0x0f};

constexpr code_word learn_words[] = {
    {0, "UNDO"}, {1, "Doing"}, {2, "OK"}, {4, "Failed"}, {8, "OverTime"}};
// A width of 0 means the printed words vary in length, so this cell does not keep a fixed column.
constexpr code_field learn_field = {learn_words, 0, "NA", 0xff};

// The conversions fmt_num_json accepts, each printing the value with the
// width its conversion takes.
struct num_format {
  const char *format;
  int (*print)(char *buf, size_t size, uint64_t value);
};

// Each entry casts the 64-bit value to the type its conversion expects before calling sprintf_s,
// so the argument always matches the format; "%u" and "%x" therefore see only the low 32 bits.
#define NUM_FORMAT(f, T) \
  {f, [](char *b, size_t n, uint64_t v) { return sprintf_s(b, n, f, static_cast<T>(v)); }}
constexpr num_format num_formats[] = {
    NUM_FORMAT("%llu", unsigned long long), NUM_FORMAT("%lld", long long),
    NUM_FORMAT("%u", unsigned int),         NUM_FORMAT("%d", int),
    NUM_FORMAT("%llx", unsigned long long), NUM_FORMAT("%x", unsigned int),
    NUM_FORMAT("%.16llx", unsigned long long), NUM_FORMAT("%.8llx", unsigned long long),
    NUM_FORMAT("%.4llx", unsigned long long), NUM_FORMAT("%.2llx", unsigned long long),
    NUM_FORMAT("%.8x", unsigned int),         NUM_FORMAT("%.4x", unsigned int)};
#undef NUM_FORMAT

// A NULL format means the first entry, "%llu"; any other text must equal a listed conversion
// exactly, or nullptr is returned.
const num_format *find_num_format(const char *format) {
  if (format == nullptr) return &num_formats[0];
  for (const num_format &f : num_formats) {
    if (strcmp(f.format, format) == 0) return &f;
  }
  return nullptr;
}

// Appends text at *pos; false when it does not fit or adds nothing.
bool append_piece(char *buf, size_t size, size_t *pos, const char *text) {
  int r = sprintf_s(buf + *pos, size - *pos, "%s", text);
  if (r <= 0) return false;
  *pos += static_cast<size_t>(r);
  return true;
}

struct unit_row {
  uint32_t steps;  // number of 1024 steps
  const char *unit;
};
// Row index is the number of divisions by 1024. Bytes stop at PB, so values of 1024 PB and up
// print NA. MB counts stop at PB too, so counts of 2^40 MB or more print NA.
constexpr unit_row byte_units[] = {{0, "B"}, {1, "KB"}, {2, "MB"}, {3, "GB"}, {4, "TB"}, {5, "PB"}};
constexpr unit_row mb_units[] = {{0, "MB"}, {1, "GB"}, {2, "TB"}, {3, "PB"}};

const char *unit_of(std::span<const unit_row> units, uint32_t steps) {
  for (const unit_row &u : units) {
    if (u.steps == steps) return u.unit;
  }
  return nullptr;
}

// 11 characters, the width of the "%8.3lf%-3s" column cell, so an unknown capacity keeps the
// column aligned.
constexpr const char *NA_CAPACITY = "NA         ";

// UINT64_MAX marks an unknown value. Dividing while the value is at least 1024 turns 1536 bytes
// into "1.500KB". An unknown mode also prints the NA cell.
void scaled_units(uint64_t value, int mode, std::span<const unit_row> units) {
  if (value == UINT64_MAX) {
    fputs(NA_CAPACITY, stdout);
    return;
  }
  double v = static_cast<double>(value);
  uint32_t steps = 0;
  while (v >= 1024.0) {
    v /= 1024.0;
    steps++;
  }
  const char *unit = unit_of(units, steps);
  if (unit == nullptr) {
    fputs(NA_CAPACITY, stdout);
  } else if (mode == FMT_CAP_PLAIN) {
    printf("%.3lf%s", v, unit);
  } else if (mode == FMT_CAP_COLUMN) {
    printf("%8.3lf%-3s", v, unit);
  } else {
    fputs(NA_CAPACITY, stdout);
  }
}

// JSON steps up only above 1024: exactly 1024 stays in the lower unit.
json_object *scaled_units_json(uint64_t value, std::span<const unit_row> units) {
  if (value == UINT64_MAX) return json_object_new_string("NA");
  double v = static_cast<double>(value);
  uint32_t steps = 0;
  // Example: 1024 bytes gives "1024.000B" here but "1.000KB" in the text cell.
  while (v > 1024.0) {
    v /= 1024.0;
    steps++;
  }
  const char *unit = unit_of(units, steps);
  if (unit == nullptr) return json_object_new_string("NA");
  char buf[JSON_TEXT_SIZE];
  if (sprintf_s(buf, sizeof(buf), "%.3lf%s", v, unit) < 0) return nullptr;
  return json_object_new_string(buf);
}

// The division is done in 128 bits; a count above 64 bits prints "NA" in place of the bracketed
// text. Callers make sure sector_size is not 0.
void print_sectors(unsigned __int128 bytes, uint32_t sector_size) {
  unsigned __int128 sectors = bytes / sector_size;
  if (sectors > UINT64_MAX) {
    fputs("NA", stdout);
    return;
  }
  printf(" [0x%llx Sectors]", static_cast<unsigned long long>(sectors));
}

}  // namespace

void fmt_link_speed(uint32_t code) { field_print(link_speed_field, code); }
json_object *fmt_link_speed_json(uint32_t code) { return field_json(link_speed_field, code); }

// The rate is masked to 16 bits: 1 prints "Non-rotating Medium" padded to 20 columns, 0 prints
// "NA" padded to 20, and 15000 prints "15000rpm" without padding.
void fmt_rotation_rate(uint32_t rate) {
  const char *word = field_word(rotation_field, rate);
  if (word != nullptr) {
    printf("%-*s", rotation_field.width, word);
  } else {
    printf("%urpm", rate & 0xffffU);
  }
}

json_object *fmt_rotation_rate_json(uint32_t rate) {
  const char *word = field_word(rotation_field, rate);
  if (word != nullptr) return json_object_new_string(word);
  return fmt_num_json(nullptr, rate & 0xffffU, 0, "%u", "rpm");
}

void fmt_raid_level(uint32_t code) { field_print(raid_level_field, code); }

// The low byte indexes raid_level_numbers, so code 4 gives the integer 10, while codes of 7 and up
// give the string "NA": the JSON type differs between the two cases.
json_object *fmt_raid_level_json(uint32_t code) {
  uint32_t c = code & 0xffU;
  if (c < sizeof(raid_level_numbers) / sizeof(raid_level_numbers[0])) {
    return json_object_new_int(raid_level_numbers[c]);
  }
  return json_object_new_string("NA");
}

void fmt_rg_status(uint32_t code) { field_print(rg_status_field, code); }
void fmt_task_rate(uint32_t code) { field_print(task_rate_field, code); }
json_object *fmt_task_rate_json(uint32_t code) { return field_json(task_rate_field, code); }
void fmt_intf_type(uint32_t code) { field_print(intf_field, code); }
json_object *fmt_intf_type_json(uint32_t code) { return field_json(intf_field, code); }
void fmt_media_type(uint32_t code) { field_print(media_field, code); }
json_object *fmt_media_type_json(uint32_t code) { return field_json(media_field, code); }
void fmt_drive_role(uint32_t code) { field_print(role_field, code); }
json_object *fmt_drive_role_json(uint32_t code) { return field_json(role_field, code); }
void fmt_yes_no(uint32_t code) { field_print(yes_no_field, code); }

// Returns a constant string that needs no freeing; any code other than 0 or 1 gives "NA".
const char *fmt_yes_no_str(uint32_t code) {
  const char *word = field_word(yes_no_field, code);
  return word != nullptr ? word : "NA";
}

void fmt_spin_state(uint32_t code) { field_print(spin_field, code); }
json_object *fmt_spin_state_json(uint32_t code) { return field_json(spin_field, code); }
void fmt_pd_state(uint32_t code) { field_print(pd_state_field, code); }
json_object *fmt_pd_state_json(uint32_t code) { return field_json(pd_state_field, code); }
void fmt_vd_state(uint32_t code) { field_print(vd_state_field, code); }
json_object *fmt_vd_state_json(uint32_t code) { return field_json(vd_state_field, code); }
void fmt_write_cache(uint32_t code) { field_print(write_cache_field, code); }
json_object *fmt_write_cache_json(uint32_t code) { return field_json(write_cache_field, code); }
void fmt_read_cache(uint32_t code) { field_print(read_cache_field, code); }
json_object *fmt_read_cache_json(uint32_t code) { return field_json(read_cache_field, code); }
void fmt_sector_format(uint32_t code) { field_print(sector_format_field, code); }
void fmt_vd_type(uint32_t code) { field_print(vd_type_field, code); }
json_object *fmt_vd_type_json(uint32_t code) { return field_json(vd_type_field, code); }

// Prints the word padded to 6 columns plus a space, 7 columns in all; access_field's na_cell is
// not used here.
void fmt_access_policy(uint32_t code) {
  const char *word = field_word(access_field, code);
  printf("%-6s ", word != nullptr ? word : "NA");
}

json_object *fmt_access_policy_json(uint32_t code) { return field_json(access_field, code); }
json_object *fmt_dif_type_json(uint32_t code) { return field_json(dif_type_field, code); }

// "0" only when the low four bits are not zero and bits 4 to 7 are zero: 0x01 gives "0", while
// 0x11 and 0x00 give "NA". Higher bits are ignored.
json_object *fmt_dif_size_json(uint32_t code) {
  bool sized = (code & 0x0fU) != 0 && (code & 0xf0U) == 0;
  return json_object_new_string(sized ? "0" : "NA");
}

void fmt_learn_status(uint32_t code) { field_print(learn_field, code); }

// A limit of 0 turns the range check off. The text is prefix, number and suffix in one 40-byte
// buffer: prefix "0x", value 255 and "%.4x" give "0x00ff". An unknown format is logged and gives
// nullptr, as does any piece that does not fit.
json_object *fmt_num_json(const char *prefix, uint64_t value, uint64_t limit, const char *format,
                          const char *suffix) {
  if (limit != 0 && value >= limit) return json_object_new_string("NA");
  const num_format *f = find_num_format(format);
  if (f == nullptr) {
    diag(0, "[ERROR] unsupported number format %s\n", format);
    return nullptr;
  }
  char buf[JSON_TEXT_SIZE];
  size_t pos = 0;
  if (prefix != nullptr && !append_piece(buf, sizeof(buf), &pos, prefix)) return nullptr;
  // Every listed conversion prints at least one digit, so a count of 0 or less means the buffer
  // was full.
  int r = f->print(buf + pos, sizeof(buf) - pos, value);
  if (r <= 0) return nullptr;
  pos += static_cast<size_t>(r);
  if (suffix != nullptr && !append_piece(buf, sizeof(buf), &pos, suffix)) return nullptr;
  return json_object_new_string(buf);
}

json_object *fmt_sector_size_json(uint32_t size) {
  char buf[JSON_TEXT_SIZE];
  if (sprintf_s(buf, sizeof(buf), "%uB", size) < 0) return nullptr;
  return json_object_new_string(buf);
}

// Each branch fills 8 columns: logical 4096 prints "4096B" and three spaces.
void fmt_sector_type(uint32_t logical, uint32_t physical) {
  if (logical == 512 && physical == 4096) {
    fputs(" 512E   ", stdout);
  } else if (logical == 512 && physical == 512) {
    fputs(" 512N   ", stdout);
  } else {
    printf("%4uB   ", logical);
  }
}

json_object *fmt_sector_type_json(uint32_t logical, uint32_t physical) {
  if (logical == 512 && physical == 4096) return json_object_new_string("512E");
  if (logical == 512 && physical == 512) return json_object_new_string("512N");
  // JSON puts a space before the unit ("4096 B"), unlike the text cell.
  return fmt_num_json(nullptr, logical, 0, nullptr, " B");
}

void fmt_capacity_bytes(uint64_t bytes, int mode) { scaled_units(bytes, mode, byte_units); }
void fmt_capacity_mb(uint64_t mb, int mode) { scaled_units(mb, mode, mb_units); }
json_object *fmt_capacity_bytes_json(uint64_t bytes) { return scaled_units_json(bytes, byte_units); }
json_object *fmt_capacity_mb_json(uint64_t mb) { return scaled_units_json(mb, mb_units); }

// A sector size of 0 is caught here, before print_sectors divides by it.
void fmt_sectors_of_bytes(uint64_t bytes, uint32_t sector_size) {
  if (sector_size == 0 || bytes == UINT64_MAX) {
    fputs("NA", stdout);
    return;
  }
  print_sectors(bytes, sector_size);
}

void fmt_sectors_of_mb(uint64_t mb, uint32_t sector_size) {
  if (sector_size == 0 || mb == UINT64_MAX) {
    fputs("NA", stdout);
    return;
  }
  // 128 bits: MB counts from 2^44 up overflow 64 bits once in bytes.
  print_sectors(static_cast<unsigned __int128>(mb) << 20, sector_size);
}

// Above 1440 minutes the value is printed in whole days, at 60 or less in minutes, and in between
// in whole hours, rounded down: 1440 gives "24 hour", 1441 gives "1 day" and 90 gives "1 hour".
void fmt_minutes(uint64_t minutes) {
  constexpr uint64_t DAY = 1440;
  constexpr uint64_t HOUR = 60;
  if (minutes == UINT64_MAX) {
    printf("NA\n");
  } else if (minutes > DAY) {
    printf("%llu day\n", static_cast<unsigned long long>(minutes / DAY));
  } else if (minutes <= HOUR) {
    printf("%llu min\n", static_cast<unsigned long long>(minutes));
  } else {
    printf("%llu hour\n", static_cast<unsigned long long>(minutes / HOUR));
  }
}

// One 11-column cell: the enclosure right-aligned in 5 columns, ":", then the slot left-aligned in
// 5; 0xffff in either part prints NA.
void fmt_enc_slot(uint16_t enc_id, uint16_t slot_id) {
  if (enc_id == 0xffff) {
    fputs("   NA:", stdout);
  } else {
    printf("%5u:", static_cast<unsigned>(enc_id));
  }
  if (slot_id == 0xffff) {
    fputs("NA   ", stdout);
  } else {
    printf("%-5u", static_cast<unsigned>(slot_id));
  }
}

// 255 means unknown. A two-digit value gets one space fewer so that one- and two-digit values both
// fill 9 columns.
void fmt_percent(uint8_t percent) {
  unsigned p = percent;
  if (p == 255) {
    fputs("NA       ", stdout);
  } else if (p > 9) {
    printf("%-u%%      ", p);
  } else {
    printf("%-u%%       ", p);
  }
}

// Copies up to the first NUL or size bytes, truncated to out_size - 1 characters. Bytes outside
// printable ASCII (0x20 to 0x7e) become '?', and the copy is always terminated. A NULL field gives
// an empty text.
void fmt_printable(const char *field, size_t size, char *out, size_t out_size) {
  if (out == nullptr || out_size == 0) return;
  size_t n = field != nullptr ? strnlen(field, size) : 0;
  if (n > out_size - 1) n = out_size - 1;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(field[i]);
    out[i] = c >= 0x20 && c <= 0x7e ? static_cast<char>(c) : '?';
  }
  out[n] = '\0';
}

namespace {

// Returns the buffer by value, so that a caller can pass its text straight to printf without
// declaring an array.
template <size_t N>
fmt_shown_buf<N> shown(const char *field, size_t size) {
  fmt_shown_buf<N> t;
  fmt_printable(field, size, t.s, sizeof(t.s));
  return t;
}

}  // namespace

fmt_shown_text fmt_shown(const char *field, size_t size) { return shown<FMT_SHOWN_MAX>(field, size); }

fmt_shown_buf<FMT_SHOWN_PATH_MAX> fmt_shown_path(const char *text) {
  return shown<FMT_SHOWN_PATH_MAX>(text, text != nullptr ? strlen(text) : 0);
}

// A NULL field, or one with no NUL within size, becomes "NA". The length passed on is then that of
// "NA", not size, since that text is a different buffer.
fmt_shown_text fmt_shown_or_na(const char *field, size_t size) {
  const char *text = fmt_str_or_na(field, size);
  return fmt_shown(text, text == field ? size : strlen(text));
}

void fmt_centered(const char *text, size_t len, size_t width) {
  if (text == nullptr) return;
  // A text shorter than len would leave the cell narrow.
  size_t shown = strnlen(text, len < width ? len : width);
  // When the spare space is odd, the extra column goes before the text: width 7 and "abcd" give 2
  // spaces before and 1 after. shown never exceeds width, so after cannot wrap.
  size_t before = (width + 1 - shown) / 2;
  size_t after = width - shown - before;
  printf("%*s%.*s%*s", static_cast<int>(before), "", static_cast<int>(shown), text,
         static_cast<int>(after), "");
}

// CLI_ERR(19) for a missing buffer, a failed local-time conversion, or a buffer shorter than the
// 20 bytes "YYYY-MM-DD HH:MM:SS" needs with its terminator (strftime then returns 0).
int fmt_local_time(time_t seconds, char *buf, size_t size) {
  if (buf == nullptr || size == 0) return CLI_ERR(19);
  struct tm tm_local;
  if (localtime_r(&seconds, &tm_local) == nullptr) return CLI_ERR(19);
  if (strftime(buf, size, "%Y-%m-%d %H:%M:%S", &tm_local) == 0) return CLI_ERR(19);
  return 0;
}

// -22 for a NULL stream or a clock earlier than start. Up to 60 s the duration is shown in
// seconds, up to an hour as minutes and seconds (90 gives "1min30s"), and beyond that in hours
// with three decimals (5400 gives "1.500hour").
int fmt_done_duration_at(FILE *out, time_t start, time_t now, const char *text) {
  if (out == nullptr || now < start) return -22;
  // Unsigned: a far-past start must not overflow the subtraction.
  unsigned long d = static_cast<unsigned long>(now) - static_cast<unsigned long>(start);
  fprintf(out, "%sdone, ", text != nullptr ? text : "");
  if (d <= 60) {
    fprintf(out, "duration: %lus               ", d);
  } else if (d <= 3600) {
    fprintf(out, "duration: %lumin%lus               ", d / 60, d % 60);
  } else {
    fprintf(out, "duration: %.3lfhour               ", static_cast<double>(d) / 3600.0);
  }
  fputc('\n', out);
  return 0;
}

int fmt_done_duration(time_t start, const char *text) {
  return fmt_done_duration_at(stdout, start, time(nullptr), text);
}

// Returns field itself, not a copy, when it has a NUL within size bytes; otherwise it returns the
// constant "NA".
const char *fmt_str_or_na(const char *field, size_t size) {
  if (field == nullptr || memchr(field, '\0', size) == nullptr) return "NA";
  return field;
}

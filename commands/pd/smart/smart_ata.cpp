// ATA SMART attribute decoding: the drive-model rows matched by POSIX
// extended expressions, the raw value assembled in the row's byte order and
// printed by its raw format.
#include <regex.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "cli/cli_fmt.h"
#include "cli/cli_out.h"
#include "commands/pd/smart/smart_db.h"
#include "commands/pd/smart/smart_info.h"
#include "vellumc/vellumc.h"

namespace {

// Buffer size for one row's raw-value text.
constexpr size_t kRawText = 128;

// The drive database's patterns name the whole text.
std::string anchored(const char *pattern) { return std::string("^(") + pattern + ")$"; }

// regexec and regfree run only when ok is set, so a failed compile matches nothing.
struct compiled {
  regex_t re;
  bool ok = false;
};

// Wrapping in ^(...)$ keeps an alternation inside the anchors: "A|B" becomes "^(A|B)$", not
// "^A|B$".
bool compile(compiled *c, const char *pattern) {
  c->ok = regcomp(&c->re, anchored(pattern).c_str(), REG_EXTENDED | REG_NOSUB) == 0;
  return c->ok;
}

bool matches(const compiled &c, const char *text) { return c.ok && regexec(&c.re, text, 0, nullptr, 0) == 0; }

// Every row's expressions, compiled once per run on first use.
struct model_regexes {
  // Index-aligned with smart_model_db; a firmware slot stays not ok when its row has no firmware
  // pattern.
  std::vector<compiled> model, firmware;
  model_regexes() : model(smart_model_db_num), firmware(smart_model_db_num) {
    for (size_t i = 0; i < smart_model_db_num; ++i) {
      compile(&model[i], smart_model_db[i].model);
      if (smart_model_db[i].firmware != nullptr) compile(&firmware[i], smart_model_db[i].firmware);
    }
  }
  ~model_regexes() {
    for (compiled &c : model) {
      if (c.ok) regfree(&c.re);
    }
    for (compiled &c : firmware) {
      if (c.ok) regfree(&c.re);
    }
  }
};

const smart_attr_def *default_def(uint32_t id) {
  for (const smart_attr_def &d : smart_default_attrs) {
    if (d.id == id) return &d;
  }
  return nullptr;
}

// Formats 7 and 8 take eight bytes, worst then value below raw bytes 5 to 0; formats 5, 6, 13 and
// 17 put reserved byte 6 on top; other formats take the six raw bytes.
const char *default_order(uint32_t format) {
  switch (format) {
    case 7:
    case 8:
      return "543210wv";
    case 5:
    case 6:
    case 13:
    case 17:
      return "r543210";
    default:
      return "543210";
  }
}

// Bit 0x01 means the word fits an unsigned byte; bit 0x10 means that, read as signed 16-bit, it
// lies in -128 to 127. ANDing kinds is nonzero only when all the words share a reading.
int kind_of(uint32_t w) {
  if (w <= 0x7f) return 0x11;
  if (w <= 0xff) return 0x01;
  if (w >= 0xff80) return 0x10;
  return 0;
}

// A plausible minimum and maximum around t: (lo, hi) ordered.
bool plausible(uint8_t x, uint8_t y, int t, int *lo, int *hi) {
  int a = static_cast<int8_t>(x);
  int b = static_cast<int8_t>(y);
  *lo = a < b ? a : b;
  *hi = a < b ? b : a;
  return -60 <= *lo && *lo <= t && t <= *hi && *hi <= 120 && !(*lo == -1 && *hi <= 0);
}

// Layouts are tried in a fixed order and the first that fits is printed; the low byte is the
// current value.
int format_temperature(uint64_t r, char *text, size_t size) {
  uint8_t b[6];
  for (int i = 0; i < 6; ++i) b[i] = static_cast<uint8_t>(r >> (8 * i));
  uint32_t w0 = r & 0xffff, w1 = (r >> 16) & 0xffff, w2 = (r >> 32) & 0xffff;
  int t = static_cast<int8_t>(b[0]);
  int lo = 0, hi = 0;
  if (w2 == 0) {
    if (w1 == 0 && kind_of(w0) != 0) return sprintf_s(text, size, "%d", t);
    // Example: r 0x2d14001e has w1 nonzero and bytes 2 and 3 of 20 and 45 around t 30, so it
    // prints "30 (Min/Max 20/45)".
    if (kind_of(w0) != 0 && plausible(b[2], b[3], t, &lo, &hi))
      return sprintf_s(text, size, "%d (Min/Max %d/%d)", t, lo, hi);
    if (b[3] == 0 && plausible(b[1], b[2], t, &lo, &hi)) return sprintf_s(text, size, "%d (Min/Max %d/%d)", t, lo, hi);
  } else if (kind_of(w0) != 0) {
    if ((kind_of(w0) & kind_of(w1) & kind_of(w2)) != 0 && plausible(b[2], b[4], t, &lo, &hi))
      return sprintf_s(text, size, "%d (Min/Max %d/%d)", t, lo, hi);
    // Word 2 is printed after '#' only when it is below 0x7fff and the maximum reaches 40.
    if (w2 < 0x7fff && plausible(b[2], b[3], t, &lo, &hi) && hi >= 40)
      return sprintf_s(text, size, "%d (Min/Max %d/%d #%d)", t, lo, hi, static_cast<int>(w2));
  }
  // Fallback: b[0] unsigned, then bytes 5 to 1; 0x010203040506 prints "6 (1 2 3 4 5)".
  return sprintf_s(text, size, "%d (%d %d %d %d %d)", b[0], b[5], b[4], b[3], b[2], b[1]);
}

}  // namespace

const char *smart_attr_type_text(uint8_t flag) {
  if (flag == 0) return "Old age";
  return flag == 1 ? "Pre fail" : "NA";
}

const char *smart_attr_updated_text(uint8_t flag) {
  if (flag == 0) return "Offline";
  return flag == 2 ? "Always" : "NA";
}

// Compiles on every call and frees before returning; a null text or pattern gives false without
// compiling.
bool smart_regex_match(const char *text, const char *pattern) {
  if (text == nullptr || pattern == nullptr) return false;
  compiled c;
  if (!compile(&c, pattern)) return false;
  bool m = matches(c, text);
  regfree(&c.re);
  return m;
}

// The first row whose model matches and whose firmware pattern is absent or matches wins, so row
// order decides between overlapping patterns.
int smart_find_model_row(const char *model, const char *firmware) {
  static const model_regexes regexes;
  for (size_t i = 0; i < smart_model_db_num; ++i) {
    if (!matches(regexes.model[i], model)) continue;
    if (smart_model_db[i].firmware == nullptr || matches(regexes.firmware[i], firmware)) return static_cast<int>(i);
  }
  return -1;
}

// Each character shifts in one byte: '0' to '5' pick raw bytes, 'r' picks byte 6, 'v' and 'w' pick
// the low bytes of value and worst, and any other character adds a zero byte. "543210" over raw
// 0x10, 0x20, 0, 0, 0, 0 gives 0x2010.
uint64_t smart_assemble_raw(const uint8_t raw[8], uint16_t value, uint16_t worst, const char *order) {
  uint64_t r = 0;
  for (const char *c = order; c != nullptr && *c != '\0'; ++c) {
    uint8_t byte = 0;
    if (*c >= '0' && *c <= '5') byte = raw[*c - '0'];
    else if (*c == 'r') byte = raw[6];
    else if (*c == 'v') byte = static_cast<uint8_t>(value);
    else if (*c == 'w') byte = static_cast<uint8_t>(worst);
    r = r << 8 | byte;
  }
  return r;
}

// Bytes and words are taken low first; only formats that print v or shift r see bits above 47.
int smart_format_raw(uint32_t format, uint64_t r, char *text, size_t size) {
  uint32_t b[6];
  for (int i = 0; i < 6; ++i) b[i] = static_cast<uint32_t>(r >> (8 * i)) & 0xff;
  uint32_t w0 = r & 0xffff, w1 = (r >> 16) & 0xffff, w2 = (r >> 32) & 0xffff;
  unsigned long long v = r;
  int ret = -1;
  switch (format) {
    case 0:
      ret = sprintf_s(text, size, "?");
      break;
    case 1:
      ret = sprintf_s(text, size, "%d %d %d %d %d %d", b[5], b[4], b[3], b[2], b[1], b[0]);
      break;
    case 2:
      ret = sprintf_s(text, size, "%u %u %u", w2, w1, w0);
      break;
    case 3:
    case 5:
    case 7:
      ret = sprintf_s(text, size, "%llu", v);
      break;
    case 4:
      ret = sprintf_s(text, size, "0x%012llx", v);
      break;
    case 6:
      ret = sprintf_s(text, size, "0x%014llx", v);
      break;
    case 8:
      ret = sprintf_s(text, size, "0x%016llx", v);
      break;
    case 9:
      // The higher words follow in parentheses, word 2 first, only when one of them is set.
      ret = w1 != 0 || w2 != 0 ? sprintf_s(text, size, "%u (%u %u)", w0, w2, w1) : sprintf_s(text, size, "%u", w0);
      break;
    case 10:
      ret = w1 != 0 ? sprintf_s(text, size, "%u (Average %u)", w0, w1) : sprintf_s(text, size, "%u", w0);
      break;
    case 11: {
      uint32_t low = r & 0xffffff;
      ret = b[3] != 0 || b[4] != 0 || b[5] != 0 ? sprintf_s(text, size, "%u (%d %d %d)", low, b[5], b[4], b[3])
                                                : sprintf_s(text, size, "%u", low);
      break;
    }
    case 12:
      // Bits 24 and up over the low 24 bits: 0x000005000003 prints "5/3".
      ret = sprintf_s(text, size, "%u/%u", static_cast<uint32_t>(r >> 24), static_cast<uint32_t>(r & 0xffffff));
      break;
    case 13:
      ret = sprintf_s(text, size, "%u/%u", static_cast<uint32_t>(r >> 32), static_cast<uint32_t>(r));
      break;
    case 14:
      // Seconds: 3725 prints "1h+02m+05s".
      ret = sprintf_s(text, size, "%lluh+%02llum+%02llus", v / 3600, (v % 3600) / 60, v % 60);
      break;
    case 15: {
      // Minutes from words 0 and 1: 125 prints "2h+05m".
      unsigned long long m = w0 + 65536ull * w1;
      ret = w2 != 0 ? sprintf_s(text, size, "%lluh+%02llum (%u)", m / 60, m % 60, w2)
                    : sprintf_s(text, size, "%lluh+%02llum", m / 60, m % 60);
      break;
    }
    case 16:
      // Half-minutes: 245 gives 2 hours and (245 % 120) / 2 = 2 minutes.
      ret = sprintf_s(text, size, "%lluh+%02llum", v / 120, (v % 120) / 2);
      break;
    case 17: {
      // Low 32 bits are hours and high 32 bits milliseconds: 0 hours and 75500 ms print
      // "0h+01m+15.500s".
      uint32_t hours = static_cast<uint32_t>(r);
      uint32_t ms = static_cast<uint32_t>(r >> 32);
      uint32_t s = ms / 1000;
      ret = sprintf_s(text, size, "%uh+%02um+%02u.%03us", hours, s / 60, s % 60, ms % 1000);
      break;
    }
    case 18:
      ret = format_temperature(r, text, size);
      break;
    case 19:
      // Tenths: 123 prints "12.3".
      ret = sprintf_s(text, size, "%u.%u", w0 / 10, w0 % 10);
      break;
    default:
      break;
  }
  // An unknown format leaves ret at -1, so it too ends as "?".
  if (ret < 0) {
    (void)sprintf_s(text, size, "?");
    return -1;
  }
  return 0;
}

// Each entry's definition comes from the matched row by id, then from the defaults; with neither,
// the row shows Unknown_Attribute in format 3. A row definition without a name borrows the default
// name.
void smart_print_ata_attributes(const struct smart_info *info) {
  if (info == nullptr) return;
  const smart_ata_body &ata = info->body.ata;
  // Any other heading prints no title.
  if (info->heading == 0) printf("              Vendor Specific SMART Attributes with Thresholds\n");
  else if (info->heading == 1) printf("              Man-made SMART Attributes with Thresholds\n");
  out_print_rule("-", OUT_RULE_WIDTH);
  printf("ID    ATTRIBUTE_NAME           FLAG     VALUE  WORST  THRESH  TYPE      UPDATED   RAW_VALUE\n");
  const char *model = fmt_str_or_na(ata.model, sizeof(ata.model));
  const char *firmware = fmt_str_or_na(ata.firmware, sizeof(ata.firmware));
  int row = smart_find_model_row(model, firmware);
  // count is capped at the 64 slots the body holds.
  for (uint32_t i = 0; i < info->count && i < SMART_MAX_ENTRIES; ++i) {
    const smart_ata_attr &a = ata.attrs[i];
    const smart_attr_def *def = nullptr;
    if (row >= 0) {
      const smart_model_entry &m = smart_model_db[row];
      for (uint32_t k = 0; k < m.num && def == nullptr; ++k) {
        if (m.defs[k].id == a.id) def = &m.defs[k];
      }
    }
    if (def == nullptr) def = default_def(a.id);
    const char *name = "Unknown_Attribute";
    uint32_t format = 3;
    const char *order = nullptr;
    if (def != nullptr) {
      format = def->raw_format;
      order = def->byte_order;
      const smart_attr_def *dflt = default_def(a.id);
      name = def->name != nullptr ? def->name : (dflt != nullptr ? dflt->name : "Unknown_Attribute");
    }
    if (order == nullptr) order = default_order(format);
    char text[kRawText];
    (void)smart_format_raw(format, smart_assemble_raw(ata.raw[i], a.value, a.worst, order), text, sizeof(text));
    // Names and type texts are cut to their column widths to keep the rows aligned.
    printf("%-6u%-*.*s0x%04x   %03u    %03u    %03u     %-10.10s%-10s%s\n", a.id, 25, 25, name, ata.flags[i], a.value,
           a.worst, a.threshold, smart_attr_type_text(a.prefail), smart_attr_updated_text(a.online), text);
  }
}

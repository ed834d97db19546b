// The simulated SCSI target behind the pass-through. Every page is built
// here from the SPC and SBC layouts (big-endian), independently of the
// tool's decoders, from the drive's entry in the state.
#include "sim/scsi_target.h"

#include <json-c/json.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "sim/fw_util.h"

namespace {

using bytes = std::vector<uint8_t>;

// Sense keys and the additional sense codes the target reports.
constexpr uint8_t kKeyIllegal = 0x05;
// The target raises only two additional sense codes of its own (invalid opcode, invalid field in
// CDB), both under sense key kKeyIllegal; a "fail" entry in the state can supply others.
constexpr uint8_t kAscInvalidOpcode = 0x20;
constexpr uint8_t kAscInvalidField = 0x24;

// Device values a disk of the model answers with when its entry is silent.
constexpr int64_t kVersion = 6;  // SPC-4
// Default for the trip temperature, used both in the temperature log page and in the informational
// exceptions page when the "scsi" object gives no "trip".
constexpr int64_t kTrip = 68;
// Default self-test time: MODE SENSE page 0x0a reports it in seconds at bytes 10-11, and VPD page
// 0x86 reports it divided by 60, so 5400 becomes 90 minutes.
constexpr int64_t kSelfTestSeconds = 5400;

json_object *scsi_of(json_object *drive) { return drive != nullptr ? json_object_object_get(drive, "scsi") : nullptr; }

// Reads an integer from the drive's "scsi" object through fw_int, passing dflt as the fallback;
// the drive-level readers further down read the entry itself instead.
int64_t sv(json_object *drive, const char *key, int64_t dflt) { return fw_int(scsi_of(drive), key, dflt); }

// Writes v most significant byte first into width bytes at off, growing the vector with zeros as
// needed; bits above width are dropped. Example: v 0x1234, width 2 gives 0x12 0x34.
void put_be(bytes &b, size_t off, uint64_t v, size_t width) {
  if (b.size() < off + width) b.resize(off + width, 0);
  for (size_t i = 0; i < width; ++i) b[off + i] = static_cast<uint8_t>(v >> (8 * (width - 1 - i)));
}

// Fixed-width ASCII field as INQUIRY uses: the count fw_text_bytes reports is kept and the rest of
// the field is filled with spaces, not zeros.
void put_text(bytes &b, size_t off, size_t width, const char *text) {
  if (b.size() < off + width) b.resize(off + width, 0);
  size_t n = fw_text_bytes(text, b.data() + off, width);
  for (size_t i = n; i < width; ++i) b[off + i] = ' ';
}

// One log parameter: code, control byte, value bytes.
void add_param(bytes &page, uint16_t code, uint8_t control, const bytes &value) {
  // The parameter starts where the page currently ends. Its length byte is value.size() cast to 8
  // bits, so every value built here stays under 256 bytes.
  size_t off = page.size();
  put_be(page, off, code, 2);
  page.push_back(control);
  page.push_back(static_cast<uint8_t>(value.size()));
  page.insert(page.end(), value.begin(), value.end());
}

bytes be_value(uint64_t v, size_t width) {
  bytes b;
  put_be(b, 0, v, width);
  return b;
}

// Counter parameters: binary format list, 0x02 in the control byte.
void add_counter(bytes &page, uint16_t code, uint64_t v, size_t width) { add_param(page, code, 0x02, be_value(v, width)); }

// Log page header: page code in byte 0, with bit 0x40 (SPF) set only for a nonzero subpage; bytes
// 2-3 are left zero for finish to fill.
bytes page_header(uint8_t page, uint8_t subpage) {
  bytes b(4, 0);
  b[0] = static_cast<uint8_t>(page | (subpage != 0 ? 0x40 : 0));
  b[1] = subpage;
  return b;
}

// Page length counts the bytes after the 4-byte header. Example: a header plus one 8-byte
// parameter gives size 12, so bytes 2-3 become 0x0008. Call it only after the last parameter is
// added.
void finish(bytes &page) { put_be(page, 2, page.size() - 4, 2); }

bytes hex_bytes(const char *text) {
  bytes b;
  size_t n = text != nullptr ? strlen(text) : 0;
  // Two hex digits per byte; a trailing odd character is ignored, and a null or empty string gives
  // no bytes, which callers read as "page not kept".
  for (size_t i = 0; i + 1 < n; i += 2) {
    char two[3] = {text[i], text[i + 1], 0};
    b.push_back(static_cast<uint8_t>(strtoul(two, nullptr, 16)));
  }
  return b;
}

int64_t did_of(json_object *d) { return fw_int(d, "did", 0); }
bool is_ssd(json_object *d) { return fw_int(d, "media", 0) == 1; }
// Defaults derived from the drive id when the entry is silent. Example: did 7 gives 38 degrees and
// 1207 power-on hours.
int64_t temperature_of(json_object *d) { return fw_int(d, "temperature", 31 + did_of(d) % 10); }
int64_t power_on_hours(json_object *d) { return fw_int(d, "power_on_hours", 1200 + did_of(d)); }

struct page_id {
  uint8_t page, subpage;
};

// Pages the drive keeps by default, in code order.
std::vector<page_id> default_pages(json_object *d) {
  // Pages are pushed in ascending page/subpage order so that the list stays sorted. An SSD (media
  // 1) adds page 0x11 and drops the vendor pages 0x37 and 0x3e.
  std::vector<page_id> p = {{0x00, 0x00}, {0x00, 0xff}, {0x02, 0x00}, {0x03, 0x00}, {0x05, 0x00}, {0x06, 0x00},
                            {0x07, 0x00}, {0x08, 0x00}, {0x0d, 0x00}, {0x0e, 0x00}, {0x10, 0x00}};
  if (is_ssd(d)) p.push_back({0x11, 0x00});
  p.push_back({0x15, 0x00});
  p.push_back({0x15, 0x01});
  p.push_back({0x2f, 0x00});
  if (!is_ssd(d)) {
    p.push_back({0x37, 0x00});
    p.push_back({0x3e, 0x00});
  }
  return p;
}

std::string page_key(uint8_t page, uint8_t subpage) {
  char k[16];
  // State key of a page: "%02x" alone for subpage 0, "page.subpage" otherwise. Example: 0x15/0x01
  // gives "15.01", 0x2f/0x00 gives "2f".
  snprintf(k, sizeof(k), subpage != 0 ? "%02x.%02x" : "%02x", page, subpage);
  return k;
}

// An image of the page given in the state: "" removes the page.
json_object *page_override(json_object *d, uint8_t page, uint8_t subpage) {
  json_object *pages = json_object_object_get(scsi_of(d), "pages");
  json_object *v = nullptr;
  // Returns the value even when it is an empty string; keeps_page and build_page read an empty
  // image as the page being removed.
  if (pages == nullptr || !json_object_object_get_ex(pages, page_key(page, subpage).c_str(), &v)) return nullptr;
  return v;
}

bool keeps_page(json_object *d, uint8_t page, uint8_t subpage) {
  json_object *o = page_override(d, page, subpage);
  // An override always decides, whatever the defaults say: a non-empty image keeps the page and an
  // empty string drops it.
  if (o != nullptr) return json_object_get_string_len(o) > 0;
  for (const page_id &p : default_pages(d)) {
    if (p.page == page && p.subpage == subpage) return true;
  }
  return false;
}

// Every page the drive keeps: the defaults and the pages set in the state.
std::vector<page_id> kept_pages(json_object *d) {
  std::vector<page_id> all;
  for (const page_id &p : default_pages(d)) {
    // A default page whose state image is "" is left out here.
    if (keeps_page(d, p.page, p.subpage)) all.push_back(p);
  }
  json_object *pages = json_object_object_get(scsi_of(d), "pages");
  if (pages != nullptr) {
    json_object_object_foreach(pages, key, val) {
      unsigned pg = 0, sp = 0;
      // A key "15.01" scans two numbers and "15" only one, and a lone page means subpage 0. Keys
      // with no leading hex number, and empty images, are skipped.
      int n = sscanf(key, "%x.%x", &pg, &sp);
      if (n < 1 || json_object_get_string_len(val) == 0) continue;
      page_id id{static_cast<uint8_t>(pg), static_cast<uint8_t>(n == 2 ? sp : 0)};
      bool known = false;
      // Defaults overridden with a non-empty image are already in the list, so only pages that
      // exist solely in the state are added.
      for (const page_id &p : all) known = known || (p.page == id.page && p.subpage == id.subpage);
      if (!known) all.push_back(id);
    }
  }
  // Insertion sort by page, then subpage, so both supported-page lists come out in ascending order
  // whatever the iteration order of the state object.
  for (size_t i = 1; i < all.size(); ++i) {
    for (size_t j = i; j > 0 && (all[j - 1].page > all[j].page ||
                                 (all[j - 1].page == all[j].page && all[j - 1].subpage > all[j].subpage));
         --j) {
      std::swap(all[j - 1], all[j]);
    }
  }
  return all;
}

bytes supported_pages(json_object *d) {
  bytes b = page_header(0x00, 0x00);
  uint8_t last = 0xff;
  for (const page_id &p : kept_pages(d)) {
    // The list is sorted, so a page with several subpages appears once. Example: 0x15/0x00 and
    // 0x15/0x01 add a single 0x15.
    if (p.page != last) b.push_back(p.page);
    last = p.page;
  }
  finish(b);
  return b;
}

bytes supported_subpages(json_object *d) {
  bytes b = page_header(0x00, 0xff);
  // Subpage 0xff lists every page/subpage pair the drive keeps, including subpage 0 entries.
  for (const page_id &p : kept_pages(d)) {
    b.push_back(p.page);
    b.push_back(p.subpage);
  }
  finish(b);
  return b;
}

// Error counter pages 0x02, 0x03, 0x05: codes 0 to 6.
bytes error_counters(json_object *d, uint8_t page) {
  // Values are derived from did plus the page code, so pages 0x02, 0x03 and 0x05 differ. Example:
  // did 4 on page 0x03 gives base 7, so code 1 is 1, code 2 is 2, and codes 3 and 4 are 13. Code 5
  // is the one 8-byte counter.
  int64_t base = did_of(d) + page;
  bytes b = page_header(page, 0);
  add_counter(b, 0x0000, 0, 4);
  add_counter(b, 0x0001, static_cast<uint64_t>(base % 3), 4);
  add_counter(b, 0x0002, static_cast<uint64_t>(base % 5), 4);
  add_counter(b, 0x0003, static_cast<uint64_t>(base % 3 + 12), 4);
  add_counter(b, 0x0004, static_cast<uint64_t>(base % 3 + 12), 4);
  add_counter(b, 0x0005, static_cast<uint64_t>(power_on_hours(d)) * 37000000000ULL, 8);
  add_counter(b, 0x0006, static_cast<uint64_t>(fw_int(d, "media_errors", 0)), 4);
  finish(b);
  return b;
}

bytes non_medium(json_object *d) {
  bytes b = page_header(0x06, 0);
  add_counter(b, 0x0000, static_cast<uint64_t>(fw_int(d, "other_errors", 0)), 4);
  finish(b);
  return b;
}

// Last n error events: one ASCII event, one binary.
bytes error_events(json_object *) {
  bytes b = page_header(0x07, 0);
  const char *text = "Hardware error 0x44 at LBA 0x1a2b3c";
  // Control 0x01 and 0x03 mark the two parameters as ASCII and binary format; the binary bytes
  // follow a fixed arithmetic run starting at 0x10 in steps of 7.
  add_param(b, 0x0001, 0x01, bytes(text, text + strlen(text)));
  bytes bin;
  for (int i = 0; i < 20; ++i) bin.push_back(static_cast<uint8_t>(0x10 + i * 7));
  add_param(b, 0x0002, 0x03, bin);
  finish(b);
  return b;
}

bytes format_status(json_object *d) {
  bytes b = page_header(0x08, 0);
  add_param(b, 0x0000, 0x03, bytes{});
  add_counter(b, 0x0001, 0, 4);
  // The all-ones value marks the count as unknown.
  add_counter(b, 0x0002, 0xffffffffu, 4);  // not known
  add_counter(b, 0x0003, static_cast<uint64_t>(fw_int(d, "media_errors", 0)), 4);
  add_counter(b, 0x0004, static_cast<uint64_t>(power_on_hours(d)) * 60, 4);
  finish(b);
  return b;
}

bytes temperature_page(json_object *d) {
  bytes b = page_header(0x0d, 0);
  // Each value has two bytes: a zero byte, then the temperature in degrees truncated to 8 bits.
  add_param(b, 0x0000, 0x03, bytes{0, static_cast<uint8_t>(temperature_of(d))});
  add_param(b, 0x0001, 0x03, bytes{0, static_cast<uint8_t>(sv(d, "trip", kTrip))});
  finish(b);
  return b;
}

bytes start_stop(json_object *d) {
  bytes b = page_header(0x0e, 0);
  add_param(b, 0x0001, 0x01, bytes{'2', '0', '2', '4', '3', '7'});
  add_param(b, 0x0002, 0x01, bytes{' ', ' ', ' ', ' ', ' ', ' '});
  add_counter(b, 0x0003, 50000, 4);
  add_counter(b, 0x0004, static_cast<uint64_t>(20 + did_of(d)), 4);
  add_counter(b, 0x0005, 600000, 4);
  add_counter(b, 0x0006, static_cast<uint64_t>(300 + did_of(d)), 4);
  finish(b);
  return b;
}

// Self-test results: 20 entries of 0x10 value bytes, newest first.
bytes self_tests(json_object *d) {
  bytes b = page_header(0x10, 0);
  json_object *list = json_object_object_get(scsi_of(d), "self_tests");
  size_t n = list != nullptr ? json_object_array_length(list) : 0;
  int64_t hours = power_on_hours(d);
  // All 20 parameters are always sent with codes 1 to 20. Entries of the "self_tests" list fill
  // them in order, and the remaining entries stay zero.
  for (int i = 0; i < 20; ++i) {
    bytes v(16, 0);
    if (list != nullptr && static_cast<size_t>(i) < n) {
      json_object *t = json_object_array_get_idx(list, static_cast<size_t>(i));
      // Byte 0 holds the test code in bits 7-5 and the result in bits 3-0. An entry without "code"
      // counts as code 1.
      v[0] = static_cast<uint8_t>(fw_int(t, "code", 1) << 5 | (fw_int(t, "result", 0) & 15));
      v[1] = static_cast<uint8_t>(fw_int(t, "segment", 0));
      // Hours are cut to 2 bytes. The default lba of -1 becomes all 0xff bytes once it is cast to
      // unsigned.
      bytes h = be_value(static_cast<uint64_t>(fw_int(t, "hours", hours)), 2);
      v[2] = h[0];
      v[3] = h[1];
      bytes lba = be_value(static_cast<uint64_t>(fw_int(t, "lba", -1)), 8);
      for (int k = 0; k < 8; ++k) v[4 + k] = lba[k];
      v[12] = static_cast<uint8_t>(fw_int(t, "sk", 0));
      v[13] = static_cast<uint8_t>(fw_int(t, "asc", 0));
      v[14] = static_cast<uint8_t>(fw_int(t, "ascq", 0));
    } else if (list == nullptr && i < 2) {
      // A short and a long background test, both completed.
      v[0] = static_cast<uint8_t>((i == 0 ? 1 : 2) << 5);
      // The defaults apply only when the state has no list at all; an empty list gives 20 zero
      // entries. Example: at 1207 hours the tests report 1207 and 1197.
      bytes h = be_value(static_cast<uint64_t>(hours - 10 * i), 2);
      v[2] = h[0];
      v[3] = h[1];
      for (int k = 0; k < 8; ++k) v[4 + k] = 0xff;
    }
    add_param(b, static_cast<uint16_t>(i + 1), 0x03, v);
  }
  finish(b);
  return b;
}

bytes solid_state(json_object *d) {
  bytes b = page_header(0x11, 0);
  add_param(b, 0x0001, 0x03, bytes{0, 0, 0, static_cast<uint8_t>(sv(d, "endurance_used", 3))});
  finish(b);
  return b;
}

bytes background_scan(json_object *d) {
  bytes b = page_header(0x15, 0);
  bytes v(12, 0);
  // Bytes 0-3 give power-on minutes plus 17; bytes 4-11 stay zero apart from the two flags below.
  bytes minutes = be_value(static_cast<uint64_t>(power_on_hours(d)) * 60 + 17, 4);
  for (int k = 0; k < 4; ++k) v[k] = minutes[k];
  v[5] = 1;  // scan active
  v[7] = 42;  // scans performed
  add_param(b, 0x0000, 0x03, v);
  finish(b);
  return b;
}

bytes pending_defects(json_object *d) {
  bytes b = page_header(0x15, 0x01);
  json_object *list = json_object_object_get(scsi_of(d), "pending");
  size_t n = list != nullptr ? json_object_array_length(list) : 0;
  // Parameter 0 gives the entry count. Parameters 1..n each hold 4 bytes of hours and then an
  // 8-byte LBA, both taken from the matching "pending" entry.
  add_counter(b, 0x0000, n, 4);
  for (size_t i = 0; i < n; ++i) {
    json_object *e = json_object_array_get_idx(list, i);
    bytes v = be_value(static_cast<uint64_t>(fw_int(e, "hours", 0)), 4);
    bytes lba = be_value(static_cast<uint64_t>(fw_int(e, "lba", 0)), 8);
    v.insert(v.end(), lba.begin(), lba.end());
    add_param(b, static_cast<uint16_t>(i + 1), 0x03, v);
  }
  finish(b);
  return b;
}

bytes informational_exceptions(json_object *d) {
  bytes b = page_header(0x2f, 0);
  // The value holds ASC, ASCQ, the current temperature and the trip temperature, one byte each.
  add_param(b, 0x0000, 0x03,
            bytes{static_cast<uint8_t>(sv(d, "ie_asc", 0)), static_cast<uint8_t>(sv(d, "ie_ascq", 0)),
                  static_cast<uint8_t>(temperature_of(d)), static_cast<uint8_t>(sv(d, "trip", kTrip))});
  finish(b);
  return b;
}

// The vendor cache and factory pages of the drive maker's layout.
bytes vendor_cache(json_object *d) {
  bytes b = page_header(0x37, 0);
  // Five 8-byte counters, codes 0 to 4, each scaled by did+1.
  uint64_t k = static_cast<uint64_t>(did_of(d) + 1);
  for (uint16_t c = 0; c <= 4; ++c) add_counter(b, c, k * (1000003u + c * 7919u), 8);
  finish(b);
  return b;
}

bytes vendor_factory(json_object *d) {
  bytes b = page_header(0x3e, 0);
  add_counter(b, 0x0000, static_cast<uint64_t>(power_on_hours(d)) * 60 + 30, 4);
  add_counter(b, 0x0008, 45, 4);
  finish(b);
  return b;
}

bytes build_page(json_object *d, uint8_t page, uint8_t subpage) {
  json_object *o = page_override(d, page, subpage);
  // A state image is returned as is, even for a page no builder exists for; an image of "" decodes
  // to no bytes.
  if (o != nullptr) return hex_bytes(json_object_get_string(o));
  if (!keeps_page(d, page, subpage)) return {};
  // Page and subpage are joined into one key. Example: 0x15/0x01 becomes 0x1501. A kept page with
  // no builder falls through to an empty answer.
  switch (page << 8 | subpage) {
    case 0x0000:
      return supported_pages(d);
    case 0x00ff:
      return supported_subpages(d);
    case 0x0200:
    case 0x0300:
    case 0x0500:
      return error_counters(d, page);
    case 0x0600:
      return non_medium(d);
    case 0x0700:
      return error_events(d);
    case 0x0800:
      return format_status(d);
    case 0x0d00:
      return temperature_page(d);
    case 0x0e00:
      return start_stop(d);
    case 0x1000:
      return self_tests(d);
    case 0x1100:
      return solid_state(d);
    case 0x1500:
      return background_scan(d);
    case 0x1501:
      return pending_defects(d);
    case 0x2f00:
      return informational_exceptions(d);
    case 0x3700:
      return vendor_cache(d);
    case 0x3e00:
      return vendor_factory(d);
    default:
      return {};
  }
}

// ---- commands

uint8_t check(scsi_target_io *io, uint8_t key, uint8_t asc, uint8_t ascq = 0) {
  memset(io->sense, 0, sizeof(io->sense));
  // Fixed-format sense with response code 0x70. The additional length of 10 makes the 18 bytes of
  // SCSI_SENSE_FIXED_LEN.
  io->sense[0] = 0x70;
  io->sense[2] = key;
  io->sense[7] = 10;
  io->sense[12] = asc;
  io->sense[13] = ascq;
  io->sense_len = SCSI_SENSE_FIXED_LEN;
  io->status = SCSI_CHECK_CONDITION;
  return io->status;
}

uint8_t invalid_field(scsi_target_io *io) { return check(io, kKeyIllegal, kAscInvalidField); }

// Data-in of a command: at most the allocation length, and never more than
// the buffer the request brought (a longer allocation is refused).
uint8_t reply(scsi_target_io *io, const bytes &data, size_t alloc) {
  // An allocation length larger than the caller's buffer is refused as an invalid field.
  // Allocation 0 with no room succeeds and transfers nothing.
  if (alloc > io->din_len || io->din == nullptr) return alloc == 0 ? SCSI_GOOD : invalid_field(io);
  // A shorter answer is sent whole, and a longer one is cut to alloc; din_done records which of
  // the two happened.
  size_t n = data.size() < alloc ? data.size() : alloc;
  memcpy(io->din, data.data(), n);
  io->din_done = n;
  io->status = SCSI_GOOD;
  return SCSI_GOOD;
}

uint32_t be16(const uint8_t *p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); }
// Built from two be16 reads. Example: bytes 00 00 10 00 give 0x1000.
uint32_t be32(const uint8_t *p) { return be16(p) << 16 | be16(p + 2); }

bytes standard_inquiry(json_object *d) {
  bytes b(96, 0);
  // Only the low five bits of "pdt" are kept; byte 1 and the other flag bytes stay zero.
  b[0] = static_cast<uint8_t>(sv(d, "pdt", 0) & 0x1f);
  b[2] = static_cast<uint8_t>(sv(d, "version", kVersion));
  b[3] = 0x02;  // response data format 2
  // Additional length counts the bytes after byte 4: 96 - 5 = 91.
  b[4] = 96 - 5;
  // Vendor, product and revision each come from the "scsi" object first, then from the drive's own
  // vendor, model and firmware fields.
  put_text(b, 8, 8, fw_str(scsi_of(d), "vendor", fw_str(d, "vendor", "CORVEXA")));
  put_text(b, 16, 16, fw_str(scsi_of(d), "product", fw_str(d, "model", "")));
  put_text(b, 32, 4, fw_str(scsi_of(d), "revision", fw_str(d, "firmware", "")));
  return b;
}

bytes vpd_page(json_object *d, uint8_t page) {
  bytes b(4, 0);
  b[0] = static_cast<uint8_t>(sv(d, "pdt", 0) & 0x1f);
  b[1] = page;
  if (page == 0x00) {
    // VPD page 0x00 lists exactly the three pages this function builds.
    for (uint8_t p : {0x00, 0x80, 0x86}) b.push_back(p);
  } else if (page == 0x80) {
    const char *sn = fw_str(d, "serial", "");
    char fallback[24];
    if (*sn == '\0') {
      // Without a serial in the entry, one is made from did+1000, padded to 8 digits. Example: did
      // 5 gives "ZC00001005".
      snprintf(fallback, sizeof(fallback), "ZC%08lld", static_cast<long long>(did_of(d) + 1000));
      sn = fallback;
    }
    b.insert(b.end(), sn, sn + strlen(sn));
  } else if (page == 0x86) {
    // Extended INQUIRY data: 60 bytes after the header, bytes 10-11 the
    // extended self-test completion time in minutes.
    b.resize(64, 0);
    // The minutes go in first. The following resize to 4 + vpd86_len can then grow the page with
    // zeros or cut it; a length under 8 also drops the minutes field.
    put_be(b, 10, static_cast<uint64_t>(sv(d, "vpd86_minutes", kSelfTestSeconds / 60)), 2);
    b.resize(static_cast<size_t>(4 + sv(d, "vpd86_len", 60)), 0);
  } else {
    return {};
  }
  // The page length in bytes 2-3 counts the bytes after the 4-byte header.
  put_be(b, 2, b.size() - 4, 2);
  return b;
}

uint8_t inquiry(json_object *d, scsi_target_io *io) {
  const uint8_t *c = io->cdb;
  // Byte 1 may carry only the EVPD bit.
  if ((c[1] & 0xfe) != 0 || c[5] != 0) return invalid_field(io);
  size_t alloc = be16(c + 3);
  if ((c[1] & 1) == 0) {
    // A page code without EVPD is refused, as SPC requires.
    if (c[2] != 0) return invalid_field(io);
    return reply(io, standard_inquiry(d), alloc);
  }
  bytes page = vpd_page(d, c[2]);
  if (page.empty()) return invalid_field(io);
  return reply(io, page, alloc);
}

// Mode pages of the drive: current (and saved, default) values, or the
// changeable mask.
bytes mode_page(json_object *d, uint8_t page, uint8_t pc) {
  // Both pages are 12 bytes: a 2-byte header, then a page length of 0x0a.
  bytes p(12, 0);
  p[0] = page;
  p[1] = 0x0a;
  if (page == 0x0a) {
    // PC 1 returns the changeable mask. PC 0, 2 and 3 all get the values from the state.
    if (pc == 1) {
      p[2] = 0x02;  // GLTSD may be changed
      return p;
    }
    p[2] = static_cast<uint8_t>(sv(d, "gltsd", 0) != 0 ? 0x02 : 0x00);
    put_be(p, 10, static_cast<uint64_t>(sv(d, "st_seconds", kSelfTestSeconds)), 2);
    return p;
  }
  if (page == 0x1c) {
    if (pc == 1) {
      p[2] = 0x8c;
      p[3] = 0x0f;
      return p;
    }
    p[2] = 0x00;
    p[3] = 0x06;  // report on request
    return p;
  }
  return {};
}

uint8_t mode_sense(json_object *d, scsi_target_io *io, bool ten) {
  const uint8_t *c = io->cdb;
  if (sv(d, ten ? "mode_sense10" : "mode_sense6", 1) == 0) return check(io, kKeyIllegal, kAscInvalidOpcode);
  // Byte 1 may carry only DBD, and in the ten-byte form also LLBAA (0x10).
  if ((c[1] & ~0x08u & (ten ? ~0x10u : 0xffu)) != 0 || c[3] != 0) return invalid_field(io);
  if (ten && (c[4] != 0 || c[5] != 0 || c[6] != 0 || c[9] != 0)) return invalid_field(io);
  if (!ten && c[5] != 0) return invalid_field(io);
  uint8_t page = c[2] & 0x3f;
  uint8_t pc = c[2] >> 6;
  bool dbd = (c[1] & 0x08) != 0;
  bytes pages;
  for (uint8_t p : {0x0a, 0x1c}) {
    // Page 0x3f returns both pages in order; any other page code gets no pages and is refused.
    if (page == p || page == 0x3f) {
      bytes one = mode_page(d, p, pc);
      pages.insert(pages.end(), one.begin(), one.end());
    }
  }
  if (pages.empty()) return invalid_field(io);
  bytes block(8, 0);
  put_be(block, 0, 0x1d1c0be0ULL, 4);  // block count
  put_be(block, 4, 512, 4);            // block length
  // With DBD set, the 8-byte block descriptor is left out and its length field is 0.
  size_t bd = dbd ? 0 : block.size();
  size_t hdr = ten ? 8 : 4;
  bytes b(hdr, 0);
  if (!dbd) b.insert(b.end(), block.begin(), block.end());
  b.insert(b.end(), pages.begin(), pages.end());
  if (ten) {
    // MODE SENSE (10) gives the length after bytes 0-1 and the descriptor length in bytes 6-7. The
    // six-byte form uses byte 0 (size-1) and byte 3. Example: six-byte, page 0x3f, no DBD: 4+8+24
    // = 36 bytes, so byte 0 is 35.
    put_be(b, 0, b.size() - 2, 2);
    put_be(b, 6, bd, 2);
  } else {
    b[0] = static_cast<uint8_t>(b.size() - 1);
    b[3] = static_cast<uint8_t>(bd);
  }
  return reply(io, b, ten ? be16(c + 7) : c[4]);
}

uint8_t log_sense(json_object *d, scsi_target_io *io) {
  const uint8_t *c = io->cdb;
  // Byte 1 (PPC, SP) must be zero. The PC bits in byte 2 are accepted but ignored by the mask
  // below.
  if (c[1] != 0 || c[4] != 0 || c[5] != 0 || c[6] != 0 || c[9] != 0) return invalid_field(io);
  uint8_t page = c[2] & 0x3f;
  uint8_t subpage = c[3];
  // A drive that ignores the subpage field answers the page itself.
  if (sv(d, "subpages", 1) == 0) subpage = 0;
  // An empty page (not kept, or an empty image) becomes an invalid-field answer.
  bytes p = build_page(d, page, subpage);
  if (p.empty()) return invalid_field(io);
  return reply(io, p, be16(c + 7));
}

uint8_t request_sense(json_object *d, scsi_target_io *io) {
  const uint8_t *c = io->cdb;
  if (c[1] != 0 || c[2] != 0 || c[3] != 0 || c[5] != 0) return invalid_field(io);
  bytes s(18, 0);
  s[0] = 0x70;
  s[7] = 10;
  // Sense key 0 is always reported; only ASC/ASCQ vary, taken from the same fields as the
  // informational exceptions page.
  s[12] = static_cast<uint8_t>(sv(d, "ie_asc", 0));
  s[13] = static_cast<uint8_t>(sv(d, "ie_ascq", 0));
  return reply(io, s, c[4]);
}

// READ DEFECT DATA: the list-format and list bits are in byte 2 of the
// ten-byte CDB and in byte 1 of the twelve-byte one. The grown list holds
// grown_defects entries of the format asked for.
uint8_t read_defects(json_object *d, scsi_target_io *io, bool twelve) {
  const uint8_t *c = io->cdb;
  uint8_t flags = twelve ? c[1] : c[2];
  if (sv(d, twelve ? "rdd12" : "rdd10", 1) == 0) return check(io, kKeyIllegal, kAscInvalidOpcode);
  if (twelve ? (c[2] | c[3] | c[4] | c[5] | c[10] | c[11]) != 0
             : (c[1] | c[3] | c[4] | c[5] | c[6] | c[9]) != 0 || (c[2] & 0xe0) != 0)
    return invalid_field(io);
  uint8_t format = flags & 7;
  // Formats 6 and 7 are refused. Format 0 uses 4-byte entries and all the others use 8-byte
  // entries.
  if (format == 6 || format == 7) return invalid_field(io);
  // "grown_defects" wins over the drive's "media_errors".
  uint64_t count = static_cast<uint64_t>(sv(d, "grown_defects", fw_int(d, "media_errors", 0)));
  size_t entry = format == 0 ? 4 : 8;
  size_t hdr = twelve ? 8 : 4;
  bytes b(hdr, 0);
  // The reply echoes the PLIST/GLIST bits (0x18) and the format that was asked for.
  b[1] = static_cast<uint8_t>((flags & 0x18) | format);
  uint64_t len = count * entry;
  if (twelve) put_be(b, 4, len, 4);
  else put_be(b, 2, len > 0xffff ? 0xffff - 0xffff % entry : len, 2);
  // Entry generation stops once the answer reaches 4096 bytes, so a large count declares more
  // bytes than are sent. Example: count 3, format 0 gives 0x1000, 0x1061 and 0x10c2.
  for (uint64_t i = 0; i < count && b.size() < 4096; ++i) {
    size_t off = b.size();
    if (entry == 4) put_be(b, off, 0x1000 + i * 97, 4);
    else put_be(b, off, 0x20000 + i * 4099, 8);
  }
  return reply(io, b, twelve ? be32(c + 6) : be16(c + 7));
}

// The CDB length of an opcode's group.
size_t cdb_length(uint8_t opcode) {
  // The group code is the top three bits of the opcode. Groups 3, 6 and 7 give 0, which never
  // matches, because a zero cdb_len is refused earlier.
  switch (opcode >> 5) {
    case 0:
      return 6;
    case 1:
    case 2:
      return 10;
    case 4:
      return 16;
    case 5:
      return 12;
    default:
      return 0;
  }
}

}  // namespace

size_t scsi_target_log_page(json_object *drive, uint8_t page, uint8_t subpage, uint8_t *buf, size_t cap) {
  bytes p = build_page(drive, page, subpage);
  size_t n = p.size() < cap ? p.size() : cap;
  if (n > 0 && buf != nullptr) memcpy(buf, p.data(), n);
  // With a null buf nothing is copied and the full page size is returned, so a caller can size its
  // buffer first. Otherwise the bytes copied are returned.
  return buf != nullptr ? n : p.size();
}

uint8_t scsi_target_exec(json_object *drive, scsi_target_io *io) {
  // Answer fields are reset first so that a refused command leaves no stale data or sense.
  io->status = SCSI_GOOD;
  io->din_done = 0;
  io->sense_len = 0;
  io->changed = false;
  if (io->cdb == nullptr || io->cdb_len == 0) return invalid_field(io);
  const uint8_t op = io->cdb[0];
  // A CDB whose length does not match its opcode's group is answered as an invalid opcode.
  if (cdb_length(op) != io->cdb_len) return check(io, kKeyIllegal, kAscInvalidOpcode);
  // Control byte: no linked commands, no vendor bits.
  if (io->cdb[io->cdb_len - 1] != 0) return invalid_field(io);
  // A command the state makes fail: CHECK CONDITION with the sense given.
  char key[8];
  // Failures are keyed by the opcode as two lowercase hex digits. Example: LOG SENSE looks up
  // "fail"."4d". They are checked only after the CDB passed its length and control-byte checks.
  snprintf(key, sizeof(key), "%02x", op);
  json_object *fail = json_object_object_get(json_object_object_get(scsi_of(drive), "fail"), key);
  if (fail != nullptr) {
    // Unset fields fall back to ILLEGAL REQUEST with invalid opcode and ASCQ 0.
    return check(io, static_cast<uint8_t>(fw_int(fail, "key", kKeyIllegal)),
                 static_cast<uint8_t>(fw_int(fail, "asc", kAscInvalidOpcode)),
                 static_cast<uint8_t>(fw_int(fail, "ascq", 0)));
  }
  switch (op) {
    case 0x00:  // TEST UNIT READY
      // TEST UNIT READY accepts only zero bytes 1-4 and transfers no data.
      return (io->cdb[1] | io->cdb[2] | io->cdb[3] | io->cdb[4]) != 0 ? invalid_field(io) : SCSI_GOOD;
    case 0x03:
      return request_sense(drive, io);
    case 0x12:
      return inquiry(drive, io);
    case 0x1a:
      return mode_sense(drive, io, false);
    case 0x5a:
      return mode_sense(drive, io, true);
    case 0x4d:
      return log_sense(drive, io);
    case 0x37:
      return read_defects(drive, io, false);
    case 0xb7:
      return read_defects(drive, io, true);
    default:
      return check(io, kKeyIllegal, kAscInvalidOpcode);
  }
}

// The sixteen decoders of the SAS SMART report, in run order. Each reads
// its pages with the commands of scsi_log.cpp and never reads beyond the
// bytes the drive returned (the page length plus the header, within what
// was asked) nor beyond a parameter's own length.
#include <stdio.h>
#include <string.h>

#include "base/bytes.h"
#include "base/diag.h"
#include "commands/pd/smart/scsi_log.h"

namespace {

// Allocation length for the pages read short; the two vendor decoders size their stack buffers by
// it and reject any page whose declared length plus header exceeds it.
constexpr uint16_t kShort = 252;
// Allocation length for the pages read whole into st->resp, which holds SCSI_LOG_RESP_LEN bytes;
// error_events compares a page's full length with it to report a cut answer.
constexpr uint16_t kLong = 4096;
// Marks a temperature that was not read; a drive byte of 255 prints the same way.
constexpr uint8_t kNotAvailable = 255;

// Drive text reaches the terminal as printable bytes only.
void print_text(const uint8_t *p, size_t n) {
  // Bytes outside 0x20..0x7e become '.', so control or escape bytes from the drive never reach the
  // terminal as they are.
  for (size_t i = 0; i < n; ++i) putchar(p[i] >= 0x20 && p[i] < 0x7f ? p[i] : '.');
}

// One parameter of a page walk: its start, code, length with header, and
// whether it lies whole inside the page.
struct param {
  // First byte of the parameter header: bytes 0-1 hold the code, byte 3 the data length.
  const uint8_t *p;
  uint16_t code;
  // Header plus data, so 4 to 259; byte 3 alone gives at most 255 data bytes.
  uint32_t len;
  // Counts from this parameter's start to the end of what the decoder may read, never past the
  // returned bytes.
  uint32_t left;  // bytes of the page from its start
  // For example, left 6 with byte 3 equal to 4 gives len 8 > 6, so the parameter is partial and
  // its data must not be read beyond left.
  bool whole() const { return len <= left; }
};

// Walks the parameters from byte 4 while at least 4 bytes remain.
template <class F>
void walk(const uint8_t *page, uint32_t avail, F each) {
  // The condition keeps the 4-byte header readable, so avail - off below never underflows; a page
  // of exactly 4 bytes gives no parameters.
  for (uint32_t off = 4; off + 4 <= avail;) {
    // The callback gets partial parameters too; each caller decides from whole() or left how far
    // it may read.
    param pr{page + off, bytes_be16(page + off), page[off + 3] + 4u, avail - off};
    // A false return stops the walk; a partial parameter moves off past avail, so the loop also
    // ends after it when the callback returns true.
    if (!each(pr)) return;
    off += pr.len;
  }
}

// Both lines always print; either value equal to kNotAvailable shows "<not available>" instead of
// degrees.
void print_temperature(uint8_t current, uint8_t trip) {
  printf("Current Drive Temperature:     ");
  if (current == kNotAvailable) printf("<not available>");
  else printf("%u C", current);
  printf("\nDrive Trip Temperature:        ");
  if (trip == kNotAvailable) printf("<not available>");
  else printf("%u C", trip);
  printf("\n");
}

// 1. TapeAlert note.
void tape_alert(const scsi_log_dev *, scsi_log_state *st) {
  // Only tape drives get a line, and only when page 0x2E is missing from the supported list; disks
  // print nothing here.
  if (st->is_tape && !scsi_log_page_listed(st, 0x2e, 0)) printf("TapeAlert Not Supported\n");
}

// The SPC descriptions of ASC 0x5D, ASCQ 0x00 to 0x6C.
bool failure_prediction_text(uint8_t ascq, char *out, size_t size) {
  // Indexed directly by ASCQ 0 to 3.
  static const char *const first[] = {"FAILURE PREDICTION THRESHOLD EXCEEDED",
                                      "MEDIA FAILURE PREDICTION THRESHOLD EXCEEDED",
                                      "LOGICAL UNIT FAILURE PREDICTION THRESHOLD EXCEEDED",
                                      "SPARE AREA EXHAUSTION PREDICTION THRESHOLD EXCEEDED"};
  // Indexed by the high nibble of the ASCQ minus one, so nibbles 1 to 6.
  static const char *const part[] = {"HARDWARE",  "CONTROLLER", "DATA CHANNEL", "SERVO",
                                     "SPINDLE", "FIRMWARE"};
  // Indexed by the low nibble of the ASCQ, 0 to 0x0C, thirteen entries.
  static const char *const cause[] = {"GENERAL HARD DRIVE FAILURE", "DRIVE ERROR RATE TOO HIGH",
                                      "DATA ERROR RATE TOO HIGH",   "SEEK ERROR RATE TOO HIGH",
                                      "TOO MANY BLOCK REASSIGNS",   "ACCESS TIMES TOO HIGH",
                                      "START UNIT TIMES TOO HIGH",  "CHANNEL PARAMETRICS",
                                      "CONTROLLER DETECTED",        "THROUGHPUT PERFORMANCE",
                                      "SEEK TIME PERFORMANCE",      "SPIN-UP RETRY COUNT",
                                      "DRIVE CALIBRATION RETRY COUNT"};
  // snprintf returns the length it would write, so the result is true whenever the text is
  // non-empty, even if cut to size.
  if (ascq <= 3) return snprintf(out, size, "%s", first[ascq]) > 0;
  if (ascq == 0x1d) return snprintf(out, size, "HARDWARE IMPENDING FAILURE POWER LOSS PROTECTION CIRCUIT") > 0;
  // For example ASCQ 0x23 gives hi 2 and lo 3: "CONTROLLER IMPENDING FAILURE SEEK ERROR RATE TOO
  // HIGH".
  unsigned hi = ascq >> 4, lo = ascq & 15;
  // Values such as 0x04 to 0x0F other than the first four, low nibbles 0x0D to 0x0F, and high
  // nibbles above 6 have no text; the caller then prints the raw ASCQ.
  if (hi < 1 || hi > 6 || lo > 0x0c) return false;
  return snprintf(out, size, "%s IMPENDING FAILURE %s", part[hi - 1], cause[lo]) > 0;
}

// 2. Health status and temperature.
void health(const scsi_log_dev *dev, scsi_log_state *st) {
  // Shared by the log page read and REQUEST SENSE; each overwrites it before its own use.
  uint16_t got = 0;
  // Tape drives get no health line and no temperature from this decoder.
  if (st->is_tape) return;
  // Left at 255 unless the IE page carries them, so missing data prints as not available.
  uint8_t current = kNotAvailable, trip = kNotAvailable;
  uint8_t asc = 0, ascq = 0;
  // When the temperature page is listed, decoder 5 prints the temperatures, so this one neither
  // reads nor prints them.
  const bool temp_page = scsi_log_page_listed(st, 0x0d, 0);
  if (scsi_log_page_listed(st, 0x2f, 0)) {
    // Static keeps the 4096-byte aligned buffer off the stack; the data is not kept between calls
    // in any way the code relies on, and only kShort bytes are asked for.
    alignas(4096) static uint8_t ie[kLong];
    int ret = scsi_log_sense(dev, 0x2f, 0, ie, kShort, &got);
    // Computed before the status is checked, but only used when ret is 0.
    uint32_t avail = scsi_log_page_avail(ie, got);
    if (ret != 0) {
      diag(0, "IE_LPAGE failed, IE page\n");
    } else if (avail < 8 || bytes_be16(ie + 2) > 0xffff - 4 || ie[4] != 0 || ie[5] != 0) {
      diag(0, "IE_LPAGE failed, IE page, bad parameter code or length\n");
    } else {
      // Parameter length of the first parameter; its data starts at byte 8: ASC, ASCQ, then
      // current and trip temperature.
      uint8_t pl = ie[7];
      // Each byte is read only when both the parameter length and the returned bytes cover it; pl
      // 2 with avail 10 yields ASC and ASCQ while both temperatures stay 255.
      if (pl >= 2 && avail >= 10) {
        asc = ie[8];
        ascq = ie[9];
        if (!temp_page) {
          if (pl >= 3 && avail >= 11) current = ie[10];
          if (pl >= 4 && avail >= 12) trip = ie[11];
        }
      }
    }
  }
  bool ok_printed = false;
  // ASC 0 means the IE page was not read, failed, or reported no exception; REQUEST SENSE is then
  // asked for the drive's current sense data.
  if (asc == 0) {
    uint8_t sense[18];
    // REQUEST SENSE with an allocation length of 18, the size of the buffer.
    const uint8_t cdb[6] = {0x03, 0, 0, 0, sizeof(sense), 0};
    if (scsi_log_send_cdb(dev, cdb, sizeof(cdb), sense, sizeof(sense), &got) != 0) {
      diag(0, "Request Sense failed\n");
      // A failed REQUEST SENSE ends the decoder before any status or temperature line.
      return;
    }
    uint8_t code = sense[0] & 0x7f;
    // Fixed-format sense (response codes 0x70 and 0x71) whose additional length and returned bytes
    // both reach byte 13, where ASC and ASCQ sit; anything else is taken as OK.
    if ((code == 0x70 || code == 0x71) && sense[7] + 8 >= 14 && got >= 14) {
      asc = sense[12];
      ascq = sense[13];
    } else {
      printf("SMART Health Status: OK\n");
      ok_printed = true;
    }
  }
  if (!ok_printed) {
    // Stays empty for any ASC other than 0x5D and 0x0B, so such an ASC, or an ASC of 0 from
    // REQUEST SENSE, ends in the OK line.
    char text[96] = {};
    if (asc == 0x5d) {
      // ASCQ 0xFF is the test value of the prediction; ASCQ above 0x6C or without a table text
      // prints as a number.
      if (ascq == 0xff) snprintf(text, sizeof(text), "FAILURE PREDICTION THRESHOLD EXCEEDED (FALSE)");
      else if (ascq > 0x6c || !failure_prediction_text(ascq, text, sizeof(text)))
        snprintf(text, sizeof(text), "FAILURE PREDICTION THRESHOLD EXCEEDED: ascq=0x%x", ascq);
    } else if (asc == 0x0b) {
      // Indexed by ASCQ 0 to 2; higher values print as a number.
      static const char *const warn[] = {"WARNING", "WARNING - SPECIFIED TEMPERATURE EXCEEDED",
                                         "WARNING - ENCLOSURE DEGRADED"};
      if (ascq <= 2) snprintf(text, sizeof(text), "%s", warn[ascq]);
      else snprintf(text, sizeof(text), "WARNING: ascq=0x%x", ascq);
    }
    if (text[0] != '\0') printf("SMART Health Status: %s [asc=%x, ascq=%x]\n", text, asc, ascq);
    else printf("SMART Health Status: OK\n");
  }
  // Temperatures print here only when page 0x0D is not listed and decoder 5 will not print them.
  if (!temp_page) print_temperature(current, trip);
  printf("\n");
}

// 3. Solid-state media: percentage used.
void solid_state(const scsi_log_dev *dev, scsi_log_state *st) {
  uint16_t got = 0;
  // Disks only; a failed read ends the decoder silently.
  if (!st->is_disk || scsi_log_sense(dev, 0x11, 0, st->resp, kLong, &got) != 0) return;
  uint32_t avail = scsi_log_page_avail(st->resp, got);
  // Declared length plus header must hold at least one 8-byte parameter; this check uses the
  // declared length, while the walk uses the returned bytes.
  if (bytes_be16(st->resp + 2) + 4u < 12) {
    diag(0, "%s length is %d, too short\n", "Solid state media", bytes_be16(st->resp + 2) + 4);
    return;
  }
  walk(st->resp, avail, [](const param &p) {
    // Only parameter 1 is printed; all others are passed over.
    if (p.code != 0x0001) return true;
    // The value is the single data byte at offset 7, so the parameter needs 8 bytes and must lie
    // whole in the answer.
    if (p.len < 8 || !p.whole()) {
      printf("%s Percentage used endurance indicator parameter too short (pl=%d)\n", "Solid state media",
             static_cast<int>(p.len));
      return false;
    }
    printf("%s: %d%%\n", "Percentage used endurance indicator", p.p[7]);
    return true;
  });
}

// 4. Format status.
void format_status(const scsi_log_dev *dev, scsi_log_state *st) {
  uint16_t got = 0;
  if (!st->is_disk || scsi_log_sense(dev, 0x08, 0, st->resp, kLong, &got) != 0) return;
  // Same minimum as the solid-state page: the header and one 8-byte parameter.
  if (bytes_be16(st->resp + 2) + 4u < 12) {
    diag(0, "%s %d length is %d, too short\n", "Format Status", 8, bytes_be16(st->resp + 2) + 4);
    return;
  }
  // Indexed by parameter code 1 to 4; slot 0 is never used because other codes are skipped.
  static const char *const names[] = {nullptr, "Grown defects during certification",
                                      "Total blocks reassigned during format", "Total new blocks reassigned",
                                      "Power on minutes since format"};
  walk(st->resp, scsi_log_page_avail(st->resp, got), [](const param &p) {
    if (p.code < 1 || p.code > 4) return true;
    // A partial parameter ends the walk without a line.
    if (!p.whole()) return false;
    // True only with at least one data byte, all 0xFF; a header-only parameter prints 0 through
    // scsi_log_param_value.
    bool all_ff = p.len > 4;
    for (uint32_t i = 4; i < p.len; ++i) all_ff = all_ff && p.p[i] == 0xff;
    if (all_ff) printf("%s <not available>\n", names[p.code]);
    else printf("%s = %llu\n", names[p.code], static_cast<unsigned long long>(scsi_log_param_value(p.p, p.left)));
    return true;
  });
}

// 5. Temperature page.
void temperature(const scsi_log_dev *dev, scsi_log_state *st) {
  uint16_t got = 0;
  uint8_t *b = st->resp;
  // Only the first 16 bytes matter, so the short length is enough.
  if (scsi_log_sense(dev, 0x0d, 0, b, kShort, &got) != 0) return;
  // The low six bits of byte 0 carry the page code; any other page is warned about and ignored.
  if ((b[0] & 0x3f) != 0x0d) {
    diag(0, "[warning] Bad Resp \n");
    return;
  }
  uint32_t avail = scsi_log_page_avail(b, got);
  // Fixed positions: byte 9 is the last data byte of the first parameter and byte 15 that of the
  // second; each is read only when the answer reaches it, otherwise it prints as not available.
  print_temperature(avail > 9 ? b[9] : kNotAvailable, avail > 15 ? b[15] : kNotAvailable);
  printf("\n");
}

// 6. Background scan results: accumulated power-on time.
void background_scan(const scsi_log_dev *dev, scsi_log_state *st) {
  uint16_t got = 0;
  if (!st->is_disk) return;
  // Unlike most decoders, a failed read is reported.
  if (scsi_log_sense(dev, 0x15, 0, st->resp, kLong, &got) != 0) {
    diag(0, "scsi_get_print_background_results Failed\n");
    return;
  }
  // Under 20 bytes by the declared length the page is skipped without a line.
  if (bytes_be16(st->resp + 2) + 4u < 20) return;
  walk(st->resp, scsi_log_page_avail(st->resp, got), [](const param &p) {
    // Bytes 4-7 of parameter 0 hold minutes; both its length and the bytes left must exceed 15
    // before they are read. For example 1505 minutes prints 25:05.
    if (p.code == 0x0000 && p.len > 15 && p.left > 15) {
      uint32_t minutes = bytes_be32(p.p + 4);
      printf("%sAccumulated power on time, hours:minutes %u:%02u\n", "", minutes / 60, minutes % 60);
    }
    // The walk goes on past parameter 0 as long as each parameter lies whole.
    return p.whole();
  });
}

// 7. Start-stop cycle counter.
void startstop_cycle_counter(const scsi_log_dev *dev, scsi_log_state *st) {
  uint16_t got = 0;
  if (scsi_log_sense(dev, 0x0e, 0, st->resp, kShort, &got) != 0) return;
  uint32_t avail = scsi_log_page_avail(st->resp, got);
  // A hand-written walk, because a partial parameter must stop it before off moves, which the
  // final short-page test depends on.
  uint32_t off = 4;
  for (; off + 4 <= avail;) {
    const uint8_t *p = st->resp + off;
    uint32_t len = p[3] + 4u;
    // A parameter running past the answer ends the loop with off at its start.
    if (len > avail - off) break;
    off += len;
    // Parameters shorter than 8 bytes have no 4-byte value and are passed over.
    if (len < 8) continue;
    uint16_t code = bytes_be16(p);
    // A value of 0xFFFFFFFF marks a count the drive does not know; such counters are not printed.
    bool unknown = p[4] == 0xff && p[5] == 0xff && p[6] == 0xff && p[7] == 0xff;
    if (code == 0x0001) {
      // The date parameter is 10 bytes: four year characters at 4-7 and two week characters at
      // 8-9; any other length prints nothing.
      if (len == 10) {
        printf("Manufactured in week ");
        print_text(p + 8, 2);
        printf(" of year ");
        print_text(p + 4, 4);
        printf("\n");
      }
      continue;
    }
    if (unknown) continue;
    static const char *const names[] = {"Specified cycle count over device lifetime", "Accumulated start-stop cycles",
                                        "Specified load-unload count over device lifetime",
                                        "Accumulated load-unload cycles"};
    // Codes 3 to 6 map to names[code - 3]; code 4, for example, prints the accumulated start-stop
    // cycles.
    if (code >= 3 && code <= 6) printf("%s:  %u\n", names[code - 3], bytes_be32(p + 4));
  }
  // Only a page that ends inside a parameter header is short.
  if (off < avail && avail - off < 4) printf("StartStop short\n");
}

// 8. Grown defect list size.
void grown_defects(const scsi_log_dev *dev, scsi_log_state *st) {
  if (!st->is_disk) return;
  uint8_t b[8];
  uint32_t length = 0;
  uint16_t got = 0;
  // READ DEFECT DATA (12): byte 1 holds the list bits and format, bytes 6-9 the 8-byte allocation
  // length, enough for the header only.
  const uint8_t cdb12[12] = {0xb7, 0x0c, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0};
  // Only a full 8-byte header counts; its bytes 4-7 hold the list length in bytes.
  if (scsi_log_send_cdb(dev, cdb12, sizeof(cdb12), b, 8, &got) == 0 && got == 8) {
    length = bytes_be32(b + 4);
  } else {
    diag(0, "%s (12) Failed:\n", "Read defect list");
    // The list bits belong in byte 2 of the ten-byte CDB.
    const uint8_t cdb10[10] = {0x37, 0, 0x0c, 0, 0, 0, 0, 0, 4, 0};
    if (scsi_log_send_cdb(dev, cdb10, sizeof(cdb10), b, 4, &got) != 0 || got != 4) {
      diag(0, "%s (10) Failed:\n", "Read defect list");
      return;
    }
    length = bytes_be16(b + 2);
  }
  // Both header forms echo the list bits and format in byte 1.
  uint8_t format = b[1] & 7;
  // Only the grown-list bit set with the primary-list bit clear counts as the grown list.
  if ((b[1] & 0x18) != 0x08) {
    printf("%s: asked for grown list but didn't get it\n", "Read defect list");
  } else if (format == 7) {
    printf("defect list format %d unknown\n", format);
    if (length != 0) printf("Grown defect list length=%u bytes [unknown number of elements]\n\n", length);
    else printf("Elements in grown defect list: 0\n");
  } else if (length == 0) {
    printf("Elements in grown defect list: 0\n");
  } else if (format == 6) {
    printf("Grown defect list length=%u bytes [unknown number of elements]\n\n", length);
  } else {
    // Format 0 entries take 4 bytes and the others 8; a length of 64 in format 4 prints 8
    // elements.
    printf("Elements in grown defect list: %u\n\n", length / (format == 0 ? 4 : 8));
  }
}

// 9. Vendor cache page.
void seagate_cache_lpage(const scsi_log_dev *dev, scsi_log_state *st) {
  uint16_t got = 0;
  if (!st->is_disk) return;
  // Stack buffer of kShort bytes, so the page may not declare more.
  uint8_t b[kShort];
  if (scsi_log_sense(dev, 0x37, 0, b, kShort, &got) != 0) return;
  uint32_t len = bytes_be16(b + 2) + 4u;
  if (len > kShort) {
    diag(0, "seagate_cache_lpage len(%d) too long\n", static_cast<int>(len));
    return;
  }
  // From here len is the readable byte count, bounded by what the drive returned.
  len = scsi_log_page_avail(b, got);
  bool unexpected = false;
  // First pass only checks the codes: names has five entries, so any code above 4 makes the page
  // skipped whole.
  walk(b, len, [&](const param &p) {
    unexpected = unexpected || p.code > 4;
    return p.whole();
  });
  if (unexpected) {
    diag(0, "Vendor (%s) lpage has unexpected parameter, skip\n", "Seagate Cache");
    return;
  }
  printf("Vendor (%s) information\n", "Seagate Cache");
  static const char *const names[] = {"  Blocks sent to initiator", "  Blocks received from initiator",
                                      "  Blocks read from cache and sent to initiator",
                                      "  Number of read and write commands whose size <= segment size",
                                      "  Number of read and write commands whose size > segment size"};
  // Second pass prints, stopping at the first partial parameter.
  walk(b, len, [](const param &p) {
    if (!p.whole()) return false;
    printf("%s = %llu\n", names[p.code], static_cast<unsigned long long>(scsi_log_param_value(p.p, p.left)));
    return true;
  });
  printf("\n");
}

// 10. Vendor factory page.
void seagate_factory_lpage(const scsi_log_dev *dev, scsi_log_state *st) {
  uint16_t got = 0;
  if (!st->is_disk) return;
  uint8_t b[kShort];
  if (scsi_log_sense(dev, 0x3e, 0, b, kShort, &got) != 0) return;
  uint32_t len = bytes_be16(b + 2) + 4u;
  if (len > kShort) {
    diag(0, "seagate_factory_lpage len(%d) too long\n", static_cast<int>(len));
    return;
  }
  len = scsi_log_page_avail(b, got);
  // Counts the known codes 0 and 8 against all others to judge whether the page has the expected
  // layout.
  int good = 0, bad = 0;
  walk(b, len, [&](const param &p) {
    if (p.code == 0x0000 || p.code == 0x0008) ++good;
    else ++bad;
    return p.whole();
  });
  // Needs at least two known parameters and no more than four unknown ones.
  if (good < 2 || bad > 4) {
    diag(0, "\nVendor (Seagate/Hitachi) factory lpage has too many unexpected parameters, skip\n");
    return;
  }
  printf("Vendor (Seagate/Hitachi) factory information\n");
  walk(b, len, [](const param &p) {
    if (!p.whole()) return false;
    unsigned long long v = scsi_log_param_value(p.p, p.left);
    // Parameter 0 counts minutes; 90 prints as 1.50 hours.
    if (p.code == 0x0000) printf("  number of hours powered up = %.2f\n", static_cast<double>(v) / 60.0);
    else if (p.code == 0x0008) printf("  number of minutes until next internal SMART test = %llu\n", v);
    else diag(0, "Vendor (Seagate/Hitachi) factory lpage: unknown parameter code [0x%x]\n", p.code);
    return true;
  });
  printf("\n");
}

// Slots 0 to 6 hold parameter codes 0 to 6; slot 7 takes the last parameter with any higher code.
struct err_counters {
  bool found[8];
  unsigned long long counter[8];
};

void parse_err_counters(const uint8_t *b, uint32_t avail, err_counters *ec) {
  *ec = {};
  walk(b, avail, [ec](const param &p) {
    if (!p.whole()) return false;
    unsigned k = p.code <= 6 ? p.code : 7;
    ec->found[k] = true;
    ec->counter[k] = scsi_log_param_value(p.p, p.left);
    return true;
  });
}

// 11. Error counter log.
void error_counters(const scsi_log_dev *dev, scsi_log_state *st) {
  uint16_t got = 0;
  // Read, write and verify pages, in the order of the row labels below.
  static const uint8_t pages[3] = {0x03, 0x02, 0x05};
  static const char *const rows[3] = {"read:   ", "write:  ", "verify: "};
  err_counters ec[3];
  bool found[3] = {};
  for (int i = 0; i < 3; ++i) {
    // A failed page leaves its row not found; rows not found are never printed.
    if (scsi_log_sense(dev, pages[i], 0, st->resp, kShort, &got) != 0) continue;
    parse_err_counters(st->resp, scsi_log_page_avail(st->resp, got), &ec[i]);
    found[i] = true;
    // The verify row prints only when one of counters 0 to 6 is non-zero.
    if (i == 2) {
      found[i] = false;
      for (int k = 0; k <= 6; ++k) found[i] = found[i] || (ec[i].found[k] && ec[i].counter[k] != 0);
    }
  }
  if (!found[0] && !found[1] && !found[2]) {
    printf("Error Counter logging not supported\n");
    return;
  }
  printf("Error counter log:\n");
  printf("           Errors Corrected by           Total   Correction     Gigabytes    Total\n");
  printf("               ECC          rereads/    errors   algorithm      processed    uncorrected\n");
  printf("           fast | delayed   rewrites  corrected  invocations   [10^9 bytes]  errors\n");
  for (int i = 0; i < 3; ++i) {
    if (!found[i]) continue;
    const unsigned long long *c = ec[i].counter;
    printf("%s%8llu %8llu  %8llu  %8llu   %8llu", rows[i], c[0], c[1], c[2], c[3], c[4]);
    // Counter 5 counts bytes processed and prints in units of 10^9; counter 6 is the total of
    // uncorrected errors, and slot 7 is never printed.
    printf("   %12.3f    %8llu\n", static_cast<double>(c[5]) / 1e9, c[6]);
  }
}

// 12. Non-medium errors.
void non_medium_err_page(const scsi_log_dev *dev, scsi_log_state *st) {
  uint16_t got = 0;
  // The blank line below prints even when the read fails.
  if (scsi_log_sense(dev, 0x06, 0, st->resp, kShort, &got) == 0) {
    walk(st->resp, scsi_log_page_avail(st->resp, got), [](const param &p) {
      if (!p.whole()) return false;
      unsigned long long v = scsi_log_param_value(p.p, p.left);
      if (p.code == 0x0000) printf("\nNon-medium error count: %8llu\n", v);
      else if (p.code == 0x8009) printf("Track following error count [Hitachi]: %8llu\n", v);
      else if (p.code == 0x8015) printf("Positioning error count [Hitachi]: %8llu\n", v);
      return true;
    });
  }
  printf("\n");
}

// Lines of 16 bytes: the offset, then the bytes in two groups of eight.
void hex_dump(const uint8_t *p, uint32_t n) {
  // Offset at column 1, bytes 0-7 from column 8 and bytes 8-15 from column 33, three columns
  // apiece.
  for (uint32_t start = 0; start < n; start += 16) {
    char line[81];
    memset(line, ' ', 80);
    line[80] = '\0';
    char num[16];
    // The offset needs at most eight hex digits, so it fits before column 8.
    int w = snprintf(num, sizeof(num), "%.2x", start);
    memcpy(line + 1, num, static_cast<size_t>(w));
    for (uint32_t i = 0; i < 16 && start + i < n; ++i) {
      snprintf(num, sizeof(num), "%.2x", p[start + i]);
      // Byte 8, for example, lands at column 33, leaving a wider gap between the two groups.
      size_t col = i < 8 ? 8 + 3 * i : 33 + 3 * (i - 8);
      memcpy(line + col, num, 2);
    }
    // Trailing spaces are cut, so a short last line ends at its last byte.
    size_t end = 80;
    while (end > 0 && line[end - 1] == ' ') --end;
    line[end] = '\0';
    printf("%s\n", line);
  }
}

// 13. Last n error events.
void error_events(const scsi_log_dev *dev, scsi_log_state *st) {
  uint16_t got = 0;
  if (scsi_log_sense(dev, 0x07, 0, st->resp, kLong, &got) != 0) return;
  // Full length of the page as the drive declared it; beyond 4096 bytes the answer is cut and a
  // note prints at the end.
  uint32_t full = bytes_be16(st->resp + 2) + 4u;
  bool cut = full > kLong;
  // A page length of 3 or less leaves no room for a parameter header.
  if (bytes_be16(st->resp + 2) <= 3) {
    printf("\nNo error events logged\n\n");
    return;
  }
  uint32_t avail = scsi_log_page_avail(st->resp, got);
  printf("\nLast n error events log page\n");
  for (uint32_t off = 4; off + 4 <= avail;) {
    const uint8_t *p = st->resp + off;
    // Parameter length without the 4-byte header.
    uint32_t n = p[3];
    // A value cut by the end of the answer shows only what was returned.
    uint32_t shown = n <= avail - off - 4 ? n : avail - off - 4;
    if (n > 0) {
      // Low two bits of byte 2 equal to 3 select a hex dump; bit 0 alone selects text; other
      // values print nothing for the event.
      if ((p[2] & 3) == 3) {
        printf("  Error event %d:\n", bytes_be16(p));
        printf("    [binary]:\n");
        hex_dump(p + 4, shown);
      } else if ((p[2] & 1) != 0) {
        printf("  Error event %d:\n", bytes_be16(p));
        printf("    ");
        print_text(p + 4, shown);
        printf("\n");
      }
    }
    // Moves by the declared length even when the shown part was cut, which ends the loop on a cut
    // parameter.
    off += n + 4;
    // One or two trailing bytes cannot start another parameter and are reported as a short page.
    if (off < avail && avail - off < 3) {
      printf("  <<short Last n error events log page>>\n");
      break;
    }
  }
  if (cut) printf(" >>>> log truncated, fetched %d of %d available bytes\n", kLong, static_cast<int>(full));
  printf("\n");
}

// 14. Pending defects.
void pending_defects(const scsi_log_dev *dev, scsi_log_state *st) {
  uint16_t got = 0;
  if (scsi_log_sense(dev, 0x15, 0x01, st->resp, kLong, &got) != 0) return;
  if ((st->resp[0] & 0x3f) != 0x15) {
    diag(0, "[warning] Bad Resp \n");
    return;
  }
  // A declared length beyond the buffer is rejected before the walk.
  if (bytes_be16(st->resp + 2) > kLong - 4) {
    diag(0, "%s %d too long\n", "Pending Defects", bytes_be16(st->resp + 2));
    return;
  }
  walk(st->resp, scsi_log_page_avail(st->resp, got), [](const param &p) {
    if (p.code == 0x0000) {
      // Parameter 0 carries the count in bytes 4-7 and needs 8 bytes.
      if (p.len < 8 || p.left < 8) {
        printf("%s truncated descriptor\n", "Pending Defects");
        return false;
      }
      uint32_t count = bytes_be32(p.p + 4);
      printf("  Pending defect count:");
      if (count == 0) printf("0 %s\n", "Pending Defects");
      else if (count == 1) printf("1 Pending Defect, LBA and accumulated_power_on_hours follow\n");
      else printf("%u %s: index, LBA and accumulated_power_on_hours follow\n", count, "Pending Defects");
      return true;
    }
    // Every other code is a defect descriptor: power-on hours at bytes 4-7 and the LBA at bytes
    // 8-15, so 16 bytes are needed.
    if (p.len < 16 || p.left < 16) {
      printf("%s truncated descriptor\n", "Pending Defects");
      return false;
    }
    unsigned long long lba = bytes_be64(p.p + 8);
    printf("  %4d:  0x%-16llx,  %5u\n", p.code, lba, bytes_be32(p.p + 4));
    return true;
  });
}

// The control mode page (0x0A), current values, in the form the drives of
// this run take; the offset of the page and the answer's length, or -1.
int control_page(const scsi_log_dev *dev, const scsi_log_state *st, uint8_t *mode, bool any_failure_retries,
                 int *resp_len) {
  // mode_sense_size from earlier drives: 0 tries form 6 first, 6 keeps it, 10 uses form 10
  // directly.
  const uint8_t known = st->mode_sense_size;
  int form = known == 0 ? 6 : known;
  int ret;
  uint16_t got = 0;
  // Covers 0 and 6 alike; a value from 1 to 5 would also take this branch.
  if (known < 7) {
    ret = scsi_mode_sense6(dev, 0x0a, 0, mode, &got);
    // Form 10 is retried on CHECK CONDITION, or on any failure when the caller allows it.
    if (ret != 0 && (ret == 2 || any_failure_retries)) {
      ret = scsi_mode_sense10(dev, 0x0a, 0, mode, &got);
      form = 10;
    }
  } else if (known == 10) {
    ret = scsi_mode_sense10(dev, 0x0a, 0, mode, &got);
    form = 10;
  } else {
    // Any other stored value yields no command and no page.
    return -1;
  }
  // On failure resp_len is left as the caller set it.
  if (ret != 0) return -1;
  // Offset and length come from the header of the form that succeeded.
  int off = scsi_mode_page_offset(mode, got, form);
  *resp_len = scsi_mode_resp_len(mode, got, form);
  return off;
}

// 15. GLTSD note.
void gltsd_note(const scsi_log_dev *dev, scsi_log_state *st) {
  uint8_t mode[SCSI_LOG_MODE_LEN];
  int len = 0;
  int off = control_page(dev, st, mode, false, &len);
  // Bytes off to off+2 must lie inside the answer before they are read.
  if (off < 0 || off + 3 > len) return;
  // Needs a page length above 9; bit 1 of page byte 2 is the flag this line reports.
  if (mode[off + 1] > 9 && (mode[off + 2] & 0x02) != 0)
    printf("\n[GLTSD (Global Logging Target Save Disable) set.]\n");
}

void self_test_duration(const scsi_log_dev *dev, const scsi_log_state *st) {
  uint8_t mode[SCSI_LOG_MODE_LEN];
  int len = 0;
  // Unlike gltsd_note, any MODE SENSE (6) failure retries form 10.
  int off = control_page(dev, st, mode, true, &len);
  // The page's bytes 10-11 only when the answer holds them.
  if (off < 0 || mode[off + 1] <= 9 || off + 12 > len) return;
  // Page bytes 10-11 in seconds; 0xFFFF sends the lookup to VPD page 0x86.
  int seconds = bytes_be16(mode + off + 10);
  if (seconds == 0xffff) {
    uint8_t vpd[64];
    // INQUIRY with the EVPD bit, page 0x86, allocation length 64.
    const uint8_t cdb[6] = {0x12, 0x01, 0x86, 0, 64, 0};
    seconds = 0;
    uint16_t got = 0;
    // Bytes 10-11 of the VPD page are minutes and are read only when both the returned bytes and
    // the page length reach them; 90 minutes gives 5400 seconds.
    if (scsi_log_send_cdb(dev, cdb, sizeof(cdb), vpd, sizeof(vpd), &got) == 0 && got >= 12 &&
        bytes_be16(vpd + 2) > 11)
      seconds = bytes_be16(vpd + 10) * 60;
  }
  // Zero, from either source, prints nothing.
  if (seconds <= 0) return;
  // Up to four hours prints in minutes, longer in hours: 18000 seconds prints 5.0 hours.
  if (seconds <= 14400)
    printf("\nLong (extended) %s duration: %d seconds [%.1f minutes]\n", "Self Test", seconds, seconds / 60.0);
  else
    printf("\nLong (extended) %s duration: %d seconds [%.1f hours]\n", "Self Test", seconds, seconds / 3600.0);
}

// 16. Self-test log and the extended self-test duration.
void self_test_log(const scsi_log_dev *dev, scsi_log_state *st) {
  uint16_t got = 0;
  // Listing is checked here instead of by the table, so an unlisted page prints a note.
  if (!scsi_log_page_listed(st, 0x10, 0)) {
    printf("Device does not support Self Test logging\n");
    return;
  }
  // The header plus twenty 20-byte entries: 4 + 0x190.
  constexpr uint16_t kLen = 404;
  if (scsi_log_sense(dev, 0x10, 0, st->resp, kLen, &got) != 0) return;
  // Any other page length leaves the layout unknown, so the log is not printed.
  if (bytes_be16(st->resp + 2) != 0x190) {
    printf("%s sense page length is 0x%x not 0x190 bytes\n", "Self Test", bytes_be16(st->resp + 2));
    return;
  }
  static const char *const tests[] = {"Default         ", "Background short", "Background long ",
                                      "Reserved(3)     ", "Abort background", "Foreground short",
                                      "Foreground long ", "Reserved(7)     "};
  static const char *const results[] = {"Completed                ", "Aborted (by user command)",
                                        "Aborted (device reset ?) ", "Unknown error, incomplete",
                                        "Completed, segment failed", "Failed in first segment  ",
                                        "Failed in second segment ", "Failed in segment",
                                        "Reserved(8)              ", "Reserved(9)              ",
                                        "Reserved(10)             ", "Reserved(11)             ",
                                        "Reserved(12)             ", "Reserved(13)             ",
                                        "Reserved(14)             ", "Self test in progress ..."};
  // Up to twenty entries, each only when all of its 20 bytes came back.
  for (int i = 0; i < 20 && 4u + 20u * (i + 1) <= got; ++i) {
    const uint8_t *e = st->resp + 4 + 20 * i;
    uint16_t hours = bytes_be16(e + 6);
    // Hours and status both zero mark an empty entry; the log ends at the first one, and an empty
    // first entry returns before the duration is printed.
    if (hours == 0 && e[4] == 0) {
      if (i == 0) printf("No %ss have been logged\n\n", "Self Test");
      if (i == 0) return;
      break;
    }
    if (i == 0) {
      printf("SMART %s log\n", "Self Test");
      printf("Num  Test              Status                 segment  LifeTime  LBA_first_err [SK ASC ASQ]\n");
      printf("     Description                              number   (hours)\n");
    }
    // Result in the low nibble of byte 4, test code in its top three bits, indexing the
    // eight-entry tests table.
    unsigned result = e[4] & 15;
    printf("#%2d  %s", bytes_be16(e), tests[e[4] >> 5]);
    printf("  %s%s", results[result], result == 7 ? " -->    " : "");
    // Byte 5 is the segment number; zero prints a dash.
    if (e[5] != 0) printf(" %3u", e[5]);
    else printf("   -");
    // Result 15 with zero hours is a test still running.
    if (hours == 0 && result == 15) printf("     NOW");
    else printf("   %5u", hours);
    bool lba_ff = true;
    unsigned long long lba = 0;
    // Bytes 8-15 form the LBA big-endian; all 0xFF means no LBA was recorded.
    for (int k = 8; k < 16; ++k) {
      lba_ff = lba_ff && e[k] == 0xff;
      lba = lba << 8 | e[k];
    }
    // Right-aligned under its heading, as the "-" of an entry without one.
    if (!lba_ff && result >= 1 && result <= 14) printf("%18llu", lba);
    else printf("                 -");
    // Sense key in the low nibble of byte 16, ASC and ASCQ in bytes 17-18; a zero sense key prints
    // dashes.
    if ((e[16] & 15) != 0) printf(" [0x%x 0x%x 0x%x]\n", e[16] & 15, e[17], e[18]);
    else printf(" [-   -    -]\n");
  }
  // The duration follows every non-empty log.
  self_test_duration(dev, st);
  printf("\n");
}

}  // namespace

// Entries follow decoder numbering; page 0x15 appears twice, subpage 0 for the background scan and
// subpage 1 for the pending defects.
const struct scsi_log_page_handler scsi_log_page_handlers[SCSI_LOG_HANDLER_NUM] = {
    {0xff, 0xff, tape_alert, "tape alert"},
    {0xff, 0xff, health, "health"},
    {0x11, 0x00, solid_state, "solid state media"},
    {0x08, 0x00, format_status, "format status"},
    {0x0d, 0x00, temperature, "temperature"},
    {0x15, 0x00, background_scan, "background scan"},
    {0x0e, 0x00, startstop_cycle_counter, "start-stop cycles"},
    {0xff, 0xff, grown_defects, "grown defects"},
    {0x37, 0x00, seagate_cache_lpage, "vendor cache"},
    {0x3e, 0x00, seagate_factory_lpage, "vendor factory"},
    {0xff, 0xff, error_counters, "error counters"},
    {0x06, 0x00, non_medium_err_page, "non-medium errors"},
    {0x07, 0x00, error_events, "error events"},
    {0x15, 0x01, pending_defects, "pending defects"},
    {0xff, 0xff, gltsd_note, "gltsd"},
    {0xff, 0xff, self_test_log, "self tests"},
};

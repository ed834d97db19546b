// The parameter rows of the command tables turn command words into the
// bytes of each request's parameter block, as the request glue will do it:
// match the words, then apply defaults and store every row in list order.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_param.h"
#include "cli/cli_prompt.h"
#include "lib/host.h"
#include "tables_registry.h"

namespace {

// Size of the block each run writes into, the same 4096 bytes the registration limit allows.
constexpr size_t k_block = 4096;

// rc holds the first failing step's status; block starts all zero so untouched bytes stay zero.
struct run_result {
  int rc = 0;
  std::vector<uint8_t> block = std::vector<uint8_t>(k_block, 0);
  std::string out;
};

// Runs the rows of a verb (noun nullptr) or noun on the blank-separated words.
run_result run_rows(uint32_t type, const char *verb, const char *noun, const std::string &words) {
  // A verb's or noun's rows are found through the tables; a missing command fails the test and
  // returns rc 1 with an all-zero block.
  cli_param *rows = nullptr;
  uint8_t num = 0;
  if (noun == nullptr) {
    cli_major_node *m = tables_find_major(type, verb);
    if (m != nullptr) rows = m->params, num = m->param_num;
  } else {
    cli_minor_node *n = tables_find_minor(type, verb, noun);
    if (n != nullptr) rows = n->params, num = n->param_num;
  }
  run_result res;
  if (rows == nullptr) {
    res.rc = 1;
    ADD_FAILURE() << "no rows for " << verb << " " << (noun ? noun : "");
    return res;
  }
  std::vector<std::string> store;
  std::stringstream in(words);
  // Splits on whitespace; store owns the strings so the argv pointers into them stay valid for the
  // run.
  for (std::string w; in >> w;) store.push_back(w);
  std::vector<char *> argv;
  for (std::string &w : store) argv.push_back(w.data());
  std::vector<param_parse_fn> parse;
  cli_param *r = rows;
  // Rows form a list through next with num entries; given and value are cleared so nothing from an
  // earlier case carries over, and each parse pointer is saved for restoring later.
  for (uint8_t i = 0; i < num; i++, r = r->next) {
    r->given = 0;
    r->value = nullptr;
    parse.push_back(r->parse);
  }
  // Flushing first keeps earlier buffered output out of this capture.
  fflush(stdout);
  testing::internal::CaptureStdout();
  // All words are matched against all rows before any default or store, so a bad word fails before
  // the block is touched.
  res.rc = param_match_args(rows, num, static_cast<int>(argv.size()), argv.data());
  r = rows;
  // Then, row by row in list order, the default is applied and the row stores its bytes; the first
  // nonzero status stops the loop, leaving later rows unwritten.
  for (uint8_t i = 0; i < num && res.rc == 0; i++, r = r->next) {
    res.rc = param_apply_default(r);
    if (res.rc == 0 && r->parse != nullptr) res.rc = r->parse(r, res.block.data());
  }
  fflush(stdout);
  res.out = testing::internal::GetCapturedStdout();
  // The words die here; the matcher also takes a noprompt row's function away.
  r = rows;
  // Restoring value, given and parse leaves the static rows as registration made them for the next
  // case.
  for (uint8_t i = 0; i < num; i++, r = r->next) {
    r->value = nullptr;
    r->given = 0;
    r->parse = parse[i];
  }
  return res;
}

// "Zn" is n zero bytes; other tokens are hexadecimal byte strings.
std::vector<uint8_t> bytes_of(const char *conv_text) {
  std::vector<uint8_t> out;
  std::stringstream in(conv_text);
  for (std::string tok; in >> tok;) {
    if (tok[0] == 'Z') {
      out.insert(out.end(), std::stoul(tok.substr(1)), 0);
      continue;
    }
    for (size_t i = 0; i + 1 < tok.size(); i += 2)
      out.push_back(static_cast<uint8_t>(std::stoul(tok.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// The block up to its last nonzero byte, as hexadecimal text.
std::string hex_of(const std::vector<uint8_t> &block) {
  size_t end = block.size();
  while (end > 0 && block[end - 1] == 0) end--;
  std::string out;
  // Four bytes hold two hex digits, the optional blank and the NUL.
  char cell[4];
  for (size_t i = 0; i < end; i++) {
    snprintf(cell, sizeof cell, "%02x%s", block[i], (i + 1) % 8 == 0 ? " " : "");
    out += cell;
  }
  return out;
}

struct store_case {
  uint32_t type;
  const char *verb;
  const char *noun;  // nullptr: the verb's own rows
  const char *words;
  int rc;
  const char *bytes;  // the block from offset 0; every later byte stays zero
  const char *out;    // printed text, nullptr for none
};

// Each case names the command, the words, the expected status, and, for a passing case, the block
// bytes from offset 0 in bytes_of's notation.
const store_case k_cases[] = {
    // Patrol read and consistency check: op byte, rows, given-mask at 8.
    {CLI_TYPE_CTRL, "set", "patrolread", "rate=high", 0, "02 00 03 00 00000000 02", nullptr},
    {CLI_TYPE_CTRL, "set", "patrolread", "", -65557, nullptr, nullptr},
    {CLI_TYPE_CTRL, "set", "patrolread", "period=0", -65545, nullptr, nullptr},
    {CLI_TYPE_CTRL, "set", "patrolread", "period=61", -65545, nullptr, nullptr},
    {CLI_TYPE_CTRL, "set", "patrolread", "drivenum=255", 0, "02 00 01 ff 00000000 04", nullptr},
    {CLI_TYPE_CTRL, "set", "ccheck", "period=0", 0, "02 00 01 01 00000000 01", nullptr},
    {CLI_TYPE_CTRL, "set", "ccheck", "repair=ON", 0, "02 00 01 00 00000000 04", nullptr},
    {CLI_TYPE_CTRL, "set", "ccheck", "period=256", -65545, nullptr, nullptr},
    {CLI_TYPE_CTRL, "set", "ccheck", "rate=fast", -65541, nullptr, nullptr},
    {CLI_TYPE_CTRL, "start", "ccheck", "delay=5", 0, "01 00 01 01 05000000 08", nullptr},
    {CLI_TYPE_CTRL, "start", "patrolread", "", 0, "01 00 01 00 00000000 00", nullptr},
    {CLI_TYPE_CTRL, "start", "patrolread", "drivenum=255 period=60", 0,
     "01 3c 01 ff 00000000 05", nullptr},
    {CLI_TYPE_CTRL, "start", "patrolread", "delay=25", -65545, nullptr, nullptr},
    {CLI_TYPE_CTRL, "set", "bgrate", "func=frontinit rate=low", 0, "09 01", nullptr},
    // SAS start mode: untyped values go as 1, mask at 5.
    {CLI_TYPE_CTRL, "set", "dphstartmod", "sas2=0", 0, "01 01 00 01 01 04", nullptr},
    {CLI_TYPE_CTRL, "set", "dphstartmod", "", -65557, nullptr, nullptr},
    {CLI_TYPE_CTRL, "set", "dphstartmod", "sas0=2", -65541, nullptr, nullptr},
    // Kick limit: defaults 30 and 1, mask at 3.
    {CLI_TYPE_CTRL, "set", "kickdrive", "sum=3", 0, "1e 03 00 02", nullptr},
    {CLI_TYPE_CTRL, "set", "kickdrive", "", -65557, nullptr, nullptr},
    {CLI_TYPE_CTRL, "set", "kickdrive", "period=256", -65545, nullptr, nullptr},
    // Slow-drive detection: untyped sw and media are 2, susize is a size class.
    {CLI_TYPE_CTRL, "set", "slowdrive", "type=raid default", 0, "02 00 0000 00 01 02", nullptr},
    {CLI_TYPE_CTRL, "set", "slowdrive", "type=rawdrive default=x", -65539, nullptr, nullptr},
    {CLI_TYPE_CTRL, "set", "slowdrive", "type=raid media=hdd susize=64 l1=100", 0,
     "02 00 0001 00 00 00 000000 6400", nullptr},
    {CLI_TYPE_CTRL, "set", "slowdrive", "type=rawdrive sw=on ratio=5 l2=7 media=SSD", 0,
     "01 01 0000 05 00 01 000000 0000 0700", nullptr},
    {CLI_TYPE_CTRL, "set", "slowdrive", "type=raid sw=maybe", -65541, nullptr, nullptr},
    {CLI_TYPE_CTRL, "set", "slowdrive", "type=raid ratio=0", -65545, nullptr, nullptr},
    // Queue depths: only typed depths are written, mask at 1.
    {CLI_TYPE_CTRL, "set", "quedepth", "type=raid sasssd=32", 0, "00 02 0000 00 20", nullptr},
    {CLI_TYPE_CTRL, "set", "quedepth", "type=rawdrive", -65557, nullptr, nullptr},
    {CLI_TYPE_CTRL, "set", "quedepth", "type=rawdrive satassd=256", -65545, nullptr, nullptr},
    // Merge: "default" is all ones, so all ones cannot be typed as a number.
    {CLI_TYPE_CTRL, "set", "merge", "timeout=default", 0, "00 Z7 ffffffff 00000000 02", nullptr},
    {CLI_TYPE_CTRL, "set", "merge", "count=DEFAULT", 0, "00 Z7 00000000 ffffffff 04", nullptr},
    {CLI_TYPE_CTRL, "set", "merge", "count=4294967295", -65545, nullptr, nullptr},
    {CLI_TYPE_CTRL, "set", "merge", "sw=on count=4294967294", 0, "01 Z7 00000000 feffffff 05",
     nullptr},
    {CLI_TYPE_CTRL, "set", "merge", "", -65557, nullptr, nullptr},
    {CLI_TYPE_CTRL, "set", "merge", "timeout=-1", -65541, nullptr, nullptr},
    {CLI_TYPE_CTRL, "set", "vdmerge", "vd=2 startlen=16", 0, "02 000000 02 000000 00000000 10",
     nullptr},
    {CLI_TYPE_CTRL, "set", "vdmerge", "vd=2", -65557, nullptr, nullptr},
    {CLI_TYPE_CTRL, "show", "vdmerge", "", 0, "ff", nullptr},
    {CLI_TYPE_CTRL, "show", "vdmerge", "vd=ALL", 0, "ff", nullptr},
    {CLI_TYPE_CTRL, "show", "vdmerge", "vd=3", 0, "03", nullptr},
    {CLI_TYPE_CTRL, "show", "vdmerge", "vd=255", -65545, nullptr, nullptr},
    // Plain kinds at their offsets.
    {CLI_TYPE_CTRL, "set", nullptr, "jbod=rawdrive", 0, "02", nullptr},
    {CLI_TYPE_CTRL, "set", nullptr, "jbod=passthru", -65541, nullptr, nullptr},
    {CLI_TYPE_CTRL, "set", "smart_polling", "period=59", -65545, nullptr, nullptr},
    {CLI_TYPE_CTRL, "set", "smart_polling", "period=60", 0, "3c", nullptr},
    {CLI_TYPE_CTRL, "set", "loglevel", "val=Debug", 0, "0500", nullptr},
    {CLI_TYPE_CTRL, "set", "tspfreq", "mode=high", 0, "01000000", nullptr},
    {CLI_TYPE_CTRL, "set", "drivefc", "mode=high", 0, "01 00", nullptr},
    {CLI_TYPE_CTRL, "set", "drivefc", "mode=low media=ssd", 0, "00 01", nullptr},
    {CLI_TYPE_CTRL, "set", "vdfc", "mode=medium", 0, "02", nullptr},
    {CLI_TYPE_CTRL, "set", "repair", "policy=default noprompt", 0, "01000000", nullptr},
    {CLI_TYPE_CTRL, "import", "fncfg", "", 0, "ffffffffffffffff", nullptr},
    {CLI_TYPE_CTRL, "clear", "fncfg", "guid=0x1A", 0, "1a", nullptr},
    {CLI_TYPE_CTRL, "active", "fw", "type=HOT", 0, "000000 01", nullptr},
    {CLI_TYPE_CTRL, "get", "nandlog", "path=/tmp/x", 0, "ff", nullptr},
    {CLI_TYPE_CTRL, "get", "nandlog", "path=/tmp/x id=7", 0, "07", nullptr},
    {CLI_TYPE_CTRL, "get", "nandlog", "path=/tmp/x id=8", -65545, nullptr, nullptr},
    // Virtual-drive creation.
    {CLI_TYPE_CTRL, "create", "vd", "raid5 drives=1:0,1:1,1:2 size=max_left", 0,
     "Z24 Z8 ffffffffffffffff 00000000 00 02 02 00 00 00 00 02 03 00 02 00 00 Z7 "
     "0100 0000 0100 0100 0100 0200",
     nullptr},
    {CLI_TYPE_CTRL, "create", "vd", "drives=4,5,6 raid1 size=100", 0,
     "Z24 Z8 6400000000000000 00000000 00 02 02 00 00 00 00 01 03 00 02 00 01 Z7 0400 0500 0600",
     nullptr},
    {CLI_TYPE_CTRL, "create", "vd", "rg=2 size=1024", 0,
     "Z24 Z8 0004000000000000 00000000 00 02 02 00 00 02 01 ff 01 00 ff 00 00", nullptr},
    {CLI_TYPE_CTRL, "create", "vd", "rg=2 raid1 size=100", 0,
     "Z24 Z8 6400000000000000 00000000 00 02 02 00 00 02 01 01 01 00 ff 00 00", nullptr},
    {CLI_TYPE_CTRL, "create", "vd",
     "raid0 drives=1:0 size=1 susize=128 wcache=WBE rcache=ahead init=front pdcache=off "
     "pdpersg=3 name=vd0",
     0,
     "766430 Z21 Z8 0100000000000000 80000000 02 02 03 01 00 00 00 00 01 03 00 00 00 Z7 0100",
     nullptr},
    {CLI_TYPE_CTRL, "create", "vd", "size=10", -65540, nullptr,
     "Forget param, please input \"raidx\"\n"},
    {CLI_TYPE_CTRL, "create", "vd", "raid1 rg=1 drives=1:0 size=1", -65548, nullptr, nullptr},
    {CLI_TYPE_CTRL, "create", "vd", "raid1 size=1", -65548, nullptr, nullptr},
    {CLI_TYPE_CTRL, "create", "vd", "raid7 drives=1 size=1", -65541, nullptr, nullptr},
    {CLI_TYPE_CTRL, "create", "vd", "raid1 drives=1:0,,1:1 size=1", -65549, nullptr, nullptr},
    {CLI_TYPE_CTRL, "create", "vd", "raid1 drives=1:70000 size=1", -65549, nullptr, nullptr},
    {CLI_TYPE_CTRL, "create", "vd", "raid1 drives=1 size=1 pdcache=maybe", -65541, nullptr,
     nullptr},
    // The name keeps its NUL: 23 characters fit, 24 do not.
    {CLI_TYPE_CTRL, "create", "vd", "rg=1 size=1 name=abcdefghijklmnopqrstuvw", 0,
     "6162636465666768696a6b6c6d6e6f7071727374757677 00 Z8 0100000000000000 00000000 "
     "00 02 02 00 00 01 01 ff 01 00 ff",
     nullptr},
    {CLI_TYPE_CTRL, "create", "vd", "rg=1 size=1 name=abcdefghijklmnopqrstuvwx", -65541, nullptr,
     nullptr},
    // Super-capacitor alarm temperature.
    {CLI_TYPE_SCAP, "set", "alarm", "temp=60", 0, "3c000000", nullptr},
    {CLI_TYPE_SCAP, "set", "alarm", "temp=70", 0, "46000000", nullptr},
    {CLI_TYPE_SCAP, "set", "alarm", "temp=59", -65545, nullptr, nullptr},
    {CLI_TYPE_SCAP, "set", "alarm", "temp=71", -65545, nullptr, nullptr},
    {CLI_TYPE_SCAP, "set", "alarm", "temp=65c", -65541, nullptr, nullptr},
    // RAID groups and virtual drives: kind and selector rows.
    {CLI_TYPE_RG, "show", "pdarray", "", 0, "00", nullptr},
    {CLI_TYPE_VD, "show", "pdarray", "", 0, "0000 01", nullptr},
    {CLI_TYPE_RG, "set", "pdcache", "sw=default", 0, "Z4 02", nullptr},
    {CLI_TYPE_VD, "set", "pdcache", "sw=off", 0, "", nullptr},
    {CLI_TYPE_VD, "set", "wcache", "mode=WB", 0, "Z8 01", nullptr},
    {CLI_TYPE_VD, "set", "wcache", "mode=wt", 0, "Z8 02", nullptr},
    {CLI_TYPE_VD, "set", "wcache", "mode=xx", -65541, nullptr, nullptr},
    {CLI_TYPE_VD, "set", "rcache", "mode=Ahead", 0, "Z4 01 000000 01", nullptr},
    {CLI_TYPE_VD, "set", "name", "val=abcdefghijklmnopqrstuvw", 0,
     "Z4 02 000000 6162636465666768696a6b6c6d6e6f7071727374757677", nullptr},
    {CLI_TYPE_VD, "set", "name", "val=abcdefghijklmnopqrstuvwx", -65541, nullptr, nullptr},
    {CLI_TYPE_VD, "set", "access", "policy=ro noprompt", 0, "Z4 05 000000 01000000", nullptr},
    {CLI_TYPE_VD, "set", "boot", "sw=on", 0, "Z4 01", nullptr},
    {CLI_TYPE_VD, "delete", nullptr, "noprompt flushcache=yes", 0, "Z4 02", nullptr},
    {CLI_TYPE_VD, "expand", nullptr, "size=2t", 0, "Z8 0000200000000000", nullptr},
    {CLI_TYPE_VD, "expand", nullptr, "size=max_left", 0, "Z8 ffffffffffffffff", nullptr},
    {CLI_TYPE_VD, "start", "sanitize", "mode=thorough", 0, "Z5 09", nullptr},
    {CLI_TYPE_VD, "start", "ccheck", "", 0, "Z4 01 000000 00000000", nullptr},
    {CLI_TYPE_VD, "start", "ccheck", "delay=24", 0, "Z4 01 000000 18000000", nullptr},
    {CLI_TYPE_VD, "start", "ccheck", "delay=0", -65545, nullptr, nullptr},
    // Drives: values from offset 8.
    {CLI_TYPE_SLOT, "set", "hotspare", "", 0, "Z8 01 00", nullptr},
    {CLI_TYPE_SLOT, "set", "hotspare", "rg=0", 0, "Z8 00 00", nullptr},
    {CLI_TYPE_SLOT, "set", "hotspare", "rg=7", 0, "Z8 00 07", nullptr},
    {CLI_TYPE_SLOT, "set", "hotspare", "rg=256", -65545, nullptr, nullptr},
    {CLI_TYPE_SLOT, "set", "phy", "func=speed", 0, "Z8 05 00", nullptr},
    {CLI_TYPE_SLOT, "set", "phy", "func=enable sp=12G", 0, "Z8 04 0b", nullptr},
    {CLI_TYPE_SLOT, "set", "phy_cfg", "sw=on", 0, "Z8 01 0b", nullptr},
    {CLI_TYPE_SLOT, "set", "phy_cfg", "sw=on speed=1.5G", 0, "Z8 01 08", nullptr},
    {CLI_TYPE_SLOT, "set", "online", "", 0, "Z8 01", nullptr},
    {CLI_TYPE_SLOT, "set", "offline", "", 0, "Z8 00", nullptr},
    {CLI_TYPE_SLOT, "set", "led", "type=locate sw=on", 0, "Z8 01 01", nullptr},
    {CLI_TYPE_SLOT, "set", "pdcache", "sw=on", 0, "Z8 01", nullptr},
    {CLI_TYPE_SLOT, "start", "erase", "mode=normal", 0, "Z8 01 03 e0 f0", nullptr},
    {CLI_TYPE_SLOT, "start", "erase", "mode=simple pa=1", 0, "Z8 01 01 01 f0", nullptr},
    {CLI_TYPE_SLOT, "start", "erase", "mode=simple pb=111111111", 0, "Z8 01 01 e0 ff", nullptr},
    {CLI_TYPE_SLOT, "start", "erase", "mode=simple pa=12", -65541, nullptr, nullptr},
    {CLI_TYPE_SLOT, "stop", "erase", "", 0, "Z8 02", nullptr},
    {CLI_TYPE_SLOT, "start", "patrolread", "", 0, "Z8 01 000000 00000000", nullptr},
    {CLI_TYPE_SLOT, "start", "patrolread", "delay=3", 0, "Z8 01 000000 03000000", nullptr},
    {CLI_TYPE_SLOT, "start", "patrolread", "delay=0", -65545, nullptr, nullptr},
    {CLI_TYPE_SLOT, "start", "sanitize", "mode=cryptoerase", 0, "Z8 03", nullptr},
    {CLI_TYPE_SLOT, "show", "bst", "slba=5 num=7", 0, "Z8 0500000000000000 07000000", nullptr},
};

std::string describe(const store_case &c) {
  // A label for SCOPED_TRACE, so a failing case shows its command and words.
  return std::string(c.verb) + " " + (c.noun != nullptr ? c.noun : "") + " [" + c.words + "]";
}

TEST(CliRows, WordsBecomeBlockBytes) {
  for (const store_case &c : k_cases) {
    SCOPED_TRACE(describe(c));
    run_result res = run_rows(c.type, c.verb, c.noun, c.words);
    EXPECT_EQ(res.rc, c.rc);
    EXPECT_EQ(res.out, c.out != nullptr ? c.out : "");
    // Bytes are compared only when the case lists them and the run passed.
    if (c.bytes == nullptr || res.rc != 0) continue;
    std::vector<uint8_t> want = bytes_of(c.bytes);
    // Padding to the block size is harmless because hex_of trims trailing zeros on both sides.
    want.resize(k_block, 0);
    EXPECT_EQ(hex_of(res.block), hex_of(want));
  }
}

TEST(CliRows, CreateVdTakesAtMostEightyDrives) {
  std::string ids;
  // Builds "1,2,...,81"; cutting at the last comma below leaves exactly 80 ids.
  for (int i = 1; i <= 81; i++) ids += (i > 1 ? "," : "") + std::to_string(i);
  EXPECT_EQ(run_rows(CLI_TYPE_CTRL, "create", "vd", "raid0 size=1 drives=" + ids).rc, -65549);
  ids = ids.substr(0, ids.rfind(','));
  run_result res = run_rows(CLI_TYPE_CTRL, "create", "vd", "raid0 size=1 drives=" + ids);
  ASSERT_EQ(res.rc, 0);
  // With 80 drives, byte 52 holds the count and the ids are 16-bit entries from offset 64, so the
  // 80th sits at 64+2*79 = 222; byte 384, well past the list, stays zero.
  EXPECT_EQ(res.block[52], 80);
  EXPECT_EQ(res.block[56], 1);
  EXPECT_EQ(res.block[64 + 2 * 79], 80);
  EXPECT_EQ(res.block[384], 0);
}

std::string local_text(time_t t) {
  // Formats t in local time as "YYYY-MM-DD,HH:MM:SS", the form the starttime word takes.
  struct tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  strftime(buf, sizeof buf, "%Y-%m-%d,%H:%M:%S", &tm);
  return buf;
}

uint32_t u32_at(const std::vector<uint8_t> &b, size_t off) {
  // Little-endian read; the top byte is cast first so shifting it by 24 cannot overflow a signed
  // int.
  return b[off] | b[off + 1] << 8 | b[off + 2] << 16 | static_cast<uint32_t>(b[off + 3]) << 24;
}

TEST(CliRows, LearnStartsWithinADayAndEndsBefore2100) {
  // now is read before the run, so the stored start time must lie in [now, now+5].
  time_t now = time(nullptr);
  run_result res = run_rows(CLI_TYPE_SCAP, "set", "learn", "cycle=7");
  ASSERT_EQ(res.rc, 0);
  EXPECT_EQ(u32_at(res.block, 0), 7u);
  EXPECT_GE(u32_at(res.block, 4), static_cast<uint32_t>(now));
  EXPECT_LE(u32_at(res.block, 4), static_cast<uint32_t>(now + 5));

  // A start exactly one day ahead is accepted and stored as that epoch second, since the text
  // keeps seconds.
  res = run_rows(CLI_TYPE_SCAP, "set", "learn", "cycle=1 starttime=" + local_text(now + 86400));
  ASSERT_EQ(res.rc, 0);
  EXPECT_EQ(u32_at(res.block, 4), static_cast<uint32_t>(now + 86400));
  // One day plus two minutes is refused, and so is two minutes in the past.
  EXPECT_EQ(run_rows(CLI_TYPE_SCAP, "set", "learn",
                     "cycle=1 starttime=" + local_text(now + 86400 + 120))
                .rc,
            -65545);
  EXPECT_EQ(run_rows(CLI_TYPE_SCAP, "set", "learn", "cycle=1 starttime=" + local_text(now - 120)).rc,
            -65545);
  // A month of 13 and a trailing character are malformed text and get a status other than the
  // range one.
  EXPECT_EQ(run_rows(CLI_TYPE_SCAP, "set", "learn", "cycle=1 starttime=2024-13-01,00:00:00").rc,
            -65541);
  EXPECT_EQ(run_rows(CLI_TYPE_SCAP, "set", "learn", "cycle=1 starttime=" + local_text(now) + "x").rc,
            -65541);
  // About 74 years of days runs past the limit even from now.
  EXPECT_EQ(run_rows(CLI_TYPE_SCAP, "set", "learn", "cycle=30000").rc, -65545);
  // Zero days is out of range too.
  EXPECT_EQ(run_rows(CLI_TYPE_SCAP, "set", "learn", "cycle=0").rc, -65545);
}

// The WBE question is asked on every run, also for the next drive of a list.
TEST(CliRows, WriteBackWithoutBatteryIsAskedEveryTime) {
  // The answers go to the operation log: keep it below a temporary root.
  std::string root = (std::filesystem::temp_directory_path() / "corvex_rows_XXXXXX").string();
  ASSERT_NE(mkdtemp(root.data()), nullptr);
  static host_ops ops{};
  ops.root = root.c_str();
  host_set(&ops);
  int fds[2];
  // A pipe supplies two "n" answers as standard input, one for each parse below.
  ASSERT_EQ(pipe(fds), 0);
  const char answers[] = "n\nn\n";
  // The answers are written before any read so the reads cannot block; closing the write end gives
  // end-of-file after them.
  ASSERT_EQ(write(fds[1], answers, sizeof answers - 1), static_cast<ssize_t>(sizeof answers - 1));
  close(fds[1]);
  // The old fd 0 is kept so standard input can be restored after the test.
  int saved = dup(0);
  ASSERT_EQ(dup2(fds[0], 0), 0);
  close(fds[0]);
  // Clears any end-of-file or error flag stdin carries from before, so the answers are read.
  clearerr(stdin);
  cli_minor_node *n = tables_find_minor(CLI_TYPE_VD, "set", "wcache");
  ASSERT_NE(n, nullptr);
  std::string word = "mode=WBE";
  char *argv[] = {word.data()};
  n->params->given = 0;
  n->params->value = nullptr;
  // Only matching is run here; the row's parse is then called twice by hand, as for two drives in
  // a list.
  ASSERT_EQ(param_match_args(n->params, n->param_num, 1, argv), 0);
  std::vector<uint8_t> block(k_block, 0);
  fflush(stdout);
  testing::internal::CaptureStdout();
  int first = n->params->parse(n->params, block.data());
  // After the first parse the row's value reads as the lower-cased "wbe".
  std::string value_after = n->params->value;
  int second = n->params->parse(n->params, block.data());
  fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  dup2(saved, 0);
  close(saved);
  clearerr(stdin);
  host_set(nullptr);
  std::filesystem::remove_all(root);
  n->params->value = nullptr;
  n->params->given = 0;
  // Each "n" answer gives the same status, and byte 8 of the block is never written.
  EXPECT_EQ(first, -65546);
  EXPECT_EQ(second, -65546);
  EXPECT_EQ(value_after, "wbe");
  EXPECT_EQ(block[8], 0);
  size_t asked = 0;
  // Counting every occurrence shows the question was printed for both parses, not only the first.
  for (size_t at = out.find("setting WBE wish a risk of data loss"); at != std::string::npos;
       at = out.find("setting WBE wish a risk of data loss", at + 1))
    asked++;
  EXPECT_EQ(asked, 2u);
}

}  // namespace

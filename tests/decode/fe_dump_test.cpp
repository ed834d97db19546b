// Front-end module of dump.bin: a golden full module (every table and every
// extension list), each table missing or short, the framing and extension
// directory at and past their bounds, the admin-command balance check, and
// the queue-entry and list rules.
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decode/dump_module.h"
#include "decode/fe_dump.h"
#include "tests/decode/dump_golden.h"
#include "tests/decode/fe_dump_fixture.h"
#include "tests/support/dump_fe_writer.h"

namespace {

using namespace fe_writer;

std::string fmt(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char *format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  vsnprintf(buf, sizeof(buf), format, ap);
  va_end(ap);
  return buf;
}

std::string decode(const std::string &bytes) {
  int r = -1;
  std::string out = dump_module_text(fe_parse_data_dump, bytes, &r);
  EXPECT_EQ(r, 0);
  return out;
}

std::string decode_table(dump_decoder_fn fn, const std::string &bytes) {
  int r = -1;
  std::string out = dump_module_text(fn, bytes, &r);
  EXPECT_EQ(r, 0);
  return out;
}

// The output split at the title line of each fixed table: piece 0 is what
// comes before table 0, piece i + 1 holds table i's title and its lines (the
// last one also the extension part).
std::vector<std::string> table_sections(const std::string &out) {
  uint32_t n = 0;
  const dump_table_cfg *tables = fe_get_dump_tables(&n);
  std::vector<std::string> parts;
  size_t from = 0;
  for (uint32_t i = 0; i < n; i++) {
    std::string title = fmt("%s id %u len =", tables[i].name, i);
    size_t at = out.find(title, from);
    if (at == std::string::npos) break;
    parts.push_back(out.substr(from, at - from));
    from = at;
  }
  parts.push_back(out.substr(from));
  return parts;
}

TEST(FeDump, FullModuleGolden) {
  std::string out = decode(full_module().bytes());
  expect_golden("fe_full.txt", out);
  // Lines whose values are easy to get wrong, checked on their own.
  for (const char *line : {
           "\nfe_magic[0xb0c0e03], dump head len = 0x68, fe_dump tag[0x1122334455667788]\n",
           "====> TMSQ_IO_CNT index[2],value = 4294967295.\n",
           "[2],base_addr[77] invalid====> F0|P0_GLB_SSD_IO_CNT index[65535],value = 7.\n",
           " stream_en[1], raid_id[255], vr_id[4], ddma_vr_id[5],\n",
           " start_lba[0x123456789abc] lba_range[0xffffffffffffffff]\n",
           "aer_event_num[4], acq_int_id[65535], acq_tmpint_id[1], acq_tmpcq_id[2], asq_tmpsq_id[3]\n",
           "sq: tmpsq[1], cqid[65535], tmpint[2], is_created[1], ref_cnt[3], cqe_send_en[1]\n",
           "show_dump_queue_table tb_size[48] < dump[2]=48 error\n",
           "fe_proc_cmd: recv[4294967280] rsp_succ[4294967281] rsp_fail[4294967282] "
           "call_finish[4294967283] \n",
           "start_lba[0x1fffffffffff] dif_mode[5]\n",
           "cid[65535] fe_lun_id[511] tmpsq_id[12] pf[1] user_info[0xabcd]\n",
           "out_fp, tmpsq_id[2047] fe_lun_id[255] pf[1] user_info[0xdeadbeef]\n",
           "parse_chk_fls_api: opcode[5] invalid \n",
           "[5]: cur_tbl_type[8] out of range\n",
           "fe parse ex table[3] type[9] skip. Tool need update!\n",
           "event_type[-2] pf_id[1] clear_mode[9]\n",
           "unknown abort type[7]\n",
           "count[-1] aen_type[4294967296] len[0]\n",
       }) {
    EXPECT_NE(out.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(out.find("0x401"), std::string::npos);
  // One title for the two type-3 words before the out-of-range word, none after it.
  EXPECT_NE(out.find("===>map tbl type: host_map->dev_id\t(note: host_dev_id should + "
                     "EXT_HOST_DEV_START_ID)\npf[2], host_dev_id[10], disk_id[11].\n"
                     "pf[3], host_dev_id[12], disk_id[13].\n[5]: cur_tbl_type[8] out of range\n"
                     "pf[0], host_dev_id[14], disk_id[15].\n"),
            std::string::npos);
  std::vector<std::string> parts = table_sections(out);
  ASSERT_EQ(parts.size(), 22u);
  size_t ex_end = out.rfind("fe parse ex dump end parsed_len[");
  ASSERT_NE(ex_end, std::string::npos);
  EXPECT_EQ(out.substr(ex_end), fmt("fe parse ex dump end parsed_len[%zu] len[%zu]\n",
                                    full_module().ex_part().size(),
                                    full_module().ex_part().size()));
}

// A table missing (length 0) or short: its own lines say so, every other
// table decodes as in the full module.
struct ShortCase {
  unsigned id;
  size_t len;
  const char *lines;  // after the title line
};

const ShortCase short_cases[] = {
    {FE_PCC, 0, ""},
    {FE_PCC, 7, ""},
    {FE_COUNT_0, 0, "\nparse_count_info pf[0] input len[0] err\n"},
    {FE_COUNT_0, 2955, "\nparse_count_info pf[0] input len[2955] err\n"},
    {FE_COUNT_1, 2955, "\nparse_count_info pf[1] input len[2955] err\n"},
    {FE_LUN, 0, ""},
    {FE_LUN, 31, ""},
    {FE_VR, 11, ""},
    {FE_TMPSQ, 0, "====>tmpsq_table:\n"},
    {FE_TMPSQ, 3, "====>tmpsq_table:\n"},
    {FE_QUEUE, 19, ""},
    {FE_NAC, 0, "fe_dump_nac_dev_table input len[0] err\n"},
    {FE_NAC, 7183, "fe_dump_nac_dev_table input len[7183] err\n"},
    {FE_PF0_ERR, 0, "queue entry len[0] entry_size[0]\n"},
    {FE_PF0_ERR, 3199, "queue entry len[3199] entry_size[31]\n"},
    {FE_PF0_ERR, 3300, "queue entry len[3300] entry_size[33]\n"},
    {FE_PF0_ABORT_RQ, 3199, "queue entry len[3199] entry_size[31]\n"},
    {FE_PF0_ADMIN, 0, "queue entry len[0] entry_size[0]\n"},
    {FE_PF0_SQ, 1599, "queue entry len[1599] entry_size[15]\n"},
    {FE_PF0_SQ, 2000, "queue entry len[2000] entry_size[20]\n"},
    {FE_PF1_ERR, 3199, "queue entry len[3199] entry_size[31]\n"},
    {FE_PF1_CHECK_RQ, 0, "queue entry len[0] entry_size[0]\n"},
    {FE_PF1_ADMIN, 3199, "queue entry len[3199] entry_size[31]\n"},
    {FE_PF1_SQ, 0, "queue entry len[0] entry_size[0]\n"},
    {FE_SS_DEV, 0, "parse_dump_ss_dev input len[0] err\n"},
    {FE_SS_DEV, 1171, "parse_dump_ss_dev input len[1171] err\n"},
    {FE_HOT_RSV, 231, "parse_hot_rsv_data input len[231] err\n"},
    {FE_STOR_PF, 1, ""},
    {FE_MAP, 3, ""},
};

TEST(FeDump, EachTableMissingOrShort) {
  FeModule full = full_module();
  std::vector<std::string> whole = table_sections(decode(full.bytes()));
  ASSERT_EQ(whole.size(), 22u);
  uint32_t n = 0;
  const dump_table_cfg *tables = fe_get_dump_tables(&n);
  for (const ShortCase &c : short_cases) {
    SCOPED_TRACE(fmt("table %u len %zu", c.id, c.len));
    FeModule m = full;
    m.tables[c.id].resize(c.len, '\0');  // a prefix of its own bytes, or zeros past them
    std::vector<std::string> parts = table_sections(decode(m.bytes()));
    ASSERT_EQ(parts.size(), 22u);
    for (unsigned i = 0; i < 22; i++) {
      if (i == c.id + 1) {
        std::string own = fmt("%s id %u len =%#zx:\n", tables[c.id].name, c.id, c.len) + c.lines;
        if (c.id == FE_MAP) {
          EXPECT_EQ(parts[i].substr(0, own.size()), own);
          EXPECT_EQ(parts[i].substr(own.size()),
                    whole[i].substr(whole[i].find("\nfe_magic ex[")));
        } else {
          EXPECT_EQ(parts[i], own);
        }
      } else {
        EXPECT_EQ(parts[i], whole[i]) << "section " << i;
      }
    }
  }
}

TEST(FeDump, LunTableDecodesWholeRowsOnly) {
  std::string t = fe_lun_table({{.vld = 1, .fe_lun_id = 3}});
  t += std::string(8, '\x77');
  std::string out = decode_table(fe_dump_lun_table, t);
  EXPECT_EQ(out,
            "====>fe_lun_table index[0] fe_lun_id[3]:\n"
            " vld[1], hdd[0], scsi[0], dif_en[0],\n"
            " ddma[0], lba_fmt[0], ns_pil[0], abort[0],\n"
            " pt[0], raid_attr[0], ior_en[0], iow_en[0],\n"
            " stream_en[0], raid_id[0], vr_id[0], ddma_vr_id[0],\n"
            " dev_id[0], phy_id[0], host_dev_id[0]\n"
            " start_lba[0x0] lba_range[0x0]\n");
}

std::string head_title() { return "FE_DUMP_HEAD id 0 len =0x68:\n"; }

std::string head_line(uint32_t magic = 0xb0c0e03, uint64_t tag = 0x1122334455667788ull) {
  return fmt("\nfe_magic[%#x], dump head len = 0x68, fe_dump tag[%#llx]\n", magic,
             static_cast<unsigned long long>(tag));
}

TEST(FeDump, Framing) {
  const std::string mismatch =
      "[ERROR] tool version not match fw version. Please use the matching tool!\n";
  FeModule full = full_module();
  std::string whole = decode(full.bytes());
  std::vector<std::string> sections = table_sections(whole);

  // Shorter than the head.
  EXPECT_EQ(decode(full.bytes().substr(0, 103)), "parse_data_dump len[103] err\n");
  EXPECT_EQ(decode(""), "parse_data_dump len[0] err\n");

  // A wrong magic: the head line, the mismatch, nothing more.
  FeModule m = full;
  m.magic = 0xb0c0e04;
  EXPECT_EQ(decode(m.bytes()), head_title() + head_line(0xb0c0e04) + mismatch);

  // A head that states another length for itself: shorter, its fields are
  // not all there and it is not printed; longer, it is printed (its fields
  // lie within it) and refused as another firmware's.
  const struct {
    uint32_t len;
    std::string text;  // after the table title
  } head_lens[] = {
      {0, "\nfe dump head len[0] err, expect[0x68]\n" + mismatch},
      {8, "\nfe dump head len[0x8] err, expect[0x68]\n" + mismatch},
      {103, "\nfe dump head len[0x67] err, expect[0x68]\n" + mismatch},
      {104, head_line()},
      {105, "\nfe_magic[0xb0c0e03], dump head len = 0x69, fe_dump tag[0x1122334455667788]\n" + mismatch},
      {0xff, "\nfe_magic[0xb0c0e03], dump head len = 0xff, fe_dump tag[0x1122334455667788]\n" + mismatch},
  };
  for (const auto &c : head_lens) {
    m = full;
    m.len[FE_HEAD] = c.len;
    std::string out = decode(m.bytes());
    std::string expect = fmt("FE_DUMP_HEAD id 0 len =%#x:\n", c.len) + c.text;
    EXPECT_EQ(c.len == 104 ? out.substr(0, expect.size()) : out, expect) << c.len;
  }

  // Only the head: every further table is empty, then no extension part.
  std::string only_head = FeModule{}.head();
  for (unsigned i = 1; i < FE_TABLES; i++) put32(only_head, 16 + 4 * i, 0);
  std::string out = decode(only_head);
  EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1),
            "fw is old without ex table parsed_len[104] len[104]\n");

  // Ends exactly after table 20.
  m = full;
  m.with_ex = false;
  size_t fixed = m.bytes().size();
  EXPECT_EQ(decode(m.bytes()), whole.substr(0, whole.find("\nfe_magic ex[")) +
                                   fmt("fw is old without ex table parsed_len[%zu] len[%zu]\n",
                                       fixed, fixed));
}

// Each table length pushed past the module (also so far that a 32-bit sum
// would wrap): decoding stops at that table after the ones before it.
TEST(FeDump, TableLengthPastTheModule) {
  FeModule full = full_module();
  std::string bytes = full.bytes();
  std::vector<std::string> sections = table_sections(decode(bytes));
  for (unsigned id = 1; id < FE_TABLES; id++) {
    uint64_t off = 104;
    for (unsigned i = 1; i < id; i++) off += full.tables[i].size();
    for (uint64_t l : {static_cast<uint64_t>(bytes.size() - off + 1), uint64_t{0x100000000ull - off},
                       uint64_t{0xffffffffull}}) {
      SCOPED_TRACE(fmt("table %u len %#llx", id, static_cast<unsigned long long>(l)));
      FeModule m = full;
      m.len[id] = static_cast<uint32_t>(l);
      std::string out = decode(m.bytes());
      std::string expect;
      for (unsigned i = 0; i <= id; i++) expect += sections[i];
      uint32_t n = 0;
      expect += fmt("%s data_len=%#llx, table=%#x, len =%#zx\n", fe_get_dump_tables(&n)[id].name,
                    static_cast<unsigned long long>(off), static_cast<uint32_t>(l), bytes.size());
      EXPECT_EQ(out, expect);
    }
  }
}

std::string ex_only(const FeModule &m) {
  std::string out = decode(m.bytes());
  size_t at = out.find("\nfe_magic ex[");
  if (at == std::string::npos) at = out.find("parse_data_dump_ex");
  return at == std::string::npos ? out : out.substr(at);
}

std::string ex_head_line(size_t len, uint32_t magic = 0xc0c0e06) {
  return fmt("\nfe_magic ex[%#x], dump head len = %#zx, fe_dump tag[0x99aabbccddeeff00]\n", magic,
             len);
}

// Only the extension part changes: the fixed tables are kept empty but whole.
FeModule ex_module(std::vector<FeExEntry> entries) {
  FeModule m;
  m.ex = std::move(entries);
  return m;
}

TEST(FeDump, ExtensionDirectoryBounds) {
  const std::string list = fe_soft_io_list({{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}});
  const std::string list_text =
      "ex FE_SOFT_IO_LIST id 1 len =0x20:\n"
      "=========> soft io list:\nnode[0]:\nstart_time[1] timeout_ms[2] io_id[3] fe_lun_id[4] "
      "pf_id[6] io_rsp[7]\ncmd_id[5] need_abort_bde[8] timeout[9] io_cqe_done[10] "
      "abort_done[11]\nsoft io list end <=========\n";

  // A part shorter than its head.
  FeModule m = ex_module({});
  m.with_ex = false;
  m.tail = std::string(15, '\x06');
  EXPECT_EQ(ex_only(m), "parse_data_dump_ex len[15] err\nex parse head err ret[-22]\n");

  // A wrong magic.
  m = ex_module({{FE_EX_SOFT_IO, list}});
  m.ex_magic = 0xc0c0e07;
  EXPECT_EQ(ex_only(m), ex_head_line(64, 0xc0c0e07) + "ex parse head err ret[23130]\n");

  // A head alone with count 1, and with count 0: no entry is read.
  for (uint32_t count : {0u, 1u}) {
    m = ex_module({});
    m.ex_count = count;
    EXPECT_EQ(ex_only(m), ex_head_line(24) + fmt("fe parse ex dump end parsed_len[%u] len[24]\n",
                                                 16 + 8 * count));
  }

  // count 0 with entries after it: none of them is taken.
  m = ex_module({{FE_EX_SOFT_IO, list}});
  m.ex_count = 0;
  EXPECT_EQ(ex_only(m), ex_head_line(64) + "fe parse ex dump end parsed_len[16] len[64]\n");

  // A directory larger than the part, also at the largest count.
  for (uint32_t count : {7u, 0x10000000u, 0x1fffffffu, 0x20000000u, 0xffffffffu}) {
    m = ex_module({{FE_EX_SOFT_IO, list}});
    m.ex_count = count;
    EXPECT_EQ(ex_only(m), ex_head_line(64) +
                              fmt("ex table incomplete bin[64] expect[%llu]\n",
                                  16ull + 8ull * count));
  }

  // An entry length past the part, also so far that a 32-bit sum would wrap.
  for (uint32_t l : {33u, 0xffffffffu - 31u, 0xffffffffu}) {
    m = ex_module({{FE_EX_SOFT_IO, list}, {FE_EX_SOFT_IO, list}});
    m.ex[1].len = l;
    EXPECT_EQ(ex_only(m), ex_head_line(104) + list_text + "ex table=2 parsed_len=72, len =0x68\n" +
                              "fe parse ex dump end parsed_len[72] len[104]\n");
  }

  // An unknown type is skipped by its length and the next entry's data follows.
  m = ex_module({{9, std::string(7, '\x01')}, {FE_EX_SOFT_IO, list}});
  EXPECT_EQ(ex_only(m), ex_head_line(79) +
                            "fe parse ex table[1] type[9] skip. Tool need update!\n" + list_text +
                            "fe parse ex dump end parsed_len[79] len[79]\n");

  // Bytes after the last entry are left over, and said so by the end line.
  m = ex_module({{FE_EX_SOFT_IO, list}});
  m.tail = "xyz";
  EXPECT_EQ(ex_only(m), ex_head_line(67) + list_text + "fe parse ex dump end parsed_len[64] len[67]\n");

  // Lists shorter than one node print only their frame.
  m = ex_module({{FE_EX_SOFT_IO, std::string(20, '\x01')},
                 {FE_EX_ABORT_WAIT, std::string(63, '\x01')},
                 {FE_EX_ABORT_WORK, ""},
                 {FE_EX_ASYNC, std::string(23, '\x01')}});
  EXPECT_EQ(ex_only(m), ex_head_line(16 + 40 + 20 + 63 + 23) +
                            "ex FE_SOFT_IO_LIST id 1 len =0x14:\n"
                            "=========> soft io list:\nsoft io list end <=========\n"
                            "ex FE_SSD_ABORT_WAIT_LIST id 2 len =0x3f:\n"
                            "=========> ssd_abort_wait_list:\nssd_abort_wait_list end <=========\n"
                            "ex FE_SSD_ABORT_WORK_LIST id 3 len =0:\n"
                            "=========> ssd_abort_work_list:\nssd_abort_work_list end <=========\n"
                            "ex FE_ASYNC_EVENT_LIST id 4 len =0x17:\n"
                            "=========> async event list:\nasync event list end <=========\n" +
                            fmt("fe parse ex dump end parsed_len[%d] len[%d]\n", 162, 162));
}

// Balance lines of the admin commands: each record as data, with the line it
// must give; codes the command table lacks get their own line.
TEST(FeDump, AdminCommandBalance) {
  struct Row {
    FeAdmRecord rec;
    const char *text;
  };
  const Row rows[] = {
      {{0x700, 1, 2, 2, 0, 0, 2, 0},
       "\nuser cmd[ADM_CMD_CREATE_VD] subopcode[1792]:\n"
       "loop[1], recv[2], rsp_succ[2], rsp_fail[0], cant_exe[0], call_fin[2] free[0]\n"},
      {{0x37, 0, 1, 0, 1, 0, 1, 1},
       "\nuser cmd[ADM_CMD_UPDATE_FW] subopcode[55]:\n"
       "loop[0], recv[1], rsp_succ[0], rsp_fail[1], cant_exe[0], call_fin[1] free[1] ---> error\n"},
      {{0x53c, 1, 1, 1, 0, 1, 1, 0},
       "\nuser cmd[ADM_CMD_SET_BACKUPCAP] subopcode[1340]:\n"
       "loop[1], recv[1], rsp_succ[1], rsp_fail[0], cant_exe[1], call_fin[1] free[0] ---> error\n"},
      {{0x53e, 1, 3, 0, 3, 2, 0, 0},
       "\nuser cmd[ADM_CMD_SET_DUMP] subopcode[1342]:\n"
       "loop[1], recv[3], rsp_succ[0], rsp_fail[3], cant_exe[2], call_fin[0] free[0]\n"},
      {{0x810, 2, 4, 4, 0, 0, 3, 0},
       "\nuser cmd[ADM_CMD_SET_DISK_ERASE] subopcode[2064]:\n"
       "loop[2], recv[4], rsp_succ[4], rsp_fail[0], cant_exe[0], call_fin[3] free[0] ---> error\n"},
      {{0x815, 0, 255, 255, 0, 0, 255, 255},
       "\nuser cmd[ADM_CMD_SET_DISK_LED] subopcode[2069]:\n"
       "loop[0], recv[255], rsp_succ[255], rsp_fail[0], cant_exe[0], call_fin[255] free[255]\n"},
      {{0x51e, 1, 1, 1, 0, 0, 1, 0}, "subopcode[1310] not in user cmd table! Please check!\n"},
      {{0x51f, 0, 1, 0, 9, 9, 0, 0}, "subopcode[1311] not in user cmd table! Please check!\n"},
      {{0x54e, 1, 0, 0, 0, 0, 0, 0}, "subopcode[1358] not in user cmd table! Please check!\n"},
      {{0x557, 1, 1, 1, 0, 0, 1, 0}, "subopcode[1367] not in user cmd table! Please check!\n"},
      {{0x55d, 1, 1, 1, 0, 0, 1, 0}, "subopcode[1373] not in user cmd table! Please check!\n"},
      {{0xffff, 7, 7, 7, 7, 7, 7, 7}, "subopcode[65535] not in user cmd table! Please check!\n"},
      {{0x8f0, 0, 0, 3, 3, 3, 3, 3}, ""},  // neither looped nor received
      {{0, 1, 1, 1, 1, 1, 1, 1}, ""},      // an empty record
      {{0x8f0, 0, 2, 2, 0, 0, 1, 0},
       "\nuser cmd[ADM_CMD_SHOW_EXP_PHY_STATUS] subopcode[2288]:\n"
       "loop[0], recv[2], rsp_succ[2], rsp_fail[0], cant_exe[0], call_fin[1] free[0] ---> error\n"},
  };
  FeCounters c;
  std::string expect;
  for (const Row &r : rows) {
    c.adm.push_back(r.rec);
    expect += r.text;
  }
  expect += "user cmd check failed! some commands have error! error count[4]\n\n";
  std::string out = decode_table(fe_dump_count_table_0, fe_counts(c));
  size_t from = out.find("\nstor abort statistics:\n");
  from = out.find('\n', out.find("unknow: ", from));
  size_t to = out.find("\npt mgt statistics:\n");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  EXPECT_EQ(out.substr(from + 1, to - from - 1), expect);

  // A full table of 200 records, the last one out of balance.
  c.adm.assign(200, {0x700, 1, 1, 1, 0, 0, 1, 0});
  c.adm[199].call_fin = 0;
  out = decode_table(fe_dump_count_table_1, fe_counts(c));
  size_t lines = 0;
  for (size_t at = out.find("user cmd[ADM_CMD_CREATE_VD]"); at != std::string::npos;
       at = out.find("user cmd[ADM_CMD_CREATE_VD]", at + 1)) {
    lines++;
  }
  EXPECT_EQ(lines, 200u);
  EXPECT_NE(out.find("error count[1]\n"), std::string::npos);

  // Balanced commands only: no failure line.
  c.adm = {{0x700, 1, 1, 1, 0, 0, 1, 0}};
  out = decode_table(fe_dump_count_table_0, fe_counts(c));
  EXPECT_EQ(out.find("user cmd check failed"), std::string::npos);
}

TEST(FeDump, QuietCountersPass) {
  std::string out = decode_table(fe_dump_count_table_1, fe_counts(FeCounters{}));
  const std::string start =
      "pf 1 check event:\nabort and event check: pass.\n\npf 1 count statistics:\n";
  EXPECT_EQ(out.substr(0, start.size()), start);
  EXPECT_NE(out.find("aen num check: pass.\n\t max aen = 0 aen = 0.\n"), std::string::npos);
  EXPECT_EQ(out.find("user cmd"), std::string::npos);
  EXPECT_EQ(out.find("] invalid"), std::string::npos);
  expect_golden("fe_count_quiet.txt", out);
}

TEST(FeDump, QueueEntryTables) {
  // 3200 bytes: 100 entries, each with the skip line and no raw dump.
  std::string out = decode_table(fe_dump_rq_entries, fe_rq_table({}, 32));
  EXPECT_EQ(out.substr(0, 23), "queue entry num = 100\n*");
  size_t skips = 0;
  for (size_t at = out.find("entry_size[32] < [160] skip buffer_dumper\n"); at != std::string::npos;
       at = out.find("entry_size[32] < [160] skip buffer_dumper\n", at + 1)) {
    skips++;
  }
  EXPECT_EQ(skips, 100u);
  EXPECT_EQ(out.find("buffer_dumper start"), std::string::npos);

  // 16000 bytes: a raw dump of the 128 bytes at 32 of each entry.
  FeRqEntry e = sqe_entry(99);
  e.raw_seed = 0x80;
  out = decode_table(fe_dump_rq_entries, fe_rq_table({e}, 160));
  std::string last = out.substr(out.find("****************index 99 start"));
  std::string raw = "sqe buffer_dumper start:";
  for (unsigned i = 0; i < 128; i++) {
    if (i % 8 == 0) raw += fmt("\n%5u: ", i / 8);
    raw += fmt("%02x ", (0x80 + i) & 0xff);
  }
  raw += "\nbuffer_dumper end\n";
  EXPECT_EQ(last.substr(last.size() - raw.size()), raw);
  EXPECT_EQ(out.find("skip buffer_dumper"), std::string::npos);

  // Check/flush entries: sizes that are no multiple of 8 are refused.
  EXPECT_EQ(decode_table(parse_chk_fls_api, std::string(1700, '\0')),
            "queue entry len[1700] entry_size[17]\n");
  out = decode_table(parse_chk_fls_api, fe_sq_table({{.k = 0, .head = {.op = 5}}}, 16));
  EXPECT_EQ(out.substr(0, out.find("****************index 1 ")),
            "queue entry num = 100\n****************index 0 start****************\n"
            "fw_api_head:ack[0] RO[0] EO[0] Len[0]\nStart_PC[0] validity_check[0]\n===\n"
            "cmd head: OP_CODE[5] STATUS[0] ID_VLD[0] TYPE[0]\n===\n"
            "parse_chk_fls_api: opcode[5] invalid \n");
}

// Zero and largest counts and lengths anywhere in the module, on a copy of
// exactly the module's size: nothing is read outside it (the sanitizer build
// faults on such a read) and the decoder always ends.
TEST(FeDump, EveryFieldAtItsBounds) {
  FeModule full = full_module();
  std::string bytes = full.bytes();
  size_t ex_at = bytes.size() - full.ex_part().size();
  std::vector<size_t> fields;
  for (unsigned i = 0; i < FE_TABLES; i++) fields.push_back(16 + 4 * i);
  fields.push_back(ex_at + 4);
  for (size_t j = 0; j <= full.ex.size(); j++) fields.push_back(ex_at + 20 + 8 * j);
  for (size_t at : fields) {
    for (uint32_t v : {0u, 1u, 0x7fffffffu, 0x80000000u, 0xfffffff8u, 0xffffffffu}) {
      SCOPED_TRACE(fmt("field at %zu = %#x", at, v));
      std::string b = bytes;
      put32(b, at, v);
      std::string out = decode(b);
      EXPECT_FALSE(out.empty());
      // Cut the module anywhere inside that field's reach, too.
      for (size_t cut : {at + 4, at + 64, b.size() - 1}) {
        if (cut < b.size()) decode(b.substr(0, cut));
      }
    }
  }
}

}  // namespace

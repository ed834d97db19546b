/*
 * Renders a backend dump module as text through a caller-supplied print callback and its ctx.
 * be_parse_data_dump wraps the bytes in a be_module, whose scalar reads give 0 outside the buffer.
 * It walks the nine hardware tables, then prints the counter, disk, PHY and host, event, time and
 * LED, and slow-disk sections only as far as the module's word count reaches. Last come the
 * all-PHY error records, printed when their magic word matches. The section printers share only
 * the module view and the ctx and print pair, and they run in one fixed order that sets the layout
 * of the text.
 */
#include "decode/dump_be.h"

#include <memory>
#include <new>

#include "base/bytes.h"
#include "base/result.h"
#include "vellumc/vellumc.h"

namespace {

// block is the table's start in units of BE_HW_TABLE_WORDS words; each entry is one header word
// followed by n data words, and a header equal to fill ends the walk.
struct be_table_desc {
  const char *title;
  const char *label;
  uint32_t block;
  uint32_t n;  // data words per entry
  uint32_t fill;
};

// Listed in print order; table i starts at word block * BE_HW_TABLE_WORDS.
const be_table_desc be_tables[BE_HW_TABLE_NUM] = {
    {"BIO_ITCT table:", "  bio_itct phy_disk_id ", 0, 16, 0xdadadada},
    {"BIO_IOST_0 table:", "  bio_iost tag ", 1, 8, 0xdbdbdbdb},
    {"BIO_IOST_1 table:", "  bio_iost tag ", 2, 8, 0xdcdcdcdc},
    {"BIO_IOST_2 table:", "  bio_iost tag ", 3, 8, 0xdddddddd},
    {"BIO_IOST_3 table:", "  bio_iost tag ", 4, 8, 0xdededede},
    {"IOST_0 table:", "  iost tag ", 5, 8, 0xdfdfdfdf},
    {"IOST_1 table:", "  iost tag ", 6, 8, 0xe0e0e0e0},
    {"IOST_2 table:", "  iost tag ", 7, 8, 0xe1e1e1e1},
    {"ITCT table:", "  itct phy_disk_id ", 8, 6, 0xe2e2e2e2},
};

// off is a byte offset into the module; width picks a 16- or 32-bit read.
struct be_counter {
  const char *name;
  uint16_t off;
  uint8_t width;  // 2 or 4 bytes
};

// Listed in print order, not offset order: the (0xe) counter at 0x9084 prints before
// rp_tsptx_retry_io at 0x9058.
const be_counter be_counters[] = {
    {"bde_recv_data_io(core_0)", 0x9000, 4}, {"bde_ret_data_io(core_0)", 0x9004, 4},
    {"bde_ret_io_ok(core_0)", 0x9008, 4},    {"bde_recv_data_io(core_2)", 0x900c, 4},
    {"bde_ret_data_io(core_2)", 0x9010, 4},  {"bde_ret_io_ok(core_2)", 0x9014, 4},
    {"bde_return_io_err", 0x9018, 4},        {"bde_return_io_medium_err", 0x901c, 4},
    {"bde_return_io_diagnosing", 0x9020, 2}, {"bde_return_io_ddma_err", 0x9022, 2},
    {"bde_recv_adm_io", 0x9024, 4},          {"bde_return_adm_io", 0x9028, 4},
    {"bde_recv_adm_io_ext", 0x902c, 4},      {"bde_return_adm_io_ext", 0x9030, 4},
    {"bde_recv_abort_task", 0x9034, 4},      {"bde_return_abort_task", 0x9038, 4},
    {"bde_recv_sal_adm_io", 0x903c, 4},      {"bde_return_sal_adm_io", 0x9040, 4},
    {"rp_tsptx_mng_io", 0x9044, 4},          {"rp_tsptx_pending_io_send", 0x9048, 4},
    {"rp_tsptx_fake_single_io", 0x904c, 4},  {"rp_tsptx_fake_single_io(0x1)", 0x9050, 4},
    {"rp_tsptx_fake_single_io(0x4)", 0x9054, 4}, {"rp_tsptx_fake_single_io(0xe)", 0x9084, 2},
    {"rp_tsptx_fake_disk_io", 0x9086, 2},    {"rp_tsptx_retry_io", 0x9058, 4},
    {"rp_tsptx_abort_lock", 0x905c, 4},      {"rp_tsptx_abort_return", 0x9060, 4},
    {"rp_tsprx_mng_io", 0x9064, 4},          {"rp_tsprx_fake_single_resp", 0x9068, 4},
    {"rp_tsprx_fake_disk_resp", 0x906c, 4},  {"rp_tsprx_retry_succ", 0x9070, 4},
    {"rp_tsprx_abort_lock_resp", 0x9074, 4}, {"rp_tsprx_abort_rtn_resp", 0x9078, 4},
    {"rp_tsprx_timeout_io", 0x907c, 4},      {"rp_tsprx_abnormal_io", 0x9080, 4},
    {"event_queue_read", 0x9088, 2},         {"event_queue_write", 0x908a, 2},
    {"event_list_cnt", 0x908c, 2},           {"event_list_delay_cnt", 0x908e, 2},
    {"err_handle_que_read", 0x9090, 4},      {"err_handle_que_write", 0x9094, 4},
    {"req_pending_que_cnt", 0x9098, 4},      {"adm_bde_req_list_count", 0x909c, 4},
    {"adm_req_list_count", 0x90a0, 4},       {"adm_req_done_list_count", 0x90a4, 4},
};

// The value printed after len is the module's word count, len / 4, not its byte length.
const char TOO_SHORT[] = "data len is too short, len: %d\n";
const char END_LINE[] = "dump backend table finished.<------\n";

// The module's bytes; every read below is inside the gates of its section,
// and at() refuses anything else.
struct be_module {
  const uint8_t *data;
  uint32_t len;
  // Kept as int for the %d fields that print it.
  int words;  // len / 4, as printed

  // Computed in 64 bits so off + size cannot wrap: with len 8, has(4, 4) holds and has(5, 4) does
  // not.
  bool has(uint64_t off, uint64_t size) const { return off + size <= len; }
  template <typename T>
  bool at(uint64_t off, T *out) const {
    return has(off, sizeof(T)) && memcpy_s(out, sizeof(T), data + off, sizeof(T)) == 0;
  }
  // Zero when the four bytes lie past the end.
  uint32_t u32(uint64_t off) const {
    uint32_t v = 0;
    at(off, &v);
    return v;
  }
  uint16_t u16(uint64_t off) const {
    uint16_t v = 0;
    at(off, &v);
    return v;
  }
  uint8_t u8(uint64_t off) const { return has(off, 1) ? data[off] : 0; }
};

// Reinterprets for %d, so 0xffffffff prints -1.
int as_int(uint32_t v) { return static_cast<int>(v); }

// The table's whole block must lie in the module, or only a too-short line is printed; an entry
// that would cross the module's end stops the walk with a message. With n 8, an entry at word pos
// spans pos to pos + 8 and the next header is word pos + 9.
void print_hw_table(const be_module &m, const be_table_desc &t, void *ctx, dump_print_fn print) {
  uint64_t base = uint64_t{t.block} * BE_HW_TABLE_WORDS;
  if (base + BE_HW_TABLE_WORDS > static_cast<uint64_t>(m.words)) {
    print(ctx, TOO_SHORT, m.words);
    return;
  }
  print(ctx, "%s\n", t.title);
  uint64_t pos = base;  // in words
  uint64_t end = static_cast<uint64_t>(m.words);
  // A table whose first header is already fill prints just its title.
  if (m.u32(pos * 4) == t.fill) return;
  // The walk may run on past the table's own block, but never past the module.
  for (;;) {
    // pos + 1 + n is the word just past this entry, which must not exceed the module.
    if (pos + 1 + t.n > end) {
      print(ctx, "%s entry at word 0x%llx runs past the module, len: %d\n", t.title,
            static_cast<unsigned long long>(pos), m.words);
      return;
    }
    uint32_t head = m.u32(pos * 4);
    // The format leaves out an entry whose first two data words are equal;
    // its data words are still stepped over so the walk stays on the headers.
    if (m.u32((pos + 1) * 4) != m.u32((pos + 2) * 4)) {
      // Label, the header's low 16 bits in decimal, and the whole header in hex.
      print(ctx, "%s: %d(0x%x)\n", t.label, as_int(head & 0xffff), head);
      for (uint32_t k = 1; k <= t.n; k++) print(ctx, "0x%08x\n", m.u32((pos + k) * 4));
    }
    pos += 1 + t.n;
    // Stops at the module's end or at the next fill header.
    if (pos >= end || m.u32(pos * 4) == t.fill) return;
  }
}

// Offsets past the module print 0.
void print_counters(const be_module &m, void *ctx, dump_print_fn print) {
  print(ctx, "COUNT info:\n");
  for (const be_counter &c : be_counters) {
    // 4-byte counters go through as_int, so values from 0x80000000 up print negative.
    int v = c.width == 2 ? m.u16(c.off) : as_int(m.u32(c.off));
    print(ctx, "    %s: %d\n", c.name, v);
  }
}

unsigned long sas_addr(const bde_disk_info &d) { return bytes_be64(d.sas_addr); }

// Three tables with one row per disk in input order; the third prints "no more info" in place of a
// disk whose cnt_valid bit 0 is clear.
void print_disk_tables(const bde_disk_info *disks, int n, void *ctx, dump_print_fn print) {
  print(ctx,
        "PID LID EN SLOT FEID ST GEN_ST         ADDR           HS AB_ST RES_ST IO_BUSY EV_BUSY "
        "TX_HOLD RX_HOLD PB_ST ADM_BUSY DEV_FAIL DEV_PEND C2      R2      C0      R0      DMT\n");
  for (int i = 0; i < n; i++) {
    const bde_disk_info &d = disks[i];
    print(ctx, "%-4d%-4d%-3d%-5d", d.pid, d.lid, d.en, d.slot);
    print(ctx, "%-5d%-3d", d.feid, bit_field(d.w0, 8, 4));
    print(ctx, "%-7d0x%16lx     %-3d%-6d", bit_field(d.w0, 32, 5), sas_addr(d), bit_field(d.w0, 0, 2),
          bit_field(d.w0, 16, 1));
    print(ctx, "%-7d%-8d%-8d", bit_field(d.w0, 17, 1), bit_field(d.w0, 48, 8), bit_field(d.w0, 56, 8));
    print(ctx, "%-8d%-8d%-6d%-9d%-9d%-9d", d.tx_hold, d.rx_hold, bit_field(d.w0, 2, 6), d.adm_busy,
          d.dev_fail, d.dev_pend);
    print(ctx, "%-7d %-7d %-7d %-7d", d.c2, d.r2, d.c0, d.r0);
    print(ctx, "0x%-6x\n", d.dmt);
  }
  print(ctx, "bde disk attrs info:\n");
  print(ctx,
        "PID BI_ST E_STOP E_ABORT SATA_ERR SANI_FLAG SANI_CHECK E_STEP TYPE RATE EH_BUSY FE_1 "
        "NEED_E CURR_E MEDIUM  BS  IO_NUM SLOW_IO_NUM GEN_FLAG DLY_CNT IS_REG DIA_ERR DDMA_ERR "
        "DEV_ERR PF0_ERR PF1_ERR SD SD_INDEX\n");
  for (int i = 0; i < n; i++) {
    const bde_disk_info &d = disks[i];
    print(ctx, "%-4d%-6d%-7d%-8d", d.pid, bit_field(d.w0, 12, 4), bit_field(d.w0, 18, 2),
          bit_field(d.w0, 20, 2));
    print(ctx, "%-9d%-10d", bit_field(d.w0, 22, 1), bit_field(d.w0, 23, 1));
    print(ctx, "%-11d%-7d%-5d", bit_field(d.w0, 24, 4), bit_field(d.w0, 28, 4), bit_field(d.w0, 37, 3));
    print(ctx, "%-5d%-8d%-5d", bit_field(d.rate_word, 12, 4), bit_field(d.eh_dly, 0, 4), d.fe_1);
    print(ctx, "%-7d%-7d%-7d", bit_field(d.rate_word, 0, 4), bit_field(d.rate_word, 4, 4),
          bit_field(d.rate_word, 8, 4));
    print(ctx, "%-5d%-7d%-12d", d.bs, as_int(d.io_num), as_int(d.slow_io_num));
    print(ctx, "0x%-7x%-8d%-8d%-8d", bit_field(d.w0, 40, 8), bit_field(d.eh_dly, 4, 4),
          bit_field(d.err_bits, 0, 2), bit_field(d.err_bits, 2, 2));
    print(ctx, "%-8d%-8d%-8d%-8d", bit_field(d.err_bits, 4, 4), d.dev_err, d.pf0_err, d.pf1_err);
    print(ctx, "%-3d%-8d\n", d.sd, d.sd_index);
  }
  print(ctx,
        "PID TMOUT_CNT ERR_CNT EH_CNT DONE_CNT ERR0_BIT ERR1_BIT DEV_HOLD INFO_RIGHT PRO_TER "
        "PRO_FAIL HALFLIFE GEN_HOLD\n");
  for (int i = 0; i < n; i++) {
    const bde_disk_info &d = disks[i];
    if ((d.cnt_valid & 1) == 0) {
      print(ctx, "no more info\n");
      continue;
    }
    print(ctx, "%-4d%-10d%-8d", d.pid, d.tmout_cnt, d.err_cnt);
    print(ctx, "%-7d%-9d%-9d", d.eh_cnt, d.done_cnt, d.err0_bit);
    print(ctx, "%-9d%-9d%-11d%-8d", d.err1_bit, d.dev_hold, bit_field(d.pro_bits, 0, 1),
          bit_field(d.pro_bits, 1, 1));
    print(ctx, "%-9d%-9d%-9d\n", bit_field(d.pro_bits, 2, 1), bit_field(d.pro_bits, 3, 1), d.gen_hold);
  }
}

// Copies count records of T from off into working memory; the caller has
// checked that they lie in the module.
template <typename T>
std::unique_ptr<T[]> copy_records(const be_module &m, uint64_t off, int count, const char *name,
                                  void *ctx, dump_print_fn print) {
  // nothrow new turns an allocation failure into a message and nullptr; a record that at() refuses
  // drops the whole copy, and unique_ptr frees it.
  std::unique_ptr<T[]> recs(new (std::nothrow) T[count]);
  if (recs == nullptr) {
    print(ctx, "malloc %s failed\n", name);
    return nullptr;
  }
  for (int i = 0; i < count; i++) {
    if (!m.at(off + uint64_t{sizeof(T)} * i, &recs[i])) {
      print(ctx, "memcpy %s failed\n", name);
      return nullptr;
    }
  }
  return recs;
}

// The disk count byte is printed even when out of range; 0 or more than BE_DISK_MAX prints nothing
// further.
void print_disks(const be_module &m, void *ctx, dump_print_fn print) {
  int n = m.u8(BE_DISK_NUM_AT);
  print(ctx, "bde disk number: %d\n", n);
  if (n < 1 || n > BE_DISK_MAX) return;
  auto disks = copy_records<bde_disk_info>(m, BE_DISK_AT, n, "bde_disk_info", ctx, print);
  if (disks != nullptr) print_disk_tables(disks.get(), n, ctx, print);
}

// BE_PHY_NUM PHY rows and BE_HOST_NUM host rows are always printed; each record starts zeroed and
// at()'s result is ignored, so a record outside the module prints as zeros.
void print_phys_hosts(const be_module &m, void *ctx, dump_print_fn print) {
  print(ctx, "sas phy info:\n");
  print(ctx,
        "PHY_ID ATTACH  DOWN_CNT PORT_ID PORT_ST PHY_ST PID BIT_MAP LINKRATE CFG PHY_TYPE "
        "EVENT_CNT ENABLE OOB_READY OOB_FLG ATTACH DISC_DONE\n");
  for (int i = 0; i < BE_PHY_NUM; i++) {
    be_sas_phy p{};
    m.at(BE_PHY_AT + uint64_t{sizeof(p)} * i, &p);
    print(ctx, "%-7d%-7d %-9d", i, bit_field(p.attach_port, 0, 4), as_int(p.down_cnt));
    print(ctx, "%-8d%-8d%-7d%-4d", bit_field(p.attach_port, 4, 4), p.port_st, p.phy_st, p.pid);
    print(ctx, "0x%-6x%-9d%-4d", p.bit_map, bit_field(p.link, 0, 4), bit_field(p.link, 4, 2));
    print(ctx, "%-9d%-10d%-7d", bit_field(p.link, 6, 2), bit_field(p.link, 8, 8), bit_field(p.link, 18, 1));
    print(ctx, "%-10d%-8d%-7d", bit_field(p.link, 16, 1), bit_field(p.link, 17, 1), bit_field(p.link, 19, 1));
    print(ctx, "%-10d\n", bit_field(p.link, 20, 1));
  }
  print(ctx, "bde host info:\n");
  print(ctx, "ID ERR_ST FATAL DDMA ST EH_BUSY EV_BUSY TX_HOLD RX_HOLD FLAG\n");
  for (int i = 0; i < BE_HOST_NUM; i++) {
    be_host h{};
    m.at(BE_HOST_AT + uint64_t{sizeof(h)} * i, &h);
    print(ctx, "%-3d%-7d%-6d%-5d", bit_field(h.b0, 2, 3), bit_field(h.b0, 0, 1), bit_field(h.b0, 1, 1),
          bit_field(h.b0, 5, 3));
    print(ctx, "%-3d%-8d%-8d", h.st, h.eh_busy, h.ev_busy);
    print(ctx, "%-8d%-8d%-5d\n", h.tx_hold, h.rx_hold, h.flag);
  }
}

void print_events(const be_module &m, void *ctx, dump_print_fn print) {
  int e = m.u8(BE_EVENT_NUM_AT);
  print(ctx, "bde error handle event num: %d\n", e);
  if (e < 1 || e > BE_EVENT_MAX) return;
  // At the shortest module that has this section the last of 171 events
  // would end one byte past it: only the events that fit are read.
  int fits = static_cast<int>((m.len - BE_EVENT_AT) / sizeof(bde_eh_event_info));
  // Example: with 170 events fitting and a count of 171, 170 rows print, then a line naming event
  // 171.
  int shown = e < fits ? e : fits;
  auto events = copy_records<bde_eh_event_info>(m, BE_EVENT_AT, shown, "bde_eh_event_info", ctx, print);
  if (events == nullptr) return;
  print(ctx, "ID  REQ_TAG PID SRC_ID TYPE NEED_DELAY REL_BUSY EXTERNAL\n");
  for (int i = 0; i < shown; i++) {
    const bde_eh_event_info &v = events[i];
    print(ctx, "%-4d%-8d%-4d%-7d", v.id, v.req_tag, v.pid, bit_field(v.w6, 0, 4));
    print(ctx, "%-5d %-11d%-9d%-9d\n", v.type, bit_field(v.w6, 4, 4), bit_field(v.w6, 8, 4),
          bit_field(v.w6, 12, 4));
  }
  // Reached only when the module's end cut the events short.
  if (shown < e) {
    print(ctx, "bde error handle event %d runs past the module, len: %d\n", shown + 1, m.words);
  }
}

// Disk-time and LED rows with pid 0 are skipped; the PHY error records between them are read
// through a plain pointer at BE_PHY_ERR_AT.
void print_times_leds(const be_module &m, void *ctx, dump_print_fn print) {
  print(ctx, "disk time info:\n");
  print(ctx,
        "pid  ava_time  raid_max  raid_min  raw_max  raw_min  raid_L1  raid_L2  raid_L3  raw_L2  "
        "timeout  error  media_err\n");
  for (int i = 0; i < BE_PHY_NUM; i++) {
    be_disk_time t{};
    m.at(BE_DISK_TIME_AT + uint64_t{sizeof(t)} * i, &t);
    if (t.pid == 0) continue;
    print(ctx, "%-4d %-9d ", t.pid, t.ava_time);
    print(ctx, "%-9d %-9d ", t.raid_max, t.raid_min);
    print(ctx, "%-8d %-8d ", t.raw_max, t.raw_min);
    print(ctx, "%-8d %-8d ", t.raid_l1, t.raid_l2);
    print(ctx, "%-8d %-7d ", t.raid_l3, t.raw_l2);
    print(ctx, "%-8d %-6d %-9d\n", t.timeout, t.error, t.media_err);
  }
  print(ctx, "phy errcode info:\n");
  be_print_sas_phy_errors(m.data + BE_PHY_ERR_AT, ctx, print);
  print(ctx, "disk led info:\n");
  print(ctx, "pid active locate fault rebuild_flag fault_flag locat_flag locate_cnt  fault_cnt\n");
  for (int i = 0; i < BE_PHY_NUM; i++) {
    be_disk_led l{};
    m.at(BE_LED_AT + uint64_t{sizeof(l)} * i, &l);
    int pid = bit_field(l.w0, 8, 8);
    if (pid == 0) continue;
    print(ctx, "%-4d%-7d%-7d%-6d", pid, bit_field(l.w0, 0, 1), bit_field(l.w0, 1, 1), bit_field(l.w0, 2, 1));
    print(ctx, "%-13d%-11d%-11d", bit_field(l.w0, 3, 1), bit_field(l.w0, 4, 1), bit_field(l.w0, 5, 1));
    print(ctx, "%-11d %-9d\n", as_int(l.locate_cnt), as_int(l.fault_cnt));
  }
}

void print_slow_disks(const be_module &m, void *ctx, dump_print_fn print) {
  print(ctx, "slow disk info:\n");
  print(ctx, "ldid  ava_time\n");
  for (int i = 0; i < BE_SLOW_DISK_NUM; i++) {
    be_slow_disk s{};
    m.at(BE_SLOW_DISK_AT + uint64_t{sizeof(s)} * i, &s);
    // A slot whose first sample is 0 is skipped; otherwise every sample is printed.
    if (s.samples[0] == 0) continue;
    print(ctx, "%-5d  ", s.ldid);
    for (uint16_t v : s.samples) print(ctx, "%d  ", v);
    print(ctx, "\n");
  }
}

}  // namespace

// Prints each record's own phy_id, not the loop index, and stops at the first record memcpy_s
// refuses.
void be_print_sas_phy_errors(const uint8_t *recs, void *ctx, dump_print_fn print) {
  print(ctx, "phy_id  invalid_dword  running_disparity  loss_of_dword_sync  phy_reset_problem\n");
  for (int i = 0; i < BE_PHY_NUM; i++) {
    be_phy_err r{};
    if (memcpy_s(&r, sizeof(r), recs + sizeof(r) * i, sizeof(r)) != 0) return;
    // Any nonzero counter shows the PHY: a sum could wrap to 0.
    if ((r.invalid_dword | r.running_disparity | r.loss_of_dword_sync | r.phy_reset_problem) == 0) {
      continue;
    }
    // The counters are 64-bit; printed whole at the columns' widths.
    print(ctx, "%-7d %-15llu", r.phy_id, static_cast<unsigned long long>(r.invalid_dword));
    print(ctx, "%-18llu %-21llu", static_cast<unsigned long long>(r.running_disparity),
          static_cast<unsigned long long>(r.loss_of_dword_sync));
    print(ctx, "%-18llu \n", static_cast<unsigned long long>(r.phy_reset_problem));
  }
}

// Only a null print gives RES_EINVAL; null data prints the start line, a note and the end line,
// and returns 0.
int be_parse_data_dump(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  if (print == nullptr) return RES_EINVAL;
  be_module m{data, len, static_cast<int>(len / 4)};
  print(ctx, "------>start dump backend table info:\n");
  if (data == nullptr) {
    print(ctx, "data is null, len: %d\n", m.words);
    print(ctx, END_LINE);
    return 0;
  }
  // Hardware tables come first, each checking its own bound.
  for (const be_table_desc &t : be_tables) print_hw_table(m, t, ctx, print);
  // missing counts the trailing sections the word count cannot reach. Example: w at least
  // BE_WORDS_PHY but under BE_WORDS_TIME gives 2, so counters, disks, PHYs, hosts and events
  // print, followed by two too-short lines.
  uint32_t w = len / 4;
  // Each section missing from a short module is one "too short" line.
  int missing = w < BE_WORDS_COUNT ? 4 : w < BE_WORDS_PHY ? 3 : w < BE_WORDS_TIME ? 2
              : w < BE_WORDS_SLOW ? 1 : 0;
  if (missing < 4) {
    print_counters(m, ctx, print);
    print_disks(m, ctx, print);
  }
  if (missing < 3) {
    print_phys_hosts(m, ctx, print);
    print_events(m, ctx, print);
  }
  if (missing < 2) print_times_leds(m, ctx, print);
  if (missing < 1) print_slow_disks(m, ctx, print);
  // The too-short lines come after every section that did print.
  for (int i = 0; i < missing; i++) print(ctx, TOO_SHORT, m.words);
  // The all-PHY records depend only on the word count, not on missing.
  if (w >= BE_WORDS_ALL_PHY) {
    uint32_t magic = m.u32(BE_ALL_PHY_MAGIC_AT);
    if (magic == BE_ALL_PHY_MAGIC) {
      print(ctx, "phy all errcode info:\n");
      be_print_sas_phy_errors(data + BE_ALL_PHY_ERR_AT, ctx, print);
    } else {
      // A mismatched magic is printed in place of the records.
      print(ctx, "magic num: 0x%x\n", magic);
    }
  }
  // The end line closes every path that passed the print check.
  print(ctx, END_LINE);
  return 0;
}

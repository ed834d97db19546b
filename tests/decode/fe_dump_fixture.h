// A front-end module in which every table and every extension list holds
// something to print: the module of the golden text fe_full.txt.
#ifndef CORVEX_TESTS_DECODE_FE_DUMP_FIXTURE_H
#define CORVEX_TESTS_DECODE_FE_DUMP_FIXTURE_H

#include "tests/support/dump_fe_writer.h"

namespace fe_writer {

inline FeCounters busy_counters() {
  FeCounters c;
  c.mgt = {1, 2, 3, 4, 5, 6};
  c.abort_type = {0, 7, 0, 0, 0, 0xffffffff};
  c.abort_event = {0, 0, 0, 9, 0, 0, 0, 1};
  c.aen_stat = {10, 11, 12};
  c.aen_type = {13, 14, 15, 16};
  c.max_aen = 4;
  c.aen = 4;
  for (unsigned i = 0; i < 15; i++) {
    c.api[i] = 100 + i;
    for (unsigned k = 0; k < 8; k++) c.api_detail[i][k] = i * 10 + k;
  }
  for (unsigned i = 0; i < 12; i++) c.stor[i] = 0xfffffff0u + i;  // near the top of 32 bits
  for (unsigned i = 0; i < 8; i++) c.pt_mgt[i] = 200 + i;
  for (unsigned i = 0; i < 56; i++) c.stor_abt[i] = 300 + i;
  c.adm = {
      {0x700, 1, 2, 2, 0, 0, 2, 0},   // balanced
      {0x37, 0, 1, 0, 1, 0, 1, 1},    // a failed answer
      {0x53e, 1, 3, 0, 3, 2, 0, 0},   // the dump command is never flagged
      {0x51e, 1, 1, 1, 0, 0, 1, 0},   // sent by the tool, not in the table
      {0x810, 2, 4, 4, 0, 0, 3, 0},   // twice in the table; finished one short
      {0x401, 0, 0, 5, 5, 5, 5, 5},   // neither looped nor received: not shown
      {0, 9, 9, 9, 9, 9, 9, 9},       // empty record
      {0xffff, 3, 0, 0, 0, 0, 0, 0},  // unknown code, looped only
  };
  return c;
}

// Every head bit and NAC field gets a nonzero value, several at the top of their width (n_tmpsq_id
// 0x7ff, sqe_hptr 0xffff). Only k and raw_seed follow the argument, so the entries built with k 0,
// 3, 50 and 99 differ just in those two fields.
inline FeRqEntry nac_entry(unsigned k) {
  FeRqEntry e;
  e.k = k;
  // C++ designated initializers must follow the declaration order of the head type, so reordering
  // that type's fields breaks this line.
  e.head = {.ack = 1, .ro = 0, .eo = 1, .len = 5, .validity = 1, .op = 7, .status = 0xa,
            .id_vld = 1, .type = 1};
  e.fsqe_id = 0x1234;
  e.user_info = 0xbeef;
  e.n_ack = 1;
  e.n_ro = 1;
  e.n_eo = 1;
  e.n_len = 7;
  e.n_validity = 1;
  e.start_pc = 0xab;
  e.n_status = 0xcafe;
  e.ctrl_id = 9;
  e.n_tmpsq_id = 0x7ff;
  e.admin_flg = 1;
  e.sqe_size = 3;
  e.sqe_hptr = 0xffff;
  e.tmphost_id = 2;
  e.tmpns_id = 0x55;
  e.stream_en = 1;
  e.stream_id = 0xf;
  // raw_seed keeps the low 8 bits of k: k 99 gives 99, but a k above 255 would wrap.
  e.raw_seed = static_cast<uint8_t>(k);
  return e;
}

// Only op 3 and status 1 are set in the head, and the rest stays at its defaults. raw_seed is
// fixed at 0xf0, so two of these entries differ only in k.
inline FeRqEntry sqe_entry(unsigned k) {
  FeRqEntry e;
  e.k = k;
  e.head = {.op = 3, .status = 1};
  e.fsqe_id = 77;
  e.user_info = 0x10;
  e.valid = 1;
  e.abort = 1;
  e.scsi = 1;
  e.lun_id = 200;
  e.drd_key = 0x8001;
  e.tmpsq_id = 17;
  e.psdt = 1;
  e.status = 1;
  e.pf_id = 1;
  e.is_write = 1;
  e.flow_id = 6;
  e.length = 0x1fff;
  e.disp_sts = 1;
  e.fua = 1;
  e.cmd_id = 4242;
  // 0x1fffffffffff is 2^45 - 1, which sets all 45 bits of the field.
  e.start_lba = 0x1fffffffffffull;  // 45 bits
  e.dif_mode = 5;
  e.raw_seed = 0xf0;
  return e;
}

// The shared fields include negative start_time and state and a result of 0x7fffffff, the largest
// signed 32-bit value. The detail triples depend on type. Their first two numbers step like an
// offset and a byte width: offset 48 with width 2 is followed by offset 50, and offset 58 with
// width 1 by 59.
inline FeSsdAbort abort_node(uint8_t type, uint8_t idx) {
  FeSsdAbort n;
  n.start_time = -5;
  n.timeout_ms = 30000;
  n.changed = 1;
  n.state = -1;
  n.result = 0x7fffffff;
  n.type = type;
  n.io_in_bde = 1;
  n.bde_rsp = 2;
  n.force_abt_bde = 3;
  n.sended_to_bde = 4;
  n.in_wait_list = 5;
  n.need_release = 6;
  n.send_req = 7;
  n.pf_id = 1;
  n.pf_abt_type = 2;
  n.subtype = 3;
  n.wait_list_idx = idx;
  switch (type) {
    case 0:
      n.detail = {{48, 2, 11}, {50, 2, 0xffff}, {52, 2, 13}, {54, 2, 14}, {56, 2, 15},
                  {58, 1, 1}, {59, 1, 0xff}, {60, 1, 1}};
      break;
    case 1:
      n.detail = {{48, 2, 21}, {50, 2, 22}, {52, 1, 1}, {53, 1, 2}, {54, 1, 3}, {55, 1, 4}};
      break;
    case 2: n.detail = {{48, 2, 31}, {50, 1, 0}}; break;
    case 3: n.detail = {{48, 4, 0xfffffffe}, {52, 1, 1}, {53, 1, 9}}; break;
    // Any type other than 0 to 3 leaves detail empty; full_module builds one such node with type
    // 7.
    default: break;
  }
  return n;
}

// Every table holds something to print, and every extension list too.
inline FeModule full_module() {
  // Tables are stored by their FE_ index, while the extension lists in ex keep the order in which
  // they are listed.
  FeModule m;
  m.tables[FE_PCC] = fe_pcc_table({{0, 1, 100}, {76, 2, 0xffffffff}, {77, 3, 5}, {5, 0xffff, 7}});
  m.tables[FE_COUNT_0] = fe_counts(busy_counters());
  // Only max_aen 4 and aen 3 are set, so every other FE_COUNT_1 counter stays at its default,
  // unlike the busy FE_COUNT_0.
  FeCounters quiet;
  quiet.max_aen = 4;
  quiet.aen = 3;
  m.tables[FE_COUNT_1] = fe_counts(quiet);
  m.tables[FE_LUN] = fe_lun_table(
      {{.hdd = 1, .scsi = 1, .vld = 1, .dif_en = 1, .ddma = 3, .lba_fmt = 2, .abort = 1, .pt = 1,
        .raid_attr = 15, .ior_en = 3, .iow_en = 2, .stream_en = 1, .raid_id = 0xff, .vr_id = 4,
        .ddma_vr_id = 5, .dev_id = 6, .phy_id = 7, .host_dev_id = 0xffff, .fe_lun_id = 8,
        .start_lba = 0x123456789abcull, .lba_range = 0xffffffffffffffffull},
       {.vld = 1, .ddma = 1, .raid_attr = 2, .raid_id = 1, .fe_lun_id = 9, .lba_range = 0x800}});
  m.tables[FE_VR] = fe_vr_table(
      {{.vr_id = 1, .hang = 1, .hang_cnt = 200, .io_cnt_th = 0xffff, .sector_cnt_th = 512,
        .pf_id = 1, .rg_id = 127, .cnt = 127, .pt = 1, .type = 1},
       {.vr_id = 2, .rg_id = 3, .cnt = 4}});
  m.tables[FE_TMPSQ] = fe_tmpsq_table({{1, 1}, {1, 0}, {0, 1}, {2, 0xff}});
  m.tables[FE_QUEUE] = fe_queue_table(
      {{0, 1, 2, 64, 64}, {47, 5, 6, 128, 32}, {48, 0, 0, 0, 0}, {11, 0xffffffff, 0, 1, 16}});
  FeNacHost host;
  host.sq = {{0, 1, 0xffff, 2, 1, 3, 1}, {128, 128, 5, 6, 0xffffffff, 0, 0}, {5, 9, 9, 9, 0, 9, 9}};
  host.cq = {{0, 1, 7, 2, 1, 1, 0}, {3, 4, 4, 4, 2, 0, 1}};
  host.tmpint = {{0, 1, 33, 2}, {128, 0xffff, 0xfffe, 0xffff}, {7, 7, 7, 0}};
  host.ns = {{0, 255, 3, 1, 1}, {239, 7, 1, 0, 1}, {100, 9, 0, 0, 0}};
  host.acq_int_id = 0xffff;
  host.acq_tmpint_id = 1;
  host.acq_tmpcq_id = 2;
  host.asq_tmpsq_id = 3;
  host.aer_event_num = 4;
  // host1 sets nothing but aer_event_num 1, so the NAC table holds one full host followed by one
  // nearly empty host.
  FeNacHost host1;
  host1.aer_event_num = 1;
  m.tables[FE_NAC] = fe_nac_table({host, host1});
  // The same two entry builders are used for every request table, each with its own k. The second
  // argument differs per table: 160, 32, 40, 48 or 32.
  m.tables[FE_PF0_ERR] = fe_rq_table({nac_entry(0), sqe_entry(1), nac_entry(99)}, 160);
  m.tables[FE_PF0_ABORT_RQ] = fe_rq_table({sqe_entry(2)}, 32);
  m.tables[FE_PF0_ADMIN] = fe_rq_table({nac_entry(3)}, 40);
  m.tables[FE_PF0_SQ] = fe_sq_table(
      {{.k = 0, .head = {.op = 9}, .cid = 0xffff, .fe_lun_id = 0x1ff, .tmpsq_id = 12, .pf = 1,
        .user_info = 0xabcd},
       {.k = 1, .head = {.op = 13, .status = 2}, .fe_lun_id = 0xff, .tmpsq_id = 0x7ff, .pf = 1,
        .user_info = 0xdeadbeef},
       {.k = 2, .head = {.op = 5}}},
      16);
  m.tables[FE_PF1_ERR] = fe_rq_table({sqe_entry(0)}, 32);
  m.tables[FE_PF1_CHECK_RQ] = fe_rq_table({nac_entry(50)}, 48);
  m.tables[FE_PF1_ADMIN] = fe_rq_table({sqe_entry(98)}, 32);
  // The one PF1 SQ entry sits at k 99 with pf 0, while the PF0 SQ entries use pf 1.
  m.tables[FE_PF1_SQ] = fe_sq_table({{.k = 99, .head = {.op = 13}, .fe_lun_id = 3, .tmpsq_id = 4,
                                      .pf = 0, .user_info = 5}},
                                    24);
  FeSsDev ss;
  ss.system_status = 3;
  ss.cmd_process_step = 4;
  ss.event_count = 5;
  ss.need_check = 1;
  ss.card_error = 2;
  ss.ss_init_process = 3;
  ss.has_update = 4;
  ss.vr_level = 5;
  ss.ddma = 6;
  ss.pass_through = 7;
  ss.default_policy = 8;
  // The second system event leaves its byte array empty, and the first sets all twelve bytes.
  ss.sys_event = {{-1, 2, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0xff}},
                  {0x100, 0xffffffff, 0, {}}};
  ss.user_cmd = {{-22, 0x502, 1, 1, 2, 0, 3}, {0, 0xffff, 0, 0, 0, 1, 0}};
  m.tables[FE_SS_DEV] = fe_ss_dev_table(ss);
  FeHotRsv hot;
  // pf[0] fills slots 0, 1 and 3 and leaves slot 2 at its defaults; pf[1] sets only its state.
  hot.pf[0].state = -3;
  hot.pf[0].aen_num = 2;
  hot.pf[0].aen_event_num = 1;
  hot.pf[0].slot[0] = {0x1000, 0x2000, 1, 0x7ff, 5, 0xffff};
  hot.pf[0].slot[1] = {0x3000, 0x4000, 0, 4, 6, 7};
  hot.pf[0].slot[3] = {0xffffffffffffffffull, 0, 1, 1, 0, 0};
  hot.pf[1].state = 2;
  hot.time_pf = 1;
  hot.hot_update_pf = 0;
  hot.hdd_disk_vr = 10;
  hot.ssd_disk_vr = 11;
  hot.hdd_vd_vr = 12;
  m.tables[FE_HOT_RSV] = fe_hot_rsv(hot);
  m.tables[FE_STOR_PF] = fe_stor_pf_status({0, 1, 0xffff});
  // For example, after the two rows of type 3, the out-of-range type 8 keeps the previous type at
  // 3. The following type-3 row therefore gets no title, and titles start again at type 4.
  m.tables[FE_MAP] = fe_map_table({{0, 3, 1023, 1},
                                   {1, 0, 5, 0xffff},
                                   {2, 1, 0, 7},
                                   {3, 2, 10, 11},
                                   {3, 3, 12, 13},  // same type: no new title
                                   {8, 0, 0, 0},    // out of range, prev stays 3
                                   {3, 0, 14, 15},
                                   {4, 1, 2, 3},
                                   {5, 2, 3, 4},
                                   {6, 3, 1023, 5},
                                   {7, 0, 0, 6},
                                   {15, 3, 1023, 0xffff}});
  // The abort lists hold two and three nodes, and the node of type 7 prints no detail fields.
  m.ex = {
      {FE_EX_SOFT_IO, fe_soft_io_list({{-1, 5000, 1, 2, 3, 1, 0, 1, 1, 0, 1},
                                       {0x7fffffffffffffffll, 0, 0xffff, 0, 0, 0, 1, 0, 0, 1, 0}})},
      {FE_EX_ABORT_WAIT, fe_ssd_abort_list({abort_node(0, 3), abort_node(1, 0xff)})},
      {9, std::string(12, '\x5a')},  // a type this tool does not know: skipped
      {FE_EX_ABORT_WORK, fe_ssd_abort_list({abort_node(2, 0), abort_node(3, 1), abort_node(7, 2)})},
      {FE_EX_ASYNC, fe_async_event_list({{-2, 3, 24, 1, 0, 1}, {0x100000000ll, -1, 0, 0, 1, 0}})},
      {FE_EX_HEAD, std::string(4, '\0')},  // the head's type again: skipped
  };
  return m;
}

}  // namespace fe_writer

#endif

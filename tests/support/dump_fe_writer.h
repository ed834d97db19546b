// Writer of front-end modules (mod_id 1 of dump.bin) for tests: a test states
// the tables and extension lists as data and gets the module bytes. Fields
// are placed at their own offsets here, not through the decoder's structs, so
// a slip in either shows against the other. Every length and count a test may
// want to break is a plain member.
#ifndef CORVEX_TESTS_SUPPORT_DUMP_FE_WRITER_H
#define CORVEX_TESTS_SUPPORT_DUMP_FE_WRITER_H

#include <stdint.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/dump_module_text.h"

namespace fe_writer {

// value in bits lo.. of a word
inline uint64_t field(uint64_t value, unsigned lo) { return value << lo; }

// Index of each table in module order; FE_TABLES is their count, 21, which sizes the head's length
// list and the tables and len arrays of FeModule.
enum fe_table_id : unsigned {
  FE_HEAD = 0, FE_PCC, FE_COUNT_0, FE_COUNT_1, FE_LUN, FE_VR, FE_TMPSQ, FE_QUEUE, FE_NAC,
  FE_PF0_ERR, FE_PF0_ABORT_RQ, FE_PF0_ADMIN, FE_PF0_SQ, FE_PF1_ERR, FE_PF1_CHECK_RQ, FE_PF1_ADMIN,
  FE_PF1_SQ, FE_SS_DEV, FE_HOT_RSV, FE_STOR_PF, FE_MAP, FE_TABLES
};

struct FePcc {
  uint16_t name_idx;
  uint16_t index;
  uint32_t value;
};
// Each row takes 8 bytes: name_idx at 0, index at 2, value at 4; no rows give an empty table.
inline std::string fe_pcc_table(const std::vector<FePcc> &rows) {
  std::string t;
  for (size_t i = 0; i < rows.size(); i++) {
    put16(t, 8 * i, rows[i].name_idx);
    put16(t, 8 * i + 2, rows[i].index);
    put32(t, 8 * i + 4, rows[i].value);
  }
  return t;
}

// The flag members go through field(), which shifts without masking, so a value wider than its
// slot ORs into the bits of the next flag.
struct FeLun {
  unsigned hdd = 0, scsi = 0, vld = 0, dif_en = 0, ddma = 0, lba_fmt = 0, abort = 0, pt = 0,
           raid_attr = 0, ior_en = 0, iow_en = 0, stream_en = 0;
  uint8_t raid_id = 0, vr_id = 0, ddma_vr_id = 0, dev_id = 0, phy_id = 0;
  uint16_t host_dev_id = 0;
  uint8_t fe_lun_id = 0;
  uint64_t start_lba = 0, lba_range = 0;
};
inline std::string fe_lun_table(const std::vector<FeLun> &rows) {
  std::string t;
  for (size_t i = 0; i < rows.size(); i++) {
    const FeLun &r = rows[i];
    // Each row is 32 bytes; bytes 11-15 are never written and get zeros when the put64 at 16 grows
    // the string.
    size_t o = 32 * i;
    put32(t, o, field(r.hdd, 0) | field(r.scsi, 1) | field(r.vld, 2) | field(r.dif_en, 3) |
                    field(r.ddma, 4) | field(r.lba_fmt, 6) | field(r.abort, 9) | field(r.pt, 10) |
                    field(r.raid_attr, 11) | field(r.ior_en, 16) | field(r.iow_en, 18) |
                    field(r.stream_en, 20));
    // raid_id is written after the flag word and so replaces its top byte, bits 24-31, above
    // stream_en at bit 20.
    put8(t, o + 3, r.raid_id);
    put8(t, o + 4, r.vr_id);
    put8(t, o + 5, r.ddma_vr_id);
    put8(t, o + 6, r.dev_id);
    put8(t, o + 7, r.phy_id);
    put16(t, o + 8, r.host_dev_id);
    put8(t, o + 10, r.fe_lun_id);
    put64(t, o + 16, r.start_lba);
    put64(t, o + 24, r.lba_range);
  }
  return t;
}

struct FeVr {
  uint8_t vr_id = 0, hang = 0, hang_cnt = 0;
  uint16_t io_cnt_th = 0, sector_cnt_th = 0;
  unsigned pf_id = 0, rg_id = 0, cnt = 0, pt = 0, type = 0;
};
inline std::string fe_vr_table(const std::vector<FeVr> &rows) {
  std::string t;
  for (size_t i = 0; i < rows.size(); i++) {
    const FeVr &r = rows[i];
    // Rows are 12 bytes; byte 3 stays zero, filled in when put16 at offset 4 grows the string.
    size_t o = 12 * i;
    put8(t, o, r.vr_id);
    put8(t, o + 1, r.hang);
    put8(t, o + 2, r.hang_cnt);
    put16(t, o + 4, r.io_cnt_th);
    put16(t, o + 6, r.sector_cnt_th);
    // Control word: pf_id at bit 0, rg_id from bit 1, cnt from bit 8, pt at bit 15, type from bit
    // 16.
    put32(t, o + 8, field(r.pf_id, 0) | field(r.rg_id, 1) | field(r.cnt, 8) | field(r.pt, 15) |
                        field(r.type, 16));
  }
  return t;
}

struct FeTmpsq {
  uint8_t vld, abort;
};
inline std::string fe_tmpsq_table(const std::vector<FeTmpsq> &rows) {
  std::string t;
  for (size_t i = 0; i < rows.size(); i++) {
    put8(t, 4 * i, rows[i].vld);
    put8(t, 4 * i + 1, rows[i].abort);
    // The explicit zero gives the last row its full 4 bytes; without it the table would end two
    // bytes early, right after abort.
    put16(t, 4 * i + 2, 0);
  }
  return t;
}

struct FeQueue {
  uint32_t index, head, tail, q_depth, entry_size;
};
inline std::string fe_queue_table(const std::vector<FeQueue> &rows) {
  std::string t;
  for (size_t i = 0; i < rows.size(); i++) {
    const FeQueue &r = rows[i];
    // Five 32-bit words make a 20-byte row.
    size_t o = 20 * i;
    put32(t, o, r.index);
    put32(t, o + 4, r.head);
    put32(t, o + 8, r.tail);
    put32(t, o + 12, r.q_depth);
    put32(t, o + 16, r.entry_size);
  }
  return t;
}

// One host's block of the NAC device table; entries not named stay zero.
struct FeNacQueue {
  unsigned k;  // entry 0 to 128
  uint16_t id, cqid, tmpint;
  uint32_t is_created, ref_cnt, cqe_send_en;
};
struct FeNacTmpint {
  unsigned k;
  uint16_t tmpint, intr_id, ref_cnt;
};
struct FeNacNs {
  unsigned k;  // word 0 to 239
  unsigned glb_id, lbaf_type, stream_en, valid;
};
// Entries are placed by their own k, so list order does not matter, and a repeated k keeps the one
// written last.
struct FeNacHost {
  std::vector<FeNacQueue> sq, cq;
  std::vector<FeNacTmpint> tmpint;
  std::vector<FeNacNs> ns;
  uint16_t acq_int_id = 0, acq_tmpint_id = 0, acq_tmpcq_id = 0, asq_tmpsq_id = 0;
  uint8_t aer_event_num = 0;
};
// Each host block is 7184 bytes: sq entries at 0 and cq entries at 2580 (129 entries of 20 bytes
// each), tmpint entries at 5160 (129 of 8), namespace words at 6192 (240 of 4, ending at 7152),
// then the admin queue ids at 7152-7159 and aer_event_num at 7164.
inline constexpr size_t FE_NAC_BLOCK = 7184;
inline std::string fe_nac_table(const std::vector<FeNacHost> &hosts) {
  // The whole table is zeroed up front, so every host gets its full block however few entries it
  // names, and host h always starts at 7184 * h.
  std::string t(FE_NAC_BLOCK * hosts.size(), '\0');
  for (size_t h = 0; h < hosts.size(); h++) {
    const FeNacHost &d = hosts[h];
    size_t o = FE_NAC_BLOCK * h;
    auto queue = [&](size_t base, const FeNacQueue &q) {
      // Entry k lands at base + 20k; cq entry 3 of host 1 starts at 7184 + 2580 + 60 = 9824. Bytes
      // 6-7 of every entry stay zero.
      size_t e = o + base + 20 * q.k;
      put16(t, e, q.id);
      put16(t, e + 2, q.cqid);
      put16(t, e + 4, q.tmpint);
      put32(t, e + 8, q.is_created);
      put32(t, e + 12, q.ref_cnt);
      put32(t, e + 16, q.cqe_send_en);
    };
    for (const FeNacQueue &q : d.sq) queue(0, q);
    for (const FeNacQueue &q : d.cq) queue(2580, q);
    for (const FeNacTmpint &i : d.tmpint) {
      // Tmpint entries are 8 bytes with bytes 6-7 left zero.
      size_t e = o + 5160 + 8 * i.k;
      put16(t, e, i.tmpint);
      put16(t, e + 2, i.intr_id);
      put16(t, e + 4, i.ref_cnt);
    }
    for (const FeNacNs &n : d.ns) {
      // glb_id from bit 0, lbaf_type from bit 8, stream_en at bit 10, valid at bit 11.
      put32(t, o + 6192 + 4 * n.k, field(n.glb_id, 0) | field(n.lbaf_type, 8) |
                                       field(n.stream_en, 10) | field(n.valid, 11));
    }
    put16(t, o + 7152, d.acq_int_id);
    put16(t, o + 7154, d.acq_tmpint_id);
    put16(t, o + 7156, d.acq_tmpcq_id);
    put16(t, o + 7158, d.asq_tmpsq_id);
    put8(t, o + 7164, d.aer_event_num);
  }
  return t;
}

// A counter table of one PCI function; counters not named stay zero.
struct FeAdmRecord {
  uint16_t code;
  uint8_t loop, recv, rsp_succ, rsp_fail, cant_exe, call_fin, free;
};
// adm is a vector so a test may give fewer than 200 records; the rest of their 2000-byte region
// stays zero.
struct FeCounters {
  std::array<uint32_t, 6> mgt{}, abort_type{};
  std::array<uint32_t, 8> abort_event{};
  std::array<uint32_t, 3> aen_stat{};
  std::array<uint32_t, 4> aen_type{};
  uint8_t max_aen = 0, aen = 0;
  std::array<uint32_t, 15> api{};
  std::array<std::array<uint32_t, 8>, 15> api_detail{};
  std::array<uint32_t, 12> stor{};
  std::vector<FeAdmRecord> adm;  // records 0.. (at most 200)
  std::array<uint32_t, 8> pt_mgt{};
  std::array<uint32_t, 56> stor_abt{};
};
// The groups add up to 2956: 27 words end at 108, max_aen, aen and two pad bytes reach 112, 15 api
// words 172, 15 x 8 detail words 652, 12 stor words 700, 200 adm records of 10 bytes 2700, 8
// pt_mgt words 2732 and 56 stor_abt words 2956.
inline constexpr size_t FE_COUNT_SIZE = 2956;
inline std::string fe_counts(const FeCounters &c) {
  std::string t(FE_COUNT_SIZE, '\0');
  // Generic over std::array, so one lambda writes each fixed-length group as consecutive 32-bit
  // words starting at off.
  auto words = [&t](size_t off, const auto &arr) {
    for (size_t i = 0; i < arr.size(); i++) put32(t, off + 4 * i, arr[i]);
  };
  words(0, c.mgt);
  words(24, c.abort_type);
  words(48, c.abort_event);
  words(80, c.aen_stat);
  words(92, c.aen_type);
  put8(t, 108, c.max_aen);
  put8(t, 109, c.aen);
  words(112, c.api);
  for (size_t i = 0; i < c.api_detail.size(); i++) words(172 + 32 * i, c.api_detail[i]);
  words(652, c.stor);
  // Records past 200 are dropped so a long list cannot run over pt_mgt at 2700; byte 3 of every
  // record stays zero.
  for (size_t i = 0; i < c.adm.size() && i < 200; i++) {
    const FeAdmRecord &r = c.adm[i];
    size_t o = 700 + 10 * i;
    put16(t, o, r.code);
    put8(t, o + 2, r.loop);
    put8(t, o + 4, r.recv);
    put8(t, o + 5, r.rsp_succ);
    put8(t, o + 6, r.rsp_fail);
    put8(t, o + 7, r.cant_exe);
    put8(t, o + 8, r.call_fin);
    put8(t, o + 9, r.free);
  }
  words(2700, c.pt_mgt);
  words(2732, c.stor_abt);
  return t;
}

// The command head of a queue entry (its first 32-bit word).
struct FeApiHead {
  unsigned ack = 0, ro = 0, eo = 0, len = 0, validity = 0, op = 0, status = 0, id_vld = 0,
           type = 0;
  // Each field is ORed in unmasked at its low bit; the cast to 32 bits drops anything shifted past
  // bit 31.
  uint32_t word() const {
    return static_cast<uint32_t>(field(ack, 0) | field(ro, 1) | field(eo, 2) | field(len, 4) |
                                 field(validity, 7) | field(op, 16) | field(status, 20) |
                                 field(id_vld, 24) | field(type, 25));
  }
};
// Request-queue entry: type 1 in the head takes the nac fields, 0 the sqe
// context fields.
struct FeRqEntry {
  unsigned k = 0;  // entry 0 to 99
  FeApiHead head{};
  uint16_t fsqe_id = 0, user_info = 0;
  // nac head
  unsigned n_ack = 0, n_ro = 0, n_eo = 0, n_len = 0, n_validity = 0, start_pc = 0, n_status = 0,
           ctrl_id = 0, n_tmpsq_id = 0, admin_flg = 0, sqe_size = 0, sqe_hptr = 0, tmphost_id = 0,
           tmpns_id = 0, stream_en = 0, stream_id = 0;
  // sqe context
  unsigned valid = 0, pending = 0, abort = 0, stream = 0, pt = 0, scsi = 0, ddma = 0, lun_id = 0,
           drd_key = 0, tmpsq_id = 0, psdt = 0, status = 0, pf_id = 0, is_write = 0, flow_id = 0,
           be_prchk = 0, length = 0, lr = 0, disp_sts = 0, fua = 0, cmd_id = 0, dif_mode = 0;
  uint64_t start_lba = 0;
  uint8_t raw_seed = 0;  // the raw entry's bytes count up from here
};
inline std::string fe_rq_table(const std::vector<FeRqEntry> &entries, size_t entry_size) {
  // The table always holds 100 zeroed entries of entry_size bytes; the words at 16 and 24 need
  // entry_size to be at least 32 for entries not to overlap.
  std::string t(entry_size * 100, '\0');
  for (const FeRqEntry &e : entries) {
    size_t o = entry_size * e.k;
    put32(t, o, e.head.word());
    put16(t, o + 4, e.fsqe_id);
    put16(t, o + 6, e.user_info);
    uint64_t a, b;
    // head.type 1 picks the nac layout; any other type, not only 0, takes the sqe context layout.
    // Bytes 8-15 stay zero in both.
    if (e.head.type == 1) {
      a = field(e.n_ack, 0) | field(e.n_ro, 1) | field(e.n_eo, 2) | field(e.n_len, 4) |
          field(e.n_validity, 7) | field(e.start_pc, 8) | field(e.n_status, 16) |
          field(e.ctrl_id, 32) | field(e.n_tmpsq_id, 40) | field(e.admin_flg, 55) |
          field(e.sqe_size, 56);
      b = field(e.sqe_hptr, 0) | field(e.tmphost_id, 16) | field(e.tmpns_id, 24) |
          field(e.stream_en, 44) | field(e.stream_id, 48);
    } else {
      a = field(e.valid, 0) | field(e.pending, 1) | field(e.abort, 2) | field(e.stream, 3) |
          field(e.pt, 4) | field(e.scsi, 5) | field(e.ddma, 6) | field(e.lun_id, 8) |
          field(e.drd_key, 16) | field(e.tmpsq_id, 32) | field(e.psdt, 40) | field(e.status, 41) |
          field(e.pf_id, 42) | field(e.is_write, 43) | field(e.flow_id, 44) |
          field(e.be_prchk, 47) | field(e.length, 48) | field(e.lr, 61) | field(e.disp_sts, 62) |
          field(e.fua, 63);
      b = field(e.cmd_id, 0) | field(e.start_lba, 16) | field(e.dif_mode, 61);
    }
    put64(t, o + 16, a);
    put64(t, o + 24, b);
    // Bytes 32 to the end count up from raw_seed and wrap in the char cast: with raw_seed 0xf0,
    // byte 32 is 0xf0, byte 47 is 0xff and byte 48 is 0x00. A repeated k overwrites the earlier
    // entry.
    for (size_t i = 32; i < entry_size; i++) t[o + i] = static_cast<char>(e.raw_seed + i - 32);
  }
  return t;
}

// Check/flush submission entry: OP_CODE 9 or 13 of the head picks the fields.
struct FeSqEntry {
  // Entry 0 to 99, as the table holds 100 entries.
  unsigned k = 0;
  FeApiHead head{};
  unsigned cid = 0, fe_lun_id = 0, tmpsq_id = 0, pf = 0;
  uint32_t user_info = 0;
};
inline std::string fe_sq_table(const std::vector<FeSqEntry> &entries, size_t entry_size) {
  // Same 100-entry zeroed frame as the request table.
  std::string t(entry_size * 100, '\0');
  for (const FeSqEntry &e : entries) {
    size_t o = entry_size * e.k;
    uint64_t w0 = e.head.word();
    // OP_CODE 9 puts cid at bits 32-47 and fe_lun_id from bit 48 of the first 64-bit word, then
    // tmpsq_id and pf in the word at 8, and only the low 16 bits of user_info at 12.
    if (e.head.op == 9) {
      w0 |= field(e.cid, 32) | field(e.fe_lun_id, 48);
      put64(t, o, w0);
      put32(t, o + 8, field(e.tmpsq_id, 0) | field(e.pf, 16));
      put16(t, o + 12, e.user_info);
    } else {
      // Any other op code, 13 among them: tmpsq_id from bit 32 and pf from bit 56, then fe_lun_id
      // goes into byte 6 after the 64-bit write, replacing bits 48-55, and user_info takes all 32
      // bits at 8.
      w0 |= field(e.tmpsq_id, 32) | field(e.pf, 56);
      put64(t, o, w0);
      put8(t, o + 6, e.fe_lun_id);
      put32(t, o + 8, e.user_info);
    }
  }
  return t;
}

struct FeSsUserCmd {
  int32_t result;
  uint16_t subopcode;
  uint8_t run_finish, valid, status, is_exclusive, channel;
};
struct FeSsSysEvent {
  int32_t sys_opcode;
  uint32_t handle_priority, data_len;
  std::array<uint8_t, 12> ac_param;
};
struct FeSsDev {
  uint32_t system_status = 0, cmd_process_step = 0, event_count = 0;
  uint8_t need_check = 0, card_error = 0, ss_init_process = 0, has_update = 0, vr_level = 0,
          ddma = 0, pass_through = 0, default_policy = 0;
  std::vector<FeSsSysEvent> sys_event;  // slots 0.. (at most 32)
  std::vector<FeSsUserCmd> user_cmd;
};
inline std::string fe_ss_dev_table(const FeSsDev &s) {
  // 1172 bytes: three words and eight flag bytes end at 20, 32 sys_event slots of 24 bytes end at
  // 788, and 32 user_cmd slots of 12 bytes end at 1172.
  std::string t(1172, '\0');
  put32(t, 0, s.system_status);
  put32(t, 4, s.cmd_process_step);
  put32(t, 8, s.event_count);
  const uint8_t b[] = {s.need_check, s.card_error, s.ss_init_process, s.has_update,
                       s.vr_level,   s.ddma,       s.pass_through,    s.default_policy};
  for (size_t i = 0; i < sizeof(b); i++) put8(t, 12 + i, b[i]);
  // Items past 32 are dropped in both lists so they stay inside the table; slots not given stay
  // zero.
  for (size_t i = 0; i < s.sys_event.size() && i < 32; i++) {
    const FeSsSysEvent &e = s.sys_event[i];
    size_t o = 20 + 24 * i;
    put32(t, o, static_cast<uint32_t>(e.sys_opcode));
    put32(t, o + 4, e.handle_priority);
    put32(t, o + 8, e.data_len);
    for (size_t j = 0; j < 12; j++) put8(t, o + 12 + j, e.ac_param[j]);
  }
  for (size_t i = 0; i < s.user_cmd.size() && i < 32; i++) {
    const FeSsUserCmd &c = s.user_cmd[i];
    // A user_cmd slot leaves byte 11 zero.
    size_t o = 788 + 12 * i;
    put32(t, o, static_cast<uint32_t>(c.result));
    put16(t, o + 4, c.subopcode);
    put8(t, o + 6, c.run_finish);
    put8(t, o + 7, c.valid);
    put8(t, o + 8, c.status);
    put8(t, o + 9, c.is_exclusive);
    put8(t, o + 10, c.channel);
  }
  return t;
}

struct FeHotSlot {
  uint64_t prp1, prp2;
  unsigned used, tmpsq;
  uint16_t cid, user_info;
};
struct FeHotPf {
  int32_t state = 0;
  uint32_t aen_num = 0, aen_event_num = 0;
  std::array<FeHotSlot, 4> slot{};
};
struct FeHotRsv {
  std::array<FeHotPf, 2> pf{};
  uint8_t time_pf = 0, hot_update_pf = 0, hdd_disk_vr = 0, ssd_disk_vr = 0, hdd_vd_vr = 0;
};
inline std::string fe_hot_rsv(const FeHotRsv &h) {
  // Two 112-byte PF blocks fill bytes 0-223, then five single bytes at 224-228 and three zero
  // bytes to 232.
  std::string t(232, '\0');
  for (size_t p = 0; p < 2; p++) {
    // PF block: state at 0, bytes 4-7 zero, aen_num at 8, aen_event_num at 12, four 24-byte slots
    // from 16.
    size_t o = 112 * p;
    put32(t, o, static_cast<uint32_t>(h.pf[p].state));
    put32(t, o + 8, h.pf[p].aen_num);
    put32(t, o + 12, h.pf[p].aen_event_num);
    for (size_t s = 0; s < 4; s++) {
      const FeHotSlot &x = h.pf[p].slot[s];
      size_t e = o + 16 + 24 * s;
      put64(t, e, x.prp1);
      put64(t, e + 8, x.prp2);
      // used is bit 0 and tmpsq bit 1 of the slot's flag halfword; bytes 22-23 of each slot stay
      // zero.
      put16(t, e + 16, field(x.used, 0) | field(x.tmpsq, 1));
      put16(t, e + 18, x.cid);
      put16(t, e + 20, x.user_info);
    }
  }
  put8(t, 224, h.time_pf);
  put8(t, 225, h.hot_update_pf);
  put8(t, 226, h.hdd_disk_vr);
  put8(t, 227, h.ssd_disk_vr);
  put8(t, 228, h.hdd_vd_vr);
  return t;
}

inline std::string fe_stor_pf_status(const std::vector<uint16_t> &states) {
  std::string t;
  for (size_t i = 0; i < states.size(); i++) put16(t, 2 * i, states[i]);
  return t;
}

// A map table word: type in bits 0-3, pf in 4-5, id in 6-15, value in 16-31.
struct FeMapWord {
  unsigned type, pf, id, v;
};
inline std::string fe_map_table(const std::vector<FeMapWord> &words) {
  std::string t;
  for (size_t i = 0; i < words.size(); i++) {
    const FeMapWord &w = words[i];
    // Example: type 2, pf 1, id 5, v 7 give 2 | 1 << 4 | 5 << 6 | 7 << 16 = 0x70152.
    put32(t, 4 * i, field(w.type, 0) | field(w.pf, 4) | field(w.id, 6) | field(w.v, 16));
  }
  return t;
}

// Extension lists.
struct FeSoftIo {
  int64_t start_time, timeout_ms;
  uint16_t io_id, fe_lun_id, cmd_id;
  uint8_t pf_id, io_rsp, need_abort_bde, timeout, io_cqe_done, abort_done;
};
inline std::string fe_soft_io_list(const std::vector<FeSoftIo> &nodes) {
  // Nodes are 32 bytes; byte 25 and bytes 29-31 stay zero, and the signed times go in as their
  // two's complement bits.
  std::string t(32 * nodes.size(), '\0');
  for (size_t i = 0; i < nodes.size(); i++) {
    const FeSoftIo &n = nodes[i];
    size_t o = 32 * i;
    put64(t, o, static_cast<uint64_t>(n.start_time));
    put64(t, o + 8, static_cast<uint64_t>(n.timeout_ms));
    put16(t, o + 16, n.io_id);
    put16(t, o + 18, n.fe_lun_id);
    put16(t, o + 20, n.cmd_id);
    put8(t, o + 22, n.pf_id);
    put8(t, o + 23, n.io_rsp);
    put8(t, o + 24, n.need_abort_bde);
    put8(t, o + 26, n.timeout);
    put8(t, o + 27, n.io_cqe_done);
    put8(t, o + 28, n.abort_done);
  }
  return t;
}

// An SSD abort node; detail holds the type's fields as {offset, width, value}.
struct FeAbortField {
  size_t off;
  size_t width;
  uint64_t value;
};
struct FeSsdAbort {
  int64_t start_time = 0, timeout_ms = 0;
  int32_t changed = 0, state = 0, result = 0;
  uint8_t type = 0, io_in_bde = 0, bde_rsp = 0, force_abt_bde = 0, sended_to_bde = 0,
          in_wait_list = 0, need_release = 0, send_req = 0, pf_id = 0, pf_abt_type = 0,
          subtype = 0, wait_list_idx = 0;
  std::vector<FeAbortField> detail;
};
inline std::string fe_ssd_abort_list(const std::vector<FeSsdAbort> &nodes) {
  std::string t(64 * nodes.size(), '\0');
  for (size_t i = 0; i < nodes.size(); i++) {
    const FeSsdAbort &n = nodes[i];
    size_t o = 64 * i;
    put64(t, o, static_cast<uint64_t>(n.start_time));
    put64(t, o + 8, static_cast<uint64_t>(n.timeout_ms));
    put32(t, o + 16, static_cast<uint32_t>(n.changed));
    put32(t, o + 20, static_cast<uint32_t>(n.state));
    put32(t, o + 24, static_cast<uint32_t>(n.result));
    // The common bytes run from 28 to 40; the literal 0 keeps byte 29 empty.
    const uint8_t b[] = {n.type, 0, n.io_in_bde, n.bde_rsp, n.force_abt_bde, n.sended_to_bde,
                         n.in_wait_list, n.need_release, n.send_req, n.pf_id, n.pf_abt_type,
                         n.subtype, n.wait_list_idx};
    for (size_t j = 0; j < sizeof(b); j++) put8(t, o + 28 + j, b[j]);
    // Detail offsets count from the node start and are written last, so a detail field that
    // overlaps the common part replaces those bytes.
    for (const FeAbortField &f : n.detail) put_le(t, o + f.off, f.value, f.width);
  }
  return t;
}

struct FeAsyncEvent {
  int64_t aen_type;
  int32_t count, len;
  uint8_t need_reserved, report_pf, use_report_pf;
};
inline std::string fe_async_event_list(const std::vector<FeAsyncEvent> &nodes) {
  // 24-byte nodes; bytes 19-23 stay zero.
  std::string t(24 * nodes.size(), '\0');
  for (size_t i = 0; i < nodes.size(); i++) {
    const FeAsyncEvent &n = nodes[i];
    size_t o = 24 * i;
    put64(t, o, static_cast<uint64_t>(n.aen_type));
    put32(t, o + 8, static_cast<uint32_t>(n.count));
    put32(t, o + 12, static_cast<uint32_t>(n.len));
    put8(t, o + 16, n.need_reserved);
    put8(t, o + 17, n.report_pf);
    put8(t, o + 18, n.use_report_pf);
  }
  return t;
}

// FE_EX_HEAD is the type of the extension part's own directory entry, which ex_part writes first;
// the other types tag the lists built above.
enum fe_ex_type : uint32_t {
  FE_EX_HEAD = 0, FE_EX_SOFT_IO = 1, FE_EX_ABORT_WAIT = 2, FE_EX_ABORT_WORK = 3, FE_EX_ASYNC = 4
};
struct FeExEntry {
  uint32_t type;
  std::string data;
  std::optional<uint32_t> len = std::nullopt;  // default: the data's size
};

// The whole module: the head is made from the tables unless a length, the
// magic or the tag says otherwise.
struct FeModule {
  uint32_t magic = 0xb0c0e03;
  uint64_t tag = 0x1122334455667788ull;
  std::array<std::string, FE_TABLES> tables{};  // tables[FE_HEAD] is made by bytes()
  // A value here replaces the length the head states for that table, while the table's bytes are
  // still written in full, so the head can disagree with the data.
  std::array<std::optional<uint32_t>, FE_TABLES> len{};
  bool with_ex = true;
  uint32_t ex_magic = 0xc0c0e06;
  uint64_t ex_tag = 0x99aabbccddeeff00ull;
  std::optional<uint32_t> ex_count = std::nullopt;  // default: the entries given plus the head
  std::vector<FeExEntry> ex;
  std::string tail;  // raw bytes after everything

  std::string head() const {
    // The head is 104 bytes: magic at 0, bytes 4-7 zero, tag at 8, then the 21 lengths at 16-99
    // and four zero bytes; its own length defaults to 104.
    std::string h(104, '\0');
    put32(h, 0, magic);
    put64(h, 8, tag);
    for (unsigned i = 0; i < FE_TABLES; i++) {
      uint32_t l = i == FE_HEAD ? 104u : static_cast<uint32_t>(tables[i].size());
      put32(h, 16 + 4 * i, len[i].value_or(l));
    }
    return h;
  }
  std::string ex_part() const {
    std::string x(16, '\0');
    // The count includes the directory's own head entry, so two entries give 3.
    uint32_t count = static_cast<uint32_t>(ex.size() + 1);
    put32(x, 0, ex_magic);
    put32(x, 4, ex_count.value_or(count));
    put64(x, 8, ex_tag);
    put32(x, 16, FE_EX_HEAD);
    // The head entry's length covers the 16-byte header plus 8 bytes per directory entry; with two
    // entries that is 16 + 24 = 40, where the first entry's data begins. It uses the real count,
    // so setting ex_count changes only the stated number, not the layout.
    put32(x, 20, 16 + 8 * count);
    for (size_t j = 0; j < ex.size(); j++) {
      put32(x, 24 + 8 * j, ex[j].type);
      put32(x, 28 + 8 * j, ex[j].len.value_or(static_cast<uint32_t>(ex[j].data.size())));
    }
    for (const FeExEntry &e : ex) x += e.data;
    return x;
  }
  std::string bytes() const {
    // tables[FE_HEAD] is skipped in favour of head(); the rest follow in index order, then the
    // extension part unless with_ex is false, then tail.
    std::string m = head();
    for (unsigned i = 1; i < FE_TABLES; i++) m += tables[i];
    if (with_ex) m += ex_part();
    return m + tail;
  }
};

}  // namespace fe_writer

#endif

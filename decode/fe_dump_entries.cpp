// Queue-entry tables and extension lists of the front-end module.
#include <string.h>

#include "base/bytes.h"
#include "decode/fe_dump.h"

namespace {

using ull = unsigned long long;
using ll = long long;

// Smallest table lengths accepted: 3200 bytes for the RQ table and 1600 for the check/flush table;
// entry_size_of refuses anything shorter.
constexpr uint32_t RQ_MIN_LEN = 3200;
constexpr uint32_t SQ_MIN_LEN = 1600;
// Each RQ entry holds a 128-byte raw SQE copy starting 32 bytes in. An entry therefore needs 160
// bytes (RQ_RAW_ENTRY), and the whole table needs RQ_RAW_ENTRY * FE_QUEUE_ENTRIES bytes before the
// raw copy is dumped.
constexpr uint32_t RQ_RAW_AT = 32;
constexpr uint32_t RQ_RAW_SIZE = 128;
constexpr uint32_t RQ_RAW_ENTRY = RQ_RAW_AT + RQ_RAW_SIZE;
constexpr uint32_t RQ_RAW_TABLE = RQ_RAW_ENTRY * FE_QUEUE_ENTRIES;
// The opcodes in bits 16..19 of word0 that parse_chk_fls_api decodes: 9 prints a check entry and
// 13 a flush entry; any other value gets an invalid-opcode line.
constexpr unsigned OP_CHECK = 9;
constexpr unsigned OP_FLUSH = 13;

// Reads a T from a byte position that may be unaligned, going through memcpy instead of a cast
// pointer.
template <typename T>
T load_at(const uint8_t *p) {
  T v;
  memcpy(&v, p, sizeof(T));
  return v;
}

// A queue-entry table holds exactly 100 entries of a size that is a multiple
// of 8; answers the entry size, or 0 after the refusal line.
uint32_t entry_size_of(uint32_t len, uint32_t min_len, void *ctx,
                       dump_print_fn print) {
  // Integer division drops the remainder: len 3205 gives size 32 and is accepted like 3200, while
  // 3300 gives 33, which is not a multiple of 8, so it is refused.
  uint32_t size = len / FE_QUEUE_ENTRIES;
  if (len < min_len || size % 8 != 0) {
    print(ctx, "queue entry len[%u] entry_size[%u]\n", len, size);
    return 0;
  }
  print(ctx, "queue entry num = %u\n", FE_QUEUE_ENTRIES);
  return size;
}

// Decodes word_a and word_b as a nac head, the layout fe_dump_rq_entries picks when bit 25 of head
// is set; each field is pulled from one of the two 64-bit words by bit position.
void print_nac_head(const fe_rq_entry &e, void *ctx, dump_print_fn print) {
  uint64_t a = e.word_a;
  uint64_t b = e.word_b;
  print(ctx, "nac head:ack[%u] RO[%u] EO[%#x] Len[%u]\n", bit_field(a, 0, 1), bit_field(a, 1, 1),
        bit_field(a, 2, 1), bit_field(a, 4, 3));
  print(ctx, "Start_PC[%u] Validity_check[%u] STATUS[%#x] ctrl_id[%u]\n", bit_field(a, 8, 8),
        bit_field(a, 7, 1), bit_field(a, 16, 16), bit_field(a, 32, 8));
  print(ctx, "tmpsq_id[%u] admin_flg[%u] sqe_size[%u] sqe_hptr[%u]\n", bit_field(a, 40, 11),
        bit_field(a, 55, 1), bit_field(a, 56, 2), bit_field(b, 0, 16));
  print(ctx, "tmphost_id[%u] tmpns_id[%u] stream_en[%u] stream_id[%u]\n", bit_field(b, 16, 2),
        bit_field(b, 24, 8), bit_field(b, 44, 1), bit_field(b, 48, 4));
}

// The other layout of the same two words, used when bit 25 of head is clear; start_lba is the one
// field that goes through bit_field_ll and a %llx conversion.
void print_sqe_ctx(const fe_rq_entry &e, void *ctx, dump_print_fn print) {
  uint64_t a = e.word_a;
  uint64_t b = e.word_b;
  print(ctx, "sqe_ctx:valid[%u] pending[%u] abort[%u] stream[%u]\n", bit_field(a, 0, 1), bit_field(a, 1, 1),
        bit_field(a, 2, 1), bit_field(a, 3, 1));
  print(ctx, "pt[%u] scsi[%u] ddma[%u]\n", bit_field(a, 4, 1), bit_field(a, 5, 1), bit_field(a, 6, 1));
  print(ctx, "lun_id[%u] drd_key[%u] tmpsq_id[%u] psdt[%u]\n", bit_field(a, 8, 8), bit_field(a, 16, 16),
        bit_field(a, 32, 8), bit_field(a, 40, 1));
  print(ctx, "status[%#x] pf_id[%u] is_write[%u] flow_id[%u]\n", bit_field(a, 41, 1), bit_field(a, 42, 1),
        bit_field(a, 43, 1), bit_field(a, 44, 3));
  print(ctx, "be_prchk[%u] length[%u] lr[%u] disp_sts[%u]\n", bit_field(a, 47, 1), bit_field(a, 48, 13),
        bit_field(a, 61, 1), bit_field(a, 62, 1));
  print(ctx, "fua[%u] cmd_id[%u] ", bit_field(a, 63, 1), bit_field(b, 0, 16));
  print(ctx, "start_lba[%#llx] dif_mode[%u]\n", bit_field_ll(b, 16, 45),
        bit_field(b, 61, 3));
}

// Prints the leading 32-bit word of a queue entry, read straight from the raw bytes, so both table
// dumps show this common head before their own fields.
void fe_print_fw_api_head(const uint8_t *entry, void *ctx, dump_print_fn print) {
  uint32_t h = load_at<uint32_t>(entry);
  print(ctx, "fw_api_head:ack[%u] RO[%u] EO[%#x] Len[%u]\n", bit_field(h, 0, 1), bit_field(h, 1, 1),
        bit_field(h, 2, 1), bit_field(h, 4, 3));
  print(ctx, "Start_PC[%u] validity_check[%u]\n", bit_field(h, 0, 1), bit_field(h, 7, 1));
  print(ctx, "===\n");
  print(ctx, "cmd head: OP_CODE[%u] STATUS[%#x] ID_VLD[%u] TYPE[%u]\n", bit_field(h, 16, 4),
        bit_field(h, 20, 4), bit_field(h, 24, 1), bit_field(h, 25, 1));
  print(ctx, "===\n");
}

// Prints the fields shared by every abort node; narrow fields are widened to int, and the times to
// long long, to match the %d and %lld conversions of the variadic print.
void fe_print_ssd_abort_node(const fe_ssd_abort_node &n, void *ctx, dump_print_fn print) {
  print(ctx, "changed[%d] state[%d] type[%d] ", n.changed, n.state, int{n.type});
  print(ctx, "io_in_bde[%d] bde_rsp[%d] force_abt_bde[%d] ", int{n.io_in_bde}, int{n.bde_rsp},
        int{n.force_abt_bde});
  print(ctx, "sended_to_bde[%d] in_wait_list[%d]\n", int{n.sended_to_bde}, int{n.in_wait_list});
  print(ctx, "need_release[%d] send_req[%d] ", int{n.need_release}, int{n.send_req});
  print(ctx, "pf_id[%d] pf_abt_type[%d] subtype[%d] ", int{n.pf_id}, int{n.pf_abt_type},
        int{n.subtype});
  print(ctx, "result[%d] start_time[%lld] timeout_ms[%lld]\n", n.result, static_cast<ll>(n.start_time),
        static_cast<ll>(n.timeout_ms));
}

// The layout of detail depends on type: types 0 to 3 each have their own field set, and any other
// type only gets an unknown-type line.
void fe_print_ssd_abort_detail(const fe_ssd_abort_node &n, void *ctx, dump_print_fn print) {
  const uint8_t *d = n.detail;
  // Positions are passed counted from 48, and the lambdas subtract 48: u16(48) reads detail bytes
  // 0..1, u8(58) reads detail byte 10, and case 3's load_at<int32_t>(d) reads bytes 0..3.
  auto u16 = [d](size_t at) { return int{load_at<uint16_t>(d + at - 48)}; };
  auto u8 = [d](size_t at) { return int{d[at - 48]}; };
  switch (n.type) {
    case 0:
      print(ctx, "tmpsq_id[%d] cmd_id[%d] fsqe_id[%d] ", u16(48), u16(50), u16(52));
      print(ctx, "user_info[%d] fe_lun_id[%d] need_release[%d] ", u16(54), u16(56), u8(58));
      print(ctx, "io_back[%d] pf_id[%d]\n", u8(59), u8(60));
      break;
    case 1:
      print(ctx, "fe_lun_id[%d] dev_id[%d] pf_id[%d] ", u16(48), u16(50), u8(52));
      print(ctx, "clear_mode[%d] sal_sata_abt[%d] abort_lun[%d]\n", u8(53), u8(54), u8(55));
      break;
    case 2: print(ctx, "tmpsq_id[%d] pf_id[%d]\n", u16(48), u8(50)); break;
    case 3:
      print(ctx, "event_type[%d] pf_id[%d] clear_mode[%d]\n", load_at<int32_t>(d), u8(52), u8(53));
      break;
    default: print(ctx, "unknown abort type[%d]\n", int{n.type}); break;
  }
}

// Shared by the wait and work list dumps: wait selects the banner texts and adds each node's
// wait_list_idx before its index.
void ssd_abort_list(bool wait, const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  print(ctx, wait ? "=========> ssd_abort_wait_list:\n" : "=========> ssd_abort_work_list:\n");
  // The node count is len / sizeof(fe_ssd_abort_node); trailing bytes short of a whole node are
  // ignored, and a len below one node prints only the two banners.
  for (uint32_t i = 0; i < len / sizeof(fe_ssd_abort_node); i++) {
    fe_ssd_abort_node n = fe_record<fe_ssd_abort_node>(data, i);
    if (wait) {
      print(ctx, "wait_list_idx[%d] node[%d]:\n", int{n.wait_list_idx}, static_cast<int>(i));
    } else {
      print(ctx, "node[%d]:\n", static_cast<int>(i));
    }
    fe_print_ssd_abort_node(n, ctx, print);
    fe_print_ssd_abort_detail(n, ctx, print);
  }
  print(ctx, wait ? "ssd_abort_wait_list end <=========\n" : "ssd_abort_work_list end <=========\n");
}

}  // namespace

// Dumps every RQ entry once entry_size_of accepts the length; it returns 0 even when the table is
// refused, and the printed line is the only sign of refusal.
int fe_dump_rq_entries(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  uint32_t size = entry_size_of(len, RQ_MIN_LEN, ctx, print);
  if (size == 0) return 0;
  for (uint32_t k = 0; k < FE_QUEUE_ENTRIES; k++) {
    // Entries sit at multiples of the derived size; size_t arithmetic keeps k * size from wrapping
    // in 32 bits.
    const uint8_t *p = data + static_cast<size_t>(k) * size;
    fe_rq_entry e = fe_record<fe_rq_entry>(p, 0);
    print(ctx, "****************index %u start****************\n", k);
    fe_print_fw_api_head(p, ctx, print);
    print(ctx, "FSQE_ID[%u] USER_INFO[%#x]\n", unsigned{e.fsqe_id}, unsigned{e.user_info});
    // Bit 25 of head chooses which of the two layouts word_a and word_b are decoded as.
    if (bit_field(e.head, 25, 1) == 1) {
      print_nac_head(e, ctx, print);
    } else {
      print_sqe_ctx(e, ctx, print);
    }
    print(ctx, "===\n");
    // Since size is len / FE_QUEUE_ENTRIES, len >= 160 * FE_QUEUE_ENTRIES makes size at least 160,
    // so the 128 bytes at offset 32 lie inside each entry. A shorter table prints only the skip
    // line with size and 160.
    if (len >= RQ_RAW_TABLE) {
      buffer_dumper("sqe", p + RQ_RAW_AT, RQ_RAW_SIZE, ctx, print);
    } else {
      print(ctx, "entry_size[%u] < [%llu] skip buffer_dumper\n", size,
            static_cast<ull>(RQ_RAW_ENTRY));
    }
  }
  return 0;
}

// The same entry walk as fe_dump_rq_entries with the smaller minimum length; after the common
// head, the opcode decides which bits of word0, word8 and word12 are shown.
int parse_chk_fls_api(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  uint32_t size = entry_size_of(len, SQ_MIN_LEN, ctx, print);
  if (size == 0) return 0;
  for (uint32_t k = 0; k < FE_QUEUE_ENTRIES; k++) {
    const uint8_t *p = data + static_cast<size_t>(k) * size;
    fe_chk_fls_entry e = fe_record<fe_chk_fls_entry>(p, 0);
    print(ctx, "****************index %u start****************\n", k);
    fe_print_fw_api_head(p, ctx, print);
    unsigned op = bit_field(e.word0, 16, 4);
    if (op == OP_CHECK) {
      print(ctx, "cid[%u] fe_lun_id[%u] tmpsq_id[%u] pf[%u] user_info[%#x]\n", bit_field(e.word0, 32, 16),
            bit_field(e.word0, 48, 9), bit_field(e.word8, 0, 16), bit_field(e.word8, 16, 1), bit_field(e.word12, 0, 16));
    } else if (op == OP_FLUSH) {
      // A flush entry shows the whole of word8 as user_info rather than a bit range of it.
      print(ctx, "out_fp, tmpsq_id[%u] fe_lun_id[%u] pf[%u] user_info[0x%x]\n",
            bit_field(e.word0, 32, 11), bit_field(e.word0, 48, 8), bit_field(e.word0, 56, 1), e.word8);
    } else {
      print(ctx, "parse_chk_fls_api: opcode[%u] invalid \n", op);
    }
  }
  return 0;
}

// Prints len / sizeof(fe_soft_io_node) nodes; a partial tail is ignored, as in the abort lists.
int fe_dump_soft_io_list(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  print(ctx, "=========> soft io list:\n");
  for (uint32_t i = 0; i < len / sizeof(fe_soft_io_node); i++) {
    fe_soft_io_node n = fe_record<fe_soft_io_node>(data, i);
    print(ctx, "node[%d]:\n", static_cast<int>(i));
    print(ctx, "start_time[%lld] timeout_ms[%lld] ", static_cast<ll>(n.start_time),
          static_cast<ll>(n.timeout_ms));
    print(ctx, "io_id[%d] fe_lun_id[%d] ", int{n.io_id}, int{n.fe_lun_id});
    print(ctx, "pf_id[%d] io_rsp[%d]\ncmd_id[%d] ", int{n.pf_id}, int{n.io_rsp}, int{n.cmd_id});
    print(ctx, "need_abort_bde[%d] timeout[%d] ", int{n.need_abort_bde}, int{n.timeout});
    print(ctx, "io_cqe_done[%d] abort_done[%d]\n", int{n.io_cqe_done}, int{n.abort_done});
  }
  print(ctx, "soft io list end <=========\n");
  return 0;
}

// Both abort-list entry points return 0 and differ only in the wait flag.
int fe_dump_ssd_abort_wait_list(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  ssd_abort_list(true, data, len, ctx, print);
  return 0;
}

int fe_dump_ssd_abort_work_list(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  ssd_abort_list(false, data, len, ctx, print);
  return 0;
}

// The same walk for async event nodes; aen_type is widened to long long for its %lld conversion.
int fe_dump_async_event_list(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  print(ctx, "=========> async event list:\n");
  for (uint32_t i = 0; i < len / sizeof(fe_async_event_node); i++) {
    fe_async_event_node n = fe_record<fe_async_event_node>(data, i);
    print(ctx, "node[%d]:\n", static_cast<int>(i));
    print(ctx, "count[%d] aen_type[%lld] len[%d]\n", n.count, static_cast<ll>(n.aen_type), n.len);
    print(ctx, "need_reserved[%d] report_pf[%d] use_report_pf[%d]\n", int{n.need_reserved},
          int{n.report_pf}, int{n.use_report_pf});
  }
  print(ctx, "async event list end <=========\n");
  return 0;
}

// Front-end module of dump.bin: the table directory, the extension part, and
// the decoders of the plain tables.
#include <string.h>

#include <memory>
#include <new>

#include "base/bytes.h"
#include "base/result.h"
#include "decode/fe_dump.h"
#include "vellumc/vellumc.h"

namespace {

using ull = unsigned long long;

// Sizes of the main and extension heads. Both serve as minimum lengths, and the main size is also
// the only length fe_dump_head accepts.
constexpr uint32_t HEAD_SIZE = sizeof(fe_data_dump_head);
constexpr uint32_t HEAD_EX_SIZE = sizeof(fe_data_dump_head_ex);

// Names of PCC counters, indexed by the row's name_idx; an index at or past FE_PCC_NAME_NUM is
// printed as invalid.
constexpr const char *pcc_names[FE_PCC_NAME_NUM] = {
    "OUTSTANDING_IO_CNT", "VR_OUTSTANDING_SEC_CNT", "VR_PENDING_IO_CNT",
    "VR_CTRL_PENDING_IO_CNT", "VR_CTRL_PENDING_BUF_CNT", "F0|P0_GLB_SSD_IO_CNT",
    "F0|P0_GLB_SSD_BUF_CNT", "F0|P0_GLB_SSD_IO_WR_CNT", "F0|P0_GLB_SSD_BUF_WR_CNT",
    "F0|P0_GLB_SSD_IO_RD_CNT", "F0|P0_GLB_SSD_BUF_RD_CNT", "F0|P0_GLB_HDD_IO_CNT",
    "F0|P0_GLB_HDD_BUF_CNT", "F0_SSD_IO_CNT", "F0_SSD_BUF_CNT", "F1_SSD_IO_CNT",
    "F1_SSD_BUF_CNT", "F0_HDD_IO_CNT", "F0_HDD_BUF_CNT", "F1_HDD_IO_CNT", "F1_HDD_BUF_CNT",
    "F0|P0_HDD_PENDING_CNT", "F0|P0_HDD_DRD_PENDING_CNT", "F0|P0_HDD_OUT_PENDING_CNT",
    "F0|P0_HDD_CTRL_PENDING_CNT", "F0|P0_SSD_PENDING_CNT", "F0|P0_SSD_DRD_PENDING_CNT",
    "F0|P0_SSD_OUT_PENDING_CNT", "F0|P0_SSD_CTRL_PENDING_CNT", "F0|P0_HDD_DRD_CNT",
    "F0|P0_SSD_CTRL_LEN", "F0|P0_SSD_PEND_LIST_CNT", "F0_ADMIN_CNT", "F1_ADMIN_CNT",
    "P1_GLB_SSD_IO_CNT", "P1_GLB_SSD_BUF_CNT", "P1_GLB_SSD_IO_WR_CNT", "P1_GLB_SSD_BUF_WR_CNT",
    "P1_GLB_SSD_IO_RD_CNT", "P1_GLB_SSD_BUF_RD_CNT", "P1_GLB_HDD_IO_CNT", "P1_GLB_HDD_BUF_CNT",
    "P1_HDD_PENDING_CNT", "P1_HDD_DRD_PENDING_CNT", "P1_HDD_OUT_PENDING_CNT",
    "P1_HDD_CTRL_PENDING_CNT", "P1_SSD_PENDING_CNT", "P1_SSD_DRD_PENDING_CNT",
    "P1_SSD_OUT_PENDING_CNT", "P1_SSD_CTRL_PENDING_CNT", "P1_HDD_DRD_CNT",
    "P1_SSD_PEND_LIST_CNT", "P1_ADMIN_CNT", "F0|P0_IO_SEND_CNT", "F0|P0_IO_RSP_CNT",
    "F0|P0_ADMIN_SEND_CNT", "F0|P0_ADMIN_RSP_CNT", "F0|P0_ERR_SEND_CNT", "F0|P0_ERR_RSP_CNT",
    "F0|P0_NONE_IO_SEND_CNT", "F0|P0_NONE_IO_RSP_CNT", "F1|P1_IO_SEND_CNT", "F1|P1_IO_RSP_CNT",
    "F1|P1_ADMIN_SEND_CNT", "F1|P1_ADMIN_RSP_CNT", "F1|P1_ERR_SEND_CNT", "F1|P1_ERR_RSP_CNT",
    "F1|P1_NONE_IO_SEND_CNT", "F1|P1_NONE_IO_RSP_CNT", "HDD_F0_BP_STS", "HDD_F1_BP_STS",
    "SSD_F0_BP_STS", "SSD_F1_BP_STS", "ADMIN_F0_BP_STS", "ADMIN_F1_BP_STS", "LUN_IO_CNT",
    "TMSQ_IO_CNT",
};

// Queue names indexed by the row's index field in show_dump_queue_table.
constexpr const char *queue_names[FE_QUEUE_NAME_NUM] = {
    "error rq0",       "abort/flush rq1",     "table api rq2",   "relese rq3",
    "nac cqe rq4",     "noneIO/adminIO rq5",  "SSD LOOP rq6",    "HDD req rq8",
    "HDD req rq9",     "HDD req rq10",        "HDD req rq11",    "table/relese sq0",
    "check/flush sq1", "cqe sq2",             "cqe sq3",         "cqe sq4",
    "cqe sq5",         "SSD LOOP sq6",        "error rq16",      "abort/flush rq17",
    "table api rq18",  "relese rq19",         "nac cqe rq20",    "noneIO/adminIO rq21",
    "SSD LOOP rq22",   "HDD req rq24",        "HDD req rq25",    "HDD req rq26",
    "HDD req rq27",    "table/relese sq16",   "cqe flush sq17",  "cqe sq18",
    "cqe sq19",        "cqe sq20",            "cqe sq21",        "SSD LOOP sq22",
    "nac cqe rq2",     "nac cqe rq3",         "nac cqe sq4",     "nac cqe sq5",
    "nac cqe sq6",     "nac cqe sq7",         "nac dma rq0",     "nac dma rq1",
    "nac dma sq0",     "nac dma sq1",         "nac dma sq2",     "nac dma sq3",
};

// Map table type names, indexed by the low four bits of each map word.
constexpr const char *map_type_names[FE_MAP_TYPE_NUM] = {
    "id_used->vr_id",
    "id_used->fe_lun_id",
    "host_map->fe_lun_id",
    "host_map->dev_id\t(note: host_dev_id should + EXT_HOST_DEV_START_ID)",
    "dev_map->fe_lun_id",
    "dev_map->ext_host_dev_id",
    "id_used->host_dev_id",
    "id_used->ext_host_dev_id\t(note: ext_host_dev_id should + EXT_HOST_DEV_START_ID)",
};

// Table i of the main part is decoded by entry i and is head.len[i] bytes long. Entry 0 is the
// head itself, so the head's own length is head.len[0]. Several entries share one decoder.
constexpr dump_table_cfg fe_dump_tables[FE_DUMP_TABLE_NUM] = {
    {"FE_DUMP_HEAD", fe_dump_head},
    {"FE_PCC_TABLE", fe_dump_pcc_table},
    {"FE_COUNT_TABLE_0", fe_dump_count_table_0},
    {"FE_COUNT_TABLE_1", fe_dump_count_table_1},
    {"FE_LUN_TABLE", fe_dump_lun_table},
    {"FE_VR_TABLE", fe_dump_vr_table},
    {"FE_TMPSQ_TABLE", fe_dump_tmpsq_table},
    {"FE_QUEUE_INFO_TABLE", show_dump_queue_table},
    {"FE_NAC_DEV_TABLE", fe_dump_nac_dev_table},
    {"FE_PF0_ERROR_ENTRY", fe_dump_rq_entries},
    {"FE_PF0_ABORT/FLUSH_RQ_ENTRY", fe_dump_rq_entries},
    {"FE_PF0_ADMIN/NOT_IO_ENTRY", fe_dump_rq_entries},
    {"FE_PF0_ABORT/FLUSH_SQ_ENTRY", parse_chk_fls_api},
    {"FE_PF1_ERROR_ENTRY", fe_dump_rq_entries},
    {"FE_PF1_CHECK/FLUSH_RQ_ENTRY", fe_dump_rq_entries},
    {"FE_PF1_ADMIN/NOT_IO_ENTRY", fe_dump_rq_entries},
    {"FE_PF1_CHECK/FLUSH_SQ_ENTRY", parse_chk_fls_api},
    {"FE_DUMP_SS_DEV", parse_dump_ss_dev},
    {"FE_DUMP_HOT_RSV_DATA", parse_hot_rsv_data},
    {"FE_DUMP_STOR_PF_STATUS", fe_dump_stor_pf_status},
    {"FE_MAP_TBL_INFO", fe_dump_map_tbl_info},
};

// Indexed by the type field of each extension directory entry. Entry 0 is the extension head,
// which parse_ex_part decodes separately, so directory types start at 1.
constexpr dump_table_cfg fe_dump_ex_tables[] = {
    {"FE_DUMP_HEAD_EX", parse_data_dump_ex},
    {"FE_SOFT_IO_LIST", fe_dump_soft_io_list},
    {"FE_SSD_ABORT_WAIT_LIST", fe_dump_ssd_abort_wait_list},
    {"FE_SSD_ABORT_WORK_LIST", fe_dump_ssd_abort_work_list},
    {"FE_ASYNC_EVENT_LIST", fe_dump_async_event_list},
};
// Directory types at or above this count are skipped with a message.
constexpr uint32_t EX_TYPE_NUM = sizeof(fe_dump_ex_tables) / sizeof(fe_dump_ex_tables[0]);

// An own copy of each piece of exactly its length, so that a decoder that
// reads past its table faults under the sanitizer instead of reading the next.
std::unique_ptr<uint8_t[]> copy_piece(const uint8_t *src, uint32_t len) {
  // A zero-length piece still gets one byte so that a non-null pointer signals success. nothrow
  // turns an allocation failure into null instead of an exception, and a failed copy also yields
  // null.
  std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[len == 0 ? 1 : len]);
  if (buf != nullptr && len != 0 && memcpy_s(buf.get(), len, src, len) != VELLUMC_OK) {
    buf.reset();
  }
  return buf;
}

// The extension part: its head, its directory and the typed lists after it.
void parse_ex_part(const uint8_t *ex, uint32_t rest, void *ctx, dump_print_fn print) {
  // The whole remaining part is copied for the head check, so parse_data_dump_ex sees exactly rest
  // bytes.
  std::unique_ptr<uint8_t[]> head = copy_piece(ex, rest);
  if (head == nullptr) {
    print(ctx, "memcpy err skip parse ex!\n");
    return;
  }
  // A short or wrongly tagged extension head stops the extension part; the main tables have
  // already been printed.
  int ret = parse_data_dump_ex(head.get(), rest, ctx, print);
  if (ret != 0) {
    print(ctx, "ex parse head err ret[%d]\n", ret);
    return;
  }
  // The directory count is read from the original bytes; the head check above ensured at least
  // HEAD_EX_SIZE bytes are present.
  fe_data_dump_head_ex h = fe_record<fe_data_dump_head_ex>(ex, 0);
  // 64 bits: a count near 2^32 must not wrap the directory size.
  uint64_t need = HEAD_EX_SIZE + 8ull * h.count;
  if (rest < need) {
    print(ctx, "ex table incomplete bin[%u] expect[%llu]\n", rest, static_cast<ull>(need));
    return;
  }
  // Blocks start right after the directory. Example: a count of 3 needs HEAD_EX_SIZE + 24 bytes,
  // and the blocks of entries 1 and 2 follow one after the other from there.
  uint64_t pos = need;
  // Entry 0 of the directory stands for the head itself, which was decoded above.
  for (uint32_t j = 1; j < h.count; j++) {
    fe_ex_dir_entry e = fe_record<fe_ex_dir_entry>(ex + HEAD_EX_SIZE, j);
    // A block running past the part stops the walk. pos is 64-bit, so adding a large length cannot
    // wrap.
    if (pos + e.len > rest) {
      print(ctx, "ex table=%d parsed_len=%llu, len =%#x\n", static_cast<int>(j),
            static_cast<ull>(pos), rest);
      break;
    }
    if (e.type >= 1 && e.type < EX_TYPE_NUM) {
      const dump_table_cfg &t = fe_dump_ex_tables[e.type];
      print(ctx, "ex %s id %d len =%#x:\n", t.name, static_cast<int>(e.type), e.len);
      std::unique_ptr<uint8_t[]> piece = copy_piece(ex + pos, e.len);
      if (piece == nullptr) {
        print(ctx, "memcpy buffer err idx[%u]\n", j);
        break;
      }
      // A failing list decoder is reported, and the walk continues with the next entry.
      ret = t.decoder(piece.get(), e.len, ctx, print);
      if (ret != 0) print(ctx, "fe_parse_dump_ex %s failed, ret = %d\n", t.name, ret);
    } else {
      print(ctx, "fe parse ex table[%d] type[%d] skip. Tool need update!\n", static_cast<int>(j),
            static_cast<int>(e.type));
    }
    // Skipped types still advance pos by their length, so later blocks keep their place.
    pos += e.len;
  }
  print(ctx, "fe parse ex dump end parsed_len[%llu] len[%u]\n", static_cast<ull>(pos), rest);
}

}  // namespace

// count must point to writable storage; the returned table is static and lives for the whole
// program.
const struct dump_table_cfg *fe_get_dump_tables(uint32_t *count) {
  *count = FE_DUMP_TABLE_NUM;
  return fe_dump_tables;
}

const char *const *fe_get_pcc_table(uint32_t *count) {
  *count = FE_PCC_NAME_NUM;
  return pcc_names;
}

const char *const *fe_get_queue_table(uint32_t *count) {
  *count = FE_QUEUE_NAME_NUM;
  return queue_names;
}

void buffer_dumper(const char *title, const uint8_t *buffer, uint32_t length, void *ctx,
                   dump_print_fn print) {
  if (buffer == nullptr) {
    print(ctx, "buf is null\n");
    return;
  }
  print(ctx, "%s buffer_dumper start:", title);
  for (uint32_t i = 0; i < length; i++) {
    if (i % 8 == 0) print(ctx, "\n%5u: ", i / 8);
    print(ctx, "%02x ", buffer[i]);
  }
  print(ctx, "\nbuffer_dumper end\n");
}

int fe_parse_data_dump(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  // Every path returns 0; failures show only as printed messages.
  if (data == nullptr || len < HEAD_SIZE) {
    print(ctx, "parse_data_dump len[%u] err\n", len);
    return 0;
  }
  // The head is read here, before its own table decoder runs, because its len array gives the size
  // of every table, its own included.
  fe_data_dump_head head = fe_record<fe_data_dump_head>(data, 0);
  // Offsets are sums of 32-bit lengths: 64 bits keep them from wrapping.
  uint64_t off = 0;
  for (uint32_t id = 0; id < FE_DUMP_TABLE_NUM; id++) {
    const dump_table_cfg &t = fe_dump_tables[id];
    uint32_t tlen = head.len[id];
    // off is the sum of the earlier lengths. A table that would run past the module stops the
    // whole decode, including the extension part.
    if (off + tlen > len) {
      print(ctx, "%s data_len=%#llx, table=%#x, len =%#x\n", t.name, static_cast<ull>(off), tlen,
            len);
      return 0;
    }
    // Each table is announced with its directory id and length before its decoder prints anything.
    print(ctx, "%s id %d len =%#x:\n", t.name, static_cast<int>(id), tlen);
    std::unique_ptr<uint8_t[]> piece = copy_piece(data + off, tlen);
    if (piece == nullptr) {
      print(ctx, "memcpy err idx[%u]!\n", id);
      return 0;
    }
    int ret = t.decoder(piece.get(), tlen, ctx, print);
    // A version mismatch from any table, the head included, stops the decoding of all later tables
    // and of the extension part. Any other nonzero result is printed, and decoding goes on.
    if (ret == FE_DUMP_VERSION_ERR) {
      print(ctx, "[ERROR] tool version not match fw version. Please use the matching tool!\n");
      return 0;
    }
    if (ret != 0) print(ctx, "fe_parse_data_dump %s failed, ret = %d", t.name, ret);
    off += tlen;
  }
  // Bytes left after the last main table form the extension part; when none are left, the dump has
  // no extension.
  if (off >= len) {
    print(ctx, "fw is old without ex table parsed_len[%llu] len[%u]\n", static_cast<ull>(off), len);
    return 0;
  }
  // len - off is positive here and at most len, so the narrowing cast loses nothing.
  parse_ex_part(data + off, static_cast<uint32_t>(len - off), ctx, print);
  return 0;
}

int fe_dump_head(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  // A shorter head does not hold the fields; a longer one is another
  // firmware's, but its fields are there to be shown.
  if (len < HEAD_SIZE) {
    print(ctx, "\nfe dump head len[%#x] err, expect[%#x]\n", len, HEAD_SIZE);
    return FE_DUMP_VERSION_ERR;
  }
  fe_data_dump_head h = fe_record<fe_data_dump_head>(data, 0);
  print(ctx, "\nfe_magic[%#x], dump head len = %#x, fe_dump tag[%#llx]\n", h.fe_magic, len,
        static_cast<ull>(h.tag));
  // Only the exact head size together with FE_DUMP_MAGIC counts as a match. Any other head is
  // printed but returns FE_DUMP_VERSION_ERR, which ends fe_parse_data_dump.
  return len == HEAD_SIZE && h.fe_magic == FE_DUMP_MAGIC ? 0 : FE_DUMP_VERSION_ERR;
}

int parse_data_dump_ex(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  if (len < HEAD_EX_SIZE) {
    print(ctx, "parse_data_dump_ex len[%u] err\n", len);
    return RES_EINVAL;
  }
  fe_data_dump_head_ex h = fe_record<fe_data_dump_head_ex>(data, 0);
  print(ctx, "\nfe_magic ex[%#x], dump head len = %#x, fe_dump tag[%#llx]\n", h.magic, len,
        static_cast<ull>(h.tag));
  // Only the magic is checked, not an exact length, because the caller passes the whole extension
  // part.
  return h.magic == FE_DUMP_EX_MAGIC ? 0 : FE_DUMP_VERSION_ERR;
}

int fe_dump_pcc_table(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  // Rows are counted by integer division, so trailing bytes shorter than a row are ignored; the
  // same holds in the other row-based decoders below.
  for (uint32_t i = 0; i < len / sizeof(fe_pcc_row); i++) {
    fe_pcc_row r = fe_record<fe_pcc_row>(data, i);
    if (r.name_idx < FE_PCC_NAME_NUM) {
      print(ctx, "====> %s index[%d],value = %u.\n", pcc_names[r.name_idx],
            static_cast<int>(r.index), r.value);
    } else {
      print(ctx, "[%u],base_addr[%u] invalid", i, static_cast<unsigned>(r.name_idx));
    }
  }
  return 0;
}

int fe_dump_lun_table(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  for (uint32_t i = 0; i < len / sizeof(fe_lun_row); i++) {
    fe_lun_row r = fe_record<fe_lun_row>(data, i);
    uint32_t f = r.flags;
    print(ctx, "====>fe_lun_table index[%u] fe_lun_id[%u]:\n", i, unsigned{r.fe_lun_id});
    // The printed order differs from the bit order: vld is taken from position 2, hdd from 0 and
    // scsi from 1.
    print(ctx, " vld[%u], hdd[%u], scsi[%u], dif_en[%u],\n", bit_field(f, 2, 1), bit_field(f, 0, 1),
          bit_field(f, 1, 1), bit_field(f, 3, 1));
    // The row has no bit of its own for ns_pil: the format shows bit 1, the scsi bit, again.
    print(ctx, " ddma[%u], lba_fmt[%u], ns_pil[%u], abort[%u],\n", bit_field(f, 4, 2), bit_field(f, 6, 2),
          bit_field(f, 1, 1), bit_field(f, 9, 1));
    print(ctx, " pt[%u], raid_attr[%u], ior_en[%u], iow_en[%u],\n", bit_field(f, 10, 1),
          bit_field(f, 11, 4), bit_field(f, 16, 2), bit_field(f, 18, 2));
    print(ctx, " stream_en[%u], raid_id[%u], vr_id[%u], ddma_vr_id[%u],\n", bit_field(f, 20, 2),
          bit_field(f, 24, 8), unsigned{r.vr_id}, unsigned{r.ddma_vr_id});
    print(ctx, " dev_id[%u], phy_id[%u], host_dev_id[%u]\n", unsigned{r.dev_id},
          unsigned{r.phy_id}, unsigned{r.host_dev_id});
    print(ctx, " start_lba[0x%llx] lba_range[0x%llx]\n", static_cast<ull>(r.start_lba),
          static_cast<ull>(r.lba_range));
  }
  return 0;
}

int fe_dump_vr_table(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  for (uint32_t i = 0; i < len / sizeof(fe_vr_row); i++) {
    fe_vr_row r = fe_record<fe_vr_row>(data, i);
    print(ctx, "====>vr_table index[%u] vr_id[%u]:\n", i, unsigned{r.vr_id});
    // Fields come from r.bits in a different order from the print: pf_id and rg_id are taken
    // lowest, cnt and pt above them, and type highest.
    print(ctx, "cnt[%u] pt[%u] type[%u] hang_cnt[%u] pf_id[%u] rg_id[%u]   ", bit_field(r.bits, 8, 7),
          bit_field(r.bits, 15, 1), bit_field(r.bits, 16, 1), unsigned{r.hang_cnt}, bit_field(r.bits, 0, 1),
          bit_field(r.bits, 1, 7));
    print(ctx, "hang[%u], io_cnt_th[%u], sector_cnt_th[%u] \n", unsigned{r.hang},
          unsigned{r.io_cnt_th}, unsigned{r.sector_cnt_th});
  }
  return 0;
}

int fe_dump_tmpsq_table(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  print(ctx, "====>tmpsq_table:\n");
  for (uint32_t i = 0; i < len / sizeof(fe_tmpsq_row); i++) {
    fe_tmpsq_row r = fe_record<fe_tmpsq_row>(data, i);
    // Only rows with both vld and abort set are listed, each under its row number.
    if (r.vld != 0 && r.abort != 0) {
      print(ctx, "id[%u], vld[%u], abort[%u]\n", i, unsigned{r.vld}, unsigned{r.abort});
    }
  }
  return 0;
}

int show_dump_queue_table(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  for (uint32_t i = 0; i < len / sizeof(fe_queue_row); i++) {
    fe_queue_row r = fe_record<fe_queue_row>(data, i);
    if (r.index < FE_QUEUE_NAME_NUM) {
      print(ctx, "queue[%s], head[%u], tail[%u], q_depth[%u], entry_size[%u]\n",
            queue_names[r.index], r.head, r.tail, r.q_depth, r.entry_size);
    } else {
      // An index past the name table prints an error line for that row, and the walk continues.
      print(ctx, "show_dump_queue_table tb_size[%u] < dump[%u]=%u error\n", FE_QUEUE_NAME_NUM, i,
            r.index);
    }
  }
  return 0;
}

int fe_dump_nac_dev_table(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  // A table shorter than one host's block holds nothing to decode: say so.
  if (len < sizeof(fe_nac_dev)) {
    print(ctx, "fe_dump_nac_dev_table input len[%u] err\n", len);
    return 0;
  }
  // Each fe_nac_dev block is one controller. Its row index is shown both as the single-host
  // ctrl_id and as the multi-host port.
  for (uint32_t i = 0; i < len / sizeof(fe_nac_dev); i++) {
    fe_nac_dev d = fe_record<fe_nac_dev>(data, i);
    print(ctx, "\n==> Single host: port[0], ctrl_id[%u] <==, ==>Multi host: port[%u], ctrl[0]<==\n",
          i, i);
    print(ctx,
          "aer_event_num[%u], acq_int_id[%d], acq_tmpint_id[%u], acq_tmpcq_id[%u], "
          "asq_tmpsq_id[%u]\n",
          unsigned{d.aer_event_num}, int{d.acq_int_id}, unsigned{d.acq_tmpint_id},
          unsigned{d.acq_tmpcq_id}, unsigned{d.asq_tmpsq_id});
    print(ctx, "\n=>cq_sq_info<=:\n");
    // The sq and cq arrays are walked together with one index, and only created queues appear.
    for (uint32_t k = 0; k < FE_NAC_QUEUES; k++) {
      const fe_nac_queue &sq = d.sq[k];
      if (sq.is_created != 0) {
        print(ctx,
              "sq: tmpsq[%u], cqid[%d], tmpint[%u], is_created[%u], ref_cnt[%u], "
              "cqe_send_en[%u]\n",
              unsigned{sq.id}, int{sq.cqid}, unsigned{sq.tmpint}, sq.is_created, sq.ref_cnt,
              sq.cqe_send_en);
      }
      const fe_nac_queue &cq = d.cq[k];
      if (cq.is_created != 0) {
        print(ctx,
              "cq: tmpcq[%u], cqid[%d], tmpint[%u], is_created[%u], ref_cnt[%u], "
              "cqe_send_en[%u]\n\n",
              unsigned{cq.id}, int{cq.cqid}, unsigned{cq.tmpint}, cq.is_created, cq.ref_cnt,
              cq.cqe_send_en);
      }
    }
    print(ctx, "\n=>tmpint_info<=:\n");
    for (const fe_nac_tmpint &t : d.tmpint) {
      // Only temporary interrupts with a nonzero reference count are listed.
      if (t.ref_cnt != 0) {
        print(ctx, "tmpint[%u], host intr_id[%u], ref_cnt[%u]\n", unsigned{t.tmpint},
              unsigned{t.intr_id}, unsigned{t.ref_cnt});
      }
    }
    print(ctx, "\n=>ns_info<=:\n");
    for (uint32_t w : d.ns) {
      // Bit 11 marks a namespace as valid and gates the line, so ctrl_ns_vld is always printed as
      // 1.
      if (bit_field(w, 11, 1) != 0) {
        print(ctx, "ns_glb_id[%u], lbaf_type[%u], ctrl_ns_stream_en[%u], ctrl_ns_vld[%u]\n",
              bit_field(w, 0, 8), bit_field(w, 8, 2), bit_field(w, 10, 1), 1u);
      }
    }
  }
  return 0;
}

int fe_dump_stor_pf_status(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  // Each state is a two-byte value, and an odd trailing byte is ignored.
  for (uint32_t i = 0; i < len / 2; i++) {
    uint16_t state = fe_record<uint16_t>(data, i);
    print(ctx, "storage pf %u state %d.\n", i, int{state});
  }
  return 0;
}

int fe_dump_map_tbl_info(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  // prev starts out of range, so the first valid word always prints a type heading. Later headings
  // appear only when the type changes between valid words; an out-of-range word leaves prev as it
  // was.
  unsigned prev = FE_MAP_TYPE_NUM;  // no type yet
  for (uint32_t i = 0; i < len / 4; i++) {
    uint32_t w = fe_record<uint32_t>(data, i);
    unsigned type = bit_field(w, 0, 4);
    if (type >= FE_MAP_TYPE_NUM) {
      print(ctx, "[%u]: cur_tbl_type[%u] out of range\n", i, type);
      continue;
    }
    if (type != prev) print(ctx, "===>map tbl type: %s\n", map_type_names[type]);
    prev = type;
    unsigned pf = bit_field(w, 4, 2);
    unsigned id = bit_field(w, 6, 10);
    // id12 spans the same bits as pf and id together, for the types that carry a 12-bit id.
    unsigned id12 = bit_field(w, 4, 12);
    unsigned v = bit_field(w, 16, 16);
    // Example: w = 0x00070025 gives type 5, pf 2, id 0 and v 7, printing "pf[2], dev_id[0],
    // host_dev_id[7].". Types 2, 6 and 7 show the stored id plus one.
    switch (type) {
      case 0: print(ctx, "vr_id[%u] is using, val[%u]\n", id12, v); break;
      case 1: print(ctx, "fe_lun_id[%u], val[%u], is using.\n", id12, v); break;
      case 2: print(ctx, "pf[%u], host_dev_id[%u], fe_lun_id[%u].\n", pf, id + 1, v); break;
      case 3: print(ctx, "pf[%u], host_dev_id[%u], disk_id[%u].\n", pf, id, v); break;
      case 4: print(ctx, "pt[%u], dev_id[%u], fe_lun_id[%u].\n", pf, id, v); break;
      case 5: print(ctx, "pf[%u], dev_id[%u], host_dev_id[%u].\n", pf, id, v); break;
      case 6: print(ctx, "pf[%u], host_dev_id[%u], val[%u], is using.\n", pf, id + 1, v); break;
      // Reached by type 7 and by any other in-range type above 6.
      default:
        print(ctx, "pf[%u], ext_host_dev_id[%u], val[%u], is using.\n", pf, id + 1, v);
        break;
    }
  }
  return 0;
}

int parse_dump_ss_dev(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  if (len < sizeof(fe_ss_dev)) {
    print(ctx, "parse_dump_ss_dev input len[%u] err\n", len);
    return 0;
  }
  fe_ss_dev s = fe_record<fe_ss_dev>(data, 0);
  print(ctx,
        "ss dev system_status = %u, cmd_process_step = %u, event_count = %u need_check = %u\n",
        s.system_status, s.cmd_process_step, s.event_count, unsigned{s.need_check});
  print(ctx, "card_error = %u, ss_init_process = %u, has_update = %u\n", unsigned{s.card_error},
        unsigned{s.ss_init_process}, unsigned{s.has_update});
  print(ctx, "global cfg : ddma = %u, default_policy = %u, pass_through = %u, vr_level = %u\n",
        unsigned{s.ddma}, unsigned{s.default_policy}, unsigned{s.pass_through},
        unsigned{s.vr_level});
  print(ctx, "user_cmd:\n");
  // Fixed arrays of 32 user commands and 32 system events; the length check above ensures the
  // whole record is present.
  for (int i = 0; i < 32; i++) {
    const fe_ss_user_cmd &c = s.user_cmd[i];
    print(ctx, "index[%d] result = %d, subopcode = %u, run_finish = %u", i, c.result,
          unsigned{c.subopcode}, unsigned{c.run_finish});
    print(ctx, " valid = %u, status = %u, is_exclusive = %u channel = %u\n", unsigned{c.valid},
          unsigned{c.status}, unsigned{c.is_exclusive}, unsigned{c.channel});
  }
  print(ctx, "sys_event:\n");
  for (int i = 0; i < 32; i++) {
    const fe_ss_sys_event &e = s.sys_event[i];
    print(ctx, "index[%d] sys_opcode = %d, handle_priority = %u, data_len = %u\n", i,
          e.sys_opcode, e.handle_priority, e.data_len);
    // Each event's parameter bytes are dumped in full, whatever its data_len says.
    buffer_dumper("ac_param:", e.ac_param, sizeof(e.ac_param), ctx, print);
  }
  return 0;
}

int parse_hot_rsv_data(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  if (len < sizeof(fe_hot_rsv_data)) {
    print(ctx, "parse_hot_rsv_data input len[%u] err\n", len);
    return 0;
  }
  fe_hot_rsv_data h = fe_record<fe_hot_rsv_data>(data, 0);
  print(ctx, "==================>HOT rsv data START<==================\n");
  // Two pf entries are printed. Only AEN slots with bit 0 of word set are listed, so used prints
  // as a constant 1, and tmpsq is taken from the bits starting at position 1.
  for (unsigned pf = 0; pf < 2; pf++) {
    const fe_hot_pf &p = h.pf[pf];
    print(ctx, "[HOT][PART1]------------------>pf[%u] state[%d] START<------------------\n", pf,
          p.state);
    print(ctx, "aen_num[%u], aen_event_num[%u]\n", p.aen_num, p.aen_event_num);
    for (const fe_hot_aen_slot &s : p.slot) {
      if (bit_field(s.word, 0, 1) == 0) continue;
      print(ctx, "prp1[%#llx] prp2[%#llx] used[%u], tmpsq[%u], cid[%u], user_info[0x%x]\n\n",
            static_cast<ull>(s.prp1), static_cast<ull>(s.prp2), 1u, bit_field(s.word, 1, 11),
            unsigned{s.cid}, unsigned{s.user_info});
    }
    print(ctx, "[HOT][PART1]------------------>pf[%u]  END <------------------\n\n", pf);
  }
  print(ctx, "[HOT][PART2]------------------>fe cfg START<------------------\n");
  print(ctx, "time_pf[%u], hot_update_pf[%u], hdd_disk_vr[%u],ssd_disk_vr[%u] hdd_vd_vr[%u]\n",
        unsigned{h.time_pf}, unsigned{h.hot_update_pf}, unsigned{h.hdd_disk_vr},
        unsigned{h.ssd_disk_vr}, unsigned{h.hdd_vd_vr});
  print(ctx, "[HOT][PART2]------------------>fe cfg END<------------------\n");
  print(ctx, "==================>HOT rsv data END<==================\n");
  return 0;
}

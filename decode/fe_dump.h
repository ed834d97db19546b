// Front-end module of dump.bin (mod_id 1): 21 fixed tables named by a head,
// then an extension part of typed lists. Each table decoder has the module
// decoder's signature and reads only the bytes it is given.
#ifndef CORVEX_DECODE_FE_DUMP_H
#define CORVEX_DECODE_FE_DUMP_H

#include <stddef.h>
#include <stdint.h>

#include "decode/dump_module.h"

// Magic values for the main head and the extension head; only their definitions appear here, so
// any check against fe_magic or magic is made by the decoders that include this header.
#define FE_DUMP_MAGIC 0xb0c0e03u
#define FE_DUMP_EX_MAGIC 0xc0c0e06u
// Sizes the len array of the head at 28 to 21 entries, which is 84 bytes starting at offset 16.
#define FE_DUMP_TABLE_NUM 21
#define FE_DUMP_VERSION_ERR 0x5a5a  // a head this tool does not understand
#define FE_PCC_NAME_NUM 77
#define FE_QUEUE_NAME_NUM 48
#define FE_MAP_TYPE_NUM 8
// Equals sizeof(fe_count_table), as the static_assert after that struct enforces. count_table
// rejects any buffer shorter than this before copying a whole table with fe_record, so the two
// must stay equal whenever the counter layout changes.
#define FE_COUNT_TABLE_MIN 2956u
// 200 records of 10 bytes make up the 2000-byte adm block of the count table, offsets 700 to 2699.
#define FE_ADM_RECORDS 200
#define FE_QUEUE_ENTRIES 100

// The static_asserts below fix this layout, because decoders copy it byte for byte from the dump:
// 4 + 4 + 8 + 21 * 4 = 100 bytes, plus rsvd1, gives 104.
struct fe_data_dump_head {
  uint32_t fe_magic;
  uint32_t rsvd0;
  uint64_t tag;
  // Entry 0 holds the head's own length; the other entries give each following fixed table's size
  // in order.
  uint32_t len[FE_DUMP_TABLE_NUM];  // of each fixed table, this head first
  uint8_t rsvd1[4];
};
static_assert(sizeof(fe_data_dump_head) == 104);
static_assert(offsetof(fe_data_dump_head, tag) == 8 && offsetof(fe_data_dump_head, len) == 16);

// Per the field note, a count of 1 means the directory holds only this head and no typed lists.
struct fe_data_dump_head_ex {
  uint32_t magic;
  uint32_t count;  // directory entries, this head included
  uint64_t tag;
};
static_assert(sizeof(fe_data_dump_head_ex) == 16);

// One directory slot of the extension part: a list type and that list's length, 8 bytes with no
// padding.
struct fe_ex_dir_entry {
  uint32_t type;
  uint32_t len;
};
static_assert(sizeof(fe_ex_dir_entry) == 8);

// An 8-byte row; name_idx and index are both 16-bit, so each can hold at most 65535.
struct fe_pcc_row {
  uint16_t name_idx;
  uint16_t index;
  uint32_t value;
};
static_assert(sizeof(fe_pcc_row) == 8);

struct fe_lun_row {
  // raid_id is read as flags >> 24, so flags 0x05000001 gives raid_id 5 and leaves 0x000001 in the
  // low three bytes.
  uint32_t flags;  // the top byte is raid_id
  uint8_t vr_id;
  uint8_t ddma_vr_id;
  uint8_t dev_id;
  uint8_t phy_id;
  uint16_t host_dev_id;
  uint8_t fe_lun_id;
  // Pads fe_lun_id at offset 10 up to 16, so start_lba and lba_range sit 8-aligned at 16 and 24,
  // as the static_assert checks.
  uint8_t rsvd[5];
  uint64_t start_lba;
  uint64_t lba_range;
};
static_assert(sizeof(fe_lun_row) == 32);
static_assert(offsetof(fe_lun_row, vr_id) == 4 && offsetof(fe_lun_row, host_dev_id) == 8 &&
              offsetof(fe_lun_row, fe_lun_id) == 10 && offsetof(fe_lun_row, start_lba) == 16 &&
              offsetof(fe_lun_row, lba_range) == 24);

struct fe_vr_row {
  uint8_t vr_id;
  uint8_t hang;
  uint8_t hang_cnt;
  uint8_t rsvd;
  uint16_t io_cnt_th;
  uint16_t sector_cnt_th;
  // Several fields are packed into one word; their bit widths are not defined in this header.
  uint32_t bits;  // pf_id, rg_id, cnt, pt, type
};
static_assert(sizeof(fe_vr_row) == 12);
static_assert(offsetof(fe_vr_row, io_cnt_th) == 4 && offsetof(fe_vr_row, bits) == 8);

struct fe_tmpsq_row {
  uint8_t vld;
  uint8_t abort;
  uint8_t rsvd[2];
};
static_assert(sizeof(fe_tmpsq_row) == 4);

struct fe_queue_row {
  uint32_t index;
  uint32_t head;
  uint32_t tail;
  uint32_t q_depth;
  uint32_t entry_size;
};
static_assert(sizeof(fe_queue_row) == 20);

struct fe_nac_queue {
  // The same struct describes both the sq and the cq arrays of fe_nac_dev, so id is a tmpsq in one
  // array and a tmpcq in the other.
  uint16_t id;  // tmpsq or tmpcq
  uint16_t cqid;
  uint16_t tmpint;
  uint16_t rsvd;
  uint32_t is_created;
  uint32_t ref_cnt;
  uint32_t cqe_send_en;
};
static_assert(sizeof(fe_nac_queue) == 20);

struct fe_nac_tmpint {
  uint16_t tmpint;
  uint16_t intr_id;
  uint16_t ref_cnt;
  uint16_t rsvd;
};
static_assert(sizeof(fe_nac_tmpint) == 8);

// Each of the three per-device arrays has 129 slots: sq takes 129 * 20 = 2580 bytes, so cq starts
// at 2580, tmpint at 5160, and ns at 5160 + 129 * 8 = 6192.
#define FE_NAC_QUEUES 129
#define FE_NAC_NS 240

struct fe_nac_dev {
  fe_nac_queue sq[FE_NAC_QUEUES];
  fe_nac_queue cq[FE_NAC_QUEUES];
  fe_nac_tmpint tmpint[FE_NAC_QUEUES];
  // 240 words, 960 bytes, ending at 7152, where the acq and asq ids begin.
  uint32_t ns[FE_NAC_NS];
  uint16_t acq_int_id;
  uint16_t acq_tmpint_id;
  uint16_t acq_tmpcq_id;
  uint16_t asq_tmpsq_id;
  uint8_t rsvd0[4];
  uint8_t aer_event_num;
  // aer_event_num sits at 7164; these 19 bytes carry the struct to 7184.
  uint8_t rsvd1[19];
};
static_assert(sizeof(fe_nac_dev) == 7184);
static_assert(offsetof(fe_nac_dev, cq) == 2580 && offsetof(fe_nac_dev, tmpint) == 5160 &&
              offsetof(fe_nac_dev, ns) == 6192 && offsetof(fe_nac_dev, acq_int_id) == 7152 &&
              offsetof(fe_nac_dev, aer_event_num) == 7164);

struct fe_ss_sys_event {
  int32_t sys_opcode;
  uint32_t handle_priority;
  uint32_t data_len;
  uint8_t ac_param[12];
};
static_assert(sizeof(fe_ss_sys_event) == 24);

struct fe_ss_user_cmd {
  int32_t result;
  uint16_t subopcode;
  uint8_t run_finish;
  uint8_t valid;
  uint8_t status;
  uint8_t is_exclusive;
  uint8_t channel;
  uint8_t rsvd;
};
static_assert(sizeof(fe_ss_user_cmd) == 12);

struct fe_ss_dev {
  uint32_t system_status;
  uint32_t cmd_process_step;
  uint32_t event_count;
  uint8_t need_check;
  uint8_t card_error;
  uint8_t ss_init_process;
  uint8_t has_update;
  uint8_t vr_level;
  uint8_t ddma;
  uint8_t pass_through;
  uint8_t default_policy;
  // 32 events of 24 bytes, 768 in all, run from offset 20 to 788, where user_cmd begins; 32
  // commands of 12 bytes then end at 1172.
  fe_ss_sys_event sys_event[32];
  fe_ss_user_cmd user_cmd[32];
};
static_assert(sizeof(fe_ss_dev) == 1172);
static_assert(offsetof(fe_ss_dev, default_policy) == 19 && offsetof(fe_ss_dev, sys_event) == 20 &&
              offsetof(fe_ss_dev, user_cmd) == 788);

struct fe_hot_aen_slot {
  uint64_t prp1;
  uint64_t prp2;
  // The used flag is word & 1 and the tmpsq is (word >> 1) & 0x7ff, so word 0x0007 means used,
  // tmpsq 3.
  uint16_t word;  // bit 0 used, bits 1-11 tmpsq
  uint16_t cid;
  uint16_t user_info;
  uint16_t rsvd;
};
static_assert(sizeof(fe_hot_aen_slot) == 24);

struct fe_hot_pf {
  int32_t state;
  uint32_t rsvd;
  uint32_t aen_num;
  uint32_t aen_event_num;
  // 16 bytes of counts plus four 24-byte slots give 112, so pf[2] fills bytes 0 to 223 of
  // fe_hot_rsv_data.
  fe_hot_aen_slot slot[4];
};
static_assert(sizeof(fe_hot_pf) == 112);

struct fe_hot_rsv_data {
  fe_hot_pf pf[2];
  uint8_t time_pf;
  uint8_t hot_update_pf;
  uint8_t hdd_disk_vr;
  uint8_t ssd_disk_vr;
  uint8_t hdd_vd_vr;
  uint8_t rsvd[3];
};
static_assert(sizeof(fe_hot_rsv_data) == 232);
static_assert(offsetof(fe_hot_rsv_data, time_pf) == 224 &&
              offsetof(fe_hot_rsv_data, hdd_vd_vr) == 228);

struct fe_adm_record {
  // The admin check in fe_dump_count.cpp skips records with code 0, and also records where loop
  // and recv are both 0.
  uint16_t code;  // 0: empty record
  uint8_t loop;
  uint8_t rsvd;
  uint8_t recv;
  uint8_t rsp_succ;
  uint8_t rsp_fail;
  uint8_t cant_exe;
  uint8_t call_fin;
  uint8_t free;
};
static_assert(sizeof(fe_adm_record) == 10);

struct fe_count_table {
  uint32_t mgt[6];
  uint32_t abort_type[6];
  uint32_t abort_event[8];
  uint32_t aen_stat[3];
  uint32_t aen_type[4];
  // The admin check compares max_aen with aen and passes only when the two are equal.
  uint8_t max_aen;
  uint8_t aen;
  uint8_t rsvd[2];
  uint32_t api[15];
  // 15 api rows of 8 detail counters each; the api name tables index into the first dimension.
  uint32_t api_detail[15][8];
  // stor, pt_mgt and stor_abt are flattened groups of four counters, read at group * 4 + sub, with
  // 3, 2 and 14 groups respectively.
  uint32_t stor[3 * 4];
  fe_adm_record adm[FE_ADM_RECORDS];
  uint32_t pt_mgt[2 * 4];
  uint32_t stor_abt[14 * 4];
};
static_assert(sizeof(fe_count_table) == FE_COUNT_TABLE_MIN);
static_assert(offsetof(fe_count_table, abort_type) == 24 &&
              offsetof(fe_count_table, abort_event) == 48 &&
              offsetof(fe_count_table, aen_stat) == 80 && offsetof(fe_count_table, aen_type) == 92 &&
              offsetof(fe_count_table, max_aen) == 108 && offsetof(fe_count_table, api) == 112 &&
              offsetof(fe_count_table, api_detail) == 172 && offsetof(fe_count_table, stor) == 652 &&
              offsetof(fe_count_table, adm) == 700 && offsetof(fe_count_table, pt_mgt) == 2700 &&
              offsetof(fe_count_table, stor_abt) == 2732);

// Request-queue entry: command head, FSQE_ID, USER_INFO, then words A and B
// whose meaning depends on the head's TYPE bit.
struct fe_rq_entry {
  uint32_t head;
  uint16_t fsqe_id;
  uint16_t user_info;
  uint8_t rsvd[8];
  uint64_t word_a;
  uint64_t word_b;
};
static_assert(sizeof(fe_rq_entry) == 32);
static_assert(offsetof(fe_rq_entry, word_a) == 16 && offsetof(fe_rq_entry, word_b) == 24);

struct fe_chk_fls_entry {
  // The head is the low 32 bits, (uint32_t)word0.
  uint64_t word0;  // the command head in its low half
  uint32_t word8;
  uint32_t word12;
};
static_assert(sizeof(fe_chk_fls_entry) == 16);

struct fe_soft_io_node {
  int64_t start_time;
  int64_t timeout_ms;
  uint16_t io_id;
  uint16_t fe_lun_id;
  uint16_t cmd_id;
  uint8_t pf_id;
  uint8_t io_rsp;
  uint8_t need_abort_bde;
  uint8_t rsvd0;
  uint8_t timeout;
  uint8_t io_cqe_done;
  uint8_t abort_done;
  uint8_t rsvd1[3];
};
static_assert(sizeof(fe_soft_io_node) == 32);
static_assert(offsetof(fe_soft_io_node, io_id) == 16 && offsetof(fe_soft_io_node, pf_id) == 22 &&
              offsetof(fe_soft_io_node, timeout) == 26 &&
              offsetof(fe_soft_io_node, abort_done) == 28);

struct fe_ssd_abort_node {
  int64_t start_time;
  int64_t timeout_ms;
  int32_t changed;
  int32_t state;
  int32_t result;
  uint8_t type;
  uint8_t rsvd0;
  uint8_t io_in_bde;
  uint8_t bde_rsp;
  uint8_t force_abt_bde;
  uint8_t sended_to_bde;
  uint8_t in_wait_list;
  uint8_t need_release;
  uint8_t send_req;
  uint8_t pf_id;
  uint8_t pf_abt_type;
  uint8_t subtype;
  uint8_t wait_list_idx;
  uint8_t rsvd1[7];
  // Interpreted by type; the 16 bytes start at offset 48 and end the 64-byte node.
  uint8_t detail[16];  // by type
};
static_assert(sizeof(fe_ssd_abort_node) == 64);
static_assert(offsetof(fe_ssd_abort_node, changed) == 16 && offsetof(fe_ssd_abort_node, type) == 28 &&
              offsetof(fe_ssd_abort_node, io_in_bde) == 30 &&
              offsetof(fe_ssd_abort_node, wait_list_idx) == 40 &&
              offsetof(fe_ssd_abort_node, detail) == 48);

struct fe_async_event_node {
  int64_t aen_type;
  int32_t count;
  int32_t len;
  uint8_t need_reserved;
  uint8_t report_pf;
  uint8_t use_report_pf;
  uint8_t rsvd[5];
};
static_assert(sizeof(fe_async_event_node) == 24);

// Returns a table array and writes its length through count.
const struct dump_table_cfg *fe_get_dump_tables(uint32_t *count);
const char *const *fe_get_pcc_table(uint32_t *count);
const char *const *fe_get_queue_table(uint32_t *count);

void buffer_dumper(const char *title, const uint8_t *buffer, uint32_t length, void *ctx,
                   dump_print_fn print);

// Every decoder takes the bytes of its one table or list, their length, and the caller's ctx,
// which it hands back to print on each output line.
int parse_data_dump_ex(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int fe_dump_head(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int fe_dump_pcc_table(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int fe_dump_count_table_0(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int fe_dump_count_table_1(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int fe_dump_lun_table(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int fe_dump_vr_table(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int fe_dump_tmpsq_table(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int show_dump_queue_table(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int fe_dump_nac_dev_table(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int fe_dump_rq_entries(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int parse_chk_fls_api(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int parse_dump_ss_dev(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int parse_hot_rsv_data(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int fe_dump_stor_pf_status(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int fe_dump_map_tbl_info(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int fe_dump_soft_io_list(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int fe_dump_ssd_abort_wait_list(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int fe_dump_ssd_abort_work_list(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int fe_dump_async_event_list(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);

// The common reader of the decoders: record i of a table of T records.
template <typename T>
T fe_record(const uint8_t *data, size_t i) {
  // Copying through memcpy lets data have any alignment. Nothing checks bounds, so the caller must
  // know the buffer holds at least (i + 1) * sizeof(T) bytes.
  T v;
  // fe_record<fe_lun_row>(data, 3) copies bytes 96 to 127.
  __builtin_memcpy(&v, data + i * sizeof(T), sizeof(T));
  return v;
}

#endif

// Module 5 of dump.bin: statistics of the out-of-band management channel,
// a run of blocks that each measure themselves.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "decode/dump_module.h"

namespace {

// The first word of the totals block must equal this; otherwise the block is reported as bad data
// and nothing after it is decoded.
constexpr uint32_t OOB_TOTAL_MAGIC = 0x4f4f4230;
// The same check for the last-command block, which follows the totals.
constexpr uint32_t OOB_LAST_MAGIC = 0x4f4f4231;

// The 64-byte block at the start of the module. It is copied out with memcpy, so the module bytes
// need no alignment. Its counters are printed in an order of their own, not in field order.
struct oob_cmd_total_statistics {
  uint32_t magic;
  uint32_t recv;
  uint32_t send_success;
  uint32_t send_failed;
  uint32_t exec_success;
  uint32_t exec_failed;
  uint32_t rsp_timeout;
  uint32_t max_time_ms;
  uint32_t dropped;
  uint32_t ep_not_ready;
  uint32_t dropped_fw_busy;
  uint32_t gen_admin_req;
  uint32_t send_to_ss;
  uint32_t ss_call_rsp;
  uint32_t ss_call_free;
  uint32_t free_admin_req;
};
static_assert(sizeof(oob_cmd_total_statistics) == 64);
static_assert(offsetof(oob_cmd_total_statistics, max_time_ms) == 28 &&
              offsetof(oob_cmd_total_statistics, ep_not_ready) == 36 &&
              offsetof(oob_cmd_total_statistics, free_admin_req) == 60);

// The 16-byte block after the totals, describing a single command.
struct oob_cmd_last_cmd_info {
  uint32_t magic;
  uint16_t subopcode;
  uint16_t cid;
  uint32_t time_ms;
  uint8_t send_success;  // 0 failed, 1 success, 0xff invalid
  uint8_t exec_success;
  uint16_t status;
};
static_assert(sizeof(oob_cmd_last_cmd_info) == 16);
static_assert(offsetof(oob_cmd_last_cmd_info, cid) == 6 &&
              offsetof(oob_cmd_last_cmd_info, send_success) == 12 &&
              offsetof(oob_cmd_last_cmd_info, status) == 14);

// One 32-byte row per subopcode. Every module byte after the two headed blocks is read as such
// rows.
struct oob_cmd_detail_statistics {
  uint16_t subopcode;
  uint16_t status;
  uint32_t rec_num;
  uint32_t send_s;
  uint32_t send_f;
  uint32_t exec_s;
  uint32_t exec_f;
  uint32_t time_out_n;
  uint32_t max_time_ms;
};
static_assert(sizeof(oob_cmd_detail_statistics) == 32);
static_assert(offsetof(oob_cmd_detail_statistics, rec_num) == 4 &&
              offsetof(oob_cmd_detail_statistics, max_time_ms) == 28);

int oob_dump_total_statistics(const uint8_t *data, uint32_t remain, void *ctx, dump_print_fn print) {
  oob_cmd_total_statistics t;
  // The comma expression copies the block only after the length check has passed, so a short
  // remainder is never read. Returning 0 stops the walk in oob_parse_data_dump.
  if (remain < sizeof(t) || (memcpy(&t, data, sizeof(t)), t.magic != OOB_TOTAL_MAGIC)) {
    print(ctx, "OOB_CMD_TOTAL_STATISTICS data err\n");
    return 0;
  }
  print(ctx, "OOB_CMD_TOTAL_STATISTICS : total statistics info\n");
  print(ctx, "recive oob cmd nums             (%u)\n", t.recv);
  print(ctx, "exec oob cmd success nums       (%u)\n", t.exec_success);
  print(ctx, "exec oob cmd failed nums        (%u)\n", t.exec_failed);
  print(ctx, "send oob cmd success nums       (%u)\n", t.send_success);
  print(ctx, "send oob cmd failed nums        (%u)\n", t.send_failed);
  print(ctx, "rsp oob cmd timeout nums        (%u)\n", t.rsp_timeout);
  print(ctx, "oob cmd max const time_ms       (%u)\n", t.max_time_ms);
  print(ctx, "oob cmd ep not ready            (%u)\n", t.ep_not_ready);
  print(ctx, "droped oob cmd msg nums         (%u)\n", t.dropped);
  print(ctx, "droped oob cmd fw busy          (%u)\n", t.dropped_fw_busy);
  print(ctx, "oob cmd gen admin req nums      (%u)\n", t.gen_admin_req);
  print(ctx, "oob cmd send to ss nums         (%u)\n", t.send_to_ss);
  print(ctx, "oob cmd ss call rsp nums        (%u)\n", t.ss_call_rsp);
  print(ctx, "oob cmd ss call free nums       (%u)\n", t.ss_call_free);
  print(ctx, "oob cmd free admin req nums     (%u)\n", t.free_admin_req);
  print(ctx, "OOB_CMD_TOTAL_STATISTICS : total statistics info end\n");
  // The block's size, so the caller moves on to the bytes just after it.
  return static_cast<int>(sizeof(t));
}

int oob_dump_last_cmd_info(const uint8_t *data, uint32_t remain, void *ctx, dump_print_fn print) {
  oob_cmd_last_cmd_info l;
  if (remain < sizeof(l) || (memcpy(&l, data, sizeof(l)), l.magic != OOB_LAST_MAGIC)) {
    print(ctx, "OOB_CMD_LAST_CMD_INFO data err\n");
    return 0;
  }
  print(ctx, "OOB_CMD_LAST_CMD_INFO : last cmd statistics info\n");
  print(ctx, "oob cmd subopcode               (0x%x)\n", l.subopcode);
  print(ctx, "oob cmd exec success            (0x%x)<0:failed, 1:success, 0xff:invalid>\n",
        l.exec_success);
  print(ctx, "oob cmd send success            (0x%x)<0:failed, 1:success, 0xff:invalid>\n",
        l.send_success);
  print(ctx, "oob cmd const time_ms           (%u)\n", l.time_ms);
  print(ctx, "oob cmd cid                     (%u)\n", l.cid);
  print(ctx, "oob cmd status                  (0x%x)\n", l.status);
  print(ctx, "OOB_CMD_LAST_CMD_INFO : last cmd statistics info end\n");
  return static_cast<int>(sizeof(l));
}

int oob_dump_detail_statistics(const uint8_t *data, uint32_t remain, void *ctx, dump_print_fn print) {
  constexpr uint32_t ROW = sizeof(oob_cmd_detail_statistics);
  // The rest must be a whole, nonzero number of rows: 96 bytes give 3 rows, while 0 or 100 bytes
  // are reported as bad data.
  if (remain < ROW || remain % ROW != 0) {
    print(ctx, "OOB_CMD_DETAIL_STATISTICS data err\n");
    return 0;
  }
  uint32_t rows = remain / ROW;
  print(ctx, "OOB_CMD_DETAIL_STATISTICS : detail statistics info nums(%u)\n", rows);
  print(ctx, "SUBOPCODE STATUS REC_NUM    SEND_S     SEND_F     EXEC_S     EXEC_F     TIME_OUT_N "
             "TM_M_CST(ms)\n");
  for (uint32_t i = 0; i < rows; i++) {
    oob_cmd_detail_statistics d;
    memcpy(&d, data + static_cast<size_t>(i) * ROW, sizeof(d));
    // Rows with no subopcode, no receptions and no time are skipped, though the count printed
    // above still includes them.
    if (d.subopcode == 0 && d.rec_num == 0 && d.max_time_ms == 0) continue;
    print(ctx, "0x%-7x 0x%-4x %-10u %-10u %-10u %-10u %-10u %-10u %-10u\n", d.subopcode, d.status,
          d.rec_num, d.send_s, d.send_f, d.exec_s, d.exec_f, d.time_out_n, d.max_time_ms);
  }
  print(ctx, "OOB_CMD_DETAIL_STATISTICS : detail statistics info end\n");
  return static_cast<int>(rows * ROW);  // at most the module length
}

// Each decoder returns the bytes of its block, 0 when the block is not valid.
constexpr dump_table_cfg oob_dump_tables[] = {
    {"OOB_CMD_TOTAL_STATISTICS", oob_dump_total_statistics},
    {"OOB_CMD_LAST_CMD_INFO", oob_dump_last_cmd_info},
    {"OOB_CMD_DETAIL_STATISTICS", oob_dump_detail_statistics},
};

}  // namespace

// Always returns 0, even when a block is bad, and prints nothing when any argument is null.
int oob_parse_data_dump(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  if (data == nullptr || ctx == nullptr || print == nullptr) return 0;
  print(ctx, "OOB_CMD_STATISTICS_INFO start data_len(%u)\n", len);
  const uint8_t *at = data;
  uint32_t remain = len;
  constexpr size_t ROWS = sizeof(oob_dump_tables) / sizeof(oob_dump_tables[0]);
  for (size_t i = 0; i < ROWS; i++) {
    const dump_table_cfg &row = oob_dump_tables[i];
    print(ctx, "%s start\n", row.name);
    // Each table gets the bytes left after the blocks before it. The returned size, 0 for a bad
    // block, is the amount to move past.
    int r = row.decoder(at, remain, ctx, print);
    uint32_t used = r > 0 ? static_cast<uint32_t>(r) : 0;
    // remain_len is the count before this block's bytes are taken off.
    print(ctx, "%s end, print_len(%u), remain_len(%u)\n", row.name, used, remain);
    // The walk stops on a bad block, once a block has taken every byte left, or after the last
    // table. For len 176, the totals take 64 (112 left), the last command takes 16 (96 left) and
    // detail reads 3 rows. For len 80, the last command takes the final 16 bytes, so the detail
    // table is never called.
    if (used == 0 || used >= remain || i + 1 == ROWS) break;
    at += used;
    remain -= used;
  }
  print(ctx, "OOB_CMD_STATISTICS_INFO end\n");
  return 0;
}

// Back-end module of dump.bin: sections at fixed offsets, each decoded only
// when the module reaches far enough.
#ifndef CORVEX_DECODE_DUMP_BE_H
#define CORVEX_DECODE_DUMP_BE_H

#include <stddef.h>
#include <stdint.h>

#include "decode/dump_module.h"

#define BE_HW_TABLE_NUM 9
#define BE_HW_TABLE_WORDS 1024u
#define BE_COUNT_AT 0x9000u
#define BE_DISK_NUM_AT 0x90a8u
#define BE_DISK_AT 0x90a9u
#define BE_DISK_MAX 54
#define BE_PHY_AT 0xa000u
#define BE_PHY_NUM 40
#define BE_HOST_AT 0xa280u
#define BE_HOST_NUM 5
#define BE_EVENT_NUM_AT 0xa2a8u
#define BE_EVENT_AT 0xa2a9u
#define BE_EVENT_MAX 171
#define BE_DISK_TIME_AT 0xa800u
#define BE_PHY_ERR_AT 0xad00u
#define BE_LED_AT 0xb340u
#define BE_SLOW_DISK_AT 0xb800u
#define BE_SLOW_DISK_NUM 21
#define BE_SLOW_SAMPLES 30
#define BE_ALL_PHY_MAGIC_AT 0xc800u
#define BE_ALL_PHY_ERR_AT 0xc804u
#define BE_ALL_PHY_MAGIC 0xe7e7e7e7u

// Module lengths in 32-bit words from which each section is decoded.
#define BE_WORDS_COUNT 0x2800u
#define BE_WORDS_PHY 0x2a00u
#define BE_WORDS_TIME 0x2e00u
#define BE_WORDS_SLOW 0x3200u
#define BE_WORDS_ALL_PHY 0x3600u

struct bde_disk_info {
  uint64_t w0;  // bit fields; bytes 5-7 are GEN_FLAG, IO_BUSY, EV_BUSY
  uint8_t eh_dly;  // bits 0-3 EH_BUSY, 4-7 DLY_CNT
  uint8_t tx_hold;
  uint8_t rx_hold;
  uint8_t en;
  uint8_t slot;
  uint8_t adm_busy;
  uint8_t dev_fail;
  uint8_t dev_pend;
  uint16_t feid;
  uint16_t fe_1;
  uint8_t lid;
  uint8_t gen_hold;
  uint16_t pid;
  uint8_t sas_addr[8];  // most significant byte first
  uint16_t c2, r2, c0, r0;
  uint16_t rate_word;  // bits 0-3 NEED_E, 4-7 CURR_E, 8-11 MEDIUM, 12-15 RATE
  uint16_t bs;
  uint32_t dmt;
  uint32_t io_num;
  uint32_t slow_io_num;
  uint8_t dev_hold;
  uint8_t tmout_cnt, err_cnt, eh_cnt, done_cnt, err0_bit, err1_bit;
  uint8_t pro_bits;  // bit 0 INFO_RIGHT, 1 PRO_TER, 2 PRO_FAIL, 3 HALFLIFE
  uint8_t err_bits;  // bits 0-1 IS_REG, 2-3 DIA_ERR, 4-7 DDMA_ERR
  uint8_t dev_err, pf0_err, pf1_err;
  uint8_t sd;
  uint8_t sd_index;
  uint8_t cnt_valid;  // bit 0: the error counts are valid
  uint8_t rsvd;
};
static_assert(sizeof(bde_disk_info) == 72);
static_assert(offsetof(bde_disk_info, eh_dly) == 8 && offsetof(bde_disk_info, feid) == 16 &&
              offsetof(bde_disk_info, lid) == 20 && offsetof(bde_disk_info, pid) == 22 &&
              offsetof(bde_disk_info, sas_addr) == 24 && offsetof(bde_disk_info, c2) == 32 &&
              offsetof(bde_disk_info, rate_word) == 40 && offsetof(bde_disk_info, bs) == 42 &&
              offsetof(bde_disk_info, dmt) == 44 && offsetof(bde_disk_info, slow_io_num) == 52 &&
              offsetof(bde_disk_info, dev_hold) == 56 && offsetof(bde_disk_info, err1_bit) == 62 &&
              offsetof(bde_disk_info, pro_bits) == 63 && offsetof(bde_disk_info, err_bits) == 64 &&
              offsetof(bde_disk_info, sd) == 68 && offsetof(bde_disk_info, cnt_valid) == 70);

struct be_sas_phy {
  uint8_t attach_port;  // bits 0-3 ATTACH, 4-7 PORT_ID
  uint8_t pid;
  uint8_t port_st;
  uint8_t phy_st;
  uint32_t bit_map;
  uint32_t link;  // LINKRATE, CFG, PHY_TYPE, byte 1 EVENT_CNT, bits 16-20 flags
  uint32_t down_cnt;
};
static_assert(sizeof(be_sas_phy) == 16 && offsetof(be_sas_phy, link) == 8);

struct be_host {
  uint8_t b0;  // bit 0 ERR_ST, 1 FATAL, 2-4 ID, 5-7 DDMA
  uint8_t st, eh_busy, ev_busy, tx_hold, rx_hold, flag;
  uint8_t rsvd;
};
static_assert(sizeof(be_host) == 8);

struct bde_eh_event_info {
  uint16_t id;
  uint16_t req_tag;
  uint8_t pid;
  uint8_t type;
  uint16_t w6;  // bits 0-3 SRC_ID, 4-7 NEED_DELAY, 8-11 REL_BUSY, 12-15 EXTERNAL
};
static_assert(sizeof(bde_eh_event_info) == 8 && offsetof(bde_eh_event_info, pid) == 4);

struct be_disk_time {
  uint8_t pid;
  uint8_t rsvd0;
  uint16_t raid_max, raw_max, raid_min, raw_min, raid_l1, raid_l2, raid_l3, raw_l2;
  uint16_t ava_time, error, media_err, timeout;
  uint8_t rsvd1[6];
};
static_assert(sizeof(be_disk_time) == 32 && offsetof(be_disk_time, raw_l2) == 16 &&
              offsetof(be_disk_time, timeout) == 24);

struct be_phy_err {
  uint8_t phy_id;
  uint8_t rsvd[7];
  uint64_t invalid_dword;
  uint64_t running_disparity;
  uint64_t loss_of_dword_sync;
  uint64_t phy_reset_problem;
};
static_assert(sizeof(be_phy_err) == 40 && offsetof(be_phy_err, phy_reset_problem) == 32);

struct be_disk_led {
  uint32_t w0;  // bits 0-5 flags, byte 1 pid
  uint32_t rsvd0;
  uint32_t locate_cnt;
  uint32_t fault_cnt;
  uint8_t rsvd1[8];
};
static_assert(sizeof(be_disk_led) == 24 && offsetof(be_disk_led, locate_cnt) == 8);

struct be_slow_disk {
  uint8_t ldid;
  uint8_t rsvd[3];
  uint16_t samples[BE_SLOW_SAMPLES];
};
static_assert(sizeof(be_slow_disk) == 64 && offsetof(be_slow_disk, samples) == 4);

// The 40 records at recs (40 x 40 bytes).
void be_print_sas_phy_errors(const uint8_t *recs, void *ctx, dump_print_fn print);

#endif

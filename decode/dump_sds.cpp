// Module 3 of dump.bin: equaliser settings of the 48 SerDes lanes (transmit
// FIR taps, receive CTLE and DFE taps), lane by lane.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "cli/cli_msg.h"
#include "decode/dump_module.h"

namespace {

// Only a module whose header version byte equals this value is decoded; sds_check_header rejects
// any other.
constexpr uint8_t SDS_VER = 0x10;
// Number of physical lanes. Every data block is split into this many equal lane records, and
// sds_lane_map has one entry per lane.
constexpr uint32_t SDS_LANES = 48;
// Returned to the caller on an argument or header failure. Blocks that fail their own checks only
// print a message and never produce it.
constexpr int SDS_ERR = 22;

// Fixed module header, copied out with memcpy so the input needs no alignment. Its 20 bytes are
// followed by data_cnt sub-headers of 4 bytes each, and then by the data blocks back to back in
// the same order.
struct sds_dump_header {
  uint8_t ver;
  uint8_t rsvd;
  uint16_t data_cnt;
  uint32_t total_data_len;
  // Bit m set means macro m is in use. Only bits 0 to 7 are tested, one for each valid_ds_mask
  // entry.
  uint32_t valid_macro_mask;
  // One byte per macro, with bit d set when DS lane d of that macro is in use. sds_print_lanes
  // prints a lane only when both its macro bit and this bit are set.
  uint8_t valid_ds_mask[8];
};
static_assert(sizeof(sds_dump_header) == 20);
static_assert(offsetof(sds_dump_header, total_data_len) == 4 &&
              offsetof(sds_dump_header, valid_macro_mask) == 8 &&
              offsetof(sds_dump_header, valid_ds_mask) == 12);

// Directory entry for one data block: len is the block's byte count and data_id selects its
// decoder in sds_data_cfgs.
struct sds_sub_header {
  uint8_t ver;
  uint8_t data_id;
  uint16_t len;
};
static_assert(sizeof(sds_sub_header) == 4);

// One data block as handed to a decoder; lane_len is len divided by SDS_LANES, rounded down.
struct sds_block_view {
  const uint8_t *data;
  uint32_t len;
  uint32_t lane_len;
};

using sds_lane_printer = void (*)(const uint8_t *lane, void *ctx, dump_print_fn print);
using sds_parse_fn = void (*)(const sds_block_view &view, void *ctx, dump_print_fn print,
                              const sds_dump_header &h);

// Macro index and DS lane index of one physical lane, both used as bit positions in the header
// masks.
struct sds_lane {
  uint8_t macro;
  uint8_t ds;
};

// Macro and DS lane of each physical lane.
constexpr sds_lane sds_lane_map[SDS_LANES] = {
    {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}, {2, 6}, {2, 7},  // 0-7
    {1, 3}, {1, 2}, {1, 1}, {1, 0},                                  // 8-11
    {0, 3}, {0, 2}, {0, 1}, {0, 0},                                  // 12-15
    {3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}, {3, 7},  // 16-23
    {4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}, {4, 6}, {4, 7},  // 24-31
    {5, 3}, {5, 2}, {5, 1}, {5, 0},                                  // 32-35
    {6, 3}, {6, 2}, {6, 1}, {6, 0},                                  // 36-39
    {7, 0}, {7, 1}, {7, 2}, {7, 3}, {7, 4}, {7, 5}, {7, 6}, {7, 7},  // 40-47
};

// Reads the i-th 32-bit signed word of a lane through memcpy, which copes with any alignment of p;
// the bytes are taken in host byte order.
int32_t word_at(const uint8_t *p, unsigned i) {
  int32_t v;
  memcpy(&v, p + 4 * i, sizeof(v));
  return v;
}

// Taps at bytes 0, 1, 3 and 4 are shown signed by reinterpreting the byte as int8_t, so 0xFE
// prints as -2; the main tap at byte 2 stays unsigned. Only bytes 0 to 4 are read, matching the 5
// that sds_parse_tx_para requires.
void sds_print_tx_para(const uint8_t *lane, void *ctx, dump_print_fn print) {
  print(ctx, "TXFIRPRE2:%3d TXFIRPRE1:%3d TXFIRMAIN: %3d TXFIRPOST1: %3d TXFIRPOST2: %3d\n",
        static_cast<int8_t>(lane[0]), static_cast<int8_t>(lane[1]), lane[2],
        static_cast<int8_t>(lane[3]), static_cast<int8_t>(lane[4]));
}

// Reads bytes up to index 20, hence the minimum lane length of 21 passed by sds_parse_ctle.
void sds_print_ctle(const uint8_t *lane, void *ctx, dump_print_fn print) {
  print(ctx, "CTLE Gain1~4:%2u %2u %2u\n", lane[0], lane[1], lane[2]);
  print(ctx, "CTLE Boost1~3:%2u %2u %2u\n", lane[4], lane[5], lane[6]);
  print(ctx, "CTLE Zero1~3:%2u %2u %2u\n", lane[7], lane[8], lane[9]);
  print(ctx, "CTLE Squelch1~3:%2u %2u %2u\n", lane[10], lane[11], lane[12]);
  print(ctx, "CTLE mid Cap1~3:%2u %2u %2u\n", lane[13], lane[14], lane[15]);
  print(ctx, "CTLE mid Res1~3:%2u %2u %2u\n", lane[16], lane[17], lane[18]);
  print(ctx, "RXCTLEREFSEL:%u\n", lane[19]);
  print(ctx, "CTLEPASSGN:%u\n", lane[20]);
}

// Reads sixteen 32-bit words, 64 bytes, the minimum given by sds_parse_dfe: the first ten are the
// fixed taps and the last six the floating ones.
void sds_print_dfe(const uint8_t *lane, void *ctx, dump_print_fn print) {
  print(ctx, "DFE Fix Tap1 cen edg Tape2~9: %d %d %d %d ", word_at(lane, 0), word_at(lane, 1),
        word_at(lane, 2), word_at(lane, 3));
  print(ctx, "%d %d %d %d ", word_at(lane, 4), word_at(lane, 5), word_at(lane, 6),
        word_at(lane, 7));
  print(ctx, "%d %d\n", word_at(lane, 8), word_at(lane, 9));
  print(ctx, "DFE Float Tape1~6:%d %d %d %d ", word_at(lane, 10), word_at(lane, 11),
        word_at(lane, 12), word_at(lane, 13));
  print(ctx, "%d %d\n", word_at(lane, 14), word_at(lane, 15));
}

void sds_print_lanes(const sds_block_view &view, void *ctx, dump_print_fn print,
                     const sds_dump_header &h, sds_lane_printer lane_printer, uint32_t lane_need) {
  // Both checks must pass before any lane is touched. The first keeps lane_printer inside one
  // lane, and the second keeps lane 47 inside the block, with the product widened so a huge
  // lane_len cannot wrap. Example: a 3840-byte DFE block gives lane_len 80, which is at least 64,
  // and 80 * 48 = 3840 fits.
  if (view.lane_len < lane_need || static_cast<uint64_t>(view.lane_len) * SDS_LANES > view.len) {
    cli_msg("singlelen 0x%x len 0x%x err\n", view.lane_len, view.len);
    return;
  }
  for (uint32_t phys = 0; phys < SDS_LANES; phys++) {
    const sds_lane &l = sds_lane_map[phys];
    // Lanes are stored by physical index, phys * lane_len bytes in; the map only supplies the
    // label and the mask bits that gate the lane.
    const uint8_t *lane = view.data + static_cast<size_t>(phys) * view.lane_len;
    if ((h.valid_macro_mask >> l.macro & 1) != 0 && (h.valid_ds_mask[l.macro] >> l.ds & 1) != 0) {
      print(ctx, "physdsid[%u],m%ud%u ", phys, l.macro, l.ds);
      lane_printer(lane, ctx, print);
    } else {
      print(ctx, "physdsid[%u],m%ud%u no use\n", phys, l.macro, l.ds);
    }
  }
}

// Each wrapper binds a lane printer to the smallest lane length that printer reads, giving the
// common sds_parse_fn signature.
void sds_parse_tx_para(const sds_block_view &v, void *ctx, dump_print_fn print,
                       const sds_dump_header &h) {
  sds_print_lanes(v, ctx, print, h, sds_print_tx_para, 5);
}
void sds_parse_ctle(const sds_block_view &v, void *ctx, dump_print_fn print,
                    const sds_dump_header &h) {
  sds_print_lanes(v, ctx, print, h, sds_print_ctle, 21);
}
void sds_parse_dfe(const sds_block_view &v, void *ctx, dump_print_fn print,
                   const sds_dump_header &h) {
  sds_print_lanes(v, ctx, print, h, sds_print_dfe, 64);
}

struct sds_data_cfg {
  const char *name;
  uint8_t ver;
  uint8_t data_id;
  uint16_t len;
  sds_parse_fn parse_cfg;
};
// Expected version and exact byte length of each known block, that is 48 lanes of 5, 30 and 80
// bytes.
constexpr sds_data_cfg sds_data_cfgs[] = {
    {"sds tx para", 1, 1, 240, sds_parse_tx_para},
    {"sds ctle", 1, 2, 1440, sds_parse_ctle},
    {"sds dfe", 1, 3, 3840, sds_parse_dfe},
};

// The header checks; 0 or the failure, reported on standard output.
int sds_check_header(const uint8_t *data, uint32_t len, sds_dump_header *h) {
  if (len < sizeof(*h)) {
    cli_msg("len 0x%x lt need len 0x%x\n", len, static_cast<unsigned>(sizeof(*h)));
    return SDS_ERR;
  }
  memcpy(h, data, sizeof(*h));
  if (h->ver != SDS_VER) {
    cli_msg("ver 0x%x not equal 0x%x\n", h->ver, SDS_VER);
    return SDS_ERR;
  }
  // Example: three blocks of 240, 1440 and 3840 bytes give 20 + 12 + 5520 = 5552, and the module
  // must be exactly that long. The 64-bit sum keeps a large total_data_len from wrapping.
  uint64_t need = sizeof(*h) + 4ull * h->data_cnt + h->total_data_len;
  if (need > UINT32_MAX) {
    cli_msg("total_data_len %u too long\n", h->total_data_len);
    return SDS_ERR;
  }
  if (need != len) {
    cli_msg("len 0x%x lt need len 0x%x, cnt %u\n", len, static_cast<uint32_t>(need), h->data_cnt);
    return SDS_ERR;
  }
  // The sub-header lengths must add up to total_data_len; together with the exact length check,
  // this is what places every block inside the module.
  uint64_t sum = 0;
  for (uint32_t i = 0; i < h->data_cnt; i++) {
    sds_sub_header s;
    memcpy(&s, data + sizeof(*h) + 4 * i, sizeof(s));
    sum += s.len;
  }
  if (sum != h->total_data_len) {
    cli_msg("len 0x%x not equal 0x%x\n", static_cast<uint32_t>(sum), h->total_data_len);
    return SDS_ERR;
  }
  return 0;
}

}  // namespace

int sds_parse_data_dump(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  if (data == nullptr || print == nullptr) {
    cli_msg("sds_parse_data_dump failed, data is null\n");
    return SDS_ERR;
  }
  sds_dump_header h;
  int r = sds_check_header(data, len, &h);
  if (r != 0) {
    cli_msg("sds_check_header failed(0x%x)\n", r);
    return r;
  }
  print(ctx, "ver 0x%x,data_cnt 0x%x,valid_macro_mask 0x%x\n", h.ver, h.data_cnt,
        h.valid_macro_mask);
  for (unsigned m = 0; m < 8; m++) print(ctx, "macro%u, valid_ds_mask=0x%x\n", m, h.valid_ds_mask[m]);
  // Every block lies within the module: the header checks summed them.
  size_t at = sizeof(h) + 4ull * h.data_cnt;
  for (uint32_t i = 0; i < h.data_cnt; i++) {
    sds_sub_header s;
    memcpy(&s, data + sizeof(h) + 4 * i, sizeof(s));
    // The search does not break, so the last matching entry would win; the table holds no
    // duplicate ids.
    const sds_data_cfg *cfg = nullptr;
    for (const sds_data_cfg &c : sds_data_cfgs) {
      if (c.data_id == s.data_id) cfg = &c;
    }
    // An unknown data_id ends the decoding of the remaining blocks, yet 0 is still returned
    // because the header itself was valid.
    if (cfg == nullptr) {
      cli_msg("not find data id %u cfg\n", s.data_id);
      cli_msg("dataid %u parse_cfg is null,stop parse\n", s.data_id);
      return 0;
    }
    // A block with the wrong version or length is reported and skipped without decoding.
    if (s.ver == cfg->ver && s.len == cfg->len) {
      print(ctx, "%s as follow:\n", cfg->name);
      cfg->parse_cfg({data + at, s.len, s.len / SDS_LANES}, ctx, print, h);
    } else {
      cli_msg("dataid %u subheader check fail sub ver 0x%x, len 0x%x\n", s.data_id, s.ver, s.len);
    }
    // at advances by every block's len, decoded or not, so later blocks stay aligned.
    at += s.len;
  }
  return 0;
}

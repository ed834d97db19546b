// SCSI log-page access: the pass-through sender, the CDBs, the mode-page
// finder, the parameter value reader, the supported-page list and the
// report driver.
#include "commands/pd/smart/scsi_log.h"

#include <stdio.h>
#include <string.h>

#include "base/bytes.h"
#include "base/diag.h"
#include "base/result.h"
#include "lib/lib_param.h"
#include "lib/lib_transport.h"
#include "vellumc/vellumc.h"


namespace {

// Each pass-through gets a sense buffer of this size on the stack.
constexpr uint8_t kSenseLen = 96;
// This length serves as the allocation length of the supported-pages request, as the size of its
// saved copy and as the length compared against the subpage answer.
constexpr uint16_t kSuppLen = 252;
// mode_sense returns this value when the page header is missing or has the wrong code.
constexpr int kBadResponse = 5;

// The bytes received are len minus the residual, so len 252 with residual 200 gives 52; a failed
// command or a residual above len gives 0.
int passthru_send(void *ctx, const uint8_t *cdb, uint8_t cdb_len, uint8_t *buf, uint16_t len, uint16_t *got) {
  const auto *t = static_cast<const scsi_log_target *>(ctx);
  uint8_t sense[kSenseLen] = {};
  scsi_cmd_param sp = {};
  sp.enc_id = t->enc_id;
  sp.slot_id = t->slot_id;
  sp.cdb_len = cdb_len;
  sp.sense_len = kSenseLen;
  int ret = memcpy_s(sp.cdb, sizeof(sp.cdb), cdb, cdb_len);
  if (ret != 0) return ret;
  sp.sense = sense;
  lib_param req = {};
  req.opcode = LIB_OPCODE_READ;
  req.subopcode = ADM_CMD_SCSI_PASSTHRU;
  req.card_id = t->card_id;
  req.data_len = len;
  req.param_len = LIB_SCSI_PARAM_LEN;
  // The parameter points at the stack record, which lives only for this call.
  req.param.ext = reinterpret_cast<uint8_t *>(&sp);
  req.dma = buf;
  ret = lib_send_adm_cmd(&req);
  *got = ret == 0 && lib_last_din_resid() <= len ? static_cast<uint16_t>(len - lib_last_din_resid()) : 0;
  return ret;
}

}  // namespace

// The returned device holds the target pointer, so the target must outlive every send through it.
struct scsi_log_dev scsi_log_passthru_dev(struct scsi_log_target *target) {
  return scsi_log_dev{passthru_send, target};
}

int scsi_log_send_cdb(const scsi_log_dev *dev, const uint8_t *cdb, uint8_t cdb_len, uint8_t *buf, uint16_t len,
                      uint16_t *got) {
  uint16_t n = 0;
  if (got != nullptr) *got = 0;
  if (dev == nullptr || dev->send == nullptr || cdb == nullptr || buf == nullptr) return RES_EINVAL;
  if (cdb_len > LIB_CDB_MAX) return RES_EINVAL;
  (void)memset_s(buf, len, 0, len);
  int ret = dev->send(dev->ctx, cdb, cdb_len, buf, len, &n);
  // Never more than was asked, whatever the sender says.
  if (got != nullptr) *got = ret == 0 && n <= len ? n : 0;
  return ret;
}

int scsi_log_sense(const scsi_log_dev *dev, uint8_t page, uint8_t subpage, uint8_t *buf, uint16_t len,
                   uint16_t *got) {
  // This is LOG SENSE: OR-ing 0x40 puts 01b in the page control bits (cumulative values), and the
  // allocation length is big-endian in bytes 7 and 8.
  const uint8_t cdb[10] = {0x4d, 0, static_cast<uint8_t>(page | 0x40), subpage, 0, 0, 0,
                           static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len), 0};
  uint16_t n = 0;
  int ret = scsi_log_send_cdb(dev, cdb, sizeof(cdb), buf, len, &n);
  if (got != nullptr) *got = n;
  // An answer without a whole page header is no page.
  if (ret == 0 && n < 4) return RES_FAIL;
  // Page 0 skips the page-code check; for any other page the low six bits of byte 0 must match.
  if (ret == 0 && page != 0 && (buf[0] & 0x3f) != page) {
    diag(0, "[warning] Bad Resp \n");
    return RES_FAIL;
  }
  return ret;
}

// The 10-byte form counts bytes 0-1 plus 2, and the 6-byte form counts byte 0 plus 1, capped at
// buf_len: a 6-byte header with byte 0 of 0x23 gives 36, or 24 when buf_len is 24.
int scsi_mode_resp_len(const uint8_t *resp, int buf_len, int form) {
  int n = form == 10 ? bytes_be16(resp) + 2 : resp[0] + 1;
  return n < buf_len ? n : buf_len;
}

// The page starts after the 8- or 4-byte header plus the block descriptors, so a 6-byte answer
// with 8 descriptor bytes puts it at 12; its two header bytes must lie inside both the buffer and
// the stated length.
int scsi_mode_page_offset(const uint8_t *resp, int buf_len, int form) {
  if (resp == nullptr || buf_len < (form == 10 ? 8 : 4)) return -1;
  int resp_len, bd_len, offset;
  if (form == 10) {
    resp_len = bytes_be16(resp) + 2;
    bd_len = bytes_be16(resp + 6);
    offset = bd_len + 8;
  } else {
    resp_len = resp[0] + 1;
    bd_len = resp[3];
    offset = bd_len + 4;
  }
  if (offset + 2 > buf_len) {
    diag(0, "scsi_mode_page_offset: raw_curr too small, offset=%d resp_len=%d bd_len=%d\n", offset, resp_len,
         bd_len);
    return -1;
  }
  if (offset + 2 > resp_len) {
    // Tiny lengths fail without a message.
    if (resp_len > 2)
      diag(0, "scsi_mode_page_offset: response length too short, resp_len=%d offset=%d bd_len=%d\n", resp_len,
           offset, bd_len);
    return -1;
  }
  return offset;
}

static int mode_sense(const scsi_log_dev *dev, uint8_t page, uint8_t pc, uint8_t *buf, bool ten, uint16_t *got) {
  uint16_t n = 0;
  // The page control value goes into bits 6 and 7 of byte 2, next to the page code.
  uint8_t b2 = static_cast<uint8_t>(page | pc << 6);
  const uint8_t cdb6[6] = {0x1a, 0, b2, 0, SCSI_LOG_MODE_LEN, 0};
  const uint8_t cdb10[10] = {0x5a, 0, b2, 0, 0, 0, 0, 0, SCSI_LOG_MODE_LEN, 0};
  int ret = ten ? scsi_log_send_cdb(dev, cdb10, sizeof(cdb10), buf, SCSI_LOG_MODE_LEN, &n)
                : scsi_log_send_cdb(dev, cdb6, sizeof(cdb6), buf, SCSI_LOG_MODE_LEN, &n);
  if (got != nullptr) *got = n;
  if (ret != 0) return ret;
  // The page header must lie inside what the drive returned.
  int off = scsi_mode_page_offset(buf, n, ten ? 10 : 6);
  if (off < 0 || (buf[off] & 0x3f) != page) return kBadResponse;
  return 0;
}

int scsi_mode_sense6(const scsi_log_dev *dev, uint8_t page, uint8_t pc, uint8_t *buf, uint16_t *got) {
  return mode_sense(dev, page, pc, buf, false, got);
}

int scsi_mode_sense10(const scsi_log_dev *dev, uint8_t page, uint8_t pc, uint8_t *buf, uint16_t *got) {
  return mode_sense(dev, page, pc, buf, true, got);
}

// Byte 3 gives the value length and the value is big-endian from byte 4, so length 2 with 0x01
// 0x2c gives 300; longer values keep their last eight bytes, and a zero or truncated length gives
// 0.
uint64_t scsi_log_param_value(const uint8_t *param, int available) {
  if (param == nullptr || available < 4) return 0;
  int n = param[3];
  if (n == 0 || available < n + 4) return 0;
  const uint8_t *v = param + 4;
  if (n > 8) {
    v += n - 8;
    n = 8;
  }
  uint64_t r = 0;
  for (int i = 0; i < n; ++i) r = r << 8 | v[i];
  return r;
}

// The page length in bytes 2-3 plus the 4-byte header is capped by the bytes received and by
// SCSI_LOG_RESP_LEN: a page length of 10 gives 14.
uint32_t scsi_log_page_avail(const uint8_t *page, uint32_t asked) {
  if (page == nullptr || asked < 4) return 0;
  uint32_t n = bytes_be16(page + 2) + 4u;
  if (n > asked) n = asked;
  return n > SCSI_LOG_RESP_LEN ? SCSI_LOG_RESP_LEN : n;
}

static void add_pair(scsi_log_state *st, uint8_t page, uint8_t subpage) {
  // Pairs beyond capacity are silently dropped.
  if (st->pair_count >= SCSI_LOG_SUPP_PAGES) return;
  st->pairs[st->pair_count][0] = page;
  st->pairs[st->pair_count][1] = subpage;
  ++st->pair_count;
}

bool scsi_log_page_listed(const scsi_log_state *st, uint8_t page, uint8_t subpage) {
  for (uint32_t i = 0; i < st->pair_count && i < SCSI_LOG_SUPP_PAGES; ++i) {
    if (st->pairs[i][0] == page && st->pairs[i][1] == subpage) return true;
  }
  return false;
}

// Page 0 is tried twice, and each code in it becomes a pair with subpage 0; for version 6 or 7,
// the subpage list of page 0 adds pairs too, so a page may be listed twice, which the lookup
// tolerates.
int scsi_log_get_supported_pages(const scsi_log_dev *dev, scsi_log_state *st, uint32_t version) {
  st->pair_count = 0;
  uint16_t got = 0;
  int ret = scsi_log_sense(dev, 0x00, 0x00, st->resp, kSuppLen, &got);
  if (ret != 0) {
    diag(0, "%s for supported pages failed\n", "Log Sense");
    ret = scsi_log_sense(dev, 0x00, 0x00, st->resp, kSuppLen, &got);
    if (ret != 0) {
      diag(0, "%s for supported pages failed (second attempt)\n", "Log Sense");
      return -1;
    }
  }
  // The first answer is copied because the subpage request reuses st->resp.
  uint8_t sup_lpgs[kSuppLen];
  if (memcpy_s(sup_lpgs, sizeof(sup_lpgs), st->resp, kSuppLen) != 0) {
    diag(0, "memcpy sup_lpgs failed\n");
    return -1;
  }
  // The page length counts codes; only those inside the answer are real.
  uint32_t avail = scsi_log_page_avail(sup_lpgs, got);
  uint32_t n = avail >= 4 ? avail - 4 : 0;
  for (uint32_t i = 0; i < n; ++i) add_pair(st, sup_lpgs[4 + i] & 0x3f, 0);
  if (version != 6 && version != 7) return static_cast<int>(st->pair_count);
  ret = scsi_log_sense(dev, 0x00, 0xff, st->resp, SCSI_LOG_RESP_LEN, &got);
  if (ret != 0) {
    diag(0, "%s for supported pages and subpages failed\n", "Log Sense");
    return static_cast<int>(st->pair_count);
  }
  // An answer equal to the plain list means the drive ignored the subpage, so only the plain pairs
  // are kept.
  if (memcmp(sup_lpgs, st->resp, kSuppLen) == 0) {
    diag(0, "%s ignored subpage field, bad\n", "Log Sense");
    return static_cast<int>(st->pair_count);
  }
  if ((st->resp[0] & 0x40) == 0 || st->resp[1] != 0xff) {
    diag(0, "%s supported subpages is bad SPF=%u SUBPG=%u\n", "Log Sense response", (st->resp[0] & 0x40) >> 6,
         st->resp[1]);
    return static_cast<int>(st->pair_count);
  }
  // Whole pairs inside the answer only: an odd or zero length adds nothing
  // that is not there.
  avail = scsi_log_page_avail(st->resp, got);
  uint32_t m = avail >= 4 ? avail - 4 : 0;
  // With m of 5 this takes pairs at 0 and 2 and drops the odd byte.
  for (uint32_t j = 0; j + 1 < m; j += 2) add_pair(st, st->resp[4 + j] & 0x3f, st->resp[5 + j]);
  return static_cast<int>(st->pair_count);
}

// It must run before the report: it sends an inquiry, then reads mode page 0x1c, then builds the
// page list. st->mode_sense_size chooses the mode form: 0 probes, 6 or 10 forces that form.
int scsi_log_prepare(const scsi_log_dev *dev, scsi_log_state *st) {
  if (dev == nullptr || st == nullptr) return RES_EINVAL;
  st->pair_count = 0;
  uint8_t inq[64];
  const uint8_t inq36[6] = {0x12, 0, 0, 0, 36, 0};
  uint16_t got = 0;
  int ret = scsi_log_send_cdb(dev, inq36, sizeof(inq36), inq, 36, &got);
  if (ret != 0) {
    diag(0, "Standard Inquiry (36 bytes) failed\n");
    diag(0, "Retrying with a 64 byte Standard Inquiry\n");
    const uint8_t inq64[6] = {0x12, 0, 0, 0, 64, 0};
    ret = scsi_log_send_cdb(dev, inq64, sizeof(inq64), inq, 64, &got);
    if (ret != 0) {
      diag(0, "Standard Inquiry (64 bytes) failed\n");
      return ret;
    }
  }
  // Device type and version only from bytes the drive sent.
  if (got < 3) return RES_FAIL;
  uint8_t pdt = inq[0] & 0x1f;
  st->is_disk = pdt == 0x00 || pdt == 0x14;
  st->is_tape = pdt == 0x01 || pdt == 0x08;
  st->scsi_version = inq[2] & 0x07;
  uint8_t s = st->mode_sense_size;
  uint8_t mode[SCSI_LOG_MODE_LEN];
  // A return of 2 from the 6-byte probe switches to the 10-byte form, and a probe that works fixes
  // an unset size at 6.
  if (s <= 6) {
    ret = scsi_mode_sense6(dev, 0x1c, 0, mode);
    if (ret == 2) {
      s = 10;
    } else if (ret != 0) {
      diag(0, ">> Terminate command early due to bad response to IEC mode page\n");
      return ret;
    } else if (s == 0) {
      s = 6;
    }
  }
  // The 10-byte form reads page control 0 and then 1; the 6-byte path has already read control 0
  // in its probe. Any other size skips both reads.
  if (s == 10) {
    ret = scsi_mode_sense10(dev, 0x1c, 0, mode);
    if (ret == 0) ret = scsi_mode_sense10(dev, 0x1c, 1, mode);
  } else if (s == 6) {
    ret = scsi_mode_sense6(dev, 0x1c, 1, mode);
  }
  if (ret != 0) {
    diag(0, ">> Terminate command early due to bad response to IEC mode page\n");
    return ret;
  }
  // The chosen form is kept, so a later prepare skips the probe.
  st->mode_sense_size = s;
  int count = scsi_log_get_supported_pages(dev, st, st->scsi_version);
  // An empty page list fails the prepare, as does a count above capacity.
  if (count < 1 || count > static_cast<int>(SCSI_LOG_SUPP_PAGES)) {
    diag(0, "get g_supp_lpg_and_spg_count fail, ret %d\n", count);
    return RES_FAIL;
  }
  return 0;
}

void scsi_log_print_report(const scsi_log_dev *dev, scsi_log_state *st) {
  if (dev == nullptr || st == nullptr || st->pair_count == 0) return;
  printf("=== START OF READ SMART DATA SECTION ===\n");
  for (const scsi_log_page_handler &h : scsi_log_page_handlers) {
    // Handlers run in table order, and one keyed 0xff/0xff runs whether or not its page is listed.
    if ((h.page == 0xff && h.subpage == 0xff) || scsi_log_page_listed(st, h.page, h.subpage)) h.decode(dev, st);
  }
}

/*
 * Decodes an ap.bin and imu.bin pair into the run's flash and ram text outputs.
 * log_parse_ap_imu_files derives the sibling and index paths, opens the outputs and unpacks both
 * index files into the run's temporary texts. It then runs parse_bin_stream on the IMU file and
 * then on the AP file. parse_bin_stream reads the 64-byte area table and sends each item area to
 * the output chosen by out_mask; when the table holds LOG_BIN_AREAS_MAX areas, it ends with the
 * operation log. The passes share state through log_run: print mode, index version, the last key
 * flash count and the list of pairs done.
 */
#include "decode/log_file.h"

#include <string.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cli/cli_fmt.h"
#include "cli/cli_msg.h"
#include "cli/cli_out.h"
#include "cli/cli_util.h"
#include "decode/log_common.h"
#include "decode/log_index.h"
#include "decode/log_run.h"
#include "vellumc/vellumc.h"

namespace {

const char TITLE_AP_FW[] = "************************AP FIRMWARE LOG**********************\n";
const char TITLE_AP_KEY[] = "************************AP KEY LOG***************************\n";
const char TITLE_AP_OPER[] = "************************AP OPER LOG**************************\n";
const char TITLE_IMU_RSV[] = "************************IMU RSV LOG**************************\n";
const char TITLE_IMU_NORMAL[] = "************************IMU NORMAL LOG***********************\n";

int write_title(FILE *out, const char *title) { return log_fprintf(out, "%s", title); }

// The key-copy lines of AP key log areas 1 and 2.
int write_key_copy(log_run *run, const mgmt *hdr, FILE *out) {
  // Only a valid count gets the A/B line (an odd count gives B) and the New/Old verdict against
  // the previous valid key area; UINT64_MAX in log_last_flash_cnt means there is none yet.
  // Example: area 1 with count 7 prints B, then area 2 with count 6 prints [Old], since 7 > 6.
  int r = log_fprintf(out, "mgmt->flash_cnt[%u], mgmt->flash_cnt_valid[%#x]\n", hdr->flash_cnt,
                      hdr->flash_cnt_valid);
  if (r != 0 || hdr->flash_cnt_valid != LOG_KEY_CNT_VALID) return r;
  r = log_fprintf(out, "%s", (hdr->flash_cnt & 1) != 0 ? "AP KEY LOG B, " : "AP KEY LOG A, ");
  if (r == 0 && run->log_last_flash_cnt != UINT64_MAX) {
    r = log_fprintf(out, "%s", run->log_last_flash_cnt <= hdr->flash_cnt ? "this is [New] area\n"
                                                                         : "this is [Old] area\n");
  }
  // Reached only with a valid count and a written count line, so the next key area compares
  // against this one.
  run->log_last_flash_cnt = hdr->flash_cnt;
  return r;
}

// The operation log: blocks of a 32-byte header and 2047 items, printed
// together in sequence order.
void parse_oper_log(log_run *run, FILE *in, const log_bin_header *h, const char *index_text) {
  // Whole 64 KiB blocks only: a length of 200000 gives 3 blocks, and the tail is ignored.
  uint32_t blocks = h->length[LOG_OPER_AREA] / LOG_OPER_BLOCK_SIZE;
  if (blocks == 0) return;
  uint64_t start = h->offset[LOG_OPER_AREA];
  if (fseeko(in, static_cast<off_t>(start), SEEK_SET) != 0) {
    diag(1, "log file fseek failed, offset(%u)\n", h->offset[LOG_OPER_AREA]);
    return;
  }
  FILE *out = run->log_out_files[LOG_OUT_FLASH].fp;
  write_title(out, TITLE_AP_OPER);
  // No more memory than the file can fill: the block count is its word.
  uint64_t size = file_stream_size(in);
  // Example: 3 blocks allow 6141 items, but a file of 100000 bytes holds at most 3125, so capacity
  // is 3125.
  uint64_t capacity = std::min<uint64_t>(static_cast<uint64_t>(blocks) * LOG_OPER_BLOCK_ITEMS,
                                         size / LOG_ITEM_SIZE);
  // A capacity of 0 still allocates one item; the reader is then given 0 as its limit.
  std::unique_ptr<log_item[]> items(new (std::nothrow) log_item[capacity > 0 ? capacity : 1]);
  if (items == nullptr) {
    diag(0, "malloc log_items failed");
    return;
  }
  uint32_t count = 0;
  // count is passed by address and carried across blocks, so each block's items follow the
  // previous ones, up to capacity.
  for (uint32_t c = 0; c < blocks; c++) {
    uint64_t block = start + static_cast<uint64_t>(c) * LOG_OPER_BLOCK_SIZE;
    flash_log_header fh;
    int r = fseeko(in, static_cast<off_t>(block), SEEK_SET) != 0 ? CLI_ERR_OS
            : fread(&fh, sizeof(fh), 1, in) != 1                 ? CLI_ERR_LOG_FILE
                                                                 : 0;
    // A failed read ends the operation log without printing the items already gathered.
    if (r != 0) {
      diag(1, "log file read flash_log_header failed, ret(%d),idx(%d)\n", r, static_cast<int>(c));
      return;
    }
    if (fh.magic == 0 || fh.magic == UINT32_MAX) continue;  // erased block
    if (fh.magic != LOG_MGMT_MAGIC) {
      diag(1, "[warning] oper log magic(%#x) should be (%#x), idx(%d)\n", fh.magic, LOG_MGMT_MAGIC,
           static_cast<int>(c));
      continue;
    }
    // The block's items with one read.
    r = log_read_items(run, in, block + sizeof(fh), LOG_OPER_BLOCK_ITEMS, items.get(), &count,
                       static_cast<uint32_t>(capacity));
    if (r != 0) {
      diag(0, "count log_item error, ret(%d).\n", r);
      return;
    }
  }
  // The items of all blocks are printed in one call, in oper mode.
  run->log_print_mode = LOG_MODE_OPER;
  log_print_items(run, 0, items.get(), count, index_text, out);
}

}  // namespace

// Sets the run's index version before the magic check. A bad magic writes an error line and
// returns CLI_ERR_LOG_FILE, which the caller treats as a skipped area. Only the item range's
// result is returned; the version line's result is not checked.
int log_parse_imu_part(struct log_run *run, const struct log_area_ctx *ctx, FILE *out, int part,
                       uint64_t offset, uint64_t length) {
  if (write_title(out, part == 0 ? TITLE_IMU_RSV : TITLE_IMU_NORMAL) != 0) return CLI_ERR_OS;
  run->g_index_ver = ctx->index_ver;
  if (ctx->hdr.magic != LOG_MGMT_MAGIC) {
    log_fprintf(out, "[error] magic(%#x) is invalid\n", ctx->hdr.magic);
    return CLI_ERR_LOG_FILE;
  }
  log_print_version_compare(log_version_value(ctx->hdr.mgmt_ver), run->g_index_ver, out);
  log_fprintf(out, "\n");
  return log_print_item_range(run, ctx, offset, length, out);
}

namespace {

// One file of a pair, opened by the caller (in is NULL when it could not
// be).
void parse_bin_stream(log_run *run, const char *bin_path, FILE *in, const char *index_path,
                      const char *index_text) {
  cli_msg("parse %s start.\n", fmt_shown_path(bin_path).s);
  log_index_header ih;
  // The index header is checked before the stream; on failure the file is skipped with only the
  // reader's message.
  if (log_read_index_header(run, index_path, &ih) != 0) return;
  if (in == nullptr) {
    cli_msg("[warning] log file(%s) open failed\n", fmt_shown_path(bin_path).s);
    return;
  }
  log_bin_header h;
  if (fread(&h, sizeof(h), 1, in) != 1) {
    diag(0, "log file(%s) read header failed\n", bin_path);
    return;
  }
  // With no areas, not even the operation log is printed.
  if (h.area_num == 0) return;
  uint32_t area_num = h.area_num;
  if (area_num > LOG_BIN_AREAS_MAX) {
    diag(1, "[warning] error area_num(%u)\n", area_num);
    area_num = LOG_BIN_AREAS_MAX;
  }
  // The caller passes the run's IMU temp text as index_text for the IMU file, so this comparison
  // tells the two passes apart.
  bool imu = strcmp(index_text, run->imu_index_tmp_path) == 0;
  uint64_t index_ver = log_index_version(&ih);
  unsigned slot_areas[LOG_OUT_NUM] = {0, 0};
  // Areas past 4 hold no items; an area_num of 3 loops over areas 0 to 2 only.
  for (uint32_t i = 0; i < area_num && i < LOG_BIN_ITEM_AREAS; i++) {
    run->log_print_mode = LOG_MODE_NORMAL;
    log_area_ctx ctx = {in, index_text, index_ver, {}};
    uint64_t items_at = h.offset[i];
    // A header that would lie before the file's start cannot be read.
    int r = items_at < LOG_ITEMS_AFTER_MGMT
                ? CLI_ERR_LOG_FILE
                : log_read_area_header(in, items_at - LOG_ITEMS_AFTER_MGMT, &ctx.hdr);
    // An unreadable area header skips only this area; any other failure ends the file.
    if (r == CLI_ERR_LOG_FILE) continue;
    if (r != 0) return;
    // Setting bit i of out_mask sends area i to ram; out_mask 0x3 puts areas 0 and 1 there.
    unsigned slot = util_test_bit(h.out_mask, i) != 0 ? LOG_OUT_RAM : LOG_OUT_FLASH;
    FILE *out = run->log_out_files[slot].fp;
    if (imu) {
      // Checked first because total_num - rsv_num below is unsigned and would wrap.
      if (ctx.hdr.rsv_num > ctx.hdr.total_num) {
        diag(0, "rsv num(%u) > total item num(%u)\n", ctx.hdr.rsv_num, ctx.hdr.total_num);
        continue;
      }
      // In 64 bits: item counts times 32 must not wrap into a short length.
      uint64_t rsv_len = static_cast<uint64_t>(ctx.hdr.rsv_num) * LOG_ITEM_SIZE;
      uint64_t normal_len =
          static_cast<uint64_t>(ctx.hdr.total_num - ctx.hdr.rsv_num) * LOG_ITEM_SIZE;
      // Reserved items come first and normal ones follow: rsv_num 10 and total_num 50 give 320
      // bytes at items_at, then 1280 bytes at items_at + 320.
      r = log_parse_imu_part(run, &ctx, out, 0, items_at, rsv_len);
      if (r == 0) r = log_parse_imu_part(run, &ctx, out, 1, items_at + rsv_len, normal_len);
      if (r != 0 && r != CLI_ERR_LOG_FILE) return;  // ends the file: no operation log
      continue;
    }
    slot_areas[slot]++;
    // Titles follow the order of areas within each output. With out_mask 0 and every header
    // readable, area 0 gets the firmware title, areas 1 and 2 the key title, and areas 3 and 4 a
    // blank line.
    const char *title = slot_areas[slot] == 1 ? TITLE_AP_FW
                        : slot_areas[slot] <= 3 ? TITLE_AP_KEY
                                                : " \n";
    r = write_title(out, title);
    // Area 4 is printed in key mode but without key-copy lines; the mode was reset to normal at
    // the top of the loop.
    if (i == 4) run->log_print_mode = LOG_MODE_KEY;
    if (r == 0 && (i == 1 || i == 2)) {
      run->log_print_mode = LOG_MODE_KEY;
      r = write_key_copy(run, &ctx.hdr, out);
    }
    if (r != 0 && r != CLI_ERR_LOG_FILE) return;  // ends the file: no operation log
    run->g_index_ver = index_ver;
    // A bad magic writes an error line and moves on to the next area.
    if (ctx.hdr.magic != LOG_MGMT_MAGIC) {
      log_fprintf(out, "[error] magic(%#x) is invalid\n", ctx.hdr.magic);
      continue;
    }
    r = log_print_version_compare(log_version_value(ctx.hdr.mgmt_ver), run->g_index_ver, out);
    if (r == 0) r = log_fprintf(out, "\n");
    if (r == 0) r = log_print_item_range(run, &ctx, items_at, h.length[i], out);
    if (r != 0 && r != CLI_ERR_LOG_FILE) return;  // ends the file: no operation log
  }
  // Only a table of LOG_BIN_AREAS_MAX areas, counted after the cap, gets the operation log; any
  // earlier return skips it.
  if (area_num == LOG_BIN_AREAS_MAX) parse_oper_log(run, in, &h, index_text);
}

}  // namespace

int log_parse_ap_imu_files(struct log_run *run, const char *path, const char *prefix, const char *out_path) {
  if (run == nullptr || path == nullptr || out_path == nullptr) return CLI_ERR_NULL_INPUT;
  const char *name = file_name_part(path);
  bool imu = strstr(name, "imu.bin") != nullptr;
  if (!imu && strstr(name, "ap.bin") == nullptr) return CLI_ERR_OPEN;
  const char *own_name = imu ? "imu.bin" : "ap.bin";
  // The pair key is the path up to the first own name in the file name: /d/node1_ap.bin and
  // /d/node1_imu.bin both give /d/node1_.
  std::string pair(path, static_cast<size_t>(strstr(name, own_name) - path));
  // The named file is read through the descriptor checked here. Something
  // other than a regular file fails it (a missing one is warned about as
  // the pair is decoded).
  int fd = log_run_open_input(run, path);
  // Checked before the duplicate test, so such a path fails even when its pair is done.
  if (fd == LOG_INPUT_NOT_REGULAR) {
    diag(0, "log file(%s) is not a regular file\n", path);
    return CLI_ERR_OPEN;
  }
  log_file_ptr named(log_fdopen_input(fd));
  if (std::find(run->pairs_done.begin(), run->pairs_done.end(), pair) != run->pairs_done.end()) {
    return 0;  // the pair was decoded when its other file was met
  }
  // Recorded before decoding, so a pair whose setup fails below is not retried in this run.
  run->pairs_done.push_back(pair);
  char own_index[FILE_OUT_NAME_SIZE];
  char other_bin[FILE_OUT_NAME_SIZE];
  char other_index[FILE_OUT_NAME_SIZE];
  // Example: /d/node1_ap.bin gives /d/node1_ap_index.gz, /d/node1_imu.bin and
  // /d/node1_imu_index.gz.
  int r = util_replace_str(path, own_index, sizeof(own_index), own_name,
                           imu ? "imu_index.gz" : "ap_index.gz");
  if (r == 0) {
    r = util_replace_str(path, other_bin, sizeof(other_bin), own_name, imu ? "ap.bin" : "imu.bin");
  }
  if (r == 0) {
    r = util_replace_str(path, other_index, sizeof(other_index), own_name,
                         imu ? "ap_index.gz" : "imu_index.gz");
  }
  if (r != 0) return r;
  // The outputs are opened before the index files are unpacked, so an index failure has to discard
  // them.
  r = log_run_open_outputs(run, "", prefix != nullptr ? prefix : "", out_path, run->log_out_files, LOG_OUT_NUM);
  if (r != 0) return r;
  r = log_prepare_index_files(run, own_index);
  if (r != 0) {
    // Nothing was decoded: the earlier texts stay as they were.
    file_discard_all(run->log_out_files, LOG_OUT_NUM);
    log_remove_index_files(run);
    return r;
  }
  log_file_ptr other(log_fdopen_input(log_run_open_input(run, other_bin)));
  // The IMU file is decoded first and the AP file second, whichever of the two was named.
  parse_bin_stream(run, imu ? path : other_bin, imu ? named.get() : other.get(),
                   imu ? own_index : other_index, run->imu_index_tmp_path);
  parse_bin_stream(run, imu ? other_bin : path, imu ? other.get() : named.get(),
                   imu ? other_index : own_index, run->ap_index_tmp_path);
  // The listing and counts come before the close, and only the close's result is returned; decode
  // failures inside parse_bin_stream do not reach the caller.
  file_list_outputs(run->log_out_files, LOG_OUT_NUM);
  cli_msg(" success log num | %u\n", run->log_success_num);
  cli_msg("no parse log num | %u\n", run->log_no_parse_num);
  cli_msg("   total log num | %u\n", run->log_total_num);
  // A close that lost text is a failed decode.
  int c = log_run_close_outputs(run, run->log_out_files, LOG_OUT_NUM);
  log_remove_index_files(run);
  return c;
}

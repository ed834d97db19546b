/*
 * Decodes a NAND log file: a header, then log_cnt copies of equal size, each a row of areas
 * described by the header. For each copy, or for one, the descriptors are walked once per type in
 * TYPE_ORDER, and each area's offset is the copy start plus the sizes of the descriptors before
 * it. AP and IMU areas are printed into the copy's one nandlog output through the index texts
 * prepared for the file. Dump and last-word areas are copied into unnamed temporary files and
 * handed to their readers. The index texts are removed after the whole file, and any output
 * failure counted meanwhile becomes the file's result.
 */
#include "decode/nandlog.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <new>

#include "base/host.h"
#include "base/result.h"
#include "cli/cli_file.h"
#include "cli/cli_fmt.h"
#include "cli/cli_msg.h"
#include "cli/cli_out.h"
#include "cli/cli_util.h"
#include "decode/dump_file.h"
#include "decode/lastword.h"
#include "decode/log_common.h"
#include "decode/log_file.h"
#include "decode/log_index.h"
#include "decode/log_item.h"
#include "decode/log_run.h"
#include "vellumc/vellumc.h"

namespace {

const char TITLE_AP_FW[] = "************************AP FIRMWARE LOG**********************\n";
const char TITLE_AP_KEY[] = "************************AP KEY LOG***************************\n";
// A copy number of 10000 or more needs five characters plus the NUL, so its sprintf_s gives a
// negative result and the file ends with CLI_ERR_OS.
constexpr size_t PREFIX_SIZE = 5;        // a copy number of up to 4 digits
constexpr size_t AREA_PREFIX_SIZE = 16;  // copy number, "_", area ordinal
// The order in which the areas of a copy are decoded.
const uint8_t TYPE_ORDER[] = {NAND_AREA_IMU, NAND_AREA_AP_FW, NAND_AREA_AP_KEY, NAND_AREA_DUMP,
                              NAND_AREA_LASTWORD};

// One per file: the header and stream checked in nandlog_parse_file are shared read-only by every
// copy; only prefix is rewritten, before each copy.
struct nandlog_file_ctx {
  log_run *run;
  nandlog_header hdr;
  const char *path;
  FILE *in;  // the file, checked once and read only through this stream
  const char *out_path;
  char prefix[PREFIX_SIZE];
  uint64_t copy_size;
  uint64_t file_size;
};

// The items of an area start this far after its header; an area smaller
// than that holds none.
uint64_t item_bytes(const nandlog_area &area) {
  // An area of exactly LOG_ITEMS_AFTER_MGMT bytes gives 0, and so does a smaller one, with no wrap
  // below zero.
  return area.size > LOG_ITEMS_AFTER_MGMT ? area.size - LOG_ITEMS_AFTER_MGMT : 0;
}

// title 1 prints the firmware title and any other value the key title. The title is written even
// when the header cannot be read, and g_index_ver is set only after the header is read.
void parse_ap_area(log_run *run, FILE *in, uint64_t index_ver, int title, const nandlog_area &area) {
  FILE *out = run->nandlog_out_files[0].fp;
  if (log_fprintf(out, "%s", title == 1 ? TITLE_AP_FW : TITLE_AP_KEY) != 0) return;
  log_area_ctx ctx = {in, run->ap_index_tmp_path, index_ver, {}};
  if (log_read_area_header(in, area.offset, &ctx.hdr) != 0) return;
  run->g_index_ver = index_ver;
  if (ctx.hdr.magic != LOG_MGMT_MAGIC) {
    log_fprintf(out, "[error] magic(%#x) is invalid\n", ctx.hdr.magic);
    return;
  }
  if (log_print_version_compare(log_version_value(ctx.hdr.mgmt_ver), run->g_index_ver, out) != 0 ||
      log_fprintf(out, "\n") != 0) {
    return;
  }
  uint64_t bytes = item_bytes(area);
  // An area without room for one whole item ends after the title and version lines.
  if (bytes < LOG_ITEM_SIZE) return;
  log_print_item_range(run, &ctx, area.offset + LOG_ITEMS_AFTER_MGMT, bytes, out);
}

void parse_imu_area(log_run *run, FILE *in, uint64_t index_ver, const nandlog_area &area) {
  log_area_ctx ctx = {in, run->imu_index_tmp_path, index_ver, {}};
  if (log_read_area_header(in, area.offset, &ctx.hdr) != 0) return;
  // Checked first because total_num - rsv_num below is taken in unsigned arithmetic.
  if (ctx.hdr.rsv_num > ctx.hdr.total_num) {
    diag(0, "rsv num(%u) > total item num(%u)\n", ctx.hdr.rsv_num, ctx.hdr.total_num);
    return;
  }
  // The counts are the file's word: in 64 bits, and no part reaches past
  // the area into the next one.
  uint64_t room = item_bytes(area);
  uint64_t rsv_len = static_cast<uint64_t>(ctx.hdr.rsv_num) * LOG_ITEM_SIZE;
  uint64_t normal_len = static_cast<uint64_t>(ctx.hdr.total_num - ctx.hdr.rsv_num) * LOG_ITEM_SIZE;
  // Reserved items are clipped first, then normal items get what is left. Example: room for 10
  // items, rsv_num 4, total_num 20 gives 4 reserved and 6 normal.
  if (rsv_len > room) rsv_len = room;
  if (normal_len > room - rsv_len) normal_len = room - rsv_len;
  uint64_t items_at = area.offset + LOG_ITEMS_AFTER_MGMT;
  FILE *out = run->nandlog_out_files[0].fp;
  // Part 0 is the reserved part and part 1 the normal one; the normal part is read only when the
  // reserved one succeeds.
  if (log_parse_imu_part(run, &ctx, out, 0, items_at, rsv_len) == 0) {
    log_parse_imu_part(run, &ctx, out, 1, items_at + rsv_len, normal_len);
  }
}

// len bytes at offset of the input stream in as the whole file open on
// dst_fd.
int copy_range(FILE *in, int dst_fd, uint64_t offset, uint32_t len) {
  // offset is later cast to off_t, so values above INT64_MAX are refused here.
  if (in == nullptr || dst_fd < 0 || len == 0 || len > NANDLOG_COPY_RANGE_MAX || offset > INT64_MAX) {
    return CLI_ERR_OS;
  }
  // The whole range is held in memory at once; len is bounded by NANDLOG_COPY_RANGE_MAX.
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[len]);
  if (data == nullptr || fseeko(in, static_cast<off_t>(offset), SEEK_SET) != 0 ||
      fread(data.get(), 1, len, in) != len) {
    return CLI_ERR_OS;
  }
  return file_write_fd(dst_fd, data.get(), len);
}

// An embedded image copied into a temporary file and handed to its reader.
void parse_image_area(const nandlog_file_ctx *fctx, const nandlog_area &area, int type,
                      const char *prefix) {
  char tmp_dir[LOG_TMP_PATH_SIZE];
  if (host_path(tmp_dir, sizeof(tmp_dir), "/var/tmp") != 0 || file_mkdir_p(tmp_dir) != 0) {
    diag(0, "mkdir /var/tmp failed\n");
    return;
  }
  char tmp[LOG_TMP_PATH_SIZE];
  // Read through the descriptor only: a killed run leaves nothing behind.
  int fd = file_make_unnamed_temp(type == NAND_AREA_DUMP ? "/var/tmp/dumpbin_XXXXXX"
                                                         : "/var/tmp/lastword_XXXXXX",
                                  tmp, sizeof(tmp));
  if (fd < 0) {
    diag(0, "mkstemp failed\n");
    return;
  }
  // Closes the descriptor when this function returns, after the reader has finished with it.
  fd_closer keep{fd};
  // Areas of 4 GiB or more are refused before the size is narrowed to 32 bits.
  int r = area.size > UINT32_MAX
              ? CLI_ERR_OS
              : copy_range(fctx->in, fd, area.offset, static_cast<uint32_t>(area.size));
  if (r == 0) {
    r = type == NAND_AREA_DUMP ? dump_parse_fd(fctx->run, fd, tmp, prefix, fctx->out_path)
                               : lastword_parse_fd(fctx->run, fd, tmp, prefix, fctx->out_path);
    if (r != 0) diag(0, "parse nand area type(%d) failed, ret(%d)\n", type, r);
  }
}

// versions holds two 16-byte blocks: the AP index header first, then the IMU one at offset 16.
void parse_copy(const nandlog_file_ctx *fctx, uint64_t copy, const uint8_t versions[32]) {
  log_run *run = fctx->run;
  int r = log_run_open_outputs(run, "", fctx->prefix, fctx->out_path, run->nandlog_out_files, 1);
  if (r != 0) return;
  // Reset for each copy, because the AP key area switches the mode to LOG_MODE_KEY, and the next
  // copy's IMU and firmware areas must print in normal mode.
  run->log_print_mode = LOG_MODE_NORMAL;
  log_index_header ap_ver;
  log_index_header imu_ver;
  memcpy_s(&ap_ver, sizeof(ap_ver), versions, sizeof(ap_ver));
  memcpy_s(&imu_ver, sizeof(imu_ver), versions + 16, sizeof(imu_ver));
  uint64_t copy_start = NANDLOG_HEADER_SIZE + copy * fctx->copy_size;
  const nandlog_header &h = fctx->hdr;
  // Each type is a full pass over the descriptors, so areas are decoded in type order, not file
  // order; at restarts from the copy's start on every pass.
  for (uint8_t type : TYPE_ORDER) {
    unsigned seen = 0;  // areas of this type so far in the copy
    uint64_t at = copy_start;
    for (unsigned i = 0; i < h.desc_valid_num; i++) {
      nandlog_area area = {at, h.desc[i].size};
      at += h.desc[i].size;
      // Only the low 8 bits of area_type name the type.
      if ((h.desc[i].area_type & 0xFF) != type) continue;
      seen++;
      switch (type) {
        case NAND_AREA_AP_FW:
          parse_ap_area(run, fctx->in, log_index_version(&ap_ver), 1, area);
          break;
        case NAND_AREA_AP_KEY:
          run->log_print_mode = LOG_MODE_KEY;
          parse_ap_area(run, fctx->in, log_index_version(&ap_ver), 2, area);
          break;
        case NAND_AREA_IMU:
          parse_imu_area(run, fctx->in, log_index_version(&imu_ver), area);
          break;
        default: {
          // A second image of the same kind in one copy gets names of its
          // own instead of overwriting the first one's outputs.
          char prefix[AREA_PREFIX_SIZE];
          // Example: copy prefix "3" and a second dump area (seen 2) gives "3_1"; the first keeps
          // "3".
          int n = seen == 1 ? sprintf_s(prefix, sizeof(prefix), "%s", fctx->prefix)
                            : sprintf_s(prefix, sizeof(prefix), "%s_%u", fctx->prefix, seen - 1);
          if (n < 0) break;
          parse_image_area(fctx, area, type, prefix);
          break;
        }
      }
    }
  }
  // Descriptors with an unknown type are reported after decoding, once per descriptor in every
  // copy.
  for (unsigned i = 0; i < h.desc_valid_num; i++) {
    unsigned type = h.desc[i].area_type & 0xFF;
    if (type > NAND_AREA_LASTWORD) cli_msg("unsurpported nand log type(%d)\n", static_cast<int>(type));
  }
  file_list_outputs(run->nandlog_out_files, 1);
  log_run_close_outputs(run, run->nandlog_out_files, 1);
}

}  // namespace

// At most NANDLOG_DESC_MAX descriptors are summed, whatever desc_valid_num says; the sum is kept
// in 64 bits.
uint64_t nandlog_copy_size(const struct nandlog_header *hdr) {
  uint64_t sum = 0;
  for (unsigned i = 0; i < hdr->desc_valid_num && i < NANDLOG_DESC_MAX; i++) sum += hdr->desc[i].size;
  return sum;
}

int log_copy_range_fd(const char *src, int dst_fd, uint64_t offset, uint32_t len) {
  if (src == nullptr || dst_fd < 0 || len == 0 || len > NANDLOG_COPY_RANGE_MAX) return CLI_ERR_OS;
  // copy_range refuses a null stream, so a failed open ends as CLI_ERR_OS.
  log_file_ptr in(log_fopen_input(src));
  return copy_range(in.get(), dst_fd, offset, len);
}

int log_copy_file_range(const char *src, const char *dst, uint64_t offset, uint32_t len) {
  if (dst == nullptr) return CLI_ERR_OS;
  FILE *fp = nullptr;
  if (file_create_stream(dst, &fp) != 0) return CLI_ERR_OPEN;
  int r = log_copy_range_fd(src, fileno(fp), offset, len);
  // A failed close turns a success into CLI_ERR_OS; an earlier failure code is kept.
  if (fclose(fp) != 0 && r == 0) r = CLI_ERR_OS;
  return r;
}

int nandlog_parse_file(struct log_run *run, const char *path, const char *out_path, uint64_t id) {
  if (run == nullptr || path == nullptr || out_path == nullptr) return CLI_ERR_OS;
  // From here on the file is read only through this checked stream.
  int fd = log_run_open_input(run, path);
  if (fd == -1) return CLI_ERR_OS;  // no size to take
  log_file_ptr in(log_fdopen_input(fd));
  if (in == nullptr) return CLI_ERR_OPEN;
  nandlog_file_ctx fctx{};
  fctx.run = run;
  fctx.path = path;
  fctx.in = in.get();
  fctx.out_path = out_path;
  fctx.file_size = file_stream_size(in.get());
  // An empty file only gets a warning and counts as success.
  if (fctx.file_size == 0) {
    cli_msg("[warning] file(%s) size(%llu).\n", fmt_shown_path(path).s,
            static_cast<unsigned long long>(fctx.file_size));
    return 0;
  }
  if (fread(&fctx.hdr, sizeof(fctx.hdr), 1, in.get()) != 1) return CLI_ERR_LOG_FILE;
  if (fctx.hdr.magic != NANDLOG_MAGIC) {
    diag(1, "[error] nand log magic(%#x) should be (%#x)\n", fctx.hdr.magic, NANDLOG_MAGIC);
    return CLI_ERR_LOG_FILE;
  }
  if (fctx.hdr.desc_valid_num > NANDLOG_DESC_MAX) {
    diag(1, "[error] nand log desc_valid_num(%u) should <= (%d)\n", fctx.hdr.desc_valid_num,
         NANDLOG_DESC_MAX);
    return CLI_ERR_LOG_FILE;
  }
  fctx.copy_size = nandlog_copy_size(&fctx.hdr);
  // Example: log_cnt 3 and copies of 1000 bytes require a file of exactly NANDLOG_HEADER_SIZE +
  // 3000 bytes; the product is taken in 64 bits.
  if (fctx.file_size != NANDLOG_HEADER_SIZE + fctx.hdr.log_cnt * fctx.copy_size) {
    diag(1, "[error] nand log size(%llu) error, log_cnt(%u), desc_valid_num(%u)\n",
         static_cast<unsigned long long>(fctx.file_size), fctx.hdr.log_cnt,
         fctx.hdr.desc_valid_num);
    return CLI_ERR_LOG_FILE;
  }
  uint8_t versions[32] = {0};
  // The results of the single areas are not collected, but an output that
  // could not be made or written fails the file.
  const unsigned output_failures = run->output_failures;
  // Prepares the run's temporary index texts for this file and fills versions with the AP and IMU
  // index headers.
  int r = nandlog_prepare_index_files(run, path, versions);
  // A zero copy size would make the division below undefined.
  if (r == 0 && fctx.copy_size == 0) r = CLI_ERR_LOG_FILE;
  if (r == 0) {
    // The file was checked to hold exactly log_cnt copies.
    uint64_t copies = (fctx.file_size - NANDLOG_HEADER_SIZE) / fctx.copy_size;
    if (id == NANDLOG_ALL_COPIES) {
      // Only a failed prefix print stops the loop, because parse_copy returns no result.
      for (uint64_t k = 0; k < copies && r == 0; k++) {
        if (sprintf_s(fctx.prefix, sizeof(fctx.prefix), "%llu", static_cast<unsigned long long>(k)) < 0) {
          r = CLI_ERR_OS;
          break;
        }
        log_print_rule();
        parse_copy(&fctx, k, versions);
      }
    } else if (sprintf_s(fctx.prefix, sizeof(fctx.prefix), "%llu", static_cast<unsigned long long>(id)) < 0) {
      r = CLI_ERR_OS;
    } else if (copies > 0) {
      parse_copy(&fctx, 0, versions);
    }
  }
  // Runs on every path after the header checks, including a failed preparation.
  log_remove_index_files(run);
  // The file reports the latest failure code, even when that failure came from an earlier copy
  // than the last.
  if (r == 0 && run->output_failures != output_failures) r = run->output_failure;
  return r;
}

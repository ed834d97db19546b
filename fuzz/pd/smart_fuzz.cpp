// Fuzz target of the SMART decoders. The first byte chooses the road: a
// SMART reply page (SAS, SATA with its attribute database, NVMe, any type)
// through the text function, or a SAS drive whose every SCSI answer comes
// from the input: each answer is a status byte, a 16-bit length and that
// many bytes (the rest of the buffer keeps what the drive did not send).
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "cli/cli_types.h"
#include "commands/pd/pd_cmds.h"
#include "commands/pd/smart/scsi_log.h"
#include "commands/pd/smart/smart_info.h"

namespace {

struct answers {
  const uint8_t *p;
  size_t left;
};

int answer(void *ctx, const uint8_t *, uint8_t, uint8_t *buf, uint16_t len, uint16_t *got) {
  auto *a = static_cast<answers *>(ctx);
  if (a->left < 3) return 2;
  uint8_t status = a->p[0];
  size_t n = static_cast<size_t>(a->p[1] | a->p[2] << 8);
  a->p += 3;
  a->left -= 3;
  if (n > a->left) n = a->left;
  size_t copy = n < len ? n : len;
  memset(buf, 0xa5, len);
  memcpy(buf, a->p, copy);
  a->p += n;
  a->left -= n;
  *got = static_cast<uint16_t>(copy);
  // A status above 3 is a success, so that most answers are read.
  return status < 4 ? status : 0;
}

scsi_log_state g_state;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // Nothing of the reports' console text is wanted.
  if (freopen("/dev/null", "w", stdout) == nullptr) return 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  uint8_t road = data[0];
  ++data;
  --size;
  if ((road & 1) == 0) {
    // A reply page: the controller always fills the whole 4096 bytes.
    static uint8_t page[4096];
    memset(page, 0xa5, sizeof(page));
    memcpy(page, data, size < sizeof(page) ? size : sizeof(page));
    auto *info = reinterpret_cast<smart_info *>(page);
    // The SAS full form would go to the drive; here it stays the summary.
    if (info->drive_type == SMART_DRIVE_SAS) info->validity = 0;
    cli_minor_node node = {};
    node.data = page;
    (void)pd_show_smart_print(&node);
    node.data = nullptr;
    if (info->drive_type == SMART_DRIVE_SATA) smart_print_ata_attributes(info);
    return 0;
  }
  // The mode-sense form the run has learnt stays within 0, 6 and 10.
  g_state = {};
  g_state.mode_sense_size = (road >> 1) % 3 == 0 ? 0 : ((road >> 1) % 3 == 1 ? 6 : 10);
  answers a{data, size};
  scsi_log_dev dev{answer, &a};
  if (scsi_log_prepare(&dev, &g_state) == 0) scsi_log_print_report(&dev, &g_state);
  // The decoders alone, on a disk listing every page.
  g_state.is_disk = (road & 2) == 0;
  g_state.is_tape = (road & 4) != 0;
  g_state.pair_count = 0;
  for (const scsi_log_page_handler &h : scsi_log_page_handlers) {
    g_state.pairs[g_state.pair_count][0] = h.page;
    g_state.pairs[g_state.pair_count][1] = h.subpage;
    ++g_state.pair_count;
  }
  for (const scsi_log_page_handler &h : scsi_log_page_handlers) h.decode(&dev, &g_state);
  return 0;
}

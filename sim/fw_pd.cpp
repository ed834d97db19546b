// Physical-drive commands of the firmware model.
#include <json-c/json.h>

#include "sim/fw_util.h"

namespace {

constexpr size_t kPdItem = 112;
constexpr size_t kPdItemsOff = 64;

// One 112-byte drive list entry, from a drive's object or its text read
// flat.
template <class Drive>
void pd_item(Drive d, uint8_t *e, size_t n) {
  fw_put16(e, n, 0x00, fw_int(d, "enc", 0xffff));
  fw_put16(e, n, 0x02, fw_int(d, "slot", 0xffff));
  fw_put8(e, n, 0x04, fw_int(d, "intf", 0));
  fw_put8(e, n, 0x05, fw_int(d, "media", 0));
  fw_put8(e, n, 0x06, fw_int(d, "role", 0));
  fw_put8(e, n, 0x07, fw_int(d, "state", 0));
  fw_put16(e, n, 0x08, fw_int(d, "did", 0xffff));
  fw_put8(e, n, 0x0b, fw_int(d, "link_speed", 0));
  fw_put32(e, n, 0x0c, fw_int(d, "logical_sector", 512));
  fw_put32(e, n, 0x10, fw_int(d, "physical_sector", 512));
  fw_put64(e, n, 0x18, static_cast<uint64_t>(fw_int(d, "capacity", 0)));
  fw_put_text(e, n, 0x20, 41, fw_str(d, "model", ""));
  fw_put8(e, n, 0x49, fw_int(d, "sed", 0));
  fw_put8(e, n, 0x4a, fw_int(d, "dif", 0));
  fw_put8(e, n, 0x4b, fw_int(d, "spin", 0));
  fw_put_text(e, n, 0x4c, 32, fw_str(d, "firmware", ""));
  fw_put8(e, n, 0x6c, fw_int(d, "prefail", 0));
  fw_put8(e, n, 0x6d, fw_int(d, "flags", 0));
}
void write_pd_item(json_object *d, uint8_t *e, size_t n) { pd_item(d, e, n); }
bool write_flat_pd_item(const sim_flat_object &d, uint8_t *e, size_t n) {
  fw_flat_item item{d, true};
  pd_item<fw_flat_item &>(item, e, n);
  return item.ok;
}

// ADM_CMD_SHOW_PDLIST: parameters {16-bit first index, 16-bit count, 4 zero
// bytes}; reply: 16-bit count at 0, entries from 64.
uint32_t show_pdlist(fw_ctx *ctx) {
  const fw_request &r = *ctx->req;
  if (r.kind != FW_KIND_READ || r.param_len != 8 || fw_get32(r.param, 4) != 0 || ctx->din_len < kPdItemsOff)
    return FW_ST_INVALID;
  uint16_t first = fw_get16(r.param, 0);
  uint16_t asked = fw_get16(r.param, 2);
  return fw_write_list(ctx, json_object_object_get(ctx->ctrl, "drives"), first, asked, 0, kPdItemsOff, kPdItem,
                       write_pd_item, write_flat_pd_item);
}

}  // namespace

const fw_handler_row fw_pd_rows[] = {
    {0x502, show_pdlist},
};
const size_t fw_pd_rows_num = sizeof(fw_pd_rows) / sizeof(fw_pd_rows[0]);

// The drive list reads only the drives of the pages asked for.
bool fw_reads_listed_drives_only(uint16_t code) { return code == 0x502; }

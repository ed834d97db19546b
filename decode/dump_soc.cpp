// Module 0 of dump.bin: register snapshots of the chip's interconnect blocks
// (HHA, SMMUs, crossbar, AA, dispatcher), each a list of register records.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "cli/cli_msg.h"
#include "decode/dump_module.h"
#include "decode/dump_text.h"

namespace {

// Only this module header version is decoded; the sub-header versions checked against
// soc_data_cfgs are separate values.
constexpr uint8_t SOC_VER = 1;
// Every register record header must carry this magic; a mismatch ends the decoding of that block.
constexpr uint16_t SOC_REC_MAGIC = 0x1a1b;
constexpr int SOC_ERR = 22;

// Module header of 8 bytes, followed by data_cnt 4-byte sub-headers and then the blocks back to
// back in sub-header order.
struct soc_dump_header {
  uint8_t ver;
  uint8_t rsvd;
  uint16_t data_cnt;
  uint32_t total_data_len;
};
static_assert(sizeof(soc_dump_header) == 8);

struct soc_sub_header {
  uint8_t ver;
  uint8_t data_id;
  uint16_t len;
};
static_assert(sizeof(soc_sub_header) == 4);

// Header of one register record, 24 bytes, followed by reg_cnt soc_reg pairs. record_cnt is the
// number of records in the block and must be the same in every record.
struct soc_reg_info {
  uint64_t base;
  uint16_t magic;
  uint16_t record_cnt;
  uint8_t id;
  uint8_t rsvd[7];
  uint32_t reg_cnt;
};
static_assert(sizeof(soc_reg_info) == 24);
static_assert(offsetof(soc_reg_info, magic) == 8 && offsetof(soc_reg_info, record_cnt) == 10 &&
              offsetof(soc_reg_info, id) == 12 && offsetof(soc_reg_info, reg_cnt) == 20);

// One captured register: its offset within the block and its 32-bit value, 8 bytes per entry.
struct soc_reg {
  uint32_t offset;
  uint32_t value;
};
static_assert(sizeof(soc_reg) == 8);

struct soc_id_name {
  uint32_t id;
  const char *name;
};

// Names used when printing one block type. A null pointer with zero rows means none are known, and
// a non-null regs table also turns off the folding of zero registers in print_regs.
struct soc_block_names {
  const char *block;
  const soc_id_name *records;  // indexed by record id
  size_t record_rows;
  const soc_id_name *regs;  // {register offset, name}
  size_t reg_rows;
};

constexpr soc_id_name smmu_records[] = {{0, "DME_S0"},  {1, "DME_S1"},   {2, "TSP"},
                                        {3, "NAC"},     {4, "PCIE_EP"},  {5, "PCIE_RP0"},
                                        {6, "PCIE_RP1"}, {7, "GIC"},     {8, "PERI"}};
constexpr soc_id_name smmu_regs[] = {{0xe30, "queue_probe_id"}};
constexpr soc_id_name aa_records[] = {{0, "DME_M0"}, {1, "DME_M1"},  {2, "DME_S2"}, {3, "DME_S3"},
                                      {4, "TSS_TSP"}, {5, "TSS_NAC"}, {6, "EP"},    {7, "RP0"},
                                      {8, "RP1"},    {9, "GIC"},     {10, "PERI"}, {11, "CPU"}};
constexpr soc_id_name disp_records[] = {{0, "DME_S0"}, {1, "DME_S1"},   {2, "DME_S2"},
                                        {3, "DME_S3"}, {4, "TSP"},      {5, "NAC"},
                                        {6, "PCIE_EP"}, {7, "PCIE_RP0"}, {8, "PCIE_RP1"},
                                        {9, "GIC"},    {10, "PERI"}};

// Element count of a name table, deduced from the array type so that the rows fields always match
// their tables.
template <size_t N>
constexpr size_t rows(const soc_id_name (&)[N]) {
  return N;
}

constexpr soc_block_names hha_names{"hha", nullptr, 0, nullptr, 0};
constexpr soc_block_names smmu_names{"smmu", smmu_records, rows(smmu_records), smmu_regs,
                                     rows(smmu_regs)};
constexpr soc_block_names cross_names{"cross", nullptr, 0, nullptr, 0};
constexpr soc_block_names aa_names{"aa", aa_records, rows(aa_records), nullptr, 0};
constexpr soc_block_names disp_names{"disp", disp_records, rows(disp_records), nullptr, 0};

// Linear search of the register name table by offset; returns null when the block has no table or
// no entry matches.
const char *reg_name(const soc_block_names &n, uint32_t offset) {
  for (size_t i = 0; i < n.reg_rows; i++) {
    if (n.regs[i].id == offset) return n.regs[i].name;
  }
  return nullptr;
}

// "[0x%04x]=0x%08x" and the register's name when it has one.
void put_reg(dump_batch *b, uint32_t offset, uint32_t value, const char *name) {
  // Room for the whole line is reserved before writing, because dump_batch_room may flush the
  // batch and move the write position back to the start of the buffer.
  size_t name_len = name != nullptr ? strlen(name) : 0;
  char *p = dump_batch_room(b, 24 + name_len);
  size_t n = 0;
  p[n++] = '[';
  p[n++] = '0';
  p[n++] = 'x';
  // Offsets print with at least four hex digits and grow up to eight, as with "%04x".
  n += dump_hex32(p + n, offset, 4);
  memcpy(p + n, "]=0x", 4);
  n += 4;
  dump_hex32_8(p + n, value);
  n += 8;
  if (name != nullptr) {
    p[n++] = ' ';
    memcpy(p + n, name, name_len);
    n += name_len;
  }
  p[n++] = '\n';
  // Characters are written straight into the buffer and counted into used only once the line is
  // complete.
  b->used += n;
}

void print_regs(const uint8_t *regs, uint32_t count, const soc_block_names &n, void *ctx,
                dump_print_fn print) {
  dump_batch b;
  dump_batch_init(&b, ctx, print);
  bool in_run = false;
  // Registers are read 8 bytes apart with memcpy, so the input needs no alignment.
  for (uint32_t i = 0; i < count; i++) {
    soc_reg r;
    memcpy(&r, regs + 8ull * i, sizeof(r));
    // Blocks with a register name table print every register on its own line, whether zero or not.
    if (n.regs != nullptr) {
      put_reg(&b, r.offset, r.value, reg_name(n, r.offset));
      continue;
    }
    // Consecutive zero registers fold into one line.
    if (r.value == 0) {
      // Example: offsets 0x10 and 0x14 holding zero, then 0x18 holding 5, give
      // "[0x0010,0x0014]=0x00000000" and "[0x0018]=0x00000005". Each zero adds at most 11
      // characters: the separator, "0x" and up to eight digits.
      char *p = dump_batch_room(&b, 11);
      size_t k = 0;
      p[k++] = in_run ? ',' : '[';
      p[k++] = '0';
      p[k++] = 'x';
      k += dump_hex32(p + k, r.offset, 4);
      b.used += k;
      in_run = true;
      continue;
    }
    // A non-zero value closes any open run before writing its own line.
    if (in_run) dump_batch_put(&b, "]=0x00000000\n", 13);
    in_run = false;
    put_reg(&b, r.offset, r.value, nullptr);
  }
  // A run still open at the end is closed here, and the flush then prints whatever is buffered.
  if (in_run) dump_batch_put(&b, "]=0x00000000\n", 13);
  dump_batch_flush(&b);
}

void soc_print_reg_block(const uint8_t *data, uint16_t len, const soc_block_names &n, void *ctx,
                         dump_print_fn print) {
  constexpr uint32_t HEAD = sizeof(soc_reg_info);
  if (len < HEAD) {
    cli_msg("%s data len 0x%x lt len 0x%x\n", n.block, len, HEAD);
    return;
  }
  soc_reg_info first;
  memcpy(&first, data, sizeof(first));
  // A block whose first record reports zero records prints nothing.
  if (first.record_cnt == 0) return;
  uint64_t used = 0;
  // Records follow one another, and used is the byte offset of the current one. Example: a
  // 0x40-byte block with one record of five registers needs 24 + 40 = 64 bytes and ends after that
  // record.
  for (uint32_t index = 0;; index++) {
    soc_reg_info rec;
    memcpy(&rec, data + used, sizeof(rec));
    // A bad magic, or a record count different from the first record's, stops the block and keeps
    // what was already printed.
    if (rec.magic != SOC_REC_MAGIC || rec.record_cnt != first.record_cnt) {
      cli_msg("%s reg info cnt 0x%x,id 0x%x, magic 0x%x err\n", n.block, rec.record_cnt, rec.id,
              rec.magic);
      return;
    }
    // 64 bits: a register count near 2^32 cannot wrap the need.
    uint64_t need = used + HEAD + 8ull * rec.reg_cnt;
    if (need > len) {
      cli_msg("%s index%u data len 0x%x lt need_len 0x%llx\n", n.block, index, len,
              static_cast<unsigned long long>(need));
      return;
    }
    // Record ids outside the table, and every id in a block with no record table, print as "...".
    const char *name = rec.id < n.record_rows ? n.records[rec.id].name : "...";
    print(ctx, "%s%u(%s) (0x%lx), num=%u\n", n.block, rec.id, name,
          static_cast<unsigned long>(rec.base), rec.reg_cnt);
    print_regs(data + used + HEAD, rec.reg_cnt, n, ctx, print);
    print(ctx, "\n");
    used = need;
    // The loop ends normally after first.record_cnt records; any bytes left after them are not
    // read.
    if (index + 1 == first.record_cnt) return;
    // used never exceeds len here, so the subtraction cannot wrap; the next header must fit
    // completely before it is copied.
    if (len - used < HEAD) {
      cli_msg("%s index%u,data len 0x%x lt object val\n", n.block, index + 1, len);
      return;
    }
  }
}

// Each wrapper binds the shared block printer to one block type's names, giving the decoder
// signature stored in soc_data_cfgs.
void soc_parse_hha(const uint8_t *d, uint16_t len, void *ctx, dump_print_fn print) {
  soc_print_reg_block(d, len, hha_names, ctx, print);
}
void soc_parse_smmu(const uint8_t *d, uint16_t len, void *ctx, dump_print_fn print) {
  soc_print_reg_block(d, len, smmu_names, ctx, print);
}
void soc_parse_cross(const uint8_t *d, uint16_t len, void *ctx, dump_print_fn print) {
  soc_print_reg_block(d, len, cross_names, ctx, print);
}
void soc_parse_aa(const uint8_t *d, uint16_t len, void *ctx, dump_print_fn print) {
  soc_print_reg_block(d, len, aa_names, ctx, print);
}
void soc_parse_disp(const uint8_t *d, uint16_t len, void *ctx, dump_print_fn print) {
  soc_print_reg_block(d, len, disp_names, ctx, print);
}

// A range of data ids, first_id to last_id inclusive, shares one decoder and one expected
// sub-header version.
struct soc_data_cfg {
  const char *name;
  uint8_t ver;
  uint8_t first_id;
  uint8_t last_id;
  void (*decoder)(const uint8_t *, uint16_t, void *, dump_print_fn);
};
constexpr soc_data_cfg soc_data_cfgs[] = {
    {"hha", 2, 1, 1, soc_parse_hha},     {"smmu", 2, 2, 10, soc_parse_smmu},
    {"cross", 2, 11, 11, soc_parse_cross}, {"aa", 2, 12, 12, soc_parse_aa},
    {"disp", 2, 13, 23, soc_parse_disp},
};

// Unlike the checks on register blocks, any failure here rejects the whole module and its code is
// returned.
int soc_check_header(const uint8_t *data, uint32_t len, soc_dump_header *h) {
  if (len < sizeof(*h)) {
    cli_msg("len 0x%x lt need len 0x%x\n", len, static_cast<unsigned>(sizeof(*h)));
    return SOC_ERR;
  }
  memcpy(h, data, sizeof(*h));
  if (h->ver != SOC_VER) {
    cli_msg("ver 0x%x not equal 0x%x\n", h->ver, SOC_VER);
    return SOC_ERR;
  }
  // In 64 bits: a large total cannot wrap back to the module length.
  uint64_t need = sizeof(*h) + 4ull * h->data_cnt + h->total_data_len;
  if (need != len) {
    cli_msg("len 0x%x lt need len 0x%llx, cnt %u\n", len, static_cast<unsigned long long>(need),
            h->data_cnt);
    return SOC_ERR;
  }
  // Together with the exact length check, the matching sum places every block inside the module.
  uint64_t sum = 0;
  for (uint32_t i = 0; i < h->data_cnt; i++) {
    soc_sub_header s;
    memcpy(&s, data + sizeof(*h) + 4 * i, sizeof(s));
    sum += s.len;
  }
  if (sum != h->total_data_len) {
    cli_msg("len 0x%llx not equal 0x%x\n", static_cast<unsigned long long>(sum), h->total_data_len);
    return SOC_ERR;
  }
  return 0;
}

}  // namespace

int soc_parse_data_dump(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print) {
  if (data == nullptr || print == nullptr) {
    cli_msg("soc_parse_data_dump failed, data is null\n");
    return SOC_ERR;
  }
  soc_dump_header h;
  int r = soc_check_header(data, len, &h);
  if (r != 0) {
    cli_msg("soc check header failed(0x%x)\n", r);
    return r;
  }
  print(ctx, "ver 0x%x,data_cnt 0x%x,total_data_len 0x%x\n", h.ver, h.data_cnt, h.total_data_len);
  // Offset of the first block, which sits directly after the sub-headers.
  size_t at = sizeof(h) + 4ull * h.data_cnt;
  for (uint32_t i = 0; i < h.data_cnt; i++) {
    soc_sub_header s;
    memcpy(&s, data + sizeof(h) + 4 * i, sizeof(s));
    const soc_data_cfg *cfg = nullptr;
    for (const soc_data_cfg &c : soc_data_cfgs) {
      // The first range containing the id is used; the ranges in the table do not overlap.
      if (s.data_id >= c.first_id && s.data_id <= c.last_id) {
        cfg = &c;
        break;
      }
    }
    // Unknown ids and version mismatches skip only their own block; decoding continues with the
    // next one.
    if (cfg == nullptr) {
      cli_msg("not find data id %u soc cfg\n", s.data_id);
      cli_msg("soc dataid %u parse_cfg is null,no parse\n", s.data_id);
    } else if (s.ver != cfg->ver) {
      cli_msg("soc dataid %u subheader check failed, sub ver 0x%x != cfg ver 0x%x,please check "
              "tool version!\n",
              s.data_id, s.ver, cfg->ver);
    } else {
      print(ctx, "%s data_id(%u) as follow:\n", cfg->name, s.data_id);
      // s.len is passed as the block length, and the register block printer bounds all of its
      // reads by it.
      cfg->decoder(data + at, s.len, ctx, print);
    }
    // at advances by the sub-header length whether or not the block was decoded, so later blocks
    // stay aligned.
    at += s.len;
  }
  return 0;
}

// What every module decoder of dump.bin shares: the print callback it writes
// through and its own signature. The dump reader dispatches to the decoders
// through its module table; each decoder reads only the bytes it is given.
#ifndef CORVEX_DECODE_DUMP_MODULE_H
#define CORVEX_DECODE_DUMP_MODULE_H

#include <stdint.h>

// printf-like; the context comes first (for dump.bin: the open datadump file).
typedef void (*dump_print_fn)(void *ctx, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// data: the module's bytes (read only), len of them. 0 or an error code; the
// reader goes on with the next module whatever a decoder returns.
typedef int (*dump_decoder_fn)(const uint8_t *data, uint32_t len, void *ctx,
                               dump_print_fn print);

// One table of a module that is split into named tables.
struct dump_table_cfg {
  const char *name;
  dump_decoder_fn decoder;
};

int soc_parse_data_dump(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int fe_parse_data_dump(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int cache_parse_data_dump(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int sds_parse_data_dump(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int be_parse_data_dump(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int oob_parse_data_dump(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);
int rp_parse_data_dump(const uint8_t *data, uint32_t len, void *ctx, dump_print_fn print);

#endif

// Vellum C: bounded memory, string and formatted input/output routines.
// This is the library's one public header; the vellumc_*.h files beside it
// are its sections and are not included directly.
#ifndef VELLUMC_VELLUMC_H
#define VELLUMC_VELLUMC_H

#include <stddef.h>
#include <stdint.h>
#include <stdarg.h>
#include <stdio.h>
#include <wchar.h>

#define VELLUMC_OK 0
#define VELLUMC_EINVAL 22
#define VELLUMC_ERANGE 34
#define VELLUMC_EOVERLAP 54
#define VELLUMC_CLEARED 128
#define VELLUMC_EINVAL_CLEARED (VELLUMC_EINVAL | VELLUMC_CLEARED)
#define VELLUMC_ERANGE_CLEARED (VELLUMC_ERANGE | VELLUMC_CLEARED)
#define VELLUMC_EOVERLAP_CLEARED (VELLUMC_EOVERLAP | VELLUMC_CLEARED)

#define VELLUMC_MAX_BYTES 0x7fffffffUL
#define VELLUMC_MAX_WIDE 0x1fffffffUL

static_assert(VELLUMC_EINVAL_CLEARED == 150 && VELLUMC_ERANGE_CLEARED == 162 &&
              VELLUMC_EOVERLAP_CLEARED == 182, "result codes");
static_assert(sizeof(wchar_t) == 4, "wide elements are 4 bytes");

#include "vellumc/vellumc_mem.h"
#include "vellumc/vellumc_print.h"
#include "vellumc/vellumc_scan.h"

#endif

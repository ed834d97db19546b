// Controller discovery on the PCI bus and selection of one function.
#ifndef CORVEX_LIB_LIB_PCI_H
#define CORVEX_LIB_LIB_PCI_H

#include <stdint.h>

#include "base/pci_dev.h"

#define LIB_MAX_PCI_DEV 16

// Fills up to max records with the supported functions, sorted by PCI address.
int lib_scan_device(struct pci_dev_info *dev_arr, uint32_t max, uint32_t *count);

// Reads one sysfs id file ("0x" and four hexadecimal digits).
int lib_read_pci_id(uint16_t *out, const char *path);

// Order by domain, bus, device, function (qsort comparator).
int lib_cmp_pci_addr(const void *a, const void *b);

// Selects function `channel` of controller `card_id` and copies it to out.
int lib_get_pci_device_info(uint8_t channel, uint8_t card_id, struct pci_dev_info *out);

#endif

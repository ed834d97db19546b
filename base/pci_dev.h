// One PCI function of a controller: found by discovery, kept by the run
// record for the requests of a run, and read by the reports of the bus.
#ifndef CORVEX_BASE_PCI_DEV_H
#define CORVEX_BASE_PCI_DEV_H

#include <stdint.h>

#define LIB_DEV_NAME_LEN 256

struct pci_dev_info {
  uint16_t vendor;
  uint16_t device;
  uint16_t subsystem_vendor;
  uint16_t subsystem_device;
  uint16_t domain;
  uint8_t bus;
  uint8_t dev;
  uint8_t func;
  uint32_t nvme;  // always 0: every kept function goes through its bsg node
  char dev_name[LIB_DEV_NAME_LEN];  // "/dev/bsg/corvex<N>", or "" without a SCSI host
};

#endif

// Host disk that carries a WWN: the disk whose device identification page
// (SCSI VPD page 0x83) holds the identifier of a virtual drive or of a drive
// the controller exposes to the host.
#ifndef CORVEX_LIB_LIB_DISK_H
#define CORVEX_LIB_LIB_DISK_H

#include <stddef.h>
#include <stdint.h>

// Where the page holds the identifier.
enum lib_wwn_kind : uint32_t {
  LIB_WWN_VD = 1,     // 16 bytes from byte 8, all 32 digits compared
  LIB_WWN_SATA = 2,   // 8 bytes from byte 104, the high half compared
  LIB_WWN_OTHER = 3,  // 8 bytes from byte 40, the high half compared
};

#define LIB_VPD_PAGE_LEN 255u

// 0 with "/dev/<disk>" in out; nonzero when no disk matches or the search
// fails. Callers show "NA" for any nonzero result.
int lib_find_disk_by_wwn(char *out, size_t out_size, uint64_t wwn_high, uint64_t wwn_low, uint32_t kind);

// Host disk ("/dev/sdX") of a drive that the controller exposes to the host
// (roles passthru, SMR, rawdrive, SED): 0 with the name in buf; -22 for a
// NULL buffer, -1 for other roles, else nonzero when no disk is found.
int util_find_os_drive(char *buf, size_t size, uint32_t role, uint32_t intf, uint64_t wwn);

#endif

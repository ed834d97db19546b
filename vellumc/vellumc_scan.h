// Formatted input (section of vellumc.h).
#ifndef VELLUMC_SCAN_H
#define VELLUMC_SCAN_H

#endif

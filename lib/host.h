// Host access lives on the bottom floor; kept here for the simulator and
// the tests that name the old place.
#ifndef CORVEX_LIB_HOST_H
#define CORVEX_LIB_HOST_H

#include "base/host.h"

#endif

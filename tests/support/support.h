// The test-support library in one include: runs of built programs, golden
// files, JSON read back, and the simulated host fixture.
#ifndef CORVEX_TESTS_SUPPORT_SUPPORT_H
#define CORVEX_TESTS_SUPPORT_SUPPORT_H

#include "tests/support/golden.h"
#include "tests/support/json.h"
#include "tests/support/run.h"
#include "tests/support/sim_host.h"

#endif

// The drive commands run on a fresh root of the drive_edges fixture.
#ifndef CORVEX_TESTS_PD_PD_SIM_H
#define CORVEX_TESTS_PD_PD_SIM_H

#include "tests/support/support.h"

class PdSim : public support::SimHost {
 protected:
  void SetUp() override { make("drive_edges"); }
};

#endif

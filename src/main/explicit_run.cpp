// The explicit flow run: the run frame's start-up and blocks around the explicit solver's steps.
#include <string>

#include "explicit/explicit_driver.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "main/driver.h"
#include "utilities/diag_lib.h"
#include "utilities/stop.h"
#include "utilities/time_helpers.h"

namespace tqr {

namespace {

// One explicit run: shared start-up, start block, the solver's start-up, steps to the end of the
// simulation, its end, end block.
void explicit_run(void (*start)(), void (*step)(), void (*end)()) {
  const TIME_DEF& t = g_time;
  PRESTART_EXP_SHARED();
  SIM_START_PRINT();
  start();
  while (run_time_left(t.timesec8, t.simdur)) step();
  end();
  SIM_END_PRINT();
  FLOW_CLEANUP();
}

}  // namespace

// The explicit solver has one driver per grid kind: its kernels address the faces of Cartesian
// and of telescoping cells differently.
void TQR_FLOW_EXP_GRIDTYPE() {
  switch (g_geo.igridtype) {
    case 0:
      console_line("     using explicit cartesian grid solver");
      explicit_run(EXP_C_START, EXP_C_STEP, EXP_C_END);
      return;
    case 1:
      console_line("     using explicit telescoping grid solver");
      explicit_run(EXP_T_START, EXP_T_STEP, EXP_T_END);
      return;
    default:
      if (g_geo.igridtype < 0) return;
      // A grid the solver cannot step: the run fails.
      console_line("Grid Type not supported by the explicit solver");
      console_line("Program terminated");
      console_line("");
      stop_program(1);
  }
}

}  // namespace tqr

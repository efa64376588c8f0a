// The explicit solver's drivers.
#pragma once

namespace tqr {

// Runs a whole flow run with the explicit solution scheme on the run's grid type (Cartesian or
// telescoping); an unsupported grid type stops the run. Returns when the run has ended.
void TQR_FLOW_EXP_GRIDTYPE();
// Cartesian driver: start-up, the explicit set-up, the time loop and the end block.
void TQR_FLOW_EXP_C();

}  // namespace tqr

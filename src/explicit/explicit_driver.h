// The explicit solver's driver.
#pragma once

namespace tqr {

// Runs a whole flow run with the explicit solution scheme (start-up, time loop on the run's grid
// type, end); returns when the run has ended.
void TQR_FLOW_EXP_GRIDTYPE();

}  // namespace tqr

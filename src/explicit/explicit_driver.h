// The explicit solver's drivers.
#pragma once

namespace tqr {

// Runs a whole flow run with the explicit solution scheme on the run's grid type (Cartesian or
// telescoping); an unsupported grid type stops the run. Returns when the run has ended.
void TQR_FLOW_EXP_GRIDTYPE();
// Cartesian driver: start-up, the explicit set-up, the time loop and the end block.
void TQR_FLOW_EXP_C();
// The Cartesian driver in its three parts: start-up to the initial output, one time step, the end
// block.
void EXP_C_START();
void EXP_C_STEP();
void EXP_C_END();
// The telescoping driver in the same three parts.
void EXP_T_START();
void EXP_T_STEP();
void EXP_T_END();

}  // namespace tqr

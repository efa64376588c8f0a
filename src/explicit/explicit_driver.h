// The explicit solver's steps for the run frame: start-up (after the frame's shared start-up and
// start block), one time step, and the end (before the frame's end block).
#pragma once

namespace tqr {

// Cartesian grid.
void EXP_C_START();
void EXP_C_STEP();
void EXP_C_END();
// Telescoping grid.
void EXP_T_START();
void EXP_T_STEP();
void EXP_T_END();

}  // namespace tqr

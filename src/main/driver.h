// The implicit flow driver, its start-up, and the run's start and end blocks.
#pragma once

namespace tqr {

void SOLUTION_SCHEME_OPTION();  // card pre-scan: solution scheme and grid type
void TQR_FLOW();                // implicit driver: start-up and time loop
// Shared start-up of an explicit run (the cards and modules every solver reads).
void PRESTART_EXP_SHARED();
// Runs a whole flow run with the explicit solution scheme on the run's grid type (Cartesian or
// telescoping): the shared start-up and start block, the explicit solver's start-up, its steps
// and its end, and the end block. An unsupported grid type stops the run.
void TQR_FLOW_EXP_GRIDTYPE();
void SIM_START_PRINT();
void SIM_END_PRINT(bool stepped = true);

// Time-step control and time advance at the start of every implicit step.
void TIMING();
// Previous step = current step, then the time-level shift of every field family and the
// running maximum water level (one parallel pass). Also called by the hot-start set-up.
void FLOW_UPDATE();
// Averages u, v and p over the second grid direction when MAKE_FLOW_1D is 1 (no run path calls it).
void MAKEFLOW1D();
// Releases the flow state (no run path calls it).
void CLEANUP();

}  // namespace tqr

// The implicit flow driver, its start-up, and the run's start and end blocks.
#pragma once

namespace tqr {

void SOLUTION_SCHEME_OPTION();  // card pre-scan: solution scheme and grid type
void TQR_FLOW();                // implicit driver: start-up and time loop
void SIM_START_PRINT();
void SIM_END_PRINT();

}  // namespace tqr

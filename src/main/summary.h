// Run-identity section of the start-up summary and the time loop's progress report. The start
// and end blocks are declared in main/driver.h.
#pragma once

namespace tqr {

void TQR_PRINT();
// Simulated time, clock time, speed and remaining clock time; called by TIMING.
void PROGRESS_REPORT();

}  // namespace tqr

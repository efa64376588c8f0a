// STAND-IN: replaced by the implicit driver and start-up sequence.
#include "main/driver.h"

namespace tqr {

void SOLUTION_SCHEME_OPTION() {}
void TQR_FLOW() {}
void SIM_START_PRINT() {}
void SIM_END_PRINT() {}

}  // namespace tqr

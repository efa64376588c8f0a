// STAND-IN: set-ups and kernels of the telescoping explicit step that are not built yet. Each
// does nothing, so a telescoping run keeps its starting state while its layout, clock, cell
// velocities, output and progress lines run as they will. Replace each routine with the real one
// as it lands (delete this file when the last one has).
#include "explicit/explicit.h"

namespace tqr {

void INITIALIZE_WABC_TEL() {}
void INIT_BALANCECHECK_TEL() {}
void SED_EXP_TEL() {}
void UPDATE_SALINITY_TEL() {}
void BALANCECHECK_TEL() {}

}  // namespace tqr

// STAND-IN: set-ups and kernels of the explicit step that are not built yet. Each does nothing, so
// a run keeps its starting state while its clock, output and progress lines run as they will.
// Replace each routine with the real one as it lands (delete this file when the last one has).
#include "explicit/explicit.h"

namespace tqr {

void UPDATE_SEDTRANS() {}
void SED_EXP() {}
void UPDATE_SALINITY() {}
void RAIN_EVAP() {}

}  // namespace tqr

// STAND-IN: the explicit salinity step on both grids, rain and evaporation and the telescoping
// balance check, not built yet. Each does nothing. Replace each routine with the real one as it
// lands (delete this file when the last one has).
#include "explicit/explicit.h"

namespace tqr {

void UPDATE_SALINITY() {}
void UPDATE_SALINITY_TEL() {}
void RAIN_EVAP() {}
void INIT_BALANCECHECK_TEL() {}
void BALANCECHECK_TEL() {}

}  // namespace tqr

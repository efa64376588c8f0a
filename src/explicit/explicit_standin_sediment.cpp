// STAND-IN: the explicit sediment step on both grids and the telescoping along-string flow, not
// built yet. Each does nothing, so a run keeps its starting bed. Replace each routine with the
// real one as it lands (delete this file when the last one has).
#include "explicit/explicit.h"

namespace tqr {

void SED_EXP() {}
void SED_EXP_TEL() {}
void INITIALIZE_WABC_TEL() {}

}  // namespace tqr

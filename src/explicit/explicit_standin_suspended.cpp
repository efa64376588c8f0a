// STAND-IN: the advection-diffusion and cohesive formulations of the legacy sediment family, not
// built yet. Each does nothing. Replace each routine with the real one as it lands (delete this
// file when the last one has).
#include "explicit/explicit_legacy.h"

namespace tqr {

void ST_ADEQ() {}
void ST_HARDBOTTOM_AD() {}
void UPDATE_ADSS_CONC() {}
void ADEQ_CONC_BC() {}
void ADSS_PREP_FOR_OUTPUT() {}

}  // namespace tqr

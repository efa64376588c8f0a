// STAND-IN: the advection-diffusion and cohesive formulations of the legacy sediment family, not
// built yet. Each does nothing. Replace each routine with the real one as it lands (delete this
// file when the last one has).
#include <algorithm>

#include "explicit/explicit.h"
#include "explicit/explicit_legacy.h"
#include "geospatial/geo.h"

namespace tqr {

void ST_ADEQ() {}
void ST_HARDBOTTOM_AD() {}
// The interval's discharge sums are used up: the next interval sums afresh.
void UPDATE_ADSS_CONC() {
  EXP_DEF& e = g_exp;
  const int n = std::min(g_geo.ncells, static_cast<int>(e.sedcell.size()));
  for (int i = 1; i <= n; ++i) e.sedcell(i).qmx = e.sedcell(i).qmy = 0.0f;
}
void ADEQ_CONC_BC() {}
void ADSS_PREP_FOR_OUTPUT() {}
void ST_COHESIVE() {}
void ST_HARDBOTTOM_COHES() {}
void UPDATE_COHES_CONC() {}
void UPDATE_COHES_FLOW_BC() {}

}  // namespace tqr

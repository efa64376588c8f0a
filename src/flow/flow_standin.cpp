// STAND-IN: the implicit flow step and its helpers (wetting and drying, face fluxes, gradients,
// eddy viscosity) until the real ones land. FLOW_IMP takes no real step; it only calls the test
// hook of flow_standin.h.
#include <algorithm>

#include "flow/flow.h"
#include "flow/flow_standin.h"
#include "geospatial/geo.h"

namespace tqr {

void (*g_flow_imp_standin_hook)() = nullptr;

// Wet where the depth under a flat water level p/grav exceeds the drying depth.
void FLOW_WETDRY(int) {
  FLOW_DEF& f = g_flow;
  for (long i = 1; i <= f.iwet.size(); ++i) {
    float depth = f.p(i) / f.grav - g_geo.zb(i);
    f.iwet(i) = depth > f.hdry || f.ponding ? 1 : 0;
    f.h(i) = std::max(depth, f.hmin);
  }
}

void FLOW_GRAD_INTERP() {}
void FLOW_CONVFLUX() {}
void FLOW_EDDYVIS() {}

void FLOW_IMP() {
  if (g_flow_imp_standin_hook) g_flow_imp_standin_hook();
}

}  // namespace tqr

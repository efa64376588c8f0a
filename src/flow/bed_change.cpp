// Flow depths after a bed change.
#include <algorithm>

#include "boundaries/boundaries.h"
#include "derivatives/derivatives.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "interpolation/interpolation.h"

namespace tqr {

// Holds the pressure p while the bed moves: bed gradients come first because the face bed levels
// use them, then each depth becomes p/grav minus the new zb.
void GEO_FLOWDEPTH_UPDATE() {
  GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  DER_GRAD_EVAL(g_der.goa, 0, g.zb, g.dzbx, g.dzby);
  INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, g.zb, 0, g.zbk, g.dzbx, g.dzby);
  const float gravinv = 1.0f / f.grav;
  const int ncells = g.ncells;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= ncells; ++i) {
    // Kept because the velocities scale by old over new depth, preserving u*h: a depth falling
    // from 2 to 1 doubles them.
    const float h0 = f.h(i);
    f.h(i) = std::max(f.hdry, f.p(i) * gravinv - g.zb(i));
    f.u(i) = f.u(i) * h0 / f.h(i);
    f.v(i) = f.v(i) * h0 / f.h(i);
  }
  for (int b = 1; b <= g_bnd.nbndstr; ++b) {
    const BND_TYPE& str = g_bnd.bnd_str(b);
    for (int n = 1; n <= str.nbndcells; ++n) {
      // Dummy cell across the boundary face, outside the loop above; its floor is hmin, not hdry.
      const int d = g.cell2cell(str.faces(n), str.cells(n));
      f.h(d) = std::max(f.hmin, f.p(d) * gravinv - g.zb(d));
    }
  }
}

}  // namespace tqr

// STAND-IN: the cell currents of the legacy sediment formulas, until the legacy driver's helpers
// land: the face discharges of the step over the new depth, with the small x offset that keeps a
// wet cell's current speed above zero.
#include "explicit/explicit.h"
#include "explicit/explicit_legacy.h"
#include "geospatial/geo.h"

namespace tqr {

void UPDATE_Q_FORSEDTRANS() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  for (int i = 1; i <= g.ncells; ++i) {
    const float h = e.etanew(i) - g.zb(i);
    e.ucsed(i) = ((e.qx(i) + e.qx(g.cell2cell(2, i))) / 2.0f + 1.0e-10f) / h;
    e.vcsed(i) = ((e.qy(i) + e.qy(g.cell2cell(1, i))) / 2.0f) / h;
  }
}

}  // namespace tqr

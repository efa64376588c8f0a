// The water the model holds, for the structure runs' balances.
#pragma once

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "structures/structures.h"

namespace tqrtest {

// m3: wet cells their depth, dry cells what they keep, mound cells their pores only.
inline double held_water() {
  const tqr::FLOW_DEF& f = tqr::g_flow;
  const tqr::GEO_DEF& g = tqr::g_geo;
  double v = 0.0;
  for (int i = 1; i <= g.ncells; ++i) {
    const double d = f.iwet(i) == 1 ? static_cast<double>(f.p(i)) / f.grav - g.zb(i) : f.hheld(i);
    v += d * g.areap(i) * tqr::STRUCT_PORE_SHARE(i);
  }
  return v;
}

}  // namespace tqrtest

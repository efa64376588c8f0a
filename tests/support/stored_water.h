#pragma once
// The water a flow run stores, from its fields: what its balance must account for.
#include "flow/flow.h"
#include "geospatial/geo.h"

namespace tqrtest {

// Water of cell i (m): a wet cell's depth, the water a dry cell keeps.
inline double cell_water(int i) {
  const tqr::FLOW_DEF& f = tqr::g_flow;
  return f.iwet(i) == 1 ? static_cast<double>(f.p(i)) / f.grav - tqr::g_geo.zb(i) : static_cast<double>(f.hheld(i));
}

// Water of the model (m3).
inline double stored_water() {
  double v = 0.0;
  for (int i = 1; i <= tqr::g_geo.ncells; ++i) v += cell_water(i) * tqr::g_geo.areap(i);
  return v;
}

}  // namespace tqrtest

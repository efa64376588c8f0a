// The diffusive face fluxes shared by the A-D and cohesive concentration updates of the legacy
// sediment family (Cartesian grid): each cell's west and south face, computed faces only.
#pragma once

#include "explicit/explicit.h"
#include "flow/flow.h"
#include "geospatial/geo.h"

namespace tqr {

// Takes the diffusive flux of cell i's x and y faces off susfluxx(i), susfluxy(i): the
// concentration difference times the face area (mean of the two depths at the step's start level
// times the cell's own face length), the mean of the two diffusion coefficients, over the mean
// centre distance. Faces whose activity flag is clear keep their advective flux.
template <class Cells>
inline void exp_sus_diffusive_flux(const Cells& cells, int i) {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const Array1<float>& eta = g_flow.eta;
  if (e.activity(i, 1) != 0) {
    const int w = g.cell2cell(4, i);
    const float a = ((eta(i) - g.zb(i)) + (eta(w) - g.zb(w))) * g.dy(i) / 2.0f;
    const float k = (cells(i).seddiff + cells(w).seddiff) / 2.0f;
    const float l = (g.dx(i) + g.dx(w)) / 2.0f;
    e.susfluxx(i) -= (cells(i).conc - cells(w).conc) * a * k / l;
  }
  if (e.activity(i, 2) != 0) {
    const int s = g.cell2cell(3, i);
    const float a = ((eta(i) - g.zb(i)) + (eta(s) - g.zb(s))) * g.dx(i) / 2.0f;
    const float k = (cells(i).seddiff + cells(s).seddiff) / 2.0f;
    const float l = (g.dy(i) + g.dy(s)) / 2.0f;
    e.susfluxy(i) -= (cells(i).conc - cells(s).conc) * a * k / l;
  }
}

}  // namespace tqr

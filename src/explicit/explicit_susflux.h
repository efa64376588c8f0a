// The diffusive face fluxes and the hard-bottom test shared by the A-D and cohesive concentration
// updates of the legacy sediment family (Cartesian grid).
#pragma once

#include "explicit/explicit.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "sediment/sediment.h"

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

// Calls f(c) for each hard-bottom cell c whose bed, with the pending bed change, would reach below
// the hard bottom (explicit runs with the hard bottom on only).
template <class F>
inline void exp_hard_bottom_reached(F&& f) {
  const EXP_DEF& e = g_exp;
  if (!e.hbexp) return;
  const SED_DEF& s = g_sed;
  const GEO_DEF& g = g_geo;
  for (int j = 1; j <= s.nhardbottom; ++j) {
    const int c = s.idhardbottom(j);
    const float depth = -g.zb(c) - e.dzbexp(c) * s.morfac * e.porfac;
    if (depth > -s.hardzbcell(j)) f(c);
  }
}

}  // namespace tqr

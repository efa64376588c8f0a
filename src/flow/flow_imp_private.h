// Helpers shared by the routines of the implicit flow step.
#pragma once

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "utilities/array.h"
#include "utilities/array_views.h"

namespace tqr {

// Scratch arrays of the step's stages. FLOW_ALLOC sizes them with the flow state, so no step
// allocates; each stage still calls FLOW_WORK_SIZE, which only resizes after a grid change.
struct FLOW_WORK {
  Array1<float> cd1, cd2, cd3, cd4;  // cross-diffusion terms of the momentum sources
  Array2<float> ppskew;              // face skewness terms of the pressure correction (joint and
                                     // polygonal grids with the skewness correction on)
  Array1<float> wdu, wdv, wdvis;     // newly-wet cells: the values before each spreading pass
  Array1<int> ipond;                 // connection flags of the ponding search
};
extern FLOW_WORK g_flow_work;
void FLOW_WORK_SIZE();

// Face depths from the face pressures pk and the Green-Gauss pressure gradients dpx, dpy of
// every active cell.
void FACE_DEPTH_PRESSURE_GRADIENT();

// Sum of a[1..nk] from zero in index order; four faces, the common case, without a loop (the
// same additions in the same order).
inline float face_sum(const float* a, int nk) {
  if (nk == 4) return (((0.0f + a[1]) + a[2]) + a[3]) + a[4];
  float s = 0.0f;
  for (int k = 1; k <= nk; ++k) s += a[k];
  return s;
}

// The predicted flux out of cell i through its face k to cell j when both cells are wet, without
// skewness correction: the pseudo-velocities and dcoef interpolated with weight w (the cell's own
// on a boundary face), and the compact pressure difference across the face.
inline float noskew_wet_flux(int i, int k, int j, float w) {
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  float uf, vf, df;
  if (j > g.ncells) {
    uf = f.uhat(i), vf = f.vhat(i), df = f.dcoef(i);
  } else {
    uf = (1.0f - w) * f.uhat(i) + w * f.uhat(j);
    vf = (1.0f - w) * f.vhat(i) + w * f.vhat(j);
    df = (1.0f - w) * f.dcoef(i) + w * f.dcoef(j);
  }
  const float un = g.fnx(k, i) * uf + g.fny(k, i) * vf;
  const float hk = f.hk(k, i);
  return (un - df * hk * (f.p(j) - f.p(i)) / g.dn(k, i)) * g.ds(k, i) * hk;
}

}  // namespace tqr

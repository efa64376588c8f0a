// Per-step state of the telescoping explicit run that the driver handles itself: cell-centred
// velocities from the face discharges, the sediment face sums, and the copy of the new level and
// face discharges into the old ones. Every parallel loop writes only the element it visits.
#include <cmath>

#include "explicit/explicit.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "sediment/sediment.h"

namespace tqr {

namespace {

// Depth floor of the velocity average: a cell of depth exactly 0 divides by 1e-7 m.
inline float velocity_depth(float d) { return d == 0.0f ? 1e-7f : d; }

}  // namespace

void EXP_TEL_CELL_VELOCITIES() {
  const EXP_DEF& e = g_exp;
  FLOW_DEF& fl = g_flow;
  const GEO_DEF& g = g_geo;
  const float* eta = fl.eta.data() - 1;
  const float* zb = g.zb.data() - 1;
  float* u = fl.u.data() - 1;
  float* v = fl.v.data() - 1;
  float* uv = fl.uv.data() - 1;
  // Regular cells: the mean of the two faces across each direction.
  const int nreg = e.nregcell;
#pragma omp parallel for schedule(static)
  for (int k = 1; k <= nreg; ++k) {
    const int c = e.regcell(k);
    const float d = velocity_depth(eta[c] - zb[c]);
    u[c] = (e.qfx(e.cellface(3, c)) + e.qfx(e.cellface(7, c))) / 2.0f / d;
    v[c] = (e.qfy(e.cellface(1, c)) + e.qfy(e.cellface(5, c))) / 2.0f / d;
    uv[c] = std::sqrt(u[c] * u[c] + v[c] * v[c]);
  }
  // Irregular cells: the width-weighted mean discharge of all faces on the two sides; an empty
  // slot is face 0, whose width is 0.
  const int nirr = e.nirrcell;
#pragma omp parallel for schedule(static)
  for (int k = 1; k <= nirr; ++k) {
    const int c = e.irrcell(k);
    const float d = velocity_depth(eta[c] - zb[c]);
    float qx = 0.0f, wx = 0.0f, qy = 0.0f, wy = 0.0f;
    for (const int s : {3, 4, 7, 8}) {
      const int f = e.cellface(s, c);
      qx += e.facewidthx(f) * e.qfx(f);
      wx += e.facewidthx(f);
    }
    for (const int s : {1, 2, 5, 6}) {
      const int f = e.cellface(s, c);
      qy += e.facewidthy(f) * e.qfy(f);
      wy += e.facewidthy(f);
    }
    u[c] = qx / (wx * d);
    v[c] = qy / (wy * d);
    uv[c] = std::sqrt(u[c] * u[c] + v[c] * v[c]);
  }
  for (int k = 1; k <= e.nghostpair; ++k) {
    const int a = e.ghostpair(1, k), b = e.ghostpair(2, k);
    u[b] = u[a];
    v[b] = v[a];
    uv[b] = uv[a];
  }
}

void EXP_TEL_SUM_FACE_DISCHARGES() {
  EXP_DEF& e = g_exp;
  const double dt = e.dtexp;
  const int nx = e.nfacesx, ny = e.nfacesy;
  double* sx = e.qfsumx.data() - 1;
  double* sy = e.qfsumy.data() - 1;
  const float* qx = &e.qfx(0);
  const float* qy = &e.qfy(0);
#pragma omp parallel for schedule(static)
  for (int k = 1; k <= nx; ++k) sx[k] += qx[k] * dt;
#pragma omp parallel for schedule(static)
  for (int k = 1; k <= ny; ++k) sy[k] += qy[k] * dt;
}

void EXP_TEL_CLEAR_FACE_SUMS() {
  EXP_DEF& e = g_exp;
  const int nx = e.nfacesx, ny = e.nfacesy;
  double* sx = e.qfsumx.data() - 1;
  double* sy = e.qfsumy.data() - 1;
#pragma omp parallel for schedule(static)
  for (int k = 1; k <= nx; ++k) sx[k] = 0.0;
#pragma omp parallel for schedule(static)
  for (int k = 1; k <= ny; ++k) sy[k] = 0.0;
}

void UPDATE_VARIABLES_TEL() {
  EXP_DEF& e = g_exp;
  FLOW_DEF& fl = g_flow;
  const int n = g_geo.ncells, nx = e.nfacesx, ny = e.nfacesy;
  float* eta = fl.eta.data() - 1;
  const float* etanew = e.etanew.data() - 1;
  const float* qfx = &e.qfx(0);
  const float* qfy = &e.qfy(0);
  float* qfxold = &e.qfxold(0);
  float* qfyold = &e.qfyold(0);
#pragma omp parallel
  {
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) eta[i] = etanew[i];
#pragma omp for schedule(static)
    for (int k = 1; k <= nx; ++k) qfxold[k] = qfx[k];
#pragma omp for schedule(static)
    for (int k = 1; k <= ny; ++k) qfyold[k] = qfy[k];
  }
  for (int k = 1; k <= e.nghostpair; ++k) eta[e.ghostpair(2, k)] = eta[e.ghostpair(1, k)];
}

}  // namespace tqr

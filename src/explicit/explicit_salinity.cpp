// Salinity of the explicit solver on both grids: first-order upwind advection (with diffusion on
// the Cartesian grid) over a salinity interval of one or more flow steps. Every step sums the face
// discharges; when the interval is complete the sums become interval means, the salinity strings
// set their boundary values and the concentrations are updated from the salt content kept with
// the cell volume of the previous update.
#include <algorithm>

#include "explicit/explicit.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "salinity/salinity.h"
#include "utilities/time_helpers.h"

namespace tqr {

namespace {

// Diffusivity of the update: the eddy viscosity of a wet cell, 0 for a dry one.
void set_diffusivity() {
  EXP_DEF& e = g_exp;
  const FLOW_DEF& f = g_flow;
  const int nD = g_geo.ncellsD;
  for (int c = 1; c <= nD; ++c) e.salcell(c).dcoef = f.iwet(c) == 1 ? f.vis(c) : 0.0f;
}

// Boundary values of the salinity strings at the model time. The inflow through a string's open
// face takes the salinity of the dummy cell behind it, so that cell takes the string's value; the
// string's own cell takes it only where the update does not compute it (a water-level cell),
// since overwriting a computed cell would create or destroy salt. A cell on two strings ends
// with the later string's value.
void salinity_string_values() {
  BNDSALEVAL();
  SAL_DEF& s = g_sal;
  const EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells, nD = g.ncellsD;
  for (int r = 1; r <= s.nsalstr; ++r) {
    const SAL_DRIVER& rec = s.salstr(r);
    const int m = std::min<int>(rec.nbndcells, static_cast<int>(std::min(rec.cells.size(), rec.faces.size())));
    for (int j = 1; j <= m; ++j) {
      const int c = rec.cells(j), k = rec.faces(j);
      if (c < 1 || c > nD) continue;
      if (c > n || e.activity(c, 3) == 0) s.sal(c) = rec.salbnd;
      if (c <= n && k >= 1 && k <= g.cell2cell.extent(1)) {
        const int d = g.cell2cell(k, c);
        if (d > n && d <= nD) s.sal(d) = rec.salbnd;
      }
    }
  }
}

// Salt content plus the interval's net inflow, over the new volume: the cell's new salinity,
// and the new volume kept for the next update.
inline float new_salinity(float sal, double& vol, float m, float etanew, float zb, float dx, float dy) {
  const float S = static_cast<float>(static_cast<double>(sal) * vol + static_cast<double>(m));
  const float V = ((etanew - zb) * dx) * dy;
  vol = V;
  return static_cast<float>(static_cast<double>(S) / static_cast<double>(V));
}

// Inside a parallel region: every computed cell takes the salt net(i) of its faces over the
// update interval into its new salinity, then the new values replace the old ones.
template <class Net>
void update_salt_cells(int n, Net&& net) {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  SAL_DEF& s = g_sal;
  float* sal = s.sal.data() - 1;
  float* sal1 = s.sal1.data() - 1;
  SALCELL_TYPE* rec = e.salcell.data() - 1;
  const float* etanew = e.etanew.data() - 1;
  const float* zb = g.zb.data() - 1;
  const float* dx = g.dx.data() - 1;
  const float* dy = g.dy.data() - 1;
#pragma omp for schedule(static)
  for (int i = 1; i <= n; ++i) {
    if (e.activity(i, 3) == 0) continue;
    sal1[i] = new_salinity(sal[i], rec[i].vol, net(i), etanew[i], zb[i], dx[i], dy[i]);
  }
#pragma omp for schedule(static)
  for (int i = 1; i <= n; ++i)
    if (e.activity(i, 3) != 0) sal[i] = sal1[i];
}

}  // namespace

// ---------------------------------------------------------------- Cartesian grid

void UPDATE_SALINITY() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  const float dt = e.dtexp;
  SALCELL_TYPE* rec = e.salcell.data() - 1;
  const float* qx = e.qx.data() - 1;
  const float* qy = e.qy.data() - 1;
#pragma omp parallel for schedule(static)
  for (int c = 1; c <= n; ++c) {
    rec[c].fluxx += static_cast<double>(qx[c] * dt);
    rec[c].fluxy += static_cast<double>(qy[c] * dt);
  }
  // Boundary faces owned by dummy cells (flux strings on the north and east edges).
  for (const FLUXDIR_TYPE& d : e.fluxdir) {
    if (d.cells.size() < 1 || d.cells(1) <= n) continue;
    for (const int c : d.cells) {
      if (d.fdyface) rec[c].fluxy += static_cast<double>(e.qyold(c) * dt);
      else rec[c].fluxx += static_cast<double>(e.qxold(c) * dt);
    }
  }
  e.salclock += dt;
  if (e.salclock < e.salinterval) return;

  set_diffusivity();
  const double clock = static_cast<double>(e.salclock);
#pragma omp parallel for schedule(static)
  for (int c = 1; c <= n; ++c) {
    rec[c].fluxx /= clock;
    rec[c].fluxy /= clock;
  }
  for (const FLUXDIR_TYPE& d : e.fluxdir) {
    if (d.cells.size() < 1 || d.cells(1) <= n) continue;
    for (const int c : d.cells) {
      if (d.fdyface) rec[c].fluxy /= clock;
      else rec[c].fluxx /= clock;
    }
  }
  UPDATE_SALINITY_BC();
  UPDATE_SALT_CONC();
  e.salclock = 0.0f;
}

void UPDATE_SALINITY_BC() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const Array1<float>& sal = g_sal.sal;
  salinity_string_values();
  // Salt through the faces of the flux strings, from the mean discharges: on the north and east
  // edges the dummy cell's face, which no other loop computes.
  for (const FLUXDIR_TYPE& d : e.fluxdir) {
    for (const int c : d.cells) {
      const SALCELL_TYPE& r = e.salcell(c);
      if (d.fdyface) {
        const int s = g.cell2cell(3, c);
        const int u = r.fluxy > 0.0 && s > 0 ? s : c;
        e.salfluxy(c) = static_cast<float>(static_cast<double>(g.dx(c)) * (r.fluxy * sal(u)));
      } else {
        const int w = g.cell2cell(4, c);
        const int u = r.fluxx > 0.0 && w > 0 ? w : c;
        e.salfluxx(c) = static_cast<float>(static_cast<double>(g.dy(c)) * (r.fluxx * sal(u)));
      }
    }
  }
}

void UPDATE_SALT_CONC() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  SAL_DEF& s = g_sal;
  const int n = g.ncells, nD = g.ncellsD;
  const float clock = e.salclock;
  SALCELL_TYPE* rec = e.salcell.data() - 1;
  float* sal = s.sal.data() - 1;
  float* fx = e.salfluxx.data() - 1;
  float* fy = e.salfluxy.data() - 1;
  const float* eta = g_flow.eta.data() - 1;
  const float* zb = g.zb.data() - 1;
  const float* dx = g.dx.data() - 1;
  const float* dy = g.dy.data() - 1;
#pragma omp parallel
  {
    // Upwind advection through each cell's west and south faces.
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      const int w = g.cell2cell(4, i), so = g.cell2cell(3, i);
      const int u = rec[i].fluxx > 0.0 ? w : i, v = rec[i].fluxy > 0.0 ? so : i;
      fx[i] = static_cast<float>(static_cast<double>(dy[i]) * (static_cast<double>(sal[u]) * rec[i].fluxx));
      fy[i] = static_cast<float>(static_cast<double>(dx[i]) * (static_cast<double>(sal[v]) * rec[i].fluxy));
    }
    // Diffusion through the computed faces: the smaller diffusivity of the two cells, the mean
    // depth at the start of the flow step.
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      if (e.activity(i, 1) != 0) {
        const int w = g.cell2cell(4, i);
        const float A = ((eta[i] - zb[i]) + (eta[w] - zb[w])) * dy[i] / 2.0f;
        const float K = std::min(rec[i].dcoef, rec[w].dcoef);
        const float L = (dx[i] + dx[w]) / 2.0f;
        fx[i] -= (sal[i] - sal[w]) * A * K / L;
      }
      if (e.activity(i, 2) != 0) {
        const int so = g.cell2cell(3, i);
        const float A = ((eta[i] - zb[i]) + (eta[so] - zb[so])) * dx[i] / 2.0f;
        const float K = std::min(rec[i].dcoef, rec[so].dcoef);
        const float L = (dy[i] + dy[so]) / 2.0f;
        fy[i] -= (sal[i] - sal[so]) * A * K / L;
      }
    }
    update_salt_cells(n, [&](int i) {
      const int ea = g.cell2cell(2, i), no = g.cell2cell(1, i);
      return (fx[i] - fx[ea] + fy[i] - fy[no]) * clock;
    });
#pragma omp for schedule(static)
    for (int i = 1; i <= nD; ++i) rec[i].fluxx = rec[i].fluxy = 0.0;
  }
}

// ---------------------------------------------------------------- telescoping grid

void UPDATE_SALINITY_TEL() {
  EXP_DEF& e = g_exp;
  const int nx = e.nfacesx, ny = e.nfacesy;
  const float dt = e.dtexp;
  double* sx = e.fsalx.data() - 1;
  double* sy = e.fsaly.data() - 1;
  const float* qx = &e.qfx(0);
  const float* qy = &e.qfy(0);
#pragma omp parallel
  {
#pragma omp for schedule(static)
    for (int f = 1; f <= nx; ++f) sx[f] += static_cast<double>(qx[f] * dt);
#pragma omp for schedule(static)
    for (int f = 1; f <= ny; ++f) sy[f] += static_cast<double>(qy[f] * dt);
  }
  e.salclock += dt;
  if (e.salclock < e.salinterval) return;

  const double clock = static_cast<double>(e.salclock);
#pragma omp parallel
  {
#pragma omp for schedule(static)
    for (int f = 1; f <= nx; ++f) sx[f] /= clock;
#pragma omp for schedule(static)
    for (int f = 1; f <= ny; ++f) sy[f] /= clock;
  }
  set_diffusivity();
  UPDATE_SALINITY_BC_TEL();
  UPDATE_SALT_CONC_TEL();
  e.fsalx.fill(0.0);
  e.fsaly.fill(0.0);
  e.salclock = 0.0f;
}

void UPDATE_SALINITY_BC_TEL() { salinity_string_values(); }

// Faces are ordinary list members here, boundary faces included: an inflowing boundary face
// takes the dummy cell's salinity. No diffusion acts on this grid.
void UPDATE_SALT_CONC_TEL() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  SAL_DEF& s = g_sal;
  const int nx = e.nfacesx, ny = e.nfacesy, n = g.ncells;
  const float clock = e.salclock;
  const double* sx = e.fsalx.data() - 1;
  const double* sy = e.fsaly.data() - 1;
  float* sal = s.sal.data() - 1;
  float* X = &e.salfluxx(0);
  float* Y = &e.salfluxy(0);
#pragma omp parallel
  {
#pragma omp for schedule(static)
    for (int f = 1; f <= nx; ++f) {
      const float q = static_cast<float>(sx[f]);
      const int c = q > 0.0f ? e.facecellx(2, f) : e.facecellx(1, f);
      X[f] = (q * sal[c]) * e.facewidthx(f);
    }
#pragma omp for schedule(static)
    for (int f = 1; f <= ny; ++f) {
      const float q = static_cast<float>(sy[f]);
      const int c = q > 0.0f ? e.facecelly(2, f) : e.facecelly(1, f);
      Y[f] = (q * sal[c]) * e.facewidthy(f);
    }
  }
  // The boundary salt of this update goes into the balance once, before the cells change.
  if (e.balcheck) BALANCECHECK_TEL_SAL_FLUX();
#pragma omp parallel
  {
    update_salt_cells(n, [&](int i) {
      const int* k = &e.cellface(1, i);
      return (X[k[7]] - X[k[2]] + X[k[6]] - X[k[3]] + Y[k[5]] - Y[k[0]] + Y[k[4]] - Y[k[1]]) * clock;
    });
  }
  if (e.balcheck) BALANCECHECK_TEL_SAL_MASS();
}

}  // namespace tqr

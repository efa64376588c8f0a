// Cross-shore boundary strings: their set-up (deep end first), the level along them from the
// integrated set-up, the velocity across them from a one-dimensional balance of forcing, lateral
// mixing and bed friction, and their rows in the momentum and pressure-correction equations.
// The level is integrated for the record; the pressure correction takes the strings' faces as
// flux faces.
//
// A string whose middle open face points north or south runs along x: its level integrates
// FORCEX along x and the solved velocity is v (xswork2, FORCEY, spacing dx). Otherwise it runs
// along y: FORCEY along y, and u is solved (xswork1, FORCEX, spacing dy).
#include <algorithm>
#include <cmath>

#include "boundaries/bnd_rows.h"
#include "boundaries/bnd_setup.h"
#include "boundaries/bnd_strings.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "schemes/conv_coef.h"
#include "steering/wave_fields.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"

namespace tqr {

namespace {

// Lowest speed in the friction coefficient, so that a string at rest still has a finite
// friction-limited velocity (m/s).
constexpr float kMinFrictionSpeed = 0.01f;

// Direction code of the string's middle open face; 0 for a string without cells.
int middle_direction(const CS_TYPE& r) {
  if (r.nbndcells < 1) return 0;
  const int m = std::max(1, r.nbndcells / 2);
  return g_geo.idirface(r.faces(m), r.cells(m));
}

inline float wave_at(const Array1<float>& a, int i) { return i <= a.size() ? a(i) : 0.0f; }

// Bed-friction coefficient (m/s) of cell c moving at (u, v).
float friction_coef(int c, float u, float v) {
  const FLOW_DEF& f = g_flow;
  const FRIC_DEF& fr = g_fric;
  const WAVE_DEF& w = g_wave;
  const float cd = fr.cfrict(c);
  const float us = wave_at(f.us, c), vs = wave_at(f.vs, c);
  float r;
  if (g_run.couplingmode > 2)
    r = FRIC_BED(f.h(c), cd, fr.rough(c), u, v, us, vs, wave_at(w.Worb, c), wave_at(w.Worbrep, c),
                 wave_at(w.Wper, c), wave_at(w.waveangle, c));
  else
    r = FRIC_BED(f.h(c), cd, fr.rough(c), u, v, us, vs, 0.0f, 0.0f, 0.0f, 0.0f);
  return std::max(r, cd * kMinFrictionSpeed);
}

// Cell velocity carried into the ghost cell g at equal discharge per unit width.
float extrapolated(const Array1<float>& phi, int i, int g) {
  const FLOW_DEF& f = g_flow;
  return static_cast<float>(f.iwet(i)) * phi(i) * f.h(i) / f.h(g);
}

}  // namespace

int XSHORE_SWEEPS(int iter) { return iter * iter < 25 ? 30 - iter * iter : 5; }

void bnd_setup_xshore() {
  BND_DEF& b = g_bnd;
  const GEO_DEF& g = g_geo;
  // A cross-shore string solves its momentum along a row of Cartesian or telescoping cells.
  if (!cells_have_compass_faces(g) && b.ncsstr > 0) DIAG_PRINT_ERROR("Cross-shore boundary condition not supported");
  for (int s = 1; s <= b.ncsstr; ++s) {
    CS_TYPE& r = b.cs_str(s);
    READ_BNDSTR(r.bidfile, r.bidpath, r.istrtype, r.idnum, r.nbndcells, r.cells, r.faces);
    const int n = std::max(r.nbndcells, 0);
    // Deep end first: the level is integrated from the first cell towards the shore.
    if (n >= 2 && g.zb(r.cells(1)) > g.zb(r.cells(n))) {
      for (int k = 1; k <= n / 2; ++k) {
        std::swap(r.cells(k), r.cells(n + 1 - k));
        std::swap(r.faces(k), r.faces(n + 1 - k));
      }
    }
    r.xswse = Array1<float>(n, 0.0f);
    r.xswork1 = Array1<float>(n, 0.0f);
    r.xswork2 = Array1<float>(n, 0.0f);
  }
}

void XSHORE_WSE() {
  BND_DEF& b = g_bnd;
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  for (int s = 1; s <= b.ncsstr; ++s) {
    CS_TYPE& r = b.cs_str(s);
    const int n = r.nbndcells;
    if (n < 1) continue;
    r.xswse(1) = f.p(r.cells(1)) * f.gravinv;
    const bool alongx = middle_direction(r) % 2 == 1;
    for (int t = 1; t < n; ++t) {
      const int a = r.cells(t), c = r.cells(t + 1);
      const float fa = alongx ? FORCEX(a) : FORCEY(a), fc = alongx ? FORCEX(c) : FORCEY(c);
      const float d = alongx ? g.x(c) - g.x(a) : g.y(c) - g.y(a);
      r.xswse(t + 1) = r.xswse(t) + (fa + fc) * d / (f.h(c) + f.h(a)) * f.gravinv;
    }
  }
}

void XSHORE_UV() {
  BND_DEF& b = g_bnd;
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  const int sweeps = XSHORE_SWEEPS(f.iter);
  for (int s = 1; s <= b.ncsstr; ++s) {
    CS_TYPE& r = b.cs_str(s);
    const int n = r.nbndcells;
    if (n < 1) continue;
    const bool solve_v = middle_direction(r) % 2 == 1;
    Array1<float>& phi = solve_v ? r.xswork2 : r.xswork1;
    Array1<float>& other = solve_v ? r.xswork1 : r.xswork2;
    for (int t = 1; t <= n; ++t) other(t) = 0.0f;
    const Array1<float>& d = solve_v ? g.dx : g.dy;
    for (int sweep = 1; sweep <= sweeps; ++sweep) {
      for (int t = 1; t <= n; ++t) {
        const int c = r.cells(t);
        float sa = 0.0f, saphi = 0.0f;
        for (int m : {t - 1, t + 1}) {
          if (m < 1 || m > n) continue;
          const int cm = r.cells(m);
          const float a = static_cast<float>(f.iwet(cm)) * 0.5f * (f.vis(c) + f.vis(cm)) * (f.h(c) + f.h(cm)) /
                          d(c) / (d(c) + d(cm));
          sa += a;
          saphi += a * phi(m);
        }
        const int gh = g.cell2cell(r.faces(t), c);
        const float fr = solve_v ? friction_coef(c, f.u(gh), phi(t)) : friction_coef(c, phi(t), f.v(gh));
        const float force = solve_v ? FORCEY(c) : FORCEX(c);
        const float nw = (force + saphi) / (fr + sa + 1.0e-15f);
        phi(t) = static_cast<float>(f.iwet(c)) * (0.5f * nw + 0.5f * phi(t));
      }
    }
  }
}

void BND_VEL_XSHORE() {
  const BND_DEF& b = g_bnd;
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  for (int s = 1; s <= b.ncsstr; ++s) {
    const CS_TYPE& r = b.cs_str(s);
    for (int j = 1; j <= r.nbndcells; ++j) {
      const int i = r.cells(j);
      if (f.iwet(i) == 0) continue;
      const int k = r.faces(j), gh = g.cell2cell(k, i);
      const float a = UPWINDCOEF(f.visk(k, i) * f.hk(k, i) * g.dsxy(k, i), f.flux(k, i));
      const bool xnormal = g.idirface(k, i) % 2 == 0;
      const bool inflow = f.flux(k, i) < 0.0f;
      if (inflow && xnormal) {
        f.u(gh) = r.xswork1(j);
        f.su(i) += a * f.u(gh);
        f.spu(i) -= a;
        f.v(gh) = extrapolated(f.v, i, gh);
      } else if (inflow) {
        f.v(gh) = r.xswork2(j);
        f.sv(i) += a * f.v(gh);
        f.spv(i) -= a;
        f.u(gh) = extrapolated(f.u, i, gh);
      } else {
        f.u(gh) = extrapolated(f.u, i, gh);
        f.v(gh) = extrapolated(f.v, i, gh);
      }
      f.acoef(k, i) = 0.0f;
    }
  }
}

// Every open face of a cross-shore string is cut from the pressure correction, outflow as well as
// inflow: its flux is the one its ghost velocity gives (BNDFLUX), and the continuity row of its
// cell takes exactly that flux. Holding the string's level through an outflow face (the ghost's
// correction to that level with the coefficient of the cell's opposite side) made the row move
// water that no face flux carried, for as long as the ghost's level differed from the string's:
// on a sloping beach, with the set-up along the string, without end.
void BND_PP_XSHORE() {
  const BND_DEF& b = g_bnd;
  FLOW_DEF& f = g_flow;
  for (int s = 1; s <= b.ncsstr; ++s) {
    const CS_TYPE& r = b.cs_str(s);
    for (int j = 1; j <= r.nbndcells; ++j) f.acoef(r.faces(j), r.cells(j)) = 0.0f;
  }
}

}  // namespace tqr

// Corrections that close each outer iteration of the implicit step: the solved pressure
// correction applied to velocities, face fluxes, kinematic pressure and depth (PVFC), and the
// gradients, face pressures and face depths of the next outer iteration (FLOW_GRAD_INTERP).
#include <algorithm>

#include "boundaries/boundaries.h"
#include "derivatives/derivatives.h"
#include "flow/flow.h"
#include "flow/flow_imp_private.h"
#include "geospatial/geo.h"
#include "geospatial/skew_offset.h"
#include "interpolation/interpolation.h"

namespace tqr {

namespace {

// Copies field values of the cells of the closed-boundary pairs into their dummy cells.
void copy_to_closed_ghosts(Array1<float>& a) {
  const BND_DEF& b = g_bnd;
  const GEO_DEF& g = g_geo;
  for (int n = 1; n <= b.nbndcf; ++n) a(g.cell2cell(b.ibndface(n), b.ibndcell(n))) = a(b.ibndcell(n));
}

// Calls copy(cell, ghost) for every open face of every flux string.
template <class F>
void for_flux_ghosts(F&& copy) {
  const BND_DEF& b = g_bnd;
  const GEO_DEF& g = g_geo;
  for (int s = 1; s <= b.nqstr; ++s) {
    const Q_TYPE& r = b.q_str(s);
    for (int k = 1; k <= r.nbndcells; ++k) copy(r.cells(k), g.cell2cell(r.faces(k), r.cells(k)));
  }
}

// Calls copy(cell, ghost) for every open face of every cross-shore string; with `still_only`
// only for the faces without outflow (flux <= 0).
template <class F>
void for_xshore_ghosts(bool still_only, F&& copy) {
  const BND_DEF& b = g_bnd;
  const GEO_DEF& g = g_geo;
  for (int s = 1; s <= b.ncsstr; ++s) {
    const CS_TYPE& r = b.cs_str(s);
    for (int k = 1; k <= r.nbndcells; ++k) {
      const int i = r.cells(k), f = r.faces(k);
      if (still_only && !(g_flow.flux(f, i) <= 0.0f)) continue;
      copy(i, g.cell2cell(f, i));
    }
  }
}

}  // namespace

void PVFC() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const int n = g.ncells, nD = g.ncellsD;

  // The ghost cells of closed walls, flux and cross-shore strings take their cell's correction,
  // so nothing is corrected through those faces (their fluxes come from the ghost velocities).
  copy_to_closed_ghosts(f.pp);
  for_flux_ghosts([&](int i, int j) { f.pp(j) = f.pp(i); });
  for_xshore_ghosts(false, [&](int i, int j) { f.pp(j) = f.pp(i); });
  // A plain gradient is formed in the correction loop itself (one pass over the cells fewer).
  const GRADCOEF_TYPE& op = g_der.gow;
  const bool inline_grad = DER_GRAD_PLAIN(op, g_der.nlim);
  if (!inline_grad) DER_GRAD_EVAL(op, g_der.nlim, f.pp, f.dppx, f.dppy);

  const bool skew = f.skewcor;
  const int njoint = g.ncelljoint, npoly = g.ncellpoly;
  const float prelax = f.relaxsolv(8), pcorfac = f.pcorfac;
#pragma omp parallel
  {
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      if (inline_grad) der::plain_gradient(op, i, f.pp, f.dppx(i), f.dppy(i));
      if (f.iwet(i) == 0) continue;
      const float m = f.h(i) * f.dcoef(i) / (1.0f - f.anbratio(i) + 1.0e-15f);
      f.u(i) -= m * f.dppx(i);
      f.v(i) -= m * f.dppy(i);
      for (int l = 1; l <= g.nuface(i); ++l) {
        const int k = g.kuface(l, i);
        const int j = g.cell2cell(k, i);
        if (f.iwet(j) == 0) continue;
        f.flux(k, i) -= f.acoef(k, i) * (f.pp(j) - f.pp(i));
        f.flux(g.nbrface(k, i), j) = -f.flux(k, i);
      }
    }
    if (skew) {
#pragma omp for schedule(static)
      for (int l = 1; l <= njoint; ++l) {
        const int i = g.idcelljoint(l);
        if (f.iwet(i) == 0) continue;
        joint_owned_faces(g, i, [&](bool xface, int k, int j, JointSkew s) {
          if (j > n || f.iwet(j) == 0 || s.side == SkewSide::kNone) return;
          const Array1<float>& gpp = xface ? f.dppy : f.dppx;
          if (s.side == SkewSide::kOwner) f.flux(k, i) += s.offset * f.acoef(k, i) * gpp(i);
          else f.flux(k, i) -= s.offset * f.acoef(k, i) * gpp(j);
          f.flux(g.nbrface(k, i), j) = -f.flux(k, i);
        });
      }
#pragma omp for schedule(static)
      for (int i = 1; i <= npoly; ++i) {
        if (f.iwet(i) == 0) continue;
        for (int e = 1; e <= g.nuface(i); ++e) {
          const int k = g.kuface(e, i);
          const int j = g.cell2cell(k, i);
          if (j > n || f.iwet(j) == 0) continue;
          const int m = g.nbrface(k, i);
          f.flux(k, i) += f.acoef(k, i) * (poly_skew(g, k, i, f.dppx(i), f.dppy(i)) -
                                           poly_skew(g, m, j, f.dppx(j), f.dppy(j)));
          f.flux(m, j) = -f.flux(k, i);
        }
      }
    }
#pragma omp for schedule(static)
    for (int i = 1; i <= nD; ++i) {
      f.p(i) += prelax * f.pp(i);
      f.h(i) = std::max(f.hmin, f.p(i) * f.gravinv - g.zb(i));
      f.pp(i) = pcorfac * f.pp(i);
    }
  }

  copy_to_closed_ghosts(f.p);
  auto follow = [&](int i, int j) {
    f.p(j) = f.p(i);
    f.h(j) = std::max(f.hmin, f.p(i) * f.gravinv - g.zb(j));
  };
  for_flux_ghosts(follow);
  // Cross-shore ghosts behind outflow faces keep their own values.
  for_xshore_ghosts(true, follow);
}

void FACE_DEPTH_PRESSURE_GRADIENT() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const int n = g.ncells;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    float sx = 0.0f, sy = 0.0f;
    for (int k = 1; k <= g.ncface(i); ++k) {
      f.hk(k, i) = std::max(f.hmin, f.pk(k, i) * f.gravinv - g.zbk(k, i));
      sx += f.pk(k, i) * g.dsx(k, i);
      sy += f.pk(k, i) * g.dsy(k, i);
    }
    f.dpx(i) = sx / g.areap(i);
    f.dpy(i) = sy / g.areap(i);
  }
}

void FLOW_GRAD_INTERP() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const GRADCOEF_TYPE& op = g_der.gow;
  if (!f.skewcor && DER_GRAD_PLAIN(op, g_der.nlim)) {
    // One pass over the cells: velocity gradients, face pressures (linear between wet cells,
    // else the wet side's value), face depths and the pressure gradient. Each cell writes only its
    // own faces (and the slot of a dummy neighbour), taking every face value as its owner (the
    // lower-numbered cell, or the active cell beside a dummy) computes it, so the values are those
    // of the separate passes.
    const Array2<float>& fintp = g_interp.fintp;
    const int n = g.ncells;
    auto face_p = [&](int i, int j, float w) {
      const bool wi = f.iwet(i) == 1, wj = f.iwet(j) == 1;
      if (wi && wj) return (1.0f - w) * f.p(i) + w * f.p(j);
      if (wi) return f.p(i);
      if (wj) return f.p(j);
      return (f.p(i) + f.p(j)) * 0.5f;
    };
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) {
      der::plain_gradient2(op, i, f.u, f.v, f.dux(i), f.duy(i), f.dvx(i), f.dvy(i));
      float sx = 0.0f, sy = 0.0f;
      for (int k = 1; k <= g.ncface(i); ++k) {
        const int j = g.cell2cell(k, i);
        float pk;
        if (j > i) {
          pk = face_p(i, j, fintp(k, i));
          if (j > n) f.pk(g.nbrface(k, i), j) = pk;
        } else {
          pk = face_p(j, i, fintp(g.nbrface(k, i), j));
        }
        f.pk(k, i) = pk;
        f.hk(k, i) = std::max(f.hmin, pk * f.gravinv - g.zbk(k, i));
        sx += pk * g.dsx(k, i);
        sy += pk * g.dsy(k, i);
      }
      f.dpx(i) = sx / g.areap(i);
      f.dpy(i) = sy / g.areap(i);
    }
    return;
  }
  DER_GRADVEC_EVAL(g_der.gow, g_der.nlim, f.u, f.v, f.dux, f.duy, f.dvx, f.dvy);
  if (g_der.nlim > 0) SLOPELIM(f.p, g_der.nlim, f.dpx, f.dpy);
  INTERP_SCAL_CELL2FACE(f.p, 1, f.pk, f.dpx, f.dpy);
  FACE_DEPTH_PRESSURE_GRADIENT();
}

}  // namespace tqr

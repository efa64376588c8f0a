// Cartesian explicit kernels: momentum (face unit discharges), wetting and drying of the faces,
// and continuity (water level with the depth film and wet flags).
//
// Every loop over the active cells writes only the entries of its own cell (its west and south
// faces, its centre, its south-west corner) and reads what no iteration of the same loop writes,
// so the results do not depend on the number of threads.
#include <cmath>

#include "derivatives/derivatives.h"
#include "explicit/explicit.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "meteorological/met.h"
#include "steering/wave_fields.h"
#include "utilities/diag_lib.h"

namespace tqr {

namespace {

// Neighbour table as a flat view: cell2cell(k, i) with the face index first.
struct Nbr {
  const int* p;
  long stride;
  explicit Nbr(const GEO_DEF& g) : p(g.cell2cell.data()), stride(g.cell2cell.extent(1)) {}
  int operator()(int k, int i) const { return p[(i - 1) * stride + (k - 1)]; }
};

// View of a 1-based array by pointer (p[i] is element i).
template <class T>
T* one(Array1<T>& a) { return a.data() - 1; }
template <class T>
const T* one(const Array1<T>& a) { return a.data() - 1; }

}  // namespace

void UPDATE_WETDRY() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const Nbr nb(g);
  const int n = g.ncells;
  const float hd = e.hdryexp;
  const float* eta = one(g_flow.eta);
  const float* zb = one(g.zb);
  float* qx = one(e.qx);
  float* qy = one(e.qy);
  auto face = [hd](float hi, float hn, float q) {
    const bool di = hi <= hd, dn = hn <= hd;
    if (di && dn) return 0.0f;
    if (dn && q > 0.0f) return 0.0f;  // out of the dry neighbour
    if (di && q < 0.0f) return 0.0f;  // out of the dry cell
    return q;
  };
  // Faces on the grid's edge are left as the boundaries set them: a dummy cell mirrors its active
  // cell, so a flux string running onto a dry cell would otherwise be closed on the south and west
  // edges (the faces of the north and east edges belong to dummy cells, which this loop does not
  // visit).
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const float hi = eta[i] - zb[i];
    const int W = nb(4, i), S = nb(3, i);
    if (W <= n) qx[i] = face(hi, eta[W] - zb[W], qx[i]);
    if (S <= n) qy[i] = face(hi, eta[S] - zb[S], qy[i]);
  }
}

void UPDATE_WSE() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const Nbr nb(g);
  const int n = g.ncells;
  const float dt = e.dtexp, hd = e.hdryexp;
  const double film = 0.1 * static_cast<double>(hd);
  const float* eta = one(f.eta);
  const float* zb = one(g.zb);
  const float* dx = one(g.dx);
  const float* dy = one(g.dy);
  const float* qx = one(e.qx);
  const float* qy = one(e.qy);
  float* etanew = one(e.etanew);
  int* iwet = one(f.iwet);
  double* added = one(e.filmvol);
  const int* act3 = e.activity.data() + 2 * e.activity.extent(1) - 1;  // column 3, 1-based
  // The floor keeps a film of 0.1 hdryexp; the water it adds is booked per cell.
  auto floor_and_flag = [&](int i) {
    const double d = static_cast<double>(etanew[i]) - static_cast<double>(zb[i]);
    if (film >= d) {
      const float raised = static_cast<float>(static_cast<double>(zb[i]) + film);
      added[i] += (static_cast<double>(raised) - static_cast<double>(etanew[i])) *
                  static_cast<double>(dx[i]) * static_cast<double>(dy[i]);
      etanew[i] = raised;
    }
    iwet[i] = d > static_cast<double>(hd) ? 1 : 0;
  };
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    if (act3[i] & 1) {
      const int N = nb(1, i), E = nb(2, i);
      etanew[i] = eta[i] + dt * ((qy[i] - qy[N]) * dx[i] + (qx[i] - qx[E]) * dy[i]) / (dx[i] * dy[i]);
    }
    floor_and_flag(i);
  }
  if (e.structxon && e.rmxon) {
    // Inside a mound the water fills only the pores.
    for (int k = 1; k <= e.nrm; ++k) {
      const int c = e.rmcell(k);
      if (act3[c] & 1) {
        const int N = nb(1, c), E = nb(2, c);
        etanew[c] = eta[c] + ((qy[c] - qy[N]) * dx[c] + (qx[c] - qx[E]) * dy[c]) *
                                 (1.0f / e.rmpor(k)) * dt / (dx[c] * dy[c]);
      }
      floor_and_flag(c);
    }
  }
  UPDATEDUMMYCELLS(e.etanew);
}

void UPDATE_MOMENTUM() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  const FRIC_DEF& fr = g_fric;
  const MET_DEF& m = g_met;
  const Nbr nb(g);
  const int n = g.ncells, nD = g.ncellsD;
  const float* eta = one(f.eta);

  // A level out of range (or not a number) stops the run before any face is updated.
  bool bad = false;
#pragma omp parallel for schedule(static) reduction(|| : bad)
  for (int i = 1; i <= nD; ++i)
    if (!(eta[i] <= 1000.0f)) bad = true;
  if (bad) DIAG_PRINT_ERROR("ETA values greater than 100 are evident. Reduce the timestep.");

  const float* zb = one(g.zb);
  const float* dx = one(g.dx);
  const float* dy = one(g.dy);
  const float* vis = one(f.vis);
  const float* u = one(f.u);
  const float* v = one(f.v);
  const float* uf = one(e.uface);
  const float* vf = one(e.vface);
  const float* qxo = one(e.qxold);
  const float* qyo = one(e.qyold);
  const float* rr = one(e.rhorel);
  const float* cf = one(fr.cfrict);
  const float* ue = one(fr.uelwc);
  const float* pa = one(m.pressatm);
  const float* tx = one(m.tauwindx);
  const float* ty = one(m.tauwindy);
  const float* wx = one(g_wave.wavestrx);
  const float* wy = one(g_wave.wavestry);
  float* qx = one(e.qx);
  float* qy = one(e.qy);
  const bool flux = e.expadv || e.exptermon;
  float* mxx = flux ? one(e.momxx) : nullptr;
  float* myy = flux ? one(e.momyy) : nullptr;
  float* mxy = flux ? one(e.momxy) : nullptr;
  float* myx = flux ? one(e.momyx) : nullptr;
  float* mdx = one(e.momdivx);
  float* mdy = one(e.momdivy);
  const int* act1 = e.activity.data() - 1;
  const int* act2 = e.activity.data() + e.activity.extent(1) - 1;
  const float dt = e.dtexp, grav = f.grav;
  const float theta = g.gridangle * 0.017453292f;
  const float corx = std::cos(theta) * f.fcorc;
  // Atmospheric pressure acts as the head anomaly p / (rhow g); only its differences matter.
  const float headper = 1.0f / (f.rhow * grav);
  auto h = [&](int c) { return eta[c] - zb[c]; };
  // Pressure bracket of the face between cell i and its neighbour c across the face:
  //   rr(i) h(i)^2 - rr(c) h(c)^2 - (zb(c) - zb(i)) (h(i) + h(c)) rbar
  // evaluated in the equal form rbar (h(i) + h(c)) (eta(i) - eta(c)) + (rr(i) - rr(c)) / 2
  // (h(i)^2 + h(c)^2), which is exactly 0 for a level surface over any bed (still water stays
  // still to the last bit), plus the head anomaly of the atmospheric pressure.
  auto bracket = [&](int i, int c) {
    const float hi = h(i), hc = h(c), rbar = (rr[i] + rr[c]) / 2.0f;
    const float p = rbar * (hi + hc) * ((eta[i] - eta[c]) + (pa[i] - pa[c]) * headper);
    const float drr = (rr[i] - rr[c]) / 2.0f;
    return drr == 0.0f ? p : p + drr * (hi * hi + hc * hc);
  };
  const bool adv = e.expadv, mix = e.exptermon;

#pragma omp parallel
  {
    if (flux) {
      // Viscous momentum fluxes at centres and south-west corners.
#pragma omp for schedule(static)
      for (int i = 1; i <= n; ++i) {
        if (!mix) {
          mxx[i] = myy[i] = mxy[i] = myx[i] = 0.0f;
          continue;
        }
        const int N = nb(1, i), E = nb(2, i), S = nb(3, i), W = nb(4, i);
        const int SW = nb(4, S);
        const float hi = h(i);
        mxx[i] = -hi * vis[i] * (uf[E] - uf[i]) / dx[i];
        myy[i] = -hi * vis[i] * (vf[N] - vf[i]) / dy[i];
        float nuc, hc;
        if (SW < 1) {
          nuc = (vis[i] + vis[S] + vis[W]) / 3.0f;
          hc = (hi + h(S) + h(W)) / 3.0f;
        } else {
          nuc = (vis[i] + vis[S] + vis[W] + vis[SW]) / 4.0f;
          hc = (hi + h(S) + h(W) + h(SW)) / 4.0f;
        }
        mxy[i] = -nuc * hc * (uf[i] - uf[S]) / ((dy[i] + dy[S]) / 2.0f);
        myx[i] = -nuc * hc * (vf[i] - vf[W]) / ((dx[i] + dx[W]) / 2.0f);
      }
      // No viscous stress at a corner that touches a dummy cell.
#pragma omp for schedule(static)
      for (int k = 1; k <= e.ncornercells; ++k) {
        const int c = e.cornercells(k);
        mxy[c] = myx[c] = 0.0f;
      }
      if (adv) {
        // Advective fluxes, first-order upwind: centres, then corners, then the corner rows
        // whose two dummy cells stand at one place.
#pragma omp for schedule(static)
        for (int i = 1; i <= n; ++i) {
          const int N = nb(1, i), E = nb(2, i);
          float qc = (qxo[i] + qxo[E]) / 2.0f;
          mxx[i] += qc * uf[qc > 0.0f ? i : E];
          qc = (qyo[i] + qyo[N]) / 2.0f;
          myy[i] += qc * vf[qc > 0.0f ? i : N];
        }
#pragma omp for schedule(static)
        for (int i = 1; i <= n; ++i) {
          const int S = nb(3, i), W = nb(4, i);
          float qc = (qyo[i] + qyo[W]) / 2.0f;
          mxy[i] += qc * uf[qc > 0.0f ? S : i];
          qc = (qxo[i] + qxo[S]) / 2.0f;
          myx[i] += qc * vf[qc > 0.0f ? W : i];
        }
#pragma omp single
        for (int r = 1; r <= e.nghostcorners; ++r) {
          const int N = e.ghostcorners(1, r), Q = e.ghostcorners(2, r);
          const int i = e.ghostcorners(3, r), NW = e.ghostcorners(4, r);
          float qc = (qyo[N] + qyo[NW]) / 2.0f;
          mxy[N] = qc * u[qc > 0.0f ? i : N];
          qc = (qxo[Q] + qxo[i]) / 2.0f;
          myx[Q] = qc * v[qc > 0.0f ? NW : N];
        }
      }
      // Divergence of the momentum fluxes at the west and south faces.
#pragma omp for schedule(static)
      for (int i = 1; i <= n; ++i) {
        const int N = nb(1, i), E = nb(2, i), S = nb(3, i), W = nb(4, i);
        mdx[i] = (mxy[N] - mxy[i]) / dy[i] + (mxx[i] - mxx[W]) / ((dx[W] + dx[i]) / 2.0f);
        mdy[i] = (myx[E] - myx[i]) / dx[i] + (myy[i] - myy[S]) / ((dy[i] + dy[S]) / 2.0f);
      }
    }
    // Face update: pressure, waves, momentum fluxes, wind and Coriolis explicit, bottom friction
    // on the new discharge.
#pragma omp for schedule(static)
    for (int i = 1; i <= n; ++i) {
      if (act1[i] & 1) {
        const int W = nb(4, i);
        const float delta = (dx[i] + dx[W]) / 2.0f;
        const float hf = (h(i) + h(W)) / 2.0f;
        const float cff = (cf[i] + cf[W]) / 2.0f, uff = (ue[i] + ue[W]) / 2.0f;
        const float F = -grav * (bracket(i, W) / delta) / 2.0f + wx[i] - (flux ? mdx[i] : 0.0f) +
                        (tx[i] + tx[W]) / 2.0f + corx * qyo[i];
        qx[i] = (qxo[i] + dt * F) / (1.0f + dt * cff * uff / hf);
      }
      if (act2[i] & 1) {
        const int S = nb(3, i);
        const float delta = (dy[i] + dy[S]) / 2.0f;
        const float hf = (h(i) + h(S)) / 2.0f;
        const float cff = (cf[i] + cf[S]) / 2.0f, uff = (ue[i] + ue[S]) / 2.0f;
        const float F = -grav * (bracket(i, S) / delta) / 2.0f + wy[i] - (flux ? mdy[i] : 0.0f) +
                        (ty[i] + ty[S]) / 2.0f - corx * qxo[i];
        qy[i] = (qyo[i] + dt * F) / (1.0f + dt * cff * uff / hf);
      }
    }
  }

  if (e.structxon && e.rmxon) {
    // Faces in a mound: pressure and Coriolis against a linear and quadratic porous resistance.
    const float* uv = one(f.uv);
    for (int k = 1; k <= e.nrmu; ++k) {
      const int c = e.rmucell(k);
      if (!(act1[c] & 1)) continue;
      const int W = nb(4, c);
      const float ub = (uv[c] + uv[W]) / 2.0f;
      qx[c] = (qxo[c] + dt * (-grav * (bracket(c, W) / e.rmulen(k)) / 2.0f + corx * qyo[c])) /
              (e.rmub(k) * dt * grav * ub + (e.rmua(k) * dt * grav + 1.0f));
    }
    for (int k = 1; k <= e.nrmv; ++k) {
      const int c = e.rmvcell(k);
      if (!(act2[c] & 1)) continue;
      const int S = nb(3, c);
      const float ub = (uv[c] + uv[S]) / 2.0f;
      qy[c] = (qyo[c] + dt * (-grav * (bracket(c, S) / e.rmvlen(k)) / 2.0f - corx * qxo[c])) /
              (e.rmvb(k) * dt * grav * ub + (e.rmva(k) * dt * grav + 1.0f));
    }
  }
}

double EXP_FILM_VOLUME() {
  double sum = 0.0;
  for (double v : g_exp.filmvol) sum += v;
  return sum;
}

void EXP_ETAGRAD() {
  EXP_DEF& e = g_exp;
  FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  const float* eta = one(f.eta);
  const float* zb = one(g.zb);
  const int* iwet = one(f.iwet);
  float* s = one(e.etascratch);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) s[i] = iwet[i] == 1 ? eta[i] : zb[i];
  DER_GRAD_EVAL(g_der.goa, 0, e.etascratch, f.etagradx, f.etagrady);
}

}  // namespace tqr

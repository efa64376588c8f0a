// Cartesian explicit kernels: momentum (face unit discharges), wetting and drying of the faces,
// and continuity (water level with the depth film and wet flags).
//
// Every loop over the active cells writes only the entries of its own cell (its west and south
// faces, its centre, its south-west corner) and reads what no iteration of the same loop writes,
// so the results do not depend on the number of threads.
#include <omp.h>

#include <atomic>
#include <cmath>

#include "derivatives/derivatives.h"
#include "explicit/explicit.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "utilities/team.h"
#include "meteorological/met.h"
#include "steering/wave_fields.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"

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

// A face's discharge after wetting and drying: closed between two dry cells and out of a dry
// cell (hi, hn the depths of the cell and its neighbour across the face, q out of the neighbour
// when positive).
inline float wetdry_face(float hd, float hi, float hn, float q) {
  const bool di = hi <= hd, dn = hn <= hd;
  if (di && dn) return 0.0f;
  if (dn && q > 0.0f) return 0.0f;  // out of the dry neighbour
  if (di && q < 0.0f) return 0.0f;  // out of the dry cell
  return q;
}

// The continuity update of the Cartesian cells and its film floor and wet flags.
struct LevelUpdate {
  const Nbr nb;
  const float dt, hd;
  const double film;
  const float *eta, *zb, *dx, *dy, *qx, *qy;
  float* etanew;
  int* iwet;
  double* added;
  const int* act3;
  LevelUpdate(EXP_DEF& e, FLOW_DEF& f, const GEO_DEF& g)
      : nb(g), dt(e.dtexp), hd(e.hdryexp), film(0.1 * static_cast<double>(e.hdryexp)), eta(one(f.eta)),
        zb(one(g.zb)), dx(one(g.dx)), dy(one(g.dy)), qx(one(e.qx)), qy(one(e.qy)), etanew(one(e.etanew)),
        iwet(one(f.iwet)), added(one(e.filmvol)),
        act3(e.activity.data() + 2 * e.activity.extent(1) - 1) {}  // column 3, 1-based
  // The floor keeps a film of 0.1 hdryexp; the water it adds is booked per cell.
  void floor_and_flag(int i) const {
    const double d = static_cast<double>(etanew[i]) - static_cast<double>(zb[i]);
    if (film >= d) {
      const float raised = static_cast<float>(static_cast<double>(zb[i]) + film);
      added[i] += (static_cast<double>(raised) - static_cast<double>(etanew[i])) *
                  static_cast<double>(dx[i]) * static_cast<double>(dy[i]);
      etanew[i] = raised;
    }
    iwet[i] = d > static_cast<double>(hd) ? 1 : 0;
  }
  void cell(int i) const {
    if (act3[i] & 1) {
      const int N = nb(1, i), E = nb(2, i);
      etanew[i] = eta[i] + dt * ((qy[i] - qy[N]) * dx[i] + (qx[i] - qx[E]) * dy[i]) / (dx[i] * dy[i]);
    }
    floor_and_flag(i);
  }
};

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
  // Faces on the grid's edge are left as the boundaries set them: a dummy cell mirrors its active
  // cell, so a flux string running onto a dry cell would otherwise be closed on the south and west
  // edges (the faces of the north and east edges belong to dummy cells, which this loop does not
  // visit).
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const float hi = eta[i] - zb[i];
    const int W = nb(4, i), S = nb(3, i);
    if (W <= n) qx[i] = wetdry_face(hd, hi, eta[W] - zb[W], qx[i]);
    if (S <= n) qy[i] = wetdry_face(hd, hi, eta[S] - zb[S], qy[i]);
  }
}

void UPDATE_WSE() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const int n = g.ncells;
  const LevelUpdate lv(e, f, g);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) lv.cell(i);
  if (e.structxon && e.rmxon) {
    // Inside a mound the water fills only the pores.
    const Nbr& nb = lv.nb;
    const float dt = lv.dt;
    const float *eta = lv.eta, *dx = lv.dx, *dy = lv.dy, *qx = lv.qx, *qy = lv.qy;
    float* etanew = lv.etanew;
    for (int k = 1; k <= e.nrm; ++k) {
      const int c = e.rmcell(k);
      if (lv.act3[c] & 1) {
        const int N = nb(1, c), E = nb(2, c);
        etanew[c] = eta[c] + ((qy[c] - qy[N]) * dx[c] + (qx[c] - qx[E]) * dy[c]) *
                                 (1.0f / e.rmpor(k)) * dt / (dx[c] * dy[c]);
      }
      lv.floor_and_flag(c);
    }
  }
  UPDATEDUMMYCELLS(e.etanew);
}

namespace {

// Lowers `first` to `mine` when `mine` is smaller (the first cell any thread found).
void lower_to(std::atomic<int>& first, int mine) {
  for (int seen = first.load(std::memory_order_relaxed); mine < seen;)
    if (first.compare_exchange_weak(seen, mine, std::memory_order_relaxed)) break;
}


// The threads of the face and level pass meet at spinning barriers (the step's team has a
// processor for each).
TeamBarrier g_face_barrier;

// The fields and constants of the face and level pass as 1-based views, and the work of one cell
// in each of its loops.
struct MomentumPass {
  const Nbr nb;
  const int n, nD;
  const float *eta, *zb, *dx, *dy, *vis, *u, *v, *uf, *vf, *qxo, *qyo, *rr, *cf, *ue, *pa, *tx, *ty,
      *wx, *wy;
  float *qx, *qy;
  const bool flux, adv, mix;
  float *mxx, *myy, *mxy, *myx, *mdx, *mdy;
  const int *act1, *act2;
  const float dt, grav, hd, corx, headper;
  const LevelUpdate lv;

  MomentumPass(EXP_DEF& e, FLOW_DEF& f, const GEO_DEF& g, const FRIC_DEF& fr, const MET_DEF& m)
      : nb(g), n(g.ncells), nD(g.ncellsD), eta(one(f.eta)), zb(one(g.zb)), dx(one(g.dx)),
        dy(one(g.dy)), vis(one(f.vis)), u(one(f.u)), v(one(f.v)), uf(one(e.uface)),
        vf(one(e.vface)), qxo(one(e.qxold)), qyo(one(e.qyold)), rr(one(e.rhorel)),
        cf(one(fr.cfrict)), ue(one(fr.uelwc)), pa(one(m.pressatm)), tx(one(m.tauwindx)),
        ty(one(m.tauwindy)), wx(one(g_wave.wavestrx)), wy(one(g_wave.wavestry)), qx(one(e.qx)),
        qy(one(e.qy)), flux(e.expadv || e.exptermon), adv(e.expadv), mix(e.exptermon),
        mxx(flux ? one(e.momxx) : nullptr), myy(flux ? one(e.momyy) : nullptr),
        mxy(flux ? one(e.momxy) : nullptr), myx(flux ? one(e.momyx) : nullptr),
        mdx(one(e.momdivx)), mdy(one(e.momdivy)), act1(e.activity.data() - 1),
        act2(e.activity.data() + e.activity.extent(1) - 1), dt(e.dtexp), grav(f.grav),
        hd(e.hdryexp), corx(std::cos(g.gridangle * 0.017453292f) * f.fcorc),
        // Atmospheric pressure acts as the head anomaly p / (rhow g); only its differences matter.
        headper(1.0f / (f.rhow * grav)), lv(e, f, g) {}

  float h(int c) const { return eta[c] - zb[c]; }
  // Pressure bracket of the face between cell i and its neighbour c across the face:
  //   rr(i) h(i)^2 - rr(c) h(c)^2 - (zb(c) - zb(i)) (h(i) + h(c)) rbar
  // evaluated in the equal form rbar (h(i) + h(c)) (eta(i) - eta(c)) + (rr(i) - rr(c)) / 2
  // (h(i)^2 + h(c)^2), which is exactly 0 for a level surface over any bed (still water stays
  // still to the last bit), plus the head anomaly of the atmospheric pressure.
  float bracket(int i, int c) const {
    const float hi = h(i), hc = h(c), rbar = (rr[i] + rr[c]) / 2.0f;
    const float p = rbar * (hi + hc) * ((eta[i] - eta[c]) + (pa[i] - pa[c]) * headper);
    const float drr = (rr[i] - rr[c]) / 2.0f;
    return drr == 0.0f ? p : p + drr * (hi * hi + hc * hc);
  }
  // First-order upwind advective fluxes of cell i at its centre and its south-west corner.
  void adv_centre(int i, float& axx, float& ayy) const {
    const int N = nb(1, i), E = nb(2, i);
    float qc = (qxo[i] + qxo[E]) / 2.0f;
    axx = qc * uf[qc > 0.0f ? i : E];
    qc = (qyo[i] + qyo[N]) / 2.0f;
    ayy = qc * vf[qc > 0.0f ? i : N];
  }
  void adv_corner(int i, float& axy, float& ayx) const {
    const int S = nb(3, i), W = nb(4, i);
    float qc = (qyo[i] + qyo[W]) / 2.0f;
    axy = qc * uf[qc > 0.0f ? S : i];
    qc = (qxo[i] + qxo[S]) / 2.0f;
    ayx = qc * vf[qc > 0.0f ? W : i];
  }

  // Viscous momentum fluxes of cell i at its centre and south-west corner, the advective ones
  // added.
  void cell_fluxes(int i) const {
    float xx = 0.0f, yy = 0.0f, xy = 0.0f, yx = 0.0f;
    if (mix) {
      const int N = nb(1, i), E = nb(2, i), S = nb(3, i), W = nb(4, i);
      const int SW = nb(4, S);
      const float hi = h(i);
      xx = -hi * vis[i] * (uf[E] - uf[i]) / dx[i];
      yy = -hi * vis[i] * (vf[N] - vf[i]) / dy[i];
      float nuc, hc;
      if (SW < 1) {
        nuc = (vis[i] + vis[S] + vis[W]) / 3.0f;
        hc = (hi + h(S) + h(W)) / 3.0f;
      } else {
        nuc = (vis[i] + vis[S] + vis[W] + vis[SW]) / 4.0f;
        hc = (hi + h(S) + h(W) + h(SW)) / 4.0f;
      }
      xy = -nuc * hc * (uf[i] - uf[S]) / ((dy[i] + dy[S]) / 2.0f);
      yx = -nuc * hc * (vf[i] - vf[W]) / ((dx[i] + dx[W]) / 2.0f);
    }
    if (adv) {
      float a, b;
      adv_centre(i, a, b);
      xx += a;
      yy += b;
      adv_corner(i, a, b);
      xy += a;
      yx += b;
    }
    mxx[i] = xx;
    myy[i] = yy;
    mxy[i] = xy;
    myx[i] = yx;
  }
  // No viscous stress at a corner that touches a dummy cell: its advective flux alone.
  void dummy_corner(int c) const {
    float xy = 0.0f, yx = 0.0f;
    if (adv) {
      float a, b;
      adv_corner(c, a, b);
      xy += a;
      yx += b;
    }
    mxy[c] = xy;
    myx[c] = yx;
  }
  // The corner rows whose two dummy cells stand at one place.
  void ghost_corners(const EXP_DEF& e) const {
    for (int r = 1; r <= e.nghostcorners; ++r) {
      const int N = e.ghostcorners(1, r), Q = e.ghostcorners(2, r);
      const int i = e.ghostcorners(3, r), NW = e.ghostcorners(4, r);
      float qc = (qyo[N] + qyo[NW]) / 2.0f;
      mxy[N] = qc * u[qc > 0.0f ? i : N];
      qc = (qxo[Q] + qxo[i]) / 2.0f;
      myx[Q] = qc * v[qc > 0.0f ? NW : N];
    }
  }
  // Face update of cell i's west and south faces: pressure, waves, momentum fluxes (their
  // divergence), wind and Coriolis explicit, bottom friction on the new discharge; then, with
  // `levels`, wetting and drying of the faces. Faces on the grid's edge are left as the
  // boundaries set them (see UPDATE_WETDRY).
  void faces(int i, bool levels) const {
    const int W = nb(4, i), S = nb(3, i);
    float dvx = 0.0f, dvy = 0.0f;
    if (flux) {
      const int N = nb(1, i), E = nb(2, i);
      dvx = (mxy[N] - mxy[i]) / dy[i] + (mxx[i] - mxx[W]) / ((dx[W] + dx[i]) / 2.0f);
      dvy = (myx[E] - myx[i]) / dx[i] + (myy[i] - myy[S]) / ((dy[i] + dy[S]) / 2.0f);
      mdx[i] = dvx;
      mdy[i] = dvy;
    }
    if (act1[i] & 1) {
      const float delta = (dx[i] + dx[W]) / 2.0f;
      const float hf = (h(i) + h(W)) / 2.0f;
      const float cff = (cf[i] + cf[W]) / 2.0f, uff = (ue[i] + ue[W]) / 2.0f;
      const float F = -grav * (bracket(i, W) / delta) / 2.0f + wx[i] - dvx + (tx[i] + tx[W]) / 2.0f +
                      corx * qyo[i];
      qx[i] = (qxo[i] + dt * F) / (1.0f + dt * cff * uff / hf);
    }
    if (act2[i] & 1) {
      const float delta = (dy[i] + dy[S]) / 2.0f;
      const float hf = (h(i) + h(S)) / 2.0f;
      const float cff = (cf[i] + cf[S]) / 2.0f, uff = (ue[i] + ue[S]) / 2.0f;
      const float F = -grav * (bracket(i, S) / delta) / 2.0f + wy[i] - dvy + (ty[i] + ty[S]) / 2.0f -
                      corx * qxo[i];
      qy[i] = (qyo[i] + dt * F) / (1.0f + dt * cff * uff / hf);
    }
    if (levels) {
      const float hi = h(i);
      if (W <= n) qx[i] = wetdry_face(hd, hi, h(W), qx[i]);
      if (S <= n) qy[i] = wetdry_face(hd, hi, h(S), qy[i]);
    }
  }
};

// Momentum of the faces (UPDATE_MOMENTUM); with `levels` (no mounds) also the wetting and drying
// of the faces (UPDATE_WETDRY) and continuity (UPDATE_WSE), all in one parallel region. Each cell
// computes its centre and corner momentum fluxes, viscous and advective, in one pass, and its
// faces' divergence, update and wetting and drying in another, so the fields are read twice a step
// instead of six times; the arithmetic is that of the kernels one by one.
void momentum(bool levels) {
  EXP_DEF& e = g_exp;
  const MomentumPass mp(e, g_flow, g_geo, g_fric, g_met);
  const int n = mp.n, nD = mp.nD;
  std::atomic<int> bad{nD + 1};
  TeamBarrier& bar = g_face_barrier;
#pragma omp parallel
  {
    bar.join(omp_get_num_threads());
    // A level out of range stops the run before any face is updated, naming the first such cell.
    int mine = nD + 1;
#pragma omp for schedule(static) nowait
    for (int i = 1; i <= nD; ++i)
      if (i < mine && exp_level_out_of_range(mp.eta[i], mp.zb[i], mp.hd)) mine = i;
    lower_to(bad, mine);
    bar.wait();
    const bool stop = bad.load(std::memory_order_relaxed) <= nD;

    if (!stop && mp.flux) {
#pragma omp for schedule(static) nowait
      for (int i = 1; i <= n; ++i) mp.cell_fluxes(i);
      bar.wait();
#pragma omp for schedule(static) nowait
      for (int k = 1; k <= e.ncornercells; ++k) mp.dummy_corner(e.cornercells(k));
      bar.wait();
      if (mp.adv) {
#pragma omp single nowait
        mp.ghost_corners(e);
        bar.wait();
      }
    }
    if (!stop) {
#pragma omp for schedule(static) nowait
      for (int i = 1; i <= n; ++i) mp.faces(i, levels);
      // Continuity, once every face is final.
      if (levels) {
        bar.wait();
#pragma omp for schedule(static) nowait
        for (int i = 1; i <= n; ++i) mp.lv.cell(i);
      }
    }
  }
  if (bad.load() <= nD) exp_stop_level_out_of_range(bad.load());
  if (levels) UPDATEDUMMYCELLS(e.etanew);
}

}  // namespace

void UPDATE_MOMENTUM() {
  EXP_DEF& e = g_exp;
  momentum(false);
  if (e.structxon && e.rmxon) {
    // Faces in a mound: pressure and Coriolis against a linear and quadratic porous resistance.
    const GEO_DEF& g = g_geo;
    const FLOW_DEF& f = g_flow;
    const Nbr nb(g);
    const float* eta = one(f.eta);
    const float* zb = one(g.zb);
    const float* rr = one(e.rhorel);
    const float* pa = one(g_met.pressatm);
    const float* uv = one(f.uv);
    const float* qxo = one(e.qxold);
    const float* qyo = one(e.qyold);
    float* qx = one(e.qx);
    float* qy = one(e.qy);
    const int* act1 = e.activity.data() - 1;
    const int* act2 = e.activity.data() + e.activity.extent(1) - 1;
    const float dt = e.dtexp, grav = f.grav;
    const float corx = std::cos(g.gridangle * 0.017453292f) * f.fcorc;
    const float headper = 1.0f / (f.rhow * grav);
    auto h = [&](int c) { return eta[c] - zb[c]; };
    auto bracket = [&](int i, int c) {
      const float hi = h(i), hc = h(c), rbar = (rr[i] + rr[c]) / 2.0f;
      const float p = rbar * (hi + hc) * ((eta[i] - eta[c]) + (pa[i] - pa[c]) * headper);
      const float drr = (rr[i] - rr[c]) / 2.0f;
      return drr == 0.0f ? p : p + drr * (hi * hi + hc * hc);
    };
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

void UPDATE_MOMENTUM_WETDRY_WSE() {
  const EXP_DEF& e = g_exp;
  if (e.structxon && e.rmxon) {
    // Mound faces follow the momentum of the other faces and precede their wetting and drying.
    UPDATE_MOMENTUM();
    UPDATE_WETDRY();
    UPDATE_WSE();
    return;
  }
  momentum(true);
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

int exp_first_level_out_of_range(int n) {
  const float* eta = g_flow.eta.data() - 1;
  const float* zb = g_geo.zb.data() - 1;
  const float hd = g_exp.hdryexp;
  int first = n + 1;
#pragma omp parallel for schedule(static) reduction(min : first)
  for (int i = 1; i <= n; ++i)
    if (i < first && exp_level_out_of_range(eta[i], zb[i], hd)) first = i;
  return first;
}

void exp_stop_level_out_of_range(int i) {
  const GEO_DEF& g = g_geo;
  const float eta = g_flow.eta(i), zb = g.zb(i);
  auto num = [](float v) { return v != v ? std::string("not a number") : fmt::F0(v, 3) + " m"; };
  const std::string cell = i <= g.ncells ? "cell " + fmt::I0(CELL_ID(g, i)) : "dummy cell " + fmt::I0(i) + " (beside an edge)";
  DIAG_PRINT_ERROR("Water level out of range at " + cell + ": " + num(eta),
                   "  Bed: " + num(zb) + ", depth " + num(eta - zb),
                   "  Time: " + trim(fmt::F(g_time.timehrs, 14, 4)) + " hrs, step " + fmt::I0(g_time.ntime),
                   "  A wet cell's level above 1000 m, or not a number, comes from a step that is not stable:",
                   "  reduce the time step (or the forcing that drives the cell)");
}

}  // namespace tqr

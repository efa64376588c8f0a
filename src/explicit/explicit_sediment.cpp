// The explicit sediment step on both grids: a driver of the shared sediment library (capacity,
// adaptation, correction factors, mixing layer, bed change, avalanching, totals, balance) around
// an explicit finite-volume update of the class concentrations over the sediment interval, with
// the face discharges averaged over that interval. The stored mass V C / btk of a cell changes by
// the net face flux plus the exchange with the bed; the bed follows the bed change of the library.
#include <algorithm>
#include <cmath>
#include <string>

#include "boundaries/boundaries.h"
#include "explicit/explicit.h"
#include "explicit/explicit_legacy.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "sediment/sed_private.h"
#include "sediment/sediment.h"
#include "structures/structures.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

namespace tqr {

namespace {

constexpr float kCapMax = 200.0f;  // kg/m3, the largest capacity the step takes

inline bool on(int flag) { return (flag & 1) != 0; }

// Work arrays of the step, sized once for the grid.
void size_work(bool tel) {
  EXP_DEF& e = g_exp;
  const int nD = g_geo.ncellsD;
  const int ns = g_sed.nsed;
  if (e.sedheld.extent(1) != nD || e.sedheld.extent(2) != ns) e.sedheld.resize(nD, ns, 0.0);
  // A mixture's class changes in double (dzbk and what its float misses), which the water, the
  // bed and the balance all take.
  SED_DEF& s = g_sed;
  if (!s.singlesize && ns >= 2 && (s.dzbkr.extent(1) != nD || s.dzbkr.extent(2) != ns)) s.dzbkr.resize(nD, ns, 0.0);
  if (tel) {
    auto face = [](Array1<float>& a, int nf) {
      if (a.size() != nf + 1 || a.lbound() != 0) a.resize_bounds(0, nf, 0.0f);
    };
    face(e.sedfx, e.nfacesx);
    face(e.sedfy, e.nfacesy);
    face(e.seddfx, e.nfacesx);
    face(e.seddfy, e.nfacesy);
    if (e.seddsum.size() != nD) e.seddsum.resize(nD, 0.0f);
  } else {
    if (e.sedfx.size() != nD) e.sedfx.resize(nD, 0.0f);
    if (e.sedfy.size() != nD) e.sedfy.resize(nD, 0.0f);
  }
}

// Capacities above the cap, or not a number, become the cap.
void cap_capacities() {
  SED_DEF& s = g_sed;
  const int n = g_geo.ncells, ns = s.nsed;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i)
    for (int k = 1; k <= ns; ++k) {
      const float c = s.CtstarP(i, k);
      if (!(c <= kCapMax)) s.CtstarP(i, k) = kCapMax;
    }
}

// Water volume of cell j at the new level, m3, in single precision as the records keep it.
inline float new_volume(int j) {
  const GEO_DEF& g = g_geo;
  return (g_exp.etanew(j) - g.zb(j)) * g.dx(j) * g.dy(j);
}

// Sediment class k stored in cell j at the start of the interval, kg: the water volume of the last
// update times the concentration over the correction factor it was computed with.
inline double stored_before(int j, int k) {
  const EXP_DEF& e = g_exp;
  return static_cast<double>(e.sedcell(j).vol) * g_sed.Ctk(j, k) / e.btkheld(j, k);
}

// New concentration of class k in cell j over the interval T from the net face flux F (kg/s):
// the stored mass V C / btk changes by the face fluxes and the exchange with the bed, which takes
// the new concentration (as the bed change does): alphat ws (C* - Cnew) per unit area.
// The water volume is the one the step keeps for the next (store_volumes); sedheld keeps the mass
// before the exchange for exchange_from_bed.
inline float class_update(int j, int k, float ws, float F, float T) {
  EXP_DEF& e = g_exp;
  const SED_DEF& s = g_sed;
  const GEO_DEF& g = g_geo;
  const double area = static_cast<double>(g.dx(j)) * g.dy(j);
  const double vnew = new_volume(j);
  const double a = static_cast<double>(s.alphat(j)) * ws * area;
  const double held = stored_before(j, k) + static_cast<double>(F) * T;
  e.sedheld(j, k) = held;
  const double num = held + a * s.CtstarP(j, k) * static_cast<double>(T);
  return static_cast<float>(num / (vnew / s.btk(j, k) + a * static_cast<double>(T)));
}

// ---- Cartesian class update ----

// Advective and diffusive face fluxes of class k into sedfx/sedfy, then the new concentration of
// every cell whose level is computed into concnew.
void class_fluxes_cart(int k, float T) {
  EXP_DEF& e = g_exp;
  SED_DEF& s = g_sed;
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  const int n = g.ncells;
  const float sc = s.schmidt;
  const float ws = s.wsfall(k);
#pragma omp parallel for schedule(static)
  for (int j = 1; j <= n; ++j) {
    const float qx = e.sedcell(j).qmx, qy = e.sedcell(j).qmy;
    const int W = g.cell2cell(4, j), S = g.cell2cell(3, j);
    float fx = qx * s.Ctk(qx > 0.0f ? W : j, k) * g.dy(j);
    float fy = qy * s.Ctk(qy > 0.0f ? S : j, k) * g.dx(j);
    if (on(e.activity(j, 1))) {
      const float K = ((f.vis(j) + f.vis(W)) / 2.0f) / sc;
      const float H = (f.eta(j) - g.zb(j) + f.eta(W) - g.zb(W)) / 2.0f;
      const float L = (g.dx(j) + g.dx(W)) / 2.0f;
      fx -= (s.Ctk(j, k) - s.Ctk(W, k)) * H * g.dy(j) * K / L;
    }
    if (on(e.activity(j, 2))) {
      const float K = ((f.vis(j) + f.vis(S)) / 2.0f) / sc;
      const float H = (f.eta(j) - g.zb(j) + f.eta(S) - g.zb(S)) / 2.0f;
      const float L = (g.dy(j) + g.dy(S)) / 2.0f;
      fy -= (s.Ctk(j, k) - s.Ctk(S, k)) * H * g.dx(j) * K / L;
    }
    e.sedfx(j) = fx;
    e.sedfy(j) = fy;
  }
  // The outer faces of north and east flux strings belong to their dummy cells: the mean
  // discharge there times the upwind concentration, the dummy cell's when the flow enters.
  const BND_DEF& b = g_bnd;
  for (int q = 1; q <= b.nqstr && q <= static_cast<int>(e.fluxdir.size()); ++q) {
    const FLUXDIR_TYPE& d = e.fluxdir[static_cast<size_t>(q - 1)];
    if (d.fdsign == 1) continue;
    // The string's own cells; a cell listed twice writes the same value twice.
    const Q_TYPE& qs = b.q_str(q);
    for (int m = 1; m <= qs.nbndcells; ++m) {
      const int c = qs.cells(m);
      if (d.fdyface) {
        const int N = g.cell2cell(1, c);
        if (N <= n) continue;
        const float qm = e.sedcell(N).qmy;
        e.sedfy(N) = qm * s.Ctk(qm > 0.0f ? c : N, k) * g.dx(c);
      } else {
        const int E = g.cell2cell(2, c);
        if (E <= n) continue;
        const float qm = e.sedcell(E).qmx;
        e.sedfx(E) = qm * s.Ctk(qm > 0.0f ? c : E, k) * g.dy(c);
      }
    }
  }
#pragma omp parallel for schedule(static)
  for (int j = 1; j <= n; ++j) {
    s.Ctkstar(j, k) = s.CtstarP(j, k);
    if (!on(e.activity(j, 3))) continue;
    const float F = e.sedfx(j) - e.sedfx(g.cell2cell(2, j)) + e.sedfy(j) - e.sedfy(g.cell2cell(1, j));
    e.sedcell(j).concnew = class_update(j, k, ws, F, T);
  }
}

// ---- Telescoping class update ----

void class_fluxes_tel(int k, float T) {
  EXP_DEF& e = g_exp;
  SED_DEF& s = g_sed;
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  const int n = g.ncells, nx = e.nfacesx, ny = e.nfacesy;
  const float sc = s.schmidt;
  const float ws = s.wsfall(k);
  // Advective flux of every face (boundary faces included), upwind from the mean discharge; and
  // the diffusive flux of every interior open face, from the east (north) cell a to the west
  // (south) cell b.
  auto faces = [&](int nf, const Array1<double>& qsum, const Array2<int>& fc, const Array1<float>& width,
                   const Array1<char>& bnd, const Array1<char>& wet, const Array1<float>& size,
                   Array1<float>& adv, Array1<float>& dif) {
#pragma omp parallel for schedule(static)
    for (int fi = 1; fi <= nf; ++fi) {
      const float qm = static_cast<float>(qsum(fi));
      const int a = fc(1, fi), b = fc(2, fi);
      adv(fi) = qm * s.Ctk(qm > 0.0f ? b : a, k) * width(fi);
      if (bnd(fi) != 0 || wet(fi) == 0) {
        dif(fi) = 0.0f;
        continue;
      }
      const float K = ((f.vis(a) + f.vis(b)) / 2.0f) / sc;
      const float H = (f.eta(a) - g.zb(a) + f.eta(b) - g.zb(b)) / 2.0f;
      const float L = (size(a) + size(b)) / 2.0f;
      dif(fi) = (s.Ctk(a, k) - s.Ctk(b, k)) * H * width(fi) * K / L;
    }
  };
  faces(nx, e.qfsumx, e.facecellx, e.facewidthx, e.facebndx, e.facewetx, g.dx, e.sedfx, e.seddfx);
  faces(ny, e.qfsumy, e.facecelly, e.facewidthy, e.facebndy, e.facewety, g.dy, e.sedfy, e.seddfy);
#pragma omp parallel for schedule(static)
  for (int j = 1; j <= n; ++j) {
    s.Ctkstar(j, k) = s.CtstarP(j, k);
    if (!on(e.activity(j, 3))) continue;
    auto fx = [&](int slot) { return e.sedfx(e.cellface(slot, j)); };
    auto fy = [&](int slot) { return e.sedfy(e.cellface(slot, j)); };
    auto dx = [&](int slot) { return e.seddfx(e.cellface(slot, j)); };
    auto dy = [&](int slot) { return e.seddfy(e.cellface(slot, j)); };
    // Each cell gathers the diffusive flux of its own faces: it is the east (north) cell of its
    // west (south) faces and the west (south) cell of its east (north) faces.
    const float dsum = -dx(7) - dx(8) + dx(3) + dx(4) - dy(5) - dy(6) + dy(1) + dy(2);
    e.seddsum(j) = dsum;
    const float F = fx(7) + fx(8) - fx(3) - fx(4) + fy(5) + fy(6) - fy(1) - fy(2) + dsum;
    e.sedcell(j).concnew = class_update(j, k, ws, F, T);
  }
}

// New concentrations of class k into Ctk (cells whose level is computed).
void copy_class(int k) {
  EXP_DEF& e = g_exp;
  SED_DEF& s = g_sed;
  const int n = g_geo.ncells;
  for (int j = 1; j <= n; ++j)
    if (on(e.activity(j, 3))) s.Ctk(j, k) = e.sedcell(j).concnew;
}

// Mean discharges of the interval from the sums.
void mean_discharges(bool tel, float T) {
  EXP_DEF& e = g_exp;
  if (tel) {
    const double t = T;
    const int nx = e.nfacesx, ny = e.nfacesy;
    double* sx = e.qfsumx.data() - 1;
    double* sy = e.qfsumy.data() - 1;
#pragma omp parallel for schedule(static)
    for (int k = 1; k <= nx; ++k) sx[k] /= t;
#pragma omp parallel for schedule(static)
    for (int k = 1; k <= ny; ++k) sy[k] /= t;
    return;
  }
  // Dummy cells too: those of north and east flux strings carry the outer face.
  const int nD = g_geo.ncellsD;
  for (int i = 1; i <= nD; ++i) {
    e.sedcell(i).qmx /= T;
    e.sedcell(i).qmy /= T;
  }
}

// New water volume of every computed cell, kept for the next step (all classes used the old).
void store_volumes() {
  EXP_DEF& e = g_exp;
  const int n = g_geo.ncells;
#pragma omp parallel for schedule(static)
  for (int j = 1; j <= n; ++j)
    if (on(e.activity(j, 3))) e.sedcell(j).vol = new_volume(j);
}

// zb += dzb r, with the large-change report on dzb: r is T / dtime for one grain size (dzb the
// change of a time step), 1 for a mixture (the sum of its class changes of the interval, in double,
// as the water and the balance take them). The bed accumulates in double (zbd, zb its float copy),
// so no change is lost to the rounding of zb.
void bed_update(float r) {
  SED_DEF& s = g_sed;
  GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  const int n = g.ncells;
  EXP_DEF& e = g_exp;
  const double film = 0.1 * static_cast<double>(e.hdryexp);
  const bool book = e.filmvol.size() >= n;
  const int ns = s.nsed;
  const bool classes = !s.singlesize && ns >= 2 && s.dzbk.allocated();
  for (int i = 1; i <= n; ++i) {
    if (std::fabs(s.dzb(i)) > 0.5f * f.h(i)) SED_LARGE_BED_CHANGE(i);
    if (classes) {
      double d = 0.0;
      for (int k = 1; k <= ns; ++k) d += sed::class_change(i, k);
      s.zbd(i) += d * r;
    } else {
      s.zbd(i) += static_cast<double>(s.dzb(i) * r);
    }
    g.zb(i) = static_cast<float>(s.zbd(i));
    // A bed raised to or through the surface keeps a film of a tenth of the drying depth (the water
    // it adds is booked with the depth film's).
    if (film >= static_cast<double>(e.etanew(i)) - g.zb(i)) {
      const float raised = static_cast<float>(static_cast<double>(g.zb(i)) + film);
      if (book) e.filmvol(i) += (static_cast<double>(raised) - e.etanew(i)) * g.dx(i) * g.dy(i);
      e.etanew(i) = raised;
    }
  }
}

// The double bed at the start of the step; a cell whose float bed no longer matches it was changed
// elsewhere (dredging, a restart) and takes the float value.
void bed_start() {
  SED_DEF& s = g_sed;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells;
  if (s.zbd.size() != n) {
    s.zbd.resize(n, 0.0);
    for (int i = 1; i <= n; ++i) s.zbd(i) = g.zb(i);
  }
  if (s.zbd1.size() != n) s.zbd1.resize(n, 0.0);
  for (int i = 1; i <= n; ++i) {
    if (static_cast<float>(s.zbd(i)) != g.zb(i)) s.zbd(i) = g.zb(i);
    s.zbd1(i) = s.zbd(i);
  }
}

// A mixture's mixing layer and bed layers at the start of the interval, which its class changes
// are taken from.
void layers_start() {
  SED_DEF& s = g_sed;
  const int nD = g_geo.ncellsD, ns = s.nsed;
  const int nl = static_cast<int>(std::min<long>(s.nlay, s.db1.extent(2)));
  if (s.singlesize || ns < 2 || s.pbk1.extent(1) < nD || s.db1.extent(1) < nD) return;
  const Array2<float>& p = s.pbk(1);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= nD; ++i) {
    for (int k = 1; k <= ns; ++k) s.pbk1(i, k) = p(i, k);
    for (int l = 1; l <= nl; ++l) s.db1(i, l) = s.db(i, l);
  }
}

// Dummy cells take the bed of the active cell they stand for: the telescoping layout pairs each
// dummy cell with its active cell, the Cartesian one mirrors the cells along the grid's edges.
void dummy_beds() {
  EXP_DEF& e = g_exp;
  GEO_DEF& g = g_geo;
  if (cells_subdivided(g)) {
    for (int k = 1; k <= e.nghostpair; ++k) g.zb(e.ghostpair(2, k)) = g.zb(e.ghostpair(1, k));
  } else {
    UPDATEDUMMYCELLS(g.zb);
  }
}

// ---- Courant number of the sediment interval ----

// Water of wet cell j whose level is computed, m3; 0 for any other cell.
float courant_volume(int j) {
  const EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  if (g_flow.iwet(j) != 1 || !on(e.activity(j, 3))) return 0.0f;
  return std::max((e.etanew(j) - g.zb(j)) * g.dx(j) * g.dy(j), 0.0f);
}

// What the face discharges summed over the interval carry out of Cartesian cell j (m3), over the
// water the cell holds: the upwind update stays bounded only while this is at most 1.
// Without sums on the dummy cells (dummy_sums false) a face owned by a dummy cell carries the
// step's discharge over the whole interval T.
float courant_cart(int j, float T, bool dummy_sums, bool cohesive) {
  const EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const float vol = courant_volume(j);
  if (!(vol > 0.0f)) return 0.0f;
  const int n = g.ncells;
  const int nS = static_cast<int>(cohesive ? e.cohcell.size() : e.sedcell.size());
  // The interval sums of the cohesive records or of the sediment records.
  auto own = [&](int c, bool x) {
    if (cohesive) return static_cast<float>(x ? e.cohcell(c).qmx : e.cohcell(c).qmy);
    return x ? e.sedcell(c).qmx : e.sedcell(c).qmy;
  };
  auto summed = [&](int c, bool x) {
    if (c < 1 || c > nS) return 0.0f;
    if (c > n && !dummy_sums) return (x ? e.qx(c) : e.qy(c)) * T;
    return own(c, x);
  };
  float out = 0.0f;
  const float qw = own(j, true), qs = own(j, false);
  if (qw < 0.0f) out -= qw * g.dy(j);
  if (qs < 0.0f) out -= qs * g.dx(j);
  const float qe = summed(g.cell2cell(2, j), true), qn = summed(g.cell2cell(1, j), false);
  if (qe > 0.0f) out += qe * g.dy(j);
  if (qn > 0.0f) out += qn * g.dx(j);
  return out / vol;
}

// The same for telescoping cell j from the summed face discharges (west faces in slots 7 and 8,
// east 3 and 4, south 5 and 6, north 1 and 2).
float courant_tel(int j) {
  const EXP_DEF& e = g_exp;
  const float vol = courant_volume(j);
  if (!(vol > 0.0f)) return 0.0f;
  auto leaving = [&](int slot, const Array1<double>& q, const Array1<float>& width, int sign) {
    const int fi = e.cellface(slot, j);
    if (fi < 1 || fi > q.size()) return 0.0f;
    const float qf = static_cast<float>(q(fi)) * static_cast<float>(sign);
    return qf > 0.0f ? qf * width(fi) : 0.0f;
  };
  float out = 0.0f;
  for (int slot : {7, 8}) out += leaving(slot, e.qfsumx, e.facewidthx, -1);
  for (int slot : {3, 4}) out += leaving(slot, e.qfsumx, e.facewidthx, 1);
  for (int slot : {5, 6}) out += leaving(slot, e.qfsumy, e.facewidthy, -1);
  for (int slot : {1, 2}) out += leaving(slot, e.qfsumy, e.facewidthy, 1);
  return out / vol;
}

// Stops the run when the current carries more than a cell's water out of a wet cell within the
// sediment interval T (s): the explicit concentration update would turn negative and diverge.
// The largest value is a max reduction (exact for any thread count); the cell named is the first
// of the serial pass that reaches it.
template <class F>
void courant_check(F&& courant, float T) {
  const int n = g_geo.ncells;
  float cmax = 0.0f;
#pragma omp parallel for schedule(static) reduction(max : cmax)
  for (int j = 1; j <= n; ++j) cmax = std::max(cmax, courant(j));
  if (!(cmax > 1.0f)) return;
  int cell = 1;
  float c = 0.0f;
  for (int j = 1; j <= n; ++j)
    if (const float cj = courant(j); cj > c) c = cj, cell = j;
  const std::string id = fmt::I0(CELL_ID(g_geo, cell));
  DIAG_PRINT_ERROR("SED_TRAN_CALC_INTERVAL is too long for the currents: the explicit sediment update is unstable",
                   "  Cell " + id + ": sediment Courant number " + trim(fmt::list_real(c)) +
                       " over the interval of " + trim(fmt::list_real(T)) + " s",
                   "  The Courant number must not exceed 1: the largest stable interval is " +
                       trim(fmt::list_real(T / c)) + " s");
}

}  // namespace

void EXP_SED_COURANT_CHECK_CART(float T, bool dummy_sums, bool cohesive) {
  courant_check([&](int j) { return courant_cart(j, T, dummy_sums, cohesive); }, T);
}

namespace {

// ---- Balance bookkeeping ----

// Cells whose concentration the step computes: the region the balance measures.
bool computed(int i) { return i >= 1 && i <= g_geo.ncells && on(g_exp.activity(i, 3)); }

// Class volumes of the step cleared before the boundary values, which book into them.
void budget_clear() {
  SED_DEF& s = g_sed;
  if (s.sedbalflow.size() != s.nsed) s.sedbalflow.resize(s.nsed);
  s.sedbalflow.fill(SEDBAL_FLOW{});
}

// Sediment stored in the computed cells as the step keeps it, V C / btk, m3 of solids of class k.
double budget_stored(int k, const Array2<float>& btk) {
  const EXP_DEF& e = g_exp;
  const SED_DEF& s = g_sed;
  double m = 0.0;
  for (int i = 1; i <= g_geo.ncells; ++i)
    if (computed(i)) m += static_cast<double>(e.sedcell(i).vol) * s.Ctk(i, k) / btk(i, k);
  return m / s.rhosed;
}

// What class k's face fluxes carry over the interval across the faces between a computed cell and
// a cell that is not (dummy cells and water-level string cells), in and out, m3 of solids.
void budget_faces(int k, bool tel, float T) {
  const EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  SEDBAL_FLOW& v = g_sed.sedbalflow(k);
  const double w = static_cast<double>(T) / g_sed.rhosed;
  // into: the face's flux into cell j, kg/s
  auto book = [&](double into) {
    if (into > 0.0) v.inflow += into * w;
    else v.outflow -= into * w;
  };
  for (int j = 1; j <= g.ncells; ++j) {
    if (!computed(j)) continue;
    if (!tel) {
      if (!computed(g.cell2cell(4, j))) book(e.sedfx(j));
      if (!computed(g.cell2cell(2, j))) book(-e.sedfx(g.cell2cell(2, j)));
      if (!computed(g.cell2cell(3, j))) book(e.sedfy(j));
      if (!computed(g.cell2cell(1, j))) book(-e.sedfy(g.cell2cell(1, j)));
      continue;
    }
    // The +x (+y) flux of a face is its advective flux less its diffusive flux, which runs from
    // the east (north) cell to the west (south) cell. Slots 7, 8 west, 3, 4 east, 5, 6 south,
    // 1, 2 north; an empty slot holds face 0.
    for (const int slot : {7, 8, 3, 4}) {
      const int f = e.cellface(slot, j);
      const bool west = slot >= 7;
      if (f != 0 && !computed(e.facecellx(west ? 2 : 1, f)))
        book((west ? 1.0 : -1.0) * (static_cast<double>(e.sedfx(f)) - e.seddfx(f)));
    }
    for (const int slot : {5, 6, 1, 2}) {
      const int f = e.cellface(slot, j);
      const bool south = slot >= 5;
      if (f != 0 && !computed(e.facecelly(south ? 2 : 1, f)))
        book((south ? 1.0 : -1.0) * (static_cast<double>(e.sedfy(f)) - e.seddfy(f)));
    }
  }
}

// After the bed change: the water takes the exchange with the bed that the bed change took, so
// what leaves the water is what the bed gains. From the class bed change dzbk (dzb for one size)
// over `span` seconds, the rate of deposition less the bed-load term:
// dzbk rhosed solidfrac / (morfac span) - Sb.
void exchange_from_bed(float T, float span) {
  EXP_DEF& e = g_exp;
  SED_DEF& s = g_sed;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells, ns = s.nsed;
  const float m = s.morfac * span;
  const float rs = s.rhosed * s.solidfrac;
  const bool single = s.singlesize || !s.dzbk.allocated();
#pragma omp parallel for schedule(static)
  for (int j = 1; j <= n; ++j) {
    if (!on(e.activity(j, 3))) continue;
    const double area = static_cast<double>(g.dx(j)) * g.dy(j);
    const double vnew = new_volume(j);
    for (int k = 1; k <= ns; ++k) {
      const double dz = single ? (k == 1 ? static_cast<double>(s.dzb(j)) : 0.0) : sed::class_change(j, k);
      const double dep = dz * rs / m - s.Sb(j, k);
      s.Ctk(j, k) = static_cast<float>(s.btk(j, k) * (e.sedheld(j, k) - dep * area * T) / vnew);
    }
  }
}

void sed_step(bool tel) {
  EXP_DEF& e = g_exp;
  SED_DEF& s = g_sed;
  const GEO_DEF& g = g_geo;
  const int ns = s.nsed;
  const float T = e.sedclock;
  // The summed discharges of the interval against the water of each cell.
  if (tel) courant_check(courant_tel, T);
  else EXP_SED_COURANT_CHECK_CART(T, true);
  size_work(tel);
  if (s.sedbalance) budget_clear();
  // The correction factors the stored mass was computed with, before this step recomputes them.
  e.btkheld = s.btk;
  bed_start();
  layers_start();

  // 1-7. Start bed, hiding, capacity, its cap, the boundary values.
  std::copy(g.zb.begin(), g.zb.begin() + std::min<long>(g.zb.size(), s.zb1.size()), s.zb1.begin());
  HIDEXP_EVAL();
  if (s.ibedslope == 1) BEDSLOPECOR_DEY();
  if (s.icapac >= 1 && s.icapac <= 5) SED_CAPACITY();
  if (s.ibedslope == 2) BEDSLOPECOR_BAILARD();
  cap_capacities();
  if (tel) ZSEDBND_EVAL_EXP_TEL();
  else ZSEDBND_EVAL_EXP();

  // 8-13. Morphology switch, adaptation, correction factors, mixing layer, mean discharges.
  s.calcmorph = g_time.timehrs >= s.tmorphstart && s.morfac >= 1.0e-6f;
  ADAPTCOEF();
  if (s.btkprofile == 1) BTKLOGEXP();
  else if (s.btkprofile == 2) BTKLOGROUSE();
  if (ns >= 2) MIXING_LAYER();
  s.rsctold = 0.0f;
  s.rspbkold = 0.0f;
  mean_discharges(tel, T);

  // 14. The classes, each from the volume of the previous step.
  if (!tel) {
    // Dummy entries hold only what the flux strings write.
    const int n = g.ncells, nD = g.ncellsD;
    for (int j = n + 1; j <= nD; ++j) e.sedfx(j) = e.sedfy(j) = 0.0f;
  }
  const bool budget = s.sedbalance && s.calcmorph;
  for (int k = 1; k <= ns; ++k) {
    if (budget) s.sedbalflow(k).before += budget_stored(k, e.btkheld);
    if (tel) class_fluxes_tel(k, T);
    else class_fluxes_cart(k, T);
    if (budget) budget_faces(k, tel, T);
    copy_class(k);
  }

  // 15-18. Bed source terms, bed change, composition.
  if (!s.bedslope) s.Sb.fill(0.0f);  // nothing else clears what the wave term adds to
  if (s.bedslope) BEDSLOPE();
  if (s.wavesedtrans) SED_WAVE();
  // One grain size changes the bed by dzb of a time step, applied T / dtime times; a mixture by
  // the class changes of the whole interval, which its layers take (a class the column cannot
  // give erodes only what the column holds) before the water takes the exchange.
  const bool single = s.singlesize;
  const float span = single ? g_time.dtime : T;
  if (s.calcmorph) {
    if (single) BEDCHANGE();
    else BEDCHANGESORT(span);
    STRUCT_DZB();
    CHECK_HARDBOTTOM();
    if (!single) MIXING_LAYER_TAKES_CHANGE();
    if (s.morfac > 0.0f) exchange_from_bed(T, span);
  }
  store_volumes();
  if (budget)
    for (int k = 1; k <= ns; ++k) s.sedbalflow(k).after = budget_stored(k, s.btk);
  if (!s.singlesize) {
    SEDPERCENTILE(50, s.d50);
    SEDPERCENTILE(90, s.d90);
  }

  // 19-24. Bed, avalanching, gradients, totals, balance, boundary beds.
  bed_update(T / span);
  if (s.avalanche) {
    AVALANCHE();
    if (!single) SED_BED_APPLY_CLASSES();  // a mixture's bed after avalanching moved its class changes
  }
  dummy_beds();
  SED_BED_REFRESH();
  SED_TOTAL();
  SED_STEP_STAT();
  if (budget) {
    const SEDBAL_HOOK own{computed, static_cast<double>(T / span)};
    SED_BALANCE(&own);
  }
  if (tel) ZBNDZB_EXP_TEL();
  else ZBNDZB_EXP();
  dummy_beds();
}

}  // namespace

void SED_EXP() { sed_step(false); }

void SED_EXP_TEL() { sed_step(true); }

void EXP_SUM_CELL_DISCHARGES() {
  EXP_DEF& e = g_exp;
  const int nD = g_geo.ncellsD;
  const float dt = e.dtexp;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= nD; ++i) {
    e.sedcell(i).qmx += e.qx(i) * dt;
    e.sedcell(i).qmy += e.qy(i) * dt;
  }
}

void EXP_CLEAR_CELL_SUMS() {
  EXP_DEF& e = g_exp;
  const int nD = g_geo.ncellsD;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= nD; ++i) e.sedcell(i).qmx = e.sedcell(i).qmy = 0.0f;
}

void EXP_BED_REFRESH(bool depths) {
  dummy_beds();
  SED_BED_REFRESH();
  if (!depths) return;
  FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const int nD = g.ncellsD;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= nD; ++i) f.h(i) = f.eta(i) - g.zb(i);
}

}  // namespace tqr

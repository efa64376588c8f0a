// Cartesian explicit boundaries: the activity table, flux strings in face form, the outflow pairs
// of the water-level boundary cells, and the per-step face state (flux discharges, face
// velocities, cleared outer faces).
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "boundaries/boundaries.h"
#include "explicit/explicit.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "utilities/team.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/numerics.h"
#include "utilities/text.h"
#include "utilities/time_helpers.h"

namespace tqr {

// A string's cells in order, each once: the boundary reader lists a cell once per open face, so a
// corner cell can stand twice in a row.
std::vector<int> exp_string_cells(const Array1<int>& cells, int n) {
  std::vector<int> out;
  for (int j = 1; j <= n && j <= cells.size(); ++j)
    if (std::find(out.begin(), out.end(), cells(j)) == out.end()) out.push_back(cells(j));
  return out;
}

// The cells of the water-level strings the explicit solver imposes: every single string, the
// first tidal string only, every multiple string (and, when asked, every multiple string with
// velocities).
std::vector<std::vector<int>> exp_level_string_cells(bool with_velocity_strings) {
  const BND_DEF& b = g_bnd;
  std::vector<std::vector<int>> out;
  for (int s = 1; s <= b.nhstr; ++s) out.push_back(exp_string_cells(b.h_str(s).cells, b.h_str(s).nbndcells));
  if (b.nthstr >= 1) out.push_back(exp_string_cells(b.th_str(1).cells, b.th_str(1).nbndcells));
  for (int s = 1; s <= b.nmhstr; ++s) out.push_back(exp_string_cells(b.mh_str(s).cells, b.mh_str(s).nbndcells));
  if (with_velocity_strings)
    for (int s = 1; s <= b.nmhvstr; ++s)
      out.push_back(exp_string_cells(b.mhv_str(s).cells, b.mhv_str(s).nbndcells));
  return out;
}

// The cells of flux string k, each once, checked for what the explicit solver can impose: at
// least one cell, a discharge series or constant (no rating curve), active cells only.
std::vector<int> exp_flux_string_cells(int k) {
  const Q_TYPE& q = g_bnd.q_str(k);
  const int n = g_geo.ncells;
  const std::vector<int> cells = exp_string_cells(q.cells, q.nbndcells);
  if (cells.empty())
    DIAG_PRINT_ERROR("Flux boundary string " + std::to_string(k) + " has no cells",
                     "  The explicit solver divides its discharge by the string's width");
  if (q.ifluxmode == 3)
    DIAG_PRINT_ERROR("Flux boundary string " + std::to_string(k) + " is a rating curve",
                     "  The explicit solver takes discharge series and constant discharges only");
  for (const int c : cells)
    if (c < 1 || c > n)
      DIAG_PRINT_ERROR("Flux boundary string " + std::to_string(k) + " names cell " + std::to_string(c) +
                       ", which is not an active cell");
  return cells;
}

namespace {


}  // namespace

void INITIALIZE_ACTIVITYARRAY() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const int n = g.ncells, nD = std::max(g.ncellsD, 0);
  e.activity.clear();
  e.activity.resize(nD, 3, 0);
  for (int i = 1; i <= n; ++i) {
    e.activity(i, 1) = g.cell2cell(4, i) > n ? 0 : -1;
    e.activity(i, 2) = g.cell2cell(3, i) > n ? 0 : -1;
    e.activity(i, 3) = -1;
  }
  // Water-level string cells take their level from the boundary; faces between consecutive
  // string cells and faces towards dummy cells carry no computed discharge.
  for (const std::vector<int>& cells : exp_level_string_cells(true)) {
    const int m = static_cast<int>(cells.size());
    for (int j = 0; j < m; ++j) {
      const int c = cells[static_cast<size_t>(j)];
      const int a = cells[static_cast<size_t>(std::max(j - 1, 0))];
      const int b = cells[static_cast<size_t>(std::min(j + 1, m - 1))];
      e.activity(c, 3) = 0;
      const int w = g.cell2cell(4, c), s = g.cell2cell(3, c);
      if (w > n || w == a || w == b) e.activity(c, 1) = 0;
      if (s > n || s == a || s == b) e.activity(c, 2) = 0;
    }
  }
}

void EXP_FLUX_SERIES(FLUXDIR_TYPE& d, const Q_TYPE& q, int k) {
  if (!(d.width > 0.0f))
    DIAG_PRINT_ERROR("Flux boundary string " + std::to_string(k) + " has no width");
  // The series as unit discharges; a constant discharge is a series of one value.
  if (q.ifluxmode == 2 && q.ntimes >= 1) {
    d.times = q.times;
    d.qunit = q.qcurv;
  } else {
    d.times.resize(1, 0.0f);
    d.qunit.resize(1, q.ifluxmode == 1 ? q.qvalue : 0.0f);
  }
  for (float& v : d.qunit) v /= d.width;
  d.plagrs = 0;
  d.heldwarned = false;
}

void INITIALIZE_BC() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const BND_DEF& b = g_bnd;
  const int n = g.ncells;
  e.fluxdir.clear();
  if (b.nqstr < 1) return;
  e.fluxdir.resize(static_cast<size_t>(b.nqstr));
  for (int k = 1; k <= b.nqstr; ++k) {
    const Q_TYPE& q = b.q_str(k);
    FLUXDIR_TYPE& d = e.fluxdir[static_cast<size_t>(k - 1)];
    const std::vector<int> cells = exp_flux_string_cells(k);
    const int m = static_cast<int>(cells.size());
    int nN = 0, nE = 0, nS = 0, nW = 0;
    for (const int c : cells) {
      if (g.cell2cell(1, c) > n) ++nN;
      if (g.cell2cell(2, c) > n) ++nE;
      if (g.cell2cell(3, c) > n) ++nS;
      if (g.cell2cell(4, c) > n) ++nW;
    }
    // One side per string; ties go north, then east, then south.
    int face;
    if (nN >= std::max({nE, nS, nW})) face = 1;
    else if (nE >= std::max({nN, nS, nW})) face = 2;
    else if (nS >= std::max({nN, nE, nW})) face = 3;
    else face = 4;
    d.fdyface = face == 1 || face == 3;
    d.fdsign = face <= 2 ? -1 : 1;
    d.width = 0.0f;
    d.cells.resize(m, 0);
    for (int j = 1; j <= m; ++j) {
      const int c = cells[static_cast<size_t>(j - 1)];
      d.width += d.fdyface ? g.dx(c) : g.dy(c);
      d.cells(j) = face <= 2 ? g.cell2cell(face, c) : c;
    }
    EXP_FLUX_SERIES(d, q, k);
  }
  diag_file_append(" finished initializing flow time series bcs");
}

void INITIALIZE_EXTRAPOLATIONS_CWR() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const BND_DEF& b = g_bnd;
  const int n = g.ncells;
  e.nextn = e.nexte = e.nexts = e.nextw = 0;
  for (Array2<int>* t : {&e.iextn, &e.iexte, &e.iexts, &e.iextw}) t->clear();
  if (b.nhstr < 1 && b.nthstr < 1 && b.nmhstr < 1) return;
  std::vector<int> rn, re, rs, rw;
  for (const std::vector<int>& cells : exp_level_string_cells(false)) {
    for (const int L : cells) {
      const int N = g.cell2cell(1, L), E = g.cell2cell(2, L);
      if (N > n) rn.insert(rn.end(), {N, L});
      if (E > n) re.insert(re.end(), {E, L});
      if (g.cell2cell(3, L) > n && N > 0) rs.insert(rs.end(), {L, N});
      if (g.cell2cell(4, L) > n && E > 0) rw.insert(rw.end(), {L, E});
    }
  }
  auto table = [](const std::vector<int>& rows, Array2<int>& t, int& count) {
    count = static_cast<int>(rows.size() / 2);
    t.resize(count, 2, 0);
    for (int r = 1; r <= count; ++r) {
      t(r, 1) = rows[static_cast<size_t>(2 * r - 2)];
      t(r, 2) = rows[static_cast<size_t>(2 * r - 1)];
    }
  };
  table(rn, e.iextn, e.nextn);
  table(re, e.iexte, e.nexte);
  table(rs, e.iexts, e.nexts);
  table(rw, e.iextw, e.nextw);
}

void UPDATE_Q_BC() {
  EXP_DEF& e = g_exp;
  const TIME_DEF& t = g_time;
  for (size_t k = 0; k < e.fluxdir.size(); ++k) {
    FLUXDIR_TYPE& d = e.fluxdir[k];
    const int nt = static_cast<int>(d.qunit.size());
    float w[2];
    int p = 0;
    PLAGR_FIT(nt, d.times.data(), t.timehrs, 2, w, 1, p, d.plagrs);
    float qb = PLAGR_EVAL(nt, d.qunit.data(), 2, w, p, d.plagrs);
    // A series that ends before the run does holds its last value.
    if (nt > 1 && t.timehrs > d.times(nt) && !d.heldwarned) {
      d.heldwarned = true;
      DIAG_PRINT_WARNING("The series of flux boundary string " + std::to_string(k + 1) +
                             " ends before the simulation",
                         "  Its last value is held from " + trim(fmt::list_real(d.times(nt))) + " hrs");
    }
    qb = static_cast<float>(d.fdsign) * t.ramp * qb;
    Array1<float>& q = d.fdyface ? e.qy : e.qx;
    Array1<float>& qo = d.fdyface ? e.qyold : e.qxold;
    for (int c : d.cells) {
      q(c) = qb;
      qo(c) = qb;
    }
  }
}

namespace {

// The threads of the velocity pass meet at spinning barriers (the step's team has a processor for
// each).
TeamBarrier g_velocity_barrier;

// Velocity of a face with unit discharge q between cells of depths hi and hn.
inline float face_velocity(float q, float hi, float hn) { return q / ((hi + hn) / 2.0f); }
// The same on a face of a dummy cell: a face between two cells without water (dummy cells that
// mirror no active cell) carries no velocity rather than 0 / 0.
inline float dummy_face_velocity(float q, float hsum) { return hsum > 0.0f ? q / (hsum / 2.0f) : 0.0f; }

}  // namespace

void UPDATE_UV_FROM_QXQY() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  const int n = g.ncells, nD = g.ncellsD;
  const float* eta = f.eta.data() - 1;
  const float* zb = g.zb.data() - 1;
  const float* qxo = e.qxold.data() - 1;
  const float* qyo = e.qyold.data() - 1;
  float* uf = e.uface.data() - 1;
  float* vf = e.vface.data() - 1;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const int W = g.cell2cell(4, i), S = g.cell2cell(3, i);
    const float hi = eta[i] - zb[i];
    uf[i] = face_velocity(qxo[i], hi, eta[W] - zb[W]);
    vf[i] = face_velocity(qyo[i], hi, eta[S] - zb[S]);
  }
  for (int i = n + 1; i <= nD; ++i) {
    const int W = g.cell2cell(4, i), S = g.cell2cell(3, i);
    const float hi = eta[i] - zb[i];
    if (W > 0) uf[i] = dummy_face_velocity(qxo[i], hi + (eta[W] - zb[W]));
    if (S > 0) vf[i] = dummy_face_velocity(qyo[i], hi + (eta[S] - zb[S]));
  }
}

void UPDATE_VELOCITIES_AND_DEPTHS() {
  EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const int n = g.ncells, nD = g.ncellsD;
  const float* eta = f.eta.data() - 1;
  const float* zb = g.zb.data() - 1;
  const float* qxo = e.qxold.data() - 1;
  const float* qyo = e.qyold.data() - 1;
  float* uf = e.uface.data() - 1;
  float* vf = e.vface.data() - 1;
  float* h = f.h.data() - 1;
  float* u = f.u.data() - 1;
  float* v = f.v.data() - 1;
  float* uv = f.uv.data() - 1;
  const int* nbr = g.cell2cell.data();
  const long stride = g.cell2cell.extent(1);
  auto nb = [nbr, stride](int k, int i) { return nbr[(i - 1) * stride + (k - 1)]; };
  TeamBarrier& bar = g_velocity_barrier;
#pragma omp parallel
  {
    bar.join(omp_get_num_threads());
#pragma omp for schedule(static) nowait
    for (int i = 1; i <= n; ++i) {
      const int W = nb(4, i), S = nb(3, i);
      const float hi = eta[i] - zb[i];
      h[i] = hi;
      uf[i] = face_velocity(qxo[i], hi, eta[W] - zb[W]);
      vf[i] = face_velocity(qyo[i], hi, eta[S] - zb[S]);
    }
#pragma omp for schedule(static) nowait
    for (int i = n + 1; i <= nD; ++i) {
      const int W = nb(4, i), S = nb(3, i);
      const float hi = eta[i] - zb[i];
      h[i] = hi;
      if (W > 0) uf[i] = dummy_face_velocity(qxo[i], hi + (eta[W] - zb[W]));
      if (S > 0) vf[i] = dummy_face_velocity(qyo[i], hi + (eta[S] - zb[S]));
    }
    bar.wait();
    if (omp_get_thread_num() == 0) UPDATE_Q_AND_U_EXTRAPOLATIONS();
    bar.wait();
#pragma omp for schedule(static) nowait
    for (int i = 1; i <= n; ++i) {
      u[i] = (uf[i] + uf[nb(2, i)]) / 2.0f;
      v[i] = (vf[i] + vf[nb(1, i)]) / 2.0f;
      uv[i] = std::sqrt(u[i] * u[i] + v[i] * v[i]);
    }
  }
  UPDATEDUMMYCELLS(f.u);
  UPDATEDUMMYCELLS(f.v);
  UPDATEDUMMYCELLS(f.uv);
}

void UPDATE_Q_AND_U_EXTRAPOLATIONS() {
  EXP_DEF& e = g_exp;
  for (int r = 1; r <= e.nextn; ++r) {
    const int c = e.iextn(r, 1);
    e.qyold(c) = e.vface(c) = e.qy(c) = 0.0f;
  }
  for (int r = 1; r <= e.nexts; ++r) {
    const int c = e.iexts(r, 1);
    e.qyold(c) = e.vface(c) = e.qy(c) = 0.0f;
  }
  for (int r = 1; r <= e.nexte; ++r) {
    const int c = e.iexte(r, 1);
    e.qxold(c) = e.uface(c) = e.qx(c) = 0.0f;
  }
  for (int r = 1; r <= e.nextw; ++r) {
    const int c = e.iextw(r, 1);
    e.qxold(c) = e.uface(c) = e.qx(c) = 0.0f;
  }
}

}  // namespace tqr

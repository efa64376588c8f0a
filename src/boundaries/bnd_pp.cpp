// Boundary treatment of the assembled pressure-correction equation: the rows of dry cells, the
// flux faces cut from the correction, the forced levels of the water-level strings imposed
// through their ghost cells (with the set-up along the string where asked), then the structures.
#include <algorithm>

#include "boundaries/bnd_rows.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "structures/structures.h"

namespace tqr {

void BND_PP_DRYCELLS() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const int n = g.ncells;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    if (f.iwet(i) != 0) continue;
    f.su(i) = 0.0f;
    f.sp(i) = 0.0f;
    const int nf = g.ncface(i);
    if (nf < 1) continue;
    // Wet ghost cells of open faces count: a dry boundary cell follows the forced level.
    int nwet = 0;
    for (int k = 1; k <= nf; ++k) nwet += f.iwet(g.cell2cell(k, i));
    for (int k = 1; k <= nf; ++k) {
      const int nb = g.cell2cell(k, i);
      float a;
      if (nwet > 0) a = static_cast<float>(f.iwet(nb));
      else a = nb <= n ? g.dsxy(k, i) : 0.0f;
      f.acoef(k, i) = a;
    }
    // The row has no source in the solve: the dry cell's correction is taken from its row after
    // the solve (PVFC), so that its level difference leaves no solver error in the wet cells and
    // a dry region with no wet cell (a whole flat dried) gives the solver no singular system
    // whose answer would depend on the preconditioner.
    f.su(i) = 0.0f;
  }
}

void BND_PP(int n, const Array1<int>& cells, const Array1<int>& faces, const Array1<float>& levels) {
  FLOW_DEF& f = g_flow;
  for (int j = 1; j <= n; ++j) {
    const int i = cells(j), k = faces(j), gh = g_geo.cell2cell(k, i);
    const float ppg = f.grav * levels(j) - f.p(gh);
    f.pp(gh) = ppg;
    const float a = f.acoef(k, i);
    f.su(i) += a * ppg;
    f.sp(i) -= a;
    f.acoef(k, i) = 0.0f;
    BND_DEF& b = g_bnd;
    if (b.nppopen < b.ppcoef.size()) {
      ++b.nppopen;
      b.ppcell(b.nppopen) = i;
      b.ppface(b.nppopen) = k;
      b.ppcoef(b.nppopen) = a;
    }
  }
}

void BND_PVFC() {
  const BND_DEF& b = g_bnd;
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  for (int j = 1; j <= b.nppopen; ++j) {
    const int i = b.ppcell(j), k = b.ppface(j), gh = g.cell2cell(k, i);
    if (f.iwet(i) == 0 || f.iwet(gh) == 0) continue;  // a face with a dry side stays closed
    const float q = f.flux(k, i) - b.ppcoef(j) * (f.pp(gh) - f.pp(i));
    f.flux(k, i) = q;
    f.flux(g.nbrface(k, i), gh) = -q;
  }
}

void BND_P(int n, const Array1<int>& cells, const Array1<int>& faces, const Array1<float>& levels) {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  for (int j = 1; j <= n; ++j) {
    const int i = cells(j), k = faces(j), gh = g.cell2cell(k, i);
    f.p(gh) = f.grav * levels(j);
    f.h(gh) = levels(j) - g.zb(gh);  // as computed: a level below the ghost bed gives h <= 0
    const float a = f.acoef(k, i);
    f.su(i) += a * f.grav * levels(j);
    f.sp(i) -= a;
    f.acoef(k, i) = 0.0f;
  }
}

void BND_WSE(int n, const Array1<int>& cells, const Array1<int>& faces, const Array1<float>& levels) {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  for (int j = 1; j <= n; ++j) {
    const int i = cells(j), k = faces(j), gh = g.cell2cell(k, i);
    f.eta(gh) = levels(j);
    f.p(gh) = f.grav * levels(j);
    f.h(gh) = levels(j) - g.zb(gh);  // as computed: a level below the ghost bed gives h <= 0
    // A face without wetted area carries no velocity.
    const float area = g.ds(k, i) * f.hk(k, i);
    const float vn = area > 0.0f ? f.flux(k, i) / area : 0.0f;
    f.u(gh) = vn * g.fnx(k, i);
    f.v(gh) = vn * g.fny(k, i);
  }
}

void BNDPRESDEPXTRAP(int n, const Array1<int>& cells, const Array1<int>& faces) {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  for (int j = 1; j <= n; ++j) {
    const int i = cells(j), gh = g.cell2cell(faces(j), i);
    f.p(gh) = f.p(i);
    f.h(gh) = std::max(f.hmin, f.p(i) * f.gravinv - g.zb(gh));
  }
}

namespace {

// Levels of a string whose forced level may carry the set-up along it, into its wsebndww (sized
// by the set-up for every string whose correction is on); otherwise wsebnd.
template <class Record>
void impose_adjusted(Record& r) {
  if constexpr (requires { r.wsebndww; }) {
    if (r.wsecorr && r.wsebndww.size() >= r.nbndcells) {
      BND_WSE_ADJUST(r.nbndcells, r.cells, r.faces, r.wsebnd, r.wsebndww);
      BND_PP(r.nbndcells, r.cells, r.faces, r.wsebndww);
      return;
    }
  }
  BND_PP(r.nbndcells, r.cells, r.faces, r.wsebnd);
}

template <class Record>
void impose(const Record& r) {
  BND_PP(r.nbndcells, r.cells, r.faces, r.wsebnd);
}

// Sizes the list of the level strings' open faces (once: the strings do not change in a run) and
// empties it.
void open_faces_reset(BND_DEF& b) {
  long total = 0;
  for (int s = 1; s <= b.nthstr; ++s) total += b.th_str(s).nbndcells;
  for (int s = 1; s <= b.nhstr; ++s) total += b.h_str(s).nbndcells;
  for (int s = 1; s <= b.nmhstr; ++s) total += b.mh_str(s).nbndcells;
  for (int s = 1; s <= b.nmhvstr; ++s) total += b.mhv_str(s).nbndcells;
  for (int s = 1; s <= b.nnhstr; ++s) total += b.nh_str(s).nbndcells;
  for (int s = 1; s <= b.nnhvstr; ++s) total += b.nhv_str(s).nbndcells;
  for (int s = 1; s <= b.nnthstr; ++s) total += b.nth_str(s).nbndcells;
  for (int s = 1; s <= b.nnthvstr; ++s) total += b.nthv_str(s).nbndcells;
  if (b.ppcoef.size() != total) {
    b.ppcell.resize(total, 0);
    b.ppface.resize(total, 0);
    b.ppcoef.resize(total, 0.0f);
  }
  b.nppopen = 0;
}

}  // namespace

void BOUND_PP() {
  BND_DEF& b = g_bnd;
  FLOW_DEF& f = g_flow;
  open_faces_reset(b);
  BND_PP_DRYCELLS();
  for (int s = 1; s <= b.nqstr; ++s) {
    const Q_TYPE& r = b.q_str(s);
    for (int j = 1; j <= r.nbndcells; ++j) f.acoef(r.faces(j), r.cells(j)) = 0.0f;
  }
  for (int s = 1; s <= b.nthstr; ++s) impose_adjusted(b.th_str(s));
  for (int s = 1; s <= b.nhstr; ++s) impose_adjusted(b.h_str(s));
  for (int s = 1; s <= b.nmhstr; ++s) impose(b.mh_str(s));
  for (int s = 1; s <= b.nmhvstr; ++s) impose(b.mhv_str(s));
  XSHORE_WSE();
  BND_PP_XSHORE();
  for (int s = 1; s <= b.nnhstr; ++s) impose(b.nh_str(s));
  for (int s = 1; s <= b.nnhvstr; ++s) impose(b.nhv_str(s));
  for (int s = 1; s <= b.nnthstr; ++s) impose_adjusted(b.nth_str(s));
  for (int s = 1; s <= b.nnthvstr; ++s) impose_adjusted(b.nthv_str(s));
  STRUCT_PP();
}

}  // namespace tqr

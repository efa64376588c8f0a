// Boundary evaluation of the open-boundary strings at the current model time, ramp applied.
#include <algorithm>
#include <string>
#include <vector>

#include "boundaries/bnd_setup.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "nesting/nesting.h"
#include "utilities/diag_lib.h"
#include "utilities/numerics.h"

namespace tqr {

namespace {

// Interpolation order in use: 1..3.
int eval_order(int order) { return std::max(1, std::min(order, 3)); }

// Value of series y(1..n) over times x(1..n) at time t, search index kept in `inc`.
float series_at(int n, const Array1<float>& x, const Array1<float>& y, float t, int order, int& inc) {
  if (n <= 0) return 0.0f;
  float w[4];
  int m = 0;
  PLAGR_FIT(n, x.data(), t, 4, w, eval_order(order), m, inc);
  return PLAGR_EVAL(n, y.data(), 4, w, m, inc);
}

void eval_flux(Q_TYPE& r, float t, float ramp) {
  float q = 0.0f;
  if (r.ifluxmode == 1) {
    q = r.qvalue;
  } else if (r.ifluxmode == 2) {
    q = series_at(r.ntimes, r.times, r.qcurv, t, r.order, r.inc);
  } else if (r.ifluxmode == 3 && r.nbndcells > 0) {
    // Rating curve: the string's mean depth, linear, searched afresh at every step.
    float sum = 0.0f;
    for (int j = 1; j <= r.nbndcells; ++j) sum += g_flow.h(r.cells(j));
    int k = 0;
    q = series_at(r.nrating, r.ratingwse, r.ratingq, sum / static_cast<float>(r.nbndcells), 1, k);
  }
  r.qflux = ramp * q;
}

void eval_single(H_TYPE& r, float t, float ramp) {
  float value = r.ntimes > 0 ? series_at(r.ntimes, r.times, r.wsecurv, t, r.order, r.inc) : r.wseconst;
  if (r.offkind == 1) value += r.wseoffset;
  else if (r.offkind == 2) value += series_at(r.noff, r.offtimes, r.offcurv, t, r.offorder, r.offinc);
  for (int j = 1; j <= r.nbndcells; ++j)
    r.wsebnd(j) = ramp * (value + r.wseadj(j)) + (1.0f - ramp) * r.wsebnd0(j);
}

// Weights of a per-cell series at time t: m < 0 when the series is empty.
void fit(int n, const Array1<float>& x, float t, int order, float* w, int& m, int& inc) {
  m = -1;
  if (n > 0) PLAGR_FIT(n, x.data(), t, 4, w, eval_order(order), m, inc);
}
float sum_at(const Array2<float>& a, int j, const float* w, int m, int inc) {
  float s = 0.0f;
  for (int i = 0; i <= m; ++i) s += w[i] * a(inc + i, j);
  return s;
}

void eval_multi(MH_TYPE& r, float t, float ramp) {
  float w[4];
  int m = -1;
  fit(r.ntimes, r.times, t, r.order, w, m, r.inc);
  for (int j = 1; j <= r.nbndcells; ++j)
    r.wsebnd(j) = ramp * (sum_at(r.wsecurv2, j, w, m, r.inc) + r.wseoffset) + (1.0f - ramp) * r.wsebnd0(j);
}

void eval_multi_vel(MHV_TYPE& r, float t, float ramp) {
  float w[4], wv[4];
  int m = -1, mv = -1;
  fit(r.ntimes, r.times, t, r.order, w, m, r.inc);
  fit(r.nveltimes, r.veltimes, t, r.order, wv, mv, r.velinc);
  for (int j = 1; j <= r.nbndcells; ++j) {
    r.wsebnd(j) = ramp * (sum_at(r.wsecurv2, j, w, m, r.inc) + r.wseoffset) + (1.0f - ramp) * r.wsebnd0(j);
    r.ubnd(j) = ramp * sum_at(r.ucurv2, j, wv, mv, r.velinc) + (1.0f - ramp) * r.ubnd0(j);
    r.vbnd(j) = ramp * sum_at(r.vcurv2, j, wv, mv, r.velinc) + (1.0f - ramp) * r.vbnd0(j);
  }
}

// Offset and ramp of a nested string's levels. A wet cell that the parent and the gap filling
// left without a level keeps the level it was forced with before (its ramp start at the first
// step), with one warning per string.
template <class R>
void nested_wse(const PARSIM_TYPE& p, R& r, float ramp) {
  static std::vector<float> before;
  const int n = r.nbndcells;
  if (static_cast<int>(before.size()) < n) before.resize(static_cast<size_t>(n));
  const Array1<float>& held = r.wseloaded ? r.wsebnd : r.wsebnd0;
  for (int j = 1; j <= n; ++j) before[static_cast<size_t>(j - 1)] = held(j);
  NEST_WSE_EVAL(p, r);
  bool kept = false;
  for (int j = 1; j <= n; ++j) {
    if (r.wsebnd(j) == -999.0f && g_flow.iwet(r.cells(j)) == 1) {
      r.wsebnd(j) = before[static_cast<size_t>(j - 1)];
      kept = true;
      continue;
    }
    r.wsebnd(j) = ramp * (r.wsebnd(j) + r.wseoffset) + (1.0f - ramp) * r.wsebnd0(j);
  }
  if (kept && !r.gapwarned) {
    r.gapwarned = true;
    DIAG_PRINT_WARNING("Nested boundary cells without a parent water level keep their previous level",
                       "  Boundary string " + std::to_string(r.idnum) + " of " + r.bidfile);
  }
}

void nested_vel(const PARSIM_TYPE& p, NHV_TYPE& r, float ramp) {
  NEST_VEL_EVAL(p, r);
  for (int j = 1; j <= r.nbndcells; ++j) {
    r.ubnd(j) = ramp * r.ubnd(j) + (1.0f - ramp) * r.ubnd0(j);
    r.vbnd(j) = ramp * r.vbnd(j) + (1.0f - ramp) * r.vbnd0(j);
  }
}

}  // namespace

void BND_EVAL() {
  BND_DEF& b = g_bnd;
  const float t = g_time.timehrs, ramp = g_time.ramp, starthrs = g_time.starthrs;
  for (int s = 1; s <= b.nqstr; ++s) eval_flux(b.q_str(s), t, ramp);
  for (int s = 1; s <= b.nthstr; ++s) bnd_eval_tidal(b.th_str(s), t, starthrs, ramp);
  for (int s = 1; s <= b.nhstr; ++s) eval_single(b.h_str(s), t, ramp);
  for (int s = 1; s <= b.nmhstr; ++s) eval_multi(b.mh_str(s), t, ramp);
  for (int s = 1; s <= b.nmhvstr; ++s) eval_multi_vel(b.mhv_str(s), t, ramp);
  // Every parent window is brought up to the present time once, before any nested string.
  for (int p = 1; p <= b.nparsim; ++p) {
    PAR_WSE_EVAL(b.parsim(p));
    if (b.parsim(p).needvel) PAR_VEL_EVAL(b.parsim(p));
  }
  for (int s = 1; s <= b.nnhstr; ++s) nested_wse(b.parsim(b.nh_str(s).iparsim), b.nh_str(s), ramp);
  for (int s = 1; s <= b.nnhvstr; ++s) {
    NHV_TYPE& r = b.nhv_str(s);
    nested_wse(b.parsim(r.iparsim), r, ramp);
    nested_vel(b.parsim(r.iparsim), r, ramp);
  }
  for (int s = 1; s <= b.nnthstr; ++s) bnd_eval_tdb(b.nth_str(s), t, starthrs, ramp);
  for (int s = 1; s <= b.nnthvstr; ++s) bnd_eval_tdb_vel(b.nthv_str(s), t, starthrs, ramp);
}

namespace {

template <class R>
int middle_cell(const R& r) {
  return std::max(1, r.nbndcells / 2);
}

// Level at the middle cell of a copy of record r evaluated by `eval` with the ramp at 1. The
// copies persist so that later calls reuse their storage.
template <class R, class F>
void level_of_copy(const R& r, R& copy, F eval, const std::function<void(float, float, bool)>& put) {
  const int m = middle_cell(r);
  if (r.nbndcells <= 0 || r.wsebnd.size() < m || r.wsebnd0.size() < m) return;
  copy = r;
  eval(copy);
  put(copy.wsebnd(m), r.wsebnd0(m), false);
}

}  // namespace

void BND_WSE_MIDDLE(float thrs, const std::function<void(float level, float start, bool ramped)>& put) {
  const BND_DEF& b = g_bnd;
  const float starthrs = g_time.starthrs;
  static TH_TYPE th;
  static H_TYPE h;
  static MH_TYPE mh;
  static MHV_TYPE mhv;
  static NTH_TYPE nth;
  static NTHV_TYPE nthv;
  for (int s = 1; s <= b.nthstr; ++s)
    level_of_copy(b.th_str(s), th, [&](TH_TYPE& c) { bnd_eval_tidal(c, thrs, starthrs, 1.0f); }, put);
  for (int s = 1; s <= b.nhstr; ++s)
    level_of_copy(b.h_str(s), h, [&](H_TYPE& c) { eval_single(c, thrs, 1.0f); }, put);
  for (int s = 1; s <= b.nmhstr; ++s)
    level_of_copy(b.mh_str(s), mh, [&](MH_TYPE& c) { eval_multi(c, thrs, 1.0f); }, put);
  for (int s = 1; s <= b.nmhvstr; ++s)
    level_of_copy(b.mhv_str(s), mhv, [&](MHV_TYPE& c) { eval_multi_vel(c, thrs, 1.0f); }, put);
  for (int s = 1; s <= b.nnhstr; ++s) {
    const NH_TYPE& r = b.nh_str(s);
    if (r.nbndcells > 0 && r.wsebnd.size() >= middle_cell(r)) put(r.wsebnd(middle_cell(r)), 0.0f, true);
  }
  for (int s = 1; s <= b.nnhvstr; ++s) {
    const NHV_TYPE& r = b.nhv_str(s);
    if (r.nbndcells > 0 && r.wsebnd.size() >= middle_cell(r)) put(r.wsebnd(middle_cell(r)), 0.0f, true);
  }
  for (int s = 1; s <= b.nnthstr; ++s)
    level_of_copy(b.nth_str(s), nth, [&](NTH_TYPE& c) { bnd_eval_tdb(c, thrs, starthrs, 1.0f); }, put);
  for (int s = 1; s <= b.nnthvstr; ++s)
    level_of_copy(b.nthv_str(s), nthv, [&](NTHV_TYPE& c) { bnd_eval_tdb_vel(c, thrs, starthrs, 1.0f); }, put);
}

}  // namespace tqr

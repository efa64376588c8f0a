// Water-level boundaries of the explicit step: the level of every single, tidal or harmonic,
// multiple and multiple-with-velocity water-level string written into eta and etanew of its
// cells at the start of each step, on both grid kinds.
#include <cmath>
#include <string>

#include "boundaries/boundaries.h"
#include "explicit/explicit.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "utilities/numerics.h"

namespace tqr {

namespace {

// Linear interpolation of a series at time t, searched forward from the interval index `inc`
// (a time equal to a series time stays in the interval that ends there). Before the first time
// the first value holds, after the last time the last value.
float series_value(int n, const float* times, const float* values, float t, int& inc) {
  if (n < 1) return 0.0f;
  float w[2];
  int p = 0;
  PLAGR_FIT(n, times, t, 2, w, 1, p, inc);
  return PLAGR_EVAL(n, values, 2, w, p, inc);
}

// The level L at cell c, with the boundary floor of half the drying depth.
void impose(int c, float level, float hdry, Array1<float>& eta, Array1<float>& etanew,
            const Array1<float>& zb) {
  float v = level;
  if (hdry > level - zb(c)) v = static_cast<float>(static_cast<double>(zb(c)) + 0.5 * hdry);
  eta(c) = v;
  etanew(c) = v;
}

}  // namespace

float EXP_TIDAL_LEVEL(const TH_TYPE& r, float timehrs, float starthrs) {
  // The explicit solver imposes the bare constituent sum: one level for the whole string, without
  // the string's offset, slope or per-cell phase lag.
  const bool nodal = r.f.size() >= r.ntc && r.vu.size() >= r.ntc;
  const float tt = timehrs + starthrs;
  float sum = 0.0f;
  for (int k = 1; k <= r.ntc; ++k) {
    if (r.istidal) {
      const float f = nodal ? r.f(k) : 1.0f, vu = nodal ? r.vu(k) : 0.0f;
      sum += f * r.amp(k) * std::cos(r.speed(k) * tt + vu - r.phase(k));
    } else {
      sum += r.amp(k) * std::cos(r.speed(k) * timehrs - r.phase(k));
    }
  }
  return sum;
}

void UPDATE_WSE_BC() {
  EXP_DEF& e = g_exp;
  BND_DEF& b = g_bnd;
  FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const TIME_DEF& t = g_time;
  const float T = t.timehrs, ramp = t.ramp, hdry = e.hdryexp;
  // Offset of the series-driven strings.
  float Q = 0.0f;
  if (e.modbc && !e.modbctime.empty())
    Q = series_value(static_cast<int>(e.modbctime.size()), e.modbctime.data(), e.modbcval.data(), T,
                     e.modbcidx);
  // Single strings: a constant is imposed as given, a series with offset and ramp.
  for (int s = 1; s <= b.nhstr; ++s) {
    H_TYPE& r = b.h_str(s);
    float L = r.wseconst;
    if (r.ntimes >= 1) L = (series_value(r.ntimes, r.times.data(), r.wsecurv.data(), T, r.inc) + Q) * ramp;
    for (int m = 1; m <= r.nbndcells; ++m) impose(r.cells(m), L, hdry, f.eta, e.etanew, g.zb);
  }
  // Tidal and harmonic strings: the constituent sum, without offset. The start-up ramp applies:
  // a cold start at the full tide would excite the basin's free modes, which nothing damps in a
  // run without friction.
  for (int s = 1; s <= b.nthstr; ++s) {
    const TH_TYPE& r = b.th_str(s);
    const float L = EXP_TIDAL_LEVEL(r, T, t.starthrs) * ramp;
    for (int m = 1; m <= r.nbndcells; ++m) impose(r.cells(m), L, hdry, f.eta, e.etanew, g.zb);
  }
  // Multiple strings: one series per cell over a shared interval search.
  auto multiple = [&](int nb, const Array1<int>& cells, int ntimes, const Array1<float>& times,
                      const Array2<float>& curv, int& inc) {
    if (ntimes < 1 || nb < 1) return;
    float w[2];
    int p = 0;
    PLAGR_FIT(ntimes, times.data(), T, 2, w, 1, p, inc);
    for (int m = 1; m <= nb; ++m) {
      const float v = PLAGR_EVAL(ntimes, curv.data() + static_cast<size_t>(m - 1) * ntimes, 2, w, p, inc);
      impose(cells(m), (v + Q) * ramp, hdry, f.eta, e.etanew, g.zb);
    }
  };
  for (int s = 1; s <= b.nmhstr; ++s) {
    MH_TYPE& r = b.mh_str(s);
    multiple(r.nbndcells, r.cells, r.ntimes, r.times, r.wsecurv2, r.inc);
  }
  for (int s = 1; s <= b.nmhvstr; ++s) {
    MHV_TYPE& r = b.mhv_str(s);
    multiple(r.nbndcells, r.cells, r.ntimes, r.times, r.wsecurv2, r.inc);
  }
  EXP_ADD_WABC_INCREMENTS();
}

}  // namespace tqr

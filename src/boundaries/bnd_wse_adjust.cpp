// Boundary forcing of a cell (waves, wind, atmospheric pressure) and the set-up it builds along a
// water-level string: g h d(eta)/ds = F integrated by the trapezoidal rule from the string's
// middle position outward.
#include <algorithm>
#include <cmath>

#include "boundaries/bnd_rows.h"
#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "friction/friction_lib.h"
#include "geospatial/geo.h"
#include "meteorological/met.h"
#include "steering/wave_fields.h"
#include "utilities/run_def.h"

namespace tqr {

namespace {

// One component of the forcing; the x or y twins of every field are passed in.
struct Component {
  const Array1<float>& wavestr;
  const Array1<float>& wunit;
  const Array1<float>& vel;
  const Array1<float>& velw;  // wave mass-flux velocity
  float wndconst;
  const Array1<float>& wnd;
  float tauconst;
  const Array1<float>& tau;
  const Array1<float>& pressgrad;
};

// pressure: whether the atmospheric pressure gradient counts.
float force(int i, const Component& c, bool pressure = true) {
  const FLOW_DEF& f = g_flow;
  const MET_DEF& m = g_met;
  const FRIC_DEF& r = g_fric;
  const WAVE_DEF& w = g_wave;
  const GEO_DEF& g = g_geo;
  float s = 0.0f;
  if (g_run.couplingmode > 2 && c.wavestr.size() >= i) {
    s += c.wavestr(i);
    if (r.bblstreaming)
      s += FRIC_STREAMING_STRESS(f.rhow, r.rough(i), w.Worbrep(i), w.Wper(i), w.Wlen(i)) * c.wunit(i) / f.rhow;
    if (f.wavemassflux) s += r.bedfcoef(i) * c.velw(i) / g.areap(i);
  }
  if (m.windlagrangian != 0) {
    if (m.windcurveon) s += (c.wndconst - c.vel(i) + c.velw(i)) * m.windcoef(i) / g.areap(i);
    if (m.windfieldon) s += (c.wnd(i) - c.vel(i) + c.velw(i)) * m.windcoef(i) / g.areap(i);
  } else {
    if (m.windcurveon) s += c.tauconst;
    if (m.windfieldon) s += c.tau(i);
  }
  if (m.presfieldon && pressure) s -= c.pressgrad(i) * f.h(i) / f.rhow;
  return s;
}

Component component_x() {
  const FLOW_DEF& f = g_flow;
  const MET_DEF& m = g_met;
  const WAVE_DEF& w = g_wave;
  return Component{w.wavestrx, w.wunitx, f.u, f.us, m.wndconstx, m.wndx, m.tauwindconstx, m.tauwindx, m.pressgradx};
}

Component component_y() {
  const FLOW_DEF& f = g_flow;
  const MET_DEF& m = g_met;
  const WAVE_DEF& w = g_wave;
  return Component{w.wavestry, w.wunity, f.v, f.vs, m.wndconsty, m.wndy, m.tauwindconsty, m.tauwindy, m.pressgrady};
}

// One trapezoidal step of the set-up from cell j to cell i along one axis. Where the string's
// levels already carry each cell's inverse barometer of the gridded pressure, the pressure
// gradient is left out: integrated here as well it would raise the levels by the barometer twice.
float setup_part(int i, int j, const Component& c, float di, float dj) {
  const FLOW_DEF& f = g_flow;
  const bool pressure = !g_met.presbndfield;
  return (force(i, c, pressure) + force(j, c, pressure)) * (di - dj) / (f.h(i) + f.h(j)) * f.gravinv;
}

// Set-up step from cell p to the outer cell q, whose open face is k.
float setup_step(int p, int q, int k) {
  const GEO_DEF& g = g_geo;
  const auto sx = [&] { return setup_part(q, p, component_x(), g.x(q), g.x(p)); };
  const auto sy = [&] { return setup_part(q, p, component_y(), g.y(q), g.y(p)); };
  if (std::fabs(g.fny(k, q)) >= 0.999f) return sx();
  if (std::fabs(g.fnx(k, q)) >= 0.999f) return sy();
  return sx() + sy();
}

}  // namespace

float FORCEX(int i) { return force(i, component_x()); }

float FORCEY(int i) { return force(i, component_y()); }

float WSESETUPX(int i, int j) {
  const FLOW_DEF& f = g_flow;
  return (FORCEX(i) + FORCEX(j)) * (g_geo.x(i) - g_geo.x(j)) / (f.h(i) + f.h(j)) * f.gravinv;
}

float WSESETUPY(int i, int j) {
  const FLOW_DEF& f = g_flow;
  return (FORCEY(i) + FORCEY(j)) * (g_geo.y(i) - g_geo.y(j)) / (f.h(i) + f.h(j)) * f.gravinv;
}

void BND_WSE_ADJUST(int n, const Array1<int>& cells, const Array1<int>& faces, const Array1<float>& levels,
                    Array1<float>& adjusted) {
  if (n <= 0) return;
  // The middle position max(1, n/2) keeps its level; a string of one cell gets no set-up.
  const int mid = std::max(1, n / 2);
  adjusted(mid) = levels(mid);
  float a = 0.0f;
  for (int k = mid + 1; k <= n; ++k) {
    a += setup_step(cells(k - 1), cells(k), faces(k));
    adjusted(k) = levels(k) + a;
  }
  a = 0.0f;
  for (int k = mid - 1; k >= 1; --k) {
    a += setup_step(cells(k + 1), cells(k), faces(k));
    adjusted(k) = levels(k) + a;
  }
}

}  // namespace tqr

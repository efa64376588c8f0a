// Restoring the model state after an initial condition was read: the clock, the statistics, the
// derived flow state, the dummy cells and the start values of the boundary ramps.
#include <algorithm>
#include <cmath>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "hotstart/hotstart_private.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "statistics/statistics.h"
#include "temperature/temperature.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "utilities/time_helpers.h"

namespace tqr {

namespace {

// The ramp of a water-level string starts from the restored level of its cells (a run continued
// inside its ramp then takes the ramp's own start values from the file). A dry cell carries the
// level -999 as a marker; its ramp starts from its own resting level p/g, so the forced level is
// never blended with the marker.
void wse_ramp_start() {
  const FLOW_DEF& f = g_flow;
  for (const RampSlot& r : ramp_slots()) {
    const int i = r.cell;
    *r.level = f.iwet(i) == 1 ? f.eta(i) : f.p(i) * f.gravinv;
    if (r.u) *r.u = f.u(i), *r.v = f.v(i);  // strings that force velocities too
  }
}

// The salinity (heat false) or temperature strings ramp their inflow value from their cells'
// values at the start: a run continued inside its ramp takes them from the file, otherwise from
// the restored field (exact only at or after the ramp's end, which a note says; the explicit
// solver imposes the boundary values unramped).
void scalar_ramp_start(bool heat) {
  if (hot_restore_scalar_ramp_starts(heat)) return;
  bool any = false;
  auto from_field = [&any](int n, auto& strs, auto bnd0, const Array1<float>& phi) {
    for (int s = 1; s <= n && s <= strs.size(); ++s) {
      auto& r = strs(s);
      Array1<float>& b0 = r.*bnd0;
      for (int j = 1; j <= r.nbndcells && j <= b0.size(); ++j) {
        b0(j) = phi(r.cells(j));
        any = true;
      }
    }
  };
  if (heat) from_field(g_heat.nheatstr, g_heat.heatstr, &HEAT_DRIVER::heatbnd0, g_heat.heat);
  else from_field(g_sal.nsalstr, g_sal.salstr, &SAL_DRIVER::salbnd0, g_sal.sal);
  const TIME_DEF& t = g_time;
  if (any && g_flow.nfsch == 0 && t.timehrs > 0.0f && RAMP_FUNC(t.timehrs, t.rampdur) < 1.0f)
    DIAG_PRINT_WARNING(std::string(heat ? "Temperature" : "Salinity") +
                           " ramp start values not found in initial condition: " + rtrim(g_hot.icfile),
                       std::string("  The boundary ramp continues from the restored ") +
                           (heat ? "temperatures" : "salinities") + " at the initial condition time");
}

}  // namespace

void hot_start_levels(long i) {
  FLOW_DEF& f = g_flow;
  f.uv(i) = std::sqrt(f.u(i) * f.u(i) + f.v(i) * f.v(i));
  f.u1(i) = f.u(i);
  f.v1(i) = f.v(i);
  f.h1(i) = f.h(i);
  f.p1(i) = f.p(i);
  f.iwet1(i) = f.iwet(i);
}

namespace {

// Derived per-cell state from the restored pressure and bed: depths, wet flags and levels, and the
// water each dry cell keeps.
void derive_cell_state() {
  const HOT_DEF& h = g_hot;
  FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const long nD = g.ncellsD;
  const float dry_depth = f.hmin + 1.0e-5f;
  // Wet flags written by a continued run are the flags its next step takes as the previous
  // level's: a dry cell keeps them whatever level it shows.
  const Array1<int> wet_read = h.icwet ? f.iwet : Array1<int>();
  g_hot.kept.wet_written = wet_read;
  if (h.icwet && f.nfsch == 0) hot_keep_written_state();
  // A dry or thin cell holds the water its level gives; the film its level is raised to below
  // is kept apart (hfilm) for its flag and its momentum, never as water.
  const bool held = !hot_held_depth_restored() && f.hheld.size() >= g.ncells;
  for (long i = 1; i <= nD; ++i) {
    const float d = f.p(i) * f.gravinv - g.zb(i);
    if (held && i <= g.ncells) f.hheld(i) = RESTING_DEPTH(f.p(i), g.zb(i));
    if (dry_depth > d) {
      f.iwet(i) = 0;
      f.u(i) = 0.0f;
      f.v(i) = 0.0f;
      f.eta(i) = -999.0f;
      if (!h.icpres) f.p(i) = (g.zb(i) + f.hmin - 1.0e-4f) * f.grav;
      f.h(i) = std::max(f.hmin, f.p(i) * f.gravinv - g.zb(i));
    } else {
      f.iwet(i) = 1;
      f.eta(i) = f.p(i) * f.gravinv;
      f.h(i) = d;
    }
    if (i <= g.ncells && i <= wet_read.size()) {
      f.iwet(i) = wet_read(i);
      if (f.iwet(i) == 0) f.eta(i) = -999.0f;
    }
    // A wet cell on the film it was given (a continued run) moves with the film's depth.
    if (f.iwet(i) == 1) f.h(i) = MOMENTUM_DEPTH(i, f.p(i), g.zb(i));
    hot_start_levels(i);
  }
  if (held)
    for (long i = 1; i <= g.ncells; ++i) {
      if (f.iwet(i) != 0) f.hheld(i) = 0.0f;
      const float film = f.p(i) * f.gravinv - g.zb(i) - f.hheld(i);
      if (i <= f.hfilm.size()) f.hfilm(i) = f.iwet(i) != 0 ? 0.0f : std::max(0.0f, film);
    }
}

}  // namespace

void HOT_INIT(void (*level_update)()) {
  HOT_DEF& h = g_hot;
  TIME_DEF& t = g_time;
  FLOW_DEF& f = g_flow;
  GEO_DEF& g = g_geo;

  // Start time: the initial condition's own time, else the hot-start time, else 0.
  float start = 0.0f;
  if (h.ictime > -1.0e-20f) start = h.ictime;
  else if (h.hotstarttime > -1.0e-20f) start = h.hotstarttime;
  t.timehrs = start;
  h.restarttime = start;
  t.timesec = 3600.0f * start;
  t.stime = t.timesec;
  t.timesec8 = static_cast<double>(t.timesec);
  hot_restore_clock();
  DIAG_PRINT_MESSAGE(" ", " " + std::string("  Hot Start Time:   ") + fmt::F(t.timehrs, 10, 3) + " hours");

  // The statistics accumulators of the open windows came with the initial condition itself
  // (hot_extra_fields): the statistics file holds closed windows only.

  derive_cell_state();

  // The dummy cell behind each open face takes the state the last step left there when the
  // initial condition carries it (a continued run), otherwise its boundary cell's state. Its bed
  // is its boundary cell's unless the initial condition holds the dummy cell's own.
  const BND_DEF& b = g_bnd;
  for (int s = 1; s <= b.nbndstr; ++s) {
    const BND_TYPE& str = b.bnd_str(s);
    for (int j = 1; j <= str.nbndcells; ++j) g.zb(g.cell2cell(str.faces(j), str.cells(j))) = g.zb(str.cells(j));
  }
  const bool dummies = hot_restore_open_dummies();
  if (dummies) hot_keep_written_dummies();
  for (int s = 1; s <= b.nbndstr; ++s) {
    const BND_TYPE& str = b.bnd_str(s);
    for (int j = 1; j <= str.nbndcells; ++j) {
      const int i = str.cells(j), k = str.faces(j);
      const int gh = g.cell2cell(k, i);
      if (dummies) continue;
      f.u(gh) = f.u(i);
      f.v(gh) = f.v(i);
      f.p(gh) = f.p(i);
      f.eta(gh) = f.eta(i);
      f.h(i) = f.h(gh) = std::max(f.hmin, f.p(i) * f.gravinv - g.zb(i));
    }
  }

  // The dummy cell behind each closed wall carries its cell's pressure, as the pressure
  // correction leaves it after every step.
  for (int n = 1; n <= b.nbndcf; ++n) {
    const int i = b.ibndcell(n), gh = g.cell2cell(b.ibndface(n), i);
    f.p(gh) = f.p(i);
    f.h(gh) = std::max(f.hmin, f.p(gh) * f.gravinv - g.zb(gh));
  }

  level_update();

  // Equilibrium concentrations for missing sediment concentrations need the bed shear stress:
  // HOT_SED_RESTART sets them at the end of the start-up, after its friction evaluation.

  wse_ramp_start();
  hot_restore_ramp_starts();

  scalar_ramp_start(false);
  scalar_ramp_start(true);

  DIAG_PRINT_MESSAGE("*** Hot Start Initialization Complete ***");
}

void HOT_PREVIOUS_WET() {
  FLOW_DEF& f = g_flow;
  if (g_hot.coldstart || g_hot.kept.wet_written.size() < g_geo.ncells) return;
  for (int i = 1; i <= g_geo.ncells; ++i) f.iwet1(i) = g_hot.kept.wet_written(i);
  g_hot.kept.wet_written = Array1<int>();
}

namespace {

void sed_restart() {
  SED_DEF& s = g_sed;
  if (g_hot.coldstart || !s.sedtrans) return;
  // Hiding, capacity and the correction factor of the restored state: the first step's storage
  // term divides by the previous level's factor. A continued run's file holds the factors as the
  // last step formed them (before its bed change); derived here they are only the fallback.
  const bool factors = hot_sed_factors_restored();
  HIDEXP_EVAL();
  SED_CAPACITY();
  if (!factors && s.btkprofile == 1) BTKLOGEXP();
  else if (!factors && s.btkprofile == 2) BTKLOGROUSE();
  if (s.btkprofile > 0) {
    s.btk1 = s.btk;
    if (s.btk2.allocated()) s.btk2 = s.btk;
  }
  if (!g_hot.iceqconc) return;
  // No concentrations in the initial condition: each class at its capacity over the mixing layer.
  const Array2<float>& p1 = s.pbk(1);
  const long rows = std::min(s.CtstarP.extent(1), p1.extent(1));
  const int ns = static_cast<int>(s.CtstarP.extent(2));
  if (s.Ctkstar.extent(1) != s.CtstarP.extent(1) || s.Ctkstar.extent(2) != ns)
    s.Ctkstar.resize(s.CtstarP.extent(1), ns, 0.0f);
  for (int k = 1; k <= ns && k <= p1.extent(2); ++k)
    for (long i = 1; i <= rows; ++i) s.Ctkstar(i, k) = s.CtstarP(i, k) * p1(i, k);
  s.Ctk = s.Ctkstar;
  s.Ctk1 = s.Ctk;
}

}  // namespace

void HOT_SED_RESTART() {
  sed_restart();
  // The transported quantities' level before last, after the start-up has set all their levels.
  hot_previous_levels_restore();
}

}  // namespace tqr

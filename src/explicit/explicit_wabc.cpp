// Along-string flow of the water-level boundary strings: with wind input or wave coupling, water
// moves between consecutive cells of each string under the along-string level gradient and wave
// forcing, and the resulting level change of each cell is added to its imposed level.
#include <algorithm>
#include <cmath>
#include <string>

#include "boundaries/boundaries.h"
#include "explicit/explicit.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "meteorological/met.h"
#include "steering/wave_fields.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

namespace tqr {

namespace {

bool wabc_on() { return g_met.windfieldon || g_exp.wabcwave || g_met.windcurveon; }

// Whether d lies across side `side` of c (1 north, 2 east, 3 south, 4 west): the Cartesian face
// neighbour, or either telescoping slot of that side.
bool across(int c, int d, int side, bool tel) {
  if (!tel) return g_geo.cell2cell(side, c) == d;
  const int slot = 2 * side - 1;
  return g_exp.cellnbr(slot, c) == d || g_exp.cellnbr(slot + 1, c) == d;
}

// One record from a string's cells; a pair that is not a face pair keeps zeros. The face width is
// the first cell's size on the Cartesian grid, the smaller of the two on the telescoping grid.
WABC_TYPE build_record(const std::string& prefix, int number, const Array1<int>& cells, int n, bool tel) {
  const GEO_DEF& g = g_geo;
  WABC_TYPE r;
  r.wname = prefix + std::to_string(number);
  const int m = std::max(n, 0);
  r.qalong.resize(m, 0.0f);
  r.wseinc.resize(m, 0.0f);
  r.dsalong.resize(m, 0.0f);
  r.wdalong.resize(m, 0.0f);
  r.sgnalong.resize(m, 0);
  r.cellalong.resize(m, 0);
  r.diralong.resize(m, 0);
  for (int k = 1; k < m; ++k) {
    const int c = cells(k), d = cells(k + 1);
    if (c == d) continue;
    auto set = [&](int sgn, int dir, int cell) {
      r.sgnalong(k) = sgn;
      r.diralong(k) = dir;
      r.cellalong(k) = cell;
      r.dsalong(k) = dir == 2 ? (g.dy(c) + g.dy(d)) / 2.0f : (g.dx(c) + g.dx(d)) / 2.0f;
      if (tel) r.wdalong(k) = dir == 2 ? std::min(g.dx(c), g.dx(d)) : std::min(g.dy(c), g.dy(d));
      else r.wdalong(k) = dir == 2 ? g.dx(c) : g.dy(c);
    };
    if (across(c, d, 3, tel)) set(1, 2, c);
    else if (across(c, d, 1, tel)) set(-1, 2, d);
    else if (across(c, d, 4, tel)) set(1, 1, c);
    else if (across(c, d, 2, tel)) set(-1, 1, d);
  }
  return r;
}

// One step of the along-string flow of a record; `levels_only` drops the bed and wave terms and
// drives the flow by the increments alone (multiple strings).
void step_record(WABC_TYPE& r, const Array1<int>& cells, int n, bool levels_only) {
  const EXP_DEF& e = g_exp;
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  const WAVE_DEF& w = g_wave;
  const double grav = f.grav, dt = e.dtexp;
  for (int j = 1; j < n; ++j) {
    const int c1 = cells(j), c2 = cells(j + 1);
    if (c1 == c2 || r.diralong(j) == 0) continue;
    const double h1 = f.eta(c1) - g.zb(c1), h2 = f.eta(c2) - g.zb(c2);
    const double H = (h1 + h2) / 2.0;
    const double qo = r.qalong(j);
    double fw = 0.0, fp;
    if (levels_only) {
      const double a = r.wseinc(j) - static_cast<double>(r.wseinc(j + 1));
      const double H1 = H + a / 2.0, H2 = H - a / 2.0;
      fp = -(grav / 2.0) * (H1 * H1 - H2 * H2) / r.dsalong(j);
    } else {
      if (w.wavestrx.size() > 0) {
        const int c = r.cellalong(j);
        fw = r.sgnalong(j) * static_cast<double>(r.diralong(j) == 1 ? w.wavestrx(c) : w.wavestry(c));
      }
      fp = -(grav / 2.0) * ((h1 * h1 - h2 * h2) - (static_cast<double>(g.zb(c2)) - g.zb(c1)) * (h1 + h2)) /
           r.dsalong(j);
    }
    // A string cell at its film has no depth: the friction term then has nothing to divide.
    const double fric = H > 0.0 ? dt * 0.02 * std::fabs(qo) / (H * H) : 0.0;
    float q = static_cast<float>((qo + dt * (fw + fp)) / (1.0 + fric));
    const bool wet1 = h1 > e.hdryexp, wet2 = h2 > e.hdryexp;
    if (!wet1 && !wet2) q = 0.0f;
    else if (wet1 && !wet2 && q > 0.0f) q = 0.0f;
    else if (!wet1 && wet2 && q < 0.0f) q = 0.0f;
    r.qalong(j) = q;
    r.wseinc(j) += e.dtexp * q * r.wdalong(j) / (g.dx(c1) * g.dy(c1));
    r.wseinc(j + 1) -= e.dtexp * q * r.wdalong(j) / (g.dx(c2) * g.dy(c2));
  }
}

// The records of both grids; only the Cartesian set-up reports its switches on the console.
void initialize_wabc(bool tel) {
  EXP_DEF& e = g_exp;
  const BND_DEF& b = g_bnd;
  e.swabc.clear();
  e.twabc.clear();
  e.mwabc.clear();
  if (g_run.couplingmode == 3) e.wabcwave = true;
  if (!tel) {
    console_line("WABC = " + fmt::L(e.wabcwave, 1));
    console_line("noptset = " + fmt::list_int(g_run.couplingmode));
  }
  if (!wabc_on()) return;
  for (int i = 1; i <= b.nhstr; ++i)
    e.swabc.push_back(build_record("SWABC_", i, b.h_str(i).cells, b.h_str(i).nbndcells, tel));
  if (b.nthstr >= 1) e.twabc.push_back(build_record("TWABC_", 1, b.th_str(1).cells, b.th_str(1).nbndcells, tel));
  for (int i = 1; i <= b.nmhstr; ++i)
    e.mwabc.push_back(build_record("MWABC_", i, b.mh_str(i).cells, b.mh_str(i).nbndcells, tel));
}

}  // namespace

void INITIALIZE_WABC() { initialize_wabc(false); }

void INITIALIZE_WABC_TEL() { initialize_wabc(true); }

void UPDATE_WABC() {
  EXP_DEF& e = g_exp;
  BND_DEF& b = g_bnd;
  if (!wabc_on()) return;
  for (size_t i = 0; i < e.swabc.size(); ++i) {
    const H_TYPE& s = b.h_str(static_cast<int>(i) + 1);
    step_record(e.swabc[i], s.cells, s.nbndcells, false);
  }
  if (!e.twabc.empty()) step_record(e.twabc[0], b.th_str(1).cells, b.th_str(1).nbndcells, false);
  for (size_t i = 0; i < e.mwabc.size(); ++i) {
    const MH_TYPE& s = b.mh_str(static_cast<int>(i) + 1);
    step_record(e.mwabc[i], s.cells, s.nbndcells, true);
  }
}

void EXP_ADD_WABC_INCREMENTS() {
  EXP_DEF& e = g_exp;
  BND_DEF& b = g_bnd;
  FLOW_DEF& f = g_flow;
  if (!wabc_on()) return;
  auto add = [&](const WABC_TYPE& r, const Array1<int>& cells, int n) {
    for (int m = 1; m <= n && m <= r.wseinc.size(); ++m) {
      f.eta(cells(m)) += r.wseinc(m);
      e.etanew(cells(m)) += r.wseinc(m);
    }
  };
  for (size_t i = 0; i < e.swabc.size(); ++i) {
    const H_TYPE& s = b.h_str(static_cast<int>(i) + 1);
    add(e.swabc[i], s.cells, s.nbndcells);
  }
  if (!e.twabc.empty()) add(e.twabc[0], b.th_str(1).cells, b.th_str(1).nbndcells);
  for (size_t i = 0; i < e.mwabc.size(); ++i) {
    const MH_TYPE& s = b.mh_str(static_cast<int>(i) + 1);
    add(e.mwabc[i], s.cells, s.nbndcells);
  }
}

}  // namespace tqr

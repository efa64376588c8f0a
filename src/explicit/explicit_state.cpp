#include <algorithm>
#include <cmath>

#include "explicit/explicit.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "meteorological/met.h"
#include "steering/wave_fields.h"
#include "utilities/time_helpers.h"

namespace tqr {

EXP_DEF g_exp;
EXPSED_DEF& g_expsed = g_exp;

void EXP_DEFAULT() { g_exp = EXP_DEF{}; }

namespace {

// The active cell next to dummy cell d (its only neighbour that is an active cell).
int mirrored_cell(int d) {
  const GEO_DEF& g = g_geo;
  for (long k = 1; k <= g.cell2cell.extent(1); ++k) {
    const int c = g.cell2cell(k, d);
    if (c >= 1 && c <= g.ncells) return c;
  }
  return 0;
}

bool dummy(int c) { return c > g_geo.ncells; }

void zeroed(Array1<float>& a, long n, float value = 0.0f) { a.resize(n, value); }

}  // namespace

void INITIALIZE_FLOW_ARRAYS() {
  EXP_DEF& e = g_exp;
  FLOW_DEF& f = g_flow;
  GEO_DEF& g = g_geo;
  const int n = g.ncells, nD = g.ncellsD;

  // Ghost map from the grid's own numbering of its dummy cells.
  e.ghostcell.clear();
  if (nD > n) e.ghostcell.resize(nD - n, 0);
  for (int j = 1; j <= nD - n; ++j) e.ghostcell(j) = mirrored_cell(n + j);

  for (Array1<float>* a : {&e.qxold, &e.qx, &e.qyold, &e.qy, &e.etanew, &e.uface, &e.vface,
                           &e.momdivx, &e.momdivy})
    zeroed(*a, nD);
  e.filmvol.clear();
  e.filmvol.resize(nD, 0.0);
  zeroed(e.etascratch, nD);
  zeroed(e.ucsed, nD, 0.005f);
  zeroed(e.vcsed, nD, 0.005f);
  zeroed(e.rhorel, nD, 1.0f);
  // The initial condition's level is taken with its own wet flags (a cell it leaves dry starts at
  // its bed, then takes the film below), before every cell is flagged wet for the first step.
  f.eta.resize(nD, 0.0f);
  f.eta.fill(0.0f);
  EXP_IC_LEVEL(f.eta);
  f.iwet.resize(nD, 1);
  f.iwet.fill(1);
  for (Array1<float>* a : {&e.momxx, &e.momxy, &e.momyy, &e.momyx}) a->clear();
  if (e.expadv || e.exptermon)
    for (Array1<float>* a : {&e.momxx, &e.momxy, &e.momyy, &e.momyx}) zeroed(*a, nD);

  // The run starts at the datum or the initial condition's level; a cell with less than 0.9 hdryexp
  // of water holds a film of 0.9 hdryexp. The water the film adds (beyond what the level held
  // over the bed) is booked apart, for the end-of-run total of the depth film.
  const float film = 0.9f * e.hdryexp;
  e.startfilm = 0.0;
  for (int i = 1; i <= n; ++i)
    if (f.eta(i) - g.zb(i) <= film) {
      const double held = std::max(0.0, static_cast<double>(f.eta(i)) - g.zb(i));
      f.eta(i) = static_cast<float>(static_cast<double>(g.zb(i)) + static_cast<double>(film));
      e.startfilm += (static_cast<double>(f.eta(i)) - g.zb(i) - held) * g.dx(i) * g.dy(i);
    }
  for (int j = 1; j <= nD - n; ++j) {
    const int c = e.ghostcell(j);
    if (c == 0) continue;
    f.eta(n + j) = f.eta(c);
    g.zb(n + j) = g.zb(c);
  }
  e.etanew = f.eta;

  // Corner rows where two dummy cells stand at one place (north of i and east of its NW cell).
  auto nb = [&](int k, int c) { return c >= 1 && c <= nD ? g.cell2cell(k, c) : 0; };
  std::vector<int> rows;
  if (e.expadv)
    for (int i = 1; i <= n; ++i) {
      const int N = nb(1, i), W = nb(4, i);
      if (!dummy(N) || W < 1 || dummy(W)) continue;
      const int NW = nb(1, W);
      if (NW < 1 || dummy(NW)) continue;
      const int Q = nb(2, NW);
      if (!dummy(Q)) continue;
      rows.insert(rows.end(), {N, Q, i, NW});
    }
  e.nghostcorners = static_cast<int>(rows.size() / 4);
  e.ghostcorners.clear();
  if (e.nghostcorners > 0) {
    e.ghostcorners.resize(4, e.nghostcorners, 0);
    for (int r = 0; r < e.nghostcorners; ++r)
      for (int k = 0; k < 4; ++k) e.ghostcorners(k + 1, r + 1) = rows[static_cast<size_t>(4 * r + k)];
  }

  // Cells whose south-west corner touches a dummy cell.
  std::vector<int> corners;
  for (int i = 1; i <= n; ++i) {
    const int W = nb(4, i), S = nb(3, i);
    const bool touch = dummy(W) || dummy(S) || (!dummy(W) && dummy(nb(3, W))) ||
                       (!dummy(S) && dummy(nb(4, S)));
    if (touch) corners.push_back(i);
  }
  e.ncornercells = static_cast<int>(corners.size());
  e.cornercells.clear();
  if (e.ncornercells > 0) {
    e.cornercells.resize(e.ncornercells, 0);
    for (int k = 0; k < e.ncornercells; ++k) e.cornercells(k + 1) = corners[static_cast<size_t>(k)];
  }

  // Forcing fields the momentum kernel reads also in runs without wind, pressure or waves.
  for (Array1<float>* a : {&g_met.pressatm, &g_wave.wavestrx, &g_wave.wavestry, &g_met.tauwindx,
                           &g_met.tauwindy})
    if (!a->allocated()) a->resize(nD, 0.0f);
}

void UPDATEDUMMYCELLS(Array1<float>& values) {
  const int n = g_geo.ncells;
  const Array1<int>& gc = g_exp.ghostcell;
  for (long j = 1; j <= gc.size(); ++j)
    if (gc(j) > 0) values(n + j) = values(gc(j));
}

void EXP_TIMING() {
  TIME_DEF& t = g_time;
  ++t.ntime;
  t.timesec8 += t.dtime8;
  t.timesec = static_cast<float>(t.timesec8);
  t.timehrs = t.timesec / 3600.0f;
  t.ramp = RAMP_FUNC(t.timehrs, t.rampdur);
}

void UPDATE_VARIABLES() {
  EXP_DEF& e = g_exp;
  FLOW_DEF& f = g_flow;
  const int n = g_geo.ncells;
  float* qx = e.qx.data();
  float* qy = e.qy.data();
  float* qxold = e.qxold.data();
  float* qyold = e.qyold.data();
  float* etanew = e.etanew.data();
  float* eta = f.eta.data();
#pragma omp parallel for schedule(static)
  for (int i = 0; i < n; ++i) {
    qxold[i] = qx[i];
    qyold[i] = qy[i];
    eta[i] = etanew[i];
  }
  UPDATEDUMMYCELLS(f.eta);
}

}  // namespace tqr

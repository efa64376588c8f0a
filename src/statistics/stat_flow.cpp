// Statistics update cycle and the flow group: water level, current, residuals and grid quality.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "derivatives/derivatives.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "io/dataset_order.h"
#include "output/schedule.h"
#include "statistics/stat_private.h"
#include "statistics/statistics.h"
#include "utilities/diag_lib.h"

namespace tqr {

namespace {

// The level of a cell written as dry.
constexpr float kDryLevel = -999.0f;

}  // namespace

bool stat_window_open(const STAT_GROUP_TYPE& g, bool inclusive) {
  const float limit = g_time.timesec + 1.0e-4f;
  return inclusive ? !(g.tstart >= limit) : !(g.tstart > limit);
}

namespace {
// Set while STAT_FINISH closes the windows left open at the end of the run.
bool g_finishing = false;
}  // namespace

bool stat_finishing() { return g_finishing; }

bool stat_window_closes(const STAT_GROUP_TYPE& g) {
  if (g_finishing) return g.count > 0;
  // A window of length zero closes at every sample.
  const float len = g.tend - g.tstart;
  if (len == 0.0f) return true;
  // Window ends lie a whole number of window lengths after the start; each closes at the first
  // step at or after it.
  const double l = static_cast<double>(len);
  return schedule_due_every(static_cast<double>(g.tstart) + l, l);
}

double stat_window_length(const STAT_GROUP_TYPE& g) {
  const double len = static_cast<double>(g.tend) - static_cast<double>(g.tstart);
  if (!g_finishing || !(len > 0.0)) return len;
  // The window the run's end cuts short began at the last window end before it.
  const double since = g_time.timesec8 - static_cast<double>(g.tstart);
  const double begun = static_cast<double>(g.tstart) + std::floor(since / len) * len;
  return std::max(g_time.timesec8 - begun, 0.0);
}

void STAT_FINISH() {
  if (g_time.ntime <= 0) return;  // no step: the windows stay as they came
  g_finishing = true;
  STAT_UPDATE();
  g_finishing = false;
}

float stat_window_factor(const STAT_GROUP_TYPE& g) {
  return 1.0f / static_cast<float>(std::max(g.count, 1));
}

void stat_alloc(Array1<float>& a, float v) {
  a.clear();
  a.resize(g_geo.ncellsD, v);
}

void stat_clear(Array1<float>& a, float v) {
  const int n = g_geo.ncells;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) a(i) = v;
}

void STAT_UPDATE() {
  const Array1<STAT_GROUP_TYPE>& gr = g_stat.statgroup;
  bool any = false;
  for (int k = 1; k <= nstatgroups; ++k) any = any || (gr(k).on && (!g_finishing || gr(k).count > 0));
  if (!any) return;
  DIAG_PRINT_MESSAGE("");
  if (gr(kStatFlow).on) STAT_UPDATE_FLOW();
  if (gr(kStatSed).on) STAT_UPDATE_SED();
  if (gr(kStatSal).on) STAT_UPDATE_SAL();
  if (gr(kStatWave).on) STAT_UPDATE_WAVE();
  stat_file_commit();
}

namespace {

// Smoothness of the cell sizes around every active cell: the largest relative area change
// between the cell's largest and smallest neighbours and between the cell and each neighbour.
void grid_smoothness(Array1<float>& s) {
  const GEO_DEF& g = g_geo;
  auto dist = [&](int a, int b) { return std::hypot(g.x(a) - g.x(b), g.y(a) - g.y(b)); };
  // Relative change of area between a (smaller) and b over their distance; 0 where the
  // geometry gives no finite value (coincident centres or a cell without area).
  auto change = [&](float big, float small, int a, int b) {
    const float d = dist(a, b);
    if (!(small > 0.0f) || !(d > 0.0f)) return 0.0f;
    return (big - small) / std::sqrt(small) / d;
  };
  const int n = g.ncells;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const int nf = g.ncface(i);
    if (nf <= 0) continue;
    int imin = i, imax = i;
    for (int k = 1; k <= nf; ++k) {
      const int j = g.cell2cell(k, i);
      if (g.areap(j) > g.areap(imax))
        imax = j;
      else if (g.areap(j) < g.areap(imin))
        imin = j;
    }
    float v = s(i);
    if (imax != imin) v = change(g.areap(imax), g.areap(imin), imax, imin);
    for (int k = 1; k <= nf; ++k) {
      const int j = g.cell2cell(k, i);
      const float ai = g.areap(i), aj = g.areap(j);
      v = std::max(v, change(std::max(ai, aj), std::min(ai, aj), i, j));
    }
    s(i) = v;
  }
}

}  // namespace

void STAT_INIT_FLOW() {
  STAT_DEF& s = g_stat;
  stat_complete_window(s.statgroup(kStatFlow), false);
  for (Array1<float>* a :
       {&s.WSE_Max, &s.WSE_Max_Time, &s.WSE_Min_Time, &s.WSE_Avg, &s.Current_Vel_Max_Mag,
        &s.Current_Vel_Max_X, &s.Current_Vel_Max_Y, &s.Current_Vel_Max_Time, &s.Current_Residual_X,
        &s.Current_Residual_Y, &s.Current_Residual_Mag, &s.Flow_Curvature, &s.Hydroperiod,
        &s.Vx_Norm_Res_Avg, &s.Vy_Norm_Res_Avg, &s.Pres_Norm_Res_Avg, &s.Vx_Norm_Res_Max,
        &s.Vy_Norm_Res_Max, &s.Pres_Norm_Res_Max, &s.WSE_Grad_Max_Mag, &s.Current_Grad_Max_Mag,
        &s.Froude_Max_X, &s.Froude_Max_Y, &s.dudx_Max, &s.dudy_Max, &s.dvdx_Max, &s.dvdy_Max,
        &s.Courant_Max_X, &s.Courant_Max_Y, &s.Grid_Qual_Smoothness})
    stat_alloc(*a, 0.0f);
  stat_alloc(s.WSE_Min, 1.0e20f);
  // Work fields of the writer on a mesh: the cells sampled in the window, their mean wet level.
  s.sampled.clear();
  s.WSE_Wet_Avg.clear();
  if (dataset_on_nodes(DatasetLayout::grid)) {
    s.sampled.resize(g_geo.ncellsD, 0);
    stat_alloc(s.WSE_Wet_Avg, 0.0f);
  }
  for (Array1<float>* a : {&s.Grid_Qual_Courant_X, &s.Grid_Qual_Courant_Y, &s.Grid_Qual_Froude_X,
                           &s.Grid_Qual_Froude_Y}) {
    if (cells_have_axis_widths(g_geo))
      stat_alloc(*a, 0.0f);
    else
      a->clear();
  }
  grid_smoothness(s.Grid_Qual_Smoothness);
}

namespace {

// One flow sample of every active cell. Each cell's update reads only its own inputs and writes
// only its own accumulators, so the static split gives the serial result.
void flow_sample() {
  STAT_DEF& s = g_stat;
  const FLOW_DEF& f = g_flow;
  const GRADCOEF_TYPE& gow = g_der.gow;
  const float th = g_time.timehrs;
  const float grav = f.grav, gravinv = f.gravinv;
  const int n = g_geo.ncells;
  // Explicit runs solve no equations by iteration: they have no normalized residuals to sample.
  const bool residuals = f.rsp.size() >= n && f.rsu.size() >= n && f.rsv.size() >= n;
  // Where the writer gives node values (a mesh's) a cell still flagged wet whose level is written
  // as dry (too shallow at the step's end) has no level to sample: its -999 would enter the level
  // statistics of its nodes.
  const bool mesh = dataset_on_nodes(DatasetLayout::grid);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    if (f.iwet(i) == 0 || (mesh && f.eta(i) == kDryLevel)) continue;
    const float eta = f.eta(i), u = f.u(i), v = f.v(i), uv = f.uv(i);
    if (eta > s.WSE_Max(i)) {
      s.WSE_Max(i) = eta;
      s.WSE_Max_Time(i) = th;
    }
    if (s.WSE_Min(i) > eta) {
      s.WSE_Min(i) = eta;
      s.WSE_Min_Time(i) = th;
    }
    if (uv > s.Current_Vel_Max_Mag(i)) {
      s.Current_Vel_Max_Mag(i) = uv;
      s.Current_Vel_Max_X(i) = u;
      s.Current_Vel_Max_Y(i) = v;
      s.Current_Vel_Max_Time(i) = th;
    }
    s.WSE_Avg(i) += eta;
    s.Current_Residual_X(i) += u;
    s.Current_Residual_Y(i) += v;
    s.Flow_Curvature(i) += STREAMWISE_CURVATURE(u, v, uv, f.dux(i), f.duy(i), f.dvx(i), f.dvy(i));
    s.Hydroperiod(i) += 1.0f;
    if (residuals) {
      s.Pres_Norm_Res_Avg(i) += f.rsp(i);
      s.Vx_Norm_Res_Avg(i) += f.rsu(i);
      s.Vy_Norm_Res_Avg(i) += f.rsv(i);
      s.Pres_Norm_Res_Max(i) = std::max(s.Pres_Norm_Res_Max(i), f.rsp(i));
      s.Vx_Norm_Res_Max(i) = std::max(s.Vx_Norm_Res_Max(i), f.rsu(i));
      s.Vy_Norm_Res_Max(i) = std::max(s.Vy_Norm_Res_Max(i), f.rsv(i));
    }
    s.WSE_Grad_Max_Mag(i) =
        std::max(s.WSE_Grad_Max_Mag(i), std::sqrt(f.dpx(i) * f.dpx(i) + f.dpy(i) * f.dpy(i)) * gravinv);
    float gm = std::max(s.Current_Grad_Max_Mag(i), std::sqrt(f.dux(i) * f.dux(i) + f.duy(i) * f.duy(i)));
    s.Current_Grad_Max_Mag(i) = std::max(gm, std::sqrt(f.dvx(i) * f.dvx(i) + f.dvy(i) * f.dvy(i)));
    const float c = std::sqrt(grav * f.h(i));
    if (c > 0.0f) {
      s.Froude_Max_X(i) = std::max(s.Froude_Max_X(i), u / c);
      s.Froude_Max_Y(i) = std::max(s.Froude_Max_Y(i), v / c);
    }
    float rx = 0.0f, ry = 0.0f;
    D2XY2D(gow, i, f.dux, f.duy, rx, ry);
    s.dudx_Max(i) = std::max(s.dudx_Max(i), rx);
    s.dudy_Max(i) = std::max(s.dudy_Max(i), ry);
    D2XY2D(gow, i, f.dvx, f.dvy, rx, ry);
    s.dvdx_Max(i) = std::max(s.dvdx_Max(i), rx);
    s.dvdy_Max(i) = std::max(s.dvdy_Max(i), ry);
  }

  if (!cells_have_axis_widths(g_geo)) return;
  // Courant numbers and grid quality on every active cell, wet or dry. A cell without depth and
  // velocity has no wave speed: its quotients are skipped instead of dividing by zero.
  const GEO_DEF& g = g_geo;
  const float dt = g_time.dtime;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    const float c = std::sqrt(std::max(grav * f.h(i), 0.0f));
    const float au = std::abs(f.u(i)), av = std::abs(f.v(i));
    s.Courant_Max_X(i) = std::max(s.Courant_Max_X(i), (au + c) * dt / g.dx(i));
    s.Courant_Max_Y(i) = std::max(s.Courant_Max_Y(i), (av + c) * dt / g.dy(i));
    if (au + c > 0.0f) s.Grid_Qual_Courant_X(i) = std::max(s.Grid_Qual_Courant_X(i), g.dx(i) / dt / (au + c));
    if (av + c > 0.0f) s.Grid_Qual_Courant_Y(i) = std::max(s.Grid_Qual_Courant_Y(i), g.dy(i) / dt / (av + c));
    if (c > 0.0f) {
      s.Grid_Qual_Froude_X(i) = std::max(s.Grid_Qual_Froude_X(i), (g.dx(i) / dt) * au / c);
      s.Grid_Qual_Froude_Y(i) = std::max(s.Grid_Qual_Froude_Y(i), (g.dy(i) / dt) * av / c);
    }
  }
}

void flow_finalise(float fac) {
  STAT_DEF& s = g_stat;
  const int n = g_geo.ncells;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    s.WSE_Avg(i) *= fac;
    s.Current_Residual_X(i) *= fac;
    s.Current_Residual_Y(i) *= fac;
    s.Flow_Curvature(i) *= fac;
    s.Hydroperiod(i) *= fac;
    s.Vx_Norm_Res_Avg(i) *= fac;
    s.Vy_Norm_Res_Avg(i) *= fac;
    s.Pres_Norm_Res_Avg(i) *= fac;
    s.Current_Residual_Mag(i) =
        std::sqrt(s.Current_Residual_X(i) * s.Current_Residual_X(i) + s.Current_Residual_Y(i) * s.Current_Residual_Y(i));
  }
}

void flow_clear() {
  STAT_DEF& s = g_stat;
  for (Array1<float>* a :
       {&s.WSE_Max, &s.WSE_Avg, &s.Current_Vel_Max_Mag, &s.Current_Vel_Max_X, &s.Current_Vel_Max_Y,
        &s.Current_Residual_X, &s.Current_Residual_Y, &s.Current_Residual_Mag, &s.Flow_Curvature,
        &s.Hydroperiod, &s.Vx_Norm_Res_Avg, &s.Vy_Norm_Res_Avg, &s.Pres_Norm_Res_Avg, &s.Vx_Norm_Res_Max,
        &s.Vy_Norm_Res_Max, &s.Pres_Norm_Res_Max, &s.WSE_Grad_Max_Mag, &s.Current_Grad_Max_Mag,
        &s.Froude_Max_X, &s.Froude_Max_Y, &s.dudx_Max, &s.dudy_Max, &s.dvdx_Max, &s.dvdy_Max,
        &s.Courant_Max_X, &s.Courant_Max_Y})
    stat_clear(*a, 0.0f);
  stat_clear(s.WSE_Min, 1.0e20f);
  if (cells_have_axis_widths(g_geo))
    for (Array1<float>* a : {&s.Grid_Qual_Courant_X, &s.Grid_Qual_Courant_Y, &s.Grid_Qual_Froude_X,
                             &s.Grid_Qual_Froude_Y})
      stat_clear(*a, 0.0f);
}

}  // namespace

void STAT_UPDATE_FLOW() {
  STAT_GROUP_TYPE& g = g_stat.statgroup(kStatFlow);
  if (!g_finishing) {
    if (!stat_window_open(g, false)) return;
    ++g.count;
    flow_sample();
  }
  if (!stat_window_closes(g)) return;
  flow_finalise(stat_window_factor(g));
  STAT_WRITE_FLOW();
  g.count = 0;
  flow_clear();
}

}  // namespace tqr

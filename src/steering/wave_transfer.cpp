// Exchange of fields between the flow cells and the wave grid of a coupled run: the flow state
// handed to the wave model (SETWAVE, with the tide of TIDEVALUE), the wave results brought back
// (GETWAVE), and the smoothing passes on either grid.
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

#include "boundaries/boundaries.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "roller/roller.h"
#include "schemes/vector_kernels.h"
#include "steering/steer_def.h"
#include "steering/wave_fields.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/time_helpers.h"
#include "waves/wavemodel.h"

namespace tqr {

namespace {

constexpr float kMissing = -999.0f;
constexpr float kDegToRad = 0.017453292f;

void fit(Array2<float>& a, long ni, long nj) {
  if (a.extent(1) != ni || a.extent(2) != nj) a.resize(ni, nj, 0.0f);
}
void fit(Array1<float>& a, long n) {
  if (a.size() != n) a.resize(n, 0.0f);
}

// Console line of the transfers (not copied to the diagnostic file).
void console_only(const std::string& line) {
  std::cout << line << '\n';
  std::cout.flush();
}

std::string free_real(float v) { return fmt::list_real(v); }

}  // namespace

// ---- Flow to wave -----------------------------------------------------------------------------

namespace {

// On a mesh the wave grid is drawn apart from the flow mesh: wet elements whose centre is nearest
// a land point of the wave grid (a still-water depth not above 0, which the wave model keeps as
// its own bed when the flow bed does not change) get the waves of the water around that land.
// One warning with their count, at the first transfer of the run (the cells are wet by then).
void warn_mesh_in_wave_land() {
  const GEO_DEF& g = g_geo;
  const STEER_DEF& s = g_steer;
  const WAVE_DEF& w = g_wave;
  if (g.ncellpoly <= 0 || s.zbopt != 0 || w.intpwavfl.extent(2) < g.ncells) return;
  const int ni = s.niwav, nj = s.njwav;
  long n = 0;
  for (int c = 1; c <= g.ncells; ++c) {
    if (g_flow.iwet(c) != 1) continue;
    const int i = w.intpwavfl(1, c), j = w.intpwavfl(2, c);
    if (i < 1 || j < 1) continue;  // outside the wave grid
    const int i1 = std::min(i + 1, ni), j1 = std::min(j + 1, nj);
    const int ci[4] = {i, i1, i1, i}, cj[4] = {j, j, j1, j1};
    int best = 0;
    for (int m = 1; m < 4; ++m)
      if (w.coefwavfl(m + 1, c) > w.coefwavfl(best + 1, c)) best = m;
    if (s.depwav(ci[best], cj[best]) <= 0.0f) ++n;
  }
  if (n > 0)
    DIAG_PRINT_WARNING(fmt::I0(n) + " wet mesh cells lie in land cells of the wave grid",
                       "  The wave model keeps its own bed there: those cells take the waves of the "
                       "wave grid's water around its land");
}

// Depth of the wave grid by the depth option.
void depth_to_wave() {
  STEER_DEF& s = g_steer;
  const int ni = s.niwav, nj = s.njwav;
  const GEO_DEF& g = g_geo;
  const long n = g.ncellsD;
  if (s.zbopt == 1 || s.zbopt == 3) {
    s.depwav = s.depwav0;
    if (s.zbopt == 1) {
#pragma omp parallel for schedule(static)
      for (long c = 1; c <= n; ++c) s.workfl(c) = -g.zb(c);
    } else {
      GEO_BATHY_UPDATE(s.workfl, 1, g_time.timehrs, g_time.ramp);
    }
    INTERP_SCAL_FLWAV(s.workfl, s.depwav, 2);
  } else if (s.zbopt == 2) {
    s.depwav.fill(0.0f);
#pragma omp parallel for schedule(static)
    for (long c = 1; c <= n; ++c) s.workfl(c) = g.zb0(c) - g.zb(c);
    INTERP_SCAL_FLWAV(s.workfl, s.depwav, 1);
#pragma omp parallel for schedule(static)
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) s.depwav(i, j) += s.depwav0(i, j);
  }
}

// Water level of the wave grid by the level option.
void level_to_wave() {
  STEER_DEF& s = g_steer;
  const int ni = s.niwav, nj = s.njwav;
  const FLOW_DEF& f = g_flow;
  // A level or current equal to the missing value came from a dry source: the point is not
  // covered. Points that receive no value keep the level of the previous cycle; it is taken back
  // to kinematic pressure first so that the conversion below returns it unchanged.
  auto level_from_flow = [&] {
#pragma omp parallel for schedule(static)
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) s.etawav(i, j) *= f.grav;
    INTERP_SCAL_FLWAV(f.p, s.etawav, 3);
#pragma omp parallel for schedule(static)
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i)
        if (s.etawav(i, j) == kMissing) s.covwav(i, j) = 0.0f;
  };
  const float dtide = s.tidewave - s.tideflow;
  if (s.wseopt == 0) {
    DIAG_PRINT_MESSAGE("   wse(wave_time,wave_grid) = 0.0 m");
    s.etawav.fill(0.0f);
  } else if (s.wseopt == 1) {
    DIAG_PRINT_MESSAGE("   wse(wave_time,wave_grid) = wse(flow_time,flow_grid)");
    level_from_flow();
#pragma omp parallel for schedule(static)
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) s.etawav(i, j) *= f.gravinv;
  } else if (s.wseopt == 2) {
    DIAG_PRINT_MESSAGE("   wse(wave_time,wave_grid) = tide(wave_time) = " + free_real(s.tidewave) + " m");
    s.etawav.fill(s.tidewave);
  } else {
    DIAG_PRINT_MESSAGE("   wse(wave_time,wave_grid) = wse(flow_time,flow_grid)",
                       "            + tide(wave_time) - tide(flow_time)",
                       "   tide(flow_time) = " + free_real(s.tideflow) + "tide(wave_time) = " +
                           free_real(s.tidewave) + " m");
    level_from_flow();
#pragma omp parallel for schedule(static)
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) s.etawav(i, j) = s.etawav(i, j) * f.gravinv + dtide;
  }
}

// Current of the wave grid by the current option.
void current_to_wave() {
  STEER_DEF& s = g_steer;
  const int ni = s.niwav, nj = s.njwav;
  WAVE_DEF& wv = g_wave;
  const FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  const WAVEMODEL_DEF& wm = g_wm;
  const long n = g.ncellsD;
  // Current, turned from flow-grid into wave-grid axes. Points that receive no value keep the
  // current of the previous cycle; it is turned back first so that it is not turned twice.
  if (s.velopt == 0) {
    DIAG_PRINT_MESSAGE("   vel(wave_time,wave_grid) = 0.0");
    s.uwav.fill(0.0f);
    s.vwav.fill(0.0f);
  } else if (s.velopt == 1) {
    DIAG_PRINT_MESSAGE("   vel(wave_time,wave_grid) = vel(flow_time,flow_grid)");
    const bool massflux = f.us.size() >= n && f.vs.size() >= n;
#pragma omp parallel for schedule(static)
    for (long c = 1; c <= n; ++c) {
      wv.ucurfl(c) = f.u(c) - (massflux ? f.us(c) : 0.0f);
      wv.vcurfl(c) = f.v(c) - (massflux ? f.vs(c) : 0.0f);
    }
    const float theta = (g.gridangle - wm.wmazimuth) * kDegToRad;
    const float ct = std::cos(theta), st = std::sin(theta);
    const bool turn = std::fabs(g.gridangle - wm.wmazimuth) >= 1.0e-4f;
    if (turn) {
#pragma omp parallel for schedule(static)
      for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) {
          const float u = s.uwav(i, j), v = s.vwav(i, j);
          s.uwav(i, j) = u * ct + v * st;
          s.vwav(i, j) = -u * st + v * ct;
        }
    }
    INTERP_VEC_FLWAV(wv.ucurfl, wv.vcurfl, s.uwav, s.vwav, 1);
#pragma omp parallel for schedule(static)
    for (int j = 1; j <= nj; ++j)
      for (int i = 1; i <= ni; ++i) {
        const float u = s.uwav(i, j), v = s.vwav(i, j);
        if (u == kMissing || v == kMissing) s.covwav(i, j) = 0.0f;
        if (turn) {
          s.uwav(i, j) = u * ct - v * st;
          s.vwav(i, j) = u * st + v * ct;
        }
      }
  }
}

// Dry or uncovered points; the wave model's inputs.
void wave_inputs() {
  STEER_DEF& s = g_steer;
  const int ni = s.niwav, nj = s.njwav;
  const FLOW_DEF& f = g_flow;
  WAVEMODEL_DEF& wm = g_wm;
  const float hdry = f.hdry;
  const int zbopt = s.zbopt;
#pragma omp parallel for schedule(static)
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      s.hwav(i, j) = s.depwav(i, j) + s.etawav(i, j);
      if (s.hwav(i, j) < hdry || s.covwav(i, j) < 0.001f) {
        s.covwav(i, j) = 0.0f;
        s.uwav(i, j) = s.vwav(i, j) = s.etawav(i, j) = 0.0f;
        s.hwav(i, j) = 1.0e-5f;
      }
      wm.wmu(i, j) = s.uwav(i, j);
      wm.wmv(i, j) = s.vwav(i, j);
      wm.wmeta(i, j) = s.etawav(i, j);
      if (zbopt > 0 && s.covwav(i, j) > 0.95f) wm.wmdep(i, j) = s.depwav(i, j);
    }
}

}  // namespace

void SETWAVE() {
  STEER_DEF& s = g_steer;
  WAVE_DEF& wv = g_wave;
  const GEO_DEF& g = g_geo;
  const int ni = s.niwav, nj = s.njwav;
  const long n = g.ncellsD;
  fit(s.covwav, ni, nj);
  fit(s.workfl, n);

  console_only("");
  console_only(" Starting flow-to-wave interpolation");
  if (!s.meshlandchecked) {
    s.meshlandchecked = true;
    warn_mesh_in_wave_land();
  }

  // Coverage: the mean of wetsteer over the wet sources of each covered point.
  s.covwav.fill(1.0f);
#pragma omp parallel for schedule(static)
  for (long c = 1; c <= n; ++c) s.workfl(c) = static_cast<float>(wv.wetsteer(c));
  INTERP_SCAL_FLWAV(s.workfl, s.covwav, 0);

  depth_to_wave();
  level_to_wave();
  current_to_wave();
  wave_inputs();

  console_only(" Flow-to-wave interpolation complete");
  console_only("");
}

void TIDEVALUE(float time, float& tide) {
  const float ramp = g_time.ramp;
  float sum = 0.0f;
  int count = 0;
  BND_WSE_MIDDLE(time / 3600.0f, [&](float level, float start, bool ramped) {
    sum += ramped ? level : ramp * level + (1.0f - ramp) * start;
    ++count;
  });
  tide = sum / static_cast<float>(std::max(count, 1));
}

// ---- Wave to flow -----------------------------------------------------------------------------

void wave_local_point(int imod, int i, int j, int ni, int nj, int& k, int& l) {
  switch (imod) {
    case 1: k = j; l = ni + 1 - i; break;
    case 2: k = ni + 1 - i; l = nj + 1 - j; break;
    case 3: k = nj + 1 - j; l = i; break;
    default: k = i; l = j; break;
  }
}

void GETWAVE() {
  STEER_DEF& s = g_steer;
  WAVE_DEF& wv = g_wave;
  const WAVEMODEL_DEF& wm = g_wm;
  const FLOW_DEF& f = g_flow;
  const int ni = s.niwav, nj = s.njwav, imod = wm.imod;

  console_only(" Starting wave-to-flow interpolation");
  console_only("  imod=" + fmt::I(imod, 3));

  s.waveidx = wm.wmidate1 * 1000 + wm.wmidate2 / 100;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  INDEX2CALENDAR(s.waveidx, year, month, day, hour, minute, second);
  if (year > 1999 || s.waveidx > 10000000) {
    console_only("  Wave date = " + fmt::I(year, 4) + "-" + fmt::I(month, 2, 2) + "-" + fmt::I(day, 2, 2) + " " +
                 fmt::I(hour, 2, 2) + ":" + fmt::I(minute, 2, 2) + "." + fmt::I(second, 2, 2) + " UTC");
  } else {
    console_only("  Wave index = " + fmt::I(s.waveidx, 10));
  }

  // From the record's local grid (origin corner imod) into the wave grid.
#pragma omp parallel for schedule(static)
  for (int j = 1; j <= nj; ++j)
    for (int i = 1; i <= ni; ++i) {
      int k = i, l = j;
      wave_local_point(imod, i, j, ni, nj, k, l);
      s.wstrxwav(i, j) = wm.wmfx(k, l);
      s.wstrywav(i, j) = wm.wmfy(k, l);
      s.whgtwav(i, j) = wm.wmhgt(k, l);
      s.wperwav(i, j) = std::max(wm.wmper(k, l), 1.0f);
      const float d = wm.wmdir(k, l) * kDegToRad;
      s.wunitxwav(i, j) = std::cos(d);
      s.wunitywav(i, j) = std::sin(d);
      // The wave model's dissipation is already per unit area over the water density (m3/s3,
      // gravity included): the density alone makes it W/m2, as for dissipation datasets.
      s.wdisswav(i, j) = -(wm.wmdiss(k, l) * f.rhow);
    }

  if (s.dissmoothiter > 0) SMOOTH_WAVEGRID_SCAL(s.wdisswav, s.dissmoothiter, 0);
  if (s.persmoothiter > 0) SMOOTH_WAVEGRID_SCAL(s.wperwav, s.persmoothiter, 0);
  if (g_rol.rolflag) ROL_SOLVE();

  INTERP_VEC_WAVFL(s.wstrxwav, s.wstrywav, wv.wavestrx2, wv.wavestry2);
  INTERP_SCAL_WAVFL(s.whgtwav, wv.Whgt2);
  INTERP_SCAL_WAVFL(s.wperwav, wv.Wper2);
  INTERP_VEC_WAVFL(s.wunitxwav, s.wunitywav, wv.wunitx2, wv.wunity2);
  INTERP_SCAL_WAVFL(s.wdisswav, wv.wavediss2);

  const int ncells = g_geo.ncells;
#pragma omp parallel for schedule(static)
  for (int c = 1; c <= ncells; ++c) {
    wv.Whgt2(c) = std::max(wv.Whgt2(c), 0.0f);
    wv.Wper2(c) = std::max(wv.Wper2(c), 1.0f);
  }

  float theta = g_geo.gridangle - s.azthwav;
  if (imod == 1) theta -= 90.0f;
  else if (imod == 2) theta -= 180.0f;
  else if (imod == 3) theta += 90.0f;
  const int n = static_cast<int>(g_geo.ncellsD);
  ROTATE_VECTOR(n, theta, wv.wavestrx2, wv.wavestry2);
  ROTATE_VECTOR(n, theta, wv.wunitx2, wv.wunity2);

  console_only(" Wave-to-flow interpolation complete");
}

// ---- Smoothing --------------------------------------------------------------------------------

void SMOOTH_WAVEGRID_SCAL(Array2<float>& varwav, int niter, int /*option*/) {
  const int ni = static_cast<int>(varwav.extent(1)), nj = static_cast<int>(varwav.extent(2));
  Array2<float>& t = g_steer.workwav;
  fit(t, ni, nj);
  for (int it = 0; it < niter; ++it) {
#pragma omp parallel
    {
#pragma omp for schedule(static)
      for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) {
          const int im = std::max(i - 1, 1), ip = std::min(i + 1, ni);
          const int jm = std::max(j - 1, 1), jp = std::min(j + 1, nj);
          t(i, j) = (2.0f * varwav(i, j) + varwav(im, j) + varwav(ip, j) + varwav(i, jm) + varwav(i, jp)) / 6.0f;
        }
#pragma omp for schedule(static)
      for (int j = 1; j <= nj; ++j)
        for (int i = 1; i <= ni; ++i) varwav(i, j) = t(i, j);
    }
  }
}

void SMOOTH_WAVEGRID_VEC(Array2<float>& ucompwav, Array2<float>& vcompwav, int niter) {
  SMOOTH_WAVEGRID_SCAL(ucompwav, niter, 0);
  SMOOTH_WAVEGRID_SCAL(vcompwav, niter, 0);
}

void SMOOTH_FLOWGRID_SCAL(Array1<float>& varfl, int niter) {
  const GEO_DEF& g = g_geo;
  const Array1<int>& iwet = g_flow.iwet;
  const int ncells = g.ncells;
  Array1<float>& t = g_steer.workfl2;
  fit(t, g.ncellsD);
  for (int it = 0; it < niter; ++it) {
#pragma omp parallel
    {
#pragma omp for schedule(static)
      for (int c = 1; c <= ncells; ++c) {
        if (iwet(c) != 1) continue;
        float sum = varfl(c);
        int m = 0;
        for (int k = 1; k <= g.ncface(c); ++k) {
          const int nb = g.cell2cell(k, c);
          if (nb < 1 || nb > ncells || iwet(nb) != 1) continue;
          sum += varfl(nb);
          ++m;
        }
        t(c) = sum / static_cast<float>(1 + m);
      }
#pragma omp for schedule(static)
      for (int c = 1; c <= ncells; ++c)
        if (iwet(c) == 1) varfl(c) = t(c);
    }
  }
}

void SMOOTH_FLOWGRID_VEC(Array1<float>& ucompfl, Array1<float>& vcompfl, int niter) {
  SMOOTH_FLOWGRID_SCAL(ucompfl, niter);
  SMOOTH_FLOWGRID_SCAL(vcompfl, niter);
}

void CHECK_WAVE_VAR(int niwav, int njwav, Array2<float>& var, const std::string& name, int& status) {
  status = 0;
  DiagFile& dg = diag_file();
  const bool opened = !dg.is_open() && dg.open_append();
  for (int j = 1; j <= njwav; ++j)
    for (int i = 1; i <= niwav; ++i) {
      if (!std::isnan(var(i, j))) continue;
      const std::string line = name + "(" + fmt::I(i, 5) + fmt::I(j, 5) + ")=" + fmt::F(var(i, j), 12, 5);
      std::cout << line << '\n';
      if (dg.is_open()) dg.write_line(line);
      var(i, j) = 0.0f;
      status = -1;
    }
  if (opened) dg.close();
}

}  // namespace tqr

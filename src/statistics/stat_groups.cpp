// Sediment, salinity and wave statistics: accumulators, samples, window ends.
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "statistics/stat_private.h"
#include "statistics/statistics.h"
#include "steering/wave_fields.h"

namespace tqr {

// ---- Sediment: total-load transport (wet cells only) ----

void STAT_INIT_SED() {
  STAT_DEF& s = g_stat;
  // Runs first so that the group's three times are settled before any sample. A group whose end is
  // still negative takes start, end and interval together from the global window.
  stat_complete_window(s.statgroup(kStatSed), false);
  for (Array1<float>* a : {&s.Sed_Transp_Max_X, &s.Sed_Transp_Max_Y, &s.Sed_Transp_Max_Mag, &s.Sed_Transp_Net_X,
                           &s.Sed_Transp_Net_Y, &s.Sed_Transp_Net_Mag, &s.Sed_Transp_Gross_Mag,
                           &s.Conc_Norm_Res_Avg})
    stat_alloc(*a, 0.0f);
}

void STAT_UPDATE_SED() {
  STAT_DEF& s = g_stat;
  STAT_GROUP_TYPE& gr = s.statgroup(kStatSed);
  const FLOW_DEF& f = g_flow;
  const SED_DEF& sd = g_sed;
  const int n = g_geo.ncells;
  if (!stat_finishing()) {
    if (!stat_window_open(gr, true)) return;
    // Counted once per call, outside the parallel loop and whatever the cells' state, so a cell's
    // dry samples still enter the divisor: a residual of 2 in three of four samples averages 6/4 =
    // 1.5.
    ++gr.count;
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) {
      if (f.iwet(i) == 0) continue;
      const float qx = sd.qtx(i), qy = sd.qty(i);
      // Compares sizes but stores the signed value, so -3 replaces 2. X and Y are tested
      // separately, and their peaks may come from different samples.
      if (std::abs(qx) > std::abs(s.Sed_Transp_Max_X(i))) s.Sed_Transp_Max_X(i) = qx;
      if (std::abs(qy) > std::abs(s.Sed_Transp_Max_Y(i))) s.Sed_Transp_Max_Y(i) = qy;
      s.Sed_Transp_Net_X(i) += qx;
      s.Sed_Transp_Net_Y(i) += qy;
      // Sums magnitudes, so reversing transport does not cancel: +2 then -2 in x gives a net of 0
      // and a gross of 4.
      s.Sed_Transp_Gross_Mag(i) += std::sqrt(qx * qx + qy * qy);
      s.Conc_Norm_Res_Avg(i) += sd.rsct(i);
    }
  }
  if (!stat_window_closes(gr)) return;

  // Must be taken before the count is reset below.
  const float fac = stat_window_factor(gr);
  // The sums scaled by the interval over the window length give the mean transport rate; a
  // window of length zero holds its one sample, which is its own mean.
  const float len = static_cast<float>(stat_window_length(gr));
  // With an interval of 600 s and a window of 3600 s, g is 1/6, and a summed rate of 12 becomes 2.
  const float g = len == 0.0f ? fac : gr.tinterval / len;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    if (f.iwet(i) == 0) continue;  // a cell dry at the closing sample is written unscaled
    // Built from the two component peaks, not from one sample: peaks of 3 and -4 give 5 even if
    // they came at different times.
    s.Sed_Transp_Max_Mag(i) =
        std::sqrt(s.Sed_Transp_Max_X(i) * s.Sed_Transp_Max_X(i) + s.Sed_Transp_Max_Y(i) * s.Sed_Transp_Max_Y(i));
    s.Sed_Transp_Net_X(i) *= g;
    s.Sed_Transp_Net_Y(i) *= g;
    // Needs the components already scaled, so it is the size of the mean vector.
    s.Sed_Transp_Net_Mag(i) =
        std::sqrt(s.Sed_Transp_Net_X(i) * s.Sed_Transp_Net_X(i) + s.Sed_Transp_Net_Y(i) * s.Sed_Transp_Net_Y(i));
    s.Sed_Transp_Gross_Mag(i) *= g;
    s.Conc_Norm_Res_Avg(i) *= fac;
  }
  // The writer needs the finished values, so it runs before the count and accumulators are reset
  // for the next window.
  STAT_WRITE_SED();
  gr.count = 0;
  for (Array1<float>* a : {&s.Sed_Transp_Max_X, &s.Sed_Transp_Max_Y, &s.Sed_Transp_Max_Mag, &s.Sed_Transp_Net_X,
                           &s.Sed_Transp_Net_Y, &s.Sed_Transp_Net_Mag, &s.Sed_Transp_Gross_Mag,
                           &s.Conc_Norm_Res_Avg})
    stat_clear(*a, 0.0f);
}

// ---- Salinity (every active cell, wet or dry) ----

void STAT_INIT_SAL() {
  STAT_DEF& s = g_stat;
  stat_complete_window(s.statgroup(kStatSal), false);
  stat_alloc(s.Salinity_Max, 0.0f);
  // Starts far above real salinities so that the first sample replaces it. The clearing after each
  // window must use the same value.
  stat_alloc(s.Salinity_Min, 1.0e20f);
  stat_alloc(s.Salinity_Avg, 0.0f);
  stat_alloc(s.Salinity_Norm_Res, 0.0f);
}

void STAT_UPDATE_SAL() {
  STAT_DEF& s = g_stat;
  STAT_GROUP_TYPE& gr = s.statgroup(kStatSal);
  const SAL_DEF& sl = g_sal;
  const int n = g_geo.ncells;
  if (!stat_finishing()) {
    // Unlike sediment, salinity does not use the inclusive test for the window start.
    if (!stat_window_open(gr, false)) return;
    ++gr.count;
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) {
      // No wet test here, so each active cell gets exactly as many samples as the group count, the
      // divisor used at the window end.
      s.Salinity_Max(i) = std::max(s.Salinity_Max(i), sl.sal(i));
      s.Salinity_Min(i) = std::min(s.Salinity_Min(i), sl.sal(i));
      s.Salinity_Avg(i) += sl.sal(i);
      s.Salinity_Norm_Res(i) += sl.rssal(i);
    }
  }
  if (!stat_window_closes(gr)) return;
  const float fac = stat_window_factor(gr);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    s.Salinity_Avg(i) *= fac;
    s.Salinity_Norm_Res(i) *= fac;
  }
  STAT_WRITE_SAL();
  gr.count = 0;
  stat_clear(s.Salinity_Max, 0.0f);
  // Clearing to 0 instead would hold the next window's minimum at 0 for any positive salinity.
  stat_clear(s.Salinity_Min, 1.0e20f);
  stat_clear(s.Salinity_Avg, 0.0f);
  stat_clear(s.Salinity_Norm_Res, 0.0f);
}

// ---- Waves (wet cells only) ----

void STAT_INIT_WAVE() {
  STAT_DEF& s = g_stat;
  // With true, a positive interval shorter than the time step is kept.
  stat_complete_window(s.statgroup(kStatWave), true);
  for (Array1<float>* a : {&s.Ursell_Max, &s.Wave_Height_Max, &s.Wave_Breaking_Max, &s.Wave_Height_Mean_Vec_X,
                           &s.Wave_Height_Mean_Vec_Y, &s.Wave_Height_Mean, &s.Wave_Period_Mean})
    stat_alloc(*a, 0.0f);
}

void STAT_UPDATE_WAVE() {
  STAT_DEF& s = g_stat;
  STAT_GROUP_TYPE& gr = s.statgroup(kStatWave);
  const FLOW_DEF& f = g_flow;
  const WAVE_DEF& w = g_wave;
  const int n = g_geo.ncells;
  if (!stat_finishing()) {
    if (!stat_window_open(gr, false)) return;
    ++gr.count;
#pragma omp parallel for schedule(static)
    for (int i = 1; i <= n; ++i) {
      // Also keeps dry cells' depths out of the division by depth cubed below.
      if (f.iwet(i) == 0) continue;
      const float hw = w.Whgt(i);
      // Height times length squared over depth cubed: 1 m, 20 m and 2 m give 400/8 = 50.
      s.Ursell_Max(i) = std::max(s.Ursell_Max(i), hw * w.Wlen(i) * w.Wlen(i) / std::pow(f.h(i), 3.0f));
      s.Wave_Height_Max(i) = std::max(s.Wave_Height_Max(i), hw);
      s.Wave_Breaking_Max(i) = std::max(s.Wave_Breaking_Max(i), w.wavediss(i));
      // Height times the direction components, so higher waves weigh more in the mean direction.
      s.Wave_Height_Mean_Vec_X(i) += hw * w.wunitx(i);
      s.Wave_Height_Mean_Vec_Y(i) += hw * w.wunity(i);
      s.Wave_Period_Mean(i) += w.Wper(i);
    }
  }
  if (!stat_window_closes(gr)) return;
  const float fac = stat_window_factor(gr);
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    if (f.iwet(i) == 0) continue;  // a cell dry at the closing sample is written unscaled
    s.Wave_Height_Mean_Vec_X(i) *= fac;
    s.Wave_Height_Mean_Vec_Y(i) *= fac;
    // Size of the mean vector, not the mean of the heights: equal waves from opposite directions
    // give 0.
    s.Wave_Height_Mean(i) = std::sqrt(s.Wave_Height_Mean_Vec_X(i) * s.Wave_Height_Mean_Vec_X(i) +
                                      s.Wave_Height_Mean_Vec_Y(i) * s.Wave_Height_Mean_Vec_Y(i));
    s.Wave_Period_Mean(i) *= fac;
  }
  STAT_WRITE_WAVE();
  gr.count = 0;
  for (Array1<float>* a : {&s.Ursell_Max, &s.Wave_Height_Max, &s.Wave_Breaking_Max, &s.Wave_Height_Mean_Vec_X,
                           &s.Wave_Height_Mean_Vec_Y, &s.Wave_Height_Mean, &s.Wave_Period_Mean})
    stat_clear(*a, 0.0f);
}

}  // namespace tqr

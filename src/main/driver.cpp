#include "main/driver.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "dredge/dredge.h"
#include "flow/flow.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "io/ascii_solutions.h"
#include "io/voqa_datasets.h"
#include "main/stage.h"
#include "main/startup.h"
#include "main/summary.h"
#include "output/dataset_writers.h"
#include "utilities/team.h"
#include "output/output.h"
#include "output/schedule.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "solvers/solvers.h"
#include "statistics/statistics.h"
#include "steering/wave_fields.h"
#include "temperature/temperature.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/time_helpers.h"

namespace tqr {

void TIMING() {
  TIME_DEF& t = g_time;
  const FLOW_DEF& f = g_flow;

  ++t.ntime;

  if (t.elapsedset) {
    // At the first step at or after each multiple of the interval of model time (from time 0).
    if (t.elapsedint > 0.0f) {
      const double every = static_cast<double>(t.elapsedint);
      const double k = std::floor((t.timesec8 + schedule_slack(t.timesec8)) / every);
      if (t.progressk >= 0.0 && k > t.progressk && t.timesec8 > 0.0) PROGRESS_REPORT();
      t.progressk = k;
    }
  } else if (t.elapsedint > 0.0f && t.timesec8 > 0.0 && t.nprt > 0 &&
             (t.ntime == 10 || t.ntime % t.nprt == 0)) {
    PROGRESS_REPORT();
  }

  if (g_solv.convstat == 3 && t.dtime0 / t.dtime8 <= 10.0) {
    // The solver could not converge: halve the step (at most four halvings here).
    console_line("Time Step Reduced");
    DIAG_PRINT_MESSAGE("Time Step Reduced");
    FLOW_NOTE_CUT();
    ++t.ndtred;
    t.dtime8 = t.dtime0 / std::ldexp(1.0, t.ndtred);
    t.dtime = static_cast<float>(t.dtime8);
    t.nstep = 0;
  } else if (t.ndtred > 0 && ((t.nstep >= 2 && f.resp() < f.ptgtres / 100.0f) ||
                              (t.nstep >= 4 && f.resp() < f.ptgtres / 10.0f))) {
    // Converging comfortably: undo the last halving once the time lies on the larger step's grid.
    const double d = t.dtime0 / std::ldexp(1.0, t.ndtred - 1);
    const double r = std::fmod(t.timesec8 + d, d);
    const double tol = static_cast<double>(0.01f);
    if (r < tol || r / d < tol) {
      --t.ndtred;
      t.dtime8 = d;
      t.dtime = static_cast<float>(d);
      t.nstep = 0;
    }
  }

  t.timesec8 += t.dtime8;
  ++t.nstep;
  t.timesec = static_cast<float>(t.timesec8);
  t.timehrs = t.timesec / 3600.0f;

  t.ramp = RAMP_FUNC(t.timehrs, t.rampdur);

  SED_DEF& s = g_sed;
  if (s.tmorfacramp > 0.0f) {
    s.morfacramp = RAMP_FUNC(t.timehrs, s.tmorfacramp);
    if (s.morfac0 > 0.0f) s.morfac = std::max(s.morfacramp * s.morfac0, 1.0f);
    if (s.morfacrampinfo && std::fmod(t.timehrs, 2.0f) == 0.0f && s.morfac0 > s.morfac &&
        s.morfac > 1.0f) {
      std::ofstream out(native_path(s.morfacfile), std::ios::app);
      out << "  " << fmt::F(s.morfac, 8, 4) << "      " << fmt::F(t.timehrs, 10, 5) << '\n';
    }
  }

  t.ntsch = (t.ntime >= 2 && f.implwt > 1.0e-4f && std::fabs(t.dtime - t.dtime1) < 1.0e-4f) ? 2 : 1;
}

namespace {

// Copies the current time level into the previous ones (and the previous into the one before
// when three time levels are in use) for every field family, and raises the running maximum
// water level. One parallel region; each loop is split statically over the cells.
void level_shift() {
  FLOW_DEF& f = g_flow;
  SED_DEF& s = g_sed;
  SAL_DEF& sal = g_sal;
  HEAT_DEF& heat = g_heat;
  const long n = g_geo.ncellsD;
  const long nf = f.flux.extent(1);
  const bool three = f.implwt > 1.0e-4f;
  const bool flow2 = three && f.u2.allocated();
  const bool clearpp = f.nfsch == 0 && f.pp.allocated();
  const bool sedon = s.sedtrans;
  const bool sed2 = sedon && three && s.Ctk2.allocated();
  const int nsed = s.nsed, nlay = s.nlay;
  const bool btkon = sedon && s.btkprofile > 0;
  const bool btk2 = btkon && three && s.btk2.allocated();
  const bool bedon = sedon && !s.singlesize;
  const bool salon = sal.saltrans, sal2 = salon && three && sal.sal2.allocated();
  const bool heaton = heat.heattrans, heat2 = heaton && three && heat.heat2.allocated();

#pragma omp parallel default(shared)
  {
    if (flow2) {
#pragma omp for schedule(static) nowait
      for (long i = 1; i <= n; ++i) {
        f.u2(i) = f.u1(i);
        f.v2(i) = f.v1(i);
        // A cell dry at the previous level held only its kept water then.
        f.p2(i) = HELD_PRESSURE(f.p1(i), g_geo.zb(i), f.iwet1(i), i);
        f.h2(i) = HELD_DEPTH(f.h1(i), f.iwet1(i));
      }
    }
#pragma omp barrier
#pragma omp for schedule(static) nowait
    for (long i = 1; i <= n; ++i) {
      f.iwet1(i) = f.iwet(i);
      f.u1(i) = f.u(i);
      f.v1(i) = f.v(i);
      f.p1(i) = f.p(i);
      f.h1(i) = f.h(i);
      for (long k = 1; k <= nf; ++k) f.flux1(k, i) = f.flux(k, i);
      if (clearpp) {
        f.pp(i) = 0.0f;
        f.dppx(i) = 0.0f;
        f.dppy(i) = 0.0f;
      }
      f.etamax(i) = std::max(f.etamax(i), f.eta(i));
    }
    if (sedon) {
#pragma omp for schedule(static) nowait
      for (long i = 1; i <= n; ++i) {
        s.zb1(i) = g_geo.zb(i);
        for (int k = 1; k <= nsed; ++k) {
          if (sed2) s.Ctk2(i, k) = s.Ctk1(i, k);
          s.Ctk1(i, k) = s.Ctk(i, k);
          if (btkon) {
            if (btk2) s.btk2(i, k) = s.btk1(i, k);
            s.btk1(i, k) = s.btk(i, k);
          }
          if (bedon) s.pbk1(i, k) = s.pbk(1)(i, k);
        }
        if (bedon)
          for (int l = 1; l <= nlay; ++l) s.db1(i, l) = s.db(i, l);
      }
    }
    if (salon) {
      if (sal2) {
#pragma omp for schedule(static)
        for (long i = 1; i <= n; ++i) sal.sal2(i) = sal.sal1(i);
      }
#pragma omp for schedule(static) nowait
      for (long i = 1; i <= n; ++i) sal.sal1(i) = sal.sal(i);
    }
#pragma omp barrier
    if (heaton) {
      if (heat2) {
#pragma omp for schedule(static)
        for (long i = 1; i <= n; ++i) heat.heat2(i) = heat.heat1(i);
      }
#pragma omp for schedule(static) nowait
      for (long i = 1; i <= n; ++i) heat.heat1(i) = heat.heat(i);
    }
  }
}

// The running maximum water level, into the water-level output file and/or an ASCII dataset.
void write_max_water_level() {
  const Array1<float>& etamax = g_flow.etamax;
  if (g_out.voqaout)
    WRITESCALH5(g_out.outlist(1).file, rtrim(g_out.simlabel) + "/", "Maximum Water_Elevation",
                etamax, "m", g_time.timehrs, 0, DatasetLayout::grid);
  if (g_out.asciiout)
    WRITE_SCAL_DAT_FILE(ascii_prefix(), "Maximum_Water_Elevation", "maxeta", etamax);
}

}  // namespace

void FLOW_UPDATE() {
  g_time.dtime1 = g_time.dtime;
  level_shift();
}

void TQR_FLOW() {
  TIME_DEF& t = g_time;
  PRESTART();
  SIM_START_PRINT();

  if (t.timehrs > g_hot.hotstarttime) {
    WRITE_OUTPUT();
    STAT_UPDATE();
  }

  while (run_time_left(t.timesec8, t.simdur)) {
    STAGE_ENTER("TIMING");
    TIMING();
    STAGE_ENTER("TIMING", t.ntime, t.timesec8 / 3600.0);
    if (g_run.waveon) {
      STAGE_ENTER("WAVE_EVAL");
      WAVE_EVAL();
    }
    if (g_wave.wavesconst) WAVE_CONST_UPDATE();
    {
      // The flow and transport of the step, on the processors that other programs leave free.
      const LoadAdaptedTeam team(g_solv.isolv);
      STAGE_ENTER("FLOW_IMP");
      FLOW_IMP();
      if (g_sed.sedtrans) {
        STAGE_ENTER("SED_IMP");
        SED_IMP();
      }
      if (g_sal.saltrans) {
        STAGE_ENTER("SAL_IMP");
        SAL_IMP();
      }
      if (g_heat.heattrans) {
        STAGE_ENTER("HEAT_IMP");
        HEAT_IMP();
      }
      if (g_dredge.dredgeon) {
        STAGE_ENTER("DREDGE_EVAL");
        DREDGE_EVAL();
        if (g_sed.sedtrans) {
          SED_CONCDEPTHCHANGE();
          SED_CHECK_STATE("DREDGE_EVAL");
        }
      }
      STAGE_ENTER("WRITE_OUTPUT");
      if (t.timehrs > g_hot.hotstarttime) {
        WRITE_OUTPUT();
        STAT_UPDATE();
      }
      // After the step's statistics sample, so the hot-start file holds the open windows as the
      // continued run must take them up.
      if (g_hot.hotout) {
        STAGE_ENTER("HOT_WRITE");
        HOT_WRITE();
      }
      STAGE_ENTER("FLOW_UPDATE");
      FLOW_UPDATE();
    }
  }
  STAGE_ENTER("the end of the run");

  if (g_out.wsemaxout) write_max_water_level();
  if (g_out.saveptout) SAVE_POINT_CLOSE();
  {
    // A stop while the windows the run's end closes are written (a full disk) loses their
    // records: it says which hot start a continuation that writes them starts from. One written
    // at the run's end is no such start (a continuation from it runs no step).
    const HOT_DEF& h = g_hot;
    std::vector<std::string> note = {"  The statistics of the windows the end of the run closes are not all written"};
    const std::string last = h.lastfile + " (" + trim(fmt::F(h.lasttime, 14, 4)) + " hrs)";
    if (h.lastfile.empty())
      note.push_back("  The run wrote no hot start: they are written by running it again");
    else if (h.lasttime < g_time.timehrs)
      note.push_back("  A run continued from the hot start " + last + " to the same end writes them");
    else
      note.push_back("  The last hot start, " + last + ", is the run's end: a run continued from it runs no step; "
                     "they are written by a run continued from an earlier hot start, or by running it again");
    const StopNote stopped(std::move(note));
    STAT_FINISH();
  }
  SIM_END_PRINT();
  FLOW_CLEANUP();
}

void MAKEFLOW1D() {
  FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  if (f.flow1d != 1 || g.ni <= 0 || g.nj <= 0) return;
  for (int i = 1; i <= g.ni; ++i) {
    float su = 0.0f, sv = 0.0f, sp = 0.0f;
    for (int j = 1; j <= g.nj; ++j) {
      const int c = CELL_OF_ID(g_geo, (j - 1) * g.ni + i);
      if (c == 0) continue;
      su += f.u(c);
      sv += f.v(c);
      sp += f.p(c);
    }
    const float ua = su / g.nj, va = sv / g.nj, pa = sp / g.nj;
    for (int j = 1; j <= g.nj; ++j) {
      const int c = CELL_OF_ID(g_geo, (j - 1) * g.ni + i);
      if (c == 0) continue;
      f.u(c) = ua;
      f.v(c) = va;
      f.p(c) = pa;
      f.uv(c) = std::sqrt(ua * ua + va * va);
    }
  }
}

void CLEANUP() { FLOW_CLEANUP(); }

}  // namespace tqr

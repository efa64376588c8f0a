// The implicit flow step: boundaries, wetting and drying and forcing once, then outer
// iterations of momentum, pressure correction and corrections until the convergence check ends
// them; a diverged step is repeated from its start with half the time step. Then rain and
// evaporation, the end-of-step update, the step summary and the water balance. A solve whose
// equation already meets its floor (the step's pfloor for the pressure correction, vfloor for u
// and v) is skipped.
#include <cmath>
#include <algorithm>
#include <iostream>
#include <string>

#include "boundaries/boundaries.h"
#include "derivatives/derivatives.h"
#include "flow/flow.h"
#include "solvers/solvers_lib.h"
#include "flow/flow_imp_private.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "interpolation/interpolation.h"
#include "meteorological/met.h"
#include "output/output.h"
#include "salinity/salinity.h"
#include "schemes/conv_coef.h"
#include "sediment/sediment.h"
#include "solvers/solvers.h"
#include "steering/wave_fields.h"
#include "structures/structures.h"
#include "temperature/temperature.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"

namespace tqr {

namespace {

// " iter   resp   resu   resv": the residuals `res` (those of the iteration just solved by default)
std::string iteration_line(int iter, const float* res = nullptr) {
  const FLOW_DEF& f = g_flow;
  std::string s = " " + fmt::I(iter, 8);
  for (int k = 1; k <= 3; ++k) s += "   " + fmt::ES(res ? res[k - 1] : f.ressolv(k), 12, 4);
  return s;
}

void console(const std::string& line) { std::cout << line << '\n' << std::flush; }

// The iteration line appended to the diagnostic file (opened and closed for it).
void diag_file_line(const std::string& line) { diag_file_append(line, true); }

// Prints the step header; returns the number of wet cells.
int step_header() {
  const TIME_DEF& t = g_time;
  const int nwet = NUMBER_WET_CELLS();
  const std::string step = "ntime=" + fmt::I(t.ntime, 8) + ",  dt=" + fmt::F(t.dtime, 8, 3) +
                           ", time=" + fmt::ES(t.timesec, 12, 5) + ", Active Cells=" + fmt::I0(nwet);
  const std::string head = " Flow: iter  P Residual     U Residual     V Residual";
  if (t.ramp < 1.0f)
    DIAG_PRINT_MESSAGE(" ", "Forcing ramp % = " + fmt::F(100.0f * t.ramp, 6, 2), step, head);
  else
    DIAG_PRINT_MESSAGE(" ", step, head);
  // A domain that has dried completely steps on (water may return through rain or boundaries),
  // but says so once.
  if (nwet == 0 && !g_flow.alldrywarned) {
    g_flow.alldrywarned = true;
    DIAG_PRINT_WARNING("No wet cells left in the model domain at time " + fmt::F0(t.timehrs, 4) + " hrs",
                       "  The flow steps continue with every cell dry");
  }
  return nwet;
}

// The equation with the largest residual of the last solves (one that is not a number first) and
// the wet cell where its normalised residual is largest (the first that is not a number; 0 when
// no cell is wet).
void worst_residual(int& k, int& cell) {
  const FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  k = 1;
  for (int e = 1; e <= 3; ++e) {
    if (!std::isfinite(f.ressolv(e))) {
      k = e;
      break;
    }
    if (f.ressolv(e) > f.ressolv(k)) k = e;
  }
  const Array1<float>& rs = k == 1 ? f.rsp : k == 2 ? f.rsu : f.rsv;
  cell = 0;
  float worst = -1.0f;
  for (int i = 1; i <= g.ncells && i <= rs.size(); ++i) {
    if (f.iwet(i) != 1) continue;
    if (!std::isfinite(rs(i))) {
      cell = i;
      break;
    }
    if (std::fabs(rs(i)) > worst) worst = std::fabs(rs(i)), cell = i;
  }
}

const char* const kEquationNames[3] = {"water level", "U velocity", "V velocity"};

// Where a diverged step went wrong: in debug mode a level or velocity beyond its bound (the
// step's extreme, its cell and the bound); otherwise the equation with the largest residual (one
// that is not a number first), the wet cell where its normalised residual is largest (the first
// that is not a number) and the value of its variable there.
std::string divergence_place() {
  const FLOW_DEF& f = g_flow;
  const std::string when = "  Time " + trim(fmt::F(g_time.timehrs, 14, 4)) + " hrs, ";
  if (g_diag.debugmode) {
    auto beyond = [&](const char* what, float value, int cell, float bound, const char* unit) {
      const std::string u = unit;
      return when + what + " " + trim(fmt::list_real(value)) + u + " in cell " + fmt::I0(CELL_ID(g_geo, cell)) +
             " (beyond the debug bound " + trim(fmt::list_real(bound)) + u + ")";
    };
    if (!(std::fabs(f.pstat) <= f.wsemax))
      return beyond("water level", f.pstat * f.gravinv, f.ipstat, f.wsemax * f.gravinv, " m");
    if (!(std::fabs(f.ustat) <= f.velmax)) return beyond("U velocity", f.ustat, f.iustat, f.velmax, " m/s");
    if (!(std::fabs(f.vstat) <= f.velmax)) return beyond("V velocity", f.vstat, f.ivstat, f.velmax, " m/s");
  }
  int k = 0, cell = 0;
  worst_residual(k, cell);
  std::string place = when + kEquationNames[k - 1];
  if (cell < 1) return place + " (no wet cell)";
  const float value = k == 1 ? f.p(cell) * f.gravinv : k == 2 ? f.u(cell) : f.v(cell);
  const int id = CELL_ID(g_geo, cell);
  return place + " " + trim(fmt::list_real(value)) + (k == 1 ? " m" : " m/s") + " in cell " + fmt::I0(id) +
         " (residual " + trim(fmt::list_real(f.ressolv(k))) + ")";
}

[[noreturn]] void divergent() {
  DIAG_PRINT_ERROR("Model is divergent", "  Please check model setup and restart run", divergence_place());
}

enum class StepEnd { kDone, kRepeat };

// A failed solve: repeat at once with adaptdt, otherwise report and stop.
StepEnd solve_failed() {
  const FLOW_DEF& f = g_flow;
  if (g_time.adaptdt) {
    WRITE_DEBUG();
    FLOW_RECALCULATE();
    return StepEnd::kRepeat;
  }
  if (f.iter % f.iterprt != 0) DIAG_PRINT_MESSAGE(iteration_line(f.iter));
  FLOW_STEP_STAT(1);
  WRITE_DEBUG();
  divergent();
}

// Three time levels: the outer iterations start from the level extrapolated from the two old
// levels (2 p1 - p2) instead of the last level, whose time derivative is far from the converged
// one, and from velocities taken half way to theirs (u1 + (u1 - u2) / 2); the fully
// extrapolated velocities save more iterations but stop them at a different point inside the
// tolerance (a seiche's amplitude moved by 0.02 %). Only cells wet at the old level and now, and
// still wet at the extrapolated level, move (the step's wet and dry decisions stay those of the
// old level); dummy cells keep the values the boundaries gave them. Everything read is in the
// hot-start file.
void extrapolated_start() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  if (g_time.ntsch != 2 || f.p2.size() < g.ncells) return;
  const int n = g.ncells;
  const float hdry = f.hdry, gravinv = f.gravinv;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    if (f.iwet(i) != 1 || f.iwet1(i) != 1) continue;
    const float p = 2.0f * f.p1(i) - f.p2(i);
    const float d = p * gravinv - g.zb(i);
    if (!wet_depth(d, true, hdry)) continue;
    f.p(i) = p;
    f.h(i) = d;
    f.u(i) = 1.5f * f.u1(i) - 0.5f * f.u2(i);
    f.v(i) = 1.5f * f.v1(i) - 0.5f * f.v2(i);
  }
  // Gradients, face levels and depths of the new start.
  FLOW_GRAD_INTERP();
}

// Whether a cell wet now and dry at the previous time level lies at a drop. Its face levels,
// depths and pressure gradient were formed while it was dry, from the levels on either side: it
// would take the whole fall from its wet neighbours' levels to the level below the drop as its
// gradient.
bool wet_at_a_drop() {
  const GEO_DEF& g = g_geo;
  const FLOW_DEF& f = g_flow;
  const int n = g.ncells;
  int found = 0;
#pragma omp parallel for schedule(static) reduction(+ : found)
  for (int i = 1; i <= n; ++i) {
    if (f.iwet(i) != 1 || f.iwet1(i) != 0) continue;
    for (int k = 1; k <= g.ncface(i); ++k) {
      const int j = g.cell2cell(k, i);
      float crest;
      if (f.iwet(j) == 1 && face_drop(j, n, f.p(i), f.p(j), g.zb(i), g.zb(j), g.dn(k, i), f.grav, f.hdry, crest)) {
        ++found;
        break;
      }
    }
  }
  return found > 0;
}

// Solves of the flow equations (pressure correction, u, v) so far that ended under their floor.
long flow_solves_near_floor() {
  long k = 0;
  for (int ieq = 1; ieq <= 3; ++ieq) k += solve_near_floor(ieq);
  return k;
}

// One attempt at the step from its start; kRepeat after FLOW_RECALCULATE. From the second outer
// iteration on, an iteration whose u, v and pressure-correction solves all ended under their
// floors completes (corrections, gradients, boundary fluxes, friction and eddy viscosity as after
// any other) and ends the step. In an all-wet domain each solve is judged from the residual it
// reached (a skipped one started under its floor), and only while every earlier solve of its
// iteration ended under its floor; with dry cells from its start. Dry cells take part through
// their own residuals.
StepEnd attempt() {
  FLOW_DEF& f = g_flow;
  const TIME_DEF& t = g_time;
  const MET_DEF& m = g_met;
  int& convstat = g_solv.convstat;
  const bool debug = g_diag.debugmode;

  BND_EVAL();
  FLOW_WETDRY(0);
  FLOW_JOIN_RESET();
  DER_UPDATE(f.iwet);
  extrapolated_start();
  if (t.ntsch != 2 && wet_at_a_drop()) FLOW_GRAD_INTERP();
  if (g_run.waveon) WAVE_WETDRY();
  if (m.windcurveon) WINDCURVE_EVAL();
  if (m.prescurveon) PRESCURVE_EVAL();
  if (m.presfieldon || m.windfieldon) WINDPRESFIELD_EVAL();
  if (m.presfieldon && !m.prescurveon) PRESFIELD_BND_EVAL();
  if (m.metstapres || m.metstawind) METSTA_EVAL();

  // Where every cell is wet, a solve is judged by the residual it reached. With dry cells a solve
  // counts from its start (within 100 times its floor in every cell, or at its floor): there the
  // judgement by the reached residual ends wetting and drying steps earlier and moves the dry
  // cells' levels, and a flat that drained dry wets again at the wrong step.
  const bool all_wet = step_header() == g_geo.ncells;
  FLOW_SRCSNK_STATIC(1.0f / (f.grav * t.dtime), 1.0f / t.dtime);
  CoefFunction fn = coef_function(f.advscheme);

  f.iter = 1;
  if (f.maxit <= 0) return StepEnd::kDone;
  float first[3] = {0.0f, 0.0f, 0.0f};  // iteration 1's residuals, shown once a second follows
  // The residual a solve reached says the step is done only while the outer iterations move the
  // fields as a linear step would: each one starting about where the solves before it left. An
  // iteration whose pressure correction started above a hundredth of where it started in the
  // iteration before (its solve reduces it a thousandth), and above kNearFloorStart times its
  // floor, shows a step changed by its own coefficients (a sudden start, a dam break): the next
  // iteration's solves are judged from their start, as with dry cells. The iterations compared
  // are the second and later ones (the first reduces its pressure correction a tenth).
  constexpr float kNonlinearRatio = 0.01f, kNearFloorStart = 100.0f;
  float pstart = 0.0f, pstart_before = 0.0f;  // pressure-correction start residuals, last two iterations
  // The iteration in which dry cells last joined the wet set (0: none has): the outer iterations
  // count again from it, as the step is a new one for the joined cells. Joins stop after
  // kJoinLimit times the iteration limit, so a step ends.
  constexpr int kJoinLimit = 3;
  int from = 0;
  for (;;) {
    BNDRIVER_VEL();
    if (m.windlagrangian == 1) WIND_LAGRANGIAN_UPDATE();
    const long near0 = flow_solves_near_floor();
    STEP_FLOORS();
    COEFFSOURCESINK_UV(fn);
    MOMENTUM_DEFCOR();
    BOUND_UV();
    if (debug) CHECK_MOMENTUM();
    const bool by_reached = all_wet && !(f.iter >= 4 && pstart > kNearFloorStart * f.pfloor &&
                                         pstart > kNonlinearRatio * pstart_before);
    const bool judged = f.iter >= 2 && by_reached;
    SOLVE(flow_solve_controls(), f.acoef, f.su, f.spu, f.rsu, f.u, 2, f.vfloor, judged);
    if (convstat == 0) return solve_failed();
    SOLVE(flow_solve_controls(), f.acoef, f.sv, f.spv, f.rsv, f.v, 3, f.vfloor, judged && flow_solves_near_floor() - near0 == 1);
    if (convstat == 0) return solve_failed();
    COEFSOURCESINK_PP();
    BOUND_PP();
    if (debug) CHECK_VARIABLES(1);
    PP_DRY_ROWS_OUT();
    // Where the step's end is judged by the residuals reached, the first iteration's pressure
    // correction only starts the step (the next iteration's solves must reach their floors): it is
    // reduced a tenth instead of a thousandth.
    const float first_reduction = f.iter == 1 && f.maxit > 1 && all_wet ? kSolvPolishTarget : 0.0f;
    SOLVE(flow_solve_controls(), f.acoef, f.su, f.sp, f.rsp, f.pp, 1, f.pfloor, judged && flow_solves_near_floor() - near0 == 2,
          first_reduction);
    if (convstat == 0) return solve_failed();
    const bool at_floors = f.iter - from >= 2 && flow_solves_near_floor() - near0 == 3;
    pstart_before = pstart;
    pstart = f.ressolv(1);
    PVFC();
    if (!all_wet && f.iter < kJoinLimit * f.maxit && FLOW_JOIN_WET() > 0) {
      DER_UPDATE(f.iwet);
      from = f.iter;
    }
    FLOW_GRAD_INTERP();
    BNDRIVER_VEL();
    BNDFLUX();
    FRIC_EVAL_ITERATION();
    FLOW_EDDYVIS();
    if (debug) FLOW_STEP_STAT(0);

    const bool printed = f.iter % f.iterprt == 0;
    if (f.iter == 1)
      for (int k = 1; k <= 3; ++k) first[k - 1] = f.ressolv(k);
    if (f.iter == 2 && 1 % f.iterprt != 0) console(iteration_line(1, first));  // else shown at 1
    if (printed) console(iteration_line(f.iter));

    CHECK_CONV(at_floors, from);
    if (convstat == 2) {
      if (!printed && !debug) console(iteration_line(f.iter));
      diag_file_line(iteration_line(f.iter));
      return StepEnd::kDone;
    }
    if (convstat == 0) {
      if (!printed) console(iteration_line(f.iter));
      diag_file_line(iteration_line(f.iter));
      FLOW_STEP_STAT(1);
      WRITE_DEBUG();
      if (!t.adaptdt) divergent();
      FLOW_RECALCULATE();
      return StepEnd::kRepeat;
    }
    if (f.iter - from == f.maxit) {
      if (!printed) console(iteration_line(f.iter));
      diag_file_line(iteration_line(f.iter));
      ++f.iter;
      return StepEnd::kDone;
    }
    ++f.iter;
  }
}

}  // namespace

void FLOW_IMP() {
  // A diverged attempt has restored the start of the step and halved the time step; the step
  // runs again from the start until an attempt completes (FLOW_RECALCULATE stops the run at its
  // floor). The finishing stages run once, for the completed attempt.
  while (attempt() == StepEnd::kRepeat) {
  }
  FLOW_RETURN_OVERDRAFT();
  // The water the completed step's drying added.
  g_flow.volfilm += g_flow.volfilmstep;
  g_flow.volbed += g_flow.volbedstep;
  if (g_met.rainevapon) FLOW_RAINEVAP();
  VELFACE_ETA();
  FRIC_EVAL();
  FLUXTHRUSTRUCTURE();
  FLOW_STEP_STAT(1);
  if (g_flow.volbalance) FLOW_BALANCE();
}

void FLOW_NOTE_CUT() {
  TIME_DEF& t = g_time;
  if (t.ncuts++ > 0) return;
  t.cut1hrs = t.timehrs;
  t.cut1step = t.ntime;
  worst_residual(t.cut1eq, t.cut1cell);
}

std::string flow_cut_summary() {
  const TIME_DEF& t = g_time;
  if (t.ncuts == 0) return "";
  std::string s = "  - Time step reduced " + fmt::I0(t.ncuts) + (t.ncuts == 1 ? " time" : " times") +
                  ", the first at " + trim(fmt::F(t.cut1hrs, 14, 4)) + " hrs (step " + fmt::I0(t.cut1step) + ")";
  if (t.cut1cell > 0)
    s += ", largest residual: " + std::string(kEquationNames[t.cut1eq - 1]) + " in cell " + fmt::I0(CELL_ID(g_geo, t.cut1cell));
  return s;
}

void FLOW_RECALCULATE() {
  TIME_DEF& t = g_time;
  FLOW_DEF& f = g_flow;
  const GEO_DEF& g = g_geo;
  FLOW_NOTE_CUT();
  t.ntsch = 1;
  t.nstep = 1;
  ++t.ndtred;
  const double t0 = std::max(static_cast<double>(t.stime), t.timesec8 - t.dtime8);
  t.dtime8 = t.dtime0 / std::ldexp(1.0, t.ndtred);
  t.dtime = static_cast<float>(t.dtime8);
  t.timesec8 = t0 + t.dtime8;
  t.timesec = static_cast<float>(t.timesec8);
  t.timehrs = t.timesec / 3600.0f;
  if (t.dtime0 / 256.0 >= static_cast<double>(t.dtime)) {
    WRITE_DEBUG();
    divergent();
  }
  console("");
  console(" Time Step Reduced. Recalculating ...");

  SED_DEF& s = g_sed;
  SAL_DEF& sal = g_sal;
  HEAT_DEF& heat = g_heat;
  const int nD = g.ncellsD;
  const long nf = f.flux.extent(1);
  const bool sedon = s.sedtrans, btkon = sedon && s.btkprofile > 0, bedon = sedon && !s.singlesize;
  const int nsed = s.nsed, nlay = s.nlay;
#pragma omp parallel
  {
#pragma omp for schedule(static)
    for (int i = 1; i <= nD; ++i) {
      f.iwet(i) = f.iwet1(i);
      f.u(i) = f.u1(i);
      f.v(i) = f.v1(i);
      f.p(i) = f.p1(i);
      f.h(i) = f.h1(i);
      f.pp(i) = 0.0f;
      f.dppx(i) = 0.0f;
      f.dppy(i) = 0.0f;
      for (long k = 1; k <= nf; ++k) f.flux(k, i) = f.flux1(k, i);
    }
    if (sedon) {
#pragma omp for schedule(static)
      for (int i = 1; i <= nD; ++i) {
        g_geo.zb(i) = s.zb1(i);
        for (int k = 1; k <= nsed; ++k) {
          s.Ctk(i, k) = s.Ctk1(i, k);
          if (btkon) s.btk(i, k) = s.btk1(i, k);
          if (bedon) s.pbk(1)(i, k) = s.pbk1(i, k);
        }
        if (bedon)
          for (int l = 1; l <= nlay; ++l) s.db(i, l) = s.db1(i, l);
      }
    }
    if (sal.saltrans) {
#pragma omp for schedule(static)
      for (int i = 1; i <= nD; ++i) sal.sal(i) = sal.sal1(i);
    }
    if (heat.heattrans) {
#pragma omp for schedule(static)
      for (int i = 1; i <= nD; ++i) heat.heat(i) = heat.heat1(i);
    }
  }
  FLOW_WETDRY(0);
  BNDFLUX();
  DER_GRADVEC_EVAL(g_der.gow, g_der.nlim, f.u, f.v, f.dux, f.duy, f.dvx, f.dvy);
  INTERP_SCAL_CELL2FACE(g_flow.iwet, g_flow.skewcor, f.p, 1, f.pk);
  FACE_DEPTH_PRESSURE_GRADIENT();
  FRIC_EVAL();
  FLOW_EDDYVIS();
}

void VELFACE_ETA() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const int n = g.ncells;
  const bool full = cells_have_compass_faces(g);
  const bool keepvisk = f.viskflow.size() > 0;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    if (f.h(i) > f.hmin && f.iwet(i) == 1) {
      if (full) {
        float umin = 1.0e6f, vmin = 1.0e6f, umax = -1.0e6f, vmax = -1.0e6f;
        for (int k = 1; k <= g.ncface(i); ++k) {
          const float q = f.flux(k, i) / (f.hk(k, i) * g.ds(k, i));
          const float a = g.fnx(k, i) * q, b = g.fny(k, i) * q;
          umin = std::min(umin, a), umax = std::max(umax, a);
          vmin = std::min(vmin, b), vmax = std::max(vmax, b);
        }
        f.u(i) = std::min(std::max(f.u(i), umin), umax);
        f.v(i) = std::min(std::max(f.v(i), vmin), vmax);
        const float du = f.u(i) - f.us(i), dv = f.v(i) - f.vs(i);
        f.uv(i) = std::sqrt(du * du + dv * dv);
      }
      f.eta(i) = f.p(i) * f.gravinv;
    } else {
      f.h(i) = std::max(f.hmin, f.h(i));
      f.u(i) = f.v(i) = f.us(i) = f.vs(i) = f.uv(i) = 0.0f;
      // A wet cell no deeper than hmin (kept wet down to three quarters of the drying depth,
      // wet_depth) still shows its level beside its wet flag.
      f.eta(i) = f.iwet(i) == 1 ? f.p(i) * f.gravinv : -999.0f;
    }
    if (keepvisk)
      for (int k = 1; k <= g.ncface(i); ++k) f.viskflow(k, i) = f.visk(k, i);
  }
  // Every flux string must carry its specified discharge; a miss is reported, not corrected.
  for (int s = 1; s <= g_bnd.nqstr; ++s) {
    const Q_TYPE& str = g_bnd.q_str(s);
    if (str.qflux == 0.0f) continue;
    float q = 0.0f;
    for (int j = 1; j <= str.nbndcells; ++j) q -= f.flux(str.faces(j), str.cells(j));
    if (std::fabs((q - str.qflux) / str.qflux) > 0.001f) bnd_flux_warning(str.idnum, str.qflux, q);
  }
  STRUCT_VELBND();
}

void FLOW_RAINEVAP() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  MET_DEF& m = g_met;
  const TIME_DEF& t = g_time;
  // A rate file gives one record per hour of model time: after the step that passes k hours,
  // record k + 1 is in force whatever the step (and after a hot start); the clock keeps the time
  // since the last hour. Constant rates read nothing.
  if (m.rainevapunit) {
    const double hours = std::floor(t.timesec8 / 3600.0);
    while (m.rainevapline - 1 < hours + 1.0) RAINEVAP_READ_NEXT();
    m.rainevaptime = static_cast<float>(t.timesec8 - 3600.0 * hours);
  }
  const float dr = f.grav * t.ramp * m.rainrate * t.dtime / 3600.0f;
  const float dn = f.grav * t.ramp * (m.rainrate - m.evaprate) * t.dtime / 3600.0f;
  const bool sal = g_sal.saltrans;
  const int nD = g.ncellsD;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= nD; ++i) {
    f.p(i) += f.iwet(i) == 1 ? dn : dr;
    f.eta(i) = f.p(i) * f.gravinv;
    const float hnew = std::max(f.hmin, f.p(i) * f.gravinv - g.zb(i));
    const float hold = f.h(i);
    f.h(i) = hnew;
    f.u(i) = f.u(i) * hold / hnew;
    f.v(i) = f.v(i) * hold / hnew;
    if (sal) g_sal.sal1(i) = g_sal.sal1(i) * hold / hnew;
  }
}

namespace {

// Change of the water a cell stores over the step, as the continuity of the pressure correction
// counts it: the levels of the time derivative over the area that stores water, a cell dry at the
// previous level taking the water it kept. A cell dry now keeps its water unchanged (it took the
// water it stored when it dried): held_water checks that against its kept store.
float stored_change(int i) {
  const FLOW_DEF& f = g_flow;
  const TIME_DEF& t = g_time;
  if (f.iwet(i) == 0) return 0.0f;
  const float A = g_geo.areap(i) * STRUCT_PORE_SHARE(i), zb = g_geo.zb(i);
  const float p1 = HELD_PRESSURE(f.p1(i), zb, f.iwet1(i), i);
  if (t.ntsch == 1) return (f.p(i) - p1) * f.gravinv * A;
  const float p2 = HELD_PRESSURE(f.p2(i), zb, f.iwet1(i), i);
  return (t.ctime1 * f.p(i) - t.ctime2 * p1 + t.ctime3 * p2) * f.gravinv * A;
}

// Water cell i held at the start of the step and holds at its end (m3), read from the fields: a
// wet cell's depth over its bed, a dry cell's kept store (hheld). With three time levels a wet
// cell's water is weighed as the time derivative weighs it (ctime1 of the level less ctime3 of the
// one before), which is what a cell that dries keeps. The change is what stored_change should
// count; a kept store that lost water shows as the difference.
void held_water(int i, double& start, double& end) {
  const FLOW_DEF& f = g_flow;
  const TIME_DEF& t = g_time;
  const double a = static_cast<double>(g_geo.areap(i)) * STRUCT_PORE_SHARE(i), zb = g_geo.zb(i);
  const double gi = 1.0 / static_cast<double>(f.grav), kept = f.hheld(i);
  const bool three = t.ntsch == 2;
  const double w1 = f.iwet1(i) != 0 ? f.p1(i) * gi - zb : kept;
  if (f.iwet1(i) == 0) start = kept;
  else if (!three) start = w1;
  else start = t.ctime1 * w1 - t.ctime3 * (f.p2(i) * gi - zb);
  if (f.iwet(i) == 0) end = kept;
  else if (!three) end = f.p(i) * gi - zb;
  else end = t.ctime1 * (f.p(i) * gi - zb) - t.ctime3 * w1;
  start *= a;
  end *= a;
}

float net_outflow(int i) {
  float q = 0.0f;
  for (int k = 1; k <= g_geo.ncface(i); ++k) q += g_flow.flux(k, i);
  return q * g_time.dtime;
}

}  // namespace

void FLOW_VOLRES(Array1<float>& res) {
  const GEO_DEF& g = g_geo;
  const MET_DEF& m = g_met;
  const TIME_DEF& t = g_time;
  const int n = g.ncells;
  const bool rain = m.rainevapon;
  const float r = (m.rainrate - m.evaprate) * t.ramp * t.dtime / 3600.0f;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= n; ++i) {
    res(i) = stored_change(i) + net_outflow(i);
    if (rain && g_flow.iwet(i) == 1) res(i) -= r * g.areap(i);
  }
}

void FLOW_BALANCE() {
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  const MET_DEF& m = g_met;
  const TIME_DEF& t = g_time;
  // The step's sums in double, in cell order (the same for any thread count).
  double dv = 0.0, q = 0.0, held = 0.0;
  const bool fields = f.hheld.size() >= g.ncells;
  for (int i = 1; i <= g.ncells; ++i) {
    dv += stored_change(i);
    q += net_outflow(i);
    if (!fields) continue;
    double start = 0.0, end = 0.0;
    held_water(i, start, end);
    held += end - start;
  }
  double qb = 0.0;
  for (int s = 1; s <= g_bnd.nbndstr; ++s) {
    const BND_TYPE& str = g_bnd.bnd_str(s);
    for (int j = 1; j <= str.nbndcells; ++j) qb += static_cast<double>(f.flux(str.faces(j), str.cells(j))) * t.dtime;
  }
  double r = 0.0, e = 0.0;
  if (m.rainevapon) {
    // Rain and evaporation change the water of the wet cells only.
    for (int i = 1; i <= g.ncells; ++i) {
      if (f.iwet(i) != 1) continue;
      r += t.ramp * m.rainrate * t.dtime / 3600.0f * g.areap(i);
      e -= t.ramp * m.evaprate * t.dtime / 3600.0f * g.areap(i);
    }
  }
  // Water the drying added (cells that dried with their level below the bed keep none): stored
  // by the model and booked as a source beside rain.
  // Water a rising bed displaced from cells that dried below it: booked to the bed, as a bed
  // change under a wet cell books none to the water.
  const double film = f.volfilmstep, bed = f.volbedstep;
  dv += film + bed;
  // The water the fields gained beyond the storage (the water drying added is in both).
  f.volheldstep = fields ? held - dv : 0.0;
  f.volheld += f.volheldstep;
  f.volstore += dv;
  f.volbndout += qb;
  f.volnetout += q;
  f.volprecip += r;
  f.volevap += e;
  f.volstoremax = std::max(f.volstoremax, std::fabs(f.volstore));
  const double filmrun = f.volfilm, bedrun = f.volbed;
  const double b = dv + q - (r + e + film + bed);
  const double c = f.volstore + f.volnetout - (f.volprecip + f.volevap + filmrun + bedrun);
  const double cb = f.volstore + f.volbndout - (f.volprecip + f.volevap + filmrun + bedrun);
  const double bb = dv + qb - (r + e + film + bed);
  const double cur = 100.0 * bb / std::max(std::fabs(qb) + std::fabs(dv) + r - e + film + bed, 1.0e-10);
  const double cum = 100.0 * cb / std::max(f.volstoremax, 1.0e-10);
  auto es = [](double v) { return fmt::ES(static_cast<float>(v), 10, 3); };
  auto five = [&](double a1, double a2, double a3, double a4, double a5) {
    return " " + es(a1) + "  " + es(a2) + "  " + es(a3) + "    " + es(a4) + "  " + es(a5);
  };
  // A closed basin's storage change is round-off, and so are the percentages taken of it: its
  // lines give beside them the water made, m3 (the balance with the water drying added counted
  // as made, not as a source).
  const bool closed = g_bnd.nbndstr == 0;
  auto made = [&](double v) { return closed ? "   Water Made:  " + es(v) + " m3" : std::string(); };
  DIAG_PRINT_MESSAGE(" ", "              Storage, Net Efflux, Evaporation, Precipitation, Balance    ",
                     " Current   " + five(dv, q, e, r, b),
                     " Cumulative" + five(f.volstore, f.volbndout, f.volevap, f.volprecip, cb) + "   (boundary efflux)",
                     " Cumulative" + five(f.volstore, f.volnetout, f.volevap, f.volprecip, c) + "   (net efflux)",
                     " Current Water Percent Mass Error:  " + es(cur) + made(bb + film),
                     " Cumulative Water Percent Mass Error:  " + es(cum) + made(cb + filmrun));
  DIAG_PRINT_MESSAGE(" Water Held in the Fields Less Storage:  " + es(f.volheldstep) + " m3, Cumulative:  " +
                     es(f.volheld) + " m3");
  if (f.volfilm != 0.0) DIAG_PRINT_MESSAGE(" Cumulative Water Added to Drying Cells:  " + es(filmrun));
  if (f.volbed != 0.0) DIAG_PRINT_MESSAGE(" Cumulative Water Displaced by the Bed:  " + es(bedrun));
}

}  // namespace tqr

#include "explicit/explicit_driver.h"

#include <cmath>
#include <string>

#include "dredge/dredge.h"
#include "explicit/explicit.h"
#include "explicit/explicit_legacy_rates.h"
#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "meteorological/met.h"
#include "output/output.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "solvers/solvers.h"
#include "statistics/statistics.h"
#include "steering/wave_fields.h"
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "utilities/team.h"
#include "utilities/stop.h"
#include "utilities/fortfmt.h"
#include "utilities/text.h"
#include "utilities/time_helpers.h"

namespace tqr {

namespace {

// Meteorological forcing of a cycle's first step, each under its own switch.
void met_forcing() {
  MET_DEF& m = g_met;
  if (m.windcurveon) {
    WINDCURVE_EVAL();
    m.tauwindx.fill(m.tauwindconstx);
    m.tauwindy.fill(m.tauwindconsty);
  }
  if (m.prescurveon) PRESCURVE_EVAL();
  if (m.presfieldon || m.windfieldon) WINDPRESFIELD_EVAL();
  if (m.metstapres || m.metstawind) METSTA_EVAL();
}

// The explicit sediment step on its own clock, with the face discharges summed in between.
// Depths of every cell, dummies included, from the levels.
void update_depths() {
  FLOW_DEF& f = g_flow;
  const int nD = g_geo.ncellsD;
  float* h = f.h.data();
  const float* eta = f.eta.data();
  const float* zb = g_geo.zb.data();
#pragma omp parallel for schedule(static)
  for (int i = 0; i < nD; ++i) h[i] = eta[i] - zb[i];
}

// Wave, wind and friction inputs and the eddy viscosity, at the first step of an update cycle.
void cycle_inputs() {
  FLOW_DEF& f = g_flow;
  if (g_run.waveon) WAVE_WETDRY();
  met_forcing();
  FRIC_EVAL();
  if (f.turbmodel > 2) {
    DERIVATIVEEXP();
    if (f.turbmodel == 4) DISWALLEXP();
  }
  FLOW_EDDYVIS();
}

void explicit_sediment() {
  EXP_DEF& e = g_exp;
  EXP_SUM_CELL_DISCHARGES();
  e.sedclock += e.dtexp;
  if (e.sedclock >= e.dtsed) {
    SED_EXP();
    EXP_CLEAR_CELL_SUMS();
    e.sedclock = 0.0f;
  }
}

// Start-up of both grid types up to the explicit arrays, after the run frame's shared start-up.
void explicit_start() {
  EXP_DEF& e = g_exp;
  e.ncycle = 20;
  e.icycle = 20;
  e.cyclefirst = true;
  READCARDFILE_EXP();
  PRESTART_EXP();
}

// Step total of the progress line, the start ramp and the initial output. `level_gradient`: the
// driver has the kernel of the output's level gradient (the Cartesian one: it differences each
// cell's neighbours across its four faces, of which a telescoping cell may have several).
void explicit_start_output(bool level_gradient) {
  TIME_DEF& t = g_time;
  g_exp.nsteptot =
      static_cast<int>((t.durhrs - g_exp.tstartexp) * 3600.0f / g_exp.dtexp + 1.0f) - 1;
  g_exp.rfstart = t.timesec8;
  // A continued run has its ramp with its state; its start time was written by the run before.
  g_exp.continued = EXP_HOT_RESTORE();
  // A continuation changes the earlier run's outputs only now, when no start-up check is left.
  OUT_CONTINUE_COMMIT();
  if (g_exp.continued) return;
  t.ramp = RAMP_FUNC(t.timehrs, t.rampdur);
  if (t.timehrs <= g_hot.hotstarttime) return;
  if (g_out.wsegradout && level_gradient) EXP_ETAGRAD();
  // The start record shows as dry the cells the first step finds dry (no deeper than the drying
  // depth); the step itself starts from every cell flagged wet.
  FLOW_DEF& f = g_flow;
  const Array1<int> wet = f.iwet;
  for (int i = 1; i <= g_geo.ncells; ++i) f.iwet(i) = f.eta(i) - g_geo.zb(i) > g_exp.hdryexp ? 1 : 0;
  WRITE_OUTPUT();
  STAT_UPDATE();
  f.iwet = wet;
}

// Output, dredging and the rain clock at the end of a step; `level_gradient` as above.
void explicit_step_output(bool level_gradient) {
  EXP_DEF& e = g_exp;
  if (g_out.wsegradout && level_gradient) EXP_ETAGRAD();
  WRITE_OUTPUT();
  STAT_UPDATE();
  if (g_dredge.dredgeon) {
    // The interval test on the explicit step; the update reads the elapsed time before the reset.
    DREDGE_DEF& d = g_dredge;
    d.dredgetimer += e.dtexp;
    if (d.dredgetimer >= d.dredgeint) {
      DREDGE_OP();
      d.dredgetimer = 0.0;
      if (d.bedchanged) EXP_BED_REFRESH(true);
    }
  }
  // The rain clock on the model clock: no sum of steps, so no drift over a long run.
  if (e.rfon) e.rftime = static_cast<float>(g_time.timesec8 - e.rfstart - 3600.0 * e.rfcount);
}

// Hot-start files due at the end of the step, when everything the next step reads is final.
void explicit_hot_write() {
  if (g_hot.hotout) HOT_WRITE(EXP_HOT_WRITE_VOQA);
}

void explicit_end() {
  if (g_out.saveptout) SAVE_POINT_CLOSE();
  // Water the depth film added: the start's film on the cells it raised, and the film of cells that
  // lost more than they held.
  if (g_exp.filmvol.size() > 0)
    DIAG_PRINT_MESSAGE("Water added by the depth film: " + trim(fmt::ES(g_exp.startfilm + EXP_FILM_VOLUME(), 12, 4)) +
                       " m^3 (" + trim(fmt::ES(g_exp.startfilm, 12, 4)) + " m^3 of it at the start)");
}

}  // namespace

void EXP_UPDATE_CYCLE() {
  EXP_DEF& e = g_exp;
  if (e.icycle == e.ncycle) {
    e.icycle = 1;
    e.cyclefirst = true;
  } else {
    ++e.icycle;
    e.cyclefirst = false;
  }
}

void EXP_PROGRESS_LINE() {
  EXP_DEF& e = g_exp;
  FLOW_DEF& f = g_flow;
  float p = f.expprtint;
  if (p < 0.0f) {
    p = e.dtexp >= 0.25f ? 300.0f : 30.0f;
    f.expprtint = p;
  }
  const long every = std::lround(p / e.dtexp);
  const long next = static_cast<long>(g_time.ntime) + 1;
  if (every == 0 || next % every != 0) return;
  const std::string line = " " + std::to_string(next) + " of " + std::to_string(e.nsteptot) +
                           " time steps";
  console_line(line.substr(1));
  diag_file_append(line);
}

void EXP_C_START() {
  explicit_start();
  INITIALIZE_FLOW_ARRAYS();
  INITIALIZE_ACTIVITYARRAY();
  EXP_IC_DISCHARGES();
  INITIALIZE_BC();
  INITIALIZE_WABC();
  INITIALIZE_EXTRAPOLATIONS_CWR();
  INITIALIZE_TRANSPORT();
  EXP_IC_TRANSPORT();
  EXP_LEGACY_START();
  INITIALIZE_STRUCTURES_CWR();
  ZIMPLICIT_VAR_DEALLOCATE();
  explicit_start_output(true);
}

void EXP_C_STEP() {
  EXP_DEF& e = g_exp;
  EXP_TIMING();
  if (g_run.waveon) WAVE_EVAL();
  EXP_UPDATE_CYCLE();
  // The step's parallel loops run on the processors that other programs leave free.
  const LoadAdaptedTeam team(g_solv.isolv);
  UPDATE_WSE_BC();
  UPDATE_Q_BC();
  UPDATE_VELOCITIES_AND_DEPTHS();
  if (g_out.obsout) WRITE_OBS_CELL();
  if (g_out.saveptout) WRITE_SAVE_POINT();
  if (e.cyclefirst) cycle_inputs();
  UPDATE_MOMENTUM_WETDRY_WSE();
  UPDATE_WABC();
  UPDATE_SEDTRANS();
  if (g_sed.sedtrans && !e.sedlegacy) explicit_sediment();
  if (g_sal.saltrans) UPDATE_SALINITY();
  if (e.rfon) RAIN_EVAP();
  UPDATE_VARIABLES();
  UPDATE_CULVERTS();
  explicit_step_output(true);
  explicit_hot_write();
  EXP_PROGRESS_LINE();
}

void EXP_C_END() { explicit_end(); }

void EXP_T_START() {
  explicit_start();
  INITIALIZE_FLOW_ARRAYS_TEL();
  INITIALIZE_ACTIVITYARRAY_TEL();
  EXP_IC_DISCHARGES_TEL();
  INITIALIZE_BC_TEL();
  INITIALIZE_WABC_TEL();
  INITIALIZE_EXTRAPOLATIONS_CWR_TEL();
  INITIALIZE_TRANSPORT_TEL();
  EXP_IC_TRANSPORT();
  INITIALIZE_STRUCTURES_CWR();
  ZIMPLICIT_VAR_DEALLOCATE();
  explicit_start_output(false);
  if (g_exp.balcheck) INIT_BALANCECHECK_TEL();
}

void EXP_T_STEP() {
  EXP_DEF& e = g_exp;
  EXP_TIMING();
  if (g_run.waveon) WAVE_EVAL();
  EXP_UPDATE_CYCLE();
  const LoadAdaptedTeam team(g_solv.isolv);
  UPDATE_WSE_BC();
  UPDATE_Q_BC_TEL();
  UPDATE_UV_FROM_QXQY_TEL();
  update_depths();
  UPDATE_Q_AND_U_EXTRAPOLATIONS_TEL();
  EXP_TEL_CELL_VELOCITIES();
  if (g_out.obsout) WRITE_OBS_CELL();
  if (g_out.saveptout) WRITE_SAVE_POINT();
  if (e.cyclefirst) cycle_inputs();
  // The advection update adds into the momentum fluxes: they start every step at 0.
  e.momfxx.fill(0.0f);
  e.momfxy.fill(0.0f);
  e.momfyy.fill(0.0f);
  e.momfyx.fill(0.0f);
  UPDATE_WETDRY_TEL_PRE();
  UPDATE_ADVECTION_TEL();
  UPDATE_ADVECTION_TEL_REG();
  UPDATE_MOMENTUM_TEL();
  UPDATE_MOMENTUM_TEL_REG();
  UPDATE_WETDRY_TEL();
  UPDATE_WSE_TEL();
  UPDATE_WABC();
  // The explicit sediment step on its own clock, legacy formulation or not, with the face
  // discharges summed in between.
  if (g_sed.sedtrans) {
    EXP_TEL_SUM_FACE_DISCHARGES();
    e.sedclock += e.dtexp;
    if (e.sedclock >= e.dtsed) {
      SED_EXP_TEL();
      EXP_TEL_CLEAR_FACE_SUMS();
      e.sedclock = 0.0f;
    }
  }
  if (g_sal.saltrans) UPDATE_SALINITY_TEL();
  if (e.rfon) RAIN_EVAP();
  UPDATE_VARIABLES_TEL();
  UPDATE_CULVERTS();
  explicit_step_output(false);
  if (e.balcheck) BALANCECHECK_TEL();
  explicit_hot_write();
  EXP_PROGRESS_LINE();
}

void EXP_T_END() { explicit_end(); }

}  // namespace tqr

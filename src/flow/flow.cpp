// Hydrodynamics: settings and their defaults, the flow card reader, and the flow state's
// allocation, initialisation and release.
#include <omp.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "flow/flow.h"
#include "flow/flow_diag.h"
#include "flow/flow_imp_private.h"
#include "geospatial/geo.h"
#include "geospatial/grid_axes.h"
#include "hotstart/hotstart.h"
#include "interpolation/latlon_dataset.h"
#include "roller/roller.h"
#include "salinity/salinity.h"
#include "sediment/sediment.h"
#include "schemes/defcorr.h"
#include "solvers/solvers.h"
#include "temperature/temperature.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/numerics.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"
#include "utilities/time_helpers.h"

namespace tqr {

FLOW_DEF g_flow;
FLOW_WORK g_flow_work;
TIME_DEF g_time;

// The solver-failure dump shows the flow's section.
[[maybe_unused]] const bool flow_diag_registered = [] {
  g_diagvar.flow = flow_diag_block;
  return true;
}();

FLOW_FACES flow_faces() { return {g_flow.iwet, g_flow.flux, g_flow.acoef}; }

SOLVE_CONTROLS flow_solve_controls() {
  FLOW_DEF& f = g_flow;
  return {f.iwet, f.relaxsolv, f.ressolv, f.maxitsolv, f.maxitsolv0, f.sorconst, f.iter, g_time.dtime, g_hot.hotout};
}

const std::array<const char*, kNumAdvSchemes> advnames = {
    "NONE",  "UPWIND", "HYBRID", "POWERLAW", "EXPONENTIAL", "HLPA",  "GAMMA",
    "CUBISTA", "ALVSMART", "HOAB", "MINMOD", "MUSCL", "CHARM", "HCUS",
    "HQUICK", "OSPRE", "KOREN", "VAN_ALBADA", "SMART"};
const std::array<const char*, 6> turbnames = {"CONSTANT",      "FALCONER", "PARABOLIC",
                                               "SUBGRID-WU",    "MIXING-LENGTH", "SUBGRID"};
const std::array<const char*, 3> riemnames = {"ROE ", "HLL ", "HLLC"};

void FLOW_DEFAULT() {
  // The interface version is an initial value, not a default: the scheme pre-scan reads it before
  // the start-up pass, so cards read earlier in that pass (GRID_ANGLE) already see it.
  const float kwbversion = g_flow.kwbversion;
  g_flow = FLOW_DEF{};
  g_flow.kwbversion = kwbversion;
  g_flow.maxthreads = omp_get_max_threads();
  g_flow.expprtint = -1.0f;  // explicit progress interval chosen from the step until the card gives one
  g_time = TIME_DEF{};
  g_flow_work = FLOW_WORK{};
}

namespace {

constexpr float kMaxTimeStep = 1.0e6f;       // sec
constexpr float kMaxDurationHours = 1.0e6f;  // hrs: about 114 years

// ------------------------------------------------------------------ card value readers

// Reads the one plain item after the card name. A missing or malformed item stops the run
// when messages are on; otherwise (the quiet scheme pre-scan) the value is kept.
template <class T, class Read>
bool card_item(T& out, bool messages, Read read) {
  const std::string line = reread_card_line();
  ListReader r{std::string_view(line)};
  std::string name;
  r.text(name, 37);
  T v = out;
  if (!read(r, v)) {
    if (messages) card_value_error(line, r.failed() ? "  Invalid Card Value" : "  Missing Card Value");
    return false;
  }
  out = v;
  return true;
}

bool card_real(float& out, bool messages) {
  return card_item(out, messages, [](ListReader& r, float& v) { return r.real(v); });
}

bool card_int(int& out, bool messages) {
  return card_item(out, messages, [](ListReader& r, int& v) { return r.integer(v); });
}

// One word of at most `width` characters, trailing blanks removed.
bool card_word(std::string& out, bool messages, size_t width = 37) {
  std::string w;
  if (!card_item(w, messages, [width](ListReader& r, std::string& v) {
        return r.text(v, width) && !trim(v).empty();
      }))
    return false;
  out = rtrim(w);
  return true;
}

// Digits of `s` (blanks around them ignored) as an integer; false when there are none or
// anything else.
bool parse_int(std::string_view s, int& v) {
  const std::string t = trim(s);
  if (t.empty()) return false;
  const auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  return ec == std::errc() && p == t.data() + t.size();
}

// Day number, hours of the start and hours since 1 January of the start year.
void set_start_hours(TIME_DEF& t) {
  const auto& d = t.startdatetime;
  t.startjul = CALENDAR2JULIAN(d[0], d[1], d[2], d[3], d[4], d[5]);
  t.startjulhrs = 24.0f * t.startjul;
  const float j = 24.0f * static_cast<float>(JULDAY(d[0], 1, 1));
  t.starthrs = t.startjulhrs - j;
}

int turbulence_model(const std::string& w, bool messages) {
  if (w == "CONSTANT") return 0;
  if (w == "FALCONER") return 1;
  if (w == "PARABOLIC") return 2;
  if (w == "SUBGRID-WU" || w == "SUBGRID_WU") return 3;
  if (w == "MIXING-LENGTH" || w == "MIXING_LENGTH" || w == "MIXING") return 4;
  if (w == "SUBGRID" || w == "SUBGRID-V2") return 5;
  if (messages)
    DIAG_PRINT_WARNING("Invalid turbulence model", "  Check TQR-Flow Card File",
                       "  Using Subgrid model");
  return 5;
}

}  // namespace

// ------------------------------------------------------------------ FLOW_CARDS

namespace {

// Files, versions and ignored cards; water properties, depths and Coriolis.
bool water_cards(const std::string& c, bool messages) {
  FLOW_DEF& f = g_flow;
  int status = 0;
  std::string w;
  if (c == "KWB_VERSION") {
    card_real(f.kwbversion, messages);
  } else if (c == "PARAMS_FILE") {
    if (card_word(w, messages, 0)) g_run.mpfile = with_flowpath(w);
  } else if (c == "ADVANCED_FILE") {
    if (card_word(w, messages, 0)) f.advfile = with_flowpath(w);
  } else if (c == "2D_MODE") {
    // recognised; nothing to read

    // Water properties, depths and Coriolis
  } else if (is_one_of(c, {"GRAVITY", "GRAVITATIONAL_CONSTANT"})) {
    if (card_real(f.grav, messages) && messages)
      card_value_check(f.grav > 0.0f && std::isfinite(f.grav), "positive");
  } else if (c == "WATER_DENSITY") {
    CARD_SCALAR(77, "kg/m^3", "kg/m^3", f.rhow, status);
    f.idens = 0;
    if (messages) card_value_check(f.rhow > 0.0f && f.rhow <= 1.0e4f, "in (0, 10000] kg/m^3");
  } else if (c == "WATER_TEMPERATURE") {
    CARD_SCALAR(77, "C", "C", f.watertemp, status);
    if (messages) card_value_check(f.watertemp >= -2.0f && f.watertemp <= 100.0f, "from -2 to 100 deg C");
    g_heat.tempw = f.watertemp;
  } else if (is_one_of(c, {"WATER_VISCOSITY_KINEMATIC", "WATER_KINMATIC_VISCOSITY"})) {
    if (card_real(f.viscos, messages)) f.ivisc = 0;
  } else if (is_one_of(c, {"MINIMUM_WATER_DEPTH", "MINIMUM_DEPTH", "MIN_DEPTH"})) {
    CARD_SCALAR(77, "m", "m", f.hmin, status);
  } else if (c == "DRYING_DEPTH") {
    CARD_SCALAR(77, "m", "m", f.hdry, status);
    // The drying depth is also the least depth of every cell, by which the boundary rows divide:
    // below a micrometre the quotients overflow; beyond the deepest grid depth it is no depth.
    if (messages && status == 0)
      card_value_check(f.hdry >= 1.0e-6f && f.hdry <= 1.0e5f, "from 0.000001 to 100000 m");
  } else if (is_one_of(c, {"DRYING_DEPTH_ONE_CELL", "ONE_CELL_DRYING_DEPTH"})) {
    CARD_SCALAR(77, "m", "m", f.hdryone, status);
  } else if (is_one_of(c, {"DRYING_DEPTH_TWO_CELL", "TWO_CELL_DRYING_DEPTH"})) {
    CARD_SCALAR(77, "m", "m", f.hdrytwo, status);
  } else if (c == "WATER_PONDING") {
    CARD_BOOLEAN(77, f.ponding, status);
  } else if (is_one_of(c, {"ONE_CELL_WIDE_CHANNELS", "ONE-CELL-WIDE_CHANNELS", "NARROW_CHANNELS"})) {
    CARD_BOOLEAN(77, f.narrowchan, status);
    f.narrowchanoff = !f.narrowchan;
  } else if (is_one_of(c, {"CORIOLIS_APPROXIMATION", "CORIOLIS_PLANE"})) {
    if (card_word(w, messages)) f.icorplane = lower(w)[0] == 'b' ? 2 : 1;
  } else {
    return false;
  }
  return true;
}

// Time: step, start, duration, ramp, spin-up and threads.
bool time_cards(const std::string& c, bool messages) {
  FLOW_DEF& f = g_flow;
  TIME_DEF& t = g_time;
  int status = 0;
  std::string w;
  if (c == "HYDRO_TIMESTEP") {
    CARD_SCALAR(77, "sec", "sec", t.dtime, status);
    t.dtime1 = t.dtime;
    t.dtime0 = t.dtime8 = static_cast<double>(t.dtime);
    if (t.dtime < 1.0e-6f && messages)
      DIAG_PRINT_ERROR("Invalid time step: ", fmt::list_real(t.dtime), card_place(c));
    if (messages) card_value_check(t.dtime <= kMaxTimeStep, "at most 1000000 sec");
  } else if (is_one_of(c, {"VARIABLE_TIMESTEP", "ADAPTATIVE_TIMESTEP"})) {
    CARD_BOOLEAN(77, t.adaptdt, status);
  } else if (c == "STARTING_DATE_TIME") {
    auto& d = t.startdatetime;
    CARD_DATETIME(77, d[0], d[1], d[2], d[3], d[4], d[5]);
    set_start_hours(t);
  } else if (c == "STARTING_JDATE") {
    // YYDDD: two-digit year (00-50 are 2000-2050, 51-99 are 1951-1999), then the day of the year.
    if (card_word(w, messages, 12)) {
      std::string padded = w;
      padded.resize(12, ' ');
      int year = 0, yday = 0;
      if (!parse_int(std::string_view(padded).substr(0, 2), year) ||
          !parse_int(std::string_view(padded).substr(2, 3), yday) || yday < 1) {
        if (messages) card_value_error(reread_card_line(), "  Invalid Card Value");
      } else {
        if (year < 100) year += year < 51 ? 2000 : 1900;
        t.startdatetime[0] = year;
        JULIANDAY2CALENDARMONTHDAY(year, yday, t.startdatetime[1], t.startdatetime[2]);
      }
    }
  } else if (c == "STARTING_JDATE_HOUR") {
    if (card_int(t.startdatetime[3], messages)) {
      t.startdatetime[4] = t.startdatetime[5] = 0;
      set_start_hours(t);
    }
  } else if (is_one_of(c, {"SIMULATION_DURATION", "DURATION_RUN"})) {
    CARD_SCALAR(77, "hrs", "hrs", t.durhrs, status);
    // Longer durations overflow the clock or the step count; a negative one gives no step.
    const bool ok = t.durhrs >= 0.0f && t.durhrs <= kMaxDurationHours;
    if (messages) card_value_check(ok, "at least 0 and at most 1000000 hrs");
    if (ok) t.simdur = 3600.0f * t.durhrs;
  } else if (is_one_of(c, {"RAMP_DURATION", "DURATION_RAMP"})) {
    CARD_SCALAR(77, "days", "hrs", t.rampdur, status);
    // A ramp below 0 would run as one of no length while the summary gives the value read.
    if (messages) card_value_check(t.rampdur >= 0.0f && t.rampdur <= kMaxDurationHours,
                                   "at least 0 and at most 1000000 hrs");
  } else if (is_one_of(c, {"SPIN_UP_ITERATIONS", "SPINUP_ITERATIONS"})) {
    if (card_int(t.nspinup, messages)) t.nspinup = std::max(t.nspinup, 0);
  } else if (is_one_of(c, {"NUM_THREADS", "OPENMP_THREADS"})) {
    int n = f.nthreads;
    if (card_int(n, messages)) {
      // Below 1 the run would take the run-time library's count while the summary gives this one.
      if (messages) card_value_check(n >= 1, "at least 1");
      f.maxthreads = omp_get_max_threads();
      f.nthreadscard = n;
      f.nthreads = std::min(n, f.maxthreads);
    }
  } else {
    return false;
  }
  return true;
}

// Turbulence and optional terms.
bool term_cards(const std::string& c, bool messages) {
  FLOW_DEF& f = g_flow;
  int status = 0;
  std::string w;
  if (c == "TURBULENCE_MODEL") {
    if (card_word(w, messages)) f.turbmodel = turbulence_model(w, messages);
  } else if (c == "EDDY_VISCOSITY_CONSTANT") {
    card_real(f.visconst, messages);
  } else if (c == "EDDY_VISCOSITY_BOTTOM") {
    card_real(f.viscbot, messages);
  } else if (is_one_of(c, {"EDDY_VISCOSITY_HORIZONTAL", "EDDY_VISCOSITY_HORIZ"})) {
    if (card_real(f.vischor, messages) && messages)
      card_value_check(f.vischor >= 0.0f && f.vischor <= 100.0f, "in [0, 100]");
  } else if (c == "EDDY_VISCOSITY_WAVE") {
    card_real(f.viscwave, messages);
  } else if (is_one_of(c, {"EDDY_VISCOSITY_BREAKING", "VISCOSITY_COEF_WAVE_BREAKING"})) {
    card_real(f.viscbrk, messages);
  } else if (is_one_of(c, {"EDDY_VISCOSITY_MAX_LIMIT", "EDDY_VISCOSITY_MAX", "EDDY_VISCOSITY_MAXIMUM"})) {
    card_real(f.viscmax, messages);
  } else if (is_one_of(c, {"EDDY_VISCOSITY_CROSS_DIFFUSION", "CROSS_DIFFUSION"})) {
    CARD_BOOLEAN(77, f.crossdiff, status);
  } else if (c == "USE_ADVECTION_TERMS" || c == "USE_MIXING_TERMS") {
    // Read only once a scheme card has chosen the scheme; the implicit choice is tested first.
    const bool mixing = c == "USE_MIXING_TERMS";
    if (f.flowimp) {
      bool on = true;
      CARD_BOOLEAN(77, on, status);
      if (!on && mixing) {
        f.visconst = 0.0f;
        if (messages)
          DIAG_PRINT_WARNING("Turning off diffusion",
                             "  Only recommended for testing or idealized cases");
      } else if (!on && messages) {
        // The implicit step drops advection only through ADVECTION_SCHEME NONE.
        DIAG_PRINT_WARNING("Turning off advection",
                           "  Only recommended for testing or idealized cases");
      }
    } else if (f.flowexp) {
      bool on = true;
      CARD_BOOLEAN(77, on, status);
      if (!on) (mixing ? f.usemixexp : f.useadvexp) = false;
    }
  } else if (is_one_of(c, {"WAVE_FLUX", "WAVE_MASS_FLUX", "STOKES_VELOCITY", "STOKES_VELOCITIES",
                        "WAVE_VOLUME_FLUX", "WAVE_TRANSPORT_VELOCITY"})) {
    CARD_BOOLEAN(77, f.wavemassflux, status);
  } else if (is_one_of(c, {"ROLLER_MASS_FLUX", "ROLLER_VOLUME_FLUX", "ROLLER_FLUX_VELOCITY"})) {
    CARD_BOOLEAN(77, g_rol.rollermassflux, status);
  } else {
    return false;
  }
  return true;
}

// Solution, advection and temporal schemes.
bool scheme_cards(const std::string& c, bool messages) {
  FLOW_DEF& f = g_flow;
  int status = 0;
  std::string w;
  if (c == "SOLUTION_SCHEME") {
    if (card_word(w, messages)) {
      const std::string s = w.substr(0, 3);
      if (s == "EXP") {
        f.nfsch = 1;
        f.flowexp = true;
      } else if (s == "IMP") {
        f.nfsch = 0;
        f.flowimp = true;
      } else if (s == "SEM") {
        f.nfsch = 2;
      }
    }
  } else if (c == "ADVECTION_SCHEME") {
    if (card_word(w, messages)) {
      for (int i = 0; i < kNumAdvSchemes; ++i)
        if (w == advnames[i]) f.advscheme = i;
      if (f.advscheme == 0 && messages)
        DIAG_PRINT_WARNING("Turning off advection",
                           "  Only recomended for testing or idealized cases");
    }
  } else if (is_one_of(c, {"TEMPORAL_SCHEME", "IMPLICIT_SCHEME"})) {
    if (card_word(w, messages)) {
      f.implwt = w == "THREE-LEVEL" ? 1.0f : 0.0f;
      if (w != "THREE-LEVEL" && w != "TWO-LEVEL" && messages)
        DIAG_PRINT_WARNING("Unrecognised value of card " + c + ": " + w, "  Using TWO-LEVEL");
    }
  } else if (c == "IMPLICIT_WEIGHTING_FACTOR") {
    float v = f.implwt;
    if (card_real(v, messages)) f.implwt = std::clamp(v, 0.0f, 1.0f);
  } else if (c == "SKEWNESS_CORRECTION") {
    CARD_BOOLEAN(77, f.skewcor, status);
  } else if (is_one_of(c, {"PREDICTOR_CORRECTOR_SCHEME", "PREDICTOR_CORRECTOR"})) {
    CARD_BOOLEAN(77, f.predcorr, status);
  } else if (is_one_of(c, {"EXPLICIT_ORDER", "EXPLICIT_SOLUTION_ORDER"})) {
    int n = 0;
    if (card_int(n, messages)) f.exporder = n >= 2 ? 2 : 1;
  } else if (c == "RIEMANN_SOLVER") {
    if (card_word(w, messages)) {
      if (w == "ROE") f.iriemann = 1;
      else if (w == "HLL") f.iriemann = 2;
      else if (w == "HLLC") f.iriemann = 3;
    }
  } else if (c == "EXPLICIT_PRINT_INTERVAL") {
    CARD_SCALAR(77, "sec", "sec", f.expprtint, status);
  } else if (c == "MAKE_FLOW_1D") {
    card_int(f.flow1d, messages);
  } else {
    return false;
  }
  return true;
}

// Linear solver, iterations, relaxation and convergence; mass balance and corrections.
bool solver_cards(const std::string& c, bool messages) {
  FLOW_DEF& f = g_flow;
  int status = 0;
  std::string w;
  if (is_one_of(c, {"MATRIX_SOLVER", "SOLVER_TYPE"})) {
    if (card_word(w, messages)) {
      const int k = solver_index(w);
      if (k == 0) {
        // ADI has no solver: every solve would leave the equation unsolved.
        if (messages)
          DIAG_PRINT_WARNING("Matrix solver ADI is not available", "  Using GMRES");
        g_solv.isolv = 4;
      } else if (k > 0) {
        g_solv.isolv = k;
      }
    }
  } else if (is_one_of(c, {"HYDRO_MAX_ITERATIONS", "HYDRO_MAX_ITER", "SOLVER_MAX_ITER"})) {
    if (card_int(f.maxit, messages)) f.maxitcard = f.maxit;
  } else if (is_one_of(c, {"PRESSURE_ITERATIONS", "PRESSURE_ITER", "PRES_ITER", "PRESS_ITER"})) {
    if (card_int(f.maxitsolv(1), messages)) {
      f.maxitsolv0(1) = f.maxitsolv(1);
      if (messages) card_value_check(f.maxitsolv(1) >= 0, "zero or more");
    }
  } else if (is_one_of(c, {"VELOCITY_ITERATIONS", "VELOCITY_ITER", "VEL_ITER"})) {
    int n = 0;
    if (card_int(n, messages))
      f.maxitsolv(2) = f.maxitsolv(3) = f.maxitsolv0(2) = f.maxitsolv0(3) = n;
  } else if (is_one_of(c, {"PRESSURE_RELAXATION", "PRESSURE_RELAX", "PRES_RELAX"})) {
    if (card_real(f.relaxsolv(8), messages) && messages)
      card_value_check(f.relaxsolv(8) > 0.0f && f.relaxsolv(8) <= 2.0f, "in (0, 2]");
  } else if (is_one_of(c, {"VELOCITY_RELAXATION", "VELOCITY_RELAX", "VEL_RELAX"})) {
    float v = 0.0f;
    if (card_real(v, messages)) {
      f.relaxsolv(2) = f.relaxsolv(3) = v;
      if (messages) card_value_check(v > 0.0f && v <= 2.0f, "in (0, 2]");
    }
  } else if (is_one_of(c, {"SUCCESSIVE_OVER_RELAXATION_CONSTANT", "SOR_CONSTANT"})) {
    card_real(f.sorconst, messages);
  } else if (is_one_of(c, {"PRESSURE_CORRECTION_FACTOR", "PRES_CORR_FAC", "PRES_COR_FAC"})) {
    if (card_real(f.pcorfac, messages) && messages)
      card_value_check(f.pcorfac >= 0.0f && f.pcorfac <= 1.0f, "in [0, 1]");
  } else if (is_one_of(c, {"PRESSURE_MAX_RESIDUAL", "PRES_MAX_RES"})) {
    card_real(f.pmaxres, messages);
  } else if (is_one_of(c, {"PRESSURE_TARGET_RESIDUAL", "PRES_TARGET_RES"})) {
    card_real(f.ptgtres, messages);
  } else if (is_one_of(c, {"PRESSURE_MIN_RESIDUAL", "PRES_MIN_RES"})) {
    card_real(f.pminres, messages);
  } else if (is_one_of(c, {"VELOCITY_MAX_RESIDUAL", "VEL_MAX_RES"})) {
    card_real(f.vmaxres, messages);
  } else if (is_one_of(c, {"VELOCITY_TARGET_RESIDUAL", "VEL_TARGET_RES"})) {
    card_real(f.vtgtres, messages);
  } else if (is_one_of(c, {"VELOCITY_MIN_RESIDUAL", "VEL_MIN_RES"})) {
    card_real(f.vminres, messages);
  } else if (is_one_of(c, {"VELOCITY_MAX", "VELOCITY_MAXIMUM"})) {
    float v = 0.0f;
    CARD_SCALAR(77, "m/s", "m/s", v, status);
    f.velmax = std::fabs(v);
  } else if (is_one_of(c, {"WSE_MAX", "WATER_SURFACE_ELEVATION_MAXIMUM", "WATER_LEVEL_MAX",
                        "WATER_LEVEL_MAXIMUM"})) {
    float v = 0.0f;
    CARD_SCALAR(77, "m", "m", v, status);
    const bool ok = std::fabs(v) <= 1.0e6f;
    if (messages) card_value_check(ok, "at most 1000000 m in size");
    if (ok) f.wsemax = std::fabs(v * f.grav);

    // Mass balance and corrections
  } else if (is_one_of(c, {"WATER_VOLUME_BALANCE", "WATER_BALANCE"})) {
    CARD_BOOLEAN(77, f.volbalance, status);
  } else if (is_one_of(c, {"VOLUME_CONSERVATION_CORRECTION", "VOLUME_CORRECTION",
                        "WATER_VOLUME_CORRECTION"})) {
    CARD_BOOLEAN(77, f.volcorr, status);
  } else {
    return false;
  }
  return true;
}

}  // namespace

void FLOW_CARDS(const std::string& card, bool& found, bool messages) {
  const std::string c = rtrim(card);
  found = water_cards(c, messages) || time_cards(c, messages) || term_cards(c, messages) ||
          scheme_cards(c, messages) || solver_cards(c, messages);
}

// ------------------------------------------------------------------ state life cycle

void FLOW_ALLOC() {
  FLOW_DEF& f = g_flow;
  const long n = std::max(g_geo.ncellsD, 0), nf = std::max(g_geo.nfacemax, 0);
  f.iwet.resize(n, 1);
  f.iwet1.resize(n, 1);
  f.inearwall.resize(n, 0);
  for (auto* a : {&f.flux, &f.flux1, &f.pk, &f.hk}) a->resize(nf, n, 0.0f);
  for (auto* a : {&f.p, &f.p1, &f.dpx, &f.dpy, &f.eta, &f.uv, &f.etamax, &f.h, &f.h1, &f.u, &f.u1,
                  &f.dux, &f.duy, &f.v, &f.v1, &f.dvx, &f.dvy, &f.su, &f.sv, &f.sp, &f.hheld, &f.hfilm})
    a->resize(n, 0.0f);
  f.volfilm = f.volfilmstep = 0.0;
  f.volbed = f.volbedstep = 0.0;
  if (f.volbalance) {
    f.hvolbal0.resize(n, 0.0f);
    f.volstore = f.volbndout = f.volnetout = f.volprecip = f.volevap = f.volstoremax = 0.0;
    f.volheld = f.volheldstep = 0.0;
  }
  if (f.nfsch == 0) {
    f.acoef.resize(nf, n, 0.0f);
    for (auto* a : {&f.spu, &f.spv, &f.sustat, &f.svstat, &f.suppstat, &f.spuvstat, &f.sppstat,
                    &f.pp, &f.dppx, &f.dppy, &f.anbratio, &f.dcoef, &f.uhat, &f.vhat, &f.rsp, &f.rsu,
                    &f.rsv})
      a->resize(n, 0.0f);
    // The gradients of the pseudo-velocities and of dcoef are read on joint and polygonal
    // cells only (the skewness correction): a grid of regular cells keeps none.
    if (has_joint_or_polygon_cells(g_geo))
      for (auto* a : {&f.ddcoefx, &f.ddcoefy, &f.duhatx, &f.duhaty, &f.dvhatx, &f.dvhaty}) a->resize(n, 0.0f);
    if (g_time.ntsch == 2) {
      for (auto* a : {&f.u2, &f.v2, &f.p2}) a->resize(n, 0.0f);
      f.h2 = f.h;
    }
  }
  f.vis.resize(n, 0.0f);
  // The step's face viscosity, kept for the transport equations (none: not kept).
  if (g_sed.sedtrans || g_sal.saltrans || g_heat.heattrans) f.viskflow.resize(nf, n, 0.0f);
  f.visk.resize(nf, n, 0.0f);
  if (f.turbmodel == 4) f.diswall.resize(n, 1.0e8f);
  f.diswallwet.clear();
  f.us.resize(n, 0.0f);
  f.vs.resize(n, 0.0f);
  FLOW_WORK_SIZE();
}

void FLOW_WORK_SIZE() {
  const GEO_DEF& g = g_geo;
  FLOW_WORK& w = g_flow_work;
  const long n = std::max(g.ncellsD, 0);
  for (auto* a : {&w.cd1, &w.cd2, &w.cd3, &w.cd4, &w.wdu, &w.wdv, &w.wdvis})
    if (a->size() != n) a->resize(n, 0.0f);
  if (w.ipond.size() != n) w.ipond.resize(n, 0);
  const bool skew = g_flow.skewcor && g.ncelljoint > 0;
  if (skew && (w.ppskew.extent(1) != g.nfacemax || w.ppskew.extent(2) != n))
    w.ppskew.resize(std::max(g.nfacemax, 0), n, 0.0f);
  if (g_flow.skewcor && skew_from_cell_gradients(g))
    for (auto* a : {&w.pgx, &w.pgy})
      if (a->size() != n) a->resize(n, 0.0f);
  if (w.ppdry.size() != n) w.ppdry.resize(n, 0.0f);
  if (w.joinrun.size() != n) w.joinrun.resize(n, 0);
  if (w.joiners.capacity() < static_cast<size_t>(n)) w.joiners.reserve(n);
  if (w.joingroup.capacity() < static_cast<size_t>(n)) w.joingroup.reserve(n);
  if (w.dryrow.extent(1) != g.nfacemax || w.dryrow.extent(2) != n) w.dryrow.resize(std::max(g.nfacemax, 0), n, 0.0f);
  for (auto* a : {&w.drysu, &w.drysp})
    if (a->size() != n) a->resize(n, 0.0f);
  if (w.front.size() != n) w.front.resize(n, 0);
  if (skew_from_cell_gradients(g) && w.bydrop.size() != n) w.bydrop.resize(n, 0);
}

namespace {

// Density first, then viscosity, from the selection codes.
void water_properties(FLOW_DEF& f) {
  switch (f.idens) {
    case 0: {
      // Salinity that gives the card density at the water temperature. Below the density of
      // fresh water the salinity would be negative, where the equation of state is undefined.
      if (!(f.rhow >= WATER_DENSITY_UNESCO(f.watertemp, 0.0f)))
        DIAG_PRINT_ERROR("Invalid water density: " + trim(fmt::list_real(f.rhow)) + " kg/m^3",
                         "  Below the density of fresh water at " +
                             trim(fmt::list_real(f.watertemp)) + " C");
      const float params[1] = {f.watertemp};
      std::array<float, 3> x = {25.0f, 35.0f, 0.0f};
      std::array<float, 2> r{};
      float tolx = 0.001f, tolf = 0.001f;
      int maxit = 100;
      f.watersal = SECANT([](const float* p, float s) { return WATER_DENSITY_UNESCO(p[0], s); },
                          f.rhow, params, x, r, tolx, tolf, maxit);
      break;
    }
    case 1: f.rhow = WATER_DENSITY_EKART(f.watertemp, f.watersal); break;
    case 2: f.rhow = WATER_DENSITY_UNESCO(f.watertemp, f.watersal); break;
    case 3: f.rhow = WATER_DENSITY_FOFONOFF(f.watertemp, f.watersal); break;
    default: break;
  }
  if (f.ivisc == 1) f.viscos = WATER_VISCOSITY_KINEMATIC(f.watertemp);
  else if (f.ivisc == 2) f.viscos = WATER_VISCOSITY_DYNAMIC(f.watertemp, f.watersal) / f.rhow;
}

// Default linear-solver limits per equation and the outer-iteration limit of a solver type.
bool default_limits(int isolv, int ncells, std::array<int, 5>& lim, int& maxit) {
  static const int table[9][5] = {{40, 10, 10, 10, 10}, {100, 30, 30, 15, 15},
                                  {80, 20, 20, 15, 15}, {15, 5, 5, 5, 5},
                                  {20, 5, 5, 3, 3},     {20, 5, 5, 3, 3},
                                  {30, 7, 7, 5, 5},     {30, 7, 7, 5, 5},
                                  {30, 7, 7, 5, 5}};
  if (isolv < 0 || isolv > 8) return false;
  for (int k = 0; k < 5; ++k) lim[k] = table[isolv][k];
  maxit = isolv == 1 || isolv == 2 ? ncells / 5000 + 30 : ncells / 10000 + 20;
  return true;
}

// Whole time steps in a ramp of `hours` (capped at the integer range).
int ramp_steps(float hours, float dtime) {
  const float n = 3600.0f * hours / dtime;
  return n >= 2.0e9f ? 2000000000 : static_cast<int>(n);
}

}  // namespace

namespace {

// Morphologic-factor ramp, then the hydrodynamic ramp (both at the entry value of timehrs), the
// clock at the start time and the time scheme.
void start_clock_and_ramps(FLOW_DEF& f, TIME_DEF& t, SED_DEF& sed) {
  sed.morfacramp = 1.0f;
  sed.tmorfacramp = std::max(sed.tmorfacramp, t.dtime / 3600.0f);
  t.nramp = ramp_steps(sed.tmorfacramp, t.dtime);
  if (t.nramp >= 2) sed.morfacramp = RAMP_FUNC(t.timehrs, sed.tmorfacramp);
  if (sed.morfac0 > 0.0f) sed.morfac = std::max(sed.morfac0 * sed.morfacramp, 1.0f);
  t.ramp = 1.0f;
  t.rampdur = std::max(t.rampdur, t.dtime / 3600.0f);
  t.nramp = ramp_steps(t.rampdur, t.dtime);
  if (t.nramp >= 2) t.ramp = RAMP_FUNC(t.timehrs, t.rampdur);

  t.ndtred = t.ntime = t.nstep = 0;
  t.timesec = t.stime;
  t.timesec8 = static_cast<double>(t.stime);
  t.timehrs = t.stime / 3600.0f;

  if (f.implwt > 1.0e-4f && f.nfsch == 0) {
    t.ntsch = 2;
    t.nprt = 20;
  } else {
    t.ntsch = 1;
    if (f.nfsch >= 0 && f.nfsch <= 2) t.nprt = f.nfsch == 0 ? 20 : 4000;
  }
}

// The channel rules of wetting and drying and the depths they test.
void drying_rules(FLOW_DEF& f, const GEO_DEF& g) {
  if (!cells_have_compass_faces(g)) {
    // The one-cell-wide rules test a cell's neighbours to the north, south, east and west, which
    // a mesh element does not have.
    if (f.narrowchanoff)
      DIAG_PRINT_WARNING("ONE_CELL_WIDE_CHANNELS OFF does not apply to a polygonal mesh: narrow channels stay ON",
                         "  The one-cell-wide drying rules need the north, south, east and west neighbours"
                         " of a Cartesian or telescoping cell");
    f.narrowchan = true;
  } else if (!f.narrowchan) {
    f.hdryone = 5.0f * f.hdry;
    f.hdrytwo = 2.0f * f.hdry;
  }
  f.hmin = f.hdry;
}

// Mean latitude (from a latitude dataset when one is named) and the Coriolis parameter.
void coriolis(FLOW_DEF& f, GEO_DEF& g) {
  // Mean latitude from the per-cell latitudes when a dataset names them.
  const std::string lp = trim(g.latpath);
  if (!lp.empty() && lp != "NONE") {
    Array1<float> lat(std::max(g.ncellsD, 0), 0.0f);
    READ_LATLON_DATASET(lat, "Lats");
    float sum = 0.0f;
    for (int i = 1; i <= g.ncells; ++i) sum += lat(i);
    if (g.ncells > 0) g.avglat = sum / static_cast<float>(g.ncells);
    g.avglatsource = 2;
  }
  // Without a latitude (card, dataset or a projection with a zone) the Coriolis force is off:
  // said once, so that a modeller who meant it on knows which card to give.
  if (g.avglatsource == 0 && g.avglat == 0.0f)
    DIAG_PRINT_MESSAGE("", "Coriolis parameter f = 0: no AVERAGE_LATITUDE and no projection zone to find it from",
                       "  Give AVERAGE_LATITUDE (or a UTM or state-plane zone) for the Coriolis force");

  // Coriolis parameter
  f.fcorc = CORIOLIS_FPLANE(g.avglat);
  f.fcor.resize(std::max(g.ncellsD, 0), f.fcorc);
  if (f.icorplane == 2) {
    // Distances north from the global centres where the grid has regular cells, else from the
    // cells' own centres (a mesh's frame is its projection).
    const Array1<float>& y = g.ncellsimple > 0 ? g.lat : g.y;
    float ybar = 0.0f;
    for (int i = 1; i <= g.ncells; ++i) ybar += y(i);
    if (g.ncells > 0) ybar /= static_cast<float>(g.ncells);
    f.fcorbeta = 1.4544411e-4f * std::cos(0.017453292f * g.avglat) / 6371000.0f;
    CORIOLIS_BETAPLANE(y, ybar, g.avglat, f.fcor);
  }
}

void solver_limits(FLOW_DEF& f, const GEO_DEF& g) {
  // Solver type and iteration limits. SIP and ICCG need a grid without joint cells; the solver
  // storage is prepared again for the replacement.
  if (g.ncelljoint > 0 && (g_solv.isolv == 6 || g_solv.isolv == 7)) {
    g_solv.isolv = 4;
    SOLV_INIT();
  }
  std::array<int, 5> lim{};
  int maxit = 0;
  if (default_limits(g_solv.isolv, g.ncells, lim, maxit)) {
    // Temperature (6) takes the default limit of salinity (5).
    for (int k = 1; k <= 6; ++k)
      if (f.maxitsolv0(k) == 0) f.maxitsolv(k) = lim[std::min(k, 5) - 1];
    if (f.maxitcard == 0) f.maxit = maxit;
  }
  for (int k = 1; k <= 6; ++k) {
    f.maxitsolv0(k) = f.maxitsolv(k);
    f.ressolv(k) = 0.0f;
    f.resref(k) = 1.0e10f;
  }
  f.maxitcard = f.maxit;
}

}  // namespace

void FLOW_INIT() {
  FLOW_DEF& f = g_flow;
  TIME_DEF& t = g_time;
  GEO_DEF& g = g_geo;
  SED_DEF& sed = g_sed;

  // The card reader stops on a small time step; a run without the card stops here, before the
  // ramps divide by it.
  if (!(t.dtime >= 1.0e-6f))
    DIAG_PRINT_ERROR("Invalid time step: ", fmt::list_real(t.dtime),
                     "  The card HYDRO_TIMESTEP is missing from " + rtrim(g_run.ctlfile));

  f.gravinv = 1.0f / f.grav;
  f.sqrtgrav = std::sqrt(f.grav);
  water_properties(f);

  start_clock_and_ramps(f, t, sed);

  FLOW_ALLOC();

  drying_rules(f, g);

  FLOW_WETDRY(0);
  FLOW_RESTING_WATER();
  f.u1 = f.u;
  f.v1 = f.v;
  f.p1 = f.p;
  f.h1 = f.h;
  if (t.ntsch == 2) {
    f.u2 = f.u1;
    f.v2 = f.v1;
    f.p2 = f.p1;
    f.h2 = f.h1;
    t.ctime3 = 0.5f * f.implwt;
    t.ctime1 = 1.0f + 0.5f * f.implwt;
    t.ctime2 = 1.0f + f.implwt;
  }

  coriolis(f, g);

  // Eddy-viscosity coefficients and the fall-backs of models without their coefficient.
  f.vischora = f.vischor * f.vischor * g.areaavg;
  f.vischora2 = f.vischora * f.vischora;
  if (f.turbmodel >= 3 && f.vischor < 1.0e-6f) f.turbmodel = 2;
  if (f.visconst < 1.0e-6f && f.turbmodel == 0 && f.advscheme >= 2 && f.advscheme <= 4)
    f.advscheme = 1;

  solver_limits(f, g);

  if (f.nthreads > 0) omp_set_num_threads(f.nthreads);
  if (!has_joint_or_polygon_cells(g)) f.skewcor = false;
}

void FLOW_CLEANUP() {
  FLOW_DEF& f = g_flow;
  for (auto* a : {&f.iwet, &f.iwet1, &f.inearwall}) a->clear();
  for (auto* a : {&f.flux, &f.flux1, &f.pk, &f.hk, &f.visk, &f.viskflow, &f.acoef}) a->clear();
  for (auto* a :
       {&f.p, &f.p1, &f.p2, &f.dpx, &f.dpy, &f.eta, &f.uv, &f.etamax, &f.h, &f.h1, &f.h2,
        &f.u, &f.u1, &f.u2, &f.v, &f.v1, &f.v2, &f.dux, &f.duy, &f.dvx, &f.dvy, &f.su, &f.sv,
        &f.sp, &f.hvolbal0, &f.vis, &f.diswall, &f.us, &f.vs, &f.fcor, &f.spu, &f.spv,
        &f.sustat, &f.svstat, &f.spuvstat, &f.suppstat, &f.sppstat, &f.pp, &f.dppx, &f.dppy,
        &f.anbratio, &f.dcoef, &f.ddcoefx, &f.ddcoefy, &f.uhat, &f.duhatx, &f.duhaty, &f.vhat,
        &f.dvhatx, &f.dvhaty, &f.rsp, &f.rsu, &f.rsv, &f.hheld, &f.hfilm})
    a->clear();
  f.diswallwet.clear();
}

}  // namespace tqr

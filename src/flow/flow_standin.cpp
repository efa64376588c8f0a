// STAND-IN: replaced by the real hydrodynamics module. Reads the flow cards the run frame needs,
// allocates the state the run frame shifts, and takes no real flow step (FLOW_IMP only calls a
// test hook).
#include <omp.h>

#include <algorithm>
#include <string>

#include "flow/flow.h"
#include "flow/flow_standin.h"
#include "geospatial/geo.h"
#include "main/startup.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"
#include "utilities/diag_lib.h"
#include "utilities/fortfmt.h"
#include "utilities/run_def.h"
#include "utilities/text.h"
#include "utilities/text_helpers.h"

namespace tqr {

FLOW_DEF g_flow;
TIME_DEF g_time;
void (*g_flow_imp_standin_hook)() = nullptr;

void FLOW_DEFAULT() {
  // The interface version is an initial value, not a default: the scheme pre-scan reads it before
  // the start-up pass, so cards read earlier in that pass (GRID_ANGLE) already see it.
  const float kwbversion = g_flow.kwbversion;
  g_flow = FLOW_DEF{};
  g_flow.kwbversion = kwbversion;
  g_time = TIME_DEF{};
}

namespace {

// Re-reads the current card line: the card name, then one plain item.
ListReader reread_line() {
  CardFile& cf = card_unit(77);
  cf.backspace();
  std::string line;
  cf.read_line(line);
  ListReader r{std::string_view(line)};
  std::string name;
  r.text(name, 37);
  return r;
}

std::string with_flowpath(const std::string& file) {
  std::string folder, name, ext;
  FILEPARTS(file, folder, name, ext);
  return rtrim(folder).empty() ? rtrim(g_run.flowpath) + file : file;
}

}  // namespace

void FLOW_CARDS(const std::string& card, bool& found, bool messages) {
  found = true;
  const std::string c = rtrim(card);
  int status = 0;
  if (c == "HYDRO_TIMESTEP") {
    CARD_SCALAR(77, "sec", "sec", g_time.dtime, status);
    g_time.dtime1 = g_time.dtime;
    g_time.dtime0 = g_time.dtime8 = static_cast<double>(g_time.dtime);
    if (g_time.dtime < 1.0e-6f && messages)
      DIAG_PRINT_ERROR("Invalid time step: ", fmt::list_real(g_time.dtime));
  } else if (c == "SIMULATION_DURATION" || c == "DURATION_RUN") {
    CARD_SCALAR(77, "hrs", "hrs", g_time.durhrs, status);
    g_time.simdur = 3600.0f * g_time.durhrs;
  } else if (c == "RAMP_DURATION" || c == "DURATION_RAMP") {
    CARD_SCALAR(77, "days", "hrs", g_time.rampdur, status);
  } else if (c == "SOLUTION_SCHEME") {
    std::string w;
    reread_line().text(w, 37);
    w = w.substr(0, 3);
    if (w == "EXP") g_flow.nfsch = 1;
    else if (w == "IMP") g_flow.nfsch = 0;
    else if (w == "SEM") g_flow.nfsch = 2;
  } else if (c == "NUM_THREADS" || c == "OPENMP_THREADS") {
    int n = g_flow.nthreads;
    reread_line().integer(n);
    g_flow.maxthreads = omp_get_max_threads();
    g_flow.nthreads = std::min(n, g_flow.maxthreads);
  } else if (c == "PARAMS_FILE") {
    std::string v;
    if (reread_line().text(v, 200)) g_run.mpfile = with_flowpath(rtrim(v));
  } else if (c == "ADVANCED_FILE") {
    std::string v;
    if (reread_line().text(v, 200)) g_flow.advfile = with_flowpath(rtrim(v));
  } else if (c == "KWB_VERSION") {
    reread_line().real(g_flow.kwbversion);
  } else if (c == "MAKE_FLOW_1D") {
    reread_line().integer(g_flow.flow1d);
  } else if (c == "PRESSURE_TARGET_RESIDUAL" || c == "PRES_TARGET_RES") {
    reread_line().real(g_flow.ptgtres);
  } else if (c == "IMPLICIT_WEIGHTING_FACTOR") {
    float w = g_flow.implwt;
    reread_line().real(w);
    g_flow.implwt = std::clamp(w, 0.0f, 1.0f);
  } else if (c == "WATER_VOLUME_BALANCE" || c == "WATER_BALANCE") {
    CARD_BOOLEAN(77, g_flow.volbalance, status);
  } else {
    found = false;
  }
}

void FLOW_INIT() {
  FLOW_DEF& f = g_flow;
  TIME_DEF& t = g_time;
  const long n = g_geo.ncellsD, nf = g_geo.nfacemax;
  t.rampdur = std::max(t.rampdur, t.dtime / 3600.0f);
  t.ramp = 1.0f;
  t.ndtred = t.ntime = t.nstep = 0;
  t.timesec = t.stime;
  t.timesec8 = static_cast<double>(t.stime);
  t.timehrs = t.stime / 3600.0f;
  if (f.implwt > 1.0e-4f && f.nfsch == 0) {
    t.ntsch = 2;
    t.nprt = 20;
  } else {
    t.ntsch = 1;
    t.nprt = f.nfsch == 0 ? 20 : 4000;
  }
  f.iwet.resize(n, 1);
  f.iwet1.resize(n, 1);
  for (auto* a : {&f.eta, &f.etamax, &f.p, &f.p1, &f.h, &f.h1, &f.u, &f.u1, &f.v, &f.v1, &f.uv})
    a->resize(n, 0.0f);
  f.flux.resize(nf, n, 0.0f);
  f.flux1.resize(nf, n, 0.0f);
  f.gravinv = 1.0f / f.grav;
  for (auto* a : {&f.su, &f.sp, &f.vis, &f.dpx, &f.dpy, &f.dux, &f.duy, &f.dvx, &f.dvy, &f.us, &f.vs})
    a->resize(n, 0.0f);
  for (auto* a : {&f.hk, &f.visk}) a->resize(nf, n, 0.0f);
  if (f.nfsch == 0) f.acoef.resize(nf, n, 0.0f);
  if (f.nfsch == 0) {
    for (auto* a : {&f.pp, &f.dppx, &f.dppy}) a->resize(n, 0.0f);
    if (t.ntsch == 2)
      for (auto* a : {&f.u2, &f.v2, &f.p2, &f.h2}) a->resize(n, 0.0f);
  }
  if (f.volbalance) f.hvolbal0.resize(n, 0.0f);
  f.hmin = f.hdry;
  FLOW_WETDRY(0);
  f.u1 = f.u;
  f.v1 = f.v;
  f.p1 = f.p;
  f.h1 = f.h;
  const std::string lp = trim(g_geo.latpath);
  if (!lp.empty() && lp != "NONE") {
    Array1<float> lat(n, 0.0f);
    READ_LATLON_DATASET(lat, "Lats");
  }
  if (f.nthreads > 0) omp_set_num_threads(f.nthreads);
}

void FLOW_PRINT() {}

// Wet where the depth under a flat water level p/grav exceeds the drying depth.
void FLOW_WETDRY(int) {
  FLOW_DEF& f = g_flow;
  for (long i = 1; i <= f.iwet.size(); ++i) {
    float depth = f.p(i) / f.grav - g_geo.zb(i);
    f.iwet(i) = depth > f.hdry || f.ponding ? 1 : 0;
    f.h(i) = std::max(depth, f.hmin);
  }
}

void FLOW_GRAD_INTERP() {}
void FLOW_CONVFLUX() {}
void FLOW_EDDYVIS() {}

void FLOW_IMP() {
  if (g_flow_imp_standin_hook) g_flow_imp_standin_hook();
}

void FLOW_CLEANUP() {
  FLOW_DEF& f = g_flow;
  f.iwet.clear();
  f.iwet1.clear();
  for (auto* a : {&f.eta, &f.etamax, &f.p, &f.p1, &f.p2, &f.h, &f.h1, &f.h2, &f.u, &f.u1, &f.u2,
                  &f.v, &f.v1, &f.v2, &f.uv, &f.pp, &f.dppx, &f.dppy, &f.hvolbal0, &f.su, &f.sp,
                  &f.vis, &f.dpx, &f.dpy, &f.dux, &f.duy, &f.dvx, &f.dvy, &f.us, &f.vs})
    a->clear();
  for (auto* a : {&f.flux, &f.flux1, &f.acoef, &f.hk, &f.visk}) a->clear();
}

}  // namespace tqr

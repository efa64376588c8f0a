#include "support/initial_level_hook.h"

#include <algorithm>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "hotstart/hotstart.h"
#include "main/driver.h"

namespace tqr {

float (*g_initial_level_hook)(float x, float y) = nullptr;

}  // namespace tqr

namespace {

// True while the implicit start-up runs (the explicit one keeps its own level).
bool g_in_implicit_startup = false;

// The hook's level on every cell, the depths and wet flags from it, then the time-level shift.
void apply_initial_level() {
  using namespace tqr;
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  for (int i = 1; i <= g.ncellsD; ++i) {
    f.p(i) = f.grav * g_initial_level_hook(g.x(i), g.y(i));
    f.h(i) = std::max(f.hmin, f.p(i) * f.gravinv - g.zb(i));
    // Wet where the level stands the drying depth over the bed; the others hold what rests there.
    if (i <= g.ncells) f.iwet(i) = f.p(i) * f.gravinv - g.zb(i) >= f.hdry ? 1 : 0;
  }
  FLOW_RESTING_WATER();
  FLOW_UPDATE();
}

}  // namespace

// The linker sends every call of tqr::PRESTART() and tqr::WAVE_INIT() made from another object
// file here (--wrap of their mangled names); the __real_ names reach the routines themselves.
extern "C" void __real__ZN3tqr8PRESTARTEv();
extern "C" void __wrap__ZN3tqr8PRESTARTEv() {
  struct Flag {
    Flag() { g_in_implicit_startup = true; }
    ~Flag() { g_in_implicit_startup = false; }
  } during;
  __real__ZN3tqr8PRESTARTEv();
}

extern "C" void __real__ZN3tqr9WAVE_INITEv();
extern "C" void __wrap__ZN3tqr9WAVE_INITEv() {
  __real__ZN3tqr9WAVE_INITEv();
  if (g_in_implicit_startup && tqr::g_hot.coldstart && tqr::g_initial_level_hook) apply_initial_level();
}

// STAND-IN: hot-start file writing and initial-condition reading come later. "Reading" an
// initial condition only checks that the file exists and starts the run at time 0 h.
#include "hotstart/hotstart.h"

#include <algorithm>

#include "flow/flow.h"
#include "geospatial/geo.h"
#include "main/driver.h"
#include "utilities/diag_lib.h"
#include "utilities/text.h"

namespace tqr {

void HOTSTART_FILE_INIT() {}

void HOT_READ() {
  if (!file_exists(g_hot.icfile))
    DIAG_PRINT_ERROR("Initial condition file not found: " + rtrim(g_hot.icfile));
  g_hot.hotstarttime = 0.0f;
  g_hot.icflux = false;
}

void HOT_INIT() { FLOW_UPDATE(); }

float (*g_initial_level_hook)(float x, float y) = nullptr;

void INITIAL_LEVEL_STANDIN() {
  if (!g_initial_level_hook) return;
  const GEO_DEF& g = g_geo;
  FLOW_DEF& f = g_flow;
  for (int i = 1; i <= g.ncellsD; ++i) {
    f.p(i) = f.grav * g_initial_level_hook(g.x(i), g.y(i));
    f.h(i) = std::max(f.hmin, f.p(i) * f.gravinv - g.zb(i));
  }
  FLOW_UPDATE();
}
void HOT_WRITE() {}

}  // namespace tqr

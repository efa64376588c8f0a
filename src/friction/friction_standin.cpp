// STAND-IN: replaced by the real friction module. One constant drag coefficient from the card
// BOTTOM_FRICTION_COEF_CONSTANT (0 without it: frictionless); the bed-stress velocity is the
// current speed and the shear velocity sqrt(cfrict) times it; no wall friction.
#include <cmath>

#include "flow/flow.h"
#include "friction/friction.h"
#include "geospatial/geo.h"
#include "utilities/card_readers.h"
#include "utilities/cardfile.h"

namespace tqr {

FRIC_DEF g_fric;

void FRIC_DEFAULT() { g_fric = FRIC_DEF{}; }

void FRIC_CARDS(const std::string& card, bool& found) {
  found = card == "BOTTOM_FRICTION_COEF_CONSTANT";
  if (!found) return;
  const std::string line = reread_card_line();
  ListReader r{std::string_view(line)};
  std::string name;
  r.text(name, 37);
  if (!r.real(g_fric.fricvalue))
    card_value_error(line, r.failed() ? "  Invalid Card Value" : "  Missing Card Value");
}

void FRIC_INIT() {
  const int n = g_geo.ncellsD;
  g_fric.cfrict.resize(n, g_fric.fricvalue);
  g_fric.ustar.resize(n, 0.0f);
  g_fric.uelwc.resize(n, 0.0f);
  g_fric.bedslopefac.resize(n, 1.0f);
  g_fric.bfcoef.resize(n, 0.0f);
}

void FRIC_PRINT() {}

void FRIC_EVAL() {
  FRIC_DEF& r = g_fric;
  const FLOW_DEF& f = g_flow;
  if (r.uelwc.size() == 0 || f.u.size() == 0) return;
#pragma omp parallel for schedule(static)
  for (int i = 1; i <= g_geo.ncells; ++i) {
    const float speed = std::sqrt(f.u(i) * f.u(i) + f.v(i) * f.v(i));
    r.uelwc(i) = speed;
    r.ustar(i) = std::sqrt(r.cfrict(i)) * speed;
  }
}

}  // namespace tqr

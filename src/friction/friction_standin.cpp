// STAND-IN: replaced by the real friction module; recognises no card and computes nothing: the
// drag coefficient and the shear velocity stay 0.
#include "friction/friction.h"

#include "geospatial/geo.h"

namespace tqr {

FRIC_DEF g_fric;

void FRIC_DEFAULT() { g_fric = FRIC_DEF{}; }
void FRIC_CARDS(const std::string&, bool& found) { found = false; }
void FRIC_INIT() {
  g_fric.cfrict.resize(g_geo.ncellsD, 0.0f);
  g_fric.ustar.resize(g_geo.ncellsD, 0.0f);
}
void FRIC_PRINT() {}
void FRIC_EVAL() {}

}  // namespace tqr

// STAND-IN: replaced by the real sediment module; recognises no card, transports nothing.
#include "sediment/sediment.h"

#include <cmath>

namespace tqr {

SED_DEF g_sed;

void SED_DEFAULT() { g_sed = SED_DEF{}; }
void SED_CARDS(const std::string&, bool& found) { found = false; }
void SED_INIT() {}
void SED_PRINT() {}
void SED_IMP() {}
void SED_CONCDEPTHCHANGE() {}
float SHIELDS_SOULSBY(float dstar) {
  return 0.3f / (1.0f + 1.2f * dstar) + 0.055f * (1.0f - std::exp(-0.02f * dstar));
}

}  // namespace tqr

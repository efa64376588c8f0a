// STAND-IN: replaced by the real temperature module; recognises no card, transports nothing.
#include "temperature/temperature.h"

namespace tqr {

HEAT_DEF g_heat;

void HEAT_DEFAULT() { g_heat = HEAT_DEF{}; }
void HEAT_CARDS(const std::string&, bool& found) { found = false; }
void HEAT_INIT() {}
void HEAT_PRINT() {}
void HEAT_IMP() {}

}  // namespace tqr

// STAND-IN: replaced by the real meteorological module; recognises no card.
#include "meteorological/met.h"

namespace tqr {

MET_DEF g_met;

void MET_DEFAULT() { g_met = MET_DEF{}; }
void MET_CARDS(const std::string&, bool& found) { found = false; }
void MET_INIT() {}
void MET_PRINT() {}

}  // namespace tqr

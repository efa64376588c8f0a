// STAND-IN: replaced by the real statistics module; recognises no card, accumulates nothing.
#include "statistics/statistics.h"

namespace tqr {

STAT_DEF g_stat;

void STAT_DEFAULT() { g_stat = STAT_DEF{}; }
void STAT_CARDS(const std::string&, bool& found) { found = false; }
void STAT_INIT() {}
void STAT_PRINT() {}
void STAT_UPDATE() {}
void STAT_READ() {}

}  // namespace tqr

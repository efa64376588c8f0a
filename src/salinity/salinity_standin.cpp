// STAND-IN: replaced by the real salinity module; recognises no card, transports nothing.
#include "salinity/salinity.h"

namespace tqr {

SAL_DEF g_sal;

void SAL_DEFAULT() { g_sal = SAL_DEF{}; }
void SAL_CARDS(const std::string&, bool& found) { found = false; }
void SAL_INIT() {}
void SAL_PRINT() {}
void SAL_IMP() {}

}  // namespace tqr

// STAND-IN: replaced by the real dredging module; recognises no card, dredges nothing.
#include "dredge/dredge.h"

namespace tqr {

DREDGE_DEF g_dredge;

void DREDGE_DEFAULT() { g_dredge = DREDGE_DEF{}; }
void DREDGE_CARDS(const std::string&, bool& found) { found = false; }
void DREDGE_INIT() {}
void DREDGE_PRINT() {}
void DREDGE_EVAL() {}

}  // namespace tqr

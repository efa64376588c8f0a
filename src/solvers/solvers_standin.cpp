// STAND-IN: replaced by the real linear-solver settings and solvers.
#include "solvers/solvers.h"

namespace tqr {

SOLV_DEF g_solv;

void SOLV_DEFAULT() { g_solv = SOLV_DEF{}; }
void SOLV_INIT() {}

}  // namespace tqr

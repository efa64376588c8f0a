// STAND-IN: replaced by the linear-solve driver and its solver storage.
#include "solvers/solvers.h"

namespace tqr {

void SOLV_INIT() {}

}  // namespace tqr

// STAND-IN: replaced by the dredging update; dredges nothing during the run.
#include "dredge/dredge.h"

namespace tqr {

void DREDGE_EVAL() {}

}  // namespace tqr

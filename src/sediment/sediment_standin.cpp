// STAND-IN: parts of the sediment module that are not built yet: wave-induced transport and
// avalanching do nothing.
#include "sediment/sediment.h"

#include "utilities/diag_lib.h"

namespace tqr {

void SED_WAVE() {}
void AVALANCHE() {}

}  // namespace tqr

// STAND-IN: parts of the sediment module that are not built yet. The exponential and Rouse
// correction-factor profiles stop the first step. Hiding and exposure leave varsigma at 1, the
// slope corrections and the slope term leave Sb at 0, and wave-induced transport and avalanching
// do nothing.
#include "sediment/sediment.h"

#include "utilities/diag_lib.h"

namespace tqr {

void BS_INIT() {}

void HIDEXP_EVAL() {}
void BEDSLOPECOR_DEY() {}
void BEDSLOPECOR_BAILARD() {}
void BTKLOGEXP() {
  DIAG_PRINT_ERROR("The EXPONENTIAL concentration profile is not built yet",
                   "  Use TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT");
}
void BTKLOGROUSE() {
  DIAG_PRINT_ERROR("The ROUSE concentration profile is not built yet",
                   "  Use TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT");
}
void BEDSLOPE() {}
void SED_WAVE() {}
void AVALANCHE() {}

}  // namespace tqr

// STAND-IN: parts of the sediment module that are not built yet. A hard-bottom dataset or
// sediment boundary series stop the start-up; the exponential and Rouse correction-factor
// profiles stop the first step. Hiding and exposure leave varsigma at 1, the slope corrections
// and the slope term leave Sb at 0, the boundary evaluation leaves the inflow ghosts' capacity
// at 0 (clear-water inflow), and the balance and the ghost bed copy do nothing.
#include "sediment/sediment.h"

#include "utilities/diag_lib.h"

namespace tqr {

void HARDBOTTOM_READ() {
  DIAG_PRINT_ERROR("Hard-bottom datasets are not available yet", "  File: " + g_sed.hbfile);
}
// Strings without sediment series need nothing yet; given sediment series are not read yet.
void SEDBND_INIT() {
  if (g_sed.nsedflux > 0 || g_sed.nsedsrc > 0)
    DIAG_PRINT_ERROR("Sediment boundary data are not available yet");
}
void BS_INIT() {}

void HIDEXP_EVAL() {}
void BEDSLOPECOR_DEY() {}
void BEDSLOPECOR_BAILARD() {}
void SEDBND_EVAL() {}
void BTKLOGEXP() {
  DIAG_PRINT_ERROR("The EXPONENTIAL concentration profile is not built yet",
                   "  Use TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT");
}
void BTKLOGROUSE() {
  DIAG_PRINT_ERROR("The ROUSE concentration profile is not built yet",
                   "  Use TOTAL_LOAD_CORRECTION_FACTOR_CONSTANT");
}
void BEDSLOPE() {}
void SED_BALANCE() {}
void BNDZB() {}

}  // namespace tqr

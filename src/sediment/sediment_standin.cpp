// STAND-IN: the sediment step, the hard-bottom dataset, the sediment boundaries and the
// correction-factor table are not built yet: a hard-bottom dataset or sediment boundary series
// stop the start-up; a run with sediment transport on stops at its first step, after the
// start-up summary and the output at the start time.
#include "sediment/sediment.h"

#include "utilities/diag_lib.h"

namespace tqr {

void SED_IMP() {
  DIAG_PRINT_ERROR("Sediment transport is not available yet",
                   "  The sediment step is not built; set CALC_SEDIMENT_TRANSPORT OFF");
}
void SED_CONCDEPTHCHANGE() {}
void HARDBOTTOM_READ() {
  DIAG_PRINT_ERROR("Hard-bottom datasets are not available yet", "  File: " + g_sed.hbfile);
}
// Strings without sediment series need nothing yet; given sediment series are not read yet.
void SEDBND_INIT() {
  if (g_sed.nsedflux > 0 || g_sed.nsedsrc > 0)
    DIAG_PRINT_ERROR("Sediment boundary data are not available yet");
}
void BS_INIT() {}

}  // namespace tqr

// STAND-IN: parts of the sediment module that are not built yet. A hard-bottom dataset or
// sediment boundary series stop the start-up; the boundary evaluation leaves the inflow ghosts'
// capacity at 0 (clear-water inflow), and wave-induced transport, avalanching, the balance and
// the ghost bed copy do nothing.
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

void SEDBND_EVAL() {}
void SED_WAVE() {}
void AVALANCHE() {}
void SED_BALANCE() {}
void BNDZB() {}

}  // namespace tqr

// STAND-IN: replaced by the spectral wave model (delete this file when it lands).
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "waves/wave_inline.h"

namespace tqr {

void TQR_WAVE_INLINE() {
  DIAG_PRINT_ERROR("The spectral wave model is not available yet",
                   "  Simulation file: " + g_run.wavepath + g_run.wavesimfile);
}

}  // namespace tqr

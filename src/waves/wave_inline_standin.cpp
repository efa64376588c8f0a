// STAND-IN: replaced by the spectral wave model (delete this file when it lands).
#include "utilities/diag_lib.h"
#include "utilities/run_def.h"
#include "waves/wave_inline.h"

namespace tqr {

namespace {

[[noreturn]] void wave_model_unavailable() {
  DIAG_PRINT_ERROR("The spectral wave model is not available yet",
                   "  Simulation file: " + g_run.wavepath + g_run.wavesimfile);
}

}  // namespace

void TQR_WAVE_INLINE() { wave_model_unavailable(); }

// A coupled run would otherwise run the flow alone while reporting steering as on.
void require_wave_model() { wave_model_unavailable(); }

}  // namespace tqr
